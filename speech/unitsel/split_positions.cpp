// Where a phone is split between its two diphones, in eightieths of its duration. The
// unit-voice builder cuts every diphone at its phones' middles, so the position that
// fits its units is 40 in every row; the languages without a unit voice carry the same
// placeholder until a voice of theirs says otherwise.
#include <cstddef>

#include "diphone_targets.h"

namespace nven::unitsel {
namespace {

template <std::size_t n>
constexpr std::array<int8_t, n> Middles() {
    std::array<int8_t, n> t{};
    for (auto& v : t) v = 40;
    return t;
}

}  // namespace

std::array<int8_t, 39 * 30> US_lrDur_Pos_VA1 = Middles<39 * 30>();
std::array<int8_t, 39 * 40> US_lrDur_Pos_VA2 = Middles<39 * 40>();
std::array<int8_t, 40 * 30> UK_lrDur_Pos = Middles<40 * 30>();
std::array<int8_t, 29 * 30> SPN_lrDur_Pos = Middles<29 * 30>();
std::array<int8_t, 29 * 30> MEX_lrDur_Pos = Middles<29 * 30>();
std::array<int8_t, 48 * 20> KOR_lrDur_Pos_VA1 = Middles<48 * 20>();
std::array<int8_t, 48 * 20> KOR_lrDur_Pos_VA2 = Middles<48 * 20>();
std::array<int8_t, 48 * 20> KOR_lrDur_Pos_EMO = Middles<48 * 20>();
std::array<int8_t, 48 * 20> KOR_lrDur_Pos_Male = Middles<48 * 20>();

}  // namespace nven::unitsel
