/* AE control front-end: what the camera layer's AE module drives. It keeps the user's AE
 * settings as indices into the tuning record, applies changed ones to the AE core and the
 * LED at the next frame, runs one of twelve execution sequences per frame and fills the
 * result record; AlAei bundles it with flicker control. Beside it: the AE scene corrector
 * (colour-feedback corrections from the scene module's regions), the face-window
 * resampler (the camera layer's face rectangle onto the block grid, 3..8 blocks each way,
 * the tuning's face-weight table resampled bilinearly onto it) and the 64-byte AE log. */
#ifndef CAMERA3A_ALAECFI_H
#define CAMERA3A_ALAECFI_H

#include <camera3a/AlAe.h>
#include <camera3a/AlFlk.h>
#include <camera3a/AlLed.h>
#include <camera3a/AlScn.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALAECFI_FACE_MIN 3
#define ALAECFI_FACE_MAX 8

typedef struct AlAeCfiRSW {
    int32_t lSrcW, lSrcH;             /* source size, Q16 (16.0 each by default) */
    uint32_t ulCols, ulRows;          /* the block grid */
    const uint16_t* pusTbl;           /* the tuning's face-weight table */
    uint32_t ulTblW, ulTblH;
    int32_t alFrm[4];                 /* left, top, right, bottom in 1/256 source units */
    int32_t lSclX, lSclY;             /* blocks per source unit, Q16 */
    uint32_t ulDirty;
    /* the window: size, centre block and weights */
    uint32_t ulW, ulH;
    int32_t lX, lY;
    uint16_t ausWei[ALAECFI_FACE_MAX * ALAECFI_FACE_MAX];
} AlAeCfiRSW;

/* A table of 2 x 2 to 16 x 16 weights and a grid of 3 x 3 to 16 x 64 blocks; 1 when refused. */
AL_EXPORT uint32_t AlAeCfiRSWInit(AlAeCfiRSW* rsw, const uint16_t* table, uint32_t tw, uint32_t th, uint32_t cols,
                                  uint32_t rows);
AL_EXPORT void alAeCfiRSWUpdatePrm(AlAeCfiRSW* rsw);
AL_EXPORT uint32_t AlAeCfiRSWSetSrcSiz(AlAeCfiRSW* rsw, int32_t w, int32_t h);
/* right <= left or bottom <= top: no face. */
AL_EXPORT uint32_t AlAeCfiRSWSetFacFrm(AlAeCfiRSW* rsw, int32_t left, int32_t top, int32_t right, int32_t bottom);
/* The window for the current face: 1 when made (size, centre and weights in the record),
 * 0 without a face. */
AL_EXPORT uint32_t AlAeCfiRSWCalFacWei(AlAeCfiRSW* rsw);


/* AE scene corrector. */
#define ALAESCN_REGIONS 9
#define ALAESCN_CFB_SIZE 16   /* colour-feedback map: 16 x 16 signed 1/64 EV */
#define ALAESCN_DR_MAX 8      /* dynamic-range entries */

typedef struct AlAeScnDr {
    int32_t lSat;   /* saturation from which the entry holds, Q16 */
    int32_t lBias;  /* exposure bias, Q16 EV */
} AlAeScnDr;

/* What the corrector takes of the scene module's result. */
typedef struct AlAeScnInf {
    int32_t alX[ALAESCN_REGIONS], alY[ALAESCN_REGIONS];  /* region chromaticities, Q16 */
    int32_t lSat, lSky, lCon;                             /* 0..1.0 each */
} AlAeScnInf;

typedef struct AlAeScn {
    const int8_t* pcCfb;      /* ALAESCN_CFB_SIZE^2, row = y cell */
    const AlAeScnDr* ptDr;
    uint32_t ulDrNum;
    int32_t alWord[3];        /* contrast, sky and saturation gains */
    const int8_t* pcWdr;      /* optional second map for wide-dynamic-range scenes */
    AlAeScnInf tInf;
    uint32_t ulDrIdx;
    int32_t alRgn[ALAESCN_REGIONS];
    int32_t lMax, lMin;
    int32_t alCorr[3];        /* contrast, sky, saturation */
} AlAeScn;

AL_EXPORT uint32_t AlAeScnInit(AlAeScn* scn, const int8_t* cfb, const AlAeScnDr* dr, uint32_t drNum,
                               const int32_t* words3);
AL_EXPORT uint32_t AlAeScnReset(AlAeScn* scn);
AL_EXPORT uint32_t AlAeScnSetCfbMap(AlAeScn* scn, const int8_t* cfb);
AL_EXPORT uint32_t AlAeScnSetWdrMap(AlAeScn* scn, const int8_t* wdr);
AL_EXPORT uint32_t AlAeScnSetScnInf(AlAeScn* scn, const AlAeScnInf* inf);
/* The three corrections for brightness bv; 1 without a map. */
AL_EXPORT uint32_t AlAeScnExec(AlAeScn* scn, int32_t bv);

/* The tuning record (caller data, read only). Counts say how much of each table holds. */
#define ALAECFI_ISO_MAX 16
#define ALAECFI_EVB_MAX 32
#define ALAECFI_EVP_MAX 16    /* program-table pairs */
#define ALAECFI_MET_BYTES 1024 /* weight bytes per metering mode, two halves */

typedef struct AlAeCfiSignal {
    uint32_t ulCols, ulRows, ulBlkW, ulBlkH, ulBits;
    int32_t alWhite[ALAECFI_ISO_MAX];  /* white level by sensitivity index */
    int32_t lGrey;
    int32_t alYcff[4];
} AlAeCfiSignal;

typedef struct AlAeCfiRange {
    int32_t lAvMin, lTvMin, lSvMin, lGvMin, lAvMax, lTvMax, lSvMax, lGvMax;
    uint32_t ulMsh1;                   /* mechanical shutter of set 1 */
    int32_t lPreGv, lPreTv, lPreSv;    /* preview gain limit, Tv floor, Sv ceiling */
} AlAeCfiRange;

typedef struct AlAeCfiIso {
    uint32_t ulFixed;
    int32_t lSv;
} AlAeCfiIso;

/* One point of the lens's zoom table: the aperture it has at a zoom position. */
#define ALAECFI_ZOOM_MAX 16
typedef struct AlAeCfiZoom {
    int32_t lZoom;  /* zoom position, Q16 (1.0 = the widest), rising through the table */
    int32_t lAv;    /* lens aperture there, Q16 APEX */
} AlAeCfiZoom;

typedef struct AlAeCfiTuning {
    AlAeCfiSignal tSig;
    AlAeCfiRange tRng;
    const int8_t* pcScnCfb;            /* colour-feedback map, or null */
    const AlAeScnDr* ptScnDr;
    uint32_t ulScnDrNum;
    int32_t alScnWord[3];
    int32_t alGainOfs[ALAECFI_ISO_MAX], alDigGain[ALAECFI_ISO_MAX];
    const uint8_t* pucMetWei;          /* ALAECFI_MET_BYTES per mode: u16 weights */
    uint32_t ulMetWeiBytes;
    uint32_t ulMetNum;                 /* metering-mode count */
    uint8_t aucBkL[2];                 /* backlight mode by backlight | face */
    uint8_t aucExp[2];                 /* AE exposure mode by setting */
    AlAeCfiIso atIso[ALAECFI_ISO_MAX];
    uint32_t ulIsoNum;
    AlAeCfiIso atMaxIso[ALAECFI_ISO_MAX];  /* {flag, Sv max} */
    uint32_t ulMaxIsoNum;
    uint8_t aucLock[2];
    AlAeSpdPrm atSpd[4];               /* slow, fast, slow of set 1, fast of set 1 */
    const int32_t* plPvp;              /* program tables */
    uint32_t ulPvpWords;
    uint32_t ulEvpNum;                 /* offsets below: two per program (set 0, set 1) */
    uint32_t aulEvpOfs[2 * ALAECFI_EVP_MAX];
    int32_t lManAv, lManTv;
    int32_t alEvb[ALAECFI_EVB_MAX];
    uint32_t ulEvbNum;
    const uint8_t* pucZone;            /* zone of each block */
    const uint16_t* pusFacTbl;         /* face weights, w x h */
    uint32_t ulFacW, ulFacH;
    int32_t lBkLevel;                  /* backlight level with a face */
    const AlLedMMITuning* ptLed;       /* null: the LED's built-in map */
    int32_t l1VdTms;                   /* one frame's time, ms Q16 */
    const AlAeCfiZoom* ptZoom;         /* the result's lens Av by zoom position; null: the AE's Av */
    uint32_t ulZoomNum;                /* points in it, at most ALAECFI_ZOOM_MAX */
} AlAeCfiTuning;

/* A frame as the camera layer hands it over. */
typedef struct AlAeCfiFrame {
    const uint32_t* pulStat;     /* rows x ALAE_STAT_STRIDE block sums, or null */
    const uint32_t* pulStat2;    /* the pre-flash frame, or null */
    int32_t alBlack[4];
    uint32_t aulDesc[3];         /* words of the statistics descriptor */
    int32_t alFace[4];           /* left, top, right, bottom in 1/256 source units */
    const uint32_t* pulFlkRows;  /* row values for flicker detection, or null */
    int32_t lZoom;               /* the lens's zoom position, Q16 (as the tuning's zoom table) */
} AlAeCfiFrame;

typedef struct AlAeCfiExp {
    int32_t lAv, lTv, lSv, lGv, lEv, lBv;
} AlAeCfiExp;

typedef struct AlAeCfiResult {
    int32_t alBright[6];
    AlAeCfiExp atExp[ALAE_SET_NUM];
    AlAeCfiExp atDev[2 * ALAE_SET_NUM];  /* set 0, set 1; then the frame before of each */
    int32_t alLed[6];                    /* pre, main flash value, indices, estimate, share */
    int32_t alIso[2];
    int32_t lScnBias;
    int32_t alDevVal[ALAE_SET_NUM][5][8];
    uint32_t ulFlash;
    int32_t lMainTime;
    int32_t lScnRato7;
    int32_t lFlashEst;
    uint32_t ulFlashState;
    int32_t alFlashNum[2], alFlashDur[2];  /* pre, main; durations in 1/1000 ms */
    uint32_t aulLens[2];
    uint32_t ulFlk;                        /* flicker control's result (AlAeiExec) */
} AlAeCfiResult;

/* Hooks of the camera layer, process-wide. */
typedef void (*AlAeCfiFlkEnbFunc)(uint32_t enable);
typedef void (*AlAeCfiHalInitFunc)(void* halData, void* halArg, uint32_t word);
AL_EXPORT void AlAeCfiSetFlkEnb_callback(AlAeCfiFlkEnbFunc fn);
AL_EXPORT void AlAeCfiHalInit_callback(AlAeCfiHalInitFunc fn);
AL_EXPORT void AlAeCfiProductDataInit(uint32_t product, uint32_t a, uint32_t b);

#define ALAECFI_SEQ_NUM 12
#define ALAECFI_LOG_EVENTS 16

typedef struct AlAeCfi {
    AlPrinter pfnPrinter;
    const AlAeCfiTuning* ptTun;
    AlAe tAe;
    AlAeSettings tAeSet;
    AlAeOutput tAeOut;
    AlAeState tAeState;
    int32_t aalAeBuf[4][ALAE_BLOCKS_MAX];
    AlAeHap atHap[ALAE_SET_NUM];       /* the device callbacks the camera layer fills */
    AlLed tLed;
    AlLedSettings tLedSet;
    AlLedResult tLedRes;
    AlLedWork tLedWork;
    AlLedMMI tMmi;
    int32_t aalLedBuf[4][ALAE_BLOCKS_MAX];
    uint16_t ausFacWei[ALAE_BLOCKS_MAX];
    AlAeScn tScn;
    AlAeCfiRSW tRsw;
    uint32_t ulDirty;
    /* settings */
    uint32_t ulSeq, ulModeExec, ulModeFps, ulModeMet, ulMetMethod, ulModeBkL, ulModeExp, ulModeIso;
    uint32_t ulModeSss, ulModeLock, ulModeSpd, ulModeAeb, ulEvp, ulManAv, ulManTv, ulEvb;
    int32_t lBiasAeb;
    uint32_t ulTarget, ulMaxIso, ulModeFace, ulStrobe;
    int32_t alEvpSft[ALAE_SET_NUM];
    uint16_t usFcsFv, usMaxFv, usManPre, usManMain;
    int32_t lFpsTv;
    int32_t lOneShot;                  /* frames to a one-shot, -1 none */
    uint32_t ulOneShotDone;            /* 1 a one-shot fired, 2 and locked since */
    /* filters: exposure brightness, flash estimate, scene correction (3 Hz), scene level (2 Hz) */
    AlFixIir atLpf[4];
    int32_t aalZ[4][2];
    uint32_t ulPrimed;
    int32_t lPosi, lOffset;
    int32_t lRecPosi, lRecOffset;      /* kept for a one-shot restart */
    uint32_t ulCountdown;
    int32_t alFlashExp[2];             /* the two exposures the flash estimate compares */
    int32_t lFlashEst;
    int32_t lScnBias, lExtCorr;
    uint32_t ulFlash;
    AlAeCfiExp atPrevDev[ALAE_SET_NUM];
    uint16_t ausVersion[2];
    int32_t lZoom;                     /* the last frame's zoom position */
} AlAeCfi;

AL_EXPORT uint32_t AlAeCfiInit(AlAeCfi* cfi, const AlAeCfiTuning* tuning, void* halData, void* halArg,
                               int32_t position);
/* scene: the scene module's source record, or null. */
AL_EXPORT uint32_t AlAeCfiExec(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene, AlAeCfiResult* result);

AL_EXPORT uint32_t AlAeCfiSetExecSeq(AlAeCfi* cfi, uint32_t n);
AL_EXPORT uint32_t AlAeCfiSetModeExec(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeFPS(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeMet(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeMet2(AlAeCfi* cfi, uint32_t method, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeBkL(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeExp(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeIso(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetModeSss(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeLock(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeSpd(AlAeCfi* cfi, uint32_t s);
AL_EXPORT uint32_t AlAeCfiSetModeAeb(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetAutoEVP(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetManuAv(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetManuTv(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetBiasEVB(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetBiasAEB(AlAeCfi* cfi, int32_t ev);
AL_EXPORT uint32_t AlAeCfiSetTarget(AlAeCfi* cfi, uint32_t percent);
AL_EXPORT uint32_t AlAeCfiSetModeMaxIso(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetModeFace(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetModeStrobeen(AlAeCfi* cfi, uint32_t m);
AL_EXPORT uint32_t AlAeCfiSetBiasEvpSft(AlAeCfi* cfi, int32_t ev, uint32_t set);
AL_EXPORT uint32_t AlAeCfiSetFcsFvIdx(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetMaxFvIdx(AlAeCfi* cfi, uint32_t i);
AL_EXPORT uint32_t AlAeCfiSetManuFvIdx(AlAeCfi* cfi, uint32_t pre, uint32_t main);
AL_EXPORT uint32_t AlAeCfiSetObjectRatio(AlAeCfi* cfi, int32_t ratio);
AL_EXPORT uint32_t AlAeCfiSetOneShotAE(AlAeCfi* cfi, uint32_t n);
AL_EXPORT uint32_t AlAeCfiSetModeFpsCtrl(AlAeCfi* cfi, int32_t tv);
AL_EXPORT uint32_t AlAeCfiGetEvbNum(const AlAeCfi* cfi);
AL_EXPORT uint32_t AlAeCfiGetIsoNum(const AlAeCfi* cfi);
AL_EXPORT uint32_t AlAeCfiGetMaxIsoNum(const AlAeCfi* cfi);
AL_EXPORT uint32_t AlAeCfiGetMetNum(const AlAeCfi* cfi);
AL_EXPORT uint32_t AlAeCfiGetEvpNum(const AlAeCfi* cfi);

/* The AE log (the AE IP's 64 bytes): the last frame's 16 u16 parameter words, then the
 * event ring of 16 u16 in which the entry after the newest event is 0xFFFF. */
#define ALAECFI_LOG_BYTES 64

/* The bundle of AE and flicker control. */
typedef struct AlAeiHal {
    const AlAeCfiTuning* ptAe;
    AlFlkCfiTuning* ptFlk;
    uint8_t aucCam[52];         /* camera data kept for the camera layer */
    void* pvHalData;
    int32_t lPosition;          /* starting exposure position */
} AlAeiHal;

typedef struct AlAei {
    AlAeCfi* ptCfi;
    AlFlkCfi* ptFlkCfi;
    AlAeCfi tCfi;
    AlFlkCfi tFlkCfi;
    uint8_t aucCam[52];
    uint32_t ulModeExc;
} AlAei;

AL_EXPORT uint32_t AlAeiInit(AlAei* aei, const AlAeiHal* hal, void* arg);
/* AE, then flicker control on the Tv the AE chose; arg: the scene module's source or null. */
AL_EXPORT uint32_t AlAeiExec(AlAei* aei, const AlAeCfiFrame* frame, void* arg, AlAeCfiResult* result);
AL_EXPORT uint32_t AlAeiSetModeExc(AlAei* aei, uint32_t m);
AL_EXPORT uint32_t AlAeiGetModeExc(const AlAei* aei);
/* The camera layer's default image-data records: a36 cleared; b (nine words) zeros but
 * for its last four, unity gains. */
AL_EXPORT void AlAeiSetDefIDB(void* x, uint8_t* a36, int32_t* b);

#ifdef __cplusplus
}
#endif

#endif
