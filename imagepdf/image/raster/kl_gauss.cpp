// Gaussian blur and unsharp masking (see kl_gauss.h): an integer kernel of up to 51
// taps whose outermost weights are near 1, applied along rows then columns with the
// windows cut at the line ends. Fed by the bitmap-level blur and sharpen.
#include "klimage/kl_gauss.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace {

uint16_t* Pixels16(const KlBitmap* b) { return reinterpret_cast<uint16_t*>(KlBitmapPixels(b)); }

// The value -1 stands for "no key" and passes through unchanged, so callers test the result with
// >= 0 before comparing pixels.
int32_t KeyPixel(int32_t key) {
    if (key == -1) return -1;
    return KlColourTo565(static_cast<uint32_t>(key));
}

}  // namespace

// With s = 1, n is 6, so there are 7 taps and h is 3. The peak is exp(9 / 2), about 90, and the
// weights come out as 1, 12, 55, 90, 55, 12, 1 with sum 226. The old kernel is released first, so
// k->weights must be null or a heap block on entry, and after a failure taps is 0, which
// KlGaussPass refuses.
int KlGaussKernelMake(KlGaussKernel* k, float s) {
    KlGaussKernelRelease(k);
    // Written as a negation so that a NaN is turned away together with zero and negative values.
    if (!(s > 0)) return 0;
    int n = static_cast<int>(std::floor(5 * s + 1.5));
    if (n > k->max_taps) return 0;
    // Setting the low bit makes the count odd, so one weight sits in the middle: 6 and 7 both give
    // 7 taps and h = 3.
    int taps = n | 1, h = n / 2;
    auto* w = static_cast<int32_t*>(KlHeapAlloc(static_cast<int>(sizeof(int32_t)) * taps));
    if (!w) return 0;
    double d = 2.0 * s * s;
    double peak = KlExp(h * h / d);
    int32_t sum;
    // The bound keeps the sum of the weights below 2^30 and so inside int32_t; an infinite peak
    // fails the comparison and takes the identity branch too.
    if (!(peak < 0x3FFFFFFF / taps)) {
        // Below a deviation of about 0.13 the centre weight outgrows 32 bits while the
        // sides stay 1: every output would equal its input, which the identity gives.
        for (int j = 0; j < taps; ++j) w[j] = j == h ? 1 : 0;
        sum = 1;
    } else {
        w[h] = static_cast<int32_t>(std::floor(peak + 0.5));
        sum = w[h];
        for (int j = 1; j <= h; ++j) {
            w[h - j] = w[h + j] = static_cast<int32_t>(std::floor(KlExp(-(j * j) / d) * peak + 0.5));
            sum += 2 * w[h + j];
        }
    }
    k->weights = w;
    k->sum = sum;
    k->taps = taps;
    return 1;
}

void KlGaussKernelRelease(KlGaussKernel* k) {
    KlHeapFree(k->weights);
    k->weights = nullptr;
    k->sum = 0;
    k->taps = 0;
}

// A cut window divides by the weights it used, which keeps flat areas flat. With weights 90, 55
// and 12 (157 of 226) a channel of 200 stays 200, while dividing by the full sum would darken it
// to 138.
uint16_t KlGaussSample(const KlGaussKernel* k, const uint16_t* first, int count, int step,
                       const int32_t* weights, bool edge) {
    int64_t sum[3] = {0, 0, 0}, used = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t c[3];
        KlUnpackRgb565(c, first[static_cast<std::ptrdiff_t>(i) * step]);
        for (int j = 0; j < 3; ++j) sum[j] += int64_t{weights[i]} * c[j];
        used += weights[i];
    }
    int64_t div = edge ? used : k->sum;
    if (div != 0)
        for (int64_t& v : sum) v /= div;
    uint16_t p;
    KlPackBgr565(&p, static_cast<uint8_t>(std::min<int64_t>(sum[0], 255)), static_cast<uint8_t>(std::min<int64_t>(sum[1], 255)),
                 static_cast<uint8_t>(std::min<int64_t>(sum[2], 255)));
    return p;
}

// The passes need separate bitmaps: a window reads source pixels on both sides, and writing in
// place would feed it values that are already blurred. Strides are counted in 16-bit pixels.
int KlGaussPass(const KlGaussKernel* k, KlBitmap* dst, const KlBitmap* src, int32_t key, bool horizontal) {
    if (!k || !dst || !src || k->taps < 2 || !k->weights) return 0;
    if (dst->bit_count != 16 || src->bit_count != 16 || dst->width != src->width || KlBitmapRows(dst) != KlBitmapRows(src)) return 0;
    int w = src->width, h = KlBitmapRows(src);
    int sstride = KlBitmapRowBytes(src, 8) / 2, dstride = KlBitmapRowBytes(dst, 8) / 2;
    int lines = horizontal ? h : w, len = horizontal ? w : h;
    int sstep = horizontal ? 1 : sstride, dstep = horizontal ? 1 : dstride;
    int half = k->taps / 2, r = std::min(len / 2, half);
    // A line shorter than the kernel uses its centre 2r + 1 taps, divided by what it used.
    const int32_t* centre = k->weights + half;
    bool whole = r == half;
    int32_t kpk = key == -1 ? -1 : KeyPixel(key);
    const uint16_t* spix = Pixels16(src);
    uint16_t* dpix = Pixels16(dst);
    for (int l = 0; l < lines; ++l) {
        const uint16_t* s = spix + (horizontal ? static_cast<size_t>(l) * sstride : static_cast<size_t>(l));
        uint16_t* d = dpix + (horizontal ? static_cast<size_t>(l) * dstride : static_cast<size_t>(l));
        for (int j = 0; j < len; ++j) {
            // The first and last r outputs take r + (distance from their end) pixels: the
            // window cut at the line's end and one short on the inside.
            int from = j - r, to = j + r;
            // With r = 3 and len = 10, output 0 reads pixels 0 to 2, output 2 reads 0 to 4, output
            // 3 reads the full 0 to 6, and output 7 reads 5 to 9.
            if (j < r) from = 0, to = j + r - 1;
            else if (j > len - 1 - r) from = j - r + 1, to = len - 1;
            bool edge = j < r || j > len - 1 - r || !whole;
            const uint16_t* sp = s + static_cast<std::ptrdiff_t>(from) * sstep;
            // The offset from - j lines the centre weight up with pixel j, whatever part of the
            // window is left.
            uint16_t out = KlGaussSample(k, sp, to - from + 1, sstep, centre + (from - j), edge);
            uint16_t here = s[static_cast<std::ptrdiff_t>(j) * sstep];
            d[static_cast<std::ptrdiff_t>(j) * dstep] = kpk >= 0 && here == kpk ? here : out;
        }
    }
    return 1;
}

// The second pass reads from work alone, so it may write straight over src when into_new is false.
// The caller then gets src itself back, otherwise a new bitmap to free.
KlBitmap* KlGaussBlur(KlGaussKernel* k, KlBitmap* src, float s, bool into_new, int32_t key) {
    if (!src || src->bit_count != 16 || !KlGaussKernelMake(k, s)) return nullptr;
    int w = src->width, h = KlBitmapRows(src);
    KlBitmap* work = KlBitmapCreateEngine(w, h, 16);
    KlBitmap* out = into_new ? KlBitmapCreateEngine(w, h, 16) : src;
    if (!work || !out) {
        KlHeapFree(work);
        if (into_new) KlHeapFree(out);
        return nullptr;
    }
    KlGaussPass(k, work, src, key, true);
    KlGaussPass(k, out, work, key, false);
    KlHeapFree(work);
    return out;
}

// Each channel becomes o + amount * (o - b), computed in ten-thousandths. With amount 0.5, o = 200
// and b = 180 the result is (15000 * 200 - 5000 * 180) / 10000 = 210. The result overwrites the
// blurred copy and src stays as it was.
KlBitmap* KlUnsharpMask(KlGaussKernel* k, KlBitmap* src, float s, double amount, int32_t key) {
    KlBitmap* blurred = KlGaussBlur(k, src, s, true, key);
    if (!blurred) return nullptr;
    int64_t a = static_cast<int64_t>(std::floor(0.5 + amount * 10000));
    int32_t kp = KeyPixel(key);
    int w = src->width, h = KlBitmapRows(src);
    int sstride = KlBitmapRowBytes(src, 8) / 2, bstride = KlBitmapRowBytes(blurred, 8) / 2;
    for (int y = 0; y < h; ++y) {
        const uint16_t* sp = Pixels16(src) + static_cast<size_t>(y) * sstride;
        uint16_t* bp = Pixels16(blurred) + static_cast<size_t>(y) * bstride;
        for (int x = 0; x < w; ++x) {
            // Skipping is enough here, because both blur passes copied the key pixels unchanged
            // into the blurred bitmap.
            if (kp >= 0 && sp[x] == kp) continue;
            uint8_t o[3], b[3], c[3];
            KlUnpackRgb565(o, sp[x]);
            KlUnpackRgb565(b, bp[x]);
            for (int i = 0; i < 3; ++i) {
                int64_t v = ((a + 10000) * o[i] - a * b[i]) / 10000;
                c[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            KlPackBgr565(bp + x, c[0], c[1], c[2]);
        }
    }
    return blurred;
}
