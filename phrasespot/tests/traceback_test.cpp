// The traceback store: allocation and growth, widening with the owner's back-pointers,
// alignments read back against scripted segment boundaries, and endless use recycled by
// the per-frame mark and sweep.
#include <gtest/gtest.h>

#include <vector>

#include "search/traceback.h"
#include "support/ps_support.h"

namespace {

struct StoreDeleter {
    void operator()(TbStore* t) const { Tb_Free(t); }
};
struct ListDeleter {
    void operator()(AlignmentList* l) const { AlignmentList_Free(l); }
};
using StorePtr = std::unique_ptr<TbStore, StoreDeleter>;
using ListPtr = std::unique_ptr<AlignmentList, ListDeleter>;

template <class T>
std::vector<T> Vec(const T* p, uint32_t n) {
    return std::vector<T>(p, p + n);
}

TEST(TracebackStore, FullNarrowStoreWidensWithItsOwnerBeforePlacingTheNode) {
    StorePtr t(Tb_Create(100, 32700, 1));
    ASSERT_EQ(t->wide, 0);
    for (uint32_t i = 0; i < 32700; ++i)
        ASSERT_EQ(Tb_Add(t.get(), 1, 2, i == 0 ? TB_NONE16 : i - 1, 3, TB_WORD, nullptr), i);
    auto* current = static_cast<uint16_t*>(DBMalloc(3 * sizeof(uint16_t)));
    auto* next = static_cast<uint16_t*>(DBMalloc(3 * sizeof(uint16_t)));
    current[0] = 5, current[1] = TB_NONE16, current[2] = 32699;
    next[0] = 0xFFFF, next[1] = 7, next[2] = 0;
    uint32_t* current32 = nullptr;
    uint32_t* next32 = nullptr;
    TbBackPointers owner = {&current, &next, &current32, &next32, 3};
    EXPECT_EQ(Tb_Add(t.get(), 9, 10, TB_NONE16, 11, TB_WORD, &owner), 32700u);
    EXPECT_EQ(t->wide, 1);
    EXPECT_EQ(t->capacity, 32800u);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(next, nullptr);
    ASSERT_NE(current32, nullptr);
    EXPECT_EQ(Vec(current32, 3), (std::vector<uint32_t>{5, TB_NONE32, 32699}));
    EXPECT_EQ(Vec(next32, 3), (std::vector<uint32_t>{TB_NONE32, 7, 0}));
    // The old chain survives; the new node is a root, not a child of node 0x7FFF.
    EXPECT_EQ(Tb_Parent(t.get(), 32699), 32698u);
    EXPECT_EQ(Tb_Parent(t.get(), 0), TB_NONE32);
    EXPECT_EQ(Tb_Parent(t.get(), 32700), TB_NONE32);
    EXPECT_TRUE(Tb_IsFree(t.get(), 32701));
    DBFree(current32);
    DBFree(next32);
}

TEST(TracebackStore, AllocationReusesFreedNodesFromTheLastPosition) {
    StorePtr t(Tb_Create(4, 4, 0));
    for (uint32_t i = 0; i < 4; ++i) Tb_Add(t.get(), 0, 0, TB_NONE32, 0, TB_WORD, nullptr);
    Tb_MarkAllFree(t.get());
    Tb_MarkChain(t.get(), 0);
    Tb_MarkChain(t.get(), 3);
    EXPECT_EQ(Tb_Add(t.get(), 0, 0, TB_NONE32, 0, TB_WORD, nullptr), 1u);  // the scan wraps to the front
    EXPECT_EQ(Tb_Add(t.get(), 0, 0, TB_NONE32, 0, TB_WORD, nullptr), 2u);
    EXPECT_EQ(Tb_Add(t.get(), 0, 0, TB_NONE32, 0, TB_WORD, nullptr), 4u);  // full: grows by the step
    EXPECT_EQ(t->capacity, 8u);
    Tb_Clear(t.get(), 1);
    EXPECT_EQ(t->capacity, 0u);
    EXPECT_EQ(Tb_Add(t.get(), 0, 0, TB_NONE32, 0, TB_WORD, nullptr), 0u);
    StorePtr empty(Tb_Create(100, 0, 1));
    EXPECT_EQ(empty->capacity, 0u);
}

// Root, word A, then the requested word B: three segments that start at 0, the root's
// frame and A's frame; segment scores add up to the path score.
TEST(TracebackStore, ExtractedAlignmentsFollowTheScriptedSegments) {
    StorePtr t(Tb_Create(100, 16, 0));
    std::vector<int32_t> cumulative(40);
    for (size_t i = 0; i < cumulative.size(); ++i) cumulative[i] = -10 * static_cast<int32_t>(i);
    uint32_t root = Tb_Add(t.get(), TB_ROOT_LABEL, 2, TB_NONE32, 0, TB_WORD, nullptr);
    uint32_t p1 = Tb_Add(t.get(), 101, 5, root, -40, TB_PHONE, nullptr);
    uint32_t p2 = Tb_Add(t.get(), 102, 9, p1, -70, TB_PHONE, nullptr);
    uint32_t wordA = Tb_Add(t.get(), 7, 9, p2, -75, TB_WORD, nullptr);
    uint32_t s1 = Tb_Add(t.get(), 3, 12, wordA, -90, TB_STATE, nullptr);
    uint32_t p3 = Tb_Add(t.get(), 103, 14, s1, -100, TB_PHONE, nullptr);
    uint16_t ids[TB_KINDS] = {8, 104, 4, TB_NOT_WANTED};
    AlignmentList* lists[TB_KINDS];
    const int32_t score = -130;
    EXPECT_EQ(Tb_Extract(t.get(), p3, ids, lists, 0, 20, cumulative.data(), score), 3u);
    ListPtr words(lists[TB_WORD]), phones(lists[TB_PHONE]), states(lists[TB_STATE]);
    EXPECT_EQ(lists[3], nullptr);
    const int32_t total = score + cumulative[19];
    ASSERT_EQ(words->count, 3u);
    EXPECT_EQ(Vec(words->id, 3), (std::vector<uint16_t>{TB_ROOT_LABEL, 7, 8}));
    EXPECT_EQ(Vec(words->startFrame, 3), (std::vector<uint16_t>{0, 2, 9}));
    EXPECT_EQ(Vec(words->endFrame, 3), (std::vector<uint16_t>{2, 9, 20}));
    EXPECT_EQ(words->score, total);
    ASSERT_EQ(phones->count, 4u);
    EXPECT_EQ(Vec(phones->id, 4), (std::vector<uint16_t>{101, 102, 103, 104}));
    EXPECT_EQ(Vec(phones->startFrame, 4), (std::vector<uint16_t>{0, 5, 9, 14}));
    EXPECT_EQ(Vec(phones->endFrame, 4), (std::vector<uint16_t>{5, 9, 14, 20}));
    ASSERT_EQ(states->count, 2u);
    EXPECT_EQ(Vec(states->startFrame, 2), (std::vector<uint16_t>{0, 12}));
    ASSERT_NE(states->stateIndex, nullptr);
    EXPECT_EQ(phones->stateIndex, nullptr);
    for (AlignmentList* l : {words.get(), phones.get(), states.get()}) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < l->count; ++i) sum += l->segmentScore[i];
        EXPECT_EQ(sum, total);
    }
    // Scores are relative to the segment before: A's own part is its node score and
    // cumulative best less the root's.
    EXPECT_EQ(words->segmentScore[1], (-75 + cumulative[8]) - (0 + cumulative[1]));
    // With words not wanted the count is the number of word nodes on the chain.
    uint16_t phonesOnly[TB_KINDS] = {TB_NOT_WANTED, 104, TB_NOT_WANTED, TB_NOT_WANTED};
    EXPECT_EQ(Tb_Extract(t.get(), p3, phonesOnly, lists, 0, 20, nullptr, score), 2u);
    EXPECT_EQ(lists[TB_WORD], nullptr);
    AlignmentList_Free(lists[TB_PHONE]);
}

// A spotting host runs for an hour: each frame frees every node, re-marks the chains of
// the live tokens and adds nodes as tokens cross labels. The store must settle at a
// fixed size, and the last chain must still read back whole.
TEST(TracebackStore, AnHourOfFramesStaysInAFixedSize) {
    StorePtr t(Tb_Create(100, 100, 1));
    constexpr int kTokens = 4;
    uint32_t head[kTokens];
    for (uint32_t& h : head) h = Tb_Add(t.get(), TB_ROOT_LABEL, 0, TB_NONE16, 0, TB_WORD, nullptr);
    uint32_t maxCapacity = 0;
    for (uint32_t frame = 1; frame <= 360000; ++frame) {
        Tb_MarkAllFree(t.get());
        for (uint32_t h : head) Tb_MarkChain(t.get(), h);
        for (int k = 0; k < kTokens; ++k) {
            if ((frame + 37 * k) % 300 == 0)  // the token starts over from a new root
                head[k] = Tb_Add(t.get(), TB_ROOT_LABEL, static_cast<uint16_t>(frame), TB_NONE16, 0, TB_WORD, nullptr);
            else if ((frame + k) % 10 == 0)
                head[k] = Tb_Add(t.get(), static_cast<uint16_t>(k), static_cast<uint16_t>(frame), head[k], -1, TB_WORD,
                                 nullptr);
        }
        if (t->capacity > maxCapacity) maxCapacity = t->capacity;
    }
    EXPECT_LE(maxCapacity, 200u);
    EXPECT_EQ(t->wide, 0);
    uint16_t ids[TB_KINDS] = {99, TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED};
    AlignmentList* lists[TB_KINDS];
    Tb_Extract(t.get(), head[0], ids, lists, 0, static_cast<uint16_t>(360000), nullptr, 0);
    ListPtr words(lists[TB_WORD]);
    ASSERT_GE(words->count, 2u);
    EXPECT_EQ(words->id[0], TB_ROOT_LABEL);
    for (uint32_t i = 1; i + 1 < words->count; ++i) EXPECT_EQ(words->startFrame[i + 1] - words->startFrame[i], 10);
}

TEST(TracebackStore, NamesIndexPicksTheSlotHoldingAnId) {
    const uint16_t starts[] = {0, 40, 90};
    const struct { uint32_t id, index; } cases[] = {{0, 0}, {39, 0}, {40, 1}, {89, 1}, {90, 2}, {1000, 2}};
    for (const auto& c : cases) EXPECT_EQ(Vit_NamesIndex(starts, 3, c.id), c.index) << c.id;
}

}  // namespace
