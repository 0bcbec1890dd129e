// Korean sentence structure and syllable prosody records: the sentence as intonation
// phrases of eojeols of syllables, then one record per syllable with its phone codes,
// type, positions and the context and class of each of its phones.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "speech/frontend_korean.h"

namespace {

// GetCartInfo rebuilds the shared record Sent from the engine state, then GetInputData flattens
// Sent into one byte row of Cinfo per syllable, so the order of the two steps matters. A break
// level of 3 or more closes a phrase throughout. KorWordSyllables walks the same words and breaks
// again to find a word's rows, and so needs Sent built from the same state. GetBIFeature uses
// neither record: it fills the caller's structure word by word, with GetPosInfo supplying tags,
// mark and break.
struct NameNumber {
    const char* name;
    int number;
};
const NameNumber kSyllType[] = {{"V", 0}, {"CV", 1}, {"VC", 2}, {"CVC", 3}};
const NameNumber kLocation[] = {{"0", 0}, {"1", 1}, {"2", 2}};

// An unknown name gives 0, the same as a table's first row, so an empty or misspelt syllable type
// reads as "V".
int Lookup(const NameNumber* table, int rows, const char* name) {
    for (int i = 0; i < rows; ++i)
        if (std::strcmp(table[i].name, name) == 0) return table[i].number;
    return 0;
}

// Jamo index of an initial that is not sounded. GetSentenceInfo stores no phone for it, and
// GetInputData puts it back in the first byte of the row.
constexpr int kSilentInitial = 13;
constexpr int kNoFinal = 1;

// Positions 0 and 1 are kept and all later ones share 2, so index 7 gives 2.
int Location(int index) { return index < 2 ? index : 2; }

// The codes of a syllable's phones in order, from its type and its Johab indices.
int PhoneCodes(const KorSentSyllable& s, uint8_t* codes) {
    // acPhone is packed: without an initial the vowel sits at index 0, so the type decides which
    // offset each entry gets. Vowels are raised by 32 and finals by 64 to keep the three kinds of
    // five-bit index apart; jamo 2, 3, 5 become codes 2, 35, 69.
    int type = NUM_SYLLTYPE(s.szType);
    switch (type) {
        case 0: codes[0] = static_cast<uint8_t>(s.acPhone[0] + 32); return 1;
        case 1:
            codes[0] = s.acPhone[0];
            codes[1] = static_cast<uint8_t>(s.acPhone[1] + 32);
            return 2;
        case 2:
            codes[0] = static_cast<uint8_t>(s.acPhone[0] + 32);
            codes[1] = static_cast<uint8_t>(s.acPhone[1] + 64);
            return 2;
        default:
            codes[0] = s.acPhone[0];
            codes[1] = static_cast<uint8_t>(s.acPhone[1] + 32);
            codes[2] = static_cast<uint8_t>(s.acPhone[2] + 64);
            return 3;
    }
}

}  // namespace

extern "C" {

// Kept from one sentence to the next. Its phrase count also tells the next GetSentenceInfo how
// much to clear, so a phrase record written at or above that count could survive into a later
// sentence.
KorSent Sent;
// Row layout: bytes 0 to 2 the three codes, 3 the type, 4 and 5 capped positions, 6 to 11 counts
// and distances, 12 and 13 a 16-bit flag, then four bytes for each of up to three phones. Rows
// from Sent.nSylTotal on still hold older sentences.
uint8_t Cinfo[KOR_CINFO_MAX][KOR_CINFO_SIZE];

int NUM_SYLLTYPE(const char* name) { return Lookup(kSyllType, 4, name); }
int NUM_SYLLLOCPHR(const char* name) { return Lookup(kLocation, 3, name); }
int NUM_SYLLLOCEOJ(const char* name) { return Lookup(kLocation, 3, name); }
int NUM_PHRLOC(const char* name) { return Lookup(kLocation, 3, name); }

// Takes the offset codes of PhoneCodes, not bare jamo indices: 69 is final 5 plus 64, while 4 is
// an initial. Codes not listed fall into class 0.
int get_PHONE_TYPE(int code) {
    switch (code) {
        case 14: case 15: case 16: return 1;
        case 11: case 12: case 20: return 2;
        case 4: case 8: case 69: case 81: case 87: return 3;
        case 7: case 73: return 4;
        // ㅏ ㅐ ㅓ ㅔ ㅗ ㅜ ㅡ ㅣ
        case 35: case 36: case 39: case 42: case 45: case 52: case 59: case 61: return 5;
        // ㅑ ㅒ ㅕ ㅖ ㅘ ㅙ ㅚ ㅛ ㅝ ㅞ ㅟ ㅠ ㅢ
        case 37: case 38: case 43: case 44: case 46: case 47: case 50: case 51: case 53: case 54: case 55:
        case 58: case 60: return 6;
        default: return 0;
    }
}

// Any character without a row of its own gives 5, while 0 is shared by the blank and, in
// GetPosInfo, by a word without a mark.
int GetPunctuationIndex(int c) {
    switch (c) {
        case ' ': return 0;
        case ',': return 1;
        case '.': return 2;
        case '?': return 3;
        case '!': return 4;
        default: return 5;
    }
}

void get_left_right_morph(int phrase, int eojeolInPhrase, stTTSVar* state, int eojeol) {
    KorSentEojeol& r = Sent.astPhrase[phrase].astEojeol[eojeolInPhrase];
    const stKorEojeol& e = state->astKorEojeol[eojeol];
    // The count may exceed the stored morphemes, so the last tag is taken from the last one
    // stored. With a single morpheme both fields get the same tag; with none they stay zero.
    int n = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
    std::memset(r.szFirstPos, 0, sizeof r.szFirstPos);
    std::memset(r.szLastPos, 0, sizeof r.szLastPos);
    if (n <= 0) return;
    std::memcpy(r.szFirstPos, e.aszPos[0], strnlen(e.aszPos[0], TTS_KOR_POS_NAME));
    std::memcpy(r.szLastPos, e.aszPos[n - 1], strnlen(e.aszPos[n - 1], TTS_KOR_POS_NAME));
}

void GetSentenceInfo(stTTSVar* state) {
    int eojeols = state->nWordCnt;
    if (eojeols > TTS_MAX_WORDS) eojeols = TTS_MAX_WORDS;
    int phrases = 0;
    // Only closed phrases count. Eojeols after the last break of 3 or more enter no phrase,
    // because the filling loop stops once that many phrases are closed.
    for (int k = 0; k < eojeols; ++k) phrases += state->astKorEojeol[k].nBreak >= 3;
    if (phrases > KOR_SENT_PHRASES) phrases = KOR_SENT_PHRASES;
    // Only phrase records below the count of the sentence before were ever written since
    // the record was last all zero, so the clear ends at the larger of the two counts: the
    // whole record (190 KB) is cleared as before, without touching every page of it.
    int written = Sent.cPhraseCnt < 0 ? KOR_SENT_PHRASES : std::min<int>(Sent.cPhraseCnt, KOR_SENT_PHRASES);
    std::memset(&Sent, 0, offsetof(KorSent, astPhrase) + sizeof(KorSentPhrase) * std::max(written, phrases));
    Sent.cPhraseCnt = static_cast<int8_t>(phrases);

    // Eojeols beyond a phrase's twelve, syllables beyond an eojeol's fifteen and phrases
    // beyond a hundred are dropped: the records hold no more.
    int phrase = 0;
    for (int k = 0; k < eojeols && phrase < phrases; ++k) {
        KorSentPhrase& p = Sent.astPhrase[phrase];
        if (p.cEojeolCnt < KOR_SENT_EOJEOLS) {
            int at = p.cEojeolCnt++;
            KorSentEojeol& r = p.astEojeol[at];
            const stTTSWord& w = state->astWord[k];
            // The pronunciation takes two bytes per syllable, but its jamo take three, hence the
            // different strides here and below.
            int syllables = w.nKorPronLen / 2;
            if (syllables > KOR_SENT_SYLLABLES) syllables = KOR_SENT_SYLLABLES;
            if (syllables < 0) syllables = 0;
            r.cSylCnt = static_cast<int8_t>(syllables);
            get_left_right_morph(phrase, at, state, k);
            for (int s = 0; s < syllables; ++s) {
                KorSentSyllable& y = r.astSyl[s];
                uint8_t initial = w.acKorJamo[3 * s], vowel = w.acKorJamo[3 * s + 1], final = w.acKorJamo[3 * s + 2];
                bool silent = initial == kSilentInitial, closed = final != kNoFinal;
                // Jamo 13, 3, 1 give "V" with the one phone 3; jamo 2, 3, 5 give "CVC" with phones
                // 2, 3, 5.
                const char* type = silent ? (closed ? "VC" : "V") : (closed ? "CVC" : "CV");
                std::strcpy(y.szType, type);
                int n = 0;
                if (!silent) y.acPhone[n++] = initial;
                y.acPhone[n++] = vowel;
                if (closed) y.acPhone[n++] = final;
                y.cPhoneCnt = static_cast<int8_t>(n);
            }
        }
        // Stands outside the capacity test so that a dropped eojeol can still close its phrase;
        // otherwise the next phrase would run into this one.
        if (state->astKorEojeol[k].nBreak >= 3) ++phrase;
    }
}

void GetInputData(void) {
    int total = 0;
    for (int p = 0; p < Sent.cPhraseCnt; ++p) {
        const KorSentPhrase& ph = Sent.astPhrase[p];
        int in_phrase = 0;
        // Summed before any row is written, since each row holds the phrase's total and its
        // distance from the phrase's end. Twelve eojeols of fifteen syllables make 180, which fits
        // a byte.
        for (int e = 0; e < ph.cEojeolCnt; ++e) in_phrase += ph.astEojeol[e].cSylCnt;
        int index_in_phrase = 0;
        for (int e = 0; e < ph.cEojeolCnt; ++e) {
            const KorSentEojeol& ej = ph.astEojeol[e];
            // When Cinfo is full the remaining syllables are skipped, and nSylTotal then counts
            // the rows written, not the syllables in Sent.
            for (int s = 0; s < ej.cSylCnt && total < KOR_CINFO_MAX; ++s, ++index_in_phrase, ++total) {
                const KorSentSyllable& y = ej.astSyl[s];
                uint8_t* c = Cinfo[total];
                // Also zeroes the slots of phones this syllable lacks: a "V" fills only the first
                // of the three.
                std::memset(c, 0, KOR_CINFO_SIZE);
                int type = NUM_SYLLTYPE(y.szType);
                bool silent = type == 0 || type == 2, closed = type >= 2;
                int vowel_at = silent ? 0 : 1;
                c[0] = static_cast<uint8_t>(silent ? kSilentInitial : y.acPhone[0]);
                c[1] = static_cast<uint8_t>(y.acPhone[vowel_at] + 32);
                // An open syllable gets 65, which is kNoFinal plus 64, so the byte stays in the
                // range of finals.
                c[2] = static_cast<uint8_t>(closed ? y.acPhone[vowel_at + 1] + 64 : 65);
                c[3] = static_cast<uint8_t>(type);
                c[4] = static_cast<uint8_t>(Location(index_in_phrase));
                c[5] = static_cast<uint8_t>(Location(s));
                c[6] = static_cast<uint8_t>(in_phrase);
                c[7] = static_cast<uint8_t>(ej.cSylCnt);
                c[8] = static_cast<uint8_t>(s);
                c[9] = static_cast<uint8_t>(ej.cSylCnt - 1 - s);
                c[10] = static_cast<uint8_t>(index_in_phrase);
                c[11] = static_cast<uint8_t>(in_phrase - 1 - index_in_phrase);
                // 0 marks the last syllable of the phrase and 2 every other. It is copied as two
                // bytes because the row is a plain byte array.
                int16_t last = index_in_phrase == in_phrase - 1 ? 0 : 2;
                std::memcpy(c + 12, &last, 2);

                uint8_t codes[3] = {}, before[3] = {}, after[3] = {};
                int n = PhoneCodes(y, codes);
                int left = 0, right = 0;
                // Contexts reach across syllables inside the eojeol only.
                if (s > 0) left = before[PhoneCodes(ej.astSyl[s - 1], before) - 1];
                // A context of 0 means the eojeol ends there. For syllables with jamo 2, 3, 1 and
                // 4, 3, 1 the second row gets phones (35, 4, 35, class 3) and (4, 35, 0, class 5).
                if (s + 1 < ej.cSylCnt) {
                    PhoneCodes(ej.astSyl[s + 1], after);
                    right = after[0];
                }
                for (int k = 0; k < n; ++k) {
                    uint8_t* ph4 = c + 14 + 4 * k;
                    ph4[0] = static_cast<uint8_t>(k > 0 ? codes[k - 1] : left);
                    ph4[1] = codes[k];
                    ph4[2] = static_cast<uint8_t>(k + 1 < n ? codes[k + 1] : right);
                    ph4[3] = static_cast<uint8_t>(get_PHONE_TYPE(codes[k]));
                }
            }
        }
    }
    Sent.nSylTotal = static_cast<int16_t>(total);
}

void KorWordSyllables(const stTTSVar* state, int word, int* first, int* count) {
    *first = *count = 0;
    int words = state->nWordCnt > TTS_MAX_WORDS ? int{TTS_MAX_WORDS} : int{state->nWordCnt};
    int phrases = Sent.cPhraseCnt, phrase = 0, in_phrase = 0, syllables = 0;
    // Repeats the phrase and eojeol numbering of GetSentenceInfo, limits included; a change to one
    // must be made in the other or words will point at the wrong rows.
    for (int k = 0; k < words && k <= word && phrase < phrases; ++k) {
        int n = 0;
        // An eojeol past the phrase's capacity has no record and adds no syllables, but its break
        // still counts below.
        if (in_phrase < KOR_SENT_EOJEOLS) n = Sent.astPhrase[phrase].astEojeol[in_phrase++].cSylCnt;
        if (k == word) {
            *first = syllables;
            *count = syllables + n <= KOR_CINFO_MAX ? n : 0;
            return;
        }
        syllables += n;
        // The break is applied after the word is counted, since the word that carries it belongs
        // to the phrase it closes.
        if (state->astKorEojeol[k].nBreak >= 3) ++phrase, in_phrase = 0;
    }
}

int GetPosInfo(const stTTSVar* state, int word, KorBIWord* out) {
    const stKorEojeol& e = state->astKorEojeol[word];
    const char* text = e.szText;
    size_t length = strnlen(text, sizeof e.szText);
    // The mark that ends the eojeol as written ("왔다." ends in '.'); a letter, digit or
    // Hangul byte means none.
    unsigned char last = length ? static_cast<unsigned char>(text[length - 1]) : ' ';
    // Bytes from 0x80 up are ruled out before isalnum sees them, so its answer does not depend on
    // the locale for Hangul bytes.
    bool mark = last < 0x80 && last > ' ' && !std::isalnum(last);
    out->cPunct = static_cast<int8_t>(mark ? GetPunctuationIndex(last) : 0);
    out->cBreak = static_cast<int8_t>(e.nBreak);
    int n = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
    out->cFirstPos = out->cLastPos = 0;
    if (n <= 0) return 0;
    // One byte longer than a tag field, so a tag that fills its field still ends in a zero.
    char name[TTS_KOR_POS_NAME + 1] = {};
    std::memcpy(name, e.aszPos[0], strnlen(e.aszPos[0], TTS_KOR_POS_NAME));
    out->cFirstPos = static_cast<int8_t>(NUM_POS(name));
    // Without this clear, a shorter last tag would keep the tail of the first one.
    std::memset(name, 0, sizeof name);
    std::memcpy(name, e.aszPos[n - 1], strnlen(e.aszPos[n - 1], TTS_KOR_POS_NAME));
    out->cLastPos = static_cast<int8_t>(NUM_POS(name));
    return 1;
}

int GetBIFeature(const stTTSVar* state, KorBIFeature* pg) {
    std::memset(pg, 0, sizeof *pg);
    pg->pword.num = state->nWordCnt < 0 ? 0 : state->nWordCnt;
    if (pg->pword.num > KOR_BI_WORDS) {
        std::printf("ERROR: ( pg->pword.num > 150 ) pg->pword.num = %d \n", pg->pword.num);
        pg->pword.num = KOR_BI_WORDS;
    }
    // The word records (which hold the jamo) are fewer than the eojeol records.
    if (pg->pword.num > TTS_MAX_WORDS) pg->pword.num = TTS_MAX_WORDS;
    bool opens = true;
    for (int k = 0; k < pg->pword.num; ++k) {
        KorBIWord& out = pg->pword.word[k];
        const stTTSWord& w = state->astWord[k];
        GetPosInfo(state, k, &out);
        // The last word closes a phrase whatever its break, unlike in GetSentenceInfo. Breaks 2,
        // 3, 3, 2 give first, last, alone, alone.
        bool closes = out.cBreak >= 3 || k + 1 == pg->pword.num;
        out.cPosition = static_cast<int8_t>(opens ? (closes ? KOR_BI_PHRASE_ALONE : KOR_BI_PHRASE_FIRST)
                                                  : (closes ? KOR_BI_PHRASE_LAST : KOR_BI_PHRASE_INSIDE));
        opens = closes;

        int syllables = w.nKorPronLen < 0 ? 0 : w.nKorPronLen / 2;
        // Bounds the copy by the source array before the limits of the output are applied.
        if (3 * syllables > static_cast<int>(sizeof w.acKorJamo)) syllables = sizeof w.acKorJamo / 3;
        int wordlen = 3 * syllables;
        // Two entries of the word's array are kept free. With the 200 named in the message, (200 -
        // 2) / 3 gives 66 syllables, or 198 jamo.
        if (wordlen + 2 > KOR_BI_WORD_JAMO) {
            std::printf("ERROR: (wordlen+2) > 200  (wordlen+2) = %d \n", wordlen + 2);
            syllables = (KOR_BI_WORD_JAMO - 2) / 3;
            wordlen = 3 * syllables;
        }
        // The total over all words is capped in whole syllables. With 500, a word of 24 jamo after
        // 480 keeps 20 / 3 = 6 syllables, making 498; fewer than three places are then left, which
        // is what silences the message for later words.
        if (pg->num + wordlen > KOR_BI_JAMO_TOTAL) {
            // Said once: the words after it get no jamo either.
            if (pg->num + 3 <= KOR_BI_JAMO_TOTAL) std::printf("ERROR: num > 500  in num, %d \n", pg->num + wordlen);
            syllables = (KOR_BI_JAMO_TOTAL - pg->num) / 3;
            wordlen = 3 * syllables;
        }
        std::memcpy(out.acJamo, w.acKorJamo, wordlen);
        out.nSylCnt = static_cast<int16_t>(syllables);
        pg->num += wordlen;
    }
    return pg->pword.num;
}

int GetCartInfo(stTTSVar* state) {
    GetSentenceInfo(state);
    GetInputData();
    return 1;
}

}  // extern "C"
