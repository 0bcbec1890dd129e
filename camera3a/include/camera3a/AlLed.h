/* LED flash control: from the ambient exposure it estimates the pre-flash, meters the
 * pre-flash frame against the ambient one, computes the main flash value and the still's
 * exposure, and converts flash values into the LED driver's steps through the flash-value
 * map. Flash values are EV in Q16; it works on the AE object's settings and exposure. */
#ifndef CAMERA3A_ALLED_H
#define CAMERA3A_ALLED_H

#include <camera3a/AlAe.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALLED_FVT_NUM 37  /* flash values by exposure, every 0.5 EV from -4.0 to 14.0 */
#define ALLED_NOIDX 0xFFFF

typedef struct AlLedMMIEntry {
    int32_t lNum;  /* driver number */
    int32_t lFv;   /* flash value */
} AlLedMMIEntry;

/* The LED's tuning: its map, and the flash-value table and durations of the still. */
typedef struct AlLedMMITuning {
    const AlLedMMIEntry* ptMap;
    uint16_t usNum, usStart;
    int32_t alFvTbl[ALLED_FVT_NUM];
    int32_t lMaxDurTv;    /* Tv of the longest flash */
    int32_t lFullDurTv;   /* Tv of the full-power flash */
    int32_t lDelayTv;     /* the LED's delay as a Tv term */
    int32_t lOffset;      /* EV offset of the main-flash estimate */
} AlLedMMITuning;

typedef struct AlLedMMI {
    const AlLedMMIEntry* ptMap;  /* null: an empty map */
    uint16_t usNum, usDef;
    uint16_t usPreMin, usPreMax, usMainMin, usMainMax;
    uint16_t usLast;             /* where the last search ended */
    const AlLedMMITuning* ptTun;
} AlLedMMI;

typedef struct AlLedSettings {
    uint32_t ulDirty;
    uint32_t ulModeExc;
    int32_t alPreRng[3];
    int32_t lPreFv, lStlFv, lTtlDv;
    int32_t l1VdTms;
    int32_t lScnParm;
    uint32_t aulFac[4];  /* x, y, w, h in blocks */
    int32_t lFacWei;
} AlLedSettings;

typedef struct AlLedResult {
    int32_t lPreFv, lMainFv;
    uint16_t usPreIdx, usMainIdx;
    int32_t lEstDv;       /* last difference estimate, -0.25 when none */
    AlAeExpVec tPre;      /* the pre-flash exposure */
    int32_t lBright;      /* single-frame: mean of the blocks at or above the mean */
    uint32_t ulBright;    /* it exceeds 2.5 */
    int32_t lAmb, lFlash; /* two-frame: weighted ambient and flash levels */
    uint32_t ulFired;     /* the still fires the flash */
    int32_t lShare;       /* share of flash light in the still */
} AlLedResult;

typedef struct AlLedWork {
    uint32_t ulCols, ulRows;
    uint32_t aulFac[4];
    int32_t lFacWei;
    int32_t lSvMin, lSvMax;
    uint32_t ulMetDone;
} AlLedWork;

typedef struct AlLed {
    AlLedSettings* ptSet;
    AlLedResult* ptRes;
    AlLedWork* ptWork;
    AlLedMMI* ptMmi;
    int32_t* plAmb;   /* ALAE_BLOCKS_MAX words each: ambient EVs, pre-flash EVs, */
    int32_t* plPre;   /* differences and weights; the last two serve two-frame metering */
    int32_t* plDiff;
    int32_t* plWei;
} AlLed;

AL_EXPORT extern const AlLedMMIEntry gttAlLedMMI_init[2];

AL_EXPORT void AlLedMMIInit(AlLedMMI* mmi);
AL_EXPORT void AlLedMMISetTunPrm(AlLedMMI* mmi, const AlLedMMITuning* tuning);
AL_EXPORT void AlLedMMISetMMap(AlLedMMI* mmi, const AlLedMMIEntry* table, uint16_t n, uint16_t start);
AL_EXPORT uint16_t AlLedMMIGetFVidx(AlLedMMI* mmi, int32_t fv);
AL_EXPORT int32_t AlLedMMIGetFVval(const AlLedMMI* mmi, uint16_t i);
AL_EXPORT int32_t AlLedMMIGetFVnum(const AlLedMMI* mmi, uint16_t i);
/* ALLED_NOIDX when no entry has the number. */
AL_EXPORT uint16_t AlLedMMICnvNum2Idx(const AlLedMMI* mmi, int32_t number);

AL_EXPORT AlLed* AlLedInit(AlLed* led, AlLedSettings* settings, AlLedResult* result, AlLedWork* work, AlLedMMI* mmi,
                           int32_t* buf1, int32_t* buf2, int32_t* buf3, int32_t* buf4);
AL_EXPORT uint32_t AlLedSetModeExc(AlLed* led, uint32_t m);
AL_EXPORT uint32_t AlLedSetPreRng(AlLed* led, int32_t a, int32_t b, int32_t c);
AL_EXPORT uint32_t AlLedSetPreFV(AlLed* led, int32_t fv);
AL_EXPORT uint32_t AlLedSetStlFV(AlLed* led, int32_t fv);
AL_EXPORT int32_t AlLedGetStlFV(const AlLed* led);
AL_EXPORT uint32_t AlLedSetTtlDV(AlLed* led, int32_t dv);
AL_EXPORT uint32_t AlLedSet1VdTms(AlLed* led, int32_t t);
AL_EXPORT uint32_t AlLedSetScnParm(AlLed* led, int32_t p);
AL_EXPORT uint32_t AlLedSetFacWei(AlLed* led, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int32_t weight);
AL_EXPORT uint32_t AlLedUpdMetPrm(AlLed* led);

AL_EXPORT uint32_t AlLedExcUpd(AlLed* led, AlAe* ae);
/* statistics: the ambient frame; second: the pre-flash frame (both rows x 16 values). */
AL_EXPORT uint32_t AlLedExcMet(AlLed* led, AlAe* ae, const uint32_t* statistics, const uint32_t* second,
                               const int32_t* blackLevels);
AL_EXPORT uint32_t AlLedExcEvp(AlLed* led, AlAe* ae);
AL_EXPORT uint32_t AlLedExcDev(AlLed* led, AlAe* ae);

AL_EXPORT int32_t AlLedCalEstFV(int32_t a, int32_t b, int32_t c);
AL_EXPORT int32_t AlLedCalEstSV(int32_t a, int32_t b, int32_t c, int32_t d);
AL_EXPORT int32_t AlLedCalEstDV(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);

#ifdef __cplusplus
}
#endif

#endif
