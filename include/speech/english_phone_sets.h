// The English front-end's phone-set globals and the US and UK tables they point at.
// The English front-end defines and reads them; the settings switch them per request.
// The table contents belong to that front-end, so they are declared here as raw tables.
#pragma once

#include <cstdint>

extern "C" {

extern const void* EnglishPhoneSet;
extern const void* pcIsVowel;
extern int32_t nTTSNumStressPhone;     // 78 for US English, 81 for UK English
extern const void* pcPhoneEng;
extern const void* pcPhoneLCEng;
extern const void* pcPhoneRCEng;
extern const void* pcPhoneVowelEng;
extern const void* pcPhoneVoicedEng;
extern const void* pcPhoneAccentEng;
extern const void* PhoneTableEng;

extern const unsigned char USEnglishPhoneSet[], pcIsVowel_US[], pcPhoneEng_US[],
    pcPhoneLCEng_US[], pcPhoneRCEng_US[], pcPhoneVowelEng_US[], pcPhoneVoicedEng_US[],
    pcPhoneAccentEng_US[], PhoneTableEng_US[];
extern const unsigned char UKEnglishPhoneSet[], pcIsVowel_UK[], pcPhoneEng_UK[],
    pcPhoneLCEng_UK[], pcPhoneRCEng_UK[], pcPhoneVowelEng_UK[], pcPhoneVoicedEng_UK[],
    pcPhoneAccentEng_UK[], PhoneTableEng_UK[];

}  // extern "C"
