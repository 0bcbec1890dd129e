// Label phone ids of engine phone codes. English codes carry their stress; the label id
// is the code's base phone in the English phone table. Kept apart from the label tables
// so that what reads only the tables does not take in the English front-end.
#include "english/phone_inventory.h"
#include "labels.h"
#include "speech/tts_state.h"

extern "C" {

int HTS_PhonemeID(int code) {
    if (lang_hts_label != TTS_LANG_US_ENGLISH && lang_hts_label != TTS_LANG_UK_ENGLISH) return code;
    const bool us = lang_hts_label == TTS_LANG_US_ENGLISH;
    const int count = us ? ENG_US_PHONE_CODES : ENG_UK_PHONE_CODES;
    if (code < 0 || code >= count) return 0;
    return (us ? PhoneTableEng_US : PhoneTableEng_UK)[code].base;
}

}  // extern "C"
