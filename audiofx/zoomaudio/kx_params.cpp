// Tagged parameter values (see kx_params.h): the default tables hold them, the stores
// map ids to them and the filters read them.
#include "kx_params.h"

#include <cmath>
#include <limits>

namespace kxutil {

int TruncToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact in float; everything at or past it saturates.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void KxParams::Clear() {
    int_ = 0;
    float_ = 0.0f;
    text_.clear();
}

void KxParams::Set(int value) {
    Clear();
    type_ = kInt;
    int_ = value;
    float_ = static_cast<float>(value);
}

void KxParams::Set(float value) {
    Clear();
    type_ = kFloat;
    float_ = value;
    int_ = TruncToInt(value);
}

void KxParams::Set(const std::string& value) {
    Clear();
    type_ = kText;
    text_ = value;
}

}  // namespace kxutil
