// The last step of the text-processing languages for unit selection: the adjusted words
// become the per-phone arrays (phones with their pauses, boundary strengths, play-sync
// word indices), the language's prosody trees give each phone its pitch and duration
// targets, the phones become the unit voice's letters, and the spoken words are recorded
// for play sync.
#include <algorithm>
#include <cstring>

#include "speech/frontend_services.h"
#include "speech/mvtp_engine.h"
#include "speech/prosody_trees.h"
#include "speech/tts_linguistic.h"

namespace {

// Words are laid out while the sequence is at most this long; trees are asked up to it.
constexpr int kLastWordStart = 970;

bool Pausing(char mark) { return mark == TTS_BND_PHRASE || mark == TTS_BND_IP || mark == TTS_BND_QUESTION; }

const TTSProsodyTrees* Trees(int language) {
    static constexpr TTSProsodyTrees kSpanish = {PitCART_SPN, LDurCART_SPN, RDurCART_SPN};
    static constexpr TTSProsodyTrees kGerman = {PitCART_GER, LDurCART_GER, RDurCART_GER};
    static constexpr TTSProsodyTrees kItalian = {PitCART_ITA, LDurCART_ITA, RDurCART_ITA};
    static constexpr TTSProsodyTrees kMexican = {PitCART_MEX, LDurCART_MEX, RDurCART_MEX};
    static constexpr TTSProsodyTrees kPortuguese = {PitCART_POR, LDurCART_POR, RDurCART_POR};
    static constexpr TTSProsodyTrees kBrazilian = {PitCART_BRA, LDurCART_BRA, RDurCART_BRA};
    static constexpr TTSProsodyTrees kRussian = {PitCART_RUS, LDurCART_RUS, RDurCART_RUS};
    switch (language) {
    case TTS_LANG_SPANISH: return &kSpanish;
    case TTS_LANG_GERMAN: return &kGerman;
    case TTS_LANG_ITALIAN: return &kItalian;
    case TTS_LANG_MEXICAN_SPANISH: return &kMexican;
    case TTS_LANG_PORTUGUESE: return &kPortuguese;
    case TTS_LANG_BRAZILIAN_PORTUGUESE: return &kBrazilian;
    case TTS_LANG_RUSSIAN: return &kRussian;
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

int Pass_To_Synthesis_MVTP(void) {
    stTTSVar* v = gTI_pVariable;
    const int words = std::clamp<int>(v->nWordCnt, 0, TTS_MAX_WORDS);
    const int c = TTS_StartPhoneArrays();
    int p = 2;
    int laid_out = 0;
    for (int k = 0; k < words; ++k) {
        const stTTSWord& word = v->astWord[k];
        const int count = std::clamp<int>(word.nPhoneCount, 0, TTS_WORD_PHONES);
        // A word that, with its pauses and the closing pair, would run past the arrays is
        // not begun: the sentence closes before it.
        if (p + count + 4 > TTS_MAX_PHONES) {
            p = TTS_PausePair(p, 3, c + k);
            break;
        }
        const int strength = get_st_Bnd(word.cBreak);
        for (int q = 0; q < count; ++q) {
            int st = q == count - 1 ? strength : 0;
            if (word.acStressMark[q] == '1') st += 5;
            TTS_PhoneEntry(p + q, word.acPhone[q], st, c + k);
        }
        p += count;
        laid_out = k + 1;
        // A question's pauses are as strong as its end, stressed or not.
        if (Pausing(word.cBreak)) p = TTS_PausePair(p, st_Bnd[p - 1] == 4 || st_Bnd[p - 1] == 9 ? 4 : 3, c + k);
        if (k < words - 1 && p > kLastWordStart) {
            p = TTS_PausePair(p, 3, c + k + 1);
            break;
        }
    }
    const int n = p;
    g_nPhones = n;
    if (v->nPhraseCnt > 0) TTS_PhoneTargets(v, n, laid_out, Trees(v->cLanguage));
    // An index past the letters (no such phone in the voice) gets none.
    const char* letters = MVTP_PhoneLetters(v->cLanguage);
    TTS_PhoneLetters(n, reinterpret_cast<const uint8_t*>(letters),
                     letters ? static_cast<int>(std::strlen(letters)) : 0);
    const int spoken = TTS_CutToSpoken(c, words, 0);
    Get_IP_Info_French(nullptr, 0, spoken);
    return 1;
}

}  // extern "C"
