// Half-sample motion compensation from edge-extended references. The block position is
// clamped so that a prediction stays inside the padded plane whatever the vector says.
#include "Mp2Dec.h"

namespace mp2 {

void PredictBlock(const uint8_t* plane, int stride, int planeW, int planeH, int marginX, int marginY, uint8_t* dst,
                  int dstStride, int w, int h, int x, int y, int dx, int dy, bool avg) {
    int xh = dx & 1, yh = dy & 1;
    int sx = x + (dx >> 1), sy = y + (dy >> 1);
    int minX = -marginX / 2, minY = -marginY / 2;
    int maxX = planeW + marginX - w - 1, maxY = planeH + marginY - h - 1;
    if (sx < minX) sx = minX;
    if (sx > maxX) sx = maxX;
    if (sy < minY) sy = minY;
    if (sy > maxY) sy = maxY;
    const uint8_t* s = plane + sy * stride + sx;
    for (int j = 0; j < h; ++j, s += stride, dst += dstStride) {
        for (int i = 0; i < w; ++i) {
            int v;
            if (!xh && !yh) v = s[i];
            else if (xh && !yh) v = (s[i] + s[i + 1] + 1) >> 1;
            else if (!xh) v = (s[i] + s[i + stride] + 1) >> 1;
            else v = (s[i] + s[i + 1] + s[i + stride] + s[i + stride + 1] + 2) >> 2;
            dst[i] = uint8_t(avg ? (dst[i] + v + 1) >> 1 : v);
        }
    }
}

}  // namespace mp2
