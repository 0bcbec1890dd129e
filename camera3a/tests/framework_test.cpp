// The 3A framework with test modules: initialisation order and refusals, the 8-frame
// cycle, command routing, the log buffer, frame records and parameter blocks, and bad
// arguments at the flat interface.
#include <camera3a/AlAis.h>
#include <camera3a/AlFlk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_printer.h"

namespace {

// The calls made to the test modules, in order. The module functions are plain functions without
// user data, so they need a place all of them can reach; each new Rig empties it.
std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

// What every TestProc returns. It is global, so a test that changes it must put AL_RES_OK back.
uint32_t g_procResult = AL_RES_OK;

// The section is a template argument because the framework's function pointers carry no context:
// each section needs a function of its own to know which one was called.
template <int Sec>
uint32_t TestInit(AlAisIif*, const void*, const void*, AlPrinter) {
    Trace().push_back("init" + std::to_string(Sec));
    return AL_RES_OK;
}
// Notes the frame count it was handed along with the section, as in "proc10@8", from which the
// schedule tests read the frames a section ran on.
template <int Sec>
uint32_t TestProc(AlAisIif*, AlAisFrameRecord*, void* info) {
    Trace().push_back("proc" + std::to_string(Sec) + "@" +
                      std::to_string(static_cast<AlAisFrameInfo*>(info)->ulFrameCount));
    return g_procResult;
}
template <int Sec>
uint32_t TestReset(AlAisIif*, AlAisFrameRecord*, void*) {
    Trace().push_back("reset" + std::to_string(Sec));
    return AL_RES_OK;
}
// Answers 0x8002, which the routing tests look for to see that a module's own result comes back
// unchanged through AlAisCommand.
template <int Sec>
uint32_t TestCmd(AlAisIif*, void* record, void*) {
    Trace().push_back("cmd" + std::to_string(Sec) + ":" + std::to_string(static_cast<AlCmdRecord*>(record)->usCmd));
    return 0x8002;
}
// Writes 8 bytes, so a module using it must announce a log of at least 8; section 5 fills them
// with 0xA5.
template <int Sec>
void TestLog(AlAisIif*, void* dst) {
    std::memset(dst, 0xA0 + Sec, 8);
}

// Builds the description of a test module. The log function is given only with a log size, so by
// default a module has no log.
template <int Sec>
AlIpProperties MakeIp(uint32_t blk = 16, uint32_t log = 0) {
    return {Sec, TestInit<Sec>, TestProc<Sec>, TestReset<Sec>, TestCmd<Sec>, blk, log ? TestLog<Sec> : nullptr, log};
}

// The UIF modules of the AE, AWB and shading wrappers, and an external IP on section 10.
const AlIpProperties kUif4 = MakeIp<4>(), kUif5 = MakeIp<5>(), kUif6 = MakeIp<6>();
// The framework keeps pointers to these descriptions, as the tests on pPrimary show, so they must
// outlive each instance that uses them.
const AlIpProperties kExt10 = MakeIp<10>(32);

// All that one framework needs, with config, set and desc pointing at members of the same object.
// A copied or moved Rig would still point into the old one, so it has to be constructed in place.
struct Rig {
    static constexpr int kFrames = 3;
    // Made of 64-bit words so that the work memory starts on an 8-byte boundary.
    std::vector<uint64_t> work;
    AlAisWorkDesc desc{};
    AlAisFrameRecord frames[kFrames]{};
    AlAisFrameSet set{};
    AlAisConfig config{};
    std::vector<AlAisExtIp> ext;
    AlAisFrameInfo info{};
    AlAisInstance* inst = nullptr;

    explicit Rig(std::vector<AlAisExtIp> extIps = {{&kUif4, 1}, {&kUif5, 1}, {&kUif6, 1}},
                 size_t workBytes = 64 * 1024, uint32_t subBlocks = 2)
        : work(workBytes / 8 + 1), ext(std::move(extIps)) {
        // The null entry ends the list. It must be added before config takes ext.data(), since
        // push_back may move the storage.
        ext.push_back({nullptr, 0});
        // The size given to the framework is the one asked for, not that of the vector, which is
        // up to one word larger; tests with tiny sizes still have real storage behind them.
        desc = {work.data(), static_cast<uint32_t>(workBytes)};
        set = {frames, sizeof(AlAisFrameRecord), kFrames, &desc, 64};
        config = {nullptr, ext.data(), &set, subBlocks};
        // Both logs are shared by all tests, so a new Rig starts them empty and what is read later
        // belongs to this framework.
        Trace().clear();
        testprinter::Lines().clear();
    }
    AlAisInstance* Init() { return inst = AlAisInit20120626(&config, nullptr, nullptr, testprinter::Print); }
    // Sends a command and returns its result code. Without an answer record the reply goes to a
    // scratch copy, so callers that only want the code need not provide one.
    uint32_t Command(uint16_t cmd, uint8_t index = 0, uint8_t value = 0, AlCmdRecord* answer = nullptr) {
        AlCmdRecord rec = {cmd, 0, index, value, 0};
        AlCmdRecord scratch = rec;
        return AlAisCommand(inst, &rec, answer != nullptr ? answer : &scratch);
    }
};

// Reads the position numbers back from the printed init lines, which also covers the built-in
// modules that do not write to Trace.
std::vector<int> InitPositions() {
    std::vector<int> positions;
    for (const auto& line : testprinter::Lines()) {
        int pos;
        if (std::sscanf(line.c_str(), "[aisif]iif[%d] init addr:", &pos) == 1) positions.push_back(pos);
    }
    return positions;
}

TEST(AisInit, RunsInitsInOrderWithSceneTwiceAndUifsInsideTheirWrappers) {
    Rig rig;
    ASSERT_NE(rig.Init(), nullptr);
    // Positions 0 (control), 1 (scene), 4 (AE), 5 (AWB), 6 (shading), 8 (level, section 9)
    // and 15 (scene again): sections 2, 3 and 7 have no init and section 7 never runs.
    EXPECT_EQ(InitPositions(), (std::vector<int>{0, 1, 4, 5, 6, 8, 15}));
    // AE asks its UIF four times (0xC400, index 0..3) once the UIF is up.
    const std::string query = "cmd4:" + std::to_string(0xC400);
    // The four queries stand between init4 and init5: AE finishes talking to its UIF before the
    // next section is initialised.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"init4", query, query, query, query, "init5", "init6"}));
    // The scene's two init lines name the same function.
    std::string first, last;
    for (const auto& l : testprinter::Lines()) {
        // The text is cut from "addr" on, so that the differing position numbers do not take part
        // in the comparison.
        if (l.rfind("[aisif]iif[1] ", 0) == 0) first = l.substr(l.find("addr"));
        if (l.rfind("[aisif]iif[15] ", 0) == 0) last = l.substr(l.find("addr"));
    }
    // Without this check two missing lines would compare as equal empty strings.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, last);
}

TEST(AisInit, ReportsEachAllocationThroughThePrinter) {
    Rig rig;
    ASSERT_NE(rig.Init(), nullptr);
    char expected[80];
    // The allocator's own header sits at the start of the work memory and counts as used, so after
    // the first allocation used and free still add up to the full 64 KiB.
    std::snprintf(expected, sizeof expected, "Aloc=%dbyte,free=%dbyte,Used=%dbyte",
                  static_cast<int>(sizeof(AlAisInstance)),
                  static_cast<int>(64 * 1024 - sizeof(AlUtilWorkMem) - sizeof(AlAisInstance)),
                  static_cast<int>(sizeof(AlUtilWorkMem) + sizeof(AlAisInstance)));
    EXPECT_TRUE(testprinter::Saw(expected));
}

// A section2 of 0 stands for a list with a single entry.
struct ExtErrorCase {
    uint32_t section1, section2;
    const char* message;
};

void PrintTo(const ExtErrorCase& c, std::ostream* os) { *os << c.section1 << "," << c.section2; }

class AisExternalErrors : public ::testing::TestWithParam<ExtErrorCase> {};

TEST_P(AisExternalErrors, RefuseTheListWithItsMessage) {
    const ExtErrorCase& c = GetParam();
    // Copies of a valid module in which only the section is changed, so the section is the one
    // possible reason for the refusal.
    AlIpProperties a = kExt10, b = kExt10;
    a.ulSection = c.section1;
    b.ulSection = c.section2;
    std::vector<AlAisExtIp> list = {{&a, 0}};
    if (c.section2 != 0) list.push_back({&b, 0});
    Rig rig(list);
    EXPECT_EQ(rig.Init(), nullptr);
    EXPECT_TRUE(testprinter::Saw(c.message)) << c.message;
    EXPECT_TRUE(Trace().empty()) << "no init runs when the list is refused";
}

// Sections 3 and 0 are within the table but not open to external modules, and 16 is past its end.
// The overlap is called a warning in its message, yet initialisation fails like the others.
INSTANTIATE_TEST_SUITE_P(Cases, AisExternalErrors, ::testing::Values(
    ExtErrorCase{3, 0, "Error ExtIP Section invalid:3"},
    ExtErrorCase{0, 0, "Error ExtIP Section invalid:0"},
    ExtErrorCase{16, 0, "Error ExtIP Section invalid(Range over)"},
    ExtErrorCase{10, 10, "Warning detect Section overlapping "}));

TEST(AisInit, ExternalIpReplacesAPrimaryAndAUifNeedsAnEnabledSection) {
    // Declared before the Rig so that it is destroyed after the framework that points to it.
    AlIpProperties uif11 = MakeIp<11>();
    // The second number is the kind of entry: 0 makes the module the section's primary, 1 adds it
    // as a UIF to a primary already there.
    Rig rig({{&kExt10, 0}, {&uif11, 1}});
    ASSERT_NE(rig.Init(), nullptr);
    // Section 11 was not enabled, so its kind-1 entry became the primary.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"init10", "init11"}));
    EXPECT_EQ(rig.inst->atSection[10].pPrimary, &kExt10);
    EXPECT_EQ(rig.inst->atSection[11].pPrimary, &uif11);
}

TEST(AisInit, FailingIpInitFailsInitialisation) {
    AlIpProperties bad = kExt10;
    // A lambda without captures converts to the plain function pointer the description needs. Any
    // code other than AL_RES_OK has to make the whole initialisation return null.
    bad.pfnInit = [](AlAisIif*, const void*, const void*, AlPrinter) -> uint32_t { return 0x8003; };
    Rig rig({{&bad, 0}});
    EXPECT_EQ(rig.Init(), nullptr);
}

TEST(AisInit, BadArgumentsAndTooLittleWorkMemoryGiveNull) {
    EXPECT_EQ(AlAisInit20120626(nullptr, nullptr, nullptr, nullptr), nullptr);
    // The sizes fail at different depths: nothing at all, less than the allocator needs, one byte
    // short of holding header and instance, and a small block.
    for (size_t bytes : {size_t{0}, size_t{8}, sizeof(AlUtilWorkMem) + sizeof(AlAisInstance) - 1, size_t{1200}}) {
        Rig rig({}, bytes);
        if (bytes == 0) rig.desc.pvBase = nullptr;
        EXPECT_EQ(rig.Init(), nullptr) << bytes;
    }
    // The entry 16 is outside the 16 sections, which are numbered 0 to 15, so the custom order
    // must be refused as a whole.
    uint8_t bad_order[12] = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 1};
    Rig rig;
    rig.config.pucOrder = bad_order;
    EXPECT_EQ(rig.Init(), nullptr);
}

TEST(AisInit, FrameRecordsGetBuffersAndOneBlockPerGroupAndSection) {
    Rig rig({{&kUif4, 1}, {&kExt10, 0}});
    ASSERT_NE(rig.Init(), nullptr);
    const auto* base = reinterpret_cast<const uint8_t*>(rig.work.data());
    // Tells whether a pointer lies inside the work memory, the sole source the framework may take
    // buffers from.
    auto inWork = [&](const void* p) {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= base && b < base + rig.desc.ulSize;
    };
    std::vector<const void*> seen;
    for (auto& f : rig.frames) {
        // Each record points to the count in the configuration and holds no copy, so config must
        // live as long as the frame records are used.
        EXPECT_EQ(f.pulSubBlkNum, &rig.config.ulSubBlkNum);
        EXPECT_TRUE(inWork(f.pvFrameBuf));
        for (uint32_t g = 0; g < 2; ++g) {
            for (uint32_t s = 0; s < 16; ++s) {
                // The table is flat, with 16 entries to a group: section 10 of group 1 is entry
                // 26.
                void* blk = f.ppvBlockTable[g * 16 + s];
                bool hasBlocks = rig.inst->atSection[s].tMap.ulBlkSize != 0;
                // A section without a block size must have a null entry, and one with a size must
                // have a block, in each group and each record.
                EXPECT_EQ(blk != nullptr, hasBlocks) << s;
                if (blk) {
                    EXPECT_TRUE(inWork(blk));
                    seen.push_back(blk);
                }
            }
        }
    }
    // Once sorted, equal pointers stand next to each other, so adjacent_find reaching the end
    // proves that no two entries share a start address.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "blocks are shared";
    EXPECT_EQ(rig.inst->atSection[10].tMap.ulBlkSize, 32u);
    EXPECT_EQ(rig.inst->atSection[0].tMap.ulBlkSize, 72u);
    EXPECT_EQ(rig.inst->atSection[4].tMap.ulBlkSize, 200u);  // the larger of AE and its UIF
    // Checks for every section that its parameter map has handed out all of its blocks.
    for (auto& s : rig.inst->atSection) EXPECT_TRUE(AlPrmMapGetFull(&s.tMap));

    // Result copy moves every block of one frame record into another's.
    std::memset(rig.frames[0].ppvBlockTable[16 + 10], 0x5A, 32);
    // The destination comes first and the source second.
    EXPECT_EQ(AlAisSetIpResult(rig.inst, &rig.frames[2], &rig.frames[0]), static_cast<uint32_t>(AL_RES_OK));
    EXPECT_EQ(std::memcmp(rig.frames[2].ppvBlockTable[16 + 10], rig.frames[0].ppvBlockTable[16 + 10], 32), 0);
}

// Runs the given number of frames and returns the frame counts at which the section was called.
// The count goes on from earlier calls unless AlAisResetProc is called in between.
std::vector<uint32_t> FramesSectionRan(Rig& rig, int section, int frames) {
    Trace().clear();
    for (int i = 0; i < frames; ++i) AlAisMainProc(rig.inst, &rig.frames[0], &rig.info);
    std::vector<uint32_t> ran;
    // The @ closes the number, so section 1 does not also match the entries of section 10.
    std::string prefix = "proc" + std::to_string(section) + "@";
    for (const auto& t : Trace())
        if (t.rfind(prefix, 0) == 0) ran.push_back(std::stoul(t.substr(prefix.size())));
    return ran;
}

TEST(AisFrames, MasksScheduleSectionsOnTheEightFrameCycle) {
    Rig rig({{&kExt10, 0}});
    ASSERT_NE(rig.Init(), nullptr);
    EXPECT_EQ(FramesSectionRan(rig, 10, 3), (std::vector<uint32_t>{0, 1, 2}));

    // Index 6 means section 10, as the command counts sections from 4. Bit n of the mask stands
    // for position n of the 8-frame cycle, so 0x01 runs frames 0, 8 and 16.
    ASSERT_EQ(rig.Command(0x1005, 6, 0x01), static_cast<uint32_t>(AL_RES_OK));
    // Puts the frame count and the cycle position back to 0; without it the first run would not
    // fall on frame 0.
    AlAisResetProc(rig.inst, &rig.frames[0], &rig.info);
    EXPECT_EQ(FramesSectionRan(rig, 10, 20), (std::vector<uint32_t>{0, 8, 16}));

    // 0x55 has bits 0, 2, 4 and 6 set, which gives every second frame.
    ASSERT_EQ(rig.Command(0x1005, 6, 0x55), static_cast<uint32_t>(AL_RES_OK));
    AlAisResetProc(rig.inst, &rig.frames[0], &rig.info);
    EXPECT_EQ(FramesSectionRan(rig, 10, 8), (std::vector<uint32_t>{0, 2, 4, 6}));
}

TEST(AisFrames, ResultsAggregateAndResetRunsEveryPrimaryInOrder) {
    Rig rig({{&kExt10, 0}});
    ASSERT_NE(rig.Init(), nullptr);
    g_procResult = 0;
    EXPECT_EQ(AlAisMainProc(rig.inst, &rig.frames[0], &rig.info), static_cast<uint32_t>(AL_RES_OK));
    // A module's own failure code is not passed up; the frame reports the common aggregate code
    // instead.
    g_procResult = 0x8001;
    EXPECT_EQ(AlAisMainProc(rig.inst, &rig.frames[0], &rig.info), static_cast<uint32_t>(AL_RES_AGGREGATE_NG));
    // Restored at once, since later tests read the same global.
    g_procResult = AL_RES_OK;
    // Frames are numbered from 0, so after two calls the count is 1.
    EXPECT_EQ(rig.info.ulFrameCount, 1u);

    Trace().clear();
    // Drops the lines printed during initialisation and the frames, so that only the reset's lines
    // are parsed.
    testprinter::Lines().clear();
    EXPECT_EQ(AlAisResetProc(rig.inst, &rig.frames[0], &rig.info), static_cast<uint32_t>(AL_RES_OK));
    // Only section 10 has a test module here; the built-in ones are seen through the printed lines
    // below.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"reset10"}));
    std::vector<int> sections;
    for (const auto& l : testprinter::Lines()) {
        int s;
        if (std::sscanf(l.c_str(), "[aisif]reset iif[%d] addr:", &s) == 1) sections.push_back(s);
    }
    // Section 7 is left out, and the scene in section 1 is reset a second time at the end, as in
    // initialisation.
    EXPECT_EQ(sections, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 1}));
    EXPECT_EQ(rig.info.ulFrameCount, 0u);
    EXPECT_EQ(rig.inst->ulCyclePos, 0u);
}

TEST(AisCommands, FrameworkCommandsCheckTheirArguments) {
    Rig rig;
    ASSERT_NE(rig.Init(), nullptr);
    struct Case { uint16_t cmd; uint8_t k, v; uint32_t res; };
    // For 0x1005 the index runs from 0 to 9 and an empty mask is refused, because the section
    // would never run. 0x1004 takes index 3 with a value of 0 or 1.
    const Case cases[] = {
        {0x1005, 0, 0x03, AL_RES_OK},          {0x1005, 9, 0x01, AL_RES_OK},
        {0x1005, 10, 0x01, AL_RES_BAD_ARGUMENT}, {0x1005, 2, 0, AL_RES_BAD_ARGUMENT},
        {0x9005, 0, 0, AL_RES_BAD_ARGUMENT},   {0x9005, 10, 0, AL_RES_BAD_ARGUMENT},
        {0x1004, 3, 1, AL_RES_OK},             {0x1004, 2, 1, AL_RES_BAD_ARGUMENT},
        {0x1004, 3, 2, AL_RES_BAD_ARGUMENT},   {0x9004, 10, 0, AL_RES_BAD_ARGUMENT},
        {0x0400, 0, 0, AL_RES_NOT_HANDLED},    {0x2400, 0, 0, AL_RES_NOT_HANDLED},  // classes 0 and 2
        {0x5400, 0, 0, AL_RES_NOT_HANDLED},    {0x1300, 0, 0, AL_RES_NOT_HANDLED},  // class 5; null IP
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.Command(c.cmd, c.k, c.v), c.res) << std::hex << c.cmd << " k=" << int(c.k);
    // Index 0 reaches section 4 and index 9 section 13. The refused commands in the table must not
    // have changed these masks.
    EXPECT_EQ(rig.inst->atSection[4].ulFrameMask, 0x03u);
    EXPECT_EQ(rig.inst->atSection[13].ulFrameMask, 0x01u);

    AlCmdRecord answer{};
    ASSERT_EQ(rig.Command(0x9005, 9, 0, &answer), static_cast<uint32_t>(AL_RES_OK));
    // The answer repeats the index along with the value, so a reply can be matched to its request.
    EXPECT_EQ(answer.ucIndex, 9);
    EXPECT_EQ(answer.ucValue, 0x01);
    ASSERT_EQ(rig.Command(0x9004, 3, 0, &answer), static_cast<uint32_t>(AL_RES_OK));
    EXPECT_EQ(answer.ucValue, 1);
    // Written back to 0 and read again, so that a getter that always answers 1 would be caught.
    ASSERT_EQ(rig.Command(0x1004, 3, 0), static_cast<uint32_t>(AL_RES_OK));
    ASSERT_EQ(rig.Command(0x9004, 3, 0, &answer), static_cast<uint32_t>(AL_RES_OK));
    EXPECT_EQ(answer.ucValue, 0);
}

TEST(AisCommands, OtherCommandsGoToTheSectionOfTheirCategory) {
    Rig rig({{&kUif4, 1}, {&kExt10, 0}});
    ASSERT_NE(rig.Init(), nullptr);
    // Removes the init entries and AE's own 0xC400 queries, leaving just the commands sent below.
    Trace().clear();
    // The top hex digit is the class and the next one the category, which selects the section: 0xA
    // is section 10.
    EXPECT_EQ(rig.Command(0x3A07), 0x8002u);  // class 3, category 10: the external IP
    EXPECT_EQ(rig.Command(0x4412), 0x8002u);  // category 4: AE hands it to its UIF
    EXPECT_EQ(Trace(), (std::vector<std::string>{"cmd10:" + std::to_string(0x3A07), "cmd4:" + std::to_string(0x4412)}));
    EXPECT_EQ(rig.Command(0x1901), static_cast<uint32_t>(AL_RES_OK));  // level control's table
    EXPECT_EQ(rig.Command(0x1902), static_cast<uint32_t>(AL_RES_NOT_HANDLED));
}

TEST(AisCommands, FlickerSamplingGoesToFlickerControlNotTheUif) {
    Rig rig({{&kUif4, 1}});
    ASSERT_NE(rig.Init(), nullptr);
    Trace().clear();
    // This command carries whole 32-bit arguments, so the record is three words and not an
    // AlCmdRecord.
    uint32_t rec[3] = {0x3416, 4, 5};  // command word, lines, period
    uint32_t answer[3] = {};
    EXPECT_EQ(AlAisCommand(rig.inst, rec, answer), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT)) << "no flicker control yet";
    // Static because the detector is part of this record; it stays valid after the test ends.
    static AlFlkCfiTuning tun{};
    tun.alPrm[0] = tun.alPrm[1] = 30 << 16, tun.alPrm[2] = 800 << 16;
    tun.alPrm[3] = 30, tun.alPrm[4] = 18, tun.alPrm[5] = 27;
    for (int k = 6; k < 12; ++k) tun.alPrm[k] = 4260;
    // On the heap, so that it can be destroyed while the first framework still exists.
    auto cfi = std::make_unique<AlFlkCfi>();
    ASSERT_EQ(AlFlkCfiInit(cfi.get(), &tun, 0, nullptr), 0u);
    EXPECT_EQ(AlAisCommand(rig.inst, rec, answer), static_cast<uint32_t>(AL_RES_OK));
    EXPECT_EQ(cfi->ulLines, 4u);
    EXPECT_EQ(cfi->ulPeriod, 5u);
    // The command's category is 4, but AE has to keep it for flicker control and not hand it to
    // its UIF.
    EXPECT_TRUE(Trace().empty());
    // The camera frees its flicker control with the framework: a new framework's AE IP
    // does not route to it, nor does a failed set-up of the same record.
    cfi.reset();
    Rig again({{&kUif4, 1}});
    ASSERT_NE(again.Init(), nullptr);
    EXPECT_EQ(AlAisCommand(again.inst, rec, answer), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    // A first successful set-up makes sure there is a route that the failing set-up on the next
    // lines has to remove.
    AlFlkCfi other{};
    ASSERT_EQ(AlFlkCfiInit(&other, &tun, 0, nullptr), 0u);
    // Detector modes run from 0 to 5.
    tun.aucMode[0] = 6;  // a mode the detector cannot mean
    EXPECT_EQ(AlFlkCfiInit(&other, &tun, 0, nullptr), 1u);
    EXPECT_EQ(AlAisCommand(again.inst, rec, answer), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    // The record is static, so the changed entry is put back for a repeated run of the test.
    tun.aucMode[0] = 0;
}

// Reads exactly four bytes, as the tags in the log have no terminating zero.
std::string Tag(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

TEST(AisLog, BuiltInLogsMakeA344ByteBufferWithMarkersAndTags) {
    Rig rig;
    ASSERT_NE(rig.Init(), nullptr);
    AlAisLogAnswer answer{};
    AlCmdRecord rec = {0x90FF, 0, 0, 0, 0};
    ASSERT_EQ(AlAisCommand(rig.inst, &rec, &answer), static_cast<uint32_t>(AL_RES_OK));
    // The offsets add up as a 4-byte tag plus data: 4 for the start marker, then 28 for section 0,
    // 140 for section 1, 68 for section 4, 76 for section 5, 24 for section 9 and 4 for the end
    // marker, 344 in all.
    ASSERT_EQ(answer.ulLogSize, 344u);
    const uint8_t* log = answer.pucLog;
    EXPECT_EQ(Tag(log), "ALCS");
    EXPECT_EQ(Tag(log + 4), "IIF0");
    EXPECT_EQ(Tag(log + 32), "IIF1");
    EXPECT_EQ(Tag(log + 172), "IIF4");
    EXPECT_EQ(Tag(log + 240), "IIF5");
    EXPECT_EQ(Tag(log + 316), "IIF9");
    EXPECT_EQ(Tag(log + 340), "ALCE");

    // The control IP's own log: counter, product version 1.2 build 99, 324, BCD date.
    const uint8_t* ctl = log + 8;
    // Numbers of more than one byte are stored low byte first: 0x44, 0x01 is 0x0144 = 324.
    const uint8_t expected[24] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 99, 0, 0x44, 0x01, 0, 0,
                                  0x13, 0x20, 0x04, 0x07, 0x48, 0x11, 0, 0};
    // Bytes 4 to 7 are left out of the comparison.
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_EQ(ctl[i], expected[i]) << i;
    // The second request fills the same buffer again, so ctl, taken from the first answer, now
    // shows the new counter.
    ASSERT_EQ(AlAisCommand(rig.inst, &rec, &answer), static_cast<uint32_t>(AL_RES_OK));
    EXPECT_EQ(ctl[0], 1) << "the counter counts logs";
}

TEST(AisLog, UifLogFollowsItsSectionsIipLog) {
    AlIpProperties uif5 = MakeIp<5>(16, 8);
    Rig rig({{&kUif4, 1}, {&uif5, 1}});
    ASSERT_NE(rig.Init(), nullptr);
    AlAisLogAnswer answer{};
    AlCmdRecord rec = {0x90FF, 0, 0, 0, 0};
    ASSERT_EQ(AlAisCommand(rig.inst, &rec, &answer), static_cast<uint32_t>(AL_RES_OK));
    // The UIF adds its 4-byte tag and the 8 bytes of its log.
    ASSERT_EQ(answer.ulLogSize, 344u + 12u);
    EXPECT_EQ(Tag(answer.pucLog + 240), "IIF5");
    // It goes in directly after the data of section 5, where IIF9 stood without it, and moves IIF9
    // from 316 to 328.
    EXPECT_EQ(Tag(answer.pucLog + 316), "UIF5");
    EXPECT_EQ(answer.pucLog[320], 0xA5);
    EXPECT_EQ(Tag(answer.pucLog + 328), "IIF9");
}

TEST(AisIif, InstanceSettersFillTheWrapperWorks) {
    Rig rig;
    ASSERT_NE(rig.Init(), nullptr);
    // Used for their addresses only; nothing is read through them.
    int awb, awbSup, ascSup;
    AlAisIif_AwbSetInstanceforIif(rig.inst, &awb);
    AlAisIif_AwbSetSupInstanceforIif(rig.inst, &awbSup);
    AlAisIif_AscSetSupInstanceforIif(rig.inst, &ascSup);
    auto** awbWork = static_cast<void**>(AlAisGetIif(rig.inst, 5)->pvIpWork);
    auto** ascWork = static_cast<void**>(AlAisGetIif(rig.inst, 6)->pvIpWork);
    // The wrapper's work memory starts with two pointers, the instance in slot 0 and the sup
    // instance in slot 1. Both wrappers must keep this layout.
    EXPECT_EQ(awbWork[0], &awb);
    EXPECT_EQ(awbWork[1], &awbSup);
    EXPECT_EQ(ascWork[1], &ascSup);
    // Sections end at 15, so the first index past the table gives null and not a pointer beyond
    // it.
    EXPECT_EQ(AlAisGetIif(rig.inst, 16), nullptr);
    EXPECT_EQ(AlAisGetIif(rig.inst, 0)->pInstance, rig.inst);
}

TEST(AisFlatInterface, CallsWithoutAnInstanceAreRefused) {
    // The other arguments are valid where a call needs them, so the missing instance is what each
    // refusal is about.
    AlCmdRecord rec = {0x1005, 0, 0, 1, 0};
    AlAisFrameInfo info{};
    EXPECT_EQ(AlAisMainProc(nullptr, nullptr, &info), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    EXPECT_EQ(AlAisResetProc(nullptr, nullptr, &info), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    EXPECT_EQ(AlAisCommand(nullptr, &rec, &rec), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    EXPECT_EQ(AlAisSetIpResult(nullptr, nullptr, nullptr), static_cast<uint32_t>(AL_RES_BAD_ARGUMENT));
    // Functions that return a pointer report the refusal as null, as they have no result code to
    // give.
    EXPECT_EQ(AlAisAlocWorkMemory(nullptr, 4, 1), nullptr);
    EXPECT_EQ(AlAisGetIif(nullptr, 0), nullptr);
}

TEST(AisVersion, RecordsCarryNamesNumbersAndBuildDate) {
    uint16_t v[2];
    AlAwbGetVersion(v);
    EXPECT_EQ(v[0], 0x0204);
    EXPECT_EQ(v[1], 5);
    // Writes into the same array, so the check after it also shows that the earlier value was
    // replaced.
    AlAeiGetVersion(v);
    EXPECT_EQ(v[0], 0x0002) << "the flicker version remains";
    uint8_t rec[64];
    AlAwbLineAdjGetInternalVer(rec);
    EXPECT_STREQ(reinterpret_cast<char*>(rec), "AWB");
    EXPECT_STREQ(reinterpret_cast<char*>(rec + 8), "LINEADJ");
    EXPECT_EQ(rec[24], 0);
    EXPECT_EQ(rec[25], 1);
    // Put together from single bytes, low byte first, so the test does not depend on the alignment
    // of the record; the shift binds tighter than the or.
    EXPECT_EQ(rec[28] | rec[29] << 8, 324);
    EXPECT_EQ(rec[40], 0x99);
    EXPECT_EQ(rec[44] | rec[45] << 8, 0x2013);
    EXPECT_EQ(rec[48] | rec[49] << 8, 0x1148);
    EXPECT_EQ(rec[63], 0);
    // Three words in BCD, with two decimal digits in each byte, so the expected value is written
    // in hex and read as decimal.
    uint16_t bcd[3];
    AlAscGetBuildDateTimeBcd(bcd);
    EXPECT_EQ(bcd[1], 0x0704);
}

}  // namespace
