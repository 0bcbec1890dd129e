/* Fixed-point arithmetic of the 3A algorithms: Q16.16 signed values (0x10000 = 1.0)
 * unless a function says otherwise, integer wrap-around modulo 2^32 unless a saturation
 * is stated. Also the signal helpers (matrices, linear systems, spline, DFT, FFT, IIR)
 * over caller-owned records, and a block FIFO exported for the camera layer. */
#ifndef CAMERA3A_ALFIX_H
#define CAMERA3A_ALFIX_H

#include <camera3a/AlUtil.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Q16 constants. */
#define ALFIX_ONE 0x10000
#define ALFIX_PI_2 102943
#define ALFIX_PI 205887
#define ALFIX_3PI_2 308830
#define ALFIX_2PI 411774
#define ALFIX_4_PI 83443
#define ALFIX_INV_LN2 94548
#define ALFIX_LOG10_2 19728
#define ALFIX_SQRT2 92681
#define ALFIX_16PI 3294198
#define ALFIX_PI_4_Q24 13176794

AL_EXPORT int32_t AlFixMul(int32_t a, int32_t b);
AL_EXPORT int32_t AlFixDiv(int32_t a, int32_t b);
AL_EXPORT int32_t AlFixMac2(int32_t a, int32_t b, int32_t c, int32_t d);
AL_EXPORT int32_t AlFixMac3(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
AL_EXPORT int32_t AlFixMac4(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                            int32_t g, int32_t h);
AL_EXPORT int32_t AlFixLog2(int32_t a);
AL_EXPORT int32_t AlFixLog10(int32_t a);
AL_EXPORT int32_t AlFixPow2(int32_t a);
AL_EXPORT int32_t AlFixSqrt(int32_t a);
AL_EXPORT int32_t AlFixSin(int32_t a);
AL_EXPORT int32_t AlFixCos(int32_t a);
AL_EXPORT int32_t AlFixTanEx(int32_t a);
AL_EXPORT int32_t AlFixAtan(int32_t a);
AL_EXPORT int32_t AlFixAtan2(int32_t x, int32_t y);

/* 3 x 3 row-major Q16 matrices. */
AL_EXPORT void AlFixMul3x3(int32_t* out, const int32_t* a, const int32_t* b);
AL_EXPORT void AlFixMul3x1(int32_t* out, const int32_t* m, const int32_t* v);
/* 1 on success; 0 when the determinant is 0. */
AL_EXPORT int32_t AlFixMInv3x3(int32_t* out, const int32_t* m);
/* Solves A x = b in place (A becomes its inverse, b the solution); 0 when singular. */
AL_EXPORT int32_t AlFixSoe1Gauss(uint32_t n, int32_t* a, int32_t* b, uint16_t* pivots);

/* Natural cubic spline over n points. */
typedef struct AlFixSpl {
    uint32_t ulNum;       /* point count n */
    const int32_t* plX;   /* n abscissae, increasing */
    const int32_t* plY;   /* n ordinates */
    int32_t* plM;         /* n second derivatives */
    int32_t* plWork;      /* (n-2) x (n-2) matrix */
    uint16_t* pusPivots;  /* n-2 pivots */
    uint32_t ulLast;      /* last interval found; starts at n/2 */
} AlFixSpl;

AL_EXPORT AlFixSpl* AlFixSplPre(AlFixSpl* spl, uint32_t n, const int32_t* x, const int32_t* y,
                                int32_t* m, int32_t* work, uint16_t* pivots);
AL_EXPORT int32_t AlFixSpline(AlFixSpl* spl, int32_t x);

/* Single-frequency DFT. */
typedef struct AlFixDft {
    int32_t lFreq;        /* frequency, Q16 */
    int32_t lFs;          /* sampling rate, Q16 */
    int32_t* plCos;       /* count cosine values */
    int32_t* plSin;       /* count sine values */
    int32_t lRe;          /* real sum */
    int32_t lIm;          /* imaginary sum */
    int32_t lMag;         /* magnitude */
    uint16_t usNum;       /* point count */
} AlFixDft;

AL_EXPORT void AlFixDftInit(AlFixDft* dft, int32_t* sineTable, int32_t* cosineTable, uint16_t count);
AL_EXPORT void AlFixDftStup(AlFixDft* dft, int32_t f, int32_t fs);
AL_EXPORT int32_t AlFixDftExec(AlFixDft* dft, const int32_t* samples);

/* Radix-2 FFT; its buffer holds N real, N imaginary, N magnitude and N sine words, then
 * N bit-reversal indices: ALFIX_FFT_BUFFER_BYTES(N) bytes. */
#define ALFIX_FFT_BUFFER_BYTES(n) ((size_t)(n) * (4 * sizeof(int32_t) + sizeof(uint16_t)))
typedef struct AlFixFft {
    uint16_t usNum;       /* N, a power of two >= 8; 0 when refused */
    int32_t* plRe;
    int32_t* plIm;
    int32_t* plMag;
    int32_t* plSin;       /* one period */
    uint16_t* pusRev;     /* bit-reversal indices */
} AlFixFft;

AL_EXPORT void AlFixFftInit(AlFixFft* fft, uint16_t n, void* buffer);
AL_EXPORT void AlFixFftExec(AlFixFft* fft);

/* Biquad in direct form II; the state z[2] stays with the caller. */
typedef struct AlFixIir {
    int32_t lGain;
    int32_t lA1;
    int32_t lA2;
    int32_t lB0;
    int32_t lB1;
    int32_t lB2;
} AlFixIir;

AL_EXPORT void AlFixIirLpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain);
AL_EXPORT void AlFixIirHpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain);
AL_EXPORT void AlFixIir1LpfSetCoef(AlFixIir* iir, int32_t fs, int32_t fc, int32_t gain);
AL_EXPORT void AlFixIirLpfSetZreg(const AlFixIir* iir, int32_t* z, int32_t x);
AL_EXPORT int32_t AlFixIirLpf(const AlFixIir* iir, int32_t* z, int32_t x);

/* Block FIFO with counters running 0..2N-1. */
typedef struct AlFifo {
    int16_t sRp;
    int16_t sWp;
    uint16_t usBlkNum;
    uintptr_t ulBase;
    uint32_t ulBlkSize;
} AlFifo;

AL_EXPORT void AlFifoInit(AlFifo* fifo);
AL_EXPORT void AlFifoReset(AlFifo* fifo);
AL_EXPORT int32_t AlFifoGetRp(const AlFifo* fifo);
AL_EXPORT int32_t AlFifoGetWp(const AlFifo* fifo);
AL_EXPORT void* AlFifoGetReadDataPointer(const AlFifo* fifo);
AL_EXPORT void* AlFifoGetWriteDataPointer(const AlFifo* fifo);
AL_EXPORT void* AlFifoGetPointer(const AlFifo* fifo, uint32_t index);
AL_EXPORT void AlFifoPush(AlFifo* fifo);
AL_EXPORT void AlFifoPop(AlFifo* fifo);
AL_EXPORT uint32_t AlFifoGetEmpty(const AlFifo* fifo);
AL_EXPORT uint32_t AlFifoGetFull(const AlFifo* fifo);
AL_EXPORT int32_t AlFifoGetUseBlock(const AlFifo* fifo);

#ifdef __cplusplus
}
#endif

#endif
