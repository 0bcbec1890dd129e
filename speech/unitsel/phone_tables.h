// The per-language phone tables of the unit voices (one character per phone index) and the
// code-to-index maps derived from them. Read by the loader, the target builder, the
// missing-diphone rules and the target cost.
#pragma once

#include <array>
#include <cstdint>

namespace nven::unitsel {

using PhoneMap = std::array<uint8_t, 128>;  // engine phone code -> phone index, 127 unknown
constexpr uint8_t kUnknownPhone = 127;

// The eleven unit-selection languages in the order of their engine language codes 0..10.
#define UNIT_LANGUAGES(X) X(US) X(FR) X(UK) X(SPN) X(GER) X(ITA) X(KOR) X(MEX) X(POR) X(BRA) X(RUS)

#define DECLARE_PHONE_TABLES(L)                                                               \
    extern const char qz_sym_##L[];                                                           \
    extern const PhoneMap ptbl_##L;                                                           \
    extern const char DP_GR_##L[];                                                            \
    extern const char qz_UV_##L[];                                                            \
    extern const char qz_CT_##L[];                                                            \
    extern const char qz_CH_##L[];                                                            \
    extern const char CON_CH_##L[];
UNIT_LANGUAGES(DECLARE_PHONE_TABLES)
#undef DECLARE_PHONE_TABLES

// One language's tables together, for the routines the members share.
struct PhoneTables {
    int count;              // N: phones of the voice
    const char* sym;        // qz_sym_<L>
    const PhoneMap* map;    // ptbl_<L>
    const char* group;      // DP_GR_<L>: phone group digit
    const char* voicing;    // qz_UV_<L>
    const char* category;   // qz_CT_<L>
    const char* chclass;    // qz_CH_<L>
    const char* join;       // CON_CH_<L>: join class digit

    // Index of an engine phone code, kUnknownPhone when the voice lacks it.
    uint8_t Index(int code) const { return code >= 0 && code < 128 ? (*map)[code] : kUnknownPhone; }
    // Digit of a table at a phone index; '0' for an unknown phone.
    static char Digit(const char* table, int index) { return index == kUnknownPhone ? '0' : table[index]; }
};

// Korean voice actor 0 looks some phone pairs up in a neighbouring class: the phone
// indices l and r of the pair (left, right), with the left phone's boundary strength.
void KoreanActor0Classes(int left, int right, int bnd_left, uint8_t* l, uint8_t* r);

// The tables of engine language code 0..10; null for any other code.
const PhoneTables* TablesOf(int language);
// Diphone classes (N x N) of a language code, 0 for a language without a unit voice.
int ClassCountOf(int language);

}  // namespace nven::unitsel
