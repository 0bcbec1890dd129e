// Gaussian blur and unsharp masking of 16-bit (RGB565) bitmaps with an integer kernel
// in two separable passes. Fed by the bitmap-level blur and sharpen (kl_effects.h).
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

struct KlGaussKernel {
    int max_taps = 51;            // set by the initialiser
    int32_t* weights = nullptr;   // one per tap, engine heap
    int32_t sum = 0;              // of all weights
    int taps = 0;                 // odd; 0 until made
};

// 1, or 0 when the tap count would exceed the maximum or s is not positive.
int KlGaussKernelMake(KlGaussKernel* kernel, float s);
void KlGaussKernelRelease(KlGaussKernel* kernel);
// One output pixel from count pixels step apart, weighted by weights; edge: divide by
// the weights used (left undivided when they sum to 0), else by the kernel's sum.
uint16_t KlGaussSample(const KlGaussKernel* kernel, const uint16_t* first, int count, int step,
                       const int32_t* weights, bool edge);
// One pass along rows (horizontal) or columns; pixels of the key colour (-1 none) keep
// their source value. 0 when a bitmap is missing, the sizes differ or the kernel has
// fewer than 2 taps.
int KlGaussPass(const KlGaussKernel* kernel, KlBitmap* dst, const KlBitmap* src, int32_t key, bool horizontal);
// Makes the kernel for s and blurs the source into a new bitmap (into_new) or back into
// itself; the blurred bitmap, or null when something could not be made.
KlBitmap* KlGaussBlur(KlGaussKernel* kernel, KlBitmap* src, float s, bool into_new, int32_t key);
// A new sharpened bitmap: each channel ((A + 10,000) src - A blurred) / 10,000 with
// A = floor(0.5 + amount x 10,000), clamped to 0..255; null on failure.
KlBitmap* KlUnsharpMask(KlGaussKernel* kernel, KlBitmap* src, float s, double amount, int32_t key);
