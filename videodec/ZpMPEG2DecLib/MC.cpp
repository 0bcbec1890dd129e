// Half-sample motion compensation from edge-extended references. The block position is
// clamped so that a prediction stays inside the padded plane whatever the vector says.
#include "Mp2Dec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mp2 {

namespace {

// One loop per half-sample case, averaging mode and common width, so that no pixel pays
// for the choice and the compiler can widen the loops.
template <int W, bool XH, bool YH, bool AVG>
void PredictRowsScalar(const uint8_t* s, int stride, uint8_t* dst, int dstStride, int width, int h) {
    const int w = W > 0 ? W : width;
    for (int j = 0; j < h; ++j, s += stride, dst += dstStride) {
        for (int i = 0; i < w; ++i) {
            int v;
            if (!XH && !YH) v = s[i];
            else if (XH && !YH) v = (s[i] + s[i + 1] + 1) >> 1;
            else if (!XH) v = (s[i] + s[i + stride] + 1) >> 1;
            else v = (s[i] + s[i + 1] + s[i + stride] + s[i + stride + 1] + 2) >> 2;
            dst[i] = uint8_t(AVG ? (dst[i] + v + 1) >> 1 : v);
        }
    }
}

#if defined(__SSE2__)
// The 16- and 8-wide blocks a row at a time in one register. pavgb rounds as the
// half-sample average does, (a + b + 1) >> 1; the four-sample case is summed in 16 bits,
// so every pixel equals the scalar loop's.
template <int W>
inline __m128i LoadRow(const uint8_t* p) {
    if (W == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int W>
inline void StoreRow(uint8_t* p, __m128i v) {
    if (W == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i Quarter(__m128i a, __m128i b, __m128i c, __m128i d, __m128i zero, __m128i two) {
    __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                               _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
    __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                               _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
    return _mm_packus_epi16(lo, hi);
}

template <int W, bool XH, bool YH, bool AVG>
void PredictRows(const uint8_t* s, int stride, uint8_t* dst, int dstStride, int width, int h) {
    if (W == 0) {
        PredictRowsScalar<W, XH, YH, AVG>(s, stride, dst, dstStride, width, h);
        return;
    }
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (int j = 0; j < h; ++j, s += stride, dst += dstStride) {
        __m128i v = LoadRow<W>(s);
        if (XH && !YH) v = _mm_avg_epu8(v, LoadRow<W>(s + 1));
        else if (!XH && YH) v = _mm_avg_epu8(v, LoadRow<W>(s + stride));
        else if (XH && YH)
            v = Quarter(v, LoadRow<W>(s + 1), LoadRow<W>(s + stride), LoadRow<W>(s + stride + 1), zero, two);
        if (AVG) v = _mm_avg_epu8(LoadRow<W>(dst), v);
        StoreRow<W>(dst, v);
    }
}
#else
template <int W, bool XH, bool YH, bool AVG>
void PredictRows(const uint8_t* s, int stride, uint8_t* dst, int dstStride, int width, int h) {
    PredictRowsScalar<W, XH, YH, AVG>(s, stride, dst, dstStride, width, h);
}
#endif

using RowsFn = void (*)(const uint8_t*, int, uint8_t*, int, int, int);

template <int W>
RowsFn SelectRows(int mode) {
    static const RowsFn kRows[8] = {
        PredictRows<W, false, false, false>, PredictRows<W, true, false, false>,
        PredictRows<W, false, true, false>,  PredictRows<W, true, true, false>,
        PredictRows<W, false, false, true>,  PredictRows<W, true, false, true>,
        PredictRows<W, false, true, true>,   PredictRows<W, true, true, true>,
    };
    return kRows[mode];
}

}  // namespace

void PredictBlock(const uint8_t* plane, int stride, int planeW, int planeH, int marginX, int marginY, uint8_t* dst,
                  int dstStride, int w, int h, int x, int y, int dx, int dy, bool avg) {
    const int xh = dx & 1, yh = dy & 1;
    int sx = x + (dx >> 1), sy = y + (dy >> 1);
    const int minX = -marginX / 2, minY = -marginY / 2;
    const int maxX = planeW + marginX - w - 1, maxY = planeH + marginY - h - 1;
    if (sx < minX) sx = minX;
    if (sx > maxX) sx = maxX;
    if (sy < minY) sy = minY;
    if (sy > maxY) sy = maxY;
    const uint8_t* s = plane + sy * stride + sx;
    const int mode = xh | (yh << 1) | (avg ? 4 : 0);
    const RowsFn rows = w == 16 ? SelectRows<16>(mode) : w == 8 ? SelectRows<8>(mode) : SelectRows<0>(mode);
    rows(s, stride, dst, dstStride, w, h);
}

}  // namespace mp2
