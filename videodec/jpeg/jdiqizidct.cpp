// Dequantisation with the inverse DCT for each output size: 8x8 (Loeffler-Ligtenberg-
// Moschytz), 4x4, 2x2 and DC only. Coefficients arrive in zig-zag order with their
// zig-zag quantisers; 8-bit pixels go to the MCU buffers of the plane writers.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

namespace {

// Valid 8-bit pictures stay far inside this; a corrupt one must not overflow the sums.
constexpr int kCoefLimit = 16383;

inline int Dequant(const int16_t* coef, const uint16_t* quant, int natural) {
    int zz = kNaturalToZigzag[natural];
    int v = coef[zz] * quant[zz];
    return v > kCoefLimit ? kCoefLimit : (v < -kCoefLimit ? -kCoefLimit : v);
}

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One 8-point pass. Even part scaled by 512, odd rotations by 256; the caller descales.
inline void Idct8(const int* in, int step, int* out) {
    const int x0 = in[0], x1 = in[step], x2 = in[2 * step], x3 = in[3 * step];
    const int x4 = in[4 * step], x5 = in[5 * step], x6 = in[6 * step], x7 = in[7 * step];
    // Even part.
    const int e0 = (x0 + x4) * 512;
    const int e1 = (x0 - x4) * 512;
    const int z1 = (x2 + x6) * 277;
    const int t3 = z1 + x2 * 392;
    const int t2 = z1 - x6 * 946;
    const int E0 = e0 + t3, E3 = e0 - t3, E1 = e1 + t2, E2 = e1 - t2;
    // Odd part: two butterflies, the sqrt(2) branches, then two rotations.
    const int b7 = x1 + x7, b4 = x1 - x7;
    const int b5 = (x3 * 181 + 64) >> 7, b6 = (x5 * 181 + 64) >> 7;
    const int a4 = b4 + b6, a6 = b4 - b6, a7 = b7 + b5, a5 = b7 - b5;
    const int r3 = (a4 + a7) * 213;
    const int o4 = r3 - a7 * 355;
    const int o7 = r3 - a4 * 71;
    const int r1 = (a5 + a6) * 251;
    const int o5 = r1 - a6 * 301;
    const int o6 = r1 - a5 * 201;
    out[0] = E0 + o7 * 2;
    out[7] = E0 - o7 * 2;
    out[1] = E1 + o6 * 2;
    out[6] = E1 - o6 * 2;
    out[2] = E2 + o5 * 2;
    out[5] = E2 - o5 * 2;
    out[3] = E3 + o4 * 2;
    out[4] = E3 - o4 * 2;
}

void Idct8x8(const int16_t* coef, const uint16_t* quant, int last, uint8_t* out, int stride) {
    if (last == 0) {
        // DC only: the same arithmetic as the full passes, one value for the block.
        int dq = coef[0] * quant[0];
        dq = dq > kCoefLimit ? kCoefLimit : (dq < -kCoefLimit ? -kCoefLimit : dq);
        int v = ((dq + 1024) * 512 + 512) >> 10;
        uint8_t px = Clamp((v * 512 + 1024) >> 11);
        for (int r = 0; r < 8; ++r) std::memset(out + r * stride, px, 8);
        return;
    }
    int in[64] = {};
    int rows = 1;  // rows holding a coefficient
    for (int k = 0; k <= last; ++k) {
        if (coef[k] == 0) continue;
        const int natural = kZigzagToNatural[k];
        int v = coef[k] * quant[k];
        in[natural] = v > kCoefLimit ? kCoefLimit : (v < -kCoefLimit ? -kCoefLimit : v);
        if ((natural >> 3) + 1 > rows) rows = (natural >> 3) + 1;
    }
    in[0] += 1024;  // level shift: +128 after the final divide by 8
    int ws[64] = {};
    int tmp[8];
    for (int r = 0; r < rows; ++r) {
        const int* row = in + r * 8;
        if ((row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7]) == 0) {
            int dc = (row[0] * 512 + 512) >> 10;
            for (int k = 0; k < 8; ++k) ws[r * 8 + k] = dc;
            continue;
        }
        Idct8(row, 1, tmp);
        for (int k = 0; k < 8; ++k) ws[r * 8 + k] = (tmp[k] + 512) >> 10;
    }
    for (int col = 0; col < 8; ++col) {
        const int* w = ws + col;
        if (rows == 1 || (w[8] | w[16] | w[24] | w[32] | w[40] | w[48] | w[56]) == 0) {
            uint8_t px = Clamp((w[0] * 512 + 1024) >> 11);
            for (int k = 0; k < 8; ++k) out[k * stride + col] = px;
            continue;
        }
        Idct8(w, 8, tmp);
        for (int k = 0; k < 8; ++k) out[k * stride + col] = Clamp((tmp[k] + 1024) >> 11);
    }
}

// 4-point pass on the four lowest coefficients, 13-bit constants. 64-bit sums: the
// second pass scales the even part by 2^13.
inline void Idct4(int64_t c0, int64_t c1, int64_t c2, int64_t c3, int shiftOdd, int64_t* out,
                  bool evenScaled) {
    const int64_t k0 = evenScaled ? (c0 + c2) * 8192 : (c0 + c2);
    const int64_t k2 = evenScaled ? (c0 - c2) * 8192 : (c0 - c2);
    int64_t z1 = (c1 + c3) * 4433;
    int64_t o0 = z1 + c1 * 6270;
    int64_t o2 = z1 - c3 * 15137;
    if (shiftOdd > 0) {
        o0 = (o0 + (int64_t{1} << (shiftOdd - 1))) >> shiftOdd;
        o2 = (o2 + (int64_t{1} << (shiftOdd - 1))) >> shiftOdd;
    }
    out[0] = k0 + o0;
    out[3] = k0 - o0;
    out[1] = k2 + o2;
    out[2] = k2 - o2;
}

void Idct4x4(const int16_t* coef, const uint16_t* quant, int, uint8_t* out, int stride) {
    int64_t ws[16];
    // First pass per column, kept times 4.
    for (int col = 0; col < 4; ++col) {
        int c0 = Dequant(coef, quant, col), c1 = Dequant(coef, quant, 8 + col);
        int c2 = Dequant(coef, quant, 16 + col), c3 = Dequant(coef, quant, 24 + col);
        int64_t t[4];
        Idct4(c0 * 4, c1, c2 * 4, c3, 11, t, false);
        for (int k = 0; k < 4; ++k) ws[k * 4 + col] = t[k];
    }
    for (int r = 0; r < 4; ++r) {
        const int64_t* w = ws + r * 4;
        int64_t t[4];
        Idct4(w[0] + 16 + 4096, w[1], w[2], w[3], 0, t, true);  // rounding, level shift x32
        for (int k = 0; k < 4; ++k) out[r * stride + k] = Clamp(static_cast<int>(t[k] >> 18));
    }
}

void Idct2x2(const int16_t* coef, const uint16_t* quant, int, uint8_t* out, int stride) {
    int c00 = Dequant(coef, quant, 0) + 1024, c01 = Dequant(coef, quant, 1);
    int c10 = Dequant(coef, quant, 8), c11 = Dequant(coef, quant, 9);
    out[0] = Clamp((c00 + c01 + c10 + c11) >> 3);
    out[1] = Clamp((c00 - c01 + c10 - c11) >> 3);
    out[stride] = Clamp((c00 + c01 - c10 - c11) >> 3);
    out[stride + 1] = Clamp((c00 - c01 - c10 + c11) >> 3);
}

void Idct1x1(const int16_t* coef, const uint16_t* quant, int, uint8_t* out, int) {
    out[0] = Clamp((coef[0] * quant[0] + 1024) >> 3);
}

}  // namespace

IdctFn SelectIdct(int shift) {
    static const IdctFn kBySize[4] = {Idct8x8, Idct4x4, Idct2x2, Idct1x1};
    return kBySize[shift & 3];
}

}  // namespace zpjpeg
