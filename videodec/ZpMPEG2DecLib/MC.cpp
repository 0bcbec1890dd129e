// Half-sample motion compensation from edge-extended references. The block position is
// clamped so that a prediction stays inside the padded plane whatever the vector says.
#include "Mp2Dec.h"

namespace mp2 {

namespace {

// One loop per half-sample case, averaging mode and common width, so that no pixel pays
// for the choice and the compiler can widen the loops.
template <int W, bool XH, bool YH, bool AVG>
void PredictRows(const uint8_t* s, int stride, uint8_t* dst, int dstStride, int width, int h) {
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
