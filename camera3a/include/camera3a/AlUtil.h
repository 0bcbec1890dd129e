/* The 3A library's utility layer: result and command words, the work-memory allocator,
 * the printer, parameter maps, and the list, queue and sequencer helpers exported for
 * the camera layer. Everything works inside caller-owned memory; nothing is freed. */
#ifndef CAMERA3A_ALUTIL_H
#define CAMERA3A_ALUTIL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AL_EXPORT __attribute__((visibility("default")))

/* Result word of every framework and IP entry point: bit 15 RES (handled), bits 0..14
 * ERRSTAT. */
enum {
    AL_RES_OK = 0x8000,           /* success */
    AL_RES_NOT_HANDLED = 0x8001,  /* class or command not handled */
    AL_RES_BAD_ARGUMENT = 0x8003, /* argument out of range */
    AL_RES_AGGREGATE_NG = 0x8FFF  /* several IPs, at least one not 0x8000 or 0 */
};

/* Diagnostic printer supplied by the camera layer: a printf-style format and three
 * pointer-sized words; a word for %d or %x holds the value zero-extended, a word for
 * %s the address of the text. */
typedef void (*AlPrinter)(const char* format, uintptr_t a0, uintptr_t a1, uintptr_t a2);

AL_EXPORT uint32_t AlUtilCmd_SetRES(uint32_t result, uint32_t res);
AL_EXPORT uint32_t AlUtilCmd_GetRES(uint32_t result);
AL_EXPORT uint32_t AlUtilCmd_SetERRSTAT(uint32_t result, uint32_t errstat);
AL_EXPORT uint32_t AlUtilCmd_GetERRSTAT(uint32_t result);

/* Command word: bit 15 TYP (0 set, 1 get), 12..14 CLS, 8..11 CAT (section), 0..7 CMD. */
AL_EXPORT uint16_t AlUtilCmd_GetTYP(uint16_t cmd);
AL_EXPORT uint16_t AlUtilCmd_GetCLS(uint16_t cmd);
AL_EXPORT uint16_t AlUtilCmd_GetCAT(uint16_t cmd);
AL_EXPORT uint16_t AlUtilCmd_GetCMD(uint16_t cmd);
AL_EXPORT uint16_t AlUtilCmd_SetTYP(uint16_t cmd, uint16_t typ);
AL_EXPORT uint16_t AlUtilCmd_SetCLS(uint16_t cmd, uint16_t cls);
AL_EXPORT uint16_t AlUtilCmd_SetCAT(uint16_t cmd, uint16_t cat);
AL_EXPORT uint16_t AlUtilCmd_SetCMD(uint16_t cmd, uint16_t no);

/* A command record starts with the command word; framework commands read an index
 * byte at offset 4 and a value byte at offset 5 and answer in the same places. */
typedef struct AlCmdRecord {
    uint16_t usCmd;   /* command word */
    uint16_t usPad;
    uint8_t ucIndex;  /* byte 4: index k */
    uint8_t ucValue;  /* byte 5: value */
    uint16_t usPad2;
} AlCmdRecord;

typedef uint32_t (*AlCmdHandler)(void* iif, void* record, void* answer);
typedef struct AlCmdTblEntry {
    uint16_t usCmd;       /* whole command word to match */
    uint16_t usPad;
    AlCmdHandler pfnHandler;
} AlCmdTblEntry;

/* First handler whose whole command word equals cmd, or NULL (count entries). */
AL_EXPORT AlCmdHandler AlUtilCmdSearch(const AlCmdTblEntry* table, uint32_t count, uint16_t cmd);

/* Header at the start of the caller's work-memory block. */
typedef struct AlUtilWorkMem {
    uintptr_t ulBase;   /* address of the block (the header's own) */
    uint32_t ulSize;    /* total bytes of the block */
    uint32_t ulUsed;    /* bytes taken, header included */
    AlPrinter pfnPrinter;
} AlUtilWorkMem;

/* Writes the header; the base, or NULL when base is NULL or size is too small. */
AL_EXPORT AlUtilWorkMem* AlUtilInitWorkMem(void* base, uint32_t size);
AL_EXPORT void AlUtilSetPrinter(AlUtilWorkMem* mem, AlPrinter printer);
/* size x count bytes at base + used, no rounding; NULL when the header is NULL, the
 * product overflows or fewer bytes are free. */
AL_EXPORT void* AlUtilAlocMemory(AlUtilWorkMem* mem, uint32_t size, uint32_t count);

AL_EXPORT AlPrinter AlPrmPrinterOpen(AlPrinter printer);
AL_EXPORT void AlCamPrinterInit(AlPrinter printer);
AL_EXPORT AlPrinter AlGetCamPrinter(void);
AL_EXPORT void AlPrmPrinter_Assert(AlPrinter printer, const char* file, int line, const char* message);
AL_EXPORT void AlPrmPrinter_AssertUnreachable(AlPrinter printer, const char* file, int line);
AL_EXPORT void AlPrmPrinter_AssertUnderdevelopment(AlPrinter printer, const char* file, int line);
/* How many assertions were printed in this process. */
AL_EXPORT uint32_t AlPrmPrinter_GetAssertCount(void);

/* Parameter map: a ring of N blocks with read and write counters running 0..2N-1. */
typedef struct AlPrmMap {
    uintptr_t ulBase;            /* address of block 0 */
    const uint32_t* pulOffsets;  /* per-block offsets, or NULL for fixed-size blocks */
    int16_t sRp;                 /* read counter */
    int16_t sWp;                 /* write counter */
    uint16_t usBlkNum;           /* N */
    uint32_t ulBlkSize;          /* bytes per block */
    AlPrinter pfnPrinter;
} AlPrmMap;

typedef struct AlPrmMapCfg {
    void* pvBase;
    uint32_t ulBlkSize;
    uint16_t usBlkNum;
} AlPrmMapCfg;

AL_EXPORT void AlPrmMapReset(AlPrmMap* map);
AL_EXPORT int32_t AlPrmMapIncRp(AlPrmMap* map);
AL_EXPORT int32_t AlPrmMapIncWp(AlPrmMap* map);
AL_EXPORT int32_t AlPrmMapGetRp(const AlPrmMap* map);
AL_EXPORT int32_t AlPrmMapGetWp(const AlPrmMap* map);
AL_EXPORT void* AlPrmMapGetRdAddr(const AlPrmMap* map);
AL_EXPORT void* AlPrmMapGetWrAddr(const AlPrmMap* map);
AL_EXPORT void* AlPrmMapGetAddr(const AlPrmMap* map, uint32_t index);
AL_EXPORT void AlPrmMapSetEmpty(AlPrmMap* map);
AL_EXPORT uint32_t AlPrmMapGetEmpty(const AlPrmMap* map);
AL_EXPORT uint32_t AlPrmMapGetFull(const AlPrmMap* map);
AL_EXPORT void AlPrmMapSetBaseAddr(AlPrmMap* map, void* base);
AL_EXPORT uint32_t AlPrmMapGetBlkNum(const AlPrmMap* map);
AL_EXPORT void AlAisMakeMapCfgWork(AlPrmMap* map, const AlPrmMapCfg* cfg);
/* Interrupt-lock hooks around map operations: empty on this system. */
AL_EXPORT uint32_t AlPrmDI(void);
AL_EXPORT uint32_t AlPrmEI(uint32_t state);

/* Circular doubly linked list with a sentinel head. */
typedef struct AlPrmLnkNode {
    struct AlPrmLnkNode* pNext;
    struct AlPrmLnkNode* pPrev;
    uintptr_t ulKey;  /* third word: the key that AlPrmLnkFndList matches */
} AlPrmLnkNode;
/* The head is the sentinel node {next, previous, count}: its third word counts. */
typedef struct AlPrmLnkHead {
    AlPrmLnkNode tSentinel;
} AlPrmLnkHead;

AL_EXPORT void AlPrmLnkOpen(AlPrmLnkHead* head);
AL_EXPORT void AlPrmLnkAdd(AlPrmLnkHead* head, void* after, AlPrmLnkNode* node);
AL_EXPORT void AlPrmLnkDel(AlPrmLnkHead* head, AlPrmLnkNode* node);
AL_EXPORT AlPrmLnkNode* AlPrmLnkGetNext(AlPrmLnkHead* head, void* node);
AL_EXPORT AlPrmLnkNode* AlPrmLnkGetPrev(AlPrmLnkHead* head, void* node);
AL_EXPORT AlPrmLnkNode* AlPrmLnkFndList(AlPrmLnkHead* head, uintptr_t key);

/* Queue over a ring of nodes whose first word links to the next node. */
typedef struct AlPrmQueNode {
    struct AlPrmQueNode* pNext;
    uintptr_t ulData;
} AlPrmQueNode;
typedef void (*AlPrmQueNotify)(AlPrmQueNode* a, AlPrmQueNode* b, AlPrmQueNode* c);
typedef struct AlPrmQueue {
    AlPrmQueNode* pWrite;
    AlPrmQueNode* pRead;
    AlPrmQueNotify pfnNotify;
} AlPrmQueue;

AL_EXPORT void AlPrmOpenQueue(AlPrmQueue* queue, AlPrmQueNode* nodes, uint32_t count);
AL_EXPORT AlPrmQueNode* AlPrmGetNextEnq(AlPrmQueue* queue);
AL_EXPORT int32_t AlPrmEnQueue(AlPrmQueue* queue);
AL_EXPORT int32_t AlPrmDeQueue(AlPrmQueue* queue);
AL_EXPORT uint32_t AlPrmIsEmptyQueue(const AlPrmQueue* queue);

/* Step sequencer: each step is a condition, an action and a follow-up. */
struct AlSequencer;
typedef uint32_t (*AlSeqFunc)(struct AlSequencer* seq, uintptr_t user, uintptr_t arg);
typedef struct AlSeqStep {
    AlSeqFunc pfnCond;
    uintptr_t ulCondUser;
    AlSeqFunc pfnAction;
    uintptr_t ulActionUser;
    AlSeqFunc pfnFollow;
    uintptr_t ulFollowUser;
} AlSeqStep;
typedef struct AlSeqSequence {
    const AlSeqStep* pSteps;
    uint32_t ulCount;
} AlSeqSequence;
typedef struct AlSequencer {
    uint32_t ulActive;
    const AlSeqStep* pFirst;
    const AlSeqStep* pLast;
    const AlSeqStep* pCurrent;
    int16_t sRscTimer;
} AlSequencer;

AL_EXPORT void AlSequencerInit(AlSequencer* seq);
AL_EXPORT uint32_t AlSequencerSetSequence(AlSequencer* seq, const AlSeqSequence* sequence);
AL_EXPORT void AlSequencerExecute(AlSequencer* seq, uintptr_t arg);
AL_EXPORT uint32_t AlSequencerNext(AlSequencer* seq);
AL_EXPORT uint32_t AlSequencerJump(AlSequencer* seq, uint32_t step);
AL_EXPORT void AlSequencerSetRsc(AlSequencer* seq, int16_t timer);
AL_EXPORT uint32_t AlSequencerCheckRscTimeout(const AlSequencer* seq);
AL_EXPORT uint32_t AlSequencerEnd(AlSequencer* seq);

#ifdef __cplusplus
}
#endif

#endif
