// Separable integer inverse DCT (Chen-Wang factorisation) with 11-bit fixed-point
// constants, and the stores of its result into a picture.
#include "Mp2Dec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mp2 {
namespace {

constexpr int W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

inline int ClipResidual(int64_t v) { return int(v < -256 ? -256 : v > 255 ? 255 : v); }
inline uint8_t ClipPixel(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void Row(int16_t* b) {
    // 64-bit: damaged streams can feed extreme coefficients, which must not overflow.
    int64_t x0, x1, x2, x3, x4, x5, x6, x7, x8;
    x1 = b[4] * 2048;
    x2 = b[6];
    x3 = b[2];
    x4 = b[1];
    x5 = b[7];
    x6 = b[5];
    x7 = b[3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        int16_t v = int16_t(b[0] * 8);  // wraps like the row pass below
        for (int i = 0; i < 8; ++i) b[i] = v;
        return;
    }
    x0 = b[0] * 2048 + 128;
    x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6;
    x7 = x8 - (W3 + W5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    b[0] = int16_t((x7 + x1) >> 8);
    b[1] = int16_t((x3 + x2) >> 8);
    b[2] = int16_t((x0 + x4) >> 8);
    b[3] = int16_t((x8 + x6) >> 8);
    b[4] = int16_t((x8 - x6) >> 8);
    b[5] = int16_t((x0 - x4) >> 8);
    b[6] = int16_t((x3 - x2) >> 8);
    b[7] = int16_t((x7 - x1) >> 8);
}

void Column(int16_t* b) {
    // 64-bit: damaged streams can feed extreme coefficients, which must not overflow.
    int64_t x0, x1, x2, x3, x4, x5, x6, x7, x8;
    x1 = b[8 * 4] * 256;
    x2 = b[8 * 6];
    x3 = b[8 * 2];
    x4 = b[8 * 1];
    x5 = b[8 * 7];
    x6 = b[8 * 5];
    x7 = b[8 * 3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        int16_t v = int16_t(ClipResidual((b[0] + 32) >> 6));
        for (int i = 0; i < 8; ++i) b[8 * i] = v;
        return;
    }
    x0 = b[0] * 256 + 8192;
    x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = (181 * (x4 + x5) + 128) >> 8;
    x4 = (181 * (x4 - x5) + 128) >> 8;
    b[8 * 0] = int16_t(ClipResidual((x7 + x1) >> 14));
    b[8 * 1] = int16_t(ClipResidual((x3 + x2) >> 14));
    b[8 * 2] = int16_t(ClipResidual((x0 + x4) >> 14));
    b[8 * 3] = int16_t(ClipResidual((x8 + x6) >> 14));
    b[8 * 4] = int16_t(ClipResidual((x8 - x6) >> 14));
    b[8 * 5] = int16_t(ClipResidual((x0 - x4) >> 14));
    b[8 * 6] = int16_t(ClipResidual((x3 - x2) >> 14));
    b[8 * 7] = int16_t(ClipResidual((x7 - x1) >> 14));
}

}  // namespace

void InverseDct(int16_t* block) {
    for (int i = 0; i < 8; ++i) Row(block + 8 * i);
    for (int i = 0; i < 8; ++i) Column(block + i);
}

#if defined(__SSE2__)
// Two rows a register; packus clips to 0..255 exactly as ClipPixel does, and the sums of
// a residual (-256..255) and a pixel stay inside 16 bits.
void PutBlock(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y += 2, dst += 2 * stride, block += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8));
        const __m128i p = _mm_packus_epi16(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_srli_si128(p, 8));
    }
}

void AddBlock(const int16_t* block, uint8_t* dst, int stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; y += 2, dst += 2 * stride, block += 16) {
        const __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride)), zero);
        const __m128i a = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), p0);
        const __m128i b = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8)), p1);
        const __m128i p = _mm_packus_epi16(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_srli_si128(p, 8));
    }
}
#else
void PutBlock(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8)
        for (int x = 0; x < 8; ++x) dst[x] = ClipPixel(block[x]);
}

void AddBlock(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; ++y, dst += stride, block += 8)
        for (int x = 0; x < 8; ++x) dst[x] = ClipPixel(block[x] + dst[x]);
}
#endif

}  // namespace mp2
