// Korean pass to synthesis: the analysed sentence as word and syllable records with the
// parametric voice's phone ids, and as the per-phone target arrays (phone letters with
// pauses, boundary strengths, play-sync word indices, pitch and duration targets).
#include <cstdio>
#include <cstring>

#include "speech/frontend_korean.h"
#include "speech/prosody_trees.h"
#include "speech/tts_linguistic.h"

namespace {

constexpr int kPhoneListMax = 200;   // positions the layout may reach
constexpr int kPhoneListCut = 197;   // where a list that reaches it ends
constexpr int kJcm = 54;             // POS number of the adnominal particle

bool IsSym(const char* pos) { return std::strncmp(pos, "SYM", 3) == 0; }

// The count is clamped to the size of the tag array. An eojeol without morphemes gives an empty
// string, so callers can compare the result without a null check.
const char* LastPos(const stKorEojeol& e) {
    int n = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
    return n > 0 ? e.aszPos[n - 1] : "";
}

// A closing symbol is passed over in favour of the morpheme before it, so punctuation does not
// hide the tag that the vowel rules ask for. Without morphemes the code is 0.
int PosCode(const stKorEojeol& e) {
    int n = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
    if (n <= 0) return 0;
    if (IsSym(e.aszPos[n - 1]) && n >= 2) return NUM_POS(e.aszPos[n - 2]);
    return NUM_POS(e.aszPos[n - 1]);
}

// Level 4 is tested before the end of the sentence, so a last word with level 4 gets '^' and not
// 'Z'. Levels below 2 give the backslash, which the letter rules treat as no break.
char BreakMark(int level, bool last) {
    if (level == 4) return '^';
    if (last) return 'Z';
    if (level == 3) return '[';
    if (level == 2) return '_';
    return '\\';
}

// The phone letters of a syllable record, from its type; their count.
int SyllableLetters(const uint8_t* c, char* letters, uint8_t* types) {
    // Indexed by the syllable type: vowel alone, initial and vowel, vowel and final, or all three.
    // In the types, 1 is an initial, 2 a vowel and 3 a final consonant.
    static const int kCount[4] = {1, 2, 2, 3};
    static const uint8_t kTypes[4][3] = {{2}, {1, 2}, {2, 3}, {1, 2, 3}};
    // A type outside 0 to 3 is handled as a full syllable, which keeps both tables in range.
    int type = c[3] < 4 ? c[3] : 3;
    for (int k = 0; k < kCount[type]; ++k) {
        // The phone codes lie four bytes apart, at 15, 19 and 23 of the record. Codes past the end
        // of the letter table become '-'.
        uint8_t code = c[15 + 4 * k];
        letters[k] = code < 92 ? qz_phone[code] : '-';
        types[k] = kTypes[type][k];
    }
    return kCount[type];
}

// Letters outside ASCII get 127, the value the table itself uses for a letter without a unit.
int UnitIndex(char letter) {
    unsigned u = static_cast<unsigned char>(letter);
    return u < 128 ? ptbl_NLP_KOR[u] : 127;
}

// Letters without a unit fall into class '3', which the syllable marking does not count as the end
// of a syllable.
char Category(char letter) {
    int u = UnitIndex(letter);
    return u >= 0 && u < 49 ? qz_CH_NLP_KOR[u] : '3';
}

// One phone of the sentence's phone list: its letter, boundary byte and word.
struct ListPhone {
    char letter;
    // Break level after this phone. It is set on the last phone of a word and is 0 inside the
    // word.
    uint8_t boundary;
    int16_t word;
    int16_t in_word;      // index of the phone in its word
    int16_t word_phones;  // phones of its word
};

}  // namespace

extern "C" {

// Indexed by the phone codes in the syllable records; '-' fills the codes that have no letter. The
// order must follow those codes.
const char qz_phone_korean_gtp[93] =
    "--gGndDrmbBsS-jJcktph--------------aeAEv--eVEowy--yOuWyY--UfIi----K--N--TL-------M-P---Q----";
const char* const qz_phone = qz_phone_korean_gtp;

// Turns a phone letter into the unit index given to the prosody trees. The filler 127 still fits
// the int8_t features it is stored in.
const uint8_t ptbl_NLP_KOR[128] = {
#define X 127
    X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, X, 37, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    // @ A   B   C   D   E   F   G   H  I   J   K   L   M   N   O
    X, 21, 17, 44, 16, 31, 45, 15, X, 36, 19, 38, 41, 42, 43, 25,
    // P Q  R   S   T   U   V   W   X   Y   Z
    40, 8, 46, 18, 39, 27, 23, 34, 47, 35, X, X, X, X, X, X,
    // ` a  b  c   d  e   f   g  h   i   j  k   l  m  n  o
    X, 20, 6, 10, 2, 30, 28, 0, 14, 29, 9, 11, 4, 5, 1, 24,
    // p  q   r  s  t   u   v   w   x  y   z
    13, 48, 3, 7, 12, 26, 22, 32, X, 33, X, X, X, X, X, X,
#undef X
};
// One class character per unit index, 49 in all plus the terminator, which is why Category checks
// for indices below 49.
const char qz_CH_NLP_KOR[50] = "0000000020000000000011111111111111111322222200001";

// Patterns in phone letters. Each ends in '#', so it matches only right before a pause. A row's
// number plus one is the mark written for it, so reordering rows changes the marks.
const char RealEmo[KOR_REAL_EMO][20] = {
    "tOWriL#", "tOWri#", "tOWLsaM#", "tOWLsa#", "tOWro#", "tOWLlUK#", "tOWLciL#", "tOWLpaL#", "tOWLgu#",
    "tOWrVQ#", "tOhwiL#", "tOhwi#", "tOhwsaM#", "tOhwsa#", "tOhwo#", "tOhwUK#", "tOhwciL#", "tOhwpaL#",
    "tOhwgu#", "tOhwVQ#", "tOsuiL#", "tOsui#", "tOsusaM#", "tOsusa#", "tOsuo#", "tOsuUK#", "tOsuciL#",
    "tOsupaL#", "tOsugu#", "tOsuVQ#", "tOmogiL#", "tOmogi#", "tOmoKSaM#", "tOmoKSa#", "tOmogo#",
    "tOmoQnUK#", "tOmoKciL#", "tOmoKpaL#", "tOmoKGu#", "tOmogVQ#", "tOgfmiL#", "tOgfmi#", "tOgfMsaM#",
    "tOgfMsa#", "tOgfmo#", "tOgfMnUK#", "tOgfMciL#", "tOgfMpaL#", "tOgfMgu#", "tOgfmVQ#", "tOtoiL#",
    "tOtoi#", "tOtosaM#", "tOtosa#", "tOtoo#", "tOtoUK#", "tOtociL#", "tOtopaL#",
};
// Runs parallel to the phone array: 0 where nothing matched, otherwise the pattern's row number
// plus one.
uint8_t real_emoticon[TTS_MAX_PHONES];
uint8_t real_emoticon_mc[TTS_MAX_PHONES];

// Expects phone letters with the pauses already in place, ended by a zero byte unless they fill
// TTS_MAX_PHONES.
void ProcessRealEmo(const uint8_t* phones) {
    std::memset(real_emoticon, 0, sizeof real_emoticon);
    std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
    size_t n = strnlen(reinterpret_cast<const char*>(phones), TTS_MAX_PHONES);
    for (int k = 0; k < KOR_REAL_EMO; ++k) {
        const char* pattern = RealEmo[k];
        size_t len = std::strlen(pattern);
        // Written as a sum because the sizes are unsigned: n - len would wrap around for a pattern
        // longer than the text.
        for (size_t at = 0; at + len <= n; ++at) {
            if (std::memcmp(phones + at, pattern, len) != 0) continue;
            std::memset(real_emoticon + at, k + 1, len);
            std::memset(real_emoticon_mc + at, k + 1, len);
        }
    }
}

// Fills the word and syllable records with phone letters, adapts neighbouring letters inside each
// word, and finally replaces letters by ids. The replacement must come last, because the rules
// compare letters.
int Kor_AdjustPhonemeForHTS(void) {
    stTTSVar* v = gTI_pVariable;
    v->nPhoneCnt = 0;
    int words = v->nWordCnt > TTS_MAX_WORDS ? int{TTS_MAX_WORDS} : int{v->nWordCnt};
    // Runs on across words, so each word takes the next stretch of the shared syllable array.
    int next_syllable = 0;
    for (int i = 0; i < words; ++i) {
        stTTSWord& w = v->astWord[i];
        const stKorEojeol& e = v->astKorEojeol[i];
        int first = 0, count = 0;
        KorWordSyllables(v, i, &first, &count);
        // When the array is used up the pointer stays on its last element instead of leaving the
        // array.
        w.ptSyllable = &v->astSyllable[next_syllable < TTS_MAX_SYLLABLES ? next_syllable : TTS_MAX_SYLLABLES - 1];
        w.nSylCount = static_cast<int16_t>(count);
        w.nPhoneCount = 0;
        w.cBreak = BreakMark(e.nBreak, i == words - 1);
        // The vowel rules read this code back, here and in PassToSynthesis_Kor.
        TTS_SetWordPosCode(&w, static_cast<int16_t>(PosCode(e)));
        for (int s = 0; s < count && next_syllable < TTS_MAX_SYLLABLES; ++s, ++next_syllable) {
            stTTSSyllable& y = v->astSyllable[next_syllable];
            int at = w.nPhoneCount;
            char letters[3];
            uint8_t types[3];
            int n = SyllableLetters(Cinfo[first + s], letters, types);
            // A syllable that does not fit keeps its record but gets no phones. Refusing equality
            // as well leaves room for the zero byte written after the loop.
            if (at + n >= TTS_WORD_PHONES) n = 0;
            // The syllable points into the word's own arrays, so later changes to the letters, and
            // their replacement by ids, show through it.
            y.pcPhone = &w.acPhone[at];
            y.pcPhoneType = &w.acPhoneType[at];
            y.pcStressMark = &w.acStressMark[at];
            y.nPhoneNum = static_cast<int16_t>(n);
            for (int k = 0; k < n; ++k) {
                w.acPhone[at + k] = static_cast<uint8_t>(letters[k]);
                w.acPhoneType[at + k] = types[k];
                w.acStressMark[at + k] = '0';
            }
            w.nPhoneCount = static_cast<int16_t>(at + n);
        }
        w.acPhone[w.nPhoneCount] = 0;
        // Each word gets the text range of the whole sentence, not its own.
        w.nTextStart = static_cast<int16_t>(v->unSentStart);
        w.nTextEnd = static_cast<int16_t>(v->nSentLastByte);
        v->nPhoneCnt = static_cast<int16_t>(v->nPhoneCnt + w.nPhoneCount);
    }
    Build_PhraseStructure(v);

    for (int i = 0; i < words; ++i) {
        stTTSWord& w = v->astWord[i];
        uint8_t* ph = w.acPhone;
        int n = w.nPhoneCount;
        // Goes from left to right and changes letters in place, so a rule sees what the previous
        // step left. prev stays within the word, so consonants do not affect each other across
        // words here.
        for (int p = 0; p < n; ++p) {
            uint8_t& cur = ph[p];
            uint8_t* prev = p > 0 ? &ph[p - 1] : nullptr;
            if (prev && cur == 'r') {
                // N followed by r turns into a double l sound, as in 신라; after the other listed
                // finals r becomes n, and P and T turn nasal themselves.
                if (*prev == 'N') *prev = 'L', cur = 'l';
                else if (*prev == 'L') cur = 'l';
                else if (*prev == 'P') *prev = 'M', cur = 'n';
                else if (*prev == 'M' || *prev == 'Q') cur = 'n';
                else if (*prev == 'T') *prev = 'N', cur = 'n';
            } else if (prev && cur == 'h') {
                // After these finals h merges with the consonant before it: L, M and N switch to
                // their lower-case letters, and h gets a separate letter for each case.
                if (*prev == 'L') *prev = 'r', cur = 'R';
                else if (*prev == 'M') *prev = 'm', cur = 'F';
                else if (*prev == 'N') *prev = 'n', cur = 'C';
                else if (*prev == 'Q') cur = 'X';
            } else if (cur == 'I') {
                // The diphthong survives only at the start of a word that opens the sentence or
                // follows a break of level 2 or more.
                bool keeps = p == 0 && (i == 0 || v->astWord[i - 1].cBreak != '\\');
                if (keeps) continue;
                if (p != n - 1) {
                    cur = 'i';
                } else if (w.cBreak == '^' || w.cBreak == 'Z' || w.cBreak == '[') {
                    // At the end of a word before a strong break, the adnominal particle is spoken
                    // as e and other words as i.
                    cur = TTS_WordPosCode(&w) == kJcm ? 'e' : 'i';
                } else {
                    bool i_reading = (n == 2 && ph[0] == 'E') || (n == 3 && ph[0] == 'j' && ph[1] == 'u');
                    cur = i_reading ? 'i' : 'e';
                }
            }
        }
    }
    for (int i = 0; i < words; ++i) {
        stTTSWord& w = v->astWord[i];
        for (int p = 0; p < w.nPhoneCount; ++p) {
            char letter = static_cast<char>(w.acPhone[p]);
            // The search starts at row 1, so 0 means not found. Such a letter is reported and
            // stored as id 0.
            int id = 0;
            for (int k = 1; k < KOR_HTS_PHONES && !id; ++k)
                if (HTS_PhoneTable_KR[k][0] == letter) id = k;
            if (!id) std::printf("ERROR: !!! Invalid phoneme (%c)\n", letter);
            // The id replaces the letter in the same byte, so letter rules can no longer be
            // applied to this array.
            w.acPhone[p] = static_cast<uint8_t>(id);
        }
    }
    return 1;
}

// Collects the phones in a list, applies the sound rules across words, lays them out with pauses,
// and then computes pitch and duration targets for each position. The word codes it reads are
// those set by Kor_AdjustPhonemeForHTS.
int PassToSynthesis_Kor(stTTSVar* state) {
    std::memset(alphabet_ID, 0, sizeof alphabet_ID);
    std::memset(st_Bnd, 0, sizeof st_Bnd);
    std::memset(xpit, 0, sizeof xpit);
    std::memset(xLdur, 0, sizeof xLdur);
    std::memset(xRdur, 0, sizeof xRdur);
    // The sentence's first word takes this place in the ring of play-sync entries.
    const int slot = static_cast<int>(g_stPlaySyncInfo.nNextEntry % TTS_PLAY_SYNC_ENTRIES);
    WordIndex_of_phone[0] = WordIndex_of_phone[1] = static_cast<int16_t>(slot);

    // The phone list, eojeol by eojeol.
    static ListPhone list[TTS_MAX_PHONES];
    // Number of phones in the list. The list is static, so two calls must not overlap.
    int n = 0;
    int words = state->nWordCnt > TTS_MAX_WORDS ? int{TTS_MAX_WORDS} : int{state->nWordCnt};
    for (int i = 0; i < words; ++i) {
        const stKorEojeol& e = state->astKorEojeol[i];
        int first = 0, count = 0;
        KorWordSyllables(state, i, &first, &count);
        int word_start = n;
        for (int s = 0; s < count; ++s) {
            char letters[3];
            uint8_t types[3];
            int m = SyllableLetters(Cinfo[first + s], letters, types);
            for (int k = 0; k < m && n < kPhoneListMax; ++k) {
                ListPhone& p = list[n];
                p = ListPhone{letters[k], 0, static_cast<int16_t>(i), static_cast<int16_t>(n - word_start), 0};
                bool initial = k == 0 && types[0] == 1;
                // Applies when no break separates the initial from the phone before it. The 'H' is
                // a temporary letter that the next pass turns into h or a merged sound; it has no
                // unit of its own.
                if (initial && n > 0 && list[n - 1].boundary == 0) {
                    if (p.letter == 'r' && list[n - 1].letter == 'L') p.letter = 'l';
                    else if (p.letter == 'h') p.letter = 'H';
                }
                ++n;
            }
        }
        if (n > word_start) {
            ListPhone& last = list[n - 1];
            last.boundary = static_cast<uint8_t>(e.nBreak);
            // The pass below does not visit the last phone of the list, so a particle that ends
            // the sentence has to be settled here.
            if (last.letter == 'I' && e.nBreak > 2 && std::strcmp(LastPos(e), "JCM") == 0) last.letter = 'e';
        }
        // The length is known only once the whole word has been added, so it is filled in
        // afterwards.
        for (int k = word_start; k < n; ++k) list[k].word_phones = static_cast<int16_t>(n - word_start);
    }
    for (int k = 1; k + 1 < n; ++k) {
        ListPhone& cur = list[k];
        ListPhone& prev = list[k - 1];
        // Uses the same threshold as the word records: after a break of level 2 or more the
        // diphthong is kept.
        if (cur.letter == 'I' && prev.boundary < 2) {
            if (cur.boundary == 0) {
                cur.letter = 'i';
            } else {
                int code = TTS_WordPosCode(&state->astWord[cur.word]);
                // Steps back to the first phone of the word, whose letters decide between the two
                // readings below.
                const ListPhone* head = &list[k - cur.in_word];
                if (cur.in_word == cur.word_phones - 3 || cur.boundary > 2) {
                    cur.letter = code == kJcm ? 'e' : 'i';
                } else {
                    bool i_reading = (cur.in_word == 1 && head[0].letter == 'E') ||
                                     (cur.in_word == 2 && head[0].letter == 'j' && head[1].letter == 'u');
                    cur.letter = i_reading ? 'i' : 'e';
                }
            }
        } else if (cur.letter == 'H') {
            // Across a break h stays plain. Otherwise it merges with a final N, M, L or Q as in
            // the word records, and after anything else goes back to h.
            if (prev.boundary != 0) cur.letter = 'h';
            else if (prev.letter == 'N') prev.letter = 'n', cur.letter = 'C';
            else if (prev.letter == 'M') prev.letter = 'm', cur.letter = 'F';
            else if (prev.letter == 'L') prev.letter = 'r', cur.letter = 'R';
            else if (prev.letter == 'Q') cur.letter = 'X';
            else cur.letter = 'h';
        } else if (cur.letter == 'r' && prev.boundary == 0) {
            // The r rules of the word records, but here they also work between words that have no
            // break between them.
            if (prev.letter == 'T') prev.letter = 'N', cur.letter = 'n';
            else if (prev.letter == 'P') prev.letter = 'M', cur.letter = 'n';
            else if (prev.letter == 'M' || prev.letter == 'Q') cur.letter = 'n';
            else if (prev.letter == 'N') prev.letter = 'L', cur.letter = 'l';
        }
    }

    // The arrays: two pauses, the phones, two pauses after each intonation break.
    int pos = 0;
    // Phones beyond the limit are dropped silently; the cut after the loop then shortens the list.
    auto put = [&](char letter, int strength) {
        if (pos >= kPhoneListMax) return;
        alphabet_ID[pos] = static_cast<uint8_t>(letter);
        st_Bnd[pos] = static_cast<uint8_t>(strength);
        ++pos;
    };
    // The two opening pauses put the first phone at index 2, where the target loop starts, and
    // give it valid left neighbours.
    put('#', 3);
    put('#', 3);
    for (int k = 0; k < n; ++k) {
        put(list[k].letter, list[k].boundary);
        // The pauses carry the strength of the break they follow. A single word of three phones
        // with break 3 thus takes seven positions, the opening pauses included.
        if (list[k].boundary >= 3) {
            put('#', list[k].boundary);
            put('#', list[k].boundary);
        }
    }
    // A list that reached the limit is shortened, so its last entries are lost and the zero byte
    // follows the cut.
    if (pos >= kPhoneListMax) pos = kPhoneListCut;
    alphabet_ID[pos] = 0;
    st_Bnd[pos] = 0;
    g_nPhones = pos;

    // Syllable-end marks: a digit (its strength) where a syllable ends, 'N' elsewhere.
    static char marks[TTS_MAX_PHONES];
    for (int k = 0; k < g_nPhones; ++k) {
        char cat = Category(static_cast<char>(alphabet_ID[k]));
        // A final consonant ends a syllable, and so does a vowel with no final after it. At the
        // last position the next letter is the zero byte, which counts as no final.
        bool ends = cat == '2' || (cat == '1' && Category(static_cast<char>(alphabet_ID[k + 1])) != '2');
        // Capped at 9 so that the strength stays a single digit.
        marks[k] = ends ? static_cast<char>('0' + (st_Bnd[k] > 9 ? 9 : st_Bnd[k])) : 'N';
    }

    int syllable = 0, phrase_first = 2;
    for (int k = 2; k < g_nPhones - 2; ++k) {
        // If more syllable ends are counted than there are records, the last record is used again.
        int c_index = syllable < Sent.nSylTotal ? syllable : (Sent.nSylTotal > 0 ? Sent.nSylTotal - 1 : 0);
        const uint8_t* c = Cinfo[c_index];
        // Feature vectors for the trees. Their order is fixed by what the trees expect, so a field
        // cannot be moved on one side alone.
        int8_t pit[20], dur[18];
        pit[0] = static_cast<int8_t>(st_Bnd[k - 1]);
        pit[1] = static_cast<int8_t>(st_Bnd[k]);
        pit[2] = static_cast<int8_t>(UnitIndex(static_cast<char>(alphabet_ID[k - 1])));
        pit[3] = static_cast<int8_t>(UnitIndex(static_cast<char>(alphabet_ID[k])));
        pit[4] = static_cast<int8_t>(UnitIndex(static_cast<char>(alphabet_ID[k + 1])));
        pit[5] = static_cast<int8_t>(UnitIndex(static_cast<char>(alphabet_ID[phrase_first])));
        pit[6] = static_cast<int8_t>(get_syll_loc_phrase_6(c[10], c[6]));
        for (int b = 0; b < 12; ++b) pit[7 + b] = static_cast<int8_t>(c[b]);
        pit[19] = static_cast<int8_t>(c[12]);
        int8_t out = 0;
        PitCART_KOR(pit, &out);
        // Integer scaling that rounds toward zero: 11 becomes 8 and -5 becomes -3. The signed
        // result is kept in an unsigned byte, so a reader has to convert it back.
        xpit[k] = static_cast<uint8_t>(static_cast<int8_t>(8 * out / 11));
        // The duration trees share the first five features, the breaks and the three units, but
        // not the phrase start and the location, so their syllable bytes begin at 5 and not 7.
        std::memcpy(dur, pit, 5);
        for (int b = 0; b < 12; ++b) dur[5 + b] = static_cast<int8_t>(c[b]);
        dur[17] = static_cast<int8_t>(c[12]);
        int8_t l = 0, r = 0;
        LDurCART_KOR(dur, &l);
        RDurCART_KOR(dur, &r);
        xLdur[k] = static_cast<uint8_t>(l);
        xRdur[k] = static_cast<uint8_t>(r);
        // Advanced after the targets are set, so the phone that ends a syllable still uses that
        // syllable's record. Pauses are marked 'N' and do not count.
        if (marks[k] >= '0' && marks[k] <= '9') ++syllable;
        if (marks[k] == '3' || marks[k] == '4') phrase_first = k + 1;
    }
    // Has to wait until the pauses are in the array, as every pattern ends in one.
    ProcessRealEmo(alphabet_ID);

    for (int i = 0; i < words; ++i) {
        state->astWord[i].nTextStart = static_cast<int16_t>(state->unSentStart);
        state->astWord[i].nTextEnd = static_cast<int16_t>(state->nSentLastByte);
    }
    int ended = 0;
    for (int k = 0; k <= g_nPhones && k < TTS_MAX_PHONES; ++k) {
        // Brought back into the ring, so a sentence that starts near its end goes on at entry 0.
        int index = slot + ended;
        while (index >= TTS_PLAY_SYNC_ENTRIES) index -= TTS_PLAY_SYNC_ENTRIES;
        WordIndex_of_phone[k] = static_cast<int16_t>(index);
        // Counted after the index is stored, so a word's last phone keeps its own word and the
        // pauses after it belong to the next. Pauses carry a strength too and must be excluded, or
        // one break would count several times.
        if (st_Bnd[k] > 0 && alphabet_ID[k] != '#' && k >= 2) ++ended;
    }
    Get_IP_Info_French(nullptr, 0, words);
    return 1;
}

}  // extern "C"
