// The 2D engine's routines over whole pictures held as flat pixel arrays: blends,
// resampling, flips, the rotating bar, tiling and rotation with scaling about the centre.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>

#include "krv_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A null picture is reported as an error before the size is looked at, while an empty size counts
// as success. Each output pixel depends only on the same index of a and b, so out may be either of
// them.
template <class Pixel>
int BlendImage(Pixel* a, Pixel* b, Pixel* out, int width, int height, int level) {
    if (a == nullptr || b == nullptr || out == nullptr) return KRV_ERR_NO_PICTURE;
    if (width <= 0 || height <= 0) return 0;
    long n = static_cast<long>(width) * height;
    for (long i = 0; i < n; ++i) out[i] = Krv_2DEngineBlendColor(a[i], b[i], level);
    return 0;
}

// Widens before multiplying, so the product is formed in long. It also serves as a row offset when
// the second argument is a row number.
long Count(int width, int height) { return static_cast<long>(width) * height; }

// Takes for each destination pixel the source pixel at the scaled position, with no mixing, which
// makes it usable for any pixel type, including single bytes. Unusable sizes or null arrays leave
// dst untouched.
template <class Pixel>
void ResampleNearest(Pixel* dst, const Pixel* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (dst == nullptr || src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        // A move rather than a copy, because dst may be src itself.
        std::memmove(dst, src, static_cast<size_t>(Count(srcWidth, srcHeight)) * sizeof(Pixel));
        return;
    }
    // The scale is in hundredths and rounded down, which keeps the last index inside the source:
    // 640 columns to 300 give 213, and column 299 reads 299 * 213 / 100 = 636.
    long xs = static_cast<long>(srcWidth) * 100 / dstWidth, ys = static_cast<long>(srcHeight) * 100 / dstHeight;
    for (int i = 0; i < dstHeight; ++i) {
        const Pixel* row = src + (i * ys / 100) * srcWidth;
        Pixel* out = dst + static_cast<long>(i) * dstWidth;
        for (int j = 0; j < dstWidth; ++j) out[j] = row[j * xs / 100];
    }
}

// The RGB565 channels widened to 8 bits (the low green bit dropped) and packed back.
void Widen(unsigned short p, int c[3]) {
    // White, 0xFFFF, widens to 248, 248, 248, and Pack turns that into 0xFFDF, since the low green
    // bit is gone.
    c[0] = (p & 0xF800) >> 8;
    c[1] = (p & 0x07C0) >> 3;
    c[2] = (p & 0x1F) << 3;
}
unsigned short Pack(const int c[3]) {
    return static_cast<unsigned short>(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | ((c[2] & 0xF8) >> 3));
}
// The 32-bit word's colour bytes (blue, green, red) and back with alpha 255.
void Bytes(unsigned int p, int c[3]) {
    // The top byte is not kept, so the source's alpha has no part in a bilinear result; Opaque
    // fills in 255.
    c[0] = p >> 16 & 0xFF;
    c[1] = p >> 8 & 0xFF;
    c[2] = p & 0xFF;
}
unsigned int Opaque(const int c[3]) {
    return 0xFF000000u | static_cast<unsigned int>(c[0] & 0xFF) << 16 | static_cast<unsigned int>(c[1] & 0xFF) << 8 |
           static_cast<unsigned int>(c[2] & 0xFF);
}

// Bilinear resampling in thousandths. The scale is rounded up, so the last destination
// row or column can land one past the source's: both neighbours are kept inside it.
template <class Pixel, class Split, class Join>
void ResampleBilinear(Pixel* dst, const Pixel* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                      Split split, Join join) {
    if (dst == nullptr || src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    // For 3 columns to 7 the scale is 3500 / 7 = 500, so destination column 6 lands at 3000, which
    // is source column 3. The clamp brings it back to 2, the last one.
    int64_t xs = (static_cast<int64_t>(srcWidth) * 1000 + 500) / dstWidth;
    int64_t ys = (static_cast<int64_t>(srcHeight) * 1000 + 500) / dstHeight;
    for (int i = 0; i < dstHeight; ++i) {
        int64_t p = i * ys;
        int64_t r0 = std::min<int64_t>(p / 1000, srcHeight - 1), r1 = std::min<int64_t>(r0 + 1, srcHeight - 1);
        int64_t fy = p % 1000;
        for (int j = 0; j < dstWidth; ++j) {
            int64_t q = j * xs;
            int64_t c0 = std::min<int64_t>(q / 1000, srcWidth - 1), c1 = std::min<int64_t>(c0 + 1, srcWidth - 1);
            int64_t fx = q % 1000;
            int tl[3], tr[3], bl[3], br[3], out[3];
            split(src[r0 * srcWidth + c0], tl);
            split(src[r0 * srcWidth + c1], tr);
            split(src[r1 * srcWidth + c0], bl);
            split(src[r1 * srcWidth + c1], br);
            for (int k = 0; k < 3; ++k) {
                // fx and fy weight the right and lower neighbours in thousandths. As all four
                // weights add up to 1000000, left plus right stays within 255 for byte channels.
                // Each half is truncated on its own, so the sum can be one short: 248 everywhere
                // with fx = 333 gives 165 + 82 = 247.
                int64_t left = ((bl[k] * fy + tl[k] * (1000 - fy)) * (1000 - fx)) / 1000000 & 0xFF;
                int64_t right = (fx * (br[k] * fy + tr[k] * (1000 - fy))) / 1000000 & 0xFF;
                out[k] = static_cast<int>(left + right);
            }
            dst[static_cast<int64_t>(i) * dstWidth + j] = join(out);
        }
    }
}

// The mapping of Krv_2DEngineAffine for either pixel width; the blend is the width's own.
template <class Pixel>
int Affine(Pixel* under, Pixel* image, Pixel* out, int width, int height, int angle, int scaleX, int scaleY,
           int offsetX, int offsetY, int keep, int level) {
    if (out == nullptr || width <= 0 || height <= 0) return 0;
    // A scale of zero or less leaves nothing of the image to draw, so the result is the picture
    // under it, or an unchanged out when there is none.
    if (scaleX <= 0 || scaleY <= 0) {
        if (under != nullptr) std::memmove(out, under, static_cast<size_t>(Count(width, height)) * sizeof(Pixel));
        return 0;
    }
    if (image == nullptr) return 0;
    int64_t cs = Krv_2DEngineCos10k(angle), sn = Krv_2DEngineSin10k(angle);
    // The centre splits the picture into whole halves and the loops cover twice each half. With an
    // odd size the last row or column is not written: width 5 gives hw = 2 and columns 0 to 3.
    int hw = width / 2, hh = height / 2;
    if (hh <= 0) return 0;
    bool keepUnder = keep != 0 && under != nullptr;
    for (int i = 0; i < 2 * hh; ++i)
        for (int j = 0; j < 2 * hw; ++j) {
            long at = static_cast<long>(i) * width + j;
            int64_t qx, qy;
            // Works backwards from each destination pixel to its source position, so every pixel
            // visited gets exactly one value. The image is read at other positions than the one
            // being written, so out must not be the image; under is read only at the same index
            // and may be out.
            krv::AffineSource(cs, sn, j - hw - static_cast<int64_t>(offsetX), i - hh - static_cast<int64_t>(offsetY),
                              scaleX, scaleY, qx, qy);
            Pixel v = keepUnder ? under[at] : 0;
            // Positions mapped outside the image keep the default: the picture under it when keep
            // asks for that, otherwise 0.
            if (qx >= -hw && qx < hw && qy >= -hh && qy < hh) {
                Pixel s = image[(hh + qy) * width + hw + qx];
                // Blending depends on level and under alone, so it reads the lower picture even
                // when keep is 0.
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

// The last argument is ignored and sampling is always nearest; Krv_2DEngineResample24 is the
// 32-bit routine that heeds its mode.
void Krv_2DEngineResample(unsigned int* dst, unsigned int* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight, int) {
    ResampleNearest(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

int Krv_2DEngineAffine(unsigned int* under, unsigned int* image, unsigned int* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level) {
    return Affine(under, image, out, width, height, angle, scaleX, scaleY, offsetX, offsetY, keep, level);
}

int Krv_2DEngineAffine(unsigned short* under, unsigned short* image, unsigned short* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level) {
    return Affine(under, image, out, width, height, angle, scaleX, scaleY, offsetX, offsetY, keep, level);
}

// Works as the plain mapping does, but fills uncovered pixels with 0xFFFF instead of 0 when
// nothing under them is kept, and can write an alpha plane in a second pass.
int Krv_2DEngineAffine(unsigned short* under, unsigned short* image, unsigned short* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level,
                       unsigned short alphaLevel, unsigned char* underAlpha, unsigned char* imageAlpha,
                       unsigned char* outAlpha) {
    if (out == nullptr || width <= 0 || height <= 0) return 0;
    size_t n = static_cast<size_t>(Count(width, height));
    if (scaleX <= 0 || scaleY <= 0) {
        if (under != nullptr) std::memmove(out, under, n * sizeof *out);
        if (underAlpha != nullptr && outAlpha != nullptr) std::memmove(outAlpha, underAlpha, n);
        return 0;
    }
    if (image == nullptr) return 0;
    int64_t cs = Krv_2DEngineCos10k(angle), sn = Krv_2DEngineSin10k(angle);
    int hw = width / 2, hh = height / 2;
    if (hh <= 0) return 0;
    bool blend = level > 0 && under != nullptr;
    // Where position (j, i) about the centre takes the image: its index, or -1 outside.
    auto source = [&](int j, int i) -> int64_t {
        int64_t qx, qy;
        krv::AffineSource(cs, sn, j - static_cast<int64_t>(offsetX), i - static_cast<int64_t>(offsetY), scaleX, scaleY,
                          qx, qy);
        // A whole turn keeps the middle line and column in place.
        if (angle == 360) {
            if (i == 0) qy = 0;
            if (j == 0) qx = 0;
        }
        // The same half-open range as the destination loops, so a returned index always lies
        // within width times height.
        if (qx < -hw || qx >= hw || qy < -hh || qy >= hh) return -1;
        return (hh + qy) * width + hw + qx;
    };
    for (int i = -hh; i < hh; ++i)
        for (int j = -hw; j < hw; ++j) {
            int64_t at = static_cast<int64_t>(hh + i) * width + hw + j, from = source(j, i);
            if (from < 0) out[at] = keep != 0 && under != nullptr ? under[at] : 0xFFFF;
            else out[at] = blend ? Krv_2DEngineBlendColor(under[at], image[from], level) : image[from];
        }
    // The alpha plane is optional. The second pass calls source again with the same arguments, so
    // it agrees with the colour pass on which pixels the image covers.
    if (outAlpha == nullptr) return 0;
    int last = alphaLevel;
    for (int i = -hh; i < hh; ++i)
        for (int j = -hw; j < hw; ++j) {
            int64_t at = static_cast<int64_t>(hh + i) * width + hw + j, from = source(j, i);
            int a = imageAlpha != nullptr && from >= 0 ? imageAlpha[from] : 255;
            // Uncovered pixels get alpha 0. Without blending, alphaLevel is first turned into a
            // percentage: 128 gives 12800 / 255 = 50, and an image alpha of 255 becomes 255 * 50 /
            // 100 = 127.
            int v = from < 0 ? 0 : blend ? last : a * ((alphaLevel * 100) / 255) / 100;
            outAlpha[at] = static_cast<unsigned char>(v);
            last = v;
        }
    return 0;
}

int Krv_2DEngineAffine(CKrvGrpBitmap*, CKrvGrpBitmap*, CKrvGrpBitmap*, int, int, int, int, int, int, int) {
    return 0;
}

// A value of 0 in b marks a transparent pixel: a shows through unblended there, whatever the
// level.
int Krv_2DEngineBlendImageEx(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                             int level) {
    if (a == nullptr || b == nullptr || out == nullptr) return KRV_ERR_NO_PICTURE;
    // The size is checked before multiplying because two negative sides would give a positive
    // count.
    for (long i = 0, n = width > 0 && height > 0 ? Count(width, height) : 0; i < n; ++i)
        out[i] = b[i] != 0 ? Krv_2DEngineBlendColor(a[i], b[i], level) : a[i];
    return 0;
}

void Krv_2DEngineResample(unsigned char* dst, unsigned char* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight) {
    ResampleNearest(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
}

// Any mode but 0 selects the bilinear path, even at equal sizes.
void Krv_2DEngineResample(unsigned short* dst, unsigned short* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight, int mode) {
    if (mode == 0) ResampleNearest(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
    else ResampleBilinear(dst, src, srcWidth, srcHeight, dstWidth, dstHeight, Widen, Pack);
}

void Krv_2DEngineResample24(unsigned int* dst, unsigned int* src, int srcWidth, int srcHeight, int dstWidth,
                            int dstHeight, int mode) {
    // Equal sizes take the plain copy, which keeps the alpha byte too. The bilinear scale would
    // not be exactly 1000 for a small picture: width 4 gives 4500 / 4 = 1125 and would shift the
    // pixels.
    if (mode == 0 || (srcWidth == dstWidth && srcHeight == dstHeight))
        ResampleNearest(dst, src, srcWidth, srcHeight, dstWidth, dstHeight);
    else
        ResampleBilinear(dst, src, srcWidth, srcHeight, dstWidth, dstHeight, Bytes, Opaque);
}

// Reverses the order of the rows, so top and bottom change places. The two arrays must be the same
// one, handled by the in-place version, or not overlap at all, as the rows go through memcpy.
void Krv_2DEngineFlipX(unsigned short* src, unsigned short* dst, int width, int height) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) return;
    if (src == dst) {
        Krv_2DEngineFlipX(dst, width, height);
        return;
    }
    for (int i = 0; i < height; ++i)
        std::memcpy(dst + Count(width, i), src + Count(width, height - 1 - i), width * sizeof *dst);
}

// Swaps rows from both ends through one scratch row. An odd height leaves the middle row where it
// is: with 5 rows, 0 swaps with 4 and 1 with 3. If the scratch row cannot be allocated, the
// picture stays as it was.
void Krv_2DEngineFlipX(unsigned short* image, int width, int height) {
    if (image == nullptr || width <= 0 || height <= 0) return;
    size_t row = static_cast<size_t>(width) * sizeof *image;
    auto* scratch = static_cast<unsigned short*>(std::malloc(row));
    if (scratch == nullptr) return;
    for (int i = 0; i < height / 2; ++i) {
        unsigned short* a = image + Count(width, i);
        unsigned short* b = image + Count(width, height - 1 - i);
        std::memcpy(scratch, a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch, row);
    }
    std::free(scratch);
}

void Krv_2DEngineFlipY(unsigned short* src, unsigned short* dst, int width, int height) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) return;
    for (int i = 0; i < height; ++i) {
        unsigned short* in = src + Count(width, i);
        unsigned short* out = dst + Count(width, i);
        // Mirrors each row left to right. std::reverse_copy needs separate ranges, so a row
        // mirrored onto itself goes through std::reverse.
        if (in == out) std::reverse(out, out + width);
        else std::reverse_copy(in, in + width, out);
    }
}

int Krv_2DEngineSetRotationBarH(int width, int height, unsigned short* src, unsigned short* second,
                                unsigned short* dst, int level) {
    int bar = width;
    // The bar narrows to nothing at level 50 and widens again up to 100. For width 200, levels 25
    // and 75 both give 100. Levels up to 0 or above 100 keep the full width and show src.
    if (level > 0 && level < 50) bar = width * (50 - level) / 50;
    else if (level >= 50 && level <= 100) bar = width * (level - 50) / 50;
    if (dst == nullptr) return bar;
    unsigned short* source = src;
    // From level 50 the second picture is shown, mirrored into dst first, so dst needs room for
    // the full width even though the bar is narrower. Without a second picture the source is null
    // and nothing is written.
    if (level >= 50 && level <= 100) {
        Krv_2DEngineFlipY(second, dst, width, height);
        source = second != nullptr ? dst : nullptr;
    }
    // Shrinking in place is safe: every row is read at or after where it is written.
    Krv_2DEngineResample(dst, source, width, height, bar, height, 0);
    return bar;
}

void Krv_2DEngineMultiImage(unsigned short* src, unsigned short* dst, int width, int height, int percentX,
                            int percentY) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 1) return;
    // Both percentages are divisors below, so they are kept at 1 or more.
    percentX = std::max(percentX, 1);
    percentY = std::max(percentY, 1);
    int tileW, phaseX, tileH, phaseY;
    krv::TileOf(percentX, width, tileW, phaseX);
    krv::TileOf(percentY, height, tileH, phaseY);
    for (int i = 0; i < height; ++i) {
        // Turns a position inside the tile back into a source row: at 50 percent, position 10
        // reads (1000 + 50) / 50 = 21. The clamp holds results past the last row, as small
        // percentages can give. The modulo relies on TileOf returning a tile size other than 0.
        int srcRow = std::clamp(((phaseY + i) % tileH * 100 + 50) / percentY, 0, height - 1);
        for (int j = 0; j < width; ++j) {
            int srcCol = std::clamp(((phaseX + j) % tileW * 100 + 50) / percentX, 0, width - 1);
            // Source pixels are read from scattered positions, so dst must be a separate array.
            dst[Count(width, i) + j] = src[Count(width, srcRow) + srcCol];
        }
    }
}

// Divides to the nearest whole number for positive b, with halves going away from zero: 7 over 2
// gives 4 and -7 over 2 gives -4. A zero divisor yields 0.
int Krv_2DEngineRound(int a, int b) {
    if (b == 0) return 0;
    return a < 0 ? (a - b / 2) / b : (a + b / 2) / b;
}
