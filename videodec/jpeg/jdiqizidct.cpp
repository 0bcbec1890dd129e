// Dequantisation with the inverse DCT for each output size: 8x8 (Loeffler-Ligtenberg-
// Moschytz), 4x4, 2x2 and DC only. Coefficients arrive in zig-zag order with their
// zig-zag quantisers; 8-bit pixels go to the MCU buffers of the plane writers.
#include "jdinternal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The DC-only block: the same arithmetic as the full passes, one value for the block.
void Idct8x8DcOnly(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride) {
    int dq = coef[0] * quant[0];
    dq = dq > kCoefLimit ? kCoefLimit : (dq < -kCoefLimit ? -kCoefLimit : dq);
    int v = ((dq + 1024) * 512 + 512) >> 10;
    const uint64_t row = Clamp((v * 512 + 1024) >> 11) * uint64_t{0x0101010101010101};
    for (int r = 0; r < 8; ++r) std::memcpy(out + r * stride, &row, 8);
}

// Dequantised coefficients in natural order with the level shift; the number of rows
// that hold one.
int DequantiseBlock(const int16_t* coef, const uint16_t* quant, int last, int* in) {
    int rows = 1;
    for (int k = 0; k <= last; ++k) {
        if (coef[k] == 0) continue;
        const int natural = kZigzagToNatural[k];
        int v = coef[k] * quant[k];
        in[natural] = v > kCoefLimit ? kCoefLimit : (v < -kCoefLimit ? -kCoefLimit : v);
        if ((natural >> 3) + 1 > rows) rows = (natural >> 3) + 1;
    }
    in[0] += 1024;  // level shift: +128 after the final divide by 8
    return rows;
}

#if defined(__SSE2__)
// Four lanes of 32-bit integers; products keep their low 32 bits, as in int arithmetic.
__attribute__((always_inline)) inline __m128i MulLow(__m128i a, int k) {
    const __m128i kk = _mm_set1_epi32(k);
    const __m128i even = _mm_mul_epu32(a, kk);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), kk);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

// Idct8 on four independent lanes.
__attribute__((always_inline)) inline void Idct8Lanes(const __m128i* x, __m128i* out) {
    const __m128i e0 = _mm_slli_epi32(_mm_add_epi32(x[0], x[4]), 9);
    const __m128i e1 = _mm_slli_epi32(_mm_sub_epi32(x[0], x[4]), 9);
    const __m128i z1 = MulLow(_mm_add_epi32(x[2], x[6]), 277);
    const __m128i t3 = _mm_add_epi32(z1, MulLow(x[2], 392));
    const __m128i t2 = _mm_sub_epi32(z1, MulLow(x[6], 946));
    const __m128i E0 = _mm_add_epi32(e0, t3), E3 = _mm_sub_epi32(e0, t3);
    const __m128i E1 = _mm_add_epi32(e1, t2), E2 = _mm_sub_epi32(e1, t2);
    const __m128i b7 = _mm_add_epi32(x[1], x[7]), b4 = _mm_sub_epi32(x[1], x[7]);
    const __m128i round = _mm_set1_epi32(64);
    const __m128i b5 = _mm_srai_epi32(_mm_add_epi32(MulLow(x[3], 181), round), 7);
    const __m128i b6 = _mm_srai_epi32(_mm_add_epi32(MulLow(x[5], 181), round), 7);
    const __m128i a4 = _mm_add_epi32(b4, b6), a6 = _mm_sub_epi32(b4, b6);
    const __m128i a7 = _mm_add_epi32(b7, b5), a5 = _mm_sub_epi32(b7, b5);
    const __m128i r3 = MulLow(_mm_add_epi32(a4, a7), 213);
    const __m128i o4 = _mm_slli_epi32(_mm_sub_epi32(r3, MulLow(a7, 355)), 1);
    const __m128i o7 = _mm_slli_epi32(_mm_sub_epi32(r3, MulLow(a4, 71)), 1);
    const __m128i r1 = MulLow(_mm_add_epi32(a5, a6), 251);
    const __m128i o5 = _mm_slli_epi32(_mm_sub_epi32(r1, MulLow(a6, 301)), 1);
    const __m128i o6 = _mm_slli_epi32(_mm_sub_epi32(r1, MulLow(a5, 201)), 1);
    out[0] = _mm_add_epi32(E0, o7);
    out[7] = _mm_sub_epi32(E0, o7);
    out[1] = _mm_add_epi32(E1, o6);
    out[6] = _mm_sub_epi32(E1, o6);
    out[2] = _mm_add_epi32(E2, o5);
    out[5] = _mm_sub_epi32(E2, o5);
    out[3] = _mm_add_epi32(E3, o4);
    out[4] = _mm_sub_epi32(E3, o4);
}

// The portable transform, four rows or columns at a time. Its shortcuts for zero rows
// and columns give what the full passes give, so the full passes here match it.
void Idct8x8(const int16_t* coef, const uint16_t* quant, int last, uint8_t* out, int stride) {
    if (last == 0) {
        Idct8x8DcOnly(coef, quant, out, stride);
        return;
    }
    alignas(16) int in[64] = {};
    const int rows = DequantiseBlock(coef, quant, last, in);
    // ws[r][h]: row r of the first pass, columns 4h .. 4h + 3.
    __m128i ws[8][2];
    const __m128i round1 = _mm_set1_epi32(512);
    for (int g = 0; g < 2; ++g) {
        if (g == 1 && rows <= 4) {
            for (int r = 4; r < 8; ++r) ws[r][0] = ws[r][1] = _mm_setzero_si128();
            break;
        }
        const int* base = in + 32 * g;
        __m128i x[8], t[8];
        for (int k = 0; k < 4; ++k) {
            x[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(base + 8 * k));
            x[k + 4] = _mm_load_si128(reinterpret_cast<const __m128i*>(base + 8 * k + 4));
        }
        Transpose4(x[0], x[1], x[2], x[3]);   // lane = row
        Transpose4(x[4], x[5], x[6], x[7]);
        Idct8Lanes(x, t);
        for (__m128i& v : t) v = _mm_srai_epi32(_mm_add_epi32(v, round1), 10);
        Transpose4(t[0], t[1], t[2], t[3]);   // lane = column again
        Transpose4(t[4], t[5], t[6], t[7]);
        for (int k = 0; k < 4; ++k) {
            ws[4 * g + k][0] = t[k];
            ws[4 * g + k][1] = t[k + 4];
        }
    }
    const __m128i round2 = _mm_set1_epi32(1024);
    __m128i half[2][8];
    for (int h = 0; h < 2; ++h) {
        __m128i x[8];
        for (int k = 0; k < 8; ++k) x[k] = ws[k][h];
        Idct8Lanes(x, half[h]);
        for (__m128i& v : half[h]) v = _mm_srai_epi32(_mm_add_epi32(v, round2), 11);
    }
    for (int k = 0; k < 8; ++k) {
        // Signed saturation to 16 bits, then unsigned to 8: the clamp to 0 .. 255.
        const __m128i words = _mm_packs_epi32(half[0][k], half[1][k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k * stride), _mm_packus_epi16(words, words));
    }
}
#endif

}  // namespace

void Idct8x8Portable(const int16_t* coef, const uint16_t* quant, int last, uint8_t* out, int stride) {
    if (last == 0) {
        Idct8x8DcOnly(coef, quant, out, stride);
        return;
    }
    int in[64] = {};
    const int rows = DequantiseBlock(coef, quant, last, in);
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

namespace {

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
#if defined(__SSE2__)
    static const IdctFn kBySize[4] = {Idct8x8, Idct4x4, Idct2x2, Idct1x1};
#else
    static const IdctFn kBySize[4] = {Idct8x8Portable, Idct4x4, Idct2x2, Idct1x1};
#endif
    return kBySize[shift & 3];
}

}  // namespace zpjpeg
