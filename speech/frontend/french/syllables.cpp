// French syllabification: every vowel (the schwa included) is a nucleus, the consonants
// between two nuclei are split by the table of allowed two-consonant onsets. Runs after
// mute-e deletion and the unreleased plosives; fills the syllable records, the phone
// types and the syllable counts that the label builder and the pass to synthesis read.
#include <cstring>

#include "phone_set.h"
#include "phrasing.h"

extern "C" {

// Each row is two phone symbols joined by one space. The search compares whole strings, so a row
// must spell its symbols exactly as PhoneTableFre does. Row order is free, but nullptr must stay
// last because it ends the search.
const char* const CC_onset_fr[] = {
    "B L", "B R", "B Y", "B W", "B YI", "D R", "D W", "D Y", "D YI", "F L", "F R", "F Y", "F W", "F YI",
    "G L", "G R", "G W", "G Y", "K L", "K R", "K W", "K Y", "K YI", "L W", "L Y", "L YI", "M W", "M Y",
    "M YI", "N R", "N W", "N Y", "N YI", "P L", "P R", "P Y", "P W", "P YI", "R Y", "R YI", "R W",
    "S F", "S K", "S L", "S M", "S N", "S P", "S T", "S V", "S W", "S Y", "S YI", "T R", "T W", "T Y",
    "V R", "V W", "V Y", "W Y", "Z W", "Z Y", "Z YI", "Z V", "ZH W", "ZH Y", "ZH YI", nullptr,
};

}  // extern "C"

namespace {

// These buffers are overwritten for each word, so a word's results must reach its records before
// the next word starts, and two analyses must not overlap.
uint8_t pcWordPhonemeCode[TTS_WORD_PHONES];
char pcWordAccent[TTS_WORD_PHONES];
int32_t encode_word1[FR_SYL_POSITIONS];
int32_t encode_stress1[FR_SYL_POSITIONS];
int32_t isylb1[FR_SYL_POSITIONS];
stFrPron xpron1;

bool IsVowel(int32_t code) { return code >= 0 && code < FR_PHONE_COUNT && pcPhoneVowelFre[code] != 0; }

}  // namespace

extern "C" {

// Tells whether phones from..to, both included, can open a syllable. Index 0 holds the phone
// count, hence the refusal of from <= 0. One consonant passes, a single vowel does not, and a pair
// must be a table row. Three phones get past the range check but match no two-symbol row, so an
// onset found here has at most two consonants.
int ok_init_cluster_French(const int32_t* phones, int from, int to) {
    if (from <= 0 || to <= 0 || to - from < 0 || to - from > 2) return 0;
    for (int p = from; p <= to; ++p)
        if (phones[p] < 0 || phones[p] >= FR_PHONE_COUNT) return 0;
    if (from == to) return IsVowel(phones[from]) ? 0 : 1;
    char key[16] = "";
    for (int p = from; p <= to; ++p) {
        if (p > from) std::strcat(key, " ");
        std::strcat(key, PhoneTableFre[phones[p]].symbol);
    }
    for (int k = 0; CC_onset_fr[k] != nullptr; ++k)
        if (std::strcmp(key, CC_onset_fr[k]) == 0) return 1;
    return 0;
}

// Works with 1-based positions, slot 0 holding the count. Three passes follow: number the nuclei,
// let each nucleus claim its onset leftwards, then give what is left to the syllable before it.
// Returns 0 with out untouched above 119 phones, and 1 with a zero count for a word that is empty
// or has no vowel.
int make_basic_pron3_French(stFrPron* out, const uint8_t* phones, const char* accents, int count) {
    if (count > 119) return 0;
    if (count < 0) count = 0;
    encode_word1[0] = encode_stress1[0] = count;
    for (int j = 1; j <= count; ++j) {
        encode_word1[j] = phones[j - 1];
        encode_stress1[j] = static_cast<signed char>(accents[j - 1]);
    }
    if (count == 0) {
        out->count = 0;
        return 1;
    }
    // Clears the marks of the previous word; the coda pass takes 0 to mean unclaimed.
    std::memset(isylb1 + 1, 0, sizeof(int32_t) * static_cast<size_t>(count));
    int syllables = 0;
    for (int j = 1; j <= count; ++j) {
        // Vowels beyond FR_SYL_MAX get no syllable; they stay unmarked and fall into the last
        // syllable's tail.
        if (!IsVowel(encode_word1[j]) || syllables >= FR_SYL_MAX) continue;
        ++syllables;
        int32_t* s = out->syl[syllables];
        s[0] = j;
        s[1] = s[2] = 0;
        s[3] = encode_stress1[j];
        isylb1[j] = syllables;
    }
    if (syllables == 0) {
        out->count = 0;
        return 1;
    }
    for (int k = 1; k <= syllables; ++k) {
        const int n = out->syl[k][0];
        int f = n - 1;
        // Grows the onset leftwards while the whole run up to the nucleus is allowed. In P A R T I
        // R the second nucleus is 5: T alone passes, R T is no row, so the onset starts at 4 and R
        // stays behind. The break keeps the run from reaching the previous nucleus.
        while (ok_init_cluster_French(encode_word1, f, n - 1)) {
            --f;
            if (k > 1 && f <= out->syl[k - 1][0]) break;
        }
        if (f + 1 > n - 1) {
            out->syl[k][1] = n;
        } else {
            out->syl[k][1] = f + 1;
            for (int p = f + 1; p <= n - 1; ++p) isylb1[p] = k;
        }
    }
    // Must follow the onset pass, since only then does a 0 mean that no later syllable wants the
    // phone. In P A R T I R the first syllable ends at 3 and the second at 6.
    for (int k = 1; k <= syllables; ++k) {
        int last = out->syl[k][0];
        while (last + 1 <= count && isylb1[last + 1] == 0) isylb1[++last] = k;
        out->syl[k][2] = last;
    }
    // Word-initial consonants have no earlier syllable to go to, so the first one takes them all,
    // even S T R, where only T R was accepted as an onset.
    out->syl[1][1] = 1;
    out->count = syllables;
    std::memcpy(out->phone, encode_word1, sizeof(int32_t) * static_cast<size_t>(count + 1));
    return 1;
}

int Syllabification_French(const uint8_t* phones, const char* accents, int count, stTTSWord* word) {
    stTTSSyllable* rec = word->ptSyllable;
    // A word the structure refuses (120 phones) gets the one record of a word without
    // vowels rather than the structure of the word before it.
    int n = make_basic_pron3_French(&xpron1, phones, accents, count) ? xpron1.count : 0;
    if (n > FR_SYL_MAX) n = FR_SYL_MAX;
    if (n == 0) {
        const int phones_in_word = fr::PhoneCount(*word);
        rec->pcPhone = word->acPhone;
        rec->pcPhoneType = word->acPhoneType;
        rec->pcStressMark = word->acStressMark;
        rec->nPhoneNum = static_cast<int16_t>(phones_in_word);
        std::memset(word->acPhoneType, 1, static_cast<size_t>(phones_in_word));
        rec->cStress = 0;
        rec->cSylType = 4;
        rec->cSylPos = 1;
        return 1;
    }
    // The syllables cover the word without gaps, so offset also equals first - 1 and the three
    // pointers stay in step.
    int offset = 0;
    for (int k = 1; k <= n; ++k) {
        stTTSSyllable& s = rec[k - 1];
        const int nucleus = xpron1.syl[k][0], first = xpron1.syl[k][1], last = xpron1.syl[k][2];
        s.pcPhone = word->acPhone + offset;
        s.pcPhoneType = word->acPhoneType + offset;
        s.pcStressMark = word->acStressMark + offset;
        int written = 0;
        for (int p = first; p <= last; ++p)
            word->acPhoneType[offset + written++] = p < nucleus ? 1 : p == nucleus ? 2 : 3;
        const uint8_t first_type = word->acPhoneType[offset];
        const uint8_t last_type = word->acPhoneType[offset + written - 1];
        s.cStress = static_cast<char>(xpron1.syl[k][3]);
        // Type 0 is a nucleus alone, 1 adds only an onset, 2 only a coda, and 3 has both.
        s.cSylType = first_type == 2 && last_type == 2 ? 0 : first_type == 1 && last_type == 2 ? 1
                     : first_type == 2 && last_type == 3                                       ? 2
                                                                                               : 3;
        s.nPhoneNum = static_cast<int16_t>(written);
        // The last-syllable test comes first, so a one-syllable word gets 3, not 1.
        s.cSylPos = k == n ? 3 : k == 1 ? 1 : 2;
        offset += written;
    }
    return n;
}

// Packs the records of all words end to end in astSyllable, each word pointing at its first.
// Accents are zeroed here, so cStress comes out 0, and a word without vowels still adds one to the
// total.
int SentenceSyllableAnalysis_French(stTTSVar* v) {
    v->nSylTotal = 0;
    const int n = fr::WordCount(v);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        stTTSWord& w = v->astWord[i];
        w.ptSyllable = &v->astSyllable[total];
        const int count = fr::PhoneCount(w);
        std::memcpy(pcWordPhonemeCode, w.acPhone, static_cast<size_t>(count));
        std::memset(pcWordAccent, 0, static_cast<size_t>(count));
        const int records = Syllabification_French(pcWordPhonemeCode, pcWordAccent, count, &w);
        w.nSylCount = static_cast<int16_t>(records);
        total += records;
    }
    v->nSylTotal = static_cast<int16_t>(total);
    return 1;
}

}  // extern "C"
