// Signal helpers in Q16 over caller-owned records: a single-frequency DFT and a radix-2
// FFT (flicker detection), and Butterworth biquads by the bilinear transform (the
// smoothing filters of the AE and AWB modules).
#include <camera3a/AlFix.h>

#include <stddef.h>

namespace {

// Rounds up for other sizes; for the FFT's powers of two it is exact.
uint32_t Log2Of(uint32_t n) {
    uint32_t l = 0;
    while ((1u << l) < n) ++l;
    return l;
}

// K = tan(pi fc / fs), from the angle 16 pi fc / fs divided by 16 for precision.
int32_t Prewarp(int32_t fs, int32_t fc) {
    // Multiplying by 16 pi and dividing afterwards keeps four more bits of a small fc / fs. Both
    // frequencies must share a unit, and fc must stay below fs / 2, where the tangent has its
    // pole.
    int32_t angle = AlFixMul(ALFIX_16PI, AlFixDiv(fc, fs)) / 16;
    return AlFixDiv(AlFixSin(angle), AlFixCos(angle));
}

void SecondOrderDenominator(AlFixIir* iir, int32_t k, int32_t* k2, int32_t* norm) {
    *k2 = AlFixMul(k, k);
    *norm = AlFixDiv(ALFIX_ONE, ALFIX_ONE + AlFixMul(ALFIX_SQRT2, k) + *k2);
    // The feedback terms carry the sign with which AlFixIirLpf adds them, opposite to the usual
    // denominator notation. The callers fill in the lB terms and the gain.
    iir->lA1 = AlFixMul(2 * ALFIX_ONE - 2 * *k2, *norm);
    iir->lA2 = AlFixMul(AlFixMul(ALFIX_SQRT2, k) - *k2 - ALFIX_ONE, *norm);
}

}  // namespace

extern "C" {

// The tables belong to the caller and need count entries each. They are filled only by
// AlFixDftStup, which must run before AlFixDftExec.
void AlFixDftInit(AlFixDft* dft, int32_t* sineTable, int32_t* cosineTable, uint16_t count) {
    dft->lFreq = 0;
    dft->lFs = 0;
    dft->plSin = sineTable;
    dft->plCos = cosineTable;
    dft->lRe = dft->lIm = dft->lMag = 0;
    dft->usNum = count;
}

void AlFixDftStup(AlFixDft* dft, int32_t f, int32_t fs) {
    dft->lFreq = f;
    dft->lFs = fs;
    int32_t cycles = AlFixDiv(f, fs);  // cycles per sample
    for (uint32_t i = 0; i < dft->usNum; ++i) {
        // The product is taken unsigned, so a long table cannot cause undefined signed overflow.
        int32_t angle = AlFixMul(ALFIX_2PI, static_cast<int32_t>(static_cast<uint32_t>(cycles) * i));
        dft->plCos[i] = AlFixCos(angle);
        dft->plSin[i] = AlFixSin(angle);
    }
    dft->lRe = dft->lIm = dft->lMag = 0;
}

int32_t AlFixDftExec(AlFixDft* dft, const int32_t* samples) {
    int32_t re = 0, im = 0;
    for (uint32_t i = 0; i < dft->usNum; ++i) {
        re += AlFixMul(samples[i], dft->plCos[i]);
        im += AlFixMul(samples[i], dft->plSin[i]);
    }
    int32_t sum = re + im;
    dft->lRe = re;
    dft->lIm = im;
    // (re + im)^2 - 2 re im equals re^2 + im^2: for 3 and 4, 49 - 24 = 25 and the magnitude is 5.
    // The sums are not divided by the sample count.
    dft->lMag = AlFixSqrt(AlFixMul(sum, sum) - 2 * AlFixMul(re, im));
    return dft->lMag;
}

void AlFixFftInit(AlFixFft* fft, uint16_t n, void* buffer) {
    // A size that is not a power of two, or is below 8, leaves usNum at 0, which makes
    // AlFixFftExec return at once.
    if (buffer == nullptr || n < 8 || (n & (n - 1)) != 0) {
        fft->usNum = 0;
        fft->plRe = fft->plIm = fft->plMag = fft->plSin = nullptr;
        fft->pusRev = nullptr;
        return;
    }
    // The buffer holds four arrays of n words and then n 16-bit indices, 18 n bytes in all (1,152
    // for n = 64), and must be aligned for int32_t. The input arrays plRe and plIm are not cleared
    // here.
    auto* words = static_cast<int32_t*>(buffer);
    fft->usNum = n;
    fft->plRe = words;
    fft->plIm = words + n;
    fft->plMag = words + 2 * n;
    fft->plSin = words + 3 * n;
    fft->pusRev = reinterpret_cast<uint16_t*>(words + 4 * n);

    int32_t* s = fft->plSin;
    uint32_t quarter = n / 4, half = n / 2;
    for (uint32_t i = 0; i < quarter; ++i)
        s[i] = AlFixSin(static_cast<int32_t>(static_cast<int64_t>(ALFIX_2PI) * i / n));
    s[quarter] = ALFIX_ONE;
    s[n / 8] = 46341;  // sqrt(0.5)
    // Only the first quarter wave is computed. Mirroring and negating it makes the table exactly
    // symmetric, so rounding cannot differ between quarters.
    for (uint32_t i = quarter + 1; i <= half; ++i) s[i] = s[half - i];
    for (uint32_t i = half + 1; i < n; ++i) s[i] = -s[i - half];

    uint32_t bits = Log2Of(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        // Reverses the index bits: for n = 8, 1 becomes 4 and 3 becomes 6.
        for (uint32_t b = 0; b < bits; ++b)
            if (i & (1u << b)) r |= 1u << (bits - 1 - b);
        fft->pusRev[i] = static_cast<uint16_t>(r);
    }
}

void AlFixFftExec(AlFixFft* fft) {
    uint32_t n = fft->usNum;
    if (n == 0) return;
    int32_t* re = fft->plRe;
    int32_t* im = fft->plIm;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t j = fft->pusRev[i];
        // Exchanging only when j > i swaps each pair once; a second swap would undo the first.
        if (j > i) {
            int32_t t = re[i]; re[i] = re[j]; re[j] = t;
            t = im[i]; im[i] = im[j]; im[j] = t;
        }
    }
    // Butterflies run over doubling lengths, in place, so the caller's input is lost.
    for (uint32_t len = 2; len <= n; len <<= 1) {
        uint32_t step = n / len;
        for (uint32_t start = 0; start < n; start += len) {
            for (uint32_t k = 0; k < len / 2; ++k) {
                // Twiddle e^(-j 2 pi k / len).
                int32_t sn = fft->plSin[k * step];
                // The cosine is the sine a quarter turn ahead, so one table serves both; the
                // remainder wraps the index at its end.
                int32_t cs = fft->plSin[(k * step + n / 4) % n];
                uint32_t a = start + k, b = a + len / 2;
                // Both parts of the twiddled value are computed before re[b] and im[b] are
                // overwritten.
                int32_t tr = AlFixMul(cs, re[b]) + AlFixMul(sn, im[b]);
                int32_t ti = AlFixMul(cs, im[b]) - AlFixMul(sn, re[b]);
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    int32_t scale = static_cast<int32_t>(Log2Of(n));
    for (uint32_t k = 0; k < n; ++k) {
        re[k] /= scale;
        if (k != 0) im[k] /= scale;
    }
    fft->plMag[0] = AlFixSqrt(re[0]);
    for (uint32_t k = 1; k < n; ++k)
        fft->plMag[k] = AlFixSqrt(AlFixMul(re[k], re[k]) + AlFixMul(im[k], im[k]));
}

void AlFixIirLpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain) {
    int32_t k2, norm;
    SecondOrderDenominator(iir, Prewarp(fs, fc), &k2, &norm);
    iir->lB0 = iir->lB2 = AlFixMul(k2, norm);
    // Numerator K^2 (1 + z^-1)^2 times norm: unity gain at rest and a zero at fs / 2.
    iir->lB1 = AlFixMul(2 * k2, norm);
    iir->lGain = gain;
}

void AlFixIirHpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain) {
    int32_t k2, norm;
    SecondOrderDenominator(iir, Prewarp(fs, fc), &k2, &norm);
    iir->lB0 = iir->lB2 = norm;
    // Numerator (1 - z^-1)^2 times norm, so a constant input is removed entirely.
    iir->lB1 = -2 * norm;
    iir->lGain = gain;
}

void AlFixIir1LpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain) {
    int32_t k = Prewarp(fs, fc);
    iir->lA1 = AlFixDiv(ALFIX_ONE - k, ALFIX_ONE + k);
    // Zero second-order terms let AlFixIirLpf run this first-order filter unchanged.
    iir->lA2 = 0;
    iir->lB0 = iir->lB1 = AlFixDiv(k, ALFIX_ONE + k);
    iir->lB2 = 0;
    iir->lGain = gain;
}

void AlFixIirLpfSetZreg(const AlFixIir* iir, int32_t* z, int32_t x) {
    // Gives x / (1 - a1 - a2), the state at rest, because a low-pass has b0 + b1 + b2 = 1 - a1 -
    // a2. It does not suit high-pass coefficients, whose sum is 0.
    int32_t ratio = AlFixDiv(iir->lA1 + iir->lA2, iir->lB0 + iir->lB1 + iir->lB2);
    z[0] = z[1] = AlFixMul(x, ALFIX_ONE + ratio);
}

int32_t AlFixIirLpf(const AlFixIir* iir, int32_t* z, int32_t x) {
    // Direct form II: z holds the last two values of w, not past inputs or outputs. The
    // coefficients are only read, so one set can serve several signals, each with its own z.
    int32_t w = x + AlFixMul(iir->lA1, z[0]) + AlFixMul(iir->lA2, z[1]);
    int32_t y = AlFixMul(AlFixMul(iir->lB1, z[0]) + AlFixMul(iir->lB2, z[1]) + AlFixMul(iir->lB0, w),
                         iir->lGain);
    // The older state moves first; in the other order both would hold w.
    z[1] = z[0];
    z[0] = w;
    return y;
}

}  // extern "C"
