// Block FIFO exported for the camera layer (no module of the library uses it); the
// counters behave as the parameter maps' do.
#include <camera3a/AlFix.h>

#include "../AlUtil/Src/AlRingCounter.h"

extern "C" {

void AlFifoInit(AlFifo*) {}

void AlFifoReset(AlFifo* fifo) { fifo->sRp = fifo->sWp = 0; }

int32_t AlFifoGetRp(const AlFifo* fifo) { return alring::Block(fifo->sRp, fifo->usBlkNum); }
int32_t AlFifoGetWp(const AlFifo* fifo) { return alring::Block(fifo->sWp, fifo->usBlkNum); }

void* AlFifoGetPointer(const AlFifo* fifo, uint32_t index) {
    return reinterpret_cast<void*>(fifo->ulBase + static_cast<uintptr_t>(index) * fifo->ulBlkSize);
}
void* AlFifoGetReadDataPointer(const AlFifo* fifo) { return AlFifoGetPointer(fifo, AlFifoGetRp(fifo)); }
void* AlFifoGetWriteDataPointer(const AlFifo* fifo) { return AlFifoGetPointer(fifo, AlFifoGetWp(fifo)); }

void AlFifoPush(AlFifo* fifo) { fifo->sWp = alring::Advance(fifo->sWp, fifo->usBlkNum); }
void AlFifoPop(AlFifo* fifo) { fifo->sRp = alring::Advance(fifo->sRp, fifo->usBlkNum); }

uint32_t AlFifoGetEmpty(const AlFifo* fifo) { return alring::Empty(fifo->sRp, fifo->sWp) ? 1 : 0; }
uint32_t AlFifoGetFull(const AlFifo* fifo) { return alring::Full(fifo->sRp, fifo->sWp, fifo->usBlkNum) ? 1 : 0; }
int32_t AlFifoGetUseBlock(const AlFifo* fifo) { return fifo->sWp - fifo->sRp; }

}  // extern "C"
