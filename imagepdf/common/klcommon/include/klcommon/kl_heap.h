// The engine's own memory: KlHeap (variable blocks in 64 KB regions, large requests as
// separate system blocks), two fixed pools for task stacks and small engine records,
// and KlBuffer handles for big scratch buffers. Fed by the porting layer's system heap;
// feeds every engine allocation (tasks, events, files, strings, image library, PDF code).
// Everything here runs on the engine's one thread and takes no lock.
#pragma once

#include <cstdint>

// Limits fixed at engine start.
constexpr int kKlLargeRequest = 10240;        // requests from here on are system blocks
constexpr int kKlRegionSize = 65536;          // size of an ordinary region
constexpr int64_t kKlPoolReserve = 492580;    // both pools and the control record
constexpr int kKlLargePoolSize = 459776;      // task stacks
constexpr int kKlSmallPoolSize = 32768;       // task records, queued events, task holders
constexpr int kKlSmallPoolLimit = 65535;      // larger pool requests go to the large pool
constexpr int64_t kKlMinimumHeap = 1048576;   // a host heap below this refuses engine start
constexpr int kKlScratchSize = 1048576;       // the shared scratch buffer

// A block of at least n bytes (rounded up to 8), 8-byte aligned. Null for n <= 0, while
// the heap is disabled or before engine start, or when a request of 10,240 bytes or
// more cannot be met; a smaller request that cannot be met is the engine's fatal error
// (KlTerminate) and does not return.
void* KlHeapAlloc(int n);
// Releases a block of this heap; null, foreign pointers and blocks not in use are ignored.
void KlHeapFree(void* p);
// p null: KlHeapAlloc(n); n == 0: frees p, null. Otherwise the resized block (maybe
// moved) or null, in which case p stays valid.
void* KlHeapRealloc(void* p, int n);
// count x size bytes rounded up to 8, zero-filled; null as for KlHeapAlloc and when the
// product does not fit an int.
void* KlHeapCalloc(int count, int size);
// The heap limit in bytes.
int64_t KlHeapGetSize();

// Engine start and shutdown, in the order the event engine calls them.
void KlHeapPrepare(int64_t host_bytes);   // thresholds; keeps host_bytes - kKlPoolReserve
void KlHeapCreate();                      // control record (fatal when refused)
void KlPoolCreateLarge();                 // fatal when refused
void KlPoolCreateSmall();                 // fatal when refused
void KlPoolDestroyLarge();
void KlPoolDestroySmall();
void KlHeapReleaseAll();                  // every region and large block back to the system
void KlHeapDestroy();                     // frees the control record
bool KlHeapExists();
bool KlPoolsExist();
// While disabled every allocation gives null and every region free is ignored (used by
// the reset after a fatal error, which then releases everything at once).
void KlHeapSetEnabled(bool enabled);

// Fixed pools: over 65,535 bytes from the large pool, else from the small one. Null for
// n <= 0 or when no free block is large enough; pools never grow.
void* KlPoolAlloc(int n);
void KlPoolFree(void* p);

// Bytes taken from the system by regions and large blocks (for tests and limits).
int64_t KlHeapBytesTaken();
int KlHeapRegionCount();

// A big scratch buffer: kind 1 KlHeap block, 3 system block, 4 the shared 1 MB scratch
// buffer (handed to every such request without tracking; callers hold at most one), 0
// after release.
struct KlBuffer {
    void* address;  // the memory, null after release
    uint8_t kind;   // 0, 1, 3 or 4 as above
};
constexpr int kKlBufferFromHeap = 2;   // flag: take the memory from KlHeap
// Fills the handle and returns 1; 0 (handle unchanged) for size <= 0, a null handle or
// when no source can provide the memory.
int KlBufferAlloc(int size, KlBuffer* handle, int flags);
void KlBufferFree(KlBuffer* handle);

// The PDF object model's allocation face over KlHeap. The N forms give null when
// count x size overflows an int or either is negative.
void* PDFMalloc(int n);
void* PDFMallocN(int count, int size);
void* PDFMallocN2(int count, int size);
void* PDFRealloc(void* block, int n);
void* PDFReallocN(void* block, int count, int size);
void* PDFReallocN2(void* block, int count, int size);
void PDFFree(void* block);
// A heap copy of a NUL-terminated text; null with last error -1 when out of memory.
char* PDFCopyString(const char* text);
