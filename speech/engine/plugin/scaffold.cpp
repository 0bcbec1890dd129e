// Stand-ins for the speech components neither speech deliverable (the plug-in, and the
// service, which compiles this file too) contains yet: the rest of the language
// front-ends and the emotion scorer. Each reports itself unavailable (loaders fail, so a
// request ends with the engine's data-file error before anything else runs). Each
// component deletes its share when it lands and names what only its code defines in
// speechplugin.symbols.
#include <cstdint>

#include "speech/frontend_services.h"
#include "speech/tts_services.h"

namespace {
int Unavailable() { return 0; }
}  // namespace

extern "C" {

// ---- Front-ends ----------------------------------------------------------------------
int nVen_Predict_BreakIndex_French(void) { return Unavailable(); }
int nVfr_Liaison(void) { return Unavailable(); }
int Pass_To_Synthesis_French(void) { return Unavailable(); }
int nVen_ExtractOneSentence_MVTP(void) { return 0; }
int Process_MVTP(void) { return Unavailable(); }
int Adjust_MVTP(void) { return Unavailable(); }
int Pass_To_Synthesis_MVTP(void) { return Unavailable(); }
// Korean sentence preparation: nothing is prepared yet, so every sentence is skipped.
int SentenceToKorean_New(stTTSVar*) { return Unavailable(); }
int GetPosTagging(char*, stTTSVar*) { return Unavailable(); }
int GetIPInfo(stTTSVar*) { return Unavailable(); }
int GetCartInfo(stTTSVar*) { return Unavailable(); }
int Kor_AdjustPhonemeForHTS(void) { return Unavailable(); }
int PassToSynthesis_Kor(stTTSVar*) { return Unavailable(); }
int GetEmotion_PA(const char*, int, int) { return -1; }
int GetEmotion_PA_RPT(const char*, int, int) { return -1; }
int GetEmotion(const stTTSVar*) { return -1; }
int CheckSimilarity(const stTTSVar*, int) { return 0; }
int CheckSimilarity_2(const stTTSVar*) { return 0; }

// Placeholder for the Japanese normaliser of the text-processing library: no phone is a
// consonant yet (listed in the README's limits).
int isJpnConsonant(int) { return 0; }

// ---- Front-end data loaders -----------------------------------------------------------
int Load_MVTP(void) { return Unavailable(); }
int Unload_MVTP(void) { return 1; }
stEmotionNode* g_Emotion[11];
int LoadEmotion(const char*, stEmotionNode**) { return Unavailable(); }
void unload_Emotion(void) {}

}  // extern "C"
