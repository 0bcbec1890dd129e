/* The lens-shading mix: a mix ratio (0 to 2.0 over three shading tables) from the AWB
 * white point and the light sources' reach, limited by colour temperature, stabilised
 * over frames and blended into the output table a slice of rows per frame; and the
 * calibration (OTP) gains applied to the tables once. Q16 throughout.
 *
 * The control block is the caller's buffer of AlAscGetBufSize(n) bytes; channels are
 * handles into it, all sharing one state. Requests answer 1 when handled and 0 when not,
 * the block's error word keeping the first error. */
#ifndef CAMERA3A_ALASC_H
#define CAMERA3A_ALASC_H

#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALASC_ONE 0x10000
#define ALASC_RATIO_MAX 0x20000
#define ALASC_SOURCE_MAX 8
#define ALASC_LIMIT_ROWS 6
#define ALASC_WINDOW_MAX 6
#define ALASC_GRID_W 25
#define ALASC_GRID_H 19
#define ALASC_PLANES 4

/* Set identifiers. */
enum {
    ALASC_PRM_INIT = 0,
    ALASC_PRM_TABLE_PAIR = 0x1001,
    ALASC_PRM_TABLE_THIRD = 0x1002,
    ALASC_PRM_SOURCE_RECORD = 0x1004,
    ALASC_PRM_COLOR_SOURCE = 0x1008,
    ALASC_PRM_STAB_FRAMES = 0x1010,
    ALASC_PRM_STAB_LOOP = 0x1020,
    ALASC_PRM_FIXED_RATIO = 0x1040,
    ALASC_PRM_FIXED_RATIO_DIRECT = 0x1041,
    ALASC_PRM_USER_MIX = 0x1080,
    ALASC_PRM_LIMIT_TABLE = 0x1100,
    ALASC_PRM_LOCK_ON = 0x3001,
    ALASC_PRM_LOCK_OFF = 0x3002,
    ALASC_PRM_STAB_ON = 0x3004,
    ALASC_PRM_STAB_OFF = 0x3008,
    ALASC_PRM_STAB_MODE = 0x3010,
    ALASC_PRM_DEBUG_MARK = 0xF001
};
/* Get identifiers. */
enum {
    ALASC_GET_PROGRESS = 0x2000,
    ALASC_GET_RATIO = 0x2001,
    ALASC_GET_STAB_RATIO = 0x2002,
    ALASC_GET_STAB_STATUS = 0x2004,
    ALASC_GET_HISTORY = 0xFFFF
};
#define ALASC_HISTORY_READY 0x110Fu

enum {
    ALASC_ERR_NOT_INITIALISED = (int32_t)0x80000001,
    ALASC_ERR_DUMMY_CHANNEL = (int32_t)0x80000002,
    ALASC_ERR_GET_NOT_READY = (int32_t)0x80000003,
    ALASC_ERR_NO_TABLE = (int32_t)0x80000004,
    ALASC_ERR_MAIN_NOT_READY = (int32_t)0x80000005
};

/* Element layouts of the shading tables. */
enum {
    ALASC_FMT_U8 = 0,
    ALASC_FMT_U16 = 1,
    ALASC_FMT_U32 = 2,     /* the low 16 bits blend, the high half comes from table A */
    ALASC_FMT_P12_48 = 3,  /* three 12-bit values at bits 0, 12, 24 of a 6-byte group */
    ALASC_FMT_P12_64 = 4   /* five 12-bit values at bits 0, 12, .., 48 of an 8-byte group */
};

/* The shading source record: the layout of all three tables and the output table.
 * usWidth counts values per row (a multiple of the group's values for the packed
 * layouts); usRowsPerCall rows are blended per frame (0: the whole table). */
typedef struct AlAscSourceRecord {
    uint32_t ulFormat;
    uint16_t usWidth;
    uint16_t usHeight;
    uint16_t usRowsPerCall;
    uint16_t usPad;
    void* pvOut;
} AlAscSourceRecord;

/* A light source's reach in xy: within radius r the ratio is (1 - d^2/r^2) g + o. */
typedef struct AlAscColorPoint {
    int32_t lX, lY;
    int32_t lRadius, lGain, lOffset;
} AlAscColorPoint;
typedef struct AlAscColorSource {
    uint32_t ulNum;  /* at most ALASC_SOURCE_MAX */
    AlAscColorPoint atPoint[ALASC_SOURCE_MAX];
} AlAscColorSource;

/* Limit rows by ascending colour temperature (K, Q16): a row serves temperatures up to
 * its own; the last row serves all above. */
typedef struct AlAscLimitRow {
    int32_t lCTemp;
    int32_t lLow, lHigh;
    int32_t lHysteresis;  /* xy distance the point must move before the row changes */
} AlAscLimitRow;
typedef struct AlAscLimitTable {
    uint32_t ulNum;  /* 1..ALASC_LIMIT_ROWS */
    AlAscLimitRow atRow[ALASC_LIMIT_ROWS];
} AlAscLimitTable;

/* A user blend of one row: count values of a and b into out at weight e (0..255). */
typedef void (*AlAscMixFn)(const void* a, const void* b, void* out, uint32_t count, uint32_t e,
                           uint32_t format);

typedef struct AlAscChannel AlAscChannel;

AL_EXPORT uint32_t AlAscGetBufSize(uint32_t n);
/* 1 when the block is laid out; 0 when size is not AlAscGetBufSize(n), n is 0 or the
 * block is not 8-byte aligned. */
AL_EXPORT uint32_t AlAscSetup(void* block, uint32_t size, uint32_t n);
/* Channel i of a laid-out block; the dummy channel for i >= n. */
AL_EXPORT AlAscChannel* AlAscGetChannel(void* block, uint32_t i);
AL_EXPORT uint32_t AlAscSetParam(AlAscChannel* channel, uint32_t id, const void* value);
AL_EXPORT uint32_t AlAscGetParam(AlAscChannel* channel, uint32_t id, int32_t* out);
/* One frame at the AWB current white point (x, y). */
AL_EXPORT uint32_t AlAscMain(AlAscChannel* channel, int32_t x, int32_t y);
/* The stabilised ratio as the current one, limits only. */
AL_EXPORT uint32_t AlAscMainCsd(AlAscChannel* channel, int32_t x, int32_t y);
AL_EXPORT int32_t AlAscGetErrorCode(const void* block);
AL_EXPORT void AlAscSetErrorCode(void* block, int32_t code);

/* The mix ratio's parts, for callers that drive them one by one. */
AL_EXPORT int32_t AlAscMscUpdateMixRatio(const AlAscColorSource* source, int32_t x, int32_t y);
AL_EXPORT int32_t AlAscMscQuantise(int32_t v);
AL_EXPORT int32_t AlAscDsiMain(AlAscChannel* channel, int32_t ratio);
/* Blend weight of a ratio within a pair: (ratio x 255) >> 16, 0..255. */
AL_EXPORT uint32_t AlAscMixWeight(int32_t ratio);
/* One blend of count values of the given layout into out (out may be a or b). */
AL_EXPORT uint32_t AlAscMixRow(const void* a, const void* b, void* out, uint32_t count, uint32_t e, uint32_t format);

/* Calibration gains. Grids are four channel planes of w x h points; the shading tables
 * three tables of four planes of 25 x 19 u16. Each answers 1, or 0 on a bad size. */
AL_EXPORT uint32_t AlAscMakeOtpGainTable(int32_t* out, const uint16_t* golden, const uint16_t* unit, uint32_t w,
                                         uint32_t h);
AL_EXPORT uint32_t AlAscResizeOtpTable(const int32_t* gains, uint32_t w, uint32_t h, int32_t* out, uint32_t ow,
                                       uint32_t oh);
AL_EXPORT uint32_t AlAscResizeOtpTableDouble(const double* gains, uint32_t w, uint32_t h, double* out, uint32_t ow,
                                             uint32_t oh);
AL_EXPORT uint32_t AlAscResizePlaceDouble(const double* plane, uint32_t w, uint32_t h, double* out, uint32_t ow,
                                          uint32_t oh);
AL_EXPORT uint32_t AlAscApplyOtpGain(uint16_t* tables, const int32_t* gains, uint32_t w, uint32_t h);

/* The support layer: the one-shot ratio, the recent ratios and the 32-byte log. The
 * one-shot ratio stays as chosen while the white point stays within (dx, dy) of where it
 * was chosen and the channel's ratio within dratio of it; a new choice is the mean of the
 * recent ratios when the stack holds any (the channel's ratio otherwise). The IVO update
 * keeps the white point and the table pair of the channel's stabilised ratio: tables 0
 * and 1 at weight AlAscMixWeight(ratio) up to 1.0, tables 1 and 2 at ratio - 1.0 above. */
#define ALASC_SUP_STACK 8
#define ALASC_SUP_LOG_BYTES 32
typedef struct AlAscSup {
    AlAscChannel* pChannel;
    int32_t alTh[3];              /* dx, dy, dratio */
    int32_t lX, lY;               /* white point of the last IVO update */
    int32_t lChosenX, lChosenY, lChosenRatio;
    uint32_t ulChosen;
    int32_t alStack[ALASC_SUP_STACK];
    uint32_t ulStackNum, ulStackNext;
    uint32_t ulIvoPair;           /* table A << 24 | table B << 16 | blend weight, of the last IVO update */
} AlAscSup;
AL_EXPORT void AlAscSupSetup(AlAscSup* sup, AlAscChannel* channel);
AL_EXPORT void AlAscSupSetOneShotMixTh(AlAscSup* sup, const int32_t* th3);
AL_EXPORT void AlAscSupResetIvoXy(AlAscSup* sup);
AL_EXPORT void AlAscSupUpdateIvoXy(AlAscSup* sup, int32_t x, int32_t y);
AL_EXPORT int32_t AlAscSupGetRatioForOneShot(AlAscSup* sup);
AL_EXPORT void AlAscSupFillRatioStackBuffer(AlAscSup* sup, int32_t ratio);
AL_EXPORT void AlAscSupUpdateStackBuffer(AlAscSup* sup, int32_t ratio);
AL_EXPORT void AlAscSupGetLogData(const AlAscSup* sup, int32_t* words8);
AL_EXPORT void AlAscSupGetLog(const AlAscSup* sup, void* log32);
/* Marks the chosen one-shot ratio in row `row` of the output table: the column at
 * ratio / 2.0 of `cols` values (0xF001); 1 when drawn. */
AL_EXPORT uint32_t AlAscSupDebugPrintMark(AlAscSup* sup, uint32_t row, uint32_t cols);

/* The output table sampled on rows x cols points spread evenly over it, first to last row
 * and column (one point: the middle), row by row into out; the number written, 0 when
 * refused (no table yet, a count of 0 or beyond the table). */
AL_EXPORT uint32_t AlAscWrapShdSampling(AlAscChannel* channel, uint32_t rows, uint32_t cols, uint16_t* out);
/* The channel's ratios, blend and state through the printer, four lines. */
AL_EXPORT void AlAscWrapDebugPrint(AlAscChannel* channel, AlPrinter printer);

/* The calibration record the shading IP reads: the module's OTP grids, applied to the
 * three tables once per camera index (below 32) when ulFlag is set. */
#define ALASC_OTP_GRID_MAX 32
typedef struct AlAscOtp {
    uint32_t ulFlag;
    uint32_t ulCameraIndex;
    uint32_t ulWidth, ulHeight;     /* grid points, 2..ALASC_OTP_GRID_MAX */
    const uint16_t* pusGolden;      /* 4 planes of ulWidth x ulHeight */
    const uint16_t* pusUnit;
    uint16_t* pusTables;            /* 3 x 4 x 25 x 19 */
} AlAscOtp;
typedef struct AlAisCalibration {
    const AlAscOtp* pAsc;
} AlAisCalibration;

#ifdef __cplusplus
}
#endif

#endif
