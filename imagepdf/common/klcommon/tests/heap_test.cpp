// KlHeap, the pools and KlBuffer on a heap set up as engine start does: block sizes and
// the split rule, region life, the large-request path and its limits, the fatal error,
// realloc paths, invalid frees, pool limits and buffer kinds.
#include "engine_host.h"

#include <bmvinterface2/bmv_port.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Heap : public ::testing::Test {
protected:
    void SetUp() override { Create(1); }
    void TearDown() override { Destroy(); }

    static void Create(int megabytes) {
        impNativeSetHeapSize(megabytes);
        KlHeapPrepare(BGetAvailableMemSize());
        KlHeapCreate();
        KlPoolCreateLarge();
        KlPoolCreateSmall();
    }
    static void Destroy() {
        KlPoolDestroyLarge();
        KlPoolDestroySmall();
        KlHeapReleaseAll();
        KlHeapDestroy();
    }
    static char* Alloc(int n) { return static_cast<char*>(KlHeapAlloc(n)); }
};

TEST_F(Heap, LimitStartsReducedAndRisesWithTheFirstRegion) {
    EXPECT_EQ(KlHeapGetSize(), 555996);
    EXPECT_EQ(KlHeapRegionCount(), 0);
    void* p = KlHeapAlloc(1);
    EXPECT_EQ(KlHeapGetSize(), 1048576);
    EXPECT_EQ(KlHeapRegionCount(), 1);
    EXPECT_EQ(KlHeapBytesTaken(), 65536);
    KlHeapFree(p);
}

TEST_F(Heap, SizesRoundToEightAndBadSizesGiveNull) {
    EXPECT_EQ(KlHeapAlloc(0), nullptr);
    EXPECT_EQ(KlHeapAlloc(-5), nullptr);
    char* a = Alloc(1);
    char* b = Alloc(8);
    char* c = Alloc(9);
    char* d = Alloc(1);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(b - a, 16);    // 8 bytes of payload and an 8-byte header
    EXPECT_EQ(c - b, 16);
    EXPECT_EQ(d - c, 24);
    for (char* p : {a, b, c, d}) KlHeapFree(p);

    // The rounded size picks the path: 10,233 bytes become a 10,240-byte large block.
    void* keep = KlHeapAlloc(8);
    int64_t before = KlHeapBytesTaken();
    void* large = KlHeapAlloc(10233);
    EXPECT_EQ(KlHeapBytesTaken() - before, 10240 + 24);   // and its 24-byte header
    KlHeapFree(large);
    EXPECT_EQ(KlHeapBytesTaken(), before);
    KlHeapFree(keep);
}

TEST_F(Heap, SplitOnlyWhenSixteenBytesRemain) {
    char* a24 = Alloc(24);
    char* guard1 = Alloc(8);
    char* a16 = Alloc(16);
    char* guard2 = Alloc(8);
    KlHeapFree(a24);
    KlHeapFree(a16);
    // The smallest fitting block is taken: the 16-byte one, whole (8 would remain).
    EXPECT_EQ(Alloc(8), a16);
    // The 24-byte block is split: 16 bytes remain, a free block of 8 after the header.
    EXPECT_EQ(Alloc(8), a24);
    EXPECT_EQ(Alloc(8), a24 + 16);
    KlHeapFree(guard1);
    KlHeapFree(guard2);
}

TEST_F(Heap, FreeingTheOnlyBlockReturnsTheRegion) {
    void* p = KlHeapAlloc(100);
    EXPECT_EQ(KlHeapRegionCount(), 1);
    KlHeapFree(p);
    EXPECT_EQ(KlHeapRegionCount(), 0);
    EXPECT_EQ(KlHeapBytesTaken(), 0);
    p = KlHeapAlloc(100);                 // a new first region
    EXPECT_EQ(KlHeapRegionCount(), 1);
    KlHeapFree(p);
}

TEST_F(Heap, NeighboursMergeAndARegionBiggerThanUsualServesABigRequest) {
    char* a = Alloc(20000 - 8);           // large path first
    EXPECT_EQ(KlHeapBytesTaken(), 65536 + 20000 - 8 + 24);
    char* x = Alloc(3000);
    char* y = Alloc(3000);
    char* z = Alloc(3000);
    char* guard = Alloc(8);
    KlHeapFree(x);
    KlHeapFree(z);
    KlHeapFree(y);                         // merges with both free neighbours
    char* again = Alloc(9000);
    EXPECT_EQ(again, x);
    KlHeapFree(again);
    KlHeapFree(guard);
    KlHeapFree(a);
    EXPECT_EQ(KlHeapBytesTaken(), 0);
}

TEST_F(Heap, InvalidFreesChangeNothing) {
    char* a = Alloc(64);
    char* b = Alloc(64);
    memset(a, 0, 64);
    int64_t taken = KlHeapBytesTaken();
    int on_stack = 0;
    void* foreign = malloc(32);
    KlHeapFree(&on_stack);
    KlHeapFree(foreign);
    KlHeapFree(a + 8);                     // inside a block
    KlHeapFree(a);
    KlHeapFree(a);                         // not in use any more
    EXPECT_EQ(KlHeapBytesTaken(), taken);
    EXPECT_EQ(Alloc(64), a);
    free(foreign);
    KlHeapFree(a);
    KlHeapFree(b);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees inside regions: past a block's end and into a freed block.
TEST_F(Heap, SanitizerSeesOverrunsAndUseAfterFree) {
    char* volatile a = Alloc(24);
    char* volatile b = Alloc(24);
    a[23] = 1;
    EXPECT_DEATH(a[24] = 1, "use-after-poison");
    KlHeapFree(b);
    EXPECT_DEATH(b[0] = 1, "use-after-poison");
    char* volatile c = static_cast<char*>(KlHeapRealloc(a, 8));
    EXPECT_EQ(c, a);
    EXPECT_DEATH(c[8] = 1, "use-after-poison");
    // Grown again in place over the free block after it: the new bytes are open, the
    // header after them is not.
    char* volatile d = static_cast<char*>(KlHeapRealloc(c, 40));
    EXPECT_EQ(d, c);
    d[39] = 1;
    EXPECT_DEATH(d[40] = 1, "use-after-poison");
    KlHeapFree(d);
}
#endif

TEST_F(Heap, DisabledHeapRefusesAndIgnores) {
    char* a = Alloc(64);
    KlHeapSetEnabled(false);
    EXPECT_EQ(KlHeapAlloc(64), nullptr);
    KlHeapFree(a);                         // ignored
    KlHeapSetEnabled(true);
    EXPECT_NE(Alloc(64), a);
    KlHeapReleaseAll();
    EXPECT_EQ(KlHeapBytesTaken(), 0);
}

// KlHeapAlloc(n), telling whether it ended in the fatal error.
void* AllocCatchingFatal(int n, bool* fatal) {
    KlScheduler* s = KlGetScheduler();
    jmp_buf start;
    void* volatile result = nullptr;
    *fatal = false;
    s->start_buffer = &start;
    if (setjmp(start) == 0) result = KlHeapAlloc(n);
    else *fatal = true;
    s->start_buffer = nullptr;
    return result;
}

// Fills the heap until even an 8-byte request is fatal.
void FillHeap() {
    while (KlHeapAlloc(kKlLargeRequest)) {
    }
    bool fatal = false;
    while (AllocCatchingFatal(8, &fatal) && !fatal) {
    }
}

TEST_F(Heap, SmallRequestThatCannotBeMetIsFatal) {
    struct {
        int n;
        bool fatal;
    } cases[] = {{10240, false}, {20000, false}, {10239, true}, {10233, true}, {100, true}};
    FillHeap();
    for (const auto& c : cases) {
        bool fatal = false;
        KlLastError = 0;
        void* result = AllocCatchingFatal(c.n, &fatal);
        EXPECT_EQ(fatal, c.fatal) << c.n;
        EXPECT_EQ(result, nullptr) << c.n;
        EXPECT_EQ(KlLastError, c.fatal ? -1 : 0) << c.n;
    }
    EXPECT_LE(KlHeapBytesTaken(), KlHeapGetSize());
}

TEST_F(Heap, ReallocPaths) {
    EXPECT_EQ(KlHeapRealloc(nullptr, 0), nullptr);
    char* p = static_cast<char*>(KlHeapRealloc(nullptr, 64));
    ASSERT_NE(p, nullptr);
    memset(p, 'a', 64);
    char* q = Alloc(64);
    char* guard = Alloc(8);
    KlHeapFree(q);
    EXPECT_EQ(KlHeapRealloc(p, 120), p);   // grows into the free neighbour
    EXPECT_EQ(p[63], 'a');
    EXPECT_EQ(KlHeapRealloc(p, 120), p);
    EXPECT_EQ(KlHeapRealloc(p, 112), p);   // 8 less: unchanged
    EXPECT_EQ(KlHeapRealloc(p, 16), p);    // the tail is split off and reusable
    EXPECT_EQ(Alloc(8), p + 24);
    EXPECT_EQ(KlHeapRealloc(p + 8, 16), nullptr);   // not a block

    // Region block to a large block and back; the contents move with it.
    char* big = static_cast<char*>(KlHeapRealloc(p, 30000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(memcmp(big, "aaaaaaaaaaaaaaaa", 16), 0);
    memset(big, 'b', 30000);
    big = static_cast<char*>(KlHeapRealloc(big, 12000));   // stays large, keeps 12,000
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big[11999], 'b');
    char* small = static_cast<char*>(KlHeapRealloc(big, 100));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small[99], 'b');
    EXPECT_EQ(KlHeapRealloc(small, 0), nullptr);
    KlHeapFree(guard);
}

TEST_F(Heap, CallocZeroesAndRefusesOverflow) {
    char* p = static_cast<char*>(KlHeapCalloc(3, 5));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    KlHeapFree(p);
    EXPECT_EQ(KlHeapCalloc(65536, 65536), nullptr);
    EXPECT_EQ(KlHeapCalloc(-1, 8), nullptr);
    EXPECT_EQ(PDFMallocN(65536, 65537), nullptr);
    EXPECT_EQ(PDFMallocN2(-2, 4), nullptr);
    void* n = PDFMallocN(10, 8);
    EXPECT_NE(n, nullptr);
    EXPECT_EQ(PDFReallocN(n, 1 << 20, 1 << 12), nullptr);   // n stays valid
    PDFFree(n);
    char* s = PDFCopyString("abc");
    EXPECT_STREQ(s, "abc");
    PDFFree(s);
}

TEST_F(Heap, PoolsServeByTheirLimits) {
    EXPECT_EQ(KlPoolAlloc(0), nullptr);
    EXPECT_EQ(KlPoolAlloc(65535), nullptr);   // small pool: far bigger than it is
    void* stacks[4];
    for (int i = 0; i < 3; ++i) ASSERT_NE(stacks[i] = KlPoolAlloc(131072), nullptr) << i;
    EXPECT_EQ(KlPoolAlloc(131072), nullptr);  // the large pool holds three stacks
    EXPECT_NE(stacks[3] = KlPoolAlloc(65536), nullptr);   // ... and what remains
    KlPoolFree(stacks[1]);
    KlPoolFree(static_cast<char*>(stacks[0]) + 8);         // not a block start: ignored
    EXPECT_EQ(KlPoolAlloc(131072), stacks[1]);

    int records = 0;
    while (KlPoolAlloc(1000)) ++records;
    EXPECT_GT(records, 25);
    EXPECT_LT(records, 33);
}

TEST_F(Heap, PoolFreeMergesNeighbours) {
    void* a = KlPoolAlloc(8000);
    void* b = KlPoolAlloc(8000);
    void* c = KlPoolAlloc(8000);
    KlPoolFree(a);
    KlPoolFree(c);
    KlPoolFree(b);
    EXPECT_EQ(KlPoolAlloc(30000), a);          // one free block again
}

TEST_F(Heap, BufferKinds) {
    KlBuffer first{}, second{}, big{}, heap{};
    EXPECT_EQ(KlBufferAlloc(0, &first, 0), 0);
    EXPECT_EQ(KlBufferAlloc(16, nullptr, 0), 0);
    ASSERT_EQ(KlBufferAlloc(1048576, &first, 0), 1);
    ASSERT_EQ(KlBufferAlloc(100, &second, 0), 1);
    EXPECT_EQ(first.kind, 4);
    EXPECT_EQ(first.address, second.address);   // one shared scratch buffer
    ASSERT_EQ(KlBufferAlloc(1048577, &big, 0), 1);
    EXPECT_EQ(big.kind, 3);
    ASSERT_EQ(KlBufferAlloc(64, &heap, kKlBufferFromHeap), 1);
    EXPECT_EQ(heap.kind, 1);
    for (KlBuffer* b : {&first, &second, &big, &heap}) {
        KlBufferFree(b);
        EXPECT_EQ(b->address, nullptr);
        EXPECT_EQ(b->kind, 0);
    }
    EXPECT_EQ(KlHeapBytesTaken(), 0);
}

// A heap of hundreds of regions and large blocks (past what the heap's indexes start
// with): a request still goes to the first region in ring order that can hold it, a free
// finds its block among all of them, and freeing everything gives every byte back.
TEST_F(Heap, ManyRegionsKeepRingOrderAndGiveEverythingBack) {
    Destroy();
    Create(64);
    std::vector<char*> blocks, larges;
    for (int i = 0; i < 300 * 16; ++i) {
        blocks.push_back(Alloc(4000));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (int i = 0; i < 150; ++i) {
        larges.push_back(Alloc(20000 + 8 * i));
        ASSERT_NE(larges.back(), nullptr);
    }
    const int regions = KlHeapRegionCount();
    EXPECT_GE(regions, 300);
    // Room in two regions, an early one and a late one: the next block of that size goes
    // into the early one (the first a walk of the ring reaches), and no region is added.
    const size_t early = 40 * 16 + 3, late = 250 * 16 + 5;
    KlHeapFree(blocks[late]);
    KlHeapFree(blocks[early]);
    char* again = Alloc(4000);
    EXPECT_EQ(again, blocks[early]);
    blocks[early] = again;
    EXPECT_EQ(Alloc(4000), blocks[late]);
    EXPECT_EQ(KlHeapRegionCount(), regions);
    // A pointer inside a block (not its start) and one past every region are ignored.
    const int64_t taken = KlHeapBytesTaken();
    KlHeapFree(blocks[100] + 8);
    KlHeapFree(larges[7] + 8);
    EXPECT_EQ(KlHeapBytesTaken(), taken);
    // A large block resized in place or moved is still found by its new address.
    larges[3] = static_cast<char*>(KlHeapRealloc(larges[3], 400000));
    ASSERT_NE(larges[3], nullptr);
    // Freed in an order unlike the allocation order.
    for (size_t i = 0; i < blocks.size(); i += 2) KlHeapFree(blocks[i]);
    for (size_t i = larges.size(); i-- > 0;) KlHeapFree(larges[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) KlHeapFree(blocks[i]);
    EXPECT_EQ(KlHeapRegionCount(), 0);
    EXPECT_EQ(KlHeapBytesTaken(), 0);
    // The emptied heap starts again from a first region.
    char* p = Alloc(16);
    EXPECT_EQ(KlHeapRegionCount(), 1);
    KlHeapFree(p);
}

}  // namespace
