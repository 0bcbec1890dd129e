// Memory functions of the porting layer: the system heap behind the engine's regions,
// pools and large blocks, and the host's heap-size setting that bounds them. Fed by the
// engine heap (klcommon) and the image library; feeds malloc.
#include "bmvinterface2/bmv_port.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_heap_megabytes = 0;        // from ISetHeapSize; 0 until set
int g_allocations_left = -1;     // test hook: < 0 means no failure injection

void* SystemAlloc(int size, const char* trace) {
    void* p = nullptr;
    if (size > 0 && g_allocations_left != 0) {
        p = malloc(static_cast<size_t>(size));
        if (g_allocations_left > 0) --g_allocations_left;
    }
    if (!p) BTrace(trace, size, static_cast<unsigned>(size));
    return p;
}

}  // namespace

namespace bmv {
void FailAllocationsAfterForTesting(int count) { g_allocations_left = count; }
}  // namespace bmv

extern "C" {

void* BMalloc(int size) { return SystemAlloc(size, "BMalloc [%d][0x%x]"); }
void* BMallocEx(int size) { return SystemAlloc(size, "BMallocEx [%d][0x%x]"); }
void* BFileMapMalloc(int size) { return SystemAlloc(size, "BFileMapMalloc [%d][0x%x]"); }

void BFree(void* p) { free(p); }
void BFreeEx(void* p) { free(p); }
void BFileMapFree(void* p) { free(p); }

void* BRealloc(void* p, int size) {
    if (size <= 0 || g_allocations_left == 0) return nullptr;
    if (g_allocations_left > 0) --g_allocations_left;
    return realloc(p, static_cast<size_t>(size));
}

void* BMmemmove(void* destination, const void* source, int n) {
    if (n <= 0) return destination;
    return memmove(destination, source, static_cast<size_t>(n));
}

// In 64 bits: 2,048 MB and more would overflow a 32-bit product.
long long BGetAvailableMemSize(void) { return static_cast<long long>(g_heap_megabytes) * 1048576LL; }

void impNativeSetHeapSize(int megabytes) { g_heap_megabytes = megabytes; }

}  // extern "C"
