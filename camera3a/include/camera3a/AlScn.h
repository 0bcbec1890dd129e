/* Scene detection: per region and for the whole frame, chromaticity (raw and colour
 * corrected), colour temperature and brightness, with scores for sky, night background,
 * green background and backlight. AE and AWB write their measurements into the source
 * record through the source setters; the scene IP of section 1 runs AlScnExec per frame.
 * Q16 throughout; setters return 0, or 1 (with an error recorded) for a null record. */
#ifndef CAMERA3A_ALSCN_H
#define CAMERA3A_ALSCN_H

#include <camera3a/AlAis.h>
#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALSCN_REGIONS 9
#define ALSCN_HIS_BINS 16   /* histogram bins the source record keeps */
#define ALSCN_LOG_BYTES 136

/* Membership {centre, inner, outer}: 1 within inner of the centre, 0 beyond outer. */
typedef struct AlScnTriple {
    int32_t lCentre;
    int32_t lInner;
    int32_t lOuter;
} AlScnTriple;

typedef struct AlScnRegion {
    int32_t lRcCTemp;  /* colour temperature of the raw chromaticity, K in Q16 */
    int32_t lCcCTemp;  /* of the corrected one */
    int32_t lBv;
    int32_t lMv;       /* metered value */
    int32_t lRcX, lRcY;
    int32_t lCcX, lCcY;
} AlScnRegion;

/* Histogram of AE metering: bins are u16 fractions of the block count. */
typedef struct AlScnHis {
    int32_t lLow, lHigh, lStep;
    uint32_t ulCount;
    uint16_t ausBin[ALSCN_HIS_BINS];
} AlScnHis;

enum {
    ALSCN_RES_SKY, ALSCN_RES_SKY_BLUE, ALSCN_RES_SKY_OBSC, ALSCN_RES_SKY_CLOUD, ALSCN_RES_NIGHT,
    ALSCN_RES_GREEN, ALSCN_RES_WHITE0, ALSCN_RES_BACKLIGHT, ALSCN_RES_NUM = 11
};

typedef struct AlScnSrc {
    uint32_t ulFacStatus;       /* 0..2 */
    int32_t alFacTL[2], alFacBR[2];
    int32_t lFacMv;
    int32_t lFacArea;
    AlScnRegion atRegion[ALSCN_REGIONS];
    int32_t lFulMv, lFulMvRef;
    int32_t lFulBv, lFulBvOfs;  /* Bv and Bv + offset */
    int32_t alCon[4];
    AlScnHis tHis;
    uint32_t ulWbmMode;
    int32_t alWbmWhite[2];      /* white-block ratios of maps 0 and 1, at most 1.0 */
    int32_t lSkin, lGreen;      /* at most 1.0 */
    int32_t lBackL;             /* backlight measure */
    int32_t lRcCTemp, lCcCTemp;
    int32_t lRcX, lRcY, lCcX, lCcY;
    int32_t alParam[8];
    int32_t alResult[ALSCN_RES_NUM];
} AlScnSrc;

/* The work record: settings taken at the frame, and the region sums. */
typedef struct AlScnWork {
    uint32_t ulColumns, ulRows;
    const uint8_t* pucMap;
    int32_t alGain[3];
    int32_t alCc[9];
    int32_t alXyz[9];
    int32_t alSum[ALSCN_REGIONS * 3];  /* R, G, B per region */
} AlScnWork;

typedef struct AlScn {
    AlScnSrc* pSrc;
    AlScnWork* pWork;
    uint32_t ulDirty;
    uint32_t ulColumns, ulRows;  /* 3..16 each */
    const uint8_t* pucMap;       /* one byte per block: region 0..8, above 8 none */
    int32_t alGain[3];
    int32_t alCc[9];
    int32_t alXyz[9];
} AlScn;

/* The scene tuning record (the AlAisTuning's pScn), word-addressed by the IP. */
typedef struct AlScnTuning {
    uint16_t usColumns, usRows;
    AlScnTriple atSkyComm[4];   /* Bv, metered, x, y */
    AlScnTriple atSkyBlue[2];   /* x, y */
    AlScnTriple atSkyObsc[2];
    AlScnTriple atSkyCloud[2];
    AlScnTriple atBakNig[2];    /* Bv, metered */
    AlScnTriple atBakGrn[2];    /* Bv, green ratio */
    AlScnTriple atBackLight[3]; /* Bv, metered, dark-histogram mean */
    uint8_t aucWndMap[ALAIS_GRID_BLOCKS];
    int32_t alReserved[141];
    int32_t alColorMatrix[9];   /* word 257 on */
} AlScnTuning;

/* Process-wide error counters and last codes (level 0 errors, level 1 warnings). */
extern uint32_t guiAlScnErrResult, guiAlScnErrReason, guiAlScnWarResult, guiAlScnWarReason;
AL_EXPORT void AlScnRstErrCode(void);
AL_EXPORT void AlScnSetErrCode(uint32_t level, uint32_t code);

AL_EXPORT AlScn* AlScnInit(AlScn* scn, AlScnSrc* source, AlScnWork* work);
AL_EXPORT uint32_t AlScnSetMetSizBC(AlScn* scn, uint32_t columns, uint32_t rows);
AL_EXPORT uint32_t AlScnSetMetWndMap(AlScn* scn, const uint8_t* map);
AL_EXPORT uint32_t AlScnSetMetWbGain(AlScn* scn, int32_t r, int32_t g, int32_t b);
AL_EXPORT uint32_t AlScnSetMetCcPram(AlScn* scn, const int32_t* m9);
AL_EXPORT uint32_t AlScnSetMetXYZPram(AlScn* scn, const int32_t* m9);
AL_EXPORT void AlScnSetTunSkyComm(const AlScnTriple* t4);
AL_EXPORT void AlScnSetTunSkyBlue(const AlScnTriple* t2);
AL_EXPORT void AlScnSetTunSkyObsc(const AlScnTriple* t2);
AL_EXPORT void AlScnSetTunSkyCloud(const AlScnTriple* t2);
AL_EXPORT void AlScnSetTunBakNig(const AlScnTriple* t2);
AL_EXPORT void AlScnSetTunBakGrn(const AlScnTriple* t2);

AL_EXPORT uint32_t AlScnSrcFacSetStatus(AlScnSrc* src, uint32_t status);
AL_EXPORT uint32_t AlScnSrcFacSetPosTL(AlScnSrc* src, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrcFacSetPosBR(AlScnSrc* src, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrcFacSetExpMv(AlScnSrc* src, int32_t mv);
AL_EXPORT uint32_t AlScnSrc9wnSetExpBv(AlScnSrc* src, uint32_t region, int32_t bv);
AL_EXPORT uint32_t AlScnSrc9wnSetExpMv(AlScnSrc* src, uint32_t region, int32_t mv);
AL_EXPORT uint32_t AlScnSrc9wnSetRcCIE(AlScnSrc* src, uint32_t region, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrc9wnSetCcCIE(AlScnSrc* src, uint32_t region, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrcFulSetExpMv(AlScnSrc* src, int32_t mv, int32_t reference);
AL_EXPORT uint32_t AlScnSrcFulSetExpBv(AlScnSrc* src, int32_t bv, int32_t bvWithOffset);
AL_EXPORT uint32_t AlScnSrcFulSetCon(AlScnSrc* src, const int32_t* contrast4);
AL_EXPORT uint32_t AlScnSrcFulSetHis(AlScnSrc* src, const AlScnHis* his);
AL_EXPORT uint32_t AlScnSrcFulSetWbmMod(AlScnSrc* src, uint32_t mode);
AL_EXPORT uint32_t AlScnSrcFulSetWbmWhi(AlScnSrc* src, int32_t map0, int32_t map1);
AL_EXPORT uint32_t AlScnSrcFulSetWbmSkn(AlScnSrc* src, int32_t ratio);
AL_EXPORT uint32_t AlScnSrcFulSetWbmGrn(AlScnSrc* src, int32_t ratio);
AL_EXPORT uint32_t AlScnSrcFulSetBackL(AlScnSrc* src, int32_t measure);
AL_EXPORT uint32_t AlScnSrcFulSetRcCIEy(AlScnSrc* src, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrcFulSetCcCIEy(AlScnSrc* src, int32_t x, int32_t y);
AL_EXPORT uint32_t AlScnSrcFulSetParam(AlScnSrc* src, uint32_t index, int32_t value);

/* One frame over the RGB grid (three planes of 256 u16); the backlight score, or 1 for
 * a missing object or work record. */
AL_EXPORT int32_t AlScnExec(AlScn* scn, const uint16_t* rgb);
AL_EXPORT void AlScnMetSmplRGB(int32_t* sums27, const uint16_t* rgb, const uint8_t* map, uint32_t columns,
                               uint32_t rows);
AL_EXPORT int32_t AlScnCalcXYtoCTemp(int32_t x, int32_t y);

/* Gives the scene IP a sensor RGB-to-XYZ matrix for the next frame; 0 for NULL, else 1. */
AL_EXPORT uint32_t AlAisIifSetRgb2XYZMtrx(const int32_t* m9);

/* The scene section's parameter block. */
typedef struct AlScnBlock {
    AlScnSrc* pSrc;  /* AE and AWB write into it through the source setters */
} AlScnBlock;

#ifdef __cplusplus
}
#endif

#endif
