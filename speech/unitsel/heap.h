// The engine's system-heap entry points: the parametric engine takes its one model heap
// through them when a voice is loaded and gives it back when the voice is closed. Hosts
// that share the engine's heap call them too, so they are exported.
#pragma once

#include <cstddef>

extern "C" {
#pragma GCC visibility push(default)

void* DefHeap_New(size_t size);   // null on failure
void DefHeap_Delete(void* block); // null is ignored
// The same entries under the names the text processor and the model loader know.
void* HTS_Mem_Alloc(size_t size);
void HTS_Mem_Free(void* block);
void LTS_MVTP_free(void* block);

#pragma GCC visibility pop
}  // extern "C"
