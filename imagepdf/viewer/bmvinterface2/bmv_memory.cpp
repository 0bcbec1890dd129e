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

// Blocks of a megabyte and more are page images and coefficient planes, written whole soon
// after they are taken: asked to be backed by huge pages, they cost one page fault per 2 MB
// instead of one per 4 KB (an A4 page of 300 dpi takes 266 of them, about a fifth of a JBIG2
// decode). Such a block starts on a huge page, and its last part is rounded up to a whole one
// when it fills at least half of it, so a block takes at most half a huge page more memory;
// a shorter last part stays on small pages. The hint changes nothing else, and a kernel
// without it refuses it harmlessly.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = kHugePage / 2;

// Marks the whole huge pages inside [p, p + size).
void AdviseHugePages(void* p, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!p || size < kHugeFrom) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p, (void)size;
#endif
}

void* HugeAlloc(size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const size_t tail = size % kHugePage;
    if (tail >= kHugePage / 2) size += kHugePage - tail;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, size) != 0) return nullptr;
    AdviseHugePages(p, size);
    return p;
#else
    return malloc(size);
#endif
}

void* SystemAlloc(int size, const char* trace) {
    void* p = nullptr;
    if (size > 0 && g_allocations_left != 0) {
        const auto n = static_cast<size_t>(size);
        p = n >= kHugeFrom ? HugeAlloc(n) : malloc(n);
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
    void* q = realloc(p, static_cast<size_t>(size));
    AdviseHugePages(q, static_cast<size_t>(size));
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
