// The rules the fixed-point tables are made from. fixed_point_tables writes the tables
// from them when the engine is built, so that a process no longer computes 28,000
// exponentials and logarithms and writes 112 KB of fresh pages before its first frame.
#pragma once

#include <cmath>
#include <cstdint>

#include "fixed_point.h"

namespace nven_fixed_point {

// exp on segment k's grid at step j (-2048 <= j < 2048), Q16. Single precision, as the
// table was made; entries past 2^31 - 1 saturate.
inline int32_t ExpEntry(int k, int j) {
    float x = static_cast<float>(j) * static_cast<float>(1 << (k + 5)) / 65536.0f;
    float v = std::exp(x) * 65536.0f;
    return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
}

// ln((i + 1) / 4096), Q12.
inline int32_t LogEntry(int i) { return static_cast<int32_t>(std::log((i + 1) / 4096.0) * 4096.0); }

// ln(k + 1), Q13.
inline uint16_t LnEntry(int k) { return static_cast<uint16_t>(std::floor(std::log(k + 1.0) * 8192.0)); }

}  // namespace nven_fixed_point
