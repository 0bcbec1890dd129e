// Integer elementary functions of the parametric engine. The exponential is one table
// read on a grid that coarsens with |x|, the logarithm a table with linear interpolation,
// the reciprocal a table seed with two Newton steps. The tables are written from their
// rules (fixed_point_rules.h) when the engine is built: no generated data sits in the
// sources, and none is computed when the library is loaded.
#include "fixed_point.h"

#include <bit>
#include <climits>

extern "C" {

const int8_t FP_EXP_MTAB[17] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5};
#include "fixed_point_tables.inc"
const uint16_t FP_RECI_TAB[8] = {32768, 29127, 26214, 23831, 21845, 20164, 18724, 17476};
int32_t Global_seed = 1;

int32_t TTS_FixedExp(int32_t x) {
    // The segments end at 16.0; beyond it the value only grows (or vanishes).
    if (x >= (16 << 16)) return INT32_MAX;
    if (x <= -(16 << 16)) return 0;
    int k = FP_EXP_MTAB[(x < 0 ? -x : x) >> 16];
    int32_t j = x >> (k + 5);
    if (j < -2048) j = -2048;
    if (j > 2047) j = 2047;
    return FP_EXP_TAB[k * FP_EXP_SEGMENT_SIZE + j + 2048];
}

int16_t log_fxp(uint32_t x, int q) {
    if (x == 0) return -32767;
    int e = 7 - q;
    while (x >> 7 == 0) {
        x = (x << 1) & 0xFFFF;
        --e;
    }
    // The table ends at ln 256: larger inputs are brought into range by halving.
    while (x >> 15 != 0) {
        x >>= 1;
        ++e;
    }
    int i = static_cast<int>(x >> 7);
    int32_t f = static_cast<int32_t>(x & 127);
    int32_t lo = FP_LN_TAB[i - 1];
    int32_t hi = FP_LN_TAB[i];
    int64_t r = lo / 2 + (((f * 256) * (hi - lo)) >> 16) + ((static_cast<int64_t>(e) * 5678) >> 1);
    if (r > 32767) return 32767;   // ln beyond 8.0 does not fit the result
    if (r < -32767) return -32767;
    return static_cast<int16_t>(r);
}

int32_t TTSMathMULFx(int32_t a, int32_t b) { return QProduct(a, b, 16); }

int32_t TTSMathRECIFx(int32_t a) {
    if (a == 0) return INT32_MAX;
    uint32_t m = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    int n = std::countl_zero(m);
    uint32_t i = m < 8 ? 0 : (m >> (28 - n)) & 7;
    uint32_t seed = static_cast<uint32_t>(FP_RECI_TAB[i]) * 4;
    seed = n > 16 ? seed << (n - 16) : seed >> (16 - n);
    int64_t x = static_cast<int32_t>(seed);
    for (int step = 0; step < 2; ++step) {
        int32_t mx = static_cast<int32_t>(static_cast<uint64_t>((static_cast<int64_t>(m) * x) >> 16));
        x = QProduct(static_cast<int32_t>(x), static_cast<int32_t>(131072 - static_cast<int64_t>(mx)), 16);
    }
    int32_t r = static_cast<int32_t>(x);
    return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(r)) : r;
}

int32_t TTSMathDIVFx(int32_t a, int32_t b) {
    if (b == 0) return -1;
    if (b < -(1 << 28) || b > (1 << 28) - 1) {
        a >>= 16;
        b >>= 16;
    } else if (b < -(1 << 24) || b > (1 << 24) - 1) {
        a >>= 8;
        b >>= 8;
    }
    return TTSMathMULFx(a, TTSMathRECIFx(b));
}

int32_t TTSMathsqrtFx(int32_t a) {
    if (a < 0) return -1;
    int32_t x = static_cast<int32_t>((static_cast<int64_t>(a) + 65536) >> 1);
    for (int step = 0; step < 6; ++step)
        x = static_cast<int32_t>((static_cast<int64_t>(x) + TTSMathDIVFx(a, x)) >> 1);
    return x;
}

int32_t TTS_MELPSqrt(int32_t value) {
    uint32_t a = value < 0 ? 0 : static_cast<uint32_t>(value);
    uint32_t r = 0;
    for (int n = 15; n >= 0; --n) {
        uint32_t t = (1u << n) + 2 * r;
        if (t <= (a >> n)) {
            a -= t << n;
            r += 1u << n;
        }
    }
    return static_cast<int32_t>(r * 4);
}

int32_t randnumb(void) {
    uint32_t s = static_cast<uint32_t>(Global_seed);
    const int32_t r = RandomStep(s);
    Global_seed = static_cast<int32_t>(s);
    return r;
}

}  // extern "C"
