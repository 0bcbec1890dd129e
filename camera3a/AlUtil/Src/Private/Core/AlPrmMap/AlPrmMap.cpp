// Parameter maps: the per-section ring of parameter blocks that the framework hands to
// frame records at initialisation and the IPs read and write per frame.
#include <camera3a/AlUtil.h>

#include "../../../AlRingCounter.h"

namespace {

// An offset table, when present, takes precedence over the uniform stride. Without one, index 2
// with 0x100-byte blocks gives ulBase + 0x200. The index is not checked here; AlPrmMapGetAddr does
// that first.
void* BlockAddress(const AlPrmMap* map, int32_t index) {
    uintptr_t offset = map->pulOffsets != nullptr ? map->pulOffsets[index]
                                                  : static_cast<uintptr_t>(index) * map->ulBlkSize;
    return reinterpret_cast<void*>(map->ulBase + offset);
}

}  // namespace

extern "C" {

// The pair masks nothing itself: it only passes a token from AlPrmDI back through AlPrmEI.
uint32_t AlPrmDI(void) { return 0; }
uint32_t AlPrmEI(uint32_t state) { return state; }

void AlPrmMapReset(AlPrmMap* map) {
    uint32_t lock = AlPrmDI();
    map->sRp = 0;
    map->sWp = 0;
    AlPrmEI(lock);
}

// Returns the block that was current before the step, so the caller gets the one it has just
// finished reading. There is no check for an empty ring.
int32_t AlPrmMapIncRp(AlPrmMap* map) {
    uint32_t lock = AlPrmDI();
    int32_t before = alring::Block(map->sRp, map->usBlkNum);
    map->sRp = alring::Advance(map->sRp, map->usBlkNum);
    AlPrmEI(lock);
    return before;
}

// Unlike AlPrmMapIncRp, this returns the block after the step, the next one to fill. A full ring
// is not refused.
int32_t AlPrmMapIncWp(AlPrmMap* map) {
    uint32_t lock = AlPrmDI();
    map->sWp = alring::Advance(map->sWp, map->usBlkNum);
    int32_t after = alring::Block(map->sWp, map->usBlkNum);
    AlPrmEI(lock);
    return after;
}

int32_t AlPrmMapGetRp(const AlPrmMap* map) { return alring::Block(map->sRp, map->usBlkNum); }
int32_t AlPrmMapGetWp(const AlPrmMap* map) { return alring::Block(map->sWp, map->usBlkNum); }

void* AlPrmMapGetRdAddr(const AlPrmMap* map) { return AlPrmMapGetAddr(map, AlPrmMapGetRp(map)); }
void* AlPrmMapGetWrAddr(const AlPrmMap* map) { return AlPrmMapGetAddr(map, AlPrmMapGetWp(map)); }

void* AlPrmMapGetAddr(const AlPrmMap* map, uint32_t index) {
    // The unsigned index also turns a negative value into a huge one, which is refused. With 4
    // blocks, 3 is the last valid index; with 0 blocks none is.
    if (index >= map->usBlkNum) {
        AlPrmPrinter_Assert(map->pfnPrinter, __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    return BlockAddress(map, static_cast<int32_t>(index));
}

void AlPrmMapSetEmpty(AlPrmMap* map) {
    uint32_t lock = AlPrmDI();
    // Unread blocks are dropped by pulling the write side back, so the read position survives,
    // unlike in AlPrmMapReset.
    map->sWp = map->sRp;
    AlPrmEI(lock);
}

uint32_t AlPrmMapGetEmpty(const AlPrmMap* map) { return alring::Empty(map->sRp, map->sWp) ? 1 : 0; }
uint32_t AlPrmMapGetFull(const AlPrmMap* map) {
    return alring::Full(map->sRp, map->sWp, map->usBlkNum) ? 1 : 0;
}

// Counters, offsets and block size stay, so the ring continues at the same position in the new
// memory.
void AlPrmMapSetBaseAddr(AlPrmMap* map, void* base) { map->ulBase = reinterpret_cast<uintptr_t>(base); }
uint32_t AlPrmMapGetBlkNum(const AlPrmMap* map) { return map->usBlkNum; }

void AlAisMakeMapCfgWork(AlPrmMap* map, const AlPrmMapCfg* cfg) {
    map->ulBase = reinterpret_cast<uintptr_t>(cfg->pvBase);
    // A leftover table would override the block size set below. pfnPrinter is left as it was.
    map->pulOffsets = nullptr;
    map->usBlkNum = cfg->usBlkNum;
    map->ulBlkSize = cfg->ulBlkSize;
    AlPrmMapReset(map);
}

}  // extern "C"
