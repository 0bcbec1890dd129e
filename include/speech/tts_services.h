// What the engine core calls of the neighbouring speech components: the settings and
// text filters, the sentence drivers, the front-ends' data loaders, unit selection and
// decoding, and the parametric engine. Each component defines its own entries; the
// engine core links them from the deliverable (tests link doubles).
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

// Settings, application profile and text filters of a request.
int nVen_TTS_CustomizatioToAPP(int code);
int nVen_TTS_SettingCheck(void);
void nVen_SetTTS_Variable_UK(int code);
int nVen_SetTTS_Emotion(int emotion);
int nVen_sms_UserDictionary(char* text);  // 1: rewritten text in pNewTextTTS
extern char pNewTextTTS[10000];
void nVen_Proc4AbnormalTextUSUK(char* text);
void nVen_Proc4AbnormalTextJPN(char* text);

// Sentence drivers: extraction and analysis of the next sentence; 1 on success.
int nVen_TTS_PreprocessPhase1(TTSCompletionCB callback);
int nVen_TTS_PreprocessPhase2(TTSCompletionCB callback);

// Front-end data loaders.
int Load_MVTP(void);
int Unload_MVTP(void);
int nVen_init_automata_uk(void);
void nVen_close_automata_uk(void);
int loadTTS_Korean(void);
int unloadTTS_Korean(void);
struct stEmotionNode;
extern stEmotionNode* g_Emotion[11];
int LoadEmotion(const char* path, stEmotionNode** trees);
void unload_Emotion(void);

// Parametric synthesis.
int load_HTS(const char* file_name);
int unload_HTS(void);
int param_HTS(void);                      // 0 while more slices remain

// Unit selection and decoding.
extern int32_t fr_gSynthesisStep;         // 0..3; 3 ends the phrase's unit choice
int Synthesis_FR(void);
int Synthesis_UK(void);
int Synthesis_SPN(void);
int Synthesis_GER(void);
int Synthesis_ITA(void);
int Synthesis_KOR(void);
int Synthesis_MEX(void);
int Synthesis_POR(void);
int Synthesis_BRA(void);
int Synthesis_RUS(void);
int Synthesis_US(void);
int DECODE_TTS(TTSCompletionCB callback);
int DECODE_TTS2(TTSCompletionCB callback);
int Load_tts_table(void);
int Unload_tts_table(void);
int Duration_Control_for_TTS(int16_t* samples, int bytes, int rate);
extern int32_t nven_speaking_rate;        // PSOLA rate of the send step, always 0

}  // extern "C"
