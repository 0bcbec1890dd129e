// KlHeap, the two fixed pools and KlBuffer (see kl_heap.h). Regions and pools come from
// the porting layer's BMallocEx; block links inside them are 32-bit offsets from the
// block area, so a block keeps an 8-byte header on this 64-bit host as the design has it.
// A small request that nothing can meet ends in KlTerminate.
#include "klcommon/kl_heap.h"

#include "klcommon/kl_engine.h"
#include "klcommon/kl_try.h"

#include <bmvinterface2/bmv_port.h>

#include <climits>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KL_POISON_HEAP 1
// The heap's own walks read headers and free-list links, which stay poisoned.
#define KL_HEAP_WALK __attribute__((no_sanitize_address))
#else
#define KL_POISON_HEAP 0
#define KL_HEAP_WALK
#endif

namespace {

constexpr uint32_t kNil = 0xFFFFFFFFu;   // no block
constexpr uint32_t kInUse = 1;           // bit 0 of a size word
constexpr uint32_t kHeader = 8;          // block header bytes
constexpr uint32_t kSplitMinimum = 16;   // a remainder below this stays with the block
constexpr uint32_t kLargeMarker = 0x7FFFFFFFu;
constexpr int64_t kRetryStep = 204800;   // first-region retry: limit lowered by this
constexpr int64_t kRetryFloor = 2097151; // ... while it stays above this

// Block header inside a region or pool area; the size word lies right before the payload.
struct BlockHeader {
    uint32_t prev;   // offset of the physically preceding block, kNil for the first (pools: unused)
    uint32_t size;   // payload bytes, a multiple of 8; bit 0 set while in use
};

// Free-list links in the first payload bytes of a free block (pools use only next).
struct FreeLinks {
    uint32_t prev;   // previous entry (smaller or equal size), kNil at the head
    uint32_t next;   // next entry (larger or equal size), kNil at the tail
};

// A region (or pool) header at the start of its system block.
struct Region {
    uint32_t region_size;   // bytes obtained from the system
    uint32_t usable;        // block area bytes, a multiple of 8
    char* area;             // first block header; the area is [area, area + usable)
    uint32_t free_head;     // smallest free block, kNil when none
    uint32_t largest_free;  // size of the last free-list entry, 0 when none
    uint32_t free_total;    // sum of the free blocks' sizes
    uint32_t slot;          // place in the ring index, kNil outside it (pools)
    Region* prev;           // ring links (regions only)
    Region* next;
};
static_assert(sizeof(Region) % 8 == 0, "block area must stay 8-byte aligned");

// A large request as one system block.
struct LargeHeader {
    LargeHeader* prev;   // large-block list
    LargeHeader* next;
    uint32_t total;      // payload plus this header
    uint32_t marker;     // kLargeMarker, right before the payload
};
static_assert(sizeof(LargeHeader) % 8 == 0, "payload must stay 8-byte aligned");

// The heap control record (one per engine, from BMalloc).
struct HeapControl {
    Region* ring;            // where searches start; null when no region exists
    LargeHeader* large;      // large-block list
    int64_t taken;           // bytes of regions and large blocks taken from the system
    int64_t limit;           // taken may not exceed this
    uint8_t enabled;         // 0: allocations give null, region frees are ignored
    uint8_t region_present;  // 1 while the ring is not empty
    int large_threshold;     // kKlLargeRequest
    uint32_t region_size;    // kKlRegionSize
};

// Indexes beside the ring and the large-block list, so that no call walks either (their
// cost grows with the live blocks): the ring in its order with a max tree of each
// region's largest free block, and regions and large blocks sorted by address. Kept in
// system memory like the control record, outside the bytes taken.
struct HeapIndex {
    Region** slots;        // ring order from the ring's region; null where one was released
    uint32_t* best;        // max tree over slots: best[capacity + i] is slot i's largest free
    uint32_t capacity;     // a power of two
    uint32_t used;         // slots filled so far (live or released)
    uint32_t live;
    Region** regions;      // by area address
    uint32_t region_count, region_capacity;
    LargeHeader** larges;  // by address
    uint32_t large_count, large_capacity;
};

HeapControl* g_heap = nullptr;
HeapIndex g_index = {};
// The indexes start in these, so that engine start asks the system for nothing more than
// before; only a heap of more than 64 regions or large blocks grows them.
constexpr uint32_t kIndexStart = 64;
Region* g_first_slots[kIndexStart];
uint32_t g_first_best[2 * kIndexStart];
Region* g_first_regions[kIndexStart];
LargeHeader* g_first_larges[kIndexStart];

bool IsStartStorage(const void* p) {
    return p == g_first_slots || p == g_first_best || p == g_first_regions || p == g_first_larges;
}

void IndexFree(void* p) {
    if (!IsStartStorage(p)) BFree(p);
}

// Room for one more entry in a sorted index array; false when the system refuses it.
template <typename T>
bool ReserveSorted(T*** array, uint32_t count, uint32_t* capacity) {
    if (count < *capacity) return true;
    auto** grown = static_cast<T**>(BMalloc(static_cast<int>(*capacity * 2 * sizeof(T*))));
    if (!grown) return false;
    memcpy(grown, *array, count * sizeof(T*));
    IndexFree(*array);
    *array = grown;
    *capacity *= 2;
    return true;
}
Region* g_large_pool = nullptr;
Region* g_small_pool = nullptr;
int64_t g_prepared = 0;           // host heap minus the pool reserve
void* g_scratch = nullptr;        // the shared scratch buffer, kept for the process

uint32_t Round8(int64_t n) { return static_cast<uint32_t>((n + 7) & ~int64_t{7}); }

BlockHeader* Header(Region* g, uint32_t off) { return reinterpret_cast<BlockHeader*>(g->area + off); }
FreeLinks* Links(Region* g, uint32_t off) { return reinterpret_cast<FreeLinks*>(g->area + off + kHeader); }
KL_HEAP_WALK uint32_t SizeOf(Region* g, uint32_t off) { return Header(g, off)->size & ~kInUse; }
KL_HEAP_WALK bool InUse(Region* g, uint32_t off) { return (Header(g, off)->size & kInUse) != 0; }
uint32_t NextOf(Region* g, uint32_t off) { return off + kHeader + SizeOf(g, off); }
void* Payload(Region* g, uint32_t off) { return g->area + off + kHeader; }

bool Contains(Region* g, const void* p) {
    const char* c = static_cast<const char*>(p);
    return g && c >= g->area && c < g->area + g->usable;
}

// ---- the indexes ----

void TreeSet(uint32_t slot, uint32_t value) {
    uint32_t i = g_index.capacity + slot;
    g_index.best[i] = value;
    for (i /= 2; i >= 1; i /= 2) {
        uint32_t m = g_index.best[2 * i] > g_index.best[2 * i + 1] ? g_index.best[2 * i] : g_index.best[2 * i + 1];
        if (g_index.best[i] == m) break;
        g_index.best[i] = m;
    }
}

void IndexLargestFree(Region* g) {
    if (g->slot != kNil) TreeSet(g->slot, g->largest_free);
}

// Refills slots and tree from the live regions in ring order, in `capacity` slots.
bool RebuildRing(uint32_t capacity) {
    Region** slots = static_cast<Region**>(BMalloc(static_cast<int>(capacity * sizeof(Region*))));
    uint32_t* best = static_cast<uint32_t*>(BMalloc(static_cast<int>(2 * capacity * sizeof(uint32_t))));
    if (!slots || !best) {
        BFree(slots);
        BFree(best);
        return false;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < g_index.used; ++i)
        if (g_index.slots[i]) slots[n++] = g_index.slots[i];
    IndexFree(g_index.slots);
    IndexFree(g_index.best);
    g_index.slots = slots;
    g_index.best = best;
    g_index.capacity = capacity;
    g_index.used = g_index.live = n;
    memset(best, 0, 2 * capacity * sizeof(uint32_t));
    for (uint32_t i = 0; i < n; ++i) {
        slots[i]->slot = i;
        best[capacity + i] = slots[i]->largest_free;
    }
    for (uint32_t i = capacity - 1; i >= 1; --i) best[i] = best[2 * i] > best[2 * i + 1] ? best[2 * i] : best[2 * i + 1];
    return true;
}

// Room for one more region in every index; false when the system refuses it.
bool ReserveRegion() {
    if (g_index.used == g_index.capacity) {
        uint32_t capacity = g_index.live * 2 < g_index.capacity ? g_index.capacity : g_index.capacity * 2;
        if (capacity > (1u << 26) || !RebuildRing(capacity)) return false;
    }
    return ReserveSorted(&g_index.regions, g_index.region_count, &g_index.region_capacity);
}

// The first place in a sorted pointer array whose entry is not below p.
template <typename T>
uint32_t LowerBound(T* const* array, uint32_t count, const void* p) {
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (reinterpret_cast<uintptr_t>(array[mid]) < reinterpret_cast<uintptr_t>(p)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

template <typename T>
void SortedInsert(T** array, uint32_t* count, T* item) {
    uint32_t at = LowerBound(array, *count, item);
    memmove(array + at + 1, array + at, (*count - at) * sizeof(T*));
    array[at] = item;
    ++*count;
}

template <typename T>
void SortedRemove(T** array, uint32_t* count, const void* item) {
    uint32_t at = LowerBound(array, *count, item);
    if (at == *count || static_cast<const void*>(array[at]) != item) return;
    memmove(array + at, array + at + 1, (*count - at - 1) * sizeof(T*));
    --*count;
}

// A region at the end of the ring order (room reserved beforehand).
void IndexAddRegion(Region* g) {
    g->slot = g_index.used++;
    g_index.slots[g->slot] = g;
    ++g_index.live;
    TreeSet(g->slot, g->largest_free);
    SortedInsert(g_index.regions, &g_index.region_count, g);
}

void IndexRemoveRegion(Region* g) {
    if (g->slot == kNil) return;
    TreeSet(g->slot, 0);
    g_index.slots[g->slot] = nullptr;
    g->slot = kNil;
    if (--g_index.live == 0) g_index.used = 0;
    SortedRemove(g_index.regions, &g_index.region_count, g);
}

// The first region in ring order whose largest free block holds r, or null.
Region* FirstFitting(uint32_t r) {
    if (g_index.best[1] < r) return nullptr;
    uint32_t i = 1;
    while (i < g_index.capacity) i = g_index.best[2 * i] >= r ? 2 * i : 2 * i + 1;
    return g_index.slots[i - g_index.capacity];
}

// ---- AddressSanitizer's view of a region ----
// Only the payloads of blocks in use are addressable: headers, free blocks and the area's
// slack stay poisoned, so an overrun past a block or a use after free inside a region is
// reported. The heap's walks read them unchecked (KL_HEAP_WALK), and each call changes the
// view of the one block it hands out, takes back or resizes only, so that a call costs the
// same in a sanitizer build whatever the size of the area.

void Poison(const void* p, size_t n) {
#if KL_POISON_HEAP
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

void Unpoison(const void* p, size_t n) {
#if KL_POISON_HEAP
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

// ---- region free lists: doubly linked, ascending size ----

KL_HEAP_WALK void FreeInsert(Region* g, uint32_t off) {
    uint32_t size = SizeOf(g, off);
    uint32_t prev = kNil, cur = g->free_head;
    while (cur != kNil && SizeOf(g, cur) < size) {
        prev = cur;
        cur = Links(g, cur)->next;
    }
    Links(g, off)->prev = prev;
    Links(g, off)->next = cur;
    if (prev == kNil) g->free_head = off; else Links(g, prev)->next = off;
    if (cur != kNil) Links(g, cur)->prev = off; else g->largest_free = size;
    g->free_total += size;
    IndexLargestFree(g);
}

KL_HEAP_WALK void FreeRemove(Region* g, uint32_t off) {
    FreeLinks* l = Links(g, off);
    if (l->prev == kNil) g->free_head = l->next; else Links(g, l->prev)->next = l->next;
    if (l->next != kNil) Links(g, l->next)->prev = l->prev;
    else g->largest_free = l->prev == kNil ? 0 : SizeOf(g, l->prev);
    g->free_total -= SizeOf(g, off);
    IndexLargestFree(g);
}

KL_HEAP_WALK uint32_t FreeSearch(Region* g, uint32_t r) {
    for (uint32_t cur = g->free_head; cur != kNil; cur = Links(g, cur)->next)
        if (SizeOf(g, cur) >= r) return cur;
    return kNil;
}

KL_HEAP_WALK Region* SetupArea(void* memory, uint32_t size) {
    Region* g = static_cast<Region*>(memory);
    g->region_size = size;
    g->usable = (size - static_cast<uint32_t>(sizeof(Region))) & ~7u;
    g->area = static_cast<char*>(memory) + sizeof(Region);
    g->free_head = kNil;
    g->largest_free = 0;
    g->free_total = 0;
    g->slot = kNil;
    g->prev = g->next = g;
    Header(g, 0)->prev = kNil;
    Header(g, 0)->size = g->usable - kHeader;
    return g;
}

// Points the block after `off` (when inside the area) back at `off`.
KL_HEAP_WALK void RelinkFollower(Region* g, uint32_t off) {
    uint32_t next = NextOf(g, off);
    if (next < g->usable) Header(g, next)->prev = off;
}

// Takes the free block off its list, splits off what exceeds r by 16 or more, marks it.
KL_HEAP_WALK void* Carve(Region* g, uint32_t off, uint32_t r) {
    FreeRemove(g, off);
    uint32_t size = SizeOf(g, off);
    if (size - r >= kSplitMinimum) {
        Header(g, off)->size = r;
        uint32_t rest = off + kHeader + r;
        Header(g, rest)->prev = off;
        Header(g, rest)->size = size - r - kHeader;
        RelinkFollower(g, rest);
        FreeInsert(g, rest);
    }
    Header(g, off)->size |= kInUse;
    Unpoison(Payload(g, off), SizeOf(g, off));
    return Payload(g, off);
}

// A free block not on the list: merges it with free neighbours and lists the result.
KL_HEAP_WALK uint32_t MergeAndInsert(Region* g, uint32_t off) {
    uint32_t prev = Header(g, off)->prev;
    if (prev != kNil && !InUse(g, prev)) {
        FreeRemove(g, prev);
        Header(g, prev)->size = SizeOf(g, prev) + kHeader + SizeOf(g, off);
        off = prev;
    }
    uint32_t next = NextOf(g, off);
    if (next < g->usable && !InUse(g, next)) {
        FreeRemove(g, next);
        Header(g, off)->size = SizeOf(g, off) + kHeader + SizeOf(g, next);
    }
    RelinkFollower(g, off);
    FreeInsert(g, off);
    return off;
}

// The block whose payload is p, checked against its neighbours; kNil when p is not one.
KL_HEAP_WALK uint32_t CheckedBlock(Region* g, const void* p) {
    uint64_t rel = static_cast<uint64_t>(static_cast<const char*>(p) - g->area);
    if (rel < kHeader || rel % 8 != 0) return kNil;
    uint32_t off = static_cast<uint32_t>(rel - kHeader);
    if (!InUse(g, off) || NextOf(g, off) > g->usable) return kNil;
    uint32_t prev = Header(g, off)->prev;
    if (prev == kNil) return off == 0 ? off : kNil;
    if (prev >= off || NextOf(g, prev) != off) return kNil;
    return off;
}

// ---- the region ring ----

Region* RegionOf(const void* p) {
    if (!g_heap || !g_heap->ring) return nullptr;
    // The region with the greatest address not above p is the only one that may hold it.
    uint32_t at = LowerBound(g_index.regions, g_index.region_count, p);
    if (at < g_index.region_count && static_cast<const void*>(g_index.regions[at]) == p) ++at;
    if (at == 0) return nullptr;
    Region* g = g_index.regions[at - 1];
    return Contains(g, p) ? g : nullptr;
}

void ReleaseRegion(Region* g) {
    if (g->next == g) {
        g_heap->ring = nullptr;
        g_heap->region_present = 0;
    } else {
        g->prev->next = g->next;
        g->next->prev = g->prev;
        if (g_heap->ring == g) g_heap->ring = g->next;
    }
    g_heap->taken -= g->region_size;
    IndexRemoveRegion(g);
    Unpoison(g->area, g->usable);
    BFreeEx(g);
}

[[noreturn]] void OutOfMemory() {
    KlErrorHook();
    KlTerminate();
}

void MakeFirstRegion() {
    if (g_heap->limit < kKlMinimumHeap) g_heap->limit = kKlMinimumHeap;
    for (;;) {
        void* memory = BMallocEx(static_cast<int>(g_heap->region_size));
        if (memory) {
            g_heap->ring = SetupArea(memory, g_heap->region_size);
            Poison(g_heap->ring->area, g_heap->ring->usable);
            FreeInsert(g_heap->ring, 0);
            IndexAddRegion(g_heap->ring);
            g_heap->region_present = 1;
            g_heap->taken += g_heap->region_size;
            return;
        }
        g_heap->limit -= kRetryStep;
        if (g_heap->limit <= kRetryFloor) OutOfMemory();
    }
}

// A region for r bytes, linked in just before `start` so later walks reach it last.
Region* NewRegion(uint32_t r, Region* start) {
    int64_t need = int64_t{r} + static_cast<int64_t>(sizeof(Region)) + kHeader;
    int64_t room = g_heap->limit - g_heap->taken;
    if (room < need && int64_t{g_heap->region_size} < need) return nullptr;
    int64_t size = need > g_heap->region_size ? need : g_heap->region_size;
    if (size > room) size = room;
    if (size < static_cast<int64_t>(sizeof(Region)) + 2 * kHeader || size > INT_MAX) return nullptr;
    if (!ReserveRegion()) return nullptr;
    void* memory = BMallocEx(static_cast<int>(size));
    if (!memory) return nullptr;
    Region* g = SetupArea(memory, static_cast<uint32_t>(size));
    Poison(g->area, g->usable);
    FreeInsert(g, 0);
    g->next = start;
    g->prev = start->prev;
    start->prev->next = g;
    start->prev = g;
    g_heap->taken += size;
    IndexAddRegion(g);
    return g;
}

// ---- large blocks ----

LargeHeader* LargeOf(const void* p) {
    if (!g_heap || !g_index.large_count) return nullptr;
    const char* header = static_cast<const char*>(p) - sizeof(LargeHeader);
    uint32_t at = LowerBound(g_index.larges, g_index.large_count, header);
    if (at < g_index.large_count && static_cast<const void*>(g_index.larges[at]) == header) return g_index.larges[at];
    return nullptr;
}

void* LargeAlloc(uint32_t r) {
    int64_t total = int64_t{r} + static_cast<int64_t>(sizeof(LargeHeader));
    if (g_heap->taken + total > g_heap->limit || total > INT_MAX) return nullptr;
    if (!ReserveSorted(&g_index.larges, g_index.large_count, &g_index.large_capacity)) return nullptr;
    LargeHeader* h = static_cast<LargeHeader*>(BMallocEx(static_cast<int>(total)));
    if (!h) return nullptr;
    h->total = static_cast<uint32_t>(total);
    h->marker = kLargeMarker;
    h->prev = nullptr;
    h->next = g_heap->large;
    if (h->next) h->next->prev = h;
    g_heap->large = h;
    g_heap->taken += total;
    SortedInsert(g_index.larges, &g_index.large_count, h);
    return h + 1;
}

void LargeUnlink(LargeHeader* h) {
    if (h->prev) h->prev->next = h->next; else g_heap->large = h->next;
    if (h->next) h->next->prev = h->prev;
    SortedRemove(g_index.larges, &g_index.large_count, h);
}

void LargeFree(LargeHeader* h) {
    LargeUnlink(h);
    g_heap->taken -= h->total;
    BFreeEx(h);
}

uint32_t LargePayload(LargeHeader* h) { return h->total - static_cast<uint32_t>(sizeof(LargeHeader)); }

// Allocate, copy the smaller size, free: the fallback of every realloc path.
void* MoveBlock(void* p, uint32_t old_size, int n, uint32_t r) {
    void* q = KlHeapAlloc(n);
    if (!q) return nullptr;
    memcpy(q, p, old_size < r ? old_size : r);
    KlHeapFree(p);
    return q;
}

void* ReallocLarge(LargeHeader* h, int n, uint32_t r) {
    uint32_t old = LargePayload(h);
    if (r < static_cast<uint32_t>(g_heap->large_threshold)) return MoveBlock(h + 1, old, n, r);
    int64_t total = int64_t{r} + static_cast<int64_t>(sizeof(LargeHeader));
    if (g_heap->taken - h->total + total <= g_heap->limit && total <= INT_MAX) {
        LargeHeader* prev = h->prev;
        LargeHeader* next = h->next;
        uint32_t old_total = h->total;
        const uintptr_t old_address = reinterpret_cast<uintptr_t>(h);
        LargeHeader* moved = static_cast<LargeHeader*>(BRealloc(h, static_cast<int>(total)));
        if (moved) {
            // The entry just freed makes room for the new address.
            SortedRemove(g_index.larges, &g_index.large_count, reinterpret_cast<const void*>(old_address));
            SortedInsert(g_index.larges, &g_index.large_count, moved);
            if (prev) prev->next = moved; else g_heap->large = moved;
            if (next) next->prev = moved;
            moved->total = static_cast<uint32_t>(total);
            g_heap->taken += total - old_total;
            return moved + 1;
        }
    }
    return MoveBlock(h + 1, old, n, r);
}

KL_HEAP_WALK void* ReallocRegion(Region* g, uint32_t off, int n, uint32_t r) {
    uint32_t size = SizeOf(g, off);
    void* p = Payload(g, off);
    if (r >= static_cast<uint32_t>(g_heap->large_threshold)) {
        if (void* q = LargeAlloc(r)) {
            memcpy(q, p, size < r ? size : r);
            KlHeapFree(p);
            return q;
        }
        return MoveBlock(p, size, n, r);
    }
    if (r == size) return p;
    if (r < size) {
        if (size - r >= kSplitMinimum) {
            Header(g, off)->size = r | kInUse;
            uint32_t tail = off + kHeader + r;
            Header(g, tail)->prev = off;
            Header(g, tail)->size = size - r - kHeader;
            Poison(static_cast<char*>(p) + r, size - r);
            MergeAndInsert(g, tail);
        }
        return p;
    }
    uint32_t next = NextOf(g, off);
    if (next < g->usable && !InUse(g, next) && size + kHeader + SizeOf(g, next) >= r) {
        FreeRemove(g, next);
        uint32_t total = size + kHeader + SizeOf(g, next);
        if (total - r >= kSplitMinimum) {
            Header(g, off)->size = r | kInUse;
            uint32_t rest = off + kHeader + r;
            Header(g, rest)->prev = off;
            Header(g, rest)->size = total - r - kHeader;
            RelinkFollower(g, rest);
            FreeInsert(g, rest);
        } else {
            Header(g, off)->size = total | kInUse;
            RelinkFollower(g, off);
        }
        Unpoison(p, SizeOf(g, off));
        return p;
    }
    return MoveBlock(p, size, n, r);
}

// ---- pools: singly linked free lists, ascending size, no previous-block addresses ----

void PoolInsert(Region* g, uint32_t off) {
    uint32_t size = SizeOf(g, off);
    uint32_t prev = kNil, cur = g->free_head;
    while (cur != kNil && SizeOf(g, cur) < size) {
        prev = cur;
        cur = Links(g, cur)->next;
    }
    Links(g, off)->next = cur;
    if (prev == kNil) g->free_head = off; else Links(g, prev)->next = off;
}

void PoolRemove(Region* g, uint32_t off) {
    uint32_t prev = kNil;
    for (uint32_t cur = g->free_head; cur != kNil; prev = cur, cur = Links(g, cur)->next) {
        if (cur != off) continue;
        if (prev == kNil) g->free_head = Links(g, cur)->next;
        else Links(g, prev)->next = Links(g, cur)->next;
        return;
    }
}

Region* PoolCreate(int size) {
    void* memory = BMallocEx(size);
    if (!memory) OutOfMemory();
    memset(memory, 0, static_cast<size_t>(size));
    Region* g = SetupArea(memory, static_cast<uint32_t>(size));
    PoolInsert(g, 0);
    return g;
}

}  // namespace

// ---- engine start and shutdown ----

void KlHeapPrepare(int64_t host_bytes) { g_prepared = host_bytes - kKlPoolReserve; }

void KlHeapCreate() {
    HeapControl* heap = static_cast<HeapControl*>(BMalloc(sizeof(HeapControl)));
    if (!heap) OutOfMemory();
    memset(heap, 0, sizeof *heap);
    heap->enabled = 1;
    heap->large_threshold = kKlLargeRequest;
    heap->region_size = kKlRegionSize;
    heap->limit = g_prepared;
    HeapIndex index = {};
    index.capacity = index.region_capacity = index.large_capacity = kIndexStart;
    index.slots = g_first_slots;
    index.best = g_first_best;
    index.regions = g_first_regions;
    index.larges = g_first_larges;
    memset(g_first_best, 0, sizeof g_first_best);
    g_index = index;
    g_heap = heap;
}

void KlPoolCreateLarge() { g_large_pool = PoolCreate(kKlLargePoolSize); }
void KlPoolCreateSmall() { g_small_pool = PoolCreate(kKlSmallPoolSize); }

void KlPoolDestroyLarge() {
    BFreeEx(g_large_pool);
    g_large_pool = nullptr;
}

void KlPoolDestroySmall() {
    BFreeEx(g_small_pool);
    g_small_pool = nullptr;
}

void KlHeapReleaseAll() {
    if (!g_heap) return;
    while (g_heap->ring) ReleaseRegion(g_heap->ring);
    while (g_heap->large) LargeFree(g_heap->large);
    g_heap->taken = 0;
}

void KlHeapDestroy() {
    BFree(g_heap);
    g_heap = nullptr;
    IndexFree(g_index.slots);
    IndexFree(g_index.best);
    IndexFree(g_index.regions);
    IndexFree(g_index.larges);
    g_index = HeapIndex{};
}

bool KlHeapExists() { return g_heap != nullptr; }
bool KlPoolsExist() { return g_large_pool && g_small_pool; }
void KlHeapSetEnabled(bool enabled) {
    if (g_heap) g_heap->enabled = enabled ? 1 : 0;
}

int64_t KlHeapGetSize() { return g_heap ? g_heap->limit : 0; }
int64_t KlHeapBytesTaken() { return g_heap ? g_heap->taken : 0; }

int KlHeapRegionCount() {
    if (!g_heap || !g_heap->ring) return 0;
    int n = 0;
    Region* g = g_heap->ring;
    do {
        ++n;
        g = g->next;
    } while (g != g_heap->ring);
    return n;
}

// ---- KlHeap ----

void* KlHeapAlloc(int n) {
    if (!g_heap) return nullptr;
    if (!g_heap->region_present) MakeFirstRegion();
    if (n <= 0 || !g_heap->enabled) return nullptr;
    uint32_t r = Round8(n);
    // The rounded size picks the path; the unrounded one decides whether failing is fatal.
    if (r >= static_cast<uint32_t>(g_heap->large_threshold))
        if (void* p = LargeAlloc(r)) return p;

    // The first region from the ring's that can serve r, as a walk of the ring finds it.
    Region* start = g_heap->ring;
    if (Region* g = FirstFitting(r)) {
        uint32_t off = FreeSearch(g, r);
        if (off != kNil) return Carve(g, off, r);
    }

    if (Region* fresh = NewRegion(r, start)) {
        uint32_t off = FreeSearch(fresh, r);
        if (off != kNil) return Carve(fresh, off, r);
    }
    if (n >= g_heap->large_threshold) return nullptr;
    OutOfMemory();
}

KL_HEAP_WALK void KlHeapFree(void* p) {
    if (!p || !g_heap) return;
    Region* g = RegionOf(p);
    if (!g) {
        // Large blocks are found by their list, so a foreign pointer is never read.
        if (LargeHeader* h = LargeOf(p)) LargeFree(h);
        return;
    }
    if (!g_heap->enabled) return;
    uint32_t off = CheckedBlock(g, p);
    if (off != kNil) {
        Header(g, off)->size &= ~kInUse;
        Poison(Payload(g, off), SizeOf(g, off));
        MergeAndInsert(g, off);
        if (g->usable == g->largest_free + kHeader) ReleaseRegion(g);
    }
}

void* KlHeapRealloc(void* p, int n) {
    if (!p) return KlHeapAlloc(n);
    if (n == 0) {
        KlHeapFree(p);
        return nullptr;
    }
    if (n < 0 || !g_heap || !g_heap->enabled) return nullptr;
    uint32_t r = Round8(n);
    if (LargeHeader* h = LargeOf(p)) return ReallocLarge(h, n, r);
    Region* g = RegionOf(p);
    if (!g) return nullptr;
    uint32_t off = CheckedBlock(g, p);
    if (off == kNil) return nullptr;
    return ReallocRegion(g, off, n, r);
}

void* KlHeapCalloc(int count, int size) {
    if (count < 0 || size < 0) return nullptr;
    int64_t bytes = int64_t{count} * size;
    if (bytes > INT_MAX - 7) return nullptr;
    int rounded = static_cast<int>(Round8(bytes));
    void* p = KlHeapAlloc(rounded);
    if (p) memset(p, 0, static_cast<size_t>(rounded));
    return p;
}

// ---- pools ----

void* KlPoolAlloc(int n) {
    if (n <= 0) return nullptr;
    Region* g = n > kKlSmallPoolLimit ? g_large_pool : g_small_pool;
    if (!g) return nullptr;
    uint32_t r = Round8(n);
    uint32_t off = kNil;
    for (uint32_t cur = g->free_head; cur != kNil; cur = Links(g, cur)->next) {
        if (SizeOf(g, cur) >= r) {
            off = cur;
            break;
        }
    }
    if (off == kNil) return nullptr;
    PoolRemove(g, off);
    uint32_t size = SizeOf(g, off);
    if (size - r >= kSplitMinimum) {
        Header(g, off)->size = r;
        uint32_t rest = off + kHeader + r;
        Header(g, rest)->size = size - r - kHeader;
        PoolInsert(g, rest);
    }
    Header(g, off)->size |= kInUse;
    return Payload(g, off);
}

void KlPoolFree(void* p) {
    if (!p) return;
    Region* g = Contains(g_small_pool, p) ? g_small_pool : Contains(g_large_pool, p) ? g_large_pool : nullptr;
    if (!g) return;
    uint32_t prev = kNil, off = 0;
    while (off < g->usable && Payload(g, off) != p) {
        prev = off;
        off = NextOf(g, off);
    }
    if (off >= g->usable || !InUse(g, off)) return;
    Header(g, off)->size &= ~kInUse;
    if (prev != kNil && !InUse(g, prev)) {
        PoolRemove(g, prev);
        Header(g, prev)->size = SizeOf(g, prev) + kHeader + SizeOf(g, off);
        off = prev;
    }
    uint32_t next = NextOf(g, off);
    if (next < g->usable && !InUse(g, next)) {
        PoolRemove(g, next);
        Header(g, off)->size = SizeOf(g, off) + kHeader + SizeOf(g, next);
    }
    PoolInsert(g, off);
}

// ---- KlBuffer ----

int KlBufferAlloc(int size, KlBuffer* handle, int flags) {
    if (size <= 0 || !handle) return 0;
    void* memory = nullptr;
    uint8_t kind = 1;
    if (flags & kKlBufferFromHeap) {
        memory = KlHeapAlloc(size);
    } else if (size > kKlScratchSize) {
        kind = 3;
        memory = BMalloc(size);
        if (!memory && g_scratch) {
            BFree(g_scratch);
            g_scratch = nullptr;
            memory = BMalloc(size);
        }
        if (!memory) {
            kind = 1;
            memory = KlHeapAlloc(size);
        }
    } else {
        if (!g_scratch) g_scratch = BMalloc(kKlScratchSize);
        kind = 4;
        memory = g_scratch;
        if (!memory) {
            kind = 1;
            memory = KlHeapAlloc(size);
        }
    }
    if (!memory) return 0;
    handle->address = memory;
    handle->kind = kind;
    return 1;
}

void KlBufferFree(KlBuffer* handle) {
    if (!handle) return;
    if (handle->kind == 1) KlHeapFree(handle->address);
    else if (handle->kind == 3) BFree(handle->address);
    handle->address = nullptr;
    handle->kind = 0;
}

// ---- the PDF object model's allocation face ----

namespace {
// count x size as an int, or -1 when negative or too large.
int Product(int count, int size) {
    if (count < 0 || size < 0) return -1;
    int64_t bytes = int64_t{count} * size;
    return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}
}  // namespace

void* PDFMalloc(int n) { return KlHeapAlloc(n); }
void* PDFMallocN(int count, int size) {
    int n = Product(count, size);
    return n < 0 ? nullptr : KlHeapAlloc(n);
}
void* PDFMallocN2(int count, int size) { return PDFMallocN(count, size); }
void* PDFRealloc(void* block, int n) { return KlHeapRealloc(block, n); }
void* PDFReallocN(void* block, int count, int size) {
    int n = Product(count, size);
    return n < 0 ? nullptr : KlHeapRealloc(block, n);
}
void* PDFReallocN2(void* block, int count, int size) { return PDFReallocN(block, count, size); }
void PDFFree(void* block) { KlHeapFree(block); }

char* PDFCopyString(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = n < INT_MAX ? static_cast<char*>(KlHeapAlloc(static_cast<int>(n + 1))) : nullptr;
    if (!copy) {
        KlLastError = -1;
        KlErrorHook();
        return nullptr;
    }
    memcpy(copy, text, n + 1);
    return copy;
}
