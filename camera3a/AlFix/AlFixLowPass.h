// A second-order Butterworth low-pass over one value that the 3A modules smooth from
// frame to frame (chromaticity, brightness, level range). It starts at rest on its first
// input; its output gain makes up the Q16 coefficients' miss of unity gain at rest (some
// 0.15 % at 0.5 Hz of 30 Hz), and values go through it scaled down by `shift` bits
// because a slow filter's states run near x / (1 - a1 - a2), some 90 times its input.
#pragma once

#include <camera3a/AlFix.h>

struct AlFixLowPass {
    AlFixIir tIir;
    int32_t alZ[2];
    uint32_t ulPrimed;
};

inline void AlFixLowPassDesign(AlFixIir* iir, int32_t fs, int32_t fc) {
    AlFixIirLpfSetCoef(iir, fs, fc, ALFIX_ONE);
    iir->lGain = AlFixDiv(ALFIX_ONE - iir->lA1 - iir->lA2, iir->lB0 + iir->lB1 + iir->lB2);
}

inline void AlFixLowPassRest(const AlFixIir* iir, int32_t* z, int32_t x, int shift) {
    z[0] = z[1] = AlFixDiv(x >> shift, ALFIX_ONE - iir->lA1 - iir->lA2);
}

inline int32_t AlFixLowPassStep(const AlFixIir* iir, int32_t* z, int32_t x, int shift) {
    return static_cast<int32_t>(static_cast<uint32_t>(AlFixIirLpf(iir, z, x >> shift)) << shift);
}
