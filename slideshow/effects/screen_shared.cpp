// The screen effects' shared routines and generators.
#include "screen_shared.h"

#include <krv/krv_2dengine.h>

#include <algorithm>

namespace {

uint32_t g_fastrand = 0;
int32_t g_pitsInterval = 0;

}  // namespace

int Krv_2DEngineRand(int n) {
    if (n == 0) return 0;
    uint32_t s = Krv_2DEngineNextRandom();
    if (n < 0) return static_cast<int32_t>(s);
    // The modulo is taken unsigned so the result stays in 0 to n - 1 even when the top bit is set:
    // 4294967295 with n = 10 gives 5, where a signed modulo would give -1.
    return static_cast<int>(s % static_cast<uint32_t>(n));
}

uint32_t* _fastrand_val() { return &g_fastrand; }

uint32_t fastrand() {
    // Unsigned wrap keeps this modulo 2^32; from state 0 the first value is 12345.
    g_fastrand = g_fastrand * 1103515245u + 12345u;
    return g_fastrand;
}

void fastsrand(unsigned s) { g_fastrand = s; }

int32_t* _pits_interval() { return &g_pitsInterval; }

void FlipY(unsigned* src, unsigned* dst, int width, int rows) {
    if (src == nullptr || dst == nullptr || width <= 0 || rows <= 0) return;
    for (int r = 0; r < rows; ++r) {
        unsigned* in = src + static_cast<long>(r) * width;
        unsigned* out = dst + static_cast<long>(r) * width;
        // std::reverse_copy needs separate ranges, so a row flipped onto itself is reversed in
        // place.
        if (in == out) std::reverse(out, out + width);
        else std::reverse_copy(in, in + width, out);
    }
}

int SetRotationBarH(int width, int rows, unsigned* src, unsigned* dst, int b) {
    int bar = width;
    bool mirrored = b >= 50;
    // With width 200, b = 25 gives 100, b = 50 gives 0 and b = 75 gives 100.
    if (b > 0 && b < 50) bar = width * (50 - b) / 50;
    else if (b >= 50 && b <= 100) bar = width * (b - 50) / 50;
    // Null buffers still yield the width.
    if (dst == nullptr || src == nullptr) return bar;
    if (mirrored) FlipY(src, dst, width, rows);
    // Shrinking in place is safe: every row is read at or after where it is written.
    Krv_2DEngineResample(dst, mirrored ? dst : src, width, rows, bar, rows, 0);
    return bar;
}
