// The label builder: one full-context label per phone of the analysed sentence, silence
// at both ends and a pause between phrases, the play-sync entry of every label's word,
// and the word text ranges of a parametric sentence. Every walk over the front-end's
// records stays inside the label store (at most 249 labels), the tone array (250
// values), the word, syllable and phone arrays and the 300 play-sync entries.
#include <android/log.h>

#include <cstring>

#include "english/phone_inventory.h"
#include "labels.h"
#include "speech/frontend_services.h"
#include "speech/tts_state.h"

// Turns the analysed sentence in gTI_pVariable into the label list in engine.label.
// Make_HTS_Feature drives the work: it sets the language that the lookups read, refreshes stress,
// accent and content-word bytes, writes the labels phrase by phrase, and then runs passes over the
// finished list. Those passes depend on order, because neighbour ids can be filled only once the
// labels exist and the Korean patches test those ids. WordIndex_of_HTS_phone grows in step with
// the labels, and the play-sync entries it points to are written last.
extern "C" int isJpnConsonant(int id);

namespace {

// The test runs after a label is added, so phones stop at 248 labels and the closing silence or
// pause becomes the 249th.
constexpr int kLabelLimit = 247;  // more labels than this close the sentence
// French codes pass through HTS_PhonemeID unchanged, so this number is also the row of "e" in
// HTS_PhoneTable_FR.
constexpr int kFrenchSchwa = 8;   // "e"
// Byte positions shared by acAccent and acContent, which lets Walk fill either one. kFlag has to
// be set before Walk runs, as the other four are derived from it.
enum { kFlag, kBefore, kAfter, kBack, kForward };  // accent and content-word bytes

using Record = uint8_t[htsmodel::kLabelBytes];

int Lang() { return lang_hts_label; }
bool English() { return Lang() == TTS_LANG_US_ENGLISH || Lang() == TTS_LANG_UK_ENGLISH; }
// A range test, so it relies on the tonal languages having consecutive numbers.
bool Tonal() { return Lang() >= TTS_LANG_MANDARIN && Lang() <= TTS_LANG_JAPANESE; }

stTTSVar* Sentence() { return gTI_pVariable; }
int WordCount() {
    const int n = Sentence()->nWordCnt;
    return n < 0 ? 0 : n > TTS_MAX_WORDS ? TTS_MAX_WORDS : n;
}
int Phones(const stTTSWord& w) { return w.nPhoneCount < 0 ? 0 : w.nPhoneCount > TTS_WORD_PHONES ? TTS_WORD_PHONES : w.nPhoneCount; }

// The syllables of a word that lie inside the sentence's syllable array.
int Syllables(const stTTSWord& w) {
    // The pointer is checked against the array first, then the count is cut to the slots left
    // after it. A pointer outside the array gives 0 syllables, so callers can loop without a check
    // of their own.
    const stTTSVar* v = Sentence();
    if (!w.ptSyllable || w.ptSyllable < v->astSyllable || w.ptSyllable >= v->astSyllable + TTS_MAX_SYLLABLES) return 0;
    const int room = static_cast<int>(v->astSyllable + TTS_MAX_SYLLABLES - w.ptSyllable);
    return w.nSylCount < 0 ? 0 : w.nSylCount > room ? room : w.nSylCount;
}
// A syllable's phones, bounded by its word's phone array.
int SylPhones(const stTTSSyllable& s, const stTTSWord& w) {
    // The phone pointer must point into this very word's acPhone. A syllable paired with the wrong
    // word therefore counts as having no phones.
    if (!s.pcPhone || s.pcPhone < w.acPhone || s.pcPhone >= w.acPhone + TTS_WORD_PHONES) return 0;
    const int room = static_cast<int>(w.acPhone + TTS_WORD_PHONES - s.pcPhone);
    return s.nPhoneNum < 0 ? 0 : s.nPhoneNum > room ? room : s.nPhoneNum;
}
int PhoneType(const stTTSSyllable& s, int t) { return s.pcPhoneType ? s.pcPhoneType[t] : 0; }

struct PhraseView {
    stTTSWord* words;
    int nwords;
};
PhraseView Words(const stTTSPhrase& p) {
    stTTSVar* v = Sentence();
    // The start is clamped before the length, so first + n never passes TTS_MAX_WORDS. A phrase
    // that starts at or past the end becomes an empty view.
    int first = p.nFirstWord < 0 ? 0 : p.nFirstWord;
    if (first > TTS_MAX_WORDS) first = TTS_MAX_WORDS;
    int n = p.nWordNum < 0 ? 0 : p.nWordNum;
    if (first + n > TTS_MAX_WORDS) n = TTS_MAX_WORDS - first;
    return {v->astWord + first, n};
}

// One '1' among the syllable's marks is enough. The marks have their own bound, because
// pcStressMark may start at another offset in its array than pcPhone does in acPhone.
bool Accented(const stTTSSyllable& s, const stTTSWord& w) {
    if (!s.pcStressMark || s.pcStressMark < w.acStressMark || s.pcStressMark >= w.acStressMark + TTS_WORD_PHONES)
        return false;
    const int n = SylPhones(s, w);
    const int room = static_cast<int>(w.acStressMark + TTS_WORD_PHONES - s.pcStressMark);
    for (int t = 0; t < n && t < room; ++t)
        if (s.pcStressMark[t] == '1') return true;
    return false;
}

// Counts and distances of marked items forward and backward over a sequence.
template <typename Bytes>
void Walk(int n, Bytes bytes) {
    int count = 0, last = -1;
    for (int i = 0; i < n; ++i) {
        uint8_t* b = bytes(i);
        b[kBefore] = static_cast<uint8_t>(count);
        b[kBack] = static_cast<uint8_t>(last < 0 ? 0 : i - last);
        if (b[kFlag]) ++count, last = i;
    }
    count = 0, last = -1;
    for (int i = n - 1; i >= 0; --i) {
        uint8_t* b = bytes(i);
        b[kAfter] = static_cast<uint8_t>(count);
        b[kForward] = static_cast<uint8_t>(last < 0 ? 0 : last - i);
        if (b[kFlag]) ++count, last = i;
    }
}

// Grades the word's break mark from 1 to 5 for label byte 47; an unlisted mark counts as 1.
int BreakClass(char mark) {
    switch (mark) {
        case '^': return 5;
        case 'Z': return 4;
        case '[': case 'a': return 3;
        case '_': case '`': return 2;
        default: return 1;
    }
}

// Returns an engine phone code, not yet a label id: the first phone of type 2 in the syllable.
// Without one the result is 0, except in French, which borrows the first phone of the next word if
// that is of type 2 and otherwise uses "e". Pass null for next at the end of a phrase so that
// nothing is borrowed across it.
int Vowel(const stTTSSyllable& s, const stTTSWord& w, const stTTSWord* next) {
    const int n = SylPhones(s, w);
    for (int t = 0; t < n; ++t)
        if (PhoneType(s, t) == 2) return s.pcPhone[t];
    if (Lang() != TTS_LANG_FRENCH) return 0;
    if (next && Syllables(*next) > 0) {
        const stTTSSyllable& first = next->ptSyllable[0];
        if (SylPhones(first, *next) > 0 && PhoneType(first, 0) == 2) return first.pcPhone[0];
    }
    return kFrenchSchwa;
}

// The syllables of a phrase in order, with the word each belongs to.
struct SylRef {
    stTTSSyllable* syl;
    stTTSWord* word;
};
// Counts with Syllables(), as the label loop does, so entry k here is the k-th syllable reached
// there. Changing the count in one place only would give labels the wrong neighbours.
int PhraseSyllables(const PhraseView& p, SylRef* out, int room) {
    int n = 0;
    for (int i = 0; i < p.nwords; ++i)
        for (int m = 0; m < Syllables(p.words[i]) && n < room; ++m) out[n++] = {p.words[i].ptSyllable + m, &p.words[i]};
    return n;
}

}  // namespace

extern "C" {

// Silence is an all-zero record, and later passes recognise it by byte 2 being 0. Returns 0 and
// adds nothing when the list is full.
int Insert_HTS_Lable_Silence(HTS_Label* labels) {
    if (labels->size >= HTS_MAX_LABELS) return 0;
    std::memset(labels->label[labels->size++], 0, htsmodel::kLabelBytes);
    return 1;
}

int Insert_HTS_Lable_Pause(HTS_Label* labels) {
    if (labels->size >= HTS_MAX_LABELS) return 0;
    uint8_t* l = labels->label[labels->size++];
    std::memset(l, 0, htsmodel::kLabelBytes);
    // 255 is the pause id; HTS_PhonemeString maps it to "pau", and the later passes skip it as
    // they skip 0.
    l[2] = 255;
    return 1;
}

// Both bounds are inclusive, and a range of fewer than two labels returns 0. Byte 1 takes the id
// before and byte 3 the id after, so with ids 0, 7, 9, 0 the second label gets 0 and 9. Silences
// and pauses keep zero there, yet they still serve as neighbours of the phones beside them.
int Insert_HTS_Lable_P1P2P4P5_phoneme_info(HTS_Label* labels, int first, int last) {
    if (last - first < 1) return 0;
    if (first < 0) first = 0;
    if (last >= HTS_MAX_LABELS) last = HTS_MAX_LABELS - 1;
    for (int k = first; k <= last; ++k) {
        uint8_t* l = labels->label[k];
        if (l[2] == 0 || l[2] == 255) continue;
        l[1] = k > first ? labels->label[k - 1][2] : 0;
        l[3] = k < last ? labels->label[k + 1][2] : 0;
    }
    return 1;
}

// Works on the whole sentence and ignores its argument. It rebuilds the stress marks from the
// phone table and re-seats each word's syllable pointer and each syllable's mark pointer, so it
// has to run before the accent bytes are computed. For French the language test comes first, so
// the English table is not consulted and the marks are all '0'.
int make_pcAccent_info(stTTSPhrase*) {
    stTTSVar* v = Sentence();
    const stEngPhoneTableEntry* table = Lang() == TTS_LANG_US_ENGLISH ? PhoneTableEng_US : PhoneTableEng_UK;
    const int codes = Lang() == TTS_LANG_US_ENGLISH ? ENG_US_PHONE_CODES : ENG_UK_PHONE_CODES;
    int next = 0;
    const int total = v->nSylTotal < 0 ? 0 : v->nSylTotal > TTS_MAX_SYLLABLES ? TTS_MAX_SYLLABLES : v->nSylTotal;
    for (int i = 0; i < WordCount(); ++i) {
        stTTSWord& w = v->astWord[i];
        for (int t = 0; t < Phones(w); ++t)
            w.acStressMark[t] = Lang() != TTS_LANG_FRENCH && w.acPhone[t] < codes && table[w.acPhone[t]].stress == 1 ? '1' : '0';
        w.ptSyllable = v->astSyllable + (next < TTS_MAX_SYLLABLES ? next : TTS_MAX_SYLLABLES - 1);
        int offset = 0;
        for (int m = 0; m < w.nSylCount && next < total; ++m, ++next) {
            stTTSSyllable& s = v->astSyllable[next];
            // The marks follow the phones, so a syllable starts where the phone counts before it
            // end: syllables of 2 and 3 phones start at marks 0 and 2.
            s.pcStressMark = w.acStressMark + (offset < TTS_WORD_PHONES ? offset : TTS_WORD_PHONES - 1);
            offset += s.nPhoneNum > 0 ? s.nPhoneNum : 0;
        }
    }
    return 1;
}

int get_content_info_in_phr(stTTSPhrase* phrase) {
    PhraseView p = Words(*phrase);
    for (int i = 0; i < p.nwords; ++i) p.words[i].acContent[kFlag] = HTS_IsContentWord(TTS_WordPosCode(&p.words[i])) ? 1 : 0;
    Walk(p.nwords, [&](int i) { return p.words[i].acContent; });
    return 1;
}

// Counts run over the syllables of the whole phrase, across word borders, and start afresh with
// the next phrase. The static list is overwritten by each call, so two calls must not overlap.
int get_accent_info_in_phr(stTTSPhrase* phrase) {
    static SylRef syl[TTS_MAX_SYLLABLES];
    const int n = PhraseSyllables(Words(*phrase), syl, TTS_MAX_SYLLABLES);
    for (int i = 0; i < n; ++i) syl[i].syl->acAccent[kFlag] = Accented(*syl[i].syl, *syl[i].word) ? 1 : 0;
    Walk(n, [&](int i) { return syl[i].syl->acAccent; });
    return 1;
}

// Lines up tones and labels by order alone: the marks of all words are flattened into one list,
// and each label that is not a silence or pause takes the next value. This holds because the
// builder writes one label per phone. Marks other than '1' to '9' give 0, as do labels left over
// when the tones run out.
int Insert_HTS_Lable_K_intonation_info3(stTTSPhrase*, HTS_Label* labels) {
    stTTSVar* v = Sentence();
    int tones = 0;
    for (int i = 0; i < WordCount() && tones < HTS_MAX_LABELS; ++i)
        for (int t = 0; t < Phones(v->astWord[i]) && tones < HTS_MAX_LABELS; ++t) {
            const char c = v->astWord[i].acStressMark[t];
            labels->tone[tones++] = c >= '1' && c <= '9' ? c - '0' : 0;
        }
    for (int k = 0, next = 0; k < labels->size && k < HTS_MAX_LABELS; ++k) {
        uint8_t* l = labels->label[k];
        if (l[2] == 0 || l[2] == 255) continue;
        l[53] = static_cast<uint8_t>(next < tones ? labels->tone[next++] : 0);
    }
    return 1;
}

// Makes each phrase look like a single word. Word position and length are copied from the phrase
// bytes, the word count becomes 1, and the neighbour-word lengths and word-position bytes are
// cleared. In a phrase of 4 syllables, syllable 2 gets 2 before, 1 after and a length of 4.
int Modify_HTS_Lable_Word(HTS_Label* labels) {
    for (int k = 0; k < labels->size && k < HTS_MAX_LABELS; ++k) {
        uint8_t* l = labels->label[k];
        if (l[2] == 0 || l[2] == 255) continue;
        l[13] = l[15], l[14] = l[16], l[32] = l[43], l[44] = 1;
        l[30] = l[40] = 0;
        for (int f = 33; f <= 38; ++f) l[f] = 0;
        // Only the last syllable of the phrase keeps its break class; the rest drop to 1, as word
        // ends inside the phrase no longer count.
        l[47] = l[15] + 1 == l[43] ? l[47] : 1;
    }
    return 1;
}

// Writes one entry per word into the ring and moves nNextEntry past them. Starting at entry 299,
// three words land in 299, 0 and 1. Without words the ring stays as it was.
int SyncHTS_Word(int first, int n) {
    stTTSVar* v = Sentence();
    stPlaySyncInfo& sync = g_stPlaySyncInfo;
    const int words = WordCount();
    if (words == 0) return 1;
    uint32_t entry = sync.nNextEntry % TTS_PLAY_SYNC_ENTRIES;
    const stTTSWord& w0 = v->astWord[0];
    const stTTSWord& wl = v->astWord[words - 1];
    for (int i = first; i < first + n && i < words; ++i) {
        if (i < 0) continue;
        const stTTSWord& w = v->astWord[i];
        // Each word's entry repeats the span of the whole sentence. An end before its start is
        // raised to the start, so a span is never negative.
        sync.astSentSpan[entry] = {w0.nTextStart, wl.nTextEnd < w0.nTextStart ? w0.nTextStart : wl.nTextEnd};
        sync.astWordSpan[entry] = {w.nTextStart, w.nTextEnd < w.nTextStart ? w.nTextStart : w.nTextEnd};
        entry = entry == TTS_PLAY_SYNC_ENTRIES - 1 ? 0 : entry + 1;
    }
    sync.nNextEntry = entry;
    return 1;
}

int Make_HTS_Feature(void) {
#ifdef NVEN_SERVICE_BUILD
    __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", "[TTS] MakeFt");
#endif
    stTTSVar* v = Sentence();
    HTS_Label& labels = engine.label;
    labels.size = 0;
    // Must come before any lookup, since the language tests, phone ids and word classes all read
    // this global.
    lang_hts_label = v->cLanguage;
    // The builder counts entries ahead on its own copy; nNextEntry itself moves only in
    // SyncHTS_Word at the end.
    int32_t e = static_cast<int32_t>(g_stPlaySyncInfo.nNextEntry % TTS_PLAY_SYNC_ENTRIES);
    std::memset(WordIndex_of_HTS_phone, 0, sizeof WordIndex_of_HTS_phone);

    // The English class table covers codes 0 to 49, so 50 would fall outside it and give class 0;
    // 13 gives class 4. The new code is stored in the word, so later readers see it too.
    if (English())
        for (int i = 0; i < WordCount(); ++i)
            if (TTS_WordPosCode(&v->astWord[i]) == 50) TTS_SetWordPosCode(&v->astWord[i], 13);
    if (English() || Lang() == TTS_LANG_FRENCH) make_pcAccent_info(v->astPhrase);

    WordIndex_of_HTS_phone[0] = e;
    Insert_HTS_Lable_Silence(&labels);
    const int phrases = v->nPhraseCnt < 0 ? 0 : v->nPhraseCnt > TTS_MAX_PHRASES ? TTS_MAX_PHRASES : v->nPhraseCnt;
    static SylRef syl[TTS_MAX_SYLLABLES];
    bool full = false;
    for (int j = 0; j < phrases && !full; ++j) {
        stTTSPhrase& phrase = v->astPhrase[j];
        get_content_info_in_phr(&phrase);
        if (!Tonal()) get_accent_info_in_phr(&phrase);
        const PhraseView p = Words(phrase);
        const int nsyl = PhraseSyllables(p, syl, TTS_MAX_SYLLABLES);
        // Runs on across the words of the phrase, while m restarts in each word.
        int k = 0;  // syllable of the phrase
        for (int wi = 0; wi < p.nwords && !full; ++wi) {
            stTTSWord& w = p.words[wi];
            // The wrap waits until a word needs the entry. After a word in entry 299, e is 300,
            // and the closing label can still take e - 1 = 299.
            if (e >= TTS_PLAY_SYNC_ENTRIES) e = 0;
            int brk = BreakClass(w.cBreak);
            // An English phrase that ends in '^' gets 4 instead of 5 when its first word has a
            // code from 43 to 46. Code 47 has the same class, 9, but keeps 5.
            if (English() && wi == p.nwords - 1 && w.cBreak == '^') {
                const int first = TTS_WordPosCode(&p.words[0]);
                if (first >= 43 && first <= 46) brk = 4;
            }
            const stTTSWord* prevw = wi > 0 ? &p.words[wi - 1] : nullptr;
            const stTTSWord* nextw = wi + 1 < p.nwords ? &p.words[wi + 1] : nullptr;
            const int wsyl = Syllables(w);
            for (int m = 0; m < wsyl && !full; ++m, ++k) {
                const stTTSSyllable& s = w.ptSyllable[m];
                // Neighbours stay inside the phrase. At its edges they are null, and the label
                // bytes for them keep the zeros from the memset.
                const stTTSSyllable* ps = k > 0 && k - 1 < nsyl ? syl[k - 1].syl : nullptr;
                const stTTSSyllable* ns = k + 1 < nsyl ? syl[k + 1].syl : nullptr;
                const int vowel = HTS_PhonemeID(Vowel(s, w, wi == p.nwords - 1 ? nullptr : nextw));
                const int nph = SylPhones(s, w);
                for (int t = 0; t < nph; ++t) {
                    // Written in place without a bounds check; the limit test after each label and
                    // the one after each phrase keep size within the array here.
                    uint8_t* l = labels.label[labels.size];
                    std::memset(l, 0, htsmodel::kLabelBytes);
                    l[2] = static_cast<uint8_t>(HTS_PhonemeID(s.pcPhone[t]));
                    // Positions count from 0 at both ends: the first of three phones gets 0 and 2,
                    // the last 2 and 0.
                    l[5] = static_cast<uint8_t>(t);
                    l[6] = static_cast<uint8_t>(nph - 1 - t);
                    if (ps) l[8] = ps->acAccent[kFlag], l[9] = static_cast<uint8_t>(ps->nPhoneNum);
                    l[11] = s.acAccent[kFlag];
                    l[12] = static_cast<uint8_t>(s.nPhoneNum);
                    l[13] = static_cast<uint8_t>(m);
                    l[14] = static_cast<uint8_t>(wsyl - 1 - m);
                    l[15] = static_cast<uint8_t>(k);
                    l[16] = static_cast<uint8_t>(phrase.nSylNum - 1 - k);
                    l[19] = s.acAccent[kBefore], l[20] = s.acAccent[kAfter];
                    l[23] = s.acAccent[kBack], l[24] = s.acAccent[kForward];
                    l[25] = static_cast<uint8_t>(vowel);
                    if (ns) l[27] = ns->acAccent[kFlag], l[28] = static_cast<uint8_t>(ns->nPhoneNum);
                    if (prevw)
                        l[29] = static_cast<uint8_t>(HTS_POSClass(TTS_WordPosCode(prevw))),
                        l[30] = static_cast<uint8_t>(prevw->nSylCount);
                    l[31] = static_cast<uint8_t>(HTS_POSClass(TTS_WordPosCode(&w)));
                    l[32] = static_cast<uint8_t>(w.nSylCount);
                    l[33] = static_cast<uint8_t>(wi);
                    l[34] = static_cast<uint8_t>(p.nwords - 1 - wi);
                    l[35] = w.acContent[kBefore], l[36] = w.acContent[kAfter];
                    l[37] = w.acContent[kBack], l[38] = w.acContent[kForward];
                    if (nextw)
                        l[39] = static_cast<uint8_t>(HTS_POSClass(TTS_WordPosCode(nextw))),
                        l[40] = static_cast<uint8_t>(nextw->nSylCount);
                    l[43] = static_cast<uint8_t>(phrase.nSylNum);
                    l[44] = static_cast<uint8_t>(phrase.nWordNum);
                    // The last phrase is tested first, so a single phrase counts as last and gets
                    // 2 here and 0 in byte 46. Three phrases get 0, 1, 2 here and 2, 1, 0 there.
                    l[45] = static_cast<uint8_t>(j == phrases - 1 ? 2 : j == 0 ? 0 : 1);
                    l[46] = static_cast<uint8_t>(j == phrases - 1 ? 0 : j == 0 ? 2 : 1);
                    l[47] = static_cast<uint8_t>(brk);
                    // Byte 53 carries the tone in the tonal languages; Korean does not run that
                    // pass, so the emotion value is not overwritten.
                    if (Lang() == TTS_LANG_KOREAN && g_nTTS_VoiceActor == 2 && g_nTTS_UseEmotionMode >= 1 &&
                        g_nTTS_UseEmotionMode <= 3)
                        l[53] = static_cast<uint8_t>(g_nTTS_VoiceEmotion);
                    WordIndex_of_HTS_phone[labels.size] = e;
                    if (++labels.size > kLabelLimit) {
                        full = true;
                        break;
                    }
                }
            }
            if (!full) ++e;
        }
        WordIndex_of_HTS_phone[labels.size] = e - 1;
        if (j == phrases - 1)
            Insert_HTS_Lable_Silence(&labels);
        else
            Insert_HTS_Lable_Pause(&labels);
        if (labels.size > kLabelLimit) break;
    }
    // With no phrases the loop adds nothing, so this closing silence makes a list of two labels.
    if (phrases == 0) {
        WordIndex_of_HTS_phone[labels.size] = e;
        Insert_HTS_Lable_Silence(&labels);
    }

    // Japanese takes the tones but keeps its word bytes. Both passes come after the loop because
    // they need the complete phrase and tone order.
    if (Tonal()) {
        Insert_HTS_Lable_K_intonation_info3(v->astPhrase, &labels);
        if (Lang() != TTS_LANG_JAPANESE) Modify_HTS_Lable_Word(&labels);
    }
    // Needs the complete list, since byte 3 reads the following label; the Korean patches below
    // test the ids it fills in.
    Insert_HTS_Lable_P1P2P4P5_phoneme_info(&labels, 0, labels.size - 1);

    const int n = labels.size;
    auto L = [&](int k) { return labels.label[k]; };
    if (Lang() == TTS_LANG_KOREAN) {
        // A sentence of just the phones h, o, M is given the bytes of a middle word in a longer
        // phrase. The numbers agree with each other: 2 syllables before and 2 after in a phrase of
        // 5, 1 word before and 1 after in a phrase of 3.
        if (n == 5 && L(1)[2] == 15 && L(2)[2] == 25 && L(3)[2] == 42) {
            for (int k = 1; k <= 3; ++k) {
                for (int f : {9, 15, 16, 30, 40, 47}) L(k)[f] = 2;
                for (int f : {28, 33, 34, 35, 37}) L(k)[f] = 1;
                L(k)[43] = 5, L(k)[44] = 3;
            }
        } else if (n > 2 && L(n - 2)[2] == 32 && L(n - 2)[1] == 1) {
            // A final "E" (32) after "g" (1) becomes "e" (31). The vowel byte of both labels and
            // the next-phone byte of the "g" change with it, so the syllable stays consistent.
            L(n - 2)[2] = L(n - 2)[25] = 31;
            L(n - 3)[3] = L(n - 3)[25] = 31;
        } else if (n == 3 && L(1)[2] == 30 && L(1)[1] == 0 && L(1)[3] == 0) {
            // Reached when the whole sentence is the single phone "i". Its silent surroundings are
            // replaced by made-up neighbours, which differ by voice actor.
            if (g_nTTS_VoiceActor <= 2)
                L(1)[1] = 31, L(1)[3] = 255, L(1)[47] = 3;
            else
                L(1)[31] = 1, L(1)[1] = 255;
        }
        for (int k = 0; k + 1 < n; ++k) {
            uint8_t* l = L(k);
            // Looks for "g" followed by "u" straight after a silence or pause, with break class 3
            // or 4. Both labels are then changed, so that they keep describing the same syllable.
            if (!(l[2] == 1 && l[3] == 27 && (l[1] == 0 || l[1] == 255) && (l[47] == 3 || l[47] == 4))) continue;
            for (uint8_t* x : {L(k), L(k + 1)}) {
                if (g_nTTS_VoiceActor == 2) {
                    x[14] = x[16] = x[28] = 1;
                    x[32] = x[43] = 2;
                } else {
                    x[47] = 2;
                }
            }
        }
    }
#ifndef NVEN_SERVICE_BUILD
    if (Lang() == TTS_LANG_JAPANESE) {
        static const char* const kWord[7] = {"g", "u", "e", "g", "u", "r", "u"};
        for (int j = 0; j < n; ++j) {
            if (!isJpnConsonant(L(j)[2])) L(j)[25] = L(j)[2];
            // The match ends at j, so six labels must come before it. The seven phones plus a
            // silence at each end need at least 9 labels.
            if (j < 6 || n <= 8) continue;
            bool match = true;
            for (int i = 0; i < 7 && match; ++i) match = std::strcmp(HTS_PhonemeString(L(j - 6 + i)[2]), kWord[i]) == 0;
            // j - 4 is the third phone of the match, the "e"; it becomes 5, which is "u" in the
            // Japanese table.
            if (match) L(j - 4)[2] = L(j - 4)[25] = 5;
        }
    }
#endif

    param_init_HTS();
    // Has to follow the label loop, which took its first entry from nNextEntry; moving that
    // earlier would shift the word index of every label.
    if (g_nTTS_SynthesisMode == 0 || (g_nTTS_SynthesisMode == 1 && g_nTTS_PASentence == 0))
        SyncHTS_Word(0, WordCount());
    return 1;
}

}  // extern "C"
