// The last step of the English front-end for unit selection: the analysed sentence's
// phones become the per-phone arrays (engine phone codes, boundary strengths, spelled-word
// flags, play-sync word indexes) with silences at the sentence's edges and after strong
// breaks, cut to what unit selection takes, and its words are registered for play sync.
#include <cstring>

#include "english/break_words.h"
#include "english/eng_phrase.h"
#include "english/phone_inventory.h"

using namespace nven::eng::brk;

namespace {

// Words are taken while fewer phones than this are written.
constexpr int kWordsBelow = 971;

struct PhoneTables {
    const stEngPhoneTableEntry* table;
    int lastCode;
    const uint8_t* vowel;
    const uint8_t* accent;
    const char* engineCode;
    int basePhones;
    bool strengthBeforeCut;  // the US cut also closes the phone before the silence
};

const PhoneTables kUS = {PhoneTableEng_US, ENG_US_LAST_CODE, pcPhoneVowelEng_US, pcPhoneAccentEng_US,
                         ptbl_NLP_US, ENG_US_BASE_PHONES, true};
const PhoneTables kUK = {PhoneTableEng_UK, ENG_UK_LAST_CODE, pcPhoneVowelEng_UK, pcPhoneAccentEng_UK,
                         ptbl_NLP_UK, ENG_UK_BASE_PHONES, false};

bool Strong(char mark) { return mark == kQuestion || mark == kFinal || mark == kIP; }

void Silence(int p, int strength, int entry) {
    alphabet_ID[p] = 0;
    st_Bnd[p] = static_cast<uint8_t>(strength);
    WordIndex_of_phone[p] = static_cast<int16_t>(entry);
}

int Phones(const stTTSWord& w) {
    return w.nPhoneCount < 0 ? 0 : w.nPhoneCount > TTS_WORD_PHONES ? int{TTS_WORD_PHONES} : w.nPhoneCount;
}

void SpelledFlags(const stTTSVar* v) {
    int q = 2;
    const int phrases = v->nPhraseCnt < 0 ? 0 : v->nPhraseCnt > TTS_MAX_PHRASES ? int{TTS_MAX_PHRASES} : v->nPhraseCnt;
    for (int ph = 0; ph < phrases; ++ph) {
        const stTTSPhrase& phrase = v->astPhrase[ph];
        for (int k = 0; k < phrase.nWordNum; ++k) {
            const int j = phrase.nFirstWord + k;
            if (j < 0 || j >= Count(v)) return;
            const stTTSWord& w = v->astWord[j];
            const long first = w.ptSyllable ? w.ptSyllable - v->astSyllable : 0;
            for (int s = 0; s < w.nSylCount; ++s) {
                if (first + s < 0 || first + s >= TTS_MAX_SYLLABLES) return;
                for (int m = 0; m < v->astSyllable[first + s].nPhoneNum; ++m) {
                    if (q >= kWordsBelow || q >= g_nPhones) return;
                    alphabet_flag[q++] = w.cPronSource == 1 ? 1 : 0;
                }
            }
            if (Strong(w.cBreak)) q += 2;
        }
    }
}

int Pass(const PhoneTables& t) {
    stTTSVar* v = gTI_pVariable;
    const int n = Count(v);
    const int e = TTS_StartPhoneArrays();
    int p = 2;
    for (int j = 0; j < n; ++j) {
        const stTTSWord& w = v->astWord[j];
        const int count = Phones(w);
        // A word is not taken either when it would not fit with the silences after it:
        // its own after a strong break, and the closing ones before a further word.
        const int room = count + (Strong(w.cBreak) ? 2 : 0) + (j < n - 1 ? 2 : 0);
        if ((j > 0 && p >= kWordsBelow) || p + room > TTS_MAX_PHONES) {
            Silence(p, 3, e + j);
            Silence(p + 1, 3, e + j);
            p += 2;
            break;
        }
        for (int k = 0; k < count; ++k) {
            const int c = w.acPhone[k];
            const bool known = c <= t.lastCode;
            int strength = k == count - 1 ? get_st_Bnd(w.cBreak) : 0;
            if (known && t.vowel[c] && t.accent[c] == 1) strength += 5;
            alphabet_ID[p + k] = known ? t.table[c].base : 0;
            st_Bnd[p + k] = static_cast<uint8_t>(strength);
            WordIndex_of_phone[p + k] = static_cast<int16_t>(e + j);
        }
        p += count;
        if (Strong(w.cBreak)) {
            const int strength = st_Bnd[p - 1] == 4 || st_Bnd[p - 1] == 9 ? 4 : 3;
            Silence(p, strength, e + j);
            Silence(p + 1, strength, e + j);
            p += 2;
        }
    }
    g_nPhones = p;
    std::memset(alphabet_flag, 0, static_cast<size_t>(p));
    SpelledFlags(v);
    for (int i = 0; i < kWordsBelow; ++i)
        alphabet_ID[i] = static_cast<uint8_t>(alphabet_ID[i] < t.basePhones ? t.engineCode[alphabet_ID[i]] : '#');
    for (int i = 0; i < p; ++i)
        if (WordIndex_of_phone[i] >= TTS_PLAY_SYNC_ENTRIES) WordIndex_of_phone[i] -= TTS_PLAY_SYNC_ENTRIES;
    const int words = TTS_CutToSpoken(e, n, t.strengthBeforeCut);
    Get_IP_Info_French(nullptr, 0, words);
    return 1;
}

}  // namespace

extern "C" {

int Pass_To_Synthesis_US(void) { return Pass(kUS); }
int Pass_To_Synthesis_UK(void) { return Pass(kUK); }

}  // extern "C"
