/* Output level control: a 256-entry tone curve (gains, 1024 = unity) that stretches the
 * frame's detected luminance range to the full output range, the range smoothed over
 * frames. One active state per process, laid out in a caller-owned 120-byte block;
 * ranges and limits are Q16 histogram positions. Setters return 0, or 1 for a bad
 * argument or when no state is active. */
#ifndef CAMERA3A_ALLVC_H
#define CAMERA3A_ALLVC_H

#include <camera3a/AlAis.h>
#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALLVC_WORK_BYTES 120
#define ALLVC_TONE_NUM 256
#define ALLVC_HIST_BITS_MAX 10  /* samples are 10-bit: at most 1024 bins */
#define ALLVC_IN_BITS_MAX 12    /* keeps Q16 positions and their filter inside 32 bits */

/* One parameter set of the level tuning. */
typedef struct AlLvcPrmSet {
    int32_t lLimitLow;    /* the low end is at most this */
    int32_t lLimitHigh;   /* the high end is at least this */
    int32_t lClipBlack;   /* Q16 scale of the low end */
    int32_t lClipWhite;   /* Q16 scale of the distance of the high end from the maximum */
    int32_t lThreshold1;  /* bin count a bin must exceed to be in the range */
    int32_t lThreshold2;
    int32_t lSpeedFs;     /* range filter sampling rate, Q16 Hz */
    int32_t lSpeedFc;     /* range filter cut-off, Q16 Hz */
} AlLvcPrmSet;

enum {
    ALLVC_SET_INITIAL = 0,
    ALLVC_SET_CLASS0 = 1, /* classes 0..3 by brightness: sets 1..4 */
    ALLVC_SET_MODE1 = 5,
    ALLVC_SET_MODE2 = 6,
    ALLVC_SET_NUM = 7
};

/* The level tuning record (the AlAisTuning's pLvc). */
typedef struct AlLvcTuning {
    uint16_t usInBits;
    uint16_t usHistBits;
    int32_t alBvThreshold[3];          /* ascending; Bv at or above k thresholds: class k */
    AlLvcPrmSet atSet[ALLVC_SET_NUM];
} AlLvcTuning;

/* The level section's parameter block. */
typedef struct AlLvcBlock {
    const uint16_t* pusTone;  /* the tone table, ALLVC_TONE_NUM entries */
    uint32_t ulUpdate;        /* 1 when this frame made a new tone */
} AlLvcBlock;

#define ALLVC_LOG_BYTES 20

AL_EXPORT uint32_t AlLvcGetWorkMemorySize(void);
/* Lays the state out in block and makes it the active one; NULL when size < 120. */
AL_EXPORT void* AlLvcInit(void* block, uint32_t size);
AL_EXPORT uint32_t AlLvcSetImgPrm(uint32_t inBits, uint32_t histBits);
AL_EXPORT uint32_t AlLvcSetLimitPrm(int32_t low, int32_t high);
AL_EXPORT uint32_t AlLvcSetClipRatePrm(int32_t black, int32_t white);
AL_EXPORT uint32_t AlLvcSetThresholdPrm(int32_t t1, int32_t t2);
AL_EXPORT uint32_t AlLvcSetSpeedPrm(int32_t fs, int32_t fc);
AL_EXPORT uint32_t AlLvcSetPreviewMode(uint32_t mode);  /* range filter mode: 1 = none */
AL_EXPORT void AlLvcInitTone(uint16_t value, uint16_t* tone);
/* hist holds 2^histBits bins; 0, or 1 without a state or buffers. */
AL_EXPORT uint32_t AlLvcMakeHist(uint32_t* hist, const uint16_t* samples, uint32_t scale, uint32_t count);
AL_EXPORT uint32_t AlLvcCalcRange(const uint32_t* hist);
/* 1 when a tone was made from the range {low, high}, 0 when it equals the last one. */
AL_EXPORT uint32_t AlLvcMakeToneB2Y(uint16_t* tone, const int32_t* range);
AL_EXPORT void AlLvcGetDetectRange(int32_t* out2);
AL_EXPORT void AlLvcGetCurrentRange(int32_t* out2);
AL_EXPORT uint32_t AlLvcSetXyLpfMode(uint32_t mode);
AL_EXPORT uint32_t AlLvcSetXyLpfSpeed(int32_t fs, int32_t fc);
AL_EXPORT void AlLvcInitXyLpf(const int32_t* in2);
AL_EXPORT void AlLvcExecXyLpf(const int32_t* in2, int32_t* out2);

/* The section-9 wrapper: state of the IP, the tone table and the command's modes. */
AL_EXPORT uint32_t AlLvcWrapLvcInit(const AlLvcTuning* tuning);
/* One frame: by the control state, a new tone from the statistics; the block gets the
 * tone and the update flag. */
AL_EXPORT uint32_t AlLvcWrapLvcMain(AlLvcBlock* block, const AlAisAwbBlock* awb, const AlAisFrameStat* stat);
/* Command 0x1901's byte m: the control state and wrapper mode. */
AL_EXPORT uint32_t AlLvcWrapSetMode(uint32_t m);
AL_EXPORT uint32_t AlLvcWrapLvcReset(AlLvcBlock* block, const AlAisAwbBlock* awb, int skipped);
/* The 20-byte log with the brightness class and wrapper mode in bytes 16 and 17. */
AL_EXPORT void AlLvcWrapLvcGetLog(uint8_t* out);

#ifdef __cplusplus
}
#endif

#endif
