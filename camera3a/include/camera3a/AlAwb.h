/* The AWB core: block statistics to chromaticity, the white map's classes, the white
 * blocks' mean, its place on the colour-temperature locus, the xy and Bv low-passes and
 * the gains and colour matrix interpolated from the calibrated light sources. Three
 * caller-owned records (configuration, run-time state, statistics) of the sizes
 * AlAwbGetWorkMemSize gives. Q16 throughout.
 *
 * The camera layer's tables may be stored scrambled: each 32-bit word XORed with one of
 * seven key words that alAwbWrite loads (keys start at 0: data used as stored). Tables
 * given by pointer must stay valid and be 4-byte aligned. */
#ifndef CAMERA3A_ALAWB_H
#define CAMERA3A_ALAWB_H

#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

/* White map: 120 columns of 0.0025 steps in x' from 0.25, 96 rows in y' from 0.25; one
 * byte per cell, map 0's class in bits 0-1, map 1's in bits 4-5. */
#define ALAWB_MAP_COLUMNS 120
#define ALAWB_MAP_ROWS 96
#define ALAWB_WHITE_MAP_BYTES (ALAWB_MAP_COLUMNS * ALAWB_MAP_ROWS)
/* Colour-temperature table: per map two loci of 127 byte pairs (x, y = 0.25 + b/1024)
 * every 50 K from 2,700 K; map 1 from byte 508. */
#define ALAWB_CT_LOCUS_PAIRS 127
#define ALAWB_CT_TABLE_BYTES 1016
#define ALAWB_XWEIGHT_NUM 64   /* x-weight table: Q16 words, entry (x - 0.25) >> 9 */
#define ALAWB_SOURCE_MAX 32
#define ALAWB_SOURCE_WORDS 14  /* x, y, gain R, G, B, colour matrix (9) */
#define ALAWB_KEY_NUM 7
#define ALAWB_OFFSET_NUM 16    /* colour offsets: class index (Ex2 class << 2 | Ex1 class) */
#define ALAWB_AUX_REGIONS 9    /* auxiliary regions: a 3 x 3 split of the block grid */
#define ALAWB_LINE_REGIONS 3   /* statistics-line regions: top, middle, bottom */
#define ALAWB_MOVIE_PARAMS 16

enum {
    ALAWB_KEY_WHITE_MAP = 0, ALAWB_KEY_CT_TABLE = 1, ALAWB_KEY_MATRIX = 2, ALAWB_KEY_SOURCE = 3,
    ALAWB_KEY_OFFSET = 4, ALAWB_KEY_XWEIGHT = 5, ALAWB_KEY_EX1 = 6
};

/* Movie filter states. */
enum {
    ALAWB_MOVIE_IDLE = 0,    /* holds the white point while the target stays near it */
    ALAWB_MOVIE_WAIT = 1,    /* a scene change: waits out the frame limit */
    ALAWB_MOVIE_MOVING = 2,  /* glides from where it was toward the target */
    ALAWB_MOVIE_SETTLE = 3,  /* a small drift: waits for the target to hold still */
    ALAWB_MOVIE_TIMED = 4    /* counts down the start delay before moving */
};

/* One auxiliary region's means for a map (AlAwbCopyAuxStat). */
typedef struct AlAwbAuxStat {
    int32_t lX, lY;    /* weighted mean chromaticity, 0 when empty */
    int32_t lWeight;   /* sum of the weights, Q16, saturated */
    int32_t lLuma;     /* mean Y of the region's white blocks */
    uint32_t ulCount;
} AlAwbAuxStat;

typedef struct AlAwb {
    void* pvConfig;
    void* pvState;
    void* pvStat;
} AlAwb;

AL_EXPORT void AlAwbGetWorkMemSize(uint32_t* config, uint32_t* state, uint32_t* stat);
AL_EXPORT void AlAwbInitLib20130326(AlAwb* awb);
AL_EXPORT void alAwbWrite(AlAwb* awb, const uint32_t* words9);

AL_EXPORT void AlAwbSetSoftwarePreGain(AlAwb* awb, const int32_t* gains3);
AL_EXPORT void AlAwbSetRGB2XYZMatrix(AlAwb* awb, const int32_t* m9);
AL_EXPORT void AlAwbGetRGB2XYZMatrix(const AlAwb* awb, int32_t* out9);
/* 0, or 1 (the sources stay as they were) when the table is missing, n is 0 or above
 * ALAWB_SOURCE_MAX, or a source is no chromaticity or has a gain outside (0, 16). */
AL_EXPORT uint32_t AlAwbSetColorSource(AlAwb* awb, const int32_t* table, uint32_t n);
AL_EXPORT void AlAwbSetAdjColorMatrix(AlAwb* awb, const int32_t* m9);
AL_EXPORT void AlAwbSetLineColorMatrix(AlAwb* awb, const int32_t* m9);
AL_EXPORT void AlAwbSetWhiteMap(AlAwb* awb, const uint8_t* map);
AL_EXPORT void AlAwbSetCTempTbl(AlAwb* awb, const uint8_t* table);
AL_EXPORT void AlAwbSetXCoordinateTbl(AlAwb* awb, const int32_t* table);
/* Colour-temperature endpoints of a map (transformed coordinates): low, then high. */
AL_EXPORT void AlAwbSetTrackingCTemp(AlAwb* awb, uint32_t map, int32_t lowX, int32_t lowY, int32_t highX,
                                     int32_t highY);
AL_EXPORT void AlAwbSetBvThreshold(AlAwb* awb, int32_t t0, int32_t t1, int32_t t2, int32_t t3);
AL_EXPORT void AlAwbSetStatisticsBlockInfo(AlAwb* awb, uint32_t w, uint32_t h, uint32_t lines, uint32_t blocks);
/* Statistics-line regions: lines below `middle` are the top region, lines from
 * `bottom` on the bottom one (defaults: thirds of the lines). Refused unless
 * middle <= bottom. */
AL_EXPORT void AlAwbSetStatPattern(AlAwb* awb, uint32_t middle, uint32_t bottom);
AL_EXPORT void AlAwbSetObClampValue(AlAwb* awb, int32_t value);
/* Ex1 map: 0 off, 1 colour offsets, 2 offsets with class 12's scaled by the x-indexed
 * scale table. With it on, a block of class index 1-3, 8 or 12 whose offset was given
 * enters map 0's sums shifted by that offset and weighted by its factor (0: left out),
 * whether map 0 counts it white or not. */
AL_EXPORT void AlAwbSetEx1MapMode(AlAwb* awb, uint32_t mode);
/* 64 Q16 scale words (key 6), entry (x - 0.25) >> 9. */
AL_EXPORT void AlAwbSetEx1MapOffsetScaleTbl(AlAwb* awb, const int32_t* table);
/* Offset of class index 0..15 (words scrambled with key 4). */
AL_EXPORT void AlAwbSetColorOffset(AlAwb* awb, uint32_t index, int32_t dx, int32_t dy, int32_t weight);

AL_EXPORT void AlAwbSetAutoMode(AlAwb* awb, uint32_t on);
AL_EXPORT uint32_t AlAwbGetAutoMode(const AlAwb* awb);
AL_EXPORT void AlAwbSetManualXy(AlAwb* awb, int32_t x, int32_t y, uint32_t transform);
AL_EXPORT void AlAwbSetDetectXy(AlAwb* awb, int32_t x, int32_t y, uint32_t transform);
AL_EXPORT void AlAwbSetIdealWbGainMode(AlAwb* awb, uint32_t on);
AL_EXPORT uint32_t AlAwbGetIdealWbGainMode(const AlAwb* awb);
AL_EXPORT void AlAwbSetWhiteMapMode(AlAwb* awb, uint32_t on);
AL_EXPORT void AlAwbSetCTempTblMode(AlAwb* awb, uint32_t on);
AL_EXPORT void AlAwbSetMapRange(AlAwb* awb, uint32_t range);
AL_EXPORT uint32_t AlAwbGetMapRange(const AlAwb* awb);
AL_EXPORT void AlAwbSetXyLpfMode(AlAwb* awb, uint32_t mode);
AL_EXPORT void AlAwbSetXyLpfSpeed(AlAwb* awb, int32_t fs, int32_t fc);
AL_EXPORT void AlAwbSetBvLpfMode(AlAwb* awb, uint32_t mode);
AL_EXPORT void AlAwbSetBvLpfSpeed(AlAwb* awb, int32_t fs, int32_t fc);
/* The movie filter (mode 1) between the xy filter and the current point: it holds the
 * white point through small drifts and scene changes and glides to a new one. */
AL_EXPORT void AlAwbSetXyMovieLpfMode(AlAwb* awb, uint32_t mode);
/* Target updates every `frames` frames (1..255), blending in the frames' mean by
 * `weight` (up to 0.9); `delay` frames pass before a move starts. */
AL_EXPORT void AlAwbSetXyMovieLpfSpeed(AlAwb* awb, uint32_t frames, int32_t weight, uint32_t delay);
/* The 16 parameter words: decay shift, base rate, rate span, Dv low and high limits, Dv
 * dead zone, Dv hysteresis, frame limits after a map-range and a Dv change, settle
 * frames, distance thresholds (3), arrival distance, target move window low and high. */
AL_EXPORT void AlAwbSetXyMovieLpfParams(AlAwb* awb, const int32_t* params16);
AL_EXPORT uint32_t AlAwbGetXyMovieLpfState(const AlAwb* awb);
/* The frame's brightness change, as the movie filter classifies it. */
AL_EXPORT void AlAwbSetDv(AlAwb* awb, int32_t dv);

/* Per frame: reset, one call per statistics line (w R values, w G, w B), totals, Bv,
 * then the main step, which writes the gains (3) and the colour matrix (9). */
AL_EXPORT void AlAwbResetStatisticsData(AlAwb* awb);
AL_EXPORT void AlAwbSetBlockLineStatistics(AlAwb* awb, const uint16_t* line, uint32_t spare, void* out);
AL_EXPORT void AlAwbCopyStatisticsData(AlAwb* awb);
AL_EXPORT void AlAwbSetBv(AlAwb* awb, int32_t bv);
AL_EXPORT void AlAwbMain(AlAwb* awb, int32_t* gains3, int32_t* matrix9);
/* Gains and matrix at ratio x (x, y) + (1 - ratio) x the current point (ratio 0..1.0). */
AL_EXPORT void AlAwbCalcLightMix(AlAwb* awb, int32_t x, int32_t y, int32_t ratio, int32_t* gains3, int32_t* matrix9);
AL_EXPORT void AlAwbGetLightMixXy(const AlAwb* awb, int32_t* x, int32_t* y);
/* In map range 0 with threshold 1 < bv < threshold 3: the current point mixed toward
 * map 0's second locus at its colour temperature by 1 - (t3 - bv) / (t3 - t1); else the
 * gains and matrix are left as they are. */
AL_EXPORT void AlAwbBvColorCorrection(AlAwb* awb, int32_t* gains3, int32_t* matrix9, int32_t bv);

AL_EXPORT void AlAwbGetDetectXy(const AlAwb* awb, int32_t* x, int32_t* y);
AL_EXPORT void AlAwbGetCurrentXy(const AlAwb* awb, int32_t* x, int32_t* y);
AL_EXPORT void AlAwbGetTotalStatisticsXy(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y);
AL_EXPORT uint32_t AlAwbGetWhiteBlockCount(const AlAwb* awb, uint32_t map);
/* The locus estimate map `map` gave at the last main step (its totals when it had none). */
AL_EXPORT void AlAwbGetDetectXy_Ex(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y);
/* Totals of the map's own white blocks, without the Ex1 map's shifted blocks. */
AL_EXPORT void AlAwbGetTotalStatisticsXy_Ex(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y);
AL_EXPORT uint32_t AlAwbGetBlockCount(const AlAwb* awb);            /* blocks with light */
AL_EXPORT uint32_t AlAwbGetDetectBlockCount(const AlAwb* awb);      /* in the current range's sums */
/* Blocks of class 1 + index (index 0..2) in the Ex1 (bits 2-3) and Ex2 (bits 6-7)
 * categories; 0 for another index. */
AL_EXPORT uint32_t AlAwbGetBlockCountEx1(const AlAwb* awb, uint32_t index);
AL_EXPORT uint32_t AlAwbGetBlockCountEx2(const AlAwb* awb, uint32_t index);
/* White blocks of a map over blocks with light, Q16. */
AL_EXPORT int32_t AlAwbGetMapRatio(const AlAwb* awb, uint32_t map);
/* Smallest and largest x, then y, of the map's white blocks (all 0 with none). */
AL_EXPORT void AlAwbGetXyRange(const AlAwb* awb, uint32_t map, int32_t* range4);
/* Mean of a statistics-line region's white blocks of a map; 0 when empty or region > 2. */
AL_EXPORT void AlAwbGetBlockLineXy(const AlAwb* awb, uint32_t map, uint32_t region, int32_t* x, int32_t* y);
/* Auxiliary white point of a map: the mean of the region means over the regions that
 * hold at least the AlAwbSetAuxInfo count of white blocks (1 by default), so that no
 * single large area outweighs the rest; the map's totals when no region does. */
AL_EXPORT void AlAwbGetAuxXy(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y);
AL_EXPORT void AlAwbSetAuxInfo(AlAwb* awb, uint32_t minCount);
AL_EXPORT uint32_t AlAwbGetAuxInfo(const AlAwb* awb);
/* The largest region mean Y among the map's auxiliary regions (at most 0xFFFF). */
AL_EXPORT int32_t AlAwbGetAuxLargeY(const AlAwb* awb, uint32_t map);
/* Nine regions of map 0, then nine of map 1. */
AL_EXPORT void AlAwbCopyAuxStat(const AlAwb* awb, AlAwbAuxStat* out18);
AL_EXPORT int32_t AlAwbGetBv(const AlAwb* awb);
AL_EXPORT int32_t AlAwbCalcCTemp(int32_t x, int32_t y);
AL_EXPORT void AlAwbCalcXy(const AlAwb* awb, int32_t r, int32_t g, int32_t b, int32_t* x, int32_t* y);
AL_EXPORT uint32_t AlAwbUtil3x3MInverse(int32_t* out9, const int32_t* m9);
AL_EXPORT void AlAwbCalcNormalizeGain(int32_t* gains3);
AL_EXPORT void AlAwbWbGainLpf_Init(AlAwb* awb);
AL_EXPORT void AlAwbWbGainLpf_Get(AlAwb* awb, int32_t* out3, const int32_t* gains3, int32_t step);

#ifdef __cplusplus
}
#endif

#endif
