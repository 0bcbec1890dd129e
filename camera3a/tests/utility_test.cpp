// The utility layer: command and result words, the work-memory allocator, parameter
// maps and the FIFO's counters, and the list, queue and sequencer helpers.
#include <camera3a/AlFix.h>
#include <camera3a/AlUtil.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_printer.h"

namespace {

TEST(UtilCmd, FieldsReadAndReplaceWithinTheirWidths) {
    EXPECT_EQ(AlUtilCmd_GetTYP(0x90FF), 1);
    EXPECT_EQ(AlUtilCmd_GetCLS(0x90FF), 1);
    EXPECT_EQ(AlUtilCmd_GetCAT(0xC400), 4);
    EXPECT_EQ(AlUtilCmd_GetCLS(0xC400), 4);
    EXPECT_EQ(AlUtilCmd_GetCMD(0x3416), 0x16);
    EXPECT_EQ(AlUtilCmd_SetCAT(0x3416, 0x1A), 0x3A16) << "masked to 4 bits";
    EXPECT_EQ(AlUtilCmd_SetCLS(0x3416, 4), 0x4416);
    EXPECT_EQ(AlUtilCmd_SetTYP(0x3416, 1), 0xB416);
    EXPECT_EQ(AlUtilCmd_SetCMD(0x3416, 0x1FF), 0x34FF);
    EXPECT_EQ(AlUtilCmd_SetRES(0x0003, 1), 0x8003u);
    EXPECT_EQ(AlUtilCmd_GetRES(0x8003), 1u);
    EXPECT_EQ(AlUtilCmd_GetERRSTAT(0x8FFF), 0x0FFFu);
    EXPECT_EQ(AlUtilCmd_SetERRSTAT(0x8000, 0xFFFF), 0xFFFFu);
}

uint32_t HandlerA(void*, void*, void*) { return 1; }
uint32_t HandlerB(void*, void*, void*) { return 2; }

TEST(UtilCmd, SearchMatchesTheWholeWordAndTakesTheFirst) {
    const AlCmdTblEntry table[] = {{0x1901, 0, HandlerA}, {0x1902, 0, HandlerB}, {0x1901, 0, HandlerB}};
    EXPECT_EQ(AlUtilCmdSearch(table, 3, 0x1901), HandlerA);
    EXPECT_EQ(AlUtilCmdSearch(table, 3, 0x1902), HandlerB);
    EXPECT_EQ(AlUtilCmdSearch(table, 3, 0x9901), nullptr);
    EXPECT_EQ(AlUtilCmdSearch(nullptr, 3, 0x1901), nullptr);
}

TEST(UtilWorkMem, AllocatesUnroundedFromTheHeaderOnAndRefusesWhatDoesNotFit) {
    alignas(8) uint8_t block[256];
    EXPECT_EQ(AlUtilInitWorkMem(nullptr, 256), nullptr);
    EXPECT_EQ(AlUtilInitWorkMem(block, sizeof(AlUtilWorkMem) - 1), nullptr);
    AlUtilWorkMem* mem = AlUtilInitWorkMem(block, sizeof block);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->ulUsed, sizeof(AlUtilWorkMem));
    uint8_t* a = static_cast<uint8_t*>(AlUtilAlocMemory(mem, 3, 5));
    uint8_t* b = static_cast<uint8_t*>(AlUtilAlocMemory(mem, 1, 1));
    EXPECT_EQ(a, block + sizeof(AlUtilWorkMem));
    EXPECT_EQ(b, a + 15) << "no alignment rounding";
    uint32_t left = mem->ulSize - mem->ulUsed;
    EXPECT_EQ(AlUtilAlocMemory(mem, left + 1, 1), nullptr);
    EXPECT_EQ(AlUtilAlocMemory(mem, 0x10000, 0x10001), nullptr) << "a product past 32 bits is refused";
    EXPECT_NE(AlUtilAlocMemory(mem, left, 1), nullptr);
    EXPECT_EQ(AlUtilAlocMemory(mem, 1, 1), nullptr);
    EXPECT_EQ(AlUtilAlocMemory(nullptr, 1, 1), nullptr);
}

TEST(UtilPrmMap, TwoBlockMapFillsEmptiesAndWraps) {
    alignas(8) uint8_t blocks[2 * 12];
    AlPrmMap map{};
    AlPrmMapCfg cfg = {blocks, 12, 2};
    AlAisMakeMapCfgWork(&map, &cfg);
    EXPECT_TRUE(AlPrmMapGetEmpty(&map));
    EXPECT_EQ(AlPrmMapIncWp(&map), 1) << "the index after advancing";
    EXPECT_EQ(AlPrmMapIncWp(&map), 0);
    EXPECT_TRUE(AlPrmMapGetFull(&map));
    EXPECT_EQ(AlPrmMapIncRp(&map), 0) << "the index before advancing";
    EXPECT_FALSE(AlPrmMapGetFull(&map));
    EXPECT_EQ(AlPrmMapGetRdAddr(&map), blocks + 12);
    AlPrmMapIncWp(&map);  // write counter 3
    EXPECT_EQ(map.sWp, 3);
    AlPrmMapIncWp(&map);
    EXPECT_EQ(map.sWp, 0) << "counters wrap from 2N-1 to 0";
    EXPECT_EQ(AlPrmMapGetWrAddr(&map), blocks);
    AlPrmMapSetEmpty(&map);
    EXPECT_TRUE(AlPrmMapGetEmpty(&map));
    EXPECT_EQ(AlPrmMapGetBlkNum(&map), 2u);
}

TEST(UtilPrmMap, OffsetTableAndOutOfRangeIndexAssertion) {
    alignas(8) uint8_t area[64];
    const uint32_t offsets[3] = {0, 40, 8};
    AlPrmMap map = {reinterpret_cast<uintptr_t>(area), offsets, 0, 0, 3, 0, testprinter::Print};
    EXPECT_EQ(AlPrmMapGetAddr(&map, 1), area + 40);
    EXPECT_EQ(AlPrmMapGetAddr(&map, 2), area + 8);
    testprinter::Lines().clear();
    uint32_t before = AlPrmPrinter_GetAssertCount();
    EXPECT_EQ(AlPrmMapGetAddr(&map, 3), nullptr);
    EXPECT_EQ(AlPrmPrinter_GetAssertCount(), before + 1);
    ASSERT_GE(testprinter::Lines().size(), 3u);
    EXPECT_EQ(testprinter::Lines()[0], "\n*****<< Assertion >>******");
    EXPECT_NE(testprinter::Lines()[1].find("AlPrmMap.cpp"), std::string::npos);
    EXPECT_EQ(testprinter::Lines()[2].rfind("\n Line Number :", 0), 0u);
}

TEST(UtilFifo, CountsUsedBlocksAndWrapsLikeTheMaps) {
    alignas(8) uint8_t area[3 * 4];
    AlFifo fifo = {0, 0, 3, reinterpret_cast<uintptr_t>(area), 4};
    AlFifoInit(&fifo);
    AlFifoReset(&fifo);
    EXPECT_TRUE(AlFifoGetEmpty(&fifo));
    for (int i = 0; i < 3; ++i) AlFifoPush(&fifo);
    EXPECT_TRUE(AlFifoGetFull(&fifo));
    EXPECT_EQ(AlFifoGetUseBlock(&fifo), 3);
    for (int i = 0; i < 4; ++i) AlFifoPop(&fifo);  // read counter 4: block 1
    for (int i = 0; i < 3; ++i) AlFifoPush(&fifo);  // write counter 6 wraps to 0
    EXPECT_EQ(fifo.sWp, 0);
    EXPECT_EQ(AlFifoGetUseBlock(&fifo), -4);
    EXPECT_FALSE(AlFifoGetFull(&fifo));
    EXPECT_EQ(AlFifoGetReadDataPointer(&fifo), area + 4);
    EXPECT_EQ(AlFifoGetWriteDataPointer(&fifo), area);
    EXPECT_EQ(AlFifoGetPointer(&fifo, 2), area + 8);
}

TEST(UtilLnk, AddsAfterAGivenNodeCountsAndFindsTheLastMatch) {
    AlPrmLnkHead head;
    AlPrmLnkOpen(&head);
    AlPrmLnkNode a{nullptr, nullptr, 7}, b{nullptr, nullptr, 9}, c{nullptr, nullptr, 7};
    AlPrmLnkAdd(&head, &head, &a);  // a
    AlPrmLnkAdd(&head, &a, &b);     // a b
    AlPrmLnkAdd(&head, &b, &c);     // a b c
    EXPECT_EQ(head.tSentinel.ulKey, 3u);
    EXPECT_EQ(AlPrmLnkGetNext(&head, &head), &a);
    EXPECT_EQ(AlPrmLnkGetNext(&head, &c), nullptr);
    EXPECT_EQ(AlPrmLnkGetPrev(&head, &a), nullptr);
    EXPECT_EQ(AlPrmLnkFndList(&head, 7), &c);
    EXPECT_EQ(AlPrmLnkFndList(&head, 8), nullptr);
    AlPrmLnkDel(&head, &b);
    EXPECT_EQ(AlPrmLnkGetNext(&head, &a), &c);
    EXPECT_EQ(head.tSentinel.ulKey, 2u);
    AlPrmLnkDel(&head, &a);
    AlPrmLnkDel(&head, &c);
    AlPrmLnkDel(&head, &c);  // count 0: nothing happens
    EXPECT_EQ(head.tSentinel.ulKey, 0u);
    EXPECT_EQ(AlPrmLnkGetNext(&head, &head), nullptr);
}

std::vector<std::string> g_notices;

void Notice(AlPrmQueNode* a, AlPrmQueNode* b, AlPrmQueNode* c) {
    g_notices.push_back(std::to_string(a->ulData) + std::to_string(b->ulData) + std::to_string(c->ulData));
}

TEST(UtilQueue, RingHoldsOneLessThanItsNodesAndNotifiesOnTransitions) {
    AlPrmQueNode nodes[3] = {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}};
    AlPrmQueue q{nullptr, nullptr, Notice};
    AlPrmOpenQueue(&q, nodes, 3);
    g_notices.clear();
    EXPECT_TRUE(AlPrmIsEmptyQueue(&q));
    EXPECT_EQ(AlPrmDeQueue(&q), -1);
    EXPECT_EQ(AlPrmGetNextEnq(&q), &nodes[0]);
    EXPECT_EQ(AlPrmEnQueue(&q), 0);  // was empty: notify (old write, new write, read)
    EXPECT_EQ(AlPrmGetNextEnq(&q), &nodes[1]);
    AlPrmEnQueue(&q);
    EXPECT_EQ(AlPrmGetNextEnq(&q), nullptr) << "full with n - 1 entries";
    EXPECT_EQ(AlPrmDeQueue(&q), 0);  // entries remain: notify (new read, old read, write)
    EXPECT_EQ(AlPrmDeQueue(&q), 0);  // now empty: no notice
    EXPECT_TRUE(AlPrmIsEmptyQueue(&q));
    EXPECT_EQ(g_notices, (std::vector<std::string>{"010", "102"}));
}

std::vector<std::string> g_steps;
uint32_t g_condition = 1;

uint32_t Cond(AlSequencer*, uintptr_t user, uintptr_t) {
    g_steps.push_back("c" + std::to_string(user));
    return g_condition;
}
uint32_t Act(AlSequencer*, uintptr_t user, uintptr_t arg) {
    g_steps.push_back("a" + std::to_string(user) + ":" + std::to_string(arg));
    return 0;
}
uint32_t Follow(AlSequencer* seq, uintptr_t user, uintptr_t) {
    g_steps.push_back("f" + std::to_string(user));
    AlSequencerNext(seq);
    return 0;
}

TEST(UtilSequencer, StepsRunActionsWhenTheirConditionHoldsAndTimersCountDown) {
    const AlSeqStep steps[2] = {{Cond, 1, Act, 1, Follow, 1}, {nullptr, 0, Act, 2, nullptr, 0}};
    const AlSeqSequence seq_def = {steps, 2};
    AlSequencer seq;
    AlSequencerInit(&seq);
    AlSequencerExecute(&seq, 5);  // inactive: nothing
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(AlSequencerSetSequence(&seq, &seq_def), 1u);
    EXPECT_EQ(AlSequencerSetSequence(&seq, &seq_def), 0u) << "refused while active";
    g_condition = 0;
    AlSequencerExecute(&seq, 5);
    g_condition = 1;
    AlSequencerExecute(&seq, 6);  // condition holds: action, follow-up moves on
    AlSequencerSetRsc(&seq, 2);
    AlSequencerExecute(&seq, 7);  // step 2: no condition
    EXPECT_EQ(g_steps, (std::vector<std::string>{"c1", "c1", "a1:6", "f1", "a2:7"}));
    EXPECT_FALSE(AlSequencerCheckRscTimeout(&seq));
    AlSequencerExecute(&seq, 8);
    EXPECT_TRUE(AlSequencerCheckRscTimeout(&seq));
    EXPECT_EQ(AlSequencerNext(&seq), 0u) << "at the last step";
    EXPECT_EQ(AlSequencerJump(&seq, 2), 0u);
    EXPECT_EQ(AlSequencerJump(&seq, 0), 1u);
    EXPECT_EQ(AlSequencerEnd(&seq), 1u);
    EXPECT_EQ(AlSequencerEnd(&seq), 0u);
}

}  // namespace
