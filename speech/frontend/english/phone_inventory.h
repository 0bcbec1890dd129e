// The US and UK English phone inventories: phone sets with their classes, the English
// phone-code tables (a phone with its stress), per-code byte tables, the engine phone
// codes, and the selected-table globals that nVen_SetTTS_Variable_UK points at the
// language of a request. Read by pronunciation, syllabification, prosody and the pass
// to synthesis.
#pragma once

#include <cstdint>

extern "C" {

enum {
    ENG_US_BASE_PHONES = 40,  // base phone indices 0..39 (0 silence)
    ENG_UK_BASE_PHONES = 41,  // plus AX
    ENG_US_PHONE_CODES = 79,  // English phone codes 0..78
    ENG_UK_PHONE_CODES = 82,  // 0..81
    ENG_US_LAST_CODE = 78,    // DV
    ENG_UK_LAST_CODE = 81,    // AX2
};

struct stEngPhoneSetEntry {
    char name[3];             // upper-case name, NUL-padded; empty for silence
    uint8_t vowel;            // 1 vowel
    uint8_t length;           // 1 short, 2 long, 3 diphthong, 4 schwa; 0 consonants
    uint8_t height;           // 1 high, 2 other vowels; 0 consonants
    uint8_t front;            // 1 front, 2 other vowels; 0 consonants
    uint8_t rounding;         // 1 unrounded, 2 rounded; 0 consonants
    uint8_t consonantType;    // 1 stop, 2 fricative, 3 affricate, 4 nasal, 5 lateral,
                              // 6 approximant (also ER); 0 otherwise
    uint8_t place;            // 1 labial .. 7 glottal; 0 vowels
    uint8_t voicing;          // 1 voiceless, 2 voiced; 0 vowels
};

struct stEngPhoneTableEntry {
    char name[4];             // phone name, with the stress digit for vowels; NUL-padded
    uint8_t base;             // base phone index
    uint8_t stress;           // 0 unstressed, 1 primary, 2 secondary; 0 consonants
};

extern const stEngPhoneSetEntry USEnglishPhoneSet[ENG_US_BASE_PHONES];
extern const stEngPhoneSetEntry UKEnglishPhoneSet[ENG_UK_BASE_PHONES];
extern const uint8_t pcIsVowel_US[ENG_US_BASE_PHONES];
extern const uint8_t pcIsVowel_UK[ENG_UK_BASE_PHONES];
extern const stEngPhoneTableEntry PhoneTableEng_US[ENG_US_PHONE_CODES];
extern const stEngPhoneTableEntry PhoneTableEng_UK[ENG_UK_PHONE_CODES];

// Per English phone code; 0 past the language's last code.
extern const uint8_t pcPhoneEng_US[100];        // base phone index
extern const uint8_t pcPhoneEng_UK[95];
extern const uint8_t pcPhoneVowelEng_US[100];   // 1 vowel codes
extern const uint8_t pcPhoneVowelEng_UK[95];
extern const uint8_t pcPhoneVoicedEng_US[100];  // 1 vowels and L M N NG R W Y
extern const uint8_t pcPhoneVoicedEng_UK[95];
extern const uint8_t pcPhoneAccentEng_US[95];   // stress digit of vowel codes
extern const uint8_t pcPhoneAccentEng_UK[95];

// Base phone index to engine phone code, NUL-terminated.
extern const char ptbl_NLP_US[ENG_US_BASE_PHONES + 1];
extern const char ptbl_NLP_UK[ENG_UK_BASE_PHONES + 1];

// The selection; null until the first US or UK request.
extern int nTTSNumStressPhone;  // highest valid English phone code (inclusive)
extern const stEngPhoneSetEntry* EnglishPhoneSet;
extern const uint8_t* pcIsVowel;
extern const stEngPhoneTableEntry* PhoneTableEng;
extern const uint8_t* pcPhoneEng;
extern const uint8_t* pcPhoneVowelEng;
extern const uint8_t* pcPhoneVoicedEng;
extern const uint8_t* pcPhoneAccentEng;

// Left and right phone-context classes per English phone code, and their selection.
extern const uint8_t* const pcPhoneLCEng_US;
extern const uint8_t* const pcPhoneRCEng_US;
extern const uint8_t* const pcPhoneLCEng_UK;
extern const uint8_t* const pcPhoneRCEng_UK;
extern const uint8_t* pcPhoneLCEng;
extern const uint8_t* pcPhoneRCEng;

// The engine's settings point the selection at the US (0) or UK (2) tables at the start
// of every request; any other code changes nothing.
void nVen_SetTTS_Variable_UK(int language);

}  // extern "C"

namespace nven::eng {

// English phone code of a name with its stress digit ("AA1", "DV") under the selection,
// searched from 0 through nTTSNumStressPhone; -1 when none matches or nothing is selected.
int PhoneCodeOfName(const char* name);
// Base phone index of a name without stress digit, searched from 1 up; -1 when none.
int BasePhoneOfName(const char* name);

}  // namespace nven::eng
