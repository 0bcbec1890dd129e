// System-heap allocation for the engine's large blocks (the parametric model heap); one
// place so that every owner hands its block back the same way.
#include "heap.h"

#include <cstdlib>

extern "C" {

void* DefHeap_New(size_t size) { return size ? std::malloc(size) : nullptr; }
void DefHeap_Delete(void* block) { std::free(block); }
void* HTS_Mem_Alloc(size_t size) { return DefHeap_New(size); }
void HTS_Mem_Free(void* block) { DefHeap_Delete(block); }
void LTS_MVTP_free(void* block) { DefHeap_Delete(block); }

}  // extern "C"
