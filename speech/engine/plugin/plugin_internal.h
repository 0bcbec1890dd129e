// The plug-in class's supporting functions and globals, shared by its modules and its
// tests: the language table, the voice-file check, the Korean conversion and the state
// that the class keeps outside the object.
#pragma once

#include <atomic>
#include <cstdint>

#include "tts/TtsEngine.h"

namespace android {

enum { kSupportedLanguages = 14, kSupportedVariants = 6 };

extern synthDoneCB_t* ttsSynthDoneCBPointer;   // host callback given to init
extern std::atomic<uint8_t> m_bIsPlaying;      // 1 while synthesizeText runs; stop clears it
extern char* m_CurrLanguage;                   // selected locale ("ko-KR"), 10 bytes, or none
extern int m_CurrLangIndex;                    // selected table index, -1 none
extern int m_CurrVoiceActor;                   // selected variant 0..5, -1 none
extern int m_CurrPitch;                        // 50..150, 0 before any setProperty
extern int m_CurrPlayRate;                     // 60..200, 0 before any setProperty
extern char* m_pConvertedText;                 // Korean text in the engine's code
extern int m_LastMaxTxtLen;                    // size of that buffer
extern int8_t* pSilence;                       // final silence, nSilenceBufferSize bytes
extern int nSilenceBufferSize;                 // 2
extern const char* const QZTTS_SYSTEM_DIR_PATH; // "/system/tts/lang_zirovev/"

extern const char* const m_pSupportedLang[kSupportedLanguages];
extern const char* const m_pSupportedLanguageISO3[kSupportedLanguages];
extern const char* const m_pSupportedCountryISO3[kSupportedLanguages];
extern const char* const m_pSupportedPhnModelFiles_16K[kSupportedLanguages];
extern const char* const m_pSupportedPhnModelFiles_22K[kSupportedLanguages];
extern const char* const m_pSupportedDictFiles[kSupportedLanguages];
extern const char* const m_pSupportedVariant[kSupportedVariants];

void setTTSLanguage(int index);
int preSetTTSLanguage(int index);
int hasResourcesForLanguage(int index);
int doCountrySwitch(int index, int& out);
int getTTSSampleRate(int index);
void InitTTSResource();
// Converted length; dst is always zero-terminated within dst_size.
int convertKorean(const char* src, int length, char* dst, int dst_size);
// The same through the converter library alone, whatever the text.
int convertKoreanByConverter(const char* src, int length, char* dst, int dst_size);

}  // namespace android
