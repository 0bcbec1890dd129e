// The engine's system-heap entry points: the parametric engine takes its one model heap
// through them when a voice is loaded and gives it back when the voice is closed.
#pragma once

#include <cstddef>

extern "C" {

void* DefHeap_New(size_t size);   // null on failure
void DefHeap_Delete(void* block); // null is ignored
// The same entries under the names the text processor and the model loader know.
void* HTS_Mem_Alloc(size_t size);
void HTS_Mem_Free(void* block);
void LTS_MVTP_free(void* block);

}  // extern "C"
