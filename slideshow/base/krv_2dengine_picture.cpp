// The 2D engine's routines over whole pictures held as flat pixel arrays: blends,
// resampling and rotation with scaling about the centre.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>

#include "krv_internal.h"

#include <cstdint>
#include <cstring>

namespace {

template <class Pixel>
int BlendImage(Pixel* a, Pixel* b, Pixel* out, int width, int height, int level) {
    if (a == nullptr || b == nullptr || out == nullptr) return KRV_ERR_NO_PICTURE;
    if (width <= 0 || height <= 0) return 0;
    long n = static_cast<long>(width) * height;
    for (long i = 0; i < n; ++i) out[i] = Krv_2DEngineBlendColor(a[i], b[i], level);
    return 0;
}

long Count(int width, int height) { return static_cast<long>(width) * height; }

template <class Pixel>
void ResampleNearest(Pixel* dst, const Pixel* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (dst == nullptr || src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        std::memmove(dst, src, static_cast<size_t>(Count(srcWidth, srcHeight)) * sizeof(Pixel));
        return;
    }
    long xs = static_cast<long>(srcWidth) * 100 / dstWidth, ys = static_cast<long>(srcHeight) * 100 / dstHeight;
    for (int i = 0; i < dstHeight; ++i) {
        const Pixel* row = src + (i * ys / 100) * srcWidth;
        Pixel* out = dst + static_cast<long>(i) * dstWidth;
        for (int j = 0; j < dstWidth; ++j) out[j] = row[j * xs / 100];
    }
}

// The mapping of Krv_2DEngineAffine for either pixel width; the blend is the width's own.
template <class Pixel>
int Affine(Pixel* under, Pixel* image, Pixel* out, int width, int height, int angle, int scaleX, int scaleY,
           int offsetX, int offsetY, int keep, int level) {
    if (out == nullptr || width <= 0 || height <= 0) return 0;
    if (scaleX <= 0 || scaleY <= 0) {
        if (under != nullptr) std::memmove(out, under, static_cast<size_t>(Count(width, height)) * sizeof(Pixel));
        return 0;
    }
    if (image == nullptr) return 0;
    int64_t cs = Krv_2DEngineCos10k(angle), sn = Krv_2DEngineSin10k(angle);
    int hw = width / 2, hh = height / 2;
    if (hh <= 0) return 0;
    bool keepUnder = keep != 0 && under != nullptr;
    for (int i = 0; i < 2 * hh; ++i)
        for (int j = 0; j < 2 * hw; ++j) {
            long at = static_cast<long>(i) * width + j;
            int64_t qx, qy;
            krv::AffineSource(cs, sn, j - hw - static_cast<int64_t>(offsetX), i - hh - static_cast<int64_t>(offsetY),
                              scaleX, scaleY, qx, qy);
            Pixel v = keepUnder ? under[at] : 0;
            if (qx >= -hw && qx < hw && qy >= -hh && qy < hh) {
                Pixel s = image[(hh + qy) * width + hw + qx];
                v = level > 0 && under != nullptr ? Krv_2DEngineBlendColor(under[at], s, level) : s;
            }
            out[at] = v;
        }
    return 0;
}

}  // namespace

int Krv_2DEngineBlendImage(unsigned int* a, unsigned int* b, unsigned int* out, int width, int height, int level) {
    return BlendImage(a, b, out, width, height, level);
}

int Krv_2DEngineBlendImage(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                           int level) {
    return BlendImage(a, b, out, width, height, level);
}

void Krv_2DEngineResample(unsigned int* dst, unsigned int* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight, int) {
    ResampleNearest(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

int Krv_2DEngineAffine(unsigned int* under, unsigned int* image, unsigned int* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level) {
    return Affine(under, image, out, width, height, angle, scaleX, scaleY, offsetX, offsetY, keep, level);
}

int Krv_2DEngineRound(int a, int b) {
    if (b == 0) return 0;
    return a < 0 ? (a - b / 2) / b : (a + b / 2) / b;
}
