// The engine side of the text-processing bridge: the language's database and controller,
// the phrase callback that turns the controller's phrases into the engine's word and
// syllable records, the phone conversions, and the pass to synthesis. The engine's data
// open and sentence drivers call the entries declared in tts_services.h and
// frontend_services.h; tools and tests reach the state through this header.
#pragma once

#include <cstdint>

#include "speech/mvtp_bridge.h"
#include "speech/tts_state.h"

struct MVTP_tpdb;
struct MVTP_tpc;
struct MVTP_cbout;
struct MVTP_toxspurt;

extern "C" {

enum {
    MVTP_DB_PATH = 100,  // directory and file name of the database, with the terminator
    MVTP_PHONES_SPANISH = 45,
    MVTP_PHONES_PORTUGUESE = 50,
    MVTP_PHONES_RUSSIAN = 64,
    MVTP_PHONES_ITALIAN = 125,
    MVTP_PHONES_GERMAN = 220,
    MVTP_PHONES_MANDARIN = 57,
    MVTP_PHONES_CANTONESE = 51,
    MVTP_PHONES_JAPANESE = 49,
};

extern MVTP_tpdb* tpdb;           // the current language's database, or null
extern MVTP_tpc* tpc;             // its sentence controller, or null
extern char ftpdb[MVTP_DB_PATH];  // where the database was read from
extern const char* fconfig;       // the controller's configuration file: none
extern int32_t normBufferPos;     // end of the last word stored, across sentences
extern uint32_t outputFull;       // the sentence's records are full

// The database file name of a text-processing language, or null.
const char* MVTP_DatabaseName(int language);

// The controller's phrase callback: one spurt becomes a phrase of word and syllable
// records of the engine state (user data). position is the running text position, full
// the flag that stops the rest of the sentence once the records are full.
int phrase_callback(MVTP_cbout* cbout, void* state, MVTP_toxspurt* spurt, int32_t* position, uint32_t* full);

// Database phone code to engine phone index, per language (0: no phone).
extern int16_t Phoneme_mvtp2qz_Spanish[MVTP_PHONES_SPANISH];
extern int16_t Phoneme_mvtp2qz_Mexican[MVTP_PHONES_SPANISH];
extern int16_t Phoneme_mvtp2qz_Portuguese[MVTP_PHONES_PORTUGUESE];
extern int16_t Phoneme_mvtp2qz_Brazilian[MVTP_PHONES_PORTUGUESE];
extern int16_t Phoneme_mvtp2qz_Russian[MVTP_PHONES_RUSSIAN];
extern int16_t Phoneme_mvtp2qz_Italian[MVTP_PHONES_ITALIAN];
extern int16_t Phoneme_mvtp2qz_German[MVTP_PHONES_GERMAN];
extern int16_t Phoneme_mvtp2qz_Mandarin[MVTP_PHONES_MANDARIN];
extern int16_t Phoneme_mvtp2qz_Cantonese[MVTP_PHONES_CANTONESE];
extern int16_t Phoneme_mvtp2qz_Japanese[MVTP_PHONES_JAPANESE];  // the plug-in build only
// The language's table and its size; null for a language without one.
const int16_t* MVTP_PhoneTable(int language, int* entries);

// Engine phone index to the unit voice's phone letter; index 0, the pause, is "#".
extern const char ptbl_NLP_Spanish[];
extern const char ptbl_NLP_Mexican[];
extern const char ptbl_NLP_German[];
extern const char ptbl_NLP_Italian[];
extern const char ptbl_NLP_Portuguese[];
extern const char ptbl_NLP_Brazilian[];
extern const char ptbl_NLP_Russian[];
// The language's letters, or null when its phones keep their indices (no unit voice).
const char* MVTP_PhoneLetters(int language);

}  // extern "C"
