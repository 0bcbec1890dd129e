// The last step of the French front-end for unit selection: the sentence's words,
// phrases and syllables become the per-phone arrays (phones with their pauses, boundary
// strengths, play-sync word indexes), the French prosody trees give each phone its pitch
// and duration targets, and the words are recorded for play sync.
#include <algorithm>
#include <cstring>

#include "phone_set.h"
#include "phrasing.h"
#include "speech/prosody_trees.h"

extern "C" {

const uint8_t ptbl_french[43] = {
    '#', 'a', 'a', 'J', 'A', 'c', 'b', 'd', 'I', 'e', 'E', 'f', 'g', 'N', 'h', 'i', 'k', 'l', 'm', 'n', 'Q', 'o',
    'C', 'W', 'O', 'p', 'r', 's', 'S', 't', 'u', 'U', 'Y', 'v', 'w', 'j', 'y', 'z', 'Z', 'K', 'T', 'P', 0,
};

}  // extern "C"

namespace {

// Words are added while the sequence is at most this long; trees are asked up to it.
constexpr int kLastWordStart = 970;
// A word with its pause pair and the two closing entries must fit in the arrays.
constexpr int kWordTail = 4;

bool Strong(char mark) { return mark == TTS_BND_QUESTION || mark == TTS_BND_PHRASE || mark == TTS_BND_IP; }

void Entry(int p, int code, int strength, int word) {
    alphabet_ID[p] = static_cast<uint8_t>(code);
    st_Bnd[p] = static_cast<uint8_t>(strength);
    WordIndex_of_phone[p] = static_cast<int16_t>(word);
}

int8_t Low(int v) { return static_cast<int8_t>(v & 0xFF); }
int8_t Capped(int v) { return static_cast<int8_t>(std::clamp(v, 0, 127)); }

// The pitch and duration vectors of the phone at j of syllable s; m and P count
// syllables in the phrase, f and W in the word.
void AskTrees(int j, int n, int phrase_first_phone, const stTTSSyllable& s, int m, int P, int f, int W) {
    int8_t pit[PIT_FEATURES];
    pit[0] = static_cast<int8_t>(st_Bnd[j - 2]);
    pit[1] = static_cast<int8_t>(st_Bnd[j - 1]);
    pit[2] = static_cast<int8_t>(st_Bnd[j]);
    pit[3] = static_cast<int8_t>(st_Bnd[j < n - 1 ? j + 1 : n - 1]);
    pit[4] = static_cast<int8_t>(alphabet_ID[j - 2]);
    pit[5] = static_cast<int8_t>(alphabet_ID[j - 1]);
    pit[6] = static_cast<int8_t>(alphabet_ID[j]);
    pit[7] = static_cast<int8_t>(alphabet_ID[j + 1]);
    pit[8] = static_cast<int8_t>(alphabet_ID[j < n - 2 ? j + 2 : n - 1]);
    pit[9] = static_cast<int8_t>(phrase_first_phone);
    pit[10] = static_cast<int8_t>(get_syll_loc_phrase_6(m, P));
    pit[11] = s.cSylType;
    pit[12] = static_cast<int8_t>(get_syll_loc_phrase(m, P));
    pit[13] = static_cast<int8_t>(get_syll_loc_word(f, W));
    pit[14] = m == P - 1 ? 1 : 0;
    pit[15] = Capped(P);
    pit[16] = Low(W);
    pit[17] = Low(f);
    pit[18] = Low(W - f - 1);
    pit[19] = Capped(m);
    pit[20] = Capped(P - m - 1);
    int8_t dur[DUR_FEATURES];
    std::memcpy(dur, pit, 9);
    std::memcpy(dur + 9, pit + 11, 10);
    PitCART(pit, reinterpret_cast<int8_t*>(&xpit[j]));
    LDurCART(dur, reinterpret_cast<int8_t*>(&xLdur[j]));
    RDurCART(dur, reinterpret_cast<int8_t*>(&xRdur[j]));
}

// Only the words laid out (laid_out) are walked: the closing entries after them are pauses.
void Targets(const stTTSVar* v, int n, int laid_out) {
    int j = 2;
    const int phrases = std::clamp<int>(v->nPhraseCnt, 0, TTS_MAX_PHRASES);
    const int words = laid_out;
    for (int ph = 0; ph < phrases && j < n; ++ph) {
        const stTTSPhrase& phrase = v->astPhrase[ph];
        const int P = phrase.nSylNum;
        const int first_word = phrase.nFirstWord;
        if (first_word < 0 || first_word >= words) return;
        const int first_phone = fr::PhoneCount(v->astWord[first_word]) > 0 ? v->astWord[first_word].acPhone[0] : 0;
        int m = 0;
        for (int k = 0; k < phrase.nWordNum && first_word + k < words; ++k) {
            const stTTSWord& w = v->astWord[first_word + k];
            const long base = w.ptSyllable ? w.ptSyllable - v->astSyllable : 0;
            for (int f = 0; f < w.nSylCount; ++f, ++m) {
                if (base + f < 0 || base + f >= TTS_MAX_SYLLABLES) return;
                const stTTSSyllable& s = v->astSyllable[base + f];
                for (int q = 0; q < s.nPhoneNum; ++q) {
                    if (j > kLastWordStart || j >= n) return;
                    AskTrees(j, n, first_phone, s, m, P, f, w.nSylCount);
                    ++j;
                }
            }
        }
        j += 2;
    }
}

}  // namespace

extern "C" {

int Pass_To_Synthesis_French(void) {
    stTTSVar* v = gTI_pVariable;
    const int words = fr::WordCount(v);
    const int B = TTS_StartPhoneArrays();
    int i = 2;
    int laid_out = 0;
    for (int w = 0; w < words; ++w) {
        const stTTSWord& word = v->astWord[w];
        const int count = fr::PhoneCount(word);
        // A word too long to fit with its pauses is not begun: the sequence closes before it.
        if (i + count + kWordTail > TTS_MAX_PHONES) {
            Entry(i, 0, 0, B + w);
            Entry(i + 1, 0, 0, B + w);
            i += 2;
            break;
        }
        const int strength = get_st_Bnd(word.cBreak);
        for (int k = 0; k < count; ++k) Entry(i + k, word.acPhone[k], k == count - 1 ? strength : 0, B + w);
        i += count;
        laid_out = w + 1;
        if (Strong(word.cBreak)) {
            Entry(i, 0, strength, B + w);
            Entry(i + 1, 0, strength, B + w);
            i += 2;
        }
        if (w < words - 1 && i > kLastWordStart) {
            Entry(i, 0, 0, B + w + 1);
            Entry(i + 1, 0, 0, B + w + 1);
            i += 2;
            break;
        }
    }
    const int n = i;
    g_nPhones = n;
    Targets(v, n, laid_out);
    for (int l = 0; l < std::min(n, kLastWordStart + 1); ++l) {
        // Codes past the map (the phone set has none) get no letter.
        alphabet_ID[l] = alphabet_ID[l] < sizeof ptbl_french ? ptbl_french[alphabet_ID[l]] : 0;
        if (WordIndex_of_phone[l] >= TTS_PLAY_SYNC_ENTRIES) WordIndex_of_phone[l] -= TTS_PLAY_SYNC_ENTRIES;
    }
    const int spoken = TTS_CutToSpoken(B, words, 0);
    Get_IP_Info_French(nullptr, 0, spoken);
    return 1;
}

}  // extern "C"
