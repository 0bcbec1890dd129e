// System-heap allocation for the engine's large blocks (the parametric model heap); one
// place so that every owner hands its block back the same way. The other names are the
// same entries, not wrappers, so a block may go back through any of them.
#include "heap.h"

#include <cstdlib>

extern "C" {

void* DefHeap_New(size_t size) { return size ? std::malloc(size) : nullptr; }
void DefHeap_Delete(void* block) { std::free(block); }
void* HTS_Mem_Alloc(size_t size) __attribute__((alias("DefHeap_New")));
void HTS_Mem_Free(void* block) __attribute__((alias("DefHeap_Delete")));
void LTS_MVTP_free(void* block) __attribute__((alias("DefHeap_Delete")));

}  // extern "C"
