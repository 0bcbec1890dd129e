/* Flicker detection: from the brightness of N rows per frame it decides whether the
 * light flickers at 100 Hz (50 Hz mains, result 1) or 120 Hz (60 Hz mains, result 2),
 * so that AE can pick flicker-free exposure times. The flicker control front-end
 * (AlFlkCfi) applies the camera layer's settings, runs the detector each frame and hands
 * the result to AE. Q16 throughout; setters return 0, or 1 with an error recorded. */
#ifndef CAMERA3A_ALFLK_H
#define CAMERA3A_ALFLK_H

#include <camera3a/AlFix.h>
#include <camera3a/AlUtil.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALFLK_POINTS_MAX 32
#define ALFLK_NOBIN 0xFFFF
#define ALFLK_TUN_WORDS 7   /* four magnitude thresholds, two phase thresholds, bin window */

enum { ALFLK_NONE = 0, ALFLK_50HZ = 1, ALFLK_60HZ = 2 };

/* The status the AE layer gives for a result (its flicker-cancel state: 0 none, 1 and 2
 * favour 50 Hz and 60 Hz); also told of every result change. */
typedef int32_t (*AlFlkHapFunc)(void* data, uint32_t result);
typedef struct AlFlkHap {
    AlFlkHapFunc pfnStatus;
    void* pvData;
} AlFlkHap;

/* One flicker frequency's analysis. */
typedef struct AlFlkAna {
    int32_t lFreq;                /* Hz */
    int32_t lAlias;               /* the frequency folded into the row sampling band */
    uint16_t usBin, usLo, usHi;   /* expected FFT bin (ALFLK_NOBIN none) and its window */
    int32_t alCos[ALFLK_POINTS_MAX], alSin[ALFLK_POINTS_MAX];
    AlFixIir tPhs;                /* phase filter */
    int32_t alZ[2];
    int32_t lRef;                 /* expected cosine of the phase step between frames; 2.0: none */
    int32_t lRe, lIm, lRePrev, lImPrev;
    int32_t lPower;
    int32_t lMagMax, lMagMin;
    uint32_t ulPeak;
    int32_t lPhs;                 /* filtered phase step */
    uint32_t ulFlags;
    uint32_t ulCount, ulThr;
} AlFlkAna;

typedef struct AlFlk {
    uint32_t ulNum;               /* N: 16 or 32 */
    uint32_t ulMode;              /* 0 none, 1 50 Hz, 2 60 Hz, 3..5 automatic */
    int32_t alFps[2];
    int32_t lTv;                  /* exposure time 2^-Tv s */
    int32_t lSmpRate;             /* rows sampled per second */
    uint32_t ulCycle, ulThrLo, ulThrHi;
    int32_t alTun[ALFLK_TUN_WORDS];
    uint32_t ulDirty;
    int32_t alPrev[ALFLK_POINTS_MAX];
    uint32_t ulHavePrev;
    int32_t alSig[ALFLK_POINTS_MAX], alSmooth[ALFLK_POINTS_MAX];
    AlFixFft tFft;
    int32_t alFftBuf[(ALFIX_FFT_BUFFER_BYTES(ALFLK_POINTS_MAX) + 3) / 4];
    AlFlkAna atAna[2];            /* 100 Hz, 120 Hz */
    uint32_t ulDominant;          /* 0 neither, 1 the first, 2 the second */
    uint32_t ulModeState;         /* 0 start, 1 none, 2 50 Hz, 3 60 Hz, 4 automatic */
    uint32_t ulSub;               /* 0 50 Hz, 1 60 Hz, 2 and 3 the same, tentative */
    uint32_t ulResult;
    uint32_t ulHold;
    int32_t lHoldCnt;
    uint32_t ulFrame;
    AlFlkHap tHap;
} AlFlk;

AL_EXPORT extern uint32_t guiAlFlkErrResult, guiAlFlkErrReason, guiAlFlkWarResult, guiAlFlkWarReason;
AL_EXPORT void AlFlkRstErrCode(void);
AL_EXPORT void AlFlkSetErrCode(uint32_t level, uint32_t code);

/* size 0: 16 rows, 1: 32 rows. */
AL_EXPORT AlFlk* AlFlkInit(AlFlk* flk, uint32_t size);
AL_EXPORT uint32_t AlFlkBindHap(AlFlk* flk, const AlFlkHap* hap);
AL_EXPORT uint32_t AlFlkSetMode(AlFlk* flk, uint32_t m);
AL_EXPORT uint32_t AlFlkSetFrmRate(AlFlk* flk, int32_t fps, int32_t word);
AL_EXPORT uint32_t AlFlkSetCurrTv(AlFlk* flk, int32_t tv);
AL_EXPORT uint32_t AlFlkSetSmpRate(AlFlk* flk, int32_t rate);
AL_EXPORT uint32_t AlFlkSetJdgCycl(AlFlk* flk, uint32_t cycle, uint32_t lo, uint32_t hi);
AL_EXPORT uint32_t AlFlkSetTunData(AlFlk* flk, const int32_t* tun);
AL_EXPORT uint32_t AlFlkSetDbgFlkFrq(AlFlk* flk, uint32_t i, int32_t hz);
AL_EXPORT uint32_t AlFlkUpdate(AlFlk* flk);
/* One frame of N row values. */
AL_EXPORT uint32_t AlFlkMain(AlFlk* flk, const uint32_t* rows);
AL_EXPORT uint32_t AlFlkGetInfo(const AlFlk* flk);
/* cos(2 pi a / b); 2.0 when a is 0. */
AL_EXPORT int32_t AlFlkCalcPhase(int32_t a, int32_t b);
AL_EXPORT void AlFlkDftInit(AlFlkAna* ana, uint32_t n, int32_t rate);
AL_EXPORT void AlFlkSetStatisticsData(AlFlk* flk, const uint32_t* rows);
AL_EXPORT void AlFlkFrequencyAnalysis(AlFlk* flk);
AL_EXPORT void AlFlkEvaluation(AlFlk* flk);
AL_EXPORT void AlFlkJudgement(AlFlk* flk);

/* Flicker control. The tuning record holds the detector, the {frame rate, sampling rate}
 * pairs by Mif and Fps mode, the detector mode by control mode and the parameters. */
#define ALFLK_MIF_NUM 22
#define ALFLK_FPS_NUM 4
#define ALFLK_PRM_WORDS 12  /* frame rates (2), sampling rate, cycle (3), tuning (6) */
typedef struct AlFlkCfiTuning {
    AlFlk tFlk;
    int32_t alFpd[ALFLK_MIF_NUM][ALFLK_FPS_NUM][2];
    uint8_t aucMode[6];
    int32_t alPrm[ALFLK_PRM_WORDS];
} AlFlkCfiTuning;

typedef struct AlFlkCfi {
    AlFlkCfiTuning* ptTun;
    AlFlk* ptFlk;
    AlPrinter pfnPrinter;
    uint32_t ulDirty;
    uint32_t ulModeMif, ulModeFps, ulModeFlk;
    int32_t alPrm[ALFLK_PRM_WORDS];
    uint32_t ulLines, ulPeriod;
    uint32_t ulSub;
    uint16_t ausVersion[4];
} AlFlkCfi;

/* What a frame gives flicker control: N row values (or null) and the exposure Tv. */
typedef struct AlFlkCfiFrame {
    const uint32_t* pulRows;
    int32_t lTv;
} AlFlkCfiFrame;

/* The AE layer's flicker-cancel status for a result (a stub answering 0 when unset). */
typedef uint32_t (*AlAeFlkCanSta2Func)(uint32_t result);
AL_EXPORT void AlAeCfiSetAlGetFlkCanSta2_callback(AlAeFlkCanSta2Func fn);

AL_EXPORT uint32_t AlFlkCfiInit(AlFlkCfi* cfi, AlFlkCfiTuning* tuning, uint32_t zero, AlPrinter printer);
AL_EXPORT uint32_t AlFlkCfiSetModeMif(AlFlkCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlFlkCfiSetModeFps(AlFlkCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlFlkCfiSetModeFlk(AlFlkCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlFlkCfiSetParameters(AlFlkCfi* cfi, const int32_t* p12);
AL_EXPORT uint32_t AlFlkCfiSetFsmpFlk(AlFlkCfi* cfi, uint32_t lines, uint32_t period);
AL_EXPORT int32_t AlFlkCfiGetFpdFps(const AlFlkCfi* cfi);
AL_EXPORT int32_t AlFlkCfiGetFpdFsmp(const AlFlkCfi* cfi);
/* result: the AE result word, 1 for 60 Hz and 0 otherwise. */
AL_EXPORT uint32_t AlFlkCfiExec(AlFlkCfi* cfi, const AlFlkCfiFrame* frame, uint32_t* result);

#ifdef __cplusplus
}
#endif

#endif
