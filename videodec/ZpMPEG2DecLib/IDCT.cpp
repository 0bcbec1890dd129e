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

#if defined(__SSE2__)
// The same two passes on eight rows (then eight columns) at once, in 32-bit lanes. Each
// pair of products is one pmaddwd of 16-bit inputs, which is exact; the sums stay far
// inside 32 bits for any 16-bit input except 181 * (x4 +- x5), which is split so that it
// cannot overflow either. Every result equals the scalar passes' above.
inline __m128i Pair(int a, int b) { return _mm_set_epi16(int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b),
                                                          int16_t(a), int16_t(b), int16_t(a)); }

inline __m128i Times181(__m128i v) {
    return _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(v, 7), _mm_slli_epi32(v, 5)),
                         _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(v, 4), _mm_slli_epi32(v, 2)), v));
}

// (181 * s + 128) >> 8 as 181 * (s >> 8) + ((181 * (s & 255) + 128) >> 8).
inline __m128i Rotate181(__m128i s) {
    const __m128i high = Times181(_mm_srai_epi32(s, 8));
    const __m128i low = Times181(_mm_and_si128(s, _mm_set1_epi32(255)));
    return _mm_add_epi32(high, _mm_srai_epi32(_mm_add_epi32(low, _mm_set1_epi32(128)), 8));
}

inline void Transpose(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// One 8-point pass over four lanes; the inputs are interleaved pairs (0,4), (2,6), (1,7),
// (5,3) of the lanes' eight values. kRow: the row pass's scaling, else the column pass's.
template <bool kRow>
inline __attribute__((always_inline)) void HalfPass(__m128i p04, __m128i p26, __m128i p17, __m128i p53, __m128i o[8]) {
    const int dc = kRow ? 2048 : 256;
    const __m128i bias = _mm_set1_epi32(kRow ? 128 : 8192);
    __m128i x8 = _mm_add_epi32(_mm_madd_epi16(p04, Pair(dc, dc)), bias);
    __m128i x0 = _mm_add_epi32(_mm_madd_epi16(p04, Pair(dc, -dc)), bias);
    __m128i x4 = _mm_madd_epi16(p17, Pair(W1, W7));
    __m128i x5 = _mm_madd_epi16(p17, Pair(W7, -W1));
    __m128i x6 = _mm_madd_epi16(p53, Pair(W5, W3));
    __m128i x7 = _mm_madd_epi16(p53, Pair(W3, -W5));
    __m128i x3 = _mm_madd_epi16(p26, Pair(W2, W6));
    __m128i x2 = _mm_madd_epi16(p26, Pair(W6, -W2));
    if (!kRow) {
        const __m128i four = _mm_set1_epi32(4);
        x4 = _mm_srai_epi32(_mm_add_epi32(x4, four), 3);
        x5 = _mm_srai_epi32(_mm_add_epi32(x5, four), 3);
        x6 = _mm_srai_epi32(_mm_add_epi32(x6, four), 3);
        x7 = _mm_srai_epi32(_mm_add_epi32(x7, four), 3);
        x3 = _mm_srai_epi32(_mm_add_epi32(x3, four), 3);
        x2 = _mm_srai_epi32(_mm_add_epi32(x2, four), 3);
    }
    __m128i x1 = _mm_add_epi32(x4, x6);
    x4 = _mm_sub_epi32(x4, x6);
    x6 = _mm_add_epi32(x5, x7);
    x5 = _mm_sub_epi32(x5, x7);
    x7 = _mm_add_epi32(x8, x3);
    x8 = _mm_sub_epi32(x8, x3);
    x3 = _mm_add_epi32(x0, x2);
    x0 = _mm_sub_epi32(x0, x2);
    x2 = Rotate181(_mm_add_epi32(x4, x5));
    x4 = Rotate181(_mm_sub_epi32(x4, x5));
    o[0] = _mm_add_epi32(x7, x1);
    o[1] = _mm_add_epi32(x3, x2);
    o[2] = _mm_add_epi32(x0, x4);
    o[3] = _mm_add_epi32(x8, x6);
    o[4] = _mm_sub_epi32(x8, x6);
    o[5] = _mm_sub_epi32(x0, x4);
    o[6] = _mm_sub_epi32(x3, x2);
    o[7] = _mm_sub_epi32(x7, x1);
    for (int k = 0; k < 8; ++k) o[k] = _mm_srai_epi32(o[k], kRow ? 8 : 14);
}

// v[k] holds input k of the eight lanes' transforms; it is replaced by output k, wrapped to
// 16 bits after the row pass as the scalar store does, clipped to a residual after the
// column pass.
template <bool kRow>
void Pass(__m128i v[8]) {
    __m128i lo[8], hi[8];
    HalfPass<kRow>(_mm_unpacklo_epi16(v[0], v[4]), _mm_unpacklo_epi16(v[2], v[6]), _mm_unpacklo_epi16(v[1], v[7]),
                   _mm_unpacklo_epi16(v[5], v[3]), lo);
    HalfPass<kRow>(_mm_unpackhi_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[2], v[6]), _mm_unpackhi_epi16(v[1], v[7]),
                   _mm_unpackhi_epi16(v[5], v[3]), hi);
    for (int k = 0; k < 8; ++k) {
        if (kRow) {
            v[k] = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo[k], 16), 16),
                                   _mm_srai_epi32(_mm_slli_epi32(hi[k], 16), 16));
        } else {
            v[k] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(lo[k], hi[k]), _mm_set1_epi16(-256)),
                                 _mm_set1_epi16(255));
        }
    }
}
#endif

}  // namespace

void InverseDct(int16_t* block) {
#if defined(__SSE2__)
    __m128i v[8];
    for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    Transpose(v);
    Pass<true>(v);
    Transpose(v);
    Pass<false>(v);
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), v[i]);
#else
    InverseDctScalar(block);
#endif
}

void InverseDctScalar(int16_t* block) {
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
