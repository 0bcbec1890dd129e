// Sets up the image-to-PDF engine's heap once for a fuzz target (the image library and
// the document readers allocate on it), without starting the engine, and supplies the
// job body that the engine library expects from its host.
#pragma once

#include <bmvinterface2/bmv_port.h>
#include <klcommon/kl_engine.h>
#include <klcommon/kl_heap.h>

// The heap alone, for a host that only decodes: the task pools (half a megabyte cleared at
// creation) serve the engine's cooperative tasks, which decoding a stream never starts.
inline void DecoderHeap(int megabytes = 64) {
    impNativeSetHeapSize(megabytes);
    KlHeapPrepare(BGetAvailableMemSize());
    KlHeapCreate();
}

inline void FuzzEngineHeap(int megabytes = 64) {
    static bool ready = false;
    if (ready) return;
    DecoderHeap(megabytes);
    KlPoolCreateLarge();
    KlPoolCreateSmall();
    ready = true;
}

int KlJobImageToPDF(KlTask*, KlScheduler*, KlJobEvent*) { return 0; }
void KlJobReset() {}
