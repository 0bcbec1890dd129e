// Engine settings: the exported setters and getters the host calls, the application
// profiles and re-checks run at every request start, the user dictionary of word
// replacements and the byte filters of text preparation. The plug-in class and the
// service natives set them; the command machine, front-ends and synthesis read them.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

#pragma GCC visibility push(default)  // the setters are part of the exported interface
// ---- Setters: 1 when the value was accepted, 0 when a default replaced it -------------
int nVen_SetTTS_VoiceActor(int actor);
int nVen_SetTTS_Emotion(int emotion);
int nVen_SetTTS_SynthesisMode(int mode);
int nVen_SetTTS_Pitch(int step);          // always 1
int nVen_TTS_PlayRate_Setting(int step);  // returns the step
int nVen_SetTTS_SmplRate(int code);
int nVen_SetTTS_Application(int code);
int nVen_SetTTS_Mode(int mode);           // a refused mode leaves the mode unchanged
int nVen_SetTTS_DBPATH(const char* path); // always 1; at most 255 characters kept

int nVen_GetTTS_VoiceActor(void);
int nVen_GetTTS_SynthesisMode(void);
int nVen_GetTTS_Application(void);
int nVen_GetTTS_Mode(void);
#pragma GCC visibility pop

// ---- Request start --------------------------------------------------------------------
int nVen_TTS_CustomizatioToAPP(int code);  // 1
int nVen_TTS_SettingCheck(void);           // 1
int nVen_TTS_Check_VoiceActor(void);
int nVen_TTS_Check_Emotion(void);
void nVen_SetTTS_Variable_UK(int code);

extern int32_t g_bAppCustomised;      // 1 while a profile (1, 10, 11, 9999) is in force
extern int32_t g_nSavedSynthesisMode; // saved when a profile comes into force
extern int32_t g_nSavedSpeechSpeed;
extern int32_t nven_speaking_rate;    // PSOLA rate of the send step; setters leave 0

// ---- User dictionary --------------------------------------------------------------------
enum {
    TTS_UDICT_ENTRIES = 500,
    TTS_UDICT_TEXT = 48,
    TTS_NEW_TEXT_SIZE = 10000,
    TTS_NEW_TEXT_LIMIT = 9899,   // the rewrite stops once the result is longer
};

// One entry as held in memory; the file's layout is in tts_userdic_format.h.
struct stUserDicEntry {
    int32_t nKind;                    // 0 every language, 1 English, 2 Spanish
    char szKey[TTS_UDICT_TEXT];       // the word as written, zero-terminated
    char szValue[TTS_UDICT_TEXT];     // its replacement, zero-terminated
};
static_assert(sizeof(stUserDicEntry) == 100, "a user dictionary slot is 100 bytes");

extern stUserDicEntry udict[TTS_UDICT_ENTRIES];
extern int32_t user_dict_num;         // entries loaded for the request
extern char pNewTextTTS[TTS_NEW_TEXT_SIZE];

// 1 when the rewritten text is in pNewTextTTS; 0 when the file could not be opened
// (nErrCode 4) or closed (nErrCode 6), the caller then keeps its text.
int nVen_sms_UserDictionary(char* text);
// Word-level steps; each works in place on a buffer of TTS_UDICT_WORD bytes.
enum { TTS_UDICT_WORD = 100 };
int Replace_userdic(char* word);
int Replace_userdic_forWordEndIsSymbol(char* word);
int Process_Digit(char* word);
int isWordCapital_Eng(const char* s);
int isWordDeleted_Eng(const char* s);
int isWordCapital_Spn(const char* s);
int isWordDeleted_Spn(const char* s);

// ---- Byte filters -----------------------------------------------------------------------
void nVen_Proc4AbnormalTextUSUK(char* text);  // drops bytes above 127
void nVen_Proc4AbnormalTextJPN(char* text);   // ideographic zero -> "0"

// The engine's byte unscrambling of scrambled data files, and the scrambling that the
// producer of those files applies (its inverse), for the tools that write them.
unsigned char Decryption(unsigned char c);
unsigned char Encryption(unsigned char c);

}  // extern "C"
