// The French phone set's tables. The rules write lower-case symbols; the pronunciation
// upper-cases them and finds their codes here.
#include "phone_set.h"

extern "C" {

const char pcPhoneVowelFre[FR_PHONE_COUNT] = {
    0, 1, 1, 1, 1, 1, 0, 0, 2, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

const char const_sout_fr[FR_RULE_SYMBOLS][5] = {
    "",    " a",  " aa", " ae", " an", " ao", " b",  " d",  " e",  " eh", " en", " f",
    " g",  " gn", " gz", " h",  " i",  " k",  " ks", " kc", " l",  " m",  " n",  " o",
    " oa", " oe", " on", " p",  " pc", " r",  " s",  " sh", " t",  " tc", " u",  " un",
    " uy", " v",  " w",  " y",  " yi", " z",  " zh", "",    "",
};

const char* const vowel_phs_fr[] = {"a", "aa", "ae", "an", "ao", "e",  "eh", "en", "i", "o",
                                    "oa", "oe", "on", "u", "un", "uy", "y",  "yi", ""};

}  // extern "C"
