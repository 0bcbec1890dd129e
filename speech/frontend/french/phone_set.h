// The French phone set: the 42 engine phone codes with their symbols, the vowel classes
// and the rule symbols the letter-to-sound rules yield indexes into.
#pragma once

#include <cstdint>

extern "C" {

enum {
    FRP_SIL = 0, FRP_A, FRP_AA, FRP_AE, FRP_AN, FRP_AO, FRP_B, FRP_D, FRP_E, FRP_EH, FRP_EN, FRP_F, FRP_G,
    FRP_GN, FRP_H, FRP_I, FRP_K, FRP_L, FRP_M, FRP_N, FRP_NG, FRP_O, FRP_OA, FRP_OE, FRP_ON, FRP_P, FRP_R,
    FRP_S, FRP_SH, FRP_T, FRP_U, FRP_UN, FRP_UY, FRP_V, FRP_W, FRP_Y, FRP_YI, FRP_Z, FRP_ZH, FRP_KC,
    FRP_TC, FRP_PC,
    FR_PHONE_COUNT = 42,
};

// Indexes of const_sout_fr, the rule symbols.
enum {
    FRS_NONE = 0, FRS_A, FRS_AA, FRS_AE, FRS_AN, FRS_AO, FRS_B, FRS_D, FRS_E, FRS_EH, FRS_EN, FRS_F,
    FRS_G, FRS_GN, FRS_GZ, FRS_H, FRS_I, FRS_K, FRS_KS, FRS_KC, FRS_L, FRS_M, FRS_N, FRS_O, FRS_OA,
    FRS_OE, FRS_ON, FRS_P, FRS_PC, FRS_R, FRS_S, FRS_SH, FRS_T, FRS_TC, FRS_U, FRS_UN, FRS_UY, FRS_V,
    FRS_W, FRS_Y, FRS_YI, FRS_Z, FRS_ZH,
    FR_RULE_SYMBOLS = 45,
};

struct stPhoneRowFre {
    char symbol[4];   // upper case, NUL-padded; row 0 empty
    int16_t code;     // the row index
};

// Symbol and code of each phone; in the header so that tables of codes can be written
// as symbols and converted when compiled.
inline constexpr stPhoneRowFre PhoneTableFre[FR_PHONE_COUNT] = {
    {"", 0},    {"A", 1},   {"AA", 2},  {"AE", 3},  {"AN", 4},  {"AO", 5},  {"B", 6},   {"D", 7},
    {"E", 8},   {"EH", 9},  {"EN", 10}, {"F", 11},  {"G", 12},  {"GN", 13}, {"H", 14},  {"I", 15},
    {"K", 16},  {"L", 17},  {"M", 18},  {"N", 19},  {"NG", 20}, {"O", 21},  {"OA", 22}, {"OE", 23},
    {"ON", 24}, {"P", 25},  {"R", 26},  {"S", 27},  {"SH", 28}, {"T", 29},  {"U", 30},  {"UN", 31},
    {"UY", 32}, {"V", 33},  {"W", 34},  {"Y", 35},  {"YI", 36}, {"Z", 37},  {"ZH", 38}, {"KC", 39},
    {"TC", 40}, {"PC", 41},
};
extern const char pcPhoneVowelFre[FR_PHONE_COUNT];   // 1 vowel, 2 schwa, 0 other
extern const char const_sout_fr[FR_RULE_SYMBOLS][5];  // " " and the lower-case symbol
extern const char* const vowel_phs_fr[];              // the 18 vowel rule symbols, then ""

}  // extern "C"
