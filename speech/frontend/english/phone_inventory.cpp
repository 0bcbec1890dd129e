// The constant tables of the US and UK English phone inventories, all expanded from one
// list of base phones so that every table agrees with it, and the selection of the
// language's tables. Fed by the engine's request start (nVen_SetTTS_Variable_UK); feeds
// every English stage that turns names, codes and base phones into one another.
#include "english/phone_inventory.h"

#include <cstring>

// One row per base phone 1..39: index, name, kind (V vowel, C consonant), the class
// fields of the phone set (length, height, front, rounding, type, place, voicing) and
// the engine phone code.
#define ENG_BASE_PHONES(X)                       \
    X(1, "AA", V, 2, 2, 2, 1, 0, 0, 0, 'a')      \
    X(2, "AE", V, 1, 2, 1, 1, 0, 0, 0, 'E')      \
    X(3, "AH", V, 1, 2, 2, 1, 0, 0, 0, 'c')      \
    X(4, "AO", V, 2, 2, 2, 2, 0, 0, 0, 'O')      \
    X(5, "AW", V, 3, 2, 2, 1, 0, 0, 0, 'q')      \
    X(6, "AY", V, 3, 2, 2, 1, 0, 0, 0, 'Y')      \
    X(7, "B", C, 0, 0, 0, 0, 1, 1, 2, 'b')       \
    X(8, "CH", C, 0, 0, 0, 0, 3, 3, 1, 'C')      \
    X(9, "D", C, 0, 0, 0, 0, 1, 2, 2, 'd')       \
    X(10, "DH", C, 0, 0, 0, 0, 2, 5, 2, 'D')     \
    X(11, "EH", V, 1, 2, 1, 1, 0, 0, 0, 'e')     \
    X(12, "ER", V, 4, 2, 2, 1, 6, 0, 0, 'R')     \
    X(13, "EY", V, 3, 2, 1, 1, 0, 0, 0, 'A')     \
    X(14, "F", C, 0, 0, 0, 0, 2, 4, 1, 'f')      \
    X(15, "G", C, 0, 0, 0, 0, 1, 6, 2, 'g')      \
    X(16, "HH", C, 0, 0, 0, 0, 2, 7, 1, 'h')     \
    X(17, "IH", V, 1, 1, 1, 1, 0, 0, 0, 'i')     \
    X(18, "IY", V, 2, 1, 1, 1, 0, 0, 0, 'I')     \
    X(19, "JH", C, 0, 0, 0, 0, 3, 3, 2, 'J')     \
    X(20, "K", C, 0, 0, 0, 0, 1, 6, 1, 'k')      \
    X(21, "L", C, 0, 0, 0, 0, 5, 2, 2, 'l')      \
    X(22, "M", C, 0, 0, 0, 0, 4, 1, 2, 'm')      \
    X(23, "N", C, 0, 0, 0, 0, 4, 2, 2, 'n')      \
    X(24, "NG", C, 0, 0, 0, 0, 4, 6, 2, 'Q')     \
    X(25, "OW", V, 3, 2, 2, 2, 0, 0, 0, 'W')     \
    X(26, "OY", V, 3, 2, 2, 2, 0, 0, 0, 'y')     \
    X(27, "P", C, 0, 0, 0, 0, 1, 1, 1, 'p')      \
    X(28, "R", C, 0, 0, 0, 0, 6, 2, 2, 'r')      \
    X(29, "S", C, 0, 0, 0, 0, 2, 2, 1, 's')      \
    X(30, "SH", C, 0, 0, 0, 0, 2, 3, 1, 'S')     \
    X(31, "T", C, 0, 0, 0, 0, 1, 2, 1, 't')      \
    X(32, "TH", C, 0, 0, 0, 0, 2, 5, 1, 'T')     \
    X(33, "UH", V, 1, 1, 2, 2, 0, 0, 0, 'u')     \
    X(34, "UW", V, 2, 1, 2, 2, 0, 0, 0, 'U')     \
    X(35, "V", C, 0, 0, 0, 0, 2, 4, 2, 'v')      \
    X(36, "W", C, 0, 0, 0, 0, 6, 1, 2, 'w')      \
    X(37, "Y", C, 0, 0, 0, 0, 6, 3, 2, 'j')      \
    X(38, "Z", C, 0, 0, 0, 0, 2, 2, 2, 'z')      \
    X(39, "ZH", C, 0, 0, 0, 0, 2, 3, 2, 'Z')

// The UK inventory's one more vowel.
#define ENG_UK_EXTRA_PHONES(X) X(40, "AX", V, 3, 2, 2, 2, 0, 0, 0, 'o')

// Codes 70..78: consonant variants with their own names on a plain base phone.
#define ENG_VARIANT_CODES(X) \
    X("KV", 20) X("PV", 27) X("TV", 31) X("DN", 9) X("TN", 31) X("TQ", 31) X("T1", 31) \
    X("TD", 31) X("DV", 9)

#define IS_V 1
#define IS_C 0
#define PHONE_SET_ROW(i, n, k, len, hi, fr, ro, ty, pl, vo, e) \
    {n, IS_##k, len, hi, fr, ro, ty, pl, vo},
#define VOWEL_FLAG(i, n, k, ...) IS_##k,
#define ENGINE_CODE(i, n, k, len, hi, fr, ro, ty, pl, vo, e) e,

// Per base phone, its English phone codes: three for a vowel (stress 0, 1, 2), one for a
// consonant. Each per-code table picks what it holds of them.
#define CODES_V(i, n, ty) {n "0", i, 0}, {n "1", i, 1}, {n "2", i, 2},
#define CODES_C(i, n, ty) {n, i, 0},
#define CODE_ROWS(i, n, k, len, hi, fr, ro, ty, pl, vo, e) CODES_##k(i, n, ty)
#define VARIANT_ROW(n, b) {n, b, 0},

#define BASE_V(i, n, ty) i, i, i,
#define BASE_C(i, n, ty) i,
#define BASE_OF_CODE(i, n, k, len, hi, fr, ro, ty, pl, vo, e) BASE_##k(i, n, ty)
#define VARIANT_BASE(n, b) b,

#define VOWEL_V(i, n, ty) 1, 1, 1,
#define VOWEL_C(i, n, ty) 0,
#define VOWEL_OF_CODE(i, n, k, len, hi, fr, ro, ty, pl, vo, e) VOWEL_##k(i, n, ty)
#define VARIANT_ZERO(n, b) 0,

// Voiced codes: vowels and the sonorants (nasals, the lateral, the approximants).
#define VOICED_V(i, n, ty) 1, 1, 1,
#define VOICED_C(i, n, ty) ((ty) >= 4 && (ty) <= 6 ? 1 : 0),
#define VOICED_OF_CODE(i, n, k, len, hi, fr, ro, ty, pl, vo, e) VOICED_##k(i, n, ty)

#define ACCENT_V(i, n, ty) 0, 1, 2,
#define ACCENT_C(i, n, ty) 0,
#define ACCENT_OF_CODE(i, n, k, len, hi, fr, ro, ty, pl, vo, e) ACCENT_##k(i, n, ty)

extern "C" {

const stEngPhoneSetEntry USEnglishPhoneSet[ENG_US_BASE_PHONES] = {
    {"", 0, 0, 0, 0, 0, 0, 0, 0}, ENG_BASE_PHONES(PHONE_SET_ROW)};
const stEngPhoneSetEntry UKEnglishPhoneSet[ENG_UK_BASE_PHONES] = {
    {"", 0, 0, 0, 0, 0, 0, 0, 0}, ENG_BASE_PHONES(PHONE_SET_ROW)
    ENG_UK_EXTRA_PHONES(PHONE_SET_ROW)};
const uint8_t pcIsVowel_US[ENG_US_BASE_PHONES] = {0, ENG_BASE_PHONES(VOWEL_FLAG)};
const uint8_t pcIsVowel_UK[ENG_UK_BASE_PHONES] = {0, ENG_BASE_PHONES(VOWEL_FLAG)
                                                  ENG_UK_EXTRA_PHONES(VOWEL_FLAG)};

const stEngPhoneTableEntry PhoneTableEng_US[ENG_US_PHONE_CODES] = {
    {"", 0, 0}, ENG_BASE_PHONES(CODE_ROWS) ENG_VARIANT_CODES(VARIANT_ROW)};
const stEngPhoneTableEntry PhoneTableEng_UK[ENG_UK_PHONE_CODES] = {
    {"", 0, 0}, ENG_BASE_PHONES(CODE_ROWS) ENG_VARIANT_CODES(VARIANT_ROW)
    ENG_UK_EXTRA_PHONES(CODE_ROWS)};

const uint8_t pcPhoneEng_US[100] = {0, ENG_BASE_PHONES(BASE_OF_CODE)
                                    ENG_VARIANT_CODES(VARIANT_BASE)};
const uint8_t pcPhoneEng_UK[95] = {0, ENG_BASE_PHONES(BASE_OF_CODE)
                                   ENG_VARIANT_CODES(VARIANT_BASE)
                                   ENG_UK_EXTRA_PHONES(BASE_OF_CODE)};
const uint8_t pcPhoneVowelEng_US[100] = {0, ENG_BASE_PHONES(VOWEL_OF_CODE)
                                         ENG_VARIANT_CODES(VARIANT_ZERO)};
const uint8_t pcPhoneVowelEng_UK[95] = {0, ENG_BASE_PHONES(VOWEL_OF_CODE)
                                        ENG_VARIANT_CODES(VARIANT_ZERO)
                                        ENG_UK_EXTRA_PHONES(VOWEL_OF_CODE)};
const uint8_t pcPhoneVoicedEng_US[100] = {0, ENG_BASE_PHONES(VOICED_OF_CODE)
                                          ENG_VARIANT_CODES(VARIANT_ZERO)};
const uint8_t pcPhoneVoicedEng_UK[95] = {0, ENG_BASE_PHONES(VOICED_OF_CODE)
                                         ENG_VARIANT_CODES(VARIANT_ZERO)
                                         ENG_UK_EXTRA_PHONES(VOICED_OF_CODE)};
const uint8_t pcPhoneAccentEng_US[95] = {0, ENG_BASE_PHONES(ACCENT_OF_CODE)
                                         ENG_VARIANT_CODES(VARIANT_ZERO)};
const uint8_t pcPhoneAccentEng_UK[95] = {0, ENG_BASE_PHONES(ACCENT_OF_CODE)
                                         ENG_VARIANT_CODES(VARIANT_ZERO)
                                         ENG_UK_EXTRA_PHONES(ACCENT_OF_CODE)};

const char ptbl_NLP_US[ENG_US_BASE_PHONES + 1] = {'#', ENG_BASE_PHONES(ENGINE_CODE) '\0'};
const char ptbl_NLP_UK[ENG_UK_BASE_PHONES + 1] = {'#', ENG_BASE_PHONES(ENGINE_CODE)
                                                  ENG_UK_EXTRA_PHONES(ENGINE_CODE) '\0'};

int nTTSNumStressPhone = 0;
const stEngPhoneSetEntry* EnglishPhoneSet = nullptr;
const uint8_t* pcIsVowel = nullptr;
const stEngPhoneTableEntry* PhoneTableEng = nullptr;
const uint8_t* pcPhoneEng = nullptr;
const uint8_t* pcPhoneVowelEng = nullptr;
const uint8_t* pcPhoneVoicedEng = nullptr;
const uint8_t* pcPhoneAccentEng = nullptr;

// Left and right phone-context classes: until unit selection defines its context
// classes, a phone's context class is its own base phone.
const uint8_t* const pcPhoneLCEng_US = pcPhoneEng_US;
const uint8_t* const pcPhoneRCEng_US = pcPhoneEng_US;
const uint8_t* const pcPhoneLCEng_UK = pcPhoneEng_UK;
const uint8_t* const pcPhoneRCEng_UK = pcPhoneEng_UK;
const uint8_t* pcPhoneLCEng = nullptr;
const uint8_t* pcPhoneRCEng = nullptr;

}  // extern "C"

int nven::eng::PhoneCodeOfName(const char* name) {
    if (PhoneTableEng == nullptr || name == nullptr) return -1;
    for (int code = 0; code <= nTTSNumStressPhone; ++code)
        if (std::strncmp(PhoneTableEng[code].name, name, sizeof PhoneTableEng[code].name) == 0 &&
            std::strlen(name) < sizeof PhoneTableEng[code].name)
            return code;
    return -1;
}

int nven::eng::BasePhoneOfName(const char* name) {
    if (EnglishPhoneSet == nullptr || name == nullptr) return -1;
    int lastBase = EnglishPhoneSet == UKEnglishPhoneSet ? ENG_UK_BASE_PHONES - 1 : ENG_US_BASE_PHONES - 1;
    for (int base = 1; base <= lastBase; ++base)
        if (std::strncmp(EnglishPhoneSet[base].name, name, sizeof EnglishPhoneSet[base].name) == 0 &&
            std::strlen(name) < sizeof EnglishPhoneSet[base].name)
            return base;
    return -1;
}
