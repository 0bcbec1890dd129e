// Memory functions of the porting layer: the system heap behind the engine's regions,
// pools and large blocks, and the host's heap-size setting that bounds them. Fed by the
// engine heap (klcommon) and the image library; feeds malloc.
#include "bmvinterface2/bmv_port.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

int g_heap_megabytes = 0;        // from ISetHeapSize; 0 until set
int g_allocations_left = -1;     // test hook: < 0 means no failure injection

// Blocks of several megabytes are page images and coefficient planes, written whole soon
// after they are taken: asked to be backed by huge pages, they cost one page fault per 2 MB
// instead of one per 4 KB. Only the whole huge pages inside the block are marked; the hint
// changes nothing else, and a kernel without it refuses it harmlessly.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr int kHugeFrom = 4 << 20;

void AdviseHugePages(void* p, int size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!p || size < kHugeFrom) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + static_cast<size_t>(size)) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p, (void)size;
#endif
}

void* SystemAlloc(int size, const char* trace) {
    void* p = nullptr;
    if (size > 0 && g_allocations_left != 0) {
        p = malloc(static_cast<size_t>(size));
        if (g_allocations_left > 0) --g_allocations_left;
    }
    if (!p) BTrace(trace, size, static_cast<unsigned>(size));
    AdviseHugePages(p, size);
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
    void* q = realloc(p, static_cast<size_t>(size));
    AdviseHugePages(q, size);
    return q;
}

void* BMmemmove(void* destination, const void* source, int n) {
    if (n <= 0) return destination;
    return memmove(destination, source, static_cast<size_t>(n));
}

// In 64 bits: 2,048 MB and more would overflow a 32-bit product.
long long BGetAvailableMemSize(void) { return static_cast<long long>(g_heap_megabytes) * 1048576LL; }

void impNativeSetHeapSize(int megabytes) { g_heap_megabytes = megabytes; }

}  // extern "C"
