// What the engine's sentence drivers call of the front-ends: per language the sentence
// splitter, the analysis chain, the parametric label builder and the pass to synthesis,
// and for the emotional Korean voice the emotion scorers. Each front-end defines its own
// entries; the drivers sequence them and turn their results into completion codes.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

// English (US 0, UK 2) and French (1) share the tagger structure laid out per sentence.
int nVen_tokenStructMemAssign(void);
int nVen_ExtractOneSentence(void);        // offset past the sentence, negative: none
int nVen_GetPOSTagFromTP(void);
int nVen_GetPhoneInfo(void);
int nVen_GetPhoneInfo_UK(void);
int nVen_Predict_BreakIndex(void);
int nVen_Predict_BreakIndex_US2(void);
int nVen_Predict_BreakIndex_UK(void);     // its result is not used
int Pass_To_Synthesis_US(void);
int Pass_To_Synthesis_UK(void);

int nVen_GetPOSTagFromTP_French(void);
int nVen_GetPhoneInfo_French(void);
int nVen_Predict_BreakIndex_French(void);
int nVfr_Liaison(void);
int Pass_To_Synthesis_French(void);

// Text-processing languages (3, 4, 5, 7 to 13).
int nVen_ExtractOneSentence_MVTP(void);   // offset past the sentence, 0 at the end
int Process_MVTP(void);
int Adjust_MVTP(void);
int Pass_To_Synthesis_MVTP(void);

// Korean (6).
int Kor_ExtractOneSentence(void);         // end offset of the sentence, 0 at the end
int GetPosTagging(char* korean_text, stTTSVar* state);
int GetIPInfo(stTTSVar* state);
int GetCartInfo(stTTSVar* state);
int Kor_AdjustPhonemeForHTS(void);
int PassToSynthesis_Kor(stTTSVar* state);

// Emotion and class of a sentence for the emotional Korean voice. The scorers read the
// current sentence's eojeol records in place through the state they are handed; the
// linguistic area is never copied (the analysis may run on a small-stack thread).
int GetEmotion_PA(const char* text, int start, int end);     // emotion or -1; sets the class
int GetEmotion_PA_RPT(const char* text, int start, int end); // emotion or -1; sets the class
int GetEmotion(const stTTSVar* sentence);                    // emotion or -1
int CheckSimilarity(const stTTSVar* sentence, int emotion);  // 2 or 0
int CheckSimilarity_2(const stTTSVar* sentence);             // 2 or 0

// Parametric labels of the analysed sentence; nonzero on success.
int Make_HTS_Feature(void);
// The parametric engine's random state behind its excitation noise; a request starts it
// at its load value (1), so the same text gives the same noise.
extern int32_t Global_seed;

// Service build only: 1 when the sentence holds one of the fixed phrases that go to the
// parametric voice.
int CheckStrtoHTS(const char* text, int start, int end);

extern int32_t g_nLoadedEmotion;          // emotion of the loaded Korean model, from 0

}  // extern "C"
