/* AE core: exposure settings for two exposure sets, frame-to-frame convergence of the
 * metered brightness error, exposure programs that turn an exposure position into
 * aperture, time, sensitivity and gain, and the conversion into device values through
 * the camera layer's callbacks. Values are APEX steps in Q16; ALAE_NOVAL is no value.
 * Setters and steps return 0, or 1 with an error code for a null object or a bad
 * argument (the settings unchanged); setters act at the next AlAeExcUpd. */
#ifndef CAMERA3A_ALAE_H
#define CAMERA3A_ALAE_H

#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALAE_NOVAL ((int32_t)0x80000000)
#define ALAE_LOG2_1000 653117  /* an exposure of t ms has Tv = log2(1000) - log2(t) */
#define ALAE_LOG2_2000 718652
#define ALAE_SET_NUM 2
#define ALAE_PVP_HEADER 17
#define ALAE_PVP_POINTS_MAX 64  /* longest line a program table may hold */

typedef struct AlAeExpVec {
    int32_t lAv, lTv, lSv, lGv;
} AlAeExpVec;

typedef struct AlAeExpRng {
    int32_t lAvMin, lAvMax, lTvMin, lTvMax, lSvMin, lSvMax, lGvMin, lGvMax;
} AlAeExpRng;

/* Program-table header words (then n1 x {EV, Av}, n2 x {EV, EV2, Tv, Tv2, column},
 * n3 x {EV, EV2, Sv, Gv}). */
enum {
    ALAE_PVP_N1 = 0, ALAE_PVP_N2, ALAE_PVP_N3,
    ALAE_PVP_EV_MIN, ALAE_PVP_EV_MAX,
    ALAE_PVP_AV_MIN, ALAE_PVP_AV_MAX,
    ALAE_PVP_TV_MIN, ALAE_PVP_TV_MAX,
    ALAE_PVP_TV2_MIN, ALAE_PVP_TV2_MAX,
    ALAE_PVP_SV_MIN, ALAE_PVP_SV_MAX,
    ALAE_PVP_GV_MIN, ALAE_PVP_GV_MAX,
    ALAE_PVP_THR0, ALAE_PVP_THR1
};

/* Device callbacks of one exposure set. */
enum {
    ALAE_HAP_AV2DEV = 0, ALAE_HAP_TV2DEV, ALAE_HAP_SV2DEV, ALAE_HAP_GV2DEV, ALAE_HAP_MS2DEV,
    ALAE_HAP_SHTDLY, ALAE_HAP_SHTOFS, ALAE_HAP_TRFAV, ALAE_HAP_TRFTV, ALAE_HAP_TRFSV,
    ALAE_HAP_FLCKTV, ALAE_HAP_NUM
};
typedef int32_t (*AlAeHapFunc)(void* data, const int32_t* args, uint32_t set);

typedef struct AlAeHap {
    uint16_t usSet;                    /* written by AlAeBindHap */
    int32_t alArg[4];                  /* the inputs of the call in progress */
    AlAeHapFunc apfFunc[ALAE_HAP_NUM];
    void* apvData[ALAE_HAP_NUM];
    int32_t alDevVal[5][8];            /* device values the camera layer publishes */
} AlAeHap;

typedef struct AlAeSpdPrm {
    int32_t lThreshold;  /* a */
    int32_t lFrames;     /* n */
    int32_t lDamping;    /* c */
    int32_t lPeriod;     /* d, added to 15 frames */
} AlAeSpdPrm;

#define ALAE_BLOCKS_MAX 1024
#define ALAE_STAT_STRIDE 16   /* block values per statistics row */
#define ALAE_HIST_MAX 32
#define ALAE_DIS_MAX 5        /* distance points */
#define ALAE_SCN_TERMS 8      /* scene correction terms per table row */
#define ALAE_SCN_LIMITED 5    /* of them, the scaled and limited ones (terms 3 to 7) */

/* A distance point: block column and row and its level (Q16). */
typedef struct AlAeMetDis {
    uint16_t usX, usY;
    int32_t lLevel;
} AlAeMetDis;

/* Metering settings (setters below, dirty 0x02). */
typedef struct AlAeMetSettings {
    uint32_t ulBits;
    int32_t lWhite, lGrey, lSigLog;  /* log2(white / grey) */
    uint32_t ulCols, ulRows;
    uint32_t ulBlkW, ulBlkH;
    int32_t alYcff[4], alFbwb[4];
    int32_t lDbeg;
    const uint16_t* pusWei;
    uint16_t* pusFacWei;
    const uint8_t* pucZone;
    uint32_t ulUpp;
    int32_t lExtEva;
    /* face window: weight table (w x h u16), centre in blocks, mix ratio and bias */
    const uint16_t* pusFacTbl;
    uint32_t ulFacW, ulFacH;
    int32_t lFacX, lFacY;
    int32_t lFacRatio, lFacBias;
    /* distance points as log2 of their levels and their weights */
    uint32_t ulDisNum;
    uint16_t ausDisX[ALAE_DIS_MAX], ausDisY[ALAE_DIS_MAX];
    int32_t alDisLog[ALAE_DIS_MAX], alDisWei[ALAE_DIS_MAX];
    int32_t lDisScl;
    /* scene correction: (offset, max, gain) per limited term, rows of 8 signed 1/16 EV */
    int32_t alScnPrm[ALAE_SCN_LIMITED][3];
    const int8_t* pcScnTbl;
    int32_t lScnLo, lScnHi;
} AlAeMetSettings;

typedef struct AlAeHist {
    int32_t lLower, lUpper, lWidth;
    uint32_t ulNum;
    uint16_t ausBin[ALAE_HIST_MAX];  /* fraction of the blocks, Q16, saturating */
} AlAeHist;

typedef struct AlAeSettings {
    uint32_t ulDirty;
    uint32_t ulModeExc;
    uint32_t aulMask[ALAE_SET_NUM];
    uint32_t ulModeMet, ulModeBkL, ulModeAeb, ulModeLok;
    uint32_t aulModeExp[ALAE_SET_NUM], aulModeIso[ALAE_SET_NUM];
    uint32_t aulModeClp[ALAE_SET_NUM], aulModeMsh[ALAE_SET_NUM];
    int32_t lBiasEvb, lBiasAeb, lBiasFeb, lAdjsGvb;
    int32_t alBiasSft[ALAE_SET_NUM];
    AlAeExpRng atRng[ALAE_SET_NUM];
    AlAeExpVec atMan[ALAE_SET_NUM];
    const int32_t* aplPvp[ALAE_SET_NUM];
    int32_t lPreGv, lPreTv, lPreSv;
    int32_t lPosi;
    AlAeSpdPrm atSpd[2];
    uint32_t ulSpdDbl;
    int32_t lSigRange;   /* log2 of white / grey level */
    AlAeMetSettings tMet;
    uint32_t ulPosiNew;  /* a new exposure position waits for AlAeExcUpd */
} AlAeSettings;

/* What metering hands the AE core (filled by the metering step). */
typedef struct AlAeMetResult {
    int32_t alZone[9];      /* zone means in output order */
    uint32_t aulZoneNum[9];
    int64_t allClsSum[3];   /* class-weighted EV sums, Q16 x weight */
    int64_t allClsWei[3];   /* class weight sums */
    int32_t lMin, lMax, lMean, lMad;
    int32_t lCentre;        /* centre-weighted value */
    int32_t lZoneAll;       /* mean over the nine zones */
    /* derived constants */
    uint32_t ulShift;
    int32_t lScale, lFloor;
    int32_t alCoef[4];
    int32_t lBrightness;   /* metered brightness relative to the target */
    int32_t lLowDist;      /* lowest distance level */
    int32_t alWord[6];     /* m1 brightness, m2 bright level, m3, m4, m5, m6 */
    int32_t lFace;         /* face-window mean EV less the bias; ALAE_NOVAL without weight */
    int32_t lDistance;     /* weighted EV at the distance points; ALAE_NOVAL without points */
    int32_t alScnRato[ALAE_SCN_TERMS];  /* scene terms before their limits */
    int32_t alScnBias[ALAE_SCN_TERMS];  /* and after */
    int32_t lScnLevel;     /* the level c of the evaluative method, 1.0 without scene data */
    int32_t lSpreadRatio;  /* two-frame: spread of the corrections over its limit */
    int32_t lTwoCorr;      /* two-frame: weighted mean correction times the distance scale */
    AlAeExpVec tTtl;       /* exposure the frame was taken with */
} AlAeMetResult;

typedef struct AlAeOutput {
    int32_t lBrightness;
    int32_t lComp;
    int32_t lCorrection;
    int32_t alPosi[ALAE_SET_NUM];
    AlAeExpVec atTtl[ALAE_SET_NUM];
    int32_t alDev[ALAE_SET_NUM][4];
    int32_t alMet[6];
    AlAeHist tHist;
    int32_t lPosOfsHi, lPosOfsLo, lPosStep;
    uint32_t ulPosNum;
} AlAeOutput;

/* The convergence filters and damping loop. */
typedef struct AlAeSpdc {
    AlFixIir tLpfV, tLpfE, tHpfH, tLpfR;
    int32_t alZv[2], alZe[2], alZh[2], alZr[2];
    int32_t lOsc;
    int32_t lState;
    int32_t lHold;
    int32_t lU;
    int32_t lEvent;
    int32_t lV;
    int32_t lOneShot;      /* frames of a pending one-shot: -1 none */
    int32_t lOneHold;      /* frames the one-shot still holds */
} AlAeSpdc;

typedef struct AlAeEvpc {
    AlAeExpRng tRng;
    AlAeExpVec tMan;
    const int32_t* plPvp;
    uint32_t aulIdx[3];    /* remembered line positions */
    int32_t lMetValid;
    int32_t alMet[8];      /* A0, T0, S0, G0, m1, m2, m3, m5 */
    AlAeExpVec tTtl;       /* total exposure handed over from set 0 */
    int32_t lPreGv, lPreTv, lPreSv, lLowDist;
} AlAeEvpc;

typedef struct AlAeState {
    uint32_t ulModeExp[ALAE_SET_NUM], ulModeIso[ALAE_SET_NUM];
    uint32_t ulModeAeb, ulModeLok, ulMask[ALAE_SET_NUM];
    int32_t lBiasEvb, lBiasAeb, lBiasFeb, lAdjsGvb;
    int32_t alBiasSft[ALAE_SET_NUM];
    AlAeMetResult tMet;
    AlAeSpdc tSpd;
    AlAeEvpc atEvp[ALAE_SET_NUM];
    AlAeExpVec atVec[ALAE_SET_NUM];
} AlAeState;

typedef struct AlAe {
    AlAeSettings* ptSet;
    AlAeOutput* ptOut;
    AlAeState* ptState;
    int32_t* plBlkEv;      /* ALAE_BLOCKS_MAX words each */
    int32_t* plBlkEv2;
    int32_t* plCorr;
    int32_t* plDiff;
    AlAeHap* aptHap[ALAE_SET_NUM];
} AlAe;

AL_EXPORT extern uint32_t guiAlAeErrResult, guiAlAeErrReason, guiAlAeWarResult, guiAlAeWarReason;
AL_EXPORT void AlAeRstErrCode(void);
AL_EXPORT void AlAeSetErrCode(uint32_t level, uint32_t code);

/* The four work buffers hold ALAE_BLOCKS_MAX words each: block EVs of the frame and of
 * the second frame, corrections and differences; the first is required. */
AL_EXPORT AlAe* AlAeInit(AlAe* ae, AlAeSettings* settings, AlAeOutput* output, AlAeState* state,
                         int32_t* blockEv, int32_t* blockEv2, int32_t* correction, int32_t* difference);
AL_EXPORT uint32_t AlAeBindHap(AlAe* ae, AlAeHap* hap, uint32_t set);

AL_EXPORT uint32_t AlAeSetModeExc(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetMaskEch(AlAe* ae, uint32_t v, uint32_t set);
AL_EXPORT uint32_t AlAeSetTrigOne(AlAe* ae, int32_t n);
AL_EXPORT uint32_t AlAeSetModeMet(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetModeBkL(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetModeExp(AlAe* ae, uint32_t m, uint32_t set);
AL_EXPORT uint32_t AlAeSetModeIso(AlAe* ae, uint32_t m, uint32_t set);
AL_EXPORT uint32_t AlAeSetModeAeb(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetModeLok(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetBiasEvb(AlAe* ae, int32_t ev);
AL_EXPORT uint32_t AlAeSetBiasAeb(AlAe* ae, int32_t ev);
AL_EXPORT uint32_t AlAeSetBiasFeb(AlAe* ae, int32_t ev);
AL_EXPORT uint32_t AlAeSetAdjsGvb(AlAe* ae, int32_t v);
AL_EXPORT uint32_t AlAeSetBiasEvpSft(AlAe* ae, int32_t ev, uint32_t set);
AL_EXPORT uint32_t AlAeSetModeEvpClp(AlAe* ae, uint32_t m, uint32_t set);
AL_EXPORT uint32_t AlAeSetModeMsh(AlAe* ae, uint32_t m, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpRngAv(AlAe* ae, int32_t min, int32_t max, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpRngTv(AlAe* ae, int32_t min, int32_t max, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpRngSv(AlAe* ae, int32_t min, int32_t max, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpRngGv(AlAe* ae, int32_t min, int32_t max);
AL_EXPORT uint32_t AlAeSetExpManAv(AlAe* ae, int32_t v, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpManTv(AlAe* ae, int32_t v, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpManSv(AlAe* ae, int32_t v, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpManGv(AlAe* ae, int32_t v);
/* A table is refused when a line count is 0 or above ALAE_PVP_POINTS_MAX. */
AL_EXPORT uint32_t AlAeSetExpPvp(AlAe* ae, const int32_t* table, uint32_t set);
AL_EXPORT uint32_t AlAeSetExpPreGv(AlAe* ae, int32_t v);
AL_EXPORT uint32_t AlAeSetExpPreEv(AlAe* ae, int32_t lo, int32_t hi);
AL_EXPORT uint32_t AlAeSetExpPosi(AlAe* ae, int32_t ev);
AL_EXPORT uint32_t AlAeSetSpdPrm(AlAe* ae, uint32_t set, int32_t a, int32_t n, int32_t c, int32_t d);
AL_EXPORT uint32_t AlAeSetSpdDBL(AlAe* ae, uint32_t v);

/* Metering settings. */
AL_EXPORT uint32_t AlAeSetSigDef(AlAe* ae, uint32_t bits, int32_t white, int32_t grey);
AL_EXPORT uint32_t AlAeSetSttSizBC(AlAe* ae, uint32_t columns, uint32_t rows);
AL_EXPORT uint32_t AlAeSetSttSizUC(AlAe* ae, uint32_t w, uint32_t h);
AL_EXPORT uint32_t AlAeSetMetYcff(AlAe* ae, int32_t r, int32_t gr, int32_t gb, int32_t b);
AL_EXPORT uint32_t AlAeSetMetFbwb(AlAe* ae, int32_t r, int32_t gr, int32_t gb, int32_t b);
AL_EXPORT uint32_t AlAeSetMetDBEG(AlAe* ae, int32_t g);
AL_EXPORT uint32_t AlAeSetMetWei(AlAe* ae, const uint16_t* weights, uint16_t* faceWeights);
AL_EXPORT uint32_t AlAeSetMetUpp(AlAe* ae, uint32_t m);
AL_EXPORT uint32_t AlAeSetMet9WD(AlAe* ae, const uint8_t* map);
AL_EXPORT uint32_t AlAeSetMetExtEva(AlAe* ae, int32_t ev);
/* Face weight table of w x h (null: the built-in 3 x 3); refused when it does not fit
 * the block map. Position in blocks; ratio clipped to 0..1.0, bias to +-1.0. */
AL_EXPORT uint32_t AlAeSetMetFacWei(AlAe* ae, const uint16_t* table, uint32_t w, uint32_t h);
AL_EXPORT uint32_t AlAeSetMetFacPos(AlAe* ae, int32_t x, int32_t y);
AL_EXPORT uint32_t AlAeSetMetFacPrm(AlAe* ae, int32_t ratio, int32_t bias);
/* Up to ALAE_DIS_MAX points (more count as ALAE_DIS_MAX); points outside the block map
 * are kept but never read. */
AL_EXPORT uint32_t AlAeSetMetDisTTL(AlAe* ae, uint32_t n, const AlAeMetDis* points);
AL_EXPORT uint32_t AlAeSetMetDisScl(AlAe* ae, int32_t s);
/* params: ALAE_SCN_LIMITED x {offset, max, gain} (null: built-in); table: rows of
 * ALAE_SCN_TERMS signed bytes every 0.5 EV from lo to hi. A null table or lo >= hi
 * selects the built-in table and range. */
AL_EXPORT uint32_t AlAeSetMetScn(AlAe* ae, const int32_t* params, const int8_t* table, int32_t lo, int32_t hi);
AL_EXPORT int32_t AlAeGetMetScnRato(const AlAe* ae, uint32_t i);
AL_EXPORT int32_t AlAeGetMetScnBias(const AlAe* ae, uint32_t i);
/* One frame's metering: statistics hold rows x ALAE_STAT_STRIDE values (in execution
 * mode 4 two frames, the ambient then the second, one after the other), scene is the
 * scene module's AlScnSrc or null, black four words. */
AL_EXPORT uint32_t AlAeExcMet(AlAe* ae, const uint32_t* statistics, const void* scene, const int32_t* blackLevels);
/* log2 in Q16 with an 8-bit mantissa; 0 gives -16.0, 512.0 and above count as 511.99. */
AL_EXPORT int32_t AlAeMetcLog2(uint32_t x);

AL_EXPORT int32_t AlAeGetExpPosi(const AlAe* ae);
AL_EXPORT uint32_t AlAeGetExpCurRng(const AlAe* ae, AlAeExpRng* out, uint32_t set);
AL_EXPORT uint32_t AlAeGetExpClpRng(const AlAe* ae, AlAeExpRng* out, uint32_t useClip, uint32_t set);
AL_EXPORT int32_t AlAeGetDevVal(const AlAe* ae, uint32_t kind, uint32_t set, uint32_t field);

AL_EXPORT uint32_t AlAeExcUpd(AlAe* ae);
AL_EXPORT uint32_t AlAeExcSpd(AlAe* ae);
AL_EXPORT uint32_t AlAeExcEvp(AlAe* ae);
AL_EXPORT uint32_t AlAeExcDev(AlAe* ae);

/* Convergence internals, exposed for the front-end and its tests. */
AL_EXPORT void AlAeSpdcInit(AlAeSpdc* spd);
AL_EXPORT void AlAeSpdcReset(AlAeSpdc* spd);
/* One frame of error e (already widened); returns the correction. */
AL_EXPORT int32_t AlAeSpdcExcut(AlAeSpdc* spd, const AlAeSpdPrm* prm, uint32_t dbl, int32_t e);

/* Exposure programs over one set's program state. */
typedef void (*AlAeEvpcFunc)(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcAT(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcSP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcAP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcASP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcTP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcTSP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcATP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcATSP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcATGP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcTSGP(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcFulMA(AlAeEvpc* evp, AlAeExpVec* v, int32_t ev, uint32_t set);
AL_EXPORT void AlAeEvpcAebEv(AlAeEvpc* evp, AlAeExpVec* v, int32_t step);
AL_EXPORT void AlAeEvpcAebAv(AlAeEvpc* evp, AlAeExpVec* v, int32_t step);
AL_EXPORT void AlAeEvpcAebTv(AlAeEvpc* evp, AlAeExpVec* v, int32_t step);
AL_EXPORT void AlAeEvpcAebSv(AlAeEvpc* evp, AlAeExpVec* v, int32_t step);
AL_EXPORT void AlAeEvpcFebGv(AlAeEvpc* evp, AlAeExpVec* v, int32_t step);
/* free: bit 0 Av, bit 1 Tv, bit 2 Sv exempt from the configured ranges. */
AL_EXPORT void AlAeEvpcClpEv(AlAeEvpc* evp, AlAeExpVec* v, int32_t bias, uint32_t free);
AL_EXPORT void AlAeEvpcPSL(AlAeEvpc* evp, AlAeExpVec* v, int32_t bias);
/* Table line lookup with 1/16 interpolation; stride words per point, x at 0, y at col. */
AL_EXPORT int32_t AlAeEvpcLine(const int32_t* points, uint32_t n, uint32_t stride, uint32_t col,
                               uint32_t* index, int32_t x);
AL_EXPORT int32_t AlAeEvpcQuant(int32_t ev);
AL_EXPORT void AlAeEvpcSetTtlMet(AlAeEvpc* evp, const AlAeExpVec* metered, const int32_t* levels4);
AL_EXPORT void AlAeEvpcSetTtlExp(AlAeEvpc* evp, const AlAeExpVec* total);
/* Gv from the metering record for a result vector; no value without metering data. */
AL_EXPORT int32_t AlAeEvpcGvMet(const AlAeEvpc* evp, const AlAeExpVec* v);

AL_EXPORT int32_t AlAeDevcGetAdjTv(int32_t tv, int32_t delay, int32_t offset);

AL_EXPORT int32_t AlAeHapCnvAv2Dev(AlAe* ae, int32_t av, uint32_t set);
AL_EXPORT int32_t AlAeHapCnvTv2Dev(AlAe* ae, int32_t tv, uint32_t set);
AL_EXPORT int32_t AlAeHapCnvSv2Dev(AlAe* ae, int32_t sv, uint32_t set);
AL_EXPORT int32_t AlAeHapCnvGv2Dev(AlAe* ae, int32_t gv, int32_t devTv, uint32_t set);
AL_EXPORT int32_t AlAeHapCnvMS2Dev(AlAe* ae, int32_t av, int32_t tv, uint32_t set);
AL_EXPORT int32_t AlAeHapGetShtDly(AlAe* ae, int32_t av, uint32_t set);
AL_EXPORT int32_t AlAeHapGetShtOfs(AlAe* ae, int32_t av, uint32_t set);
AL_EXPORT int32_t AlAeHapTrfFuncAv(AlAe* ae, int32_t av, uint32_t set);
AL_EXPORT int32_t AlAeHapTrfFuncTv(AlAe* ae, int32_t tv, uint32_t set);
AL_EXPORT int32_t AlAeHapTrfFuncSv(AlAe* ae, int32_t sv, uint32_t set);
AL_EXPORT int32_t AlAeHapFlckCanTv(AlAe* ae, int32_t tv, uint32_t set);

#ifdef __cplusplus
}
#endif

#endif
