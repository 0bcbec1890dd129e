// Syllabification of an English sentence's words by maximal onset: every vowel is a
// nucleus, the consonants before it join it as far as they form a permitted onset, the
// rest close the syllable before. Writes the sentence's syllable records and the phone
// roles that prosody, the labels and the pass to synthesis read.
#include <algorithm>
#include <cstring>

#include "english/eng_pron.h"
#include "english/phone_inventory.h"

extern "C" {

// Permitted onsets as base phone names; single consonants are decided by rule.
const char* const CC_onset[] = {
    "B", "B L", "B R", "B Y", "CH", "CH Y", "D", "D R", "D W", "D Y", "DH", "F", "F L", "F R", "F Y",
    "G", "G L", "G R", "G W", "G Y", "HH", "HH W", "HH Y", "JH", "K", "K L", "K R", "K W", "K Y", "L",
    "M", "M Y", "N", "N Y", "P", "P L", "P R", "P Y", "P W", "R", "S", "S F", "S F R", "S K", "S K L",
    "S K R", "S K W", "S K Y", "S L", "S M", "S M Y", "S N", "S P", "S P L", "S P R", "S P Y", "S T",
    "S T R", "S T Y", "S V", "S W", "S Y", "SH", "SH L", "SH M", "SH N", "SH R", "SH W", "SH Y", "T",
    "T R", "T W", "T Y", "TH", "TH R", "TH W", "TH Y", "V", "V Y", "W", "W Y", "Y", "Z", nullptr};

uint8_t pcWordPhonemeCode[TTS_WORD_PHONES];
uint8_t pcWordAccent[TTS_WORD_PHONES];
int32_t encode_word1[121];
int32_t encode_stress1[121];
int32_t isylb1[121];
// Phone count, base phones, then four values per syllable (nucleus, first, last, stress)
// and the syllable count.
int32_t xpron1[1 + 120 + 240 * 4 + 1];

}  // extern "C"

namespace {

constexpr int kMaxSyllables = 240;
constexpr int kSyllableBase = 121;           // first syllable entry in xpron1
constexpr int kSyllableCount = 121 + 240 * 4;

int32_t& Syl(int32_t* table, int s, int field) { return table[kSyllableBase + (s - 1) * 4 + field]; }

bool IsVowelBase(int base) { return base > 0 && EnglishPhoneSet[base].vowel != 0; }

// One record covering every phone of a word that has no syllable table.
int WholeWord(stTTSWord* word, int count) {
    stTTSSyllable* s = word->ptSyllable;
    s->pcPhone = word->acPhone;
    s->pcPhoneType = word->acPhoneType;
    s->pcStressMark = word->acStressMark;
    s->nPhoneNum = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) word->acPhoneType[i] = 1;
    s->cStress = 0;
    s->cSylType = 4;
    s->cSylPos = 1;
    return 1;
}

}  // namespace

extern "C" {

int ok_init_cluster(const int32_t* phones, int first, int last) {
    if (first <= 0 || last <= 0 || last < first || last - first > 2) return 0;
    if (first == last) {
        int b = phones[first];
        return b > 0 && b < ENG_UK_BASE_PHONES && !EnglishPhoneSet[b].vowel && std::strcmp(EnglishPhoneSet[b].name, "NG") != 0;
    }
    char text[12] = {};
    for (int i = first; i <= last; ++i) {
        int b = phones[i];
        if (b <= 0 || b >= ENG_UK_BASE_PHONES) return 0;
        if (i > first) std::strcat(text, " ");
        std::strncat(text, EnglishPhoneSet[b].name, 2);
    }
    for (const char* const* e = CC_onset; *e != nullptr; ++e)
        if (std::strchr(*e, ' ') != nullptr && std::strcmp(*e, text) == 0) return 1;
    return 0;
}

int make_basic_pron3(int32_t* table, const uint8_t* basePhones, const uint8_t* stress, void*, int count) {
    if (count >= 120 || count < 0) return 0;
    encode_word1[0] = encode_stress1[0] = count;
    for (int i = 1; i <= count; ++i) {
        encode_word1[i] = basePhones[i - 1];
        encode_stress1[i] = stress[i - 1];
        isylb1[i] = 0;
    }
    int S = 0;
    for (int i = 1; i <= count && S < kMaxSyllables; ++i) {
        if (!IsVowelBase(encode_word1[i])) continue;
        ++S;
        Syl(table, S, 0) = i;
        Syl(table, S, 3) = encode_stress1[i];
        isylb1[i] = S;
    }
    if (S > 0) {
        for (int s = 1; s <= S; ++s) {
            int p = Syl(table, s, 0);
            int floor = s > 1 ? Syl(table, s - 1, 0) + 1 : 1;
            int first = p;
            for (int q = p - 1; q >= floor && ok_init_cluster(encode_word1, q, p - 1); --q) first = q;
            for (int q = first; q < p; ++q) isylb1[q] = s;
            Syl(table, s, 1) = first;
        }
        for (int s = 1; s <= S; ++s) {
            int p = Syl(table, s, 0), last = p;
            for (int q = p + 1; q <= count && isylb1[q] == 0; ++q) {
                isylb1[q] = s;
                last = q;
            }
            Syl(table, s, 2) = last;
        }
        Syl(table, 1, 1) = 1;
    }
    table[kSyllableCount] = S;
    table[0] = count;
    for (int i = 1; i <= count; ++i) table[i] = encode_word1[i];
    return 1;
}

int Syllabification(const uint8_t* basePhones, const uint8_t* stress, int count, stTTSWord* word) {
    // A word the table cannot take (120 phones) is covered like a word without a vowel,
    // never from the previous word's table.
    if (make_basic_pron3(xpron1, basePhones, stress, nullptr, count) == 0 || xpron1[kSyllableCount] == 0)
        return WholeWord(word, count);
    const int S = xpron1[kSyllableCount];
    int offset = 0;
    for (int s = 1; s <= S; ++s) {
        stTTSSyllable* r = word->ptSyllable + (s - 1);
        int first = Syl(xpron1, s, 1), nucleus = Syl(xpron1, s, 0), last = Syl(xpron1, s, 2);
        r->pcPhone = word->acPhone + offset;
        r->pcPhoneType = word->acPhoneType + offset;
        r->pcStressMark = word->acStressMark + offset;
        int k = 0;
        for (int q = first; q <= last; ++q, ++k) word->acPhoneType[offset + k] = q < nucleus ? 1 : q == nucleus ? 2 : 3;
        r->nPhoneNum = static_cast<int16_t>(k);
        r->cStress = static_cast<char>(Syl(xpron1, s, 3));
        bool startsAtNucleus = first == nucleus, endsAtNucleus = last == nucleus;
        r->cSylType = static_cast<char>(startsAtNucleus ? (endsAtNucleus ? 0 : 2) : (endsAtNucleus ? 1 : 3));
        r->cSylPos = static_cast<char>(s == S ? 3 : s == 1 ? 1 : 2);
        offset += k;
    }
    return S;
}

int SentenceSyllableAnalysis(stTTSVar* state) {
    state->nSylTotal = 0;
    const int words = std::min<int>(state->nWordCnt, TTS_MAX_WORDS);
    for (int w = 0; w < words; ++w) {
        stTTSWord& word = state->astWord[w];
        word.ptSyllable = &state->astSyllable[state->nSylTotal];
        int count = word.nPhoneCount;
        if (count < 0) count = 0;
        if (count > static_cast<int>(TTS_WORD_PHONES)) count = static_cast<int>(TTS_WORD_PHONES);
        for (int i = 0; i < count; ++i) {
            pcWordPhonemeCode[i] = pcPhoneEng[word.acPhone[i]];
            pcWordAccent[i] = pcPhoneAccentEng[word.acPhone[i]];
        }
        int n = Syllabification(pcWordPhonemeCode, pcWordAccent, count, &word);
        word.nSylCount = static_cast<int16_t>(n);
        state->nSylTotal = static_cast<int16_t>(state->nSylTotal + n);
    }
    return 1;
}

}  // extern "C"
