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

constexpr TTSProsodyTrees kFrenchTrees = {PitCART, LDurCART, RDurCART};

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
            i = TTS_PausePair(i, 0, B + w);
            break;
        }
        const int strength = get_st_Bnd(word.cBreak);
        for (int k = 0; k < count; ++k) TTS_PhoneEntry(i + k, word.acPhone[k], k == count - 1 ? strength : 0, B + w);
        i += count;
        laid_out = w + 1;
        if (Strong(word.cBreak)) i = TTS_PausePair(i, strength, B + w);
        if (w < words - 1 && i > kLastWordStart) {
            i = TTS_PausePair(i, 0, B + w + 1);
            break;
        }
    }
    const int n = i;
    g_nPhones = n;
    TTS_PhoneTargets(v, n, laid_out, &kFrenchTrees);
    // Codes past the map (the phone set has none) get no letter.
    TTS_PhoneLetters(n, ptbl_french, sizeof ptbl_french);
    const int spoken = TTS_CutToSpoken(B, words, 0);
    Get_IP_Info_French(nullptr, 0, spoken);
    return 1;
}

}  // extern "C"
