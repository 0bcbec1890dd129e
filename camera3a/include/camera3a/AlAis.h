/* The 3A framework: one instance inside the caller's work memory with sixteen sections,
 * each carrying an image-processing module (IP) and optionally an algorithm (UIF)
 * module; per-frame procedures on an 8-frame cycle, command routing by the 16-bit
 * command word, one log buffer and one parameter-block ring per section. Called by the
 * camera hardware layer, one call at a time; one instance per process. */
#ifndef CAMERA3A_ALAIS_H
#define CAMERA3A_ALAIS_H

#include <camera3a/AlUtil.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALAIS_SECTION_NUM 16
#define ALAIS_ORDER_TABLE_NUM 12
#define ALAIS_CYCLE 8

struct AlAisInstance;
struct AlAisFrameRecord;

/* What every IP function receives. */
typedef struct AlAisIif {
    struct AlAisInstance* pInstance;
    const struct AlIpProperties* pSecondary;  /* the UIF module; the null IP by default */
    void* pvIpWork;                           /* set by the IP's init */
    void* pvWord3;                            /* never set by the framework */
} AlAisIif;

typedef uint32_t (*AlIpInitFn)(AlAisIif* iif, const void* tuning, const void* calibration,
                               AlPrinter printer);
typedef uint32_t (*AlIpProcFn)(AlAisIif* iif, struct AlAisFrameRecord* frame, void* info);
typedef uint32_t (*AlIpCmdFn)(AlAisIif* iif, void* record, void* answer);
typedef void (*AlIpGetLogFn)(AlAisIif* iif, void* destination);

/* An IP, built in or external; fields in this order. */
typedef struct AlIpProperties {
    uint32_t ulSection;      /* section number 0..15 */
    AlIpInitFn pfnInit;      /* may be NULL */
    AlIpProcFn pfnProc;
    AlIpProcFn pfnReset;
    AlIpCmdFn pfnCommand;
    uint32_t ulBlkSize;      /* parameter-block size A, bytes */
    AlIpGetLogFn pfnGetLog;  /* may be NULL */
    uint32_t ulLogSize;      /* log size B, bytes (a multiple of 4) */
} AlIpProperties;

/* External IP list entry; the list ends at a NULL property pointer. */
enum { ALAIS_EXTIP_KIND_UIF = 1 };
typedef struct AlAisExtIp {
    const AlIpProperties* pProperties;
    uint32_t ulKind;  /* 1: UIF module of an enabled section; else replaces the IP */
} AlAisExtIp;

typedef struct AlAisWorkDesc {
    void* pvBase;
    uint32_t ulSize;
} AlAisWorkDesc;

typedef struct AlAisFrameSet {
    struct AlAisFrameRecord* pFirst;  /* first frame record */
    uint32_t ulStride;                /* bytes between frame records */
    uint16_t usNum;                   /* frame-record count N */
    const AlAisWorkDesc* pWork;       /* the work-memory block */
    uint32_t ulFrameBufSize;          /* per-frame buffer bytes */
} AlAisFrameSet;

typedef struct AlAisConfig {
    const uint8_t* pucOrder;          /* 12 section numbers, or NULL for the default */
    const AlAisExtIp* pExtIps;        /* or NULL */
    const AlAisFrameSet* pFrameSet;
    uint32_t ulSubBlkNum;             /* M: parameter-block sets per frame record */
} AlAisConfig;

/* Owned by the caller, filled by the framework at initialisation. */
typedef struct AlAisFrameRecord {
    uintptr_t ulCaller0;
    const uint32_t* pulSubBlkNum;     /* points at the configuration's M */
    uintptr_t ulCaller2;
    void* pvFrameBuf;                 /* per-frame buffer */
    void** ppvBlockTable;             /* M groups of 16 block pointers (NULL: none) */
} AlAisFrameRecord;

/* The start of the frame information record that the framework and its control IP
 * read; the camera layer's record may go on beyond it. */
typedef struct AlAisFrameStat AlAisFrameStat;
typedef struct AlAisFrameInfo {
    uint32_t ulFrameCount;            /* written by AlAisMainProc */
    uint32_t ulWord1;
    const uint32_t* pulSensorA;       /* low bytes of words 0 and 1 go to the control IP;
                                         word 1 set: skip this frame's statistics */
    const uint32_t* pulSensorB;       /* low bytes of words 2 and 3 go to the control IP */
    const AlAisFrameStat* pStat;      /* this frame's statistics, or NULL */
} AlAisFrameInfo;

/* The statistics descriptor of a frame, as the camera layer's statistics unit gives it. */
#define ALAIS_GRID_BLOCKS 256
struct AlAisFrameStat {
    const uint16_t* pusRgbGrid;       /* three planes of 256 u16 (R, G, B), 16 x 16 blocks
                                         row by row, or NULL */
    uint32_t ulDepth;                 /* statistics depth word: 16 or 8 (bits) */
    const uint16_t* pusLevel;         /* 10-bit luminance samples for level control */
    uint32_t ulLevelCount;            /* sample count */
    uint32_t ulLevelScale;            /* divisor of the samples into histogram bins (0 = 1) */
};

/* The AWB section's parameter block as the AWB module leaves it for the scene and
 * level-control IPs (group 0, section 5 of the frame record's block table). */
typedef struct AlAisAwbBlock {
    int32_t alGain[3];                /* white-balance gains R, G, B, Q16 */
    int32_t alMatrix[9];              /* colour-correction matrix, Q16 row-major */
    int32_t lBv;                      /* scene brightness (APEX Bv, Q16) */
    uint32_t ulMapMode;               /* white-balance map mode, 0 or 1 */
} AlAisAwbBlock;

/* The tuning record handed to AlAisInit20120626: one pointer per module's tuning, NULL
 * where the module runs on its defaults. */
struct AlScnTuning;
struct AlLvcTuning;
typedef struct AlAisTuning {
    const void* pvAe;
    const void* pvAwb;
    const void* pvAsc;
    const struct AlScnTuning* pScn;
    const struct AlLvcTuning* pLvc;
} AlAisTuning;

typedef struct AlAisSection {
    const AlIpProperties* pPrimary;
    AlPrmMap tMap;
    uint32_t ulEnabled;               /* 1 when an IP was placed */
    uint32_t ulFrameMask;             /* bit k: run at cycle position k */
    AlAisIif tIif;
} AlAisSection;

typedef struct AlAisInstance {
    AlUtilWorkMem* pWorkMem;
    const AlAisConfig* pConfig;
    AlAisSection atSection[ALAIS_SECTION_NUM];
    uint8_t* pucLog;                  /* "ALCS" ... "ALCE" */
    uint32_t ulLogSize;
    const uint8_t* pucOrderTbl;
    uint8_t aucOrder[ALAIS_SECTION_NUM];  /* 0, 1, 2, 3, then the order table */
    uint16_t usFrameNum;              /* N */
    uint32_t ulFrameCounter;
    uint32_t ulCyclePos;              /* 0..7 */
} AlAisInstance;

/* Answer of command 0x90FF. */
typedef struct AlAisLogAnswer {
    uint16_t usCmd;
    uint16_t usPad;
    const uint8_t* pucLog;  /* word 1: the log buffer */
    uint32_t ulLogSize;     /* word 2 */
} AlAisLogAnswer;

AL_EXPORT AlAisInstance* AlAisInit20120626(const AlAisConfig* config, const void* tuning,
                                           const void* calibration, AlPrinter printer);
AL_EXPORT AlAisInstance* AlAisLibInit20101209(const AlAisConfig* config, const void* tuning,
                                              const void* calibration, AlPrinter printer);
AL_EXPORT uint32_t AlAisMainProc(AlAisInstance* instance, AlAisFrameRecord* frame, void* info);
AL_EXPORT uint32_t AlAisResetProc(AlAisInstance* instance, AlAisFrameRecord* frame, void* info);
AL_EXPORT uint32_t AlAisCommand(AlAisInstance* instance, void* record, void* answer);
AL_EXPORT uint32_t AlAisSetIpResult(AlAisInstance* instance, AlAisFrameRecord* destination,
                                    const AlAisFrameRecord* source);
AL_EXPORT AlAisIif* AlAisGetIif(AlAisInstance* instance, uint32_t section);
AL_EXPORT void* AlAisAlocWorkMemory(AlAisInstance* instance, uint32_t size, uint32_t count);
AL_EXPORT void AlAisIif_AwbSetInstanceforIif(AlAisInstance* instance, void* awb);
AL_EXPORT void AlAisIif_AwbSetSupInstanceforIif(AlAisInstance* instance, void* awbSupport);
AL_EXPORT void AlAisIif_AscSetSupInstanceforIif(AlAisInstance* instance, void* ascSupport);
AL_EXPORT uint32_t AlCsCifGetWorkNeedSize(void);
AL_EXPORT void* AlIifSetLog(void* first, void* second);

/* The null IP of every empty section. */
AL_EXPORT uint32_t AlIpWrap_NullProc(AlAisIif* iif, AlAisFrameRecord* frame, void* info);
AL_EXPORT uint32_t AlIpWrap_NullCmd(AlAisIif* iif, void* record, void* answer);
AL_EXPORT void AlIpWrap_NullGetLog(AlAisIif* iif, void* destination);

/* Version records: GetVersion writes two u16 (version word, build); GetInternalVer a
 * 64-byte record; GetBuildDateTimeBcd three BCD words (year, month-day, hour-minute). */
#define ALAIS_INTERNAL_VER_BYTES 64
AL_EXPORT void AlAisGetVersion(uint16_t* out);
AL_EXPORT void AlAisGetInternalVer(uint8_t* out);
AL_EXPORT void AlAisPrdGetVersion(uint16_t* out);
AL_EXPORT void AlAisPrdGetInternalVer(uint8_t* out);
AL_EXPORT void AlUtilGetVersion(uint16_t* out);
AL_EXPORT void AlUtilGetInternalVer(uint8_t* out);
AL_EXPORT void AlFixGetVersion(uint16_t* out);
AL_EXPORT void AlFixGetInternalVer(uint8_t* out);
AL_EXPORT void AlAeGetVersion(uint16_t* out);
AL_EXPORT void AlAeGetInternalVer(uint8_t* out);
AL_EXPORT void AlFlkGetVersion(uint16_t* out);
AL_EXPORT void AlFlkGetInternalVer(uint8_t* out);
AL_EXPORT void AlAscGetVersion(uint16_t* out);
AL_EXPORT void AlAscGetInternalVer(uint8_t* out);
AL_EXPORT void AlAwbGetVersion(uint16_t* out);
AL_EXPORT void AlAwbGetInternalVer(uint8_t* out);
AL_EXPORT void AlAwbLineAdjGetVersion(uint16_t* out);
AL_EXPORT void AlAwbLineAdjGetInternalVer(uint8_t* out);
AL_EXPORT void AlAeCfiGetVersion(uint16_t* out);
AL_EXPORT void AlFlkCfiGetVersion(uint16_t* out);
AL_EXPORT void AlAeiGetVersion(uint16_t* out);
AL_EXPORT void AlAscGetBuildDateTimeBcd(uint16_t* out);
AL_EXPORT void AlAwbGetBuildDateTimeBcd(uint16_t* out);
AL_EXPORT void AlAwbLineAdjGetBuildDateTimeBcd(uint16_t* out);
AL_EXPORT void AlTestVersionPrint(void);

#ifdef __cplusplus
}
#endif

#endif
