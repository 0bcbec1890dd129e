// Effects after decoding: the bitmap-level colour effects and blurs (kl_effects.h) and
// the image object's single effects and their driver KlImage::ApplyEffects, which the
// front-end runs once a codec has delivered the bitmap. Works on the bitmap model.
#include "klimage/kl_effects.h"

#include "klimage/kl_gauss.h"
#include "klimage/kl_image.h"
#include "klimage/kl_rotate.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <algorithm>
#include <cstddef>
#include <array>
#include <cmath>
#include <cstring>

namespace {

uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Runs f(r, g, b) over every palette entry, or over every pixel of a 16-bit bitmap.
template <typename F>
void MapColours(KlBitmap* bitmap, F f) {
    if (!bitmap) return;
    // With a palette, changing the entries recolours the picture and the pixel indices stay as
    // they are. f may leave 0..255, since the results are clamped before they are stored.
    if (bitmap->bit_count <= 8) {
        uint8_t* e = KlBitmapPalette(bitmap);
        for (int i = 0, n = KlBitmapPaletteCount(bitmap); i < n; ++i, e += 4) {
            int r = e[2], g = e[1], b = e[0];
            f(r, g, b);
            e[2] = Clamp255(r);
            e[1] = Clamp255(g);
            e[0] = Clamp255(b);
        }
        return;
    }
    // Other depths are left unchanged, without any report to the caller.
    if (bitmap->bit_count != 16) return;
    for (int y = 0, h = KlBitmapRows(bitmap); y < h; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(KlBitmapRow(bitmap, y));
        for (int x = 0; x < bitmap->width; ++x) {
            uint8_t c[3];
            KlUnpackRgb565(c, p[x]);
            int r = c[2], g = c[1], b = c[0];
            f(r, g, b);
            KlPackRgb565(p + x, Clamp255(r), Clamp255(g), Clamp255(b));
        }
    }
}

// A positive t scales grey into 0..t: t = 245 turns 128 into 122 and white into 245. A negative t
// lifts the dark end instead: t = -100 maps 0 to 100 and 255 to 255. With t = 0 the second branch
// returns grey itself.
int TintChannel(int t, int grey) { return t > 0 ? t * grey / 255 : grey * (t + 255) / 255 - t; }

}  // namespace

void KlBitmapInvert(KlBitmap* bitmap) {
    if (!bitmap) return;
    if (bitmap->bit_count <= 8) {
        uint8_t* e = KlBitmapPalette(bitmap);
        for (int i = 0, n = KlBitmapPaletteCount(bitmap); i < n; ++i, e += 4)
            for (int c = 0; c < 3; ++c) e[c] = static_cast<uint8_t>(~e[c]);
        return;
    }
    // Complementing whole bytes also inverts each RGB565 channel in its own bits, so no unpacking
    // is needed. Any padding inside the row length is flipped too.
    int stride = KlBitmapRowBytes(bitmap, 8);
    for (int y = 0, h = KlBitmapRows(bitmap); y < h; ++y) {
        uint8_t* row = KlBitmapRow(bitmap, y);
        for (int i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
}

void KlBitmapWashout(KlBitmap* bitmap) {
    MapColours(bitmap, [](int& r, int& g, int& b) {
        // Each channel is squeezed into the top eighth of the range: 0 becomes 224 and 255 becomes
        // 224 + 31 = 255.
        r = 224 + (r >> 3);
        g = 224 + (g >> 3);
        b = 224 + (b >> 3);
    });
}

void KlBitmapBlackAndWhite(KlBitmap* bitmap) {
    // The integer division comes first and acts as the threshold: a level of 12799 gives 0 and
    // 12800 gives 1, hence 255. That is grey 128 on the scale KlBitmapGreyscale writes.
    MapColours(bitmap, [](int& r, int& g, int& b) { r = g = b = KlGreyLevel(r, g, b) / 12800 * 255; });
}

void KlBitmapGreyscale(KlBitmap* bitmap) {
    MapColours(bitmap, [](int& r, int& g, int& b) { r = g = b = KlGreyLevel(r, g, b) / 100; });
}

void KlBitmapTint(KlBitmap* bitmap, int tr, int tg, int tb) {
    MapColours(bitmap, [=](int& r, int& g, int& b) {
        // The grey has to be taken before the first assignment, because r, g and b are references
        // and the later channels would otherwise see the tinted red.
        int grey = KlGreyLevel(r, g, b) / 100;
        r = TintChannel(tr, grey);
        g = TintChannel(tg, grey);
        b = TintChannel(tb, grey);
    });
}

// Builds a straight line through the middle value 128, which contrast alone does not move.
// Contrast 100 gives c = 192 and a slope of 256 / 64 = 4, so 96 maps to 0 and 160 to 256, clamped
// to 255. Contrast -100 gives a slope of 0.25. Brightness then shifts the line, 50 by 96 steps.
void KlContrastBrightnessTable(int contrast, int brightness, uint8_t table[256]) {
    int c = KlMulDiv(contrast, 192, 100), b = KlMulDiv(brightness, 192, 100);
    float s = c < 0 ? (c + 256) / 256.0f : 256.0f / (256 - c);
    for (int i = 0; i < 256; ++i) table[i] = Clamp255(b + static_cast<int>((256 - 256 * s) * 0.5f + i * s));
}

namespace {
void ContrastBrightness(KlBitmap* bitmap, int contrast, int brightness) {
    uint8_t t[256];
    KlContrastBrightnessTable(contrast, brightness, t);
    // The channels arrive as byte values, so they index the 256 entries directly.
    MapColours(bitmap, [&](int& r, int& g, int& b) {
        r = t[r];
        g = t[g];
        b = t[b];
    });
}
}  // namespace

void KlBitmapContrastBrightness(KlBitmap* bitmap, int contrast, int brightness) {
    // Within these limits c stays in -192..192, which keeps the divisor 256 - c of the table at 64
    // or more.
    ContrastBrightness(bitmap, std::clamp(contrast, -100, 100), std::clamp(brightness, -100, 100));
}

// ---------------------------------------------------------------- Stack Blur

namespace {

constexpr int kStackMaxRadius = 254;

// The multiplier and shift of each radius: (sum x mul) >> shift is sum / (r + 1)^2 for
// every sum up to 255 (r + 1)^2, the multiplier kept within (256, 512].
struct StackTables {
    uint16_t mul[kStackMaxRadius + 1];
    uint8_t shift[kStackMaxRadius + 1];
    StackTables() {
        for (int r = 0; r <= kStackMaxRadius; ++r) {
            // (r + 1)^2 is the sum of the weights 1, 2 .. r + 1 .. 2, 1; for r = 2 that is 1 + 2 +
            // 3 + 2 + 1 = 9.
            int64_t d = int64_t{r + 1} * (r + 1);
            int s = 0;
            while ((int64_t{1} << s) <= 256 * d) ++s;
            shift[r] = static_cast<uint8_t>(s);
            // The multiplier is rounded up so that a flat white area stays white. For r = 2 the
            // shift is 12 and 4096 / 9 becomes 456: the sum 2295 gives 255, while 455 would give
            // 254.
            mul[r] = static_cast<uint16_t>(((int64_t{1} << s) + d - 1) / d);
        }
    }
};
// Filled by a constructor at program start, so a blur must not be run from another source file's
// static initialiser, where the order is not fixed.
const StackTables kStack;

// One line of n pixels step apart, blurred in place; stack holds (2r + 1) x 3 bytes.
void StackLine(uint16_t* line, int n, int step, int r, uint8_t* stack) {
    // step is 1 along a row and the row length in pixels down a column, so one routine serves both
    // passes.
    auto at = [&](int i) -> uint16_t& { return line[static_cast<std::ptrdiff_t>(i) * step]; };
    auto unpack = [](uint16_t p, uint8_t* c) {
        c[0] = static_cast<uint8_t>((p >> 11) << 3);
        c[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
        c[2] = static_cast<uint8_t>((p & 0x1F) << 3);
    };
    int div = 2 * r + 1, last = n - 1;
    // sum is the weighted total of the window, out the plain total of the centre and the pixels
    // before it, in that of the pixels after it. They are 64 bits wide because sum times the
    // multiplier passes 32 bits at large radii.
    int64_t sum[3] = {0, 0, 0}, in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
    uint8_t c[3];
    unpack(at(0), c);
    // The places before the line's start repeat pixel 0, which is read without a test, so n must
    // be at least 1. For r = 2 it enters with weights 1 + 2 + 3 = 6.
    for (int i = 0; i <= r; ++i) {
        memcpy(stack + 3 * i, c, 3);
        for (int k = 0; k < 3; ++k) {
            sum[k] += c[k] * (i + 1);
            out[k] += c[k];
        }
    }
    for (int i = 1; i <= r; ++i) {
        // Lines shorter than the radius repeat their last pixel here, as the loop below does at
        // the far end.
        unpack(at(std::min(i, last)), c);
        memcpy(stack + 3 * (i + r), c, 3);
        for (int k = 0; k < 3; ++k) {
            sum[k] += c[k] * (r + 1 - i);
            in[k] += c[k];
        }
    }
    // sp is the slot of the window's centre; the stack is used as a ring, so moving on shifts no
    // data.
    int sp = r;
    uint32_t mul = kStack.mul[r];
    int shift = kStack.shift[r];
    for (int x = 0; x < n; ++x) {
        // Read ahead before this pixel is written: the next one in is at x + r + 1.
        unpack(at(std::min(x + r + 1, last)), c);
        KlPackRgb565(&at(x), static_cast<uint8_t>((sum[0] * mul) >> shift),
                     static_cast<uint8_t>((sum[1] * mul) >> shift), static_cast<uint8_t>((sum[2] * mul) >> shift));
        // The oldest pixel lies r slots behind the centre, modulo div: with r = 2 and sp = 2, 2 +
        // 5 - 2 = 5 wraps to slot 0.
        int start = sp + div - r;
        if (start >= div) start -= div;
        uint8_t* old = stack + 3 * start;
        // One step to the right takes one weight from every pixel in out and adds one to every
        // pixel in in. The order matters: out is subtracted while it still holds the oldest pixel,
        // and in is added once it holds the new one.
        for (int k = 0; k < 3; ++k) {
            sum[k] -= out[k];
            out[k] -= old[k];
            old[k] = c[k];
            in[k] += c[k];
            sum[k] += in[k];
        }
        if (++sp >= div) sp = 0;
        uint8_t* cur = stack + 3 * sp;
        // The new centre changes sides, from the pixels whose weight was rising to those whose
        // weight falls.
        for (int k = 0; k < 3; ++k) {
            out[k] += cur[k];
            in[k] -= cur[k];
        }
    }
}

}  // namespace

// Blurs rows first and then columns, the second pass working on the result of the first. Larger
// radii are cut to the table's limit. The one work buffer serves all lines, since StackLine
// refills it at each start; if it cannot be had, the pixels are still untouched.
bool KlBitmapStackBlur(KlBitmap* bitmap, int radius) {
    if (!bitmap || bitmap->bit_count != 16 || radius <= 0) return false;
    int r = std::min(radius, kStackMaxRadius);
    auto* stack = static_cast<uint8_t*>(KlHeapAlloc((2 * r + 1) * 3));
    if (!stack) return false;
    int w = bitmap->width, h = KlBitmapRows(bitmap), stride = KlBitmapRowBytes(bitmap, 8) / 2;
    auto* pixels = reinterpret_cast<uint16_t*>(KlBitmapPixels(bitmap));
    for (int y = 0; y < h; ++y) StackLine(pixels + static_cast<size_t>(y) * stride, w, 1, r, stack);
    for (int x = 0; x < w; ++x) StackLine(pixels + x, h, stride, r, stack);
    KlHeapFree(stack);
    return true;
}

// ---------------------------------------------------------------- Gaussian levels

namespace {
// Level 0..100 to a standard deviation of 0..4; level 0 means no change, since the
// kernel cannot be formed for a deviation of 0.
bool LevelToDeviation(KlBitmap* bitmap, int level, float* s) {
    // Palette indices cannot be averaged like colours, so bitmaps of 8 bits or less are refused.
    if (!bitmap || bitmap->bit_count <= 8) return false;
    *s = std::clamp(level, 0, 100) * 4 / 100.0f;
    return true;
}
}  // namespace

bool KlBitmapBlurLevel(KlBitmap* bitmap, int level) {
    float s;
    if (!LevelToDeviation(bitmap, level, &s)) return false;
    // Level 0 counts as success and returns before a kernel is made; level 25 gives a deviation of
    // 1.
    if (s <= 0) return true;
    KlGaussKernel kernel;
    bool ok = KlGaussBlur(&kernel, bitmap, s, false, -1) != nullptr;
    KlGaussKernelRelease(&kernel);
    return ok;
}

bool KlBitmapSharpenLevel(KlBitmap* bitmap, int level) {
    float s;
    if (!LevelToDeviation(bitmap, level, &s)) return false;
    if (s <= 0) return true;
    KlGaussKernel kernel;
    KlBitmap* sharp = KlUnsharpMask(&kernel, bitmap, s, 1.0, -1);
    // The kernel is released before the result is tested, so the failure path frees it as well.
    KlGaussKernelRelease(&kernel);
    if (!sharp) return false;
    // The sharpened pixels are copied back so that the caller's bitmap block stays the same. This
    // needs sharp to have the same row length and number of rows.
    memcpy(KlBitmapPixels(bitmap), KlBitmapPixels(sharp),
           static_cast<size_t>(KlBitmapRowBytes(bitmap, 8)) * KlBitmapRows(bitmap));
    KlHeapFree(sharp);
    return true;
}

// ---------------------------------------------------------------- shadow

namespace {

// The direction is the one in which the picture emerges: kLeftToRight is darkest at its left edge
// and fades toward the right.
enum Ramp { kSolid, kLeftToRight, kRightToLeft, kTopToBottom, kBottomToTop };

// Right and bottom are exclusive. An area may be empty or reach outside the bitmap, since it is
// only consulted for pixels that lie within it.
struct Area {
    int left, top, right, bottom;
    Ramp ramp;
};

// Alpha of one point of an area: solid strips a0, the bands ramp across their width
// toward the picture's inside, with a 2 x 2 dither on top.
int AreaAlpha(const Area& a, int x, int y, int a0) {
    int k, along, width;
    switch (a.ramp) {
    case kSolid:
        return a0 + ((y - a.top) & 1 ? 2 : 0) + ((x - a.left) & 1 ? 1 : 0);
    case kLeftToRight: case kRightToLeft:
        k = x - a.left; along = y - a.top; width = a.right - a.left; break;
    default:
        k = y - a.top; along = x - a.left; width = a.bottom - a.top; break;
    }
    // The dither adds 0 to 3 in a 2 x 2 pattern, which breaks up visible steps in the ramp. The
    // rising ramps aim at 252 so that 252 + 3 does not pass 255.
    int dither = (k & 1 ? 2 : 0) + (along & 1 ? 1 : 0);
    if (a.ramp == kLeftToRight || a.ramp == kTopToBottom) return a0 + KlMulDiv(k, 252 - a0, width) + dither;
    int top = a.ramp == kRightToLeft ? 255 : 252;
    // k + 1 makes the outermost line start exactly at a0: with a0 = 127 and width 5, k = 4 gives
    // 127 and k = 0 gives 127 + 4 * 125 / 5 = 227 for a top of 252, before the dither. Subtracting
    // the dither can go below 0 when a0 is small, and the caller clamps that.
    return a0 + KlMulDiv(width - (k + 1), top - a0, width) - dither;
}

}  // namespace

void KlBitmapShadow(KlBitmap* bitmap, int32_t colour, int t, int s, int angle, int d) {
    if (!bitmap || bitmap->bit_count != 16 || t >= 100 || (s == 0 && d == 0) || s < 0 || d < 0) return;
    int W = bitmap->width, H = KlBitmapRows(bitmap);
    // t is a percentage of transparency, a0 the share of the picture left at the darkest point: t
    // = 50 gives 127.
    int a0 = static_cast<int>(t * 2.55);
    double rad = KlDegToRad(angle);
    double sn = std::fabs(KlSin(rad)), cs = std::fabs(KlCos(rad));
    // The distance splits into solid strips of u rows and v columns, the size into ramps. With
    // angle 45, s = 10 and d = 10, u, v, w and B are 7 and A and b are 1: the bands next to the
    // strips are 7 + 1 = 8 deep, the opposite ones 1.
    int u = static_cast<int>(sn * d), v = static_cast<int>(cs * d);
    int w = static_cast<int>(sn * s), A = (s - w) / 2, B = static_cast<int>(cs * s), b = (s - B) / 2;
    // The remainder of a negative number is negative in C++, so a full turn is added: -45 becomes
    // 315.
    int turn = ((angle % 360) + 360) % 360;
    Area areas[6];
    int n = 0;
    // Without a distance there are no solid strips, just bands of half the size. The guard at the
    // top ensures that s is not 0 here.
    if (d == 0) {
        int half = s / 2;
        areas[n++] = {0, 0, half, H, kLeftToRight};
        areas[n++] = {0, 0, W, half, kTopToBottom};
        areas[n++] = {W - half, 0, W, H, kRightToLeft};
    } else if (turn >= 270) {
        // The quadrant chooses the two sides with solid strips: top and right from 270, top and
        // left from 180, bottom and right below 90, bottom and left otherwise. The four ramps
        // frame the rectangle that remains.
        areas[n++] = {0, 0, W, u, kSolid};
        areas[n++] = {W - v, 0, W, H, kSolid};
        areas[n++] = {0, u, b, H, kLeftToRight};
        areas[n++] = {W - v - B - b, u, W - v, H, kRightToLeft};
        areas[n++] = {0, u, W - v, u + w + A, kTopToBottom};
        areas[n++] = {0, H - A, W - v, H, kBottomToTop};
    } else if (turn >= 180) {
        areas[n++] = {0, 0, W, u, kSolid};
        areas[n++] = {0, 0, v, H, kSolid};
        areas[n++] = {v, u, v + B + b, H, kLeftToRight};
        areas[n++] = {W - b, u, W, H, kRightToLeft};
        areas[n++] = {v, u, W, u + w + A, kTopToBottom};
        areas[n++] = {v, H - A, W, H, kBottomToTop};
    } else if (turn < 90) {
        areas[n++] = {0, H - u, W, H, kSolid};
        areas[n++] = {W - v, 0, W, H, kSolid};
        areas[n++] = {0, 0, b, H - u, kLeftToRight};
        areas[n++] = {W - v - B - b, 0, W - v, H - u, kRightToLeft};
        areas[n++] = {0, 0, W - v, A, kTopToBottom};
        areas[n++] = {0, H - u - w - A, W - v, H - u, kBottomToTop};
    } else {
        areas[n++] = {0, H - u, W, H, kSolid};
        areas[n++] = {0, 0, v, H, kSolid};
        areas[n++] = {v, 0, v + B + b, H - u, kLeftToRight};
        areas[n++] = {W - b, 0, W, H - u, kRightToLeft};
        areas[n++] = {v, 0, W, A, kTopToBottom};
        areas[n++] = {v, H - u - w - A, W, H - u, kBottomToTop};
    }
    uint16_t shade = KlColourTo565(static_cast<uint32_t>(colour));
    // The blend runs in the channels' own ranges of 0..31 and 0..63, without widening to 8 bits:
    // alpha 127 over red 31 with a black shade gives 3937 / 255 = 15.
    int sr = shade >> 11, sg = (shade >> 5) & 0x3F, sb = shade & 0x1F;
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(KlBitmapRow(bitmap, y));
        for (int x = 0; x < W; ++x) {
            // Where areas overlap (the corners), the darkest wins, so a corner ramps
            // in both directions.
            int alpha = 255;
            for (int i = 0; i < n; ++i) {
                const Area& a = areas[i];
                if (x < a.left || x >= a.right || y < a.top || y >= a.bottom) continue;
                alpha = std::min(alpha, AreaAlpha(a, x, y, a0));
            }
            alpha = std::clamp(alpha, 0, 255);
            // The alpha is the share of the picture that shows through.
            if (alpha == 255) continue;
            uint16_t p = row[x];
            int r = (alpha * (p >> 11) + (255 - alpha) * sr) / 255;
            int g = (alpha * ((p >> 5) & 0x3F) + (255 - alpha) * sg) / 255;
            int bl = (alpha * (p & 0x1F) + (255 - alpha) * sb) / 255;
            row[x] = static_cast<uint16_t>(r << 11 | g << 5 | bl);
        }
    }
}

// ---------------------------------------------------------------- the image's effects

namespace {

// The size a crop gives, or false when it cannot be held (the image keeps 16-bit sides).
bool CropGeometry(int width, int height, double left, double right, double top, double bottom,
                  int* x0, int* y0, int* nw, int* nh) {
    // The edges are fractions of the side, and negative ones add a margin: width 200 with left
    // -0.25 and right 0 gives w = 250 and x = -50.
    double w = width * (1 - (left + right)), h = height * (1 - (top + bottom));
    double x = width * left, y = height * top;
    // The limits are checked before the casts, since converting an out-of-range double to int is
    // undefined. Written as a negated test, it also rejects NaN.
    if (!(w < 0x8000 && h < 0x8000 && std::fabs(x) < 0x40000000 && std::fabs(y) < 0x40000000)) return false;
    *x0 = static_cast<int>(x);
    *y0 = static_cast<int>(y);
    *nw = static_cast<int>(w);
    *nh = static_cast<int>(h);
    return *nw > 0 && *nh > 0;
}

void SetIndex(uint8_t* row, int x, int bits, int v) {
    if (bits == 8) {
        row[x] = static_cast<uint8_t>(v);
    } else if (bits == 4) {
        // The left pixel of a byte sits in its high bits: x = 3 at 4 bits is the low half of byte
        // 1. Any depth other than 8 and 4 is handled as 1 bit.
        int shift = x % 2 ? 0 : 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0x0F << shift)) | (v & 0x0F) << shift);
    } else {
        int bit = 7 - x % 8;
        row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1 << bit)) | (v & 1) << bit);
    }
}

// dst(x, y) = src(x + x0, y + y0) where that lies in src; dst was cleared. 1, 4, 8 bits.
void CopyShifted(KlBitmap* dst, const KlBitmap* src, int x0, int y0) {
    int bits = src->bit_count;
    // Limits the copy to columns present in both bitmaps: with x0 = -50, a source 200 wide and dst
    // 250 wide, it fills 50..249. Both bitmaps must have the same depth, as only the source's is
    // read.
    int xa = std::max(0, -x0), xb = std::min(dst->width, src->width - x0);
    int ya = std::max(0, -y0), yb = std::min(KlBitmapRows(dst), KlBitmapRows(src) - y0);
    for (int y = ya; y < yb; ++y) {
        const uint8_t* s = KlBitmapRow(src, y + y0);
        uint8_t* d = KlBitmapRow(dst, y);
        if (bits == 8) {
            if (xb > xa) memcpy(d + xa, s + xa + x0, static_cast<size_t>(xb - xa));
            continue;
        }
        for (int x = xa; x < xb; ++x) SetIndex(d, x, bits, KlBitmapIndexAt(s, x + x0, bits));
    }
}

KlBitmap* CroppedMask(const KlBitmap* mask, int x0, int y0, int nw, int nh) {
    KlBitmap* out = KlMaskCreate(nw, nh, false);
    if (out) CopyShifted(out, mask, x0, y0);
    return out;
}

}  // namespace

// The new bitmap and mask are completed before the old ones are replaced, so a failure leaves the
// picture as it was and reports through status. A crop that leaves nothing, or that keeps both
// sizes, returns true and changes nothing.
bool KlImage::Crop(double left, double right, double top, double bottom) {
    status = kKlStatusOk;
    if (!bitmap) return false;
    bool extending = left < 0 || right < 0 || top < 0 || bottom < 0;
    double wr = 1 - (left + right), hr = 1 - (top + bottom);
    if (wr <= 0 || hr <= 0 || (wr == 1 && hr == 1)) return true;
    int x0, y0, nw, nh;
    int ow = bitmap->width, oh = KlBitmapRows(bitmap);
    if (!CropGeometry(ow, oh, left, right, top, bottom, &x0, &y0, &nw, &nh)) {
        status = kKlStatusNoMemory;
        return false;
    }
    bool palette = bitmap->bit_count <= 8;
    KlBitmap* out = KlBitmapCreateEngine(nw, nh, palette ? bitmap->bit_count : 16);
    KlBitmap* new_mask = nullptr;
    bool mask_ok = true;
    if (out && mask) {
        new_mask = CroppedMask(mask, x0, y0, nw, nh);
        mask_ok = new_mask != nullptr;
    } else if (out && extending) {
        // A picture that grows needs a mask to tell its margins from its content: the old
        // picture's area becomes 255 and the margins keep the cleared value.
        new_mask = KlMaskCreate(nw, nh, false);
        mask_ok = new_mask != nullptr;
        if (new_mask) {
            int xa = std::max(0, -x0), xb = std::min(nw, ow - x0);
            int ya = std::max(0, -y0), yb = std::min(nh, oh - y0);
            for (int y = ya; y < yb; ++y)
                if (xb > xa) memset(KlBitmapRow(new_mask, y) + xa, 255, static_cast<size_t>(xb - xa));
        }
    }
    // Only out can need freeing here, because new_mask is null whenever this branch is taken.
    if (!out || !mask_ok) {
        KlHeapFree(out);
        status = kKlStatusNoMemory;
        return false;
    }
    if (palette) {
        memcpy(KlBitmapPalette(out), KlBitmapPalette(bitmap), static_cast<size_t>(KlBitmapPaletteCount(bitmap)) * 4);
        out->colours_used = bitmap->colours_used;
        // Clearing gives the margins index 0, and CopyShifted writes only where old pixels exist.
        memset(KlBitmapPixels(out), 0, static_cast<size_t>(KlBitmapRowBytes(out, 8)) * nh);
        CopyShifted(out, bitmap, x0, y0);
    } else {
        if (extending) KlBitmapFill(out, 0xFFFFFF, 255);
        // A negative offset moves the destination start, a positive one the source start. The
        // width may pass the new edge: ow = 200, x0 = -50 and nw = 150 asks for 150 columns from
        // column 50, so this depends on KlBitmapCopyRect clipping.
        KlBitmapCopyRect(out, std::max(-x0, 0), std::max(-y0, 0), bitmap, std::max(x0, 0), std::max(y0, 0),
                         std::min(ow, nw), std::min(oh, nh));
    }
    SetBitmap(out);
    // new_mask is null only if there was no mask and no margin was added, so no existing mask is
    // lost.
    SetMask(new_mask);
    return true;
}

bool KlImage::SetOpacity(int percent) {
    if (!bitmap) return false;
    if (!mask) {
        if (percent == 0) return true;
        mask = KlMaskCreate(bitmap->width, KlBitmapRows(bitmap), true);
        if (!mask) return false;
        flags &= static_cast<uint8_t>(~4);
    }
    if (percent >= 0) {
        // percent works as transparency: 25 gives 75 * 255 / 100 = 191, and 100 or more gives 0.
        // The factor is multiplied into the mask, so repeated calls add up: 191 becomes 143 the
        // second time. A negative percent leaves the values alone.
        int a = percent > 100 ? 0 : (100 - percent) * 255 / 100;
        if (a != 255) {
            uint8_t* m = KlBitmapPixels(mask);
            // The mask is walked as one run of width times rows bytes, which relies on its rows
            // having no padding.
            size_t n = static_cast<size_t>(mask->width) * KlBitmapRows(mask);
            for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(KlMulDiv(m[i], a, 255));
        }
    }
    if (mask->colours_important & kKlMaskCreated) mask->colours_important |= 2;
    return true;
}

bool KlImage::SetTransparentColour(int32_t colour, int value) {
    if (!bitmap || colour == -1) return true;
    int bits = bitmap->bit_count;
    int key;
    if (bits > 8) {
        key = colour < 0 ? 0 : KlColourTo565(static_cast<uint32_t>(colour));
    } else if (colour < 0) {
        // A negative colour names a palette index in its low bits: -2 means 14 at 4 bits and 254
        // at 8 bits.
        key = colour & ((1 << bits) - 1);
    } else {
        // A colour the palette does not hold marks nothing.
        key = -1;
        const uint8_t* e = KlBitmapPalette(bitmap);
        for (int i = 0, n = KlBitmapPaletteCount(bitmap); i < n; ++i, e += 4)
            if (e[2] == (colour & 0xFF) && e[1] == ((colour >> 8) & 0xFF) && e[0] == ((colour >> 16) & 0xFF)) {
                // The first matching entry wins; pixels that use a later duplicate of the colour
                // are not marked.
                key = i;
                break;
            }
    }
    if (!mask) {
        mask = KlMaskCreate(bitmap->width, KlBitmapRows(bitmap), true);
        if (!mask) {
            status = kKlStatusNoMemory;
            return false;
        }
        flags &= static_cast<uint8_t>(~4);
    }
    // This test comes after the mask is made, so a colour that is not found still leaves the image
    // with a mask.
    if (key < 0) return true;
    int w = std::min(bitmap->width, mask->width), h = std::min(KlBitmapRows(bitmap), KlBitmapRows(mask));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = KlBitmapRow(bitmap, y);
        uint8_t* m = KlBitmapRow(mask, y);
        for (int x = 0; x < w; ++x) {
            // 16-bit pixels are compared after the colour was reduced to RGB565, so shades that
            // differ only in the dropped bits match as well. Other deep formats yield -2, which
            // equals no key.
            int p = bits == 16 ? reinterpret_cast<const uint16_t*>(row)[x] : bits <= 8 ? KlBitmapIndexAt(row, x, bits) : -2;
            if (p == key) m[x] = static_cast<uint8_t>(value);
        }
    }
    return true;
}

void KlImage::AdjustContrastBrightness(int contrast, int brightness) {
    ContrastBrightness(bitmap, contrast, brightness);
}

// These forwarders need no test for a missing bitmap, because the functions they call return at
// once on null. Blur drops the result, so a bitmap that is not 16-bit simply stays as it is.
void KlImage::Blur(int radius) { KlBitmapStackBlur(bitmap, radius); }
void KlImage::Invert() { KlBitmapInvert(bitmap); }
void KlImage::BlackAndWhite() { KlBitmapBlackAndWhite(bitmap); }
void KlImage::Greyscale() { KlBitmapGreyscale(bitmap); }
void KlImage::Washout() { KlBitmapWashout(bitmap); }
void KlImage::Tint(int red, int green, int blue) { KlBitmapTint(bitmap, red, green, blue); }

void KlImage::Flip(bool top_to_bottom, bool left_to_right) {
    // The mask is turned together with the picture, otherwise its transparent areas would cover
    // the wrong pixels.
    if (mask) KlBitmapFlip(mask, top_to_bottom, left_to_right);
    if (bitmap) KlBitmapFlip(bitmap, top_to_bottom, left_to_right);
}

// Applies the requested effects in a fixed order and returns true even if one of them fails; a
// failed crop shows only in status. Cropping comes first so that the rest work on the final size,
// and the shadow last so that a flip does not turn its direction.
bool KlImage::ApplyEffects(const KlImageEffects* e, bool skip_crop) {
    if (!bitmap) return false;
    if (!e) return true;
    // The array is ordered left, top, right, bottom, while Crop takes left, right, top, bottom.
    if ((e->flags & kKlEffectCrop) && !skip_crop) Crop(e->crop[0], e->crop[2], e->crop[1], e->crop[3]);
    if (e->flags & kKlEffectOpacity) SetOpacity(e->opacity);
    else if (e->flags & kKlEffectTransparent) SetTransparentColour(e->transparent_colour, 0);
    if (e->flags2 & (kKlEffect2Contrast | kKlEffect2Brightness))
        AdjustContrastBrightness(e->flags2 & kKlEffect2Contrast ? e->contrast : 0,
                                 e->flags2 & kKlEffect2Brightness ? e->brightness : 0);
    if (e->flags2 & kKlEffect2Blur) Blur(e->blur_radius);
    // Red is the low byte. The sign selects TintChannel's branch: an inverse tint of 0x0000FF
    // passes -255, 0, 0, which sets red to 255 and leaves green and blue at the grey value.
    auto bytes = [](int32_t c, int sign) { return std::array<int, 3>{sign * (c & 0xFF), sign * ((c >> 8) & 0xFF), sign * ((c >> 16) & 0xFF)}; };
    // At most one colour effect runs, the first that is set in this order. A tint of 0 counts as
    // none.
    if (e->flags & kKlEffectInvert) Invert();
    else if (e->flags & kKlEffectBlackWhite) BlackAndWhite();
    else if (e->flags & kKlEffectGreyscale) Greyscale();
    else if (e->flags & kKlEffectWashout) Washout();
    else if (e->flags2 & kKlEffect2Sepia) Tint(245, 228, 208);
    else if (e->tint) { auto t = bytes(e->tint, 1); Tint(t[0], t[1], t[2]); }
    else if (e->inverse_tint) { auto t = bytes(e->inverse_tint, -1); Tint(t[0], t[1], t[2]); }
    if (e->flags2 & (kKlEffect2Flip | kKlEffect2Mirror))
        Flip(e->flags2 & kKlEffect2Flip, e->flags2 & kKlEffect2Mirror);
    if (e->flags2 & kKlEffect2Shadow)
        KlBitmapShadow(bitmap, e->shadow_colour, e->shadow_transparency, e->shadow_size, e->shadow_angle,
                       e->shadow_distance);
    return true;
}
