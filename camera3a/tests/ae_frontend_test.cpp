// The AE front-end: the face-window resampler against scipy.ndimage, the setters' clamps
// and refusals, the event ring, the twelve sequences, the preview loop against the float
// model on frames rendered from its own exposure, and flicker control after AE.
#include <camera3a/AlAeCfi.h>
#include <camera3a/AlUtil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../AlAeCfi/AlAeCfiInternal.h"
#include "ae_tuning_file.h"
#include "reference_runner.h"
#include "test_printer.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;
using reference::RunPython;

TEST(AeCfiFaceWindow, RectangleScaledToTheGridAndTheTableResampled) {
    std::vector<uint16_t> table(5 * 4);
    for (int i = 0; i < 20; ++i) table[i] = static_cast<uint16_t>(100 + 37 * (i % 5) + 250 * (i / 5) + (i * i) % 7);
    AlAeCfiRSW rsw;
    ASSERT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 5, 4, 16, 12), 0u);
    struct Case { int32_t l, t, r, b, src; uint32_t w, h; int32_t x, y; };
    const Case cases[] = {
        // 16 x 16 source units onto 16 x 12 blocks: x one to one, y at 3/4.
        {4 * 256, 2 * 256, 8 * 256, 12 * 256, 16, 4, 8, 6, 5},
        {5 * 256, 5 * 256, 5 * 256 + 100, 5 * 256 + 100, 16, 3, 3, 5, 3},  // small: held at 3
        {0, 0, 16 * 256, 16 * 256, 16, 8, 8, 8, 6},                            // large: held at 8
        {2 * 256, 2 * 256, 4 * 256, 6 * 256, 8, 4, 6, 6, 6},                   // an 8-unit source: twice
    };
    for (const Case& c : cases) {
        ASSERT_EQ(AlAeCfiRSWSetSrcSiz(&rsw, c.src << 16, c.src << 16), 0u);
        ASSERT_EQ(AlAeCfiRSWSetFacFrm(&rsw, c.l, c.t, c.r, c.b), 0u);
        ASSERT_EQ(AlAeCfiRSWCalFacWei(&rsw), 1u);
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << " - " << c.r << "," << c.b);
        EXPECT_EQ(rsw.ulW, c.w);
        EXPECT_EQ(rsw.ulH, c.h);
        EXPECT_EQ(rsw.lX, c.x);
        EXPECT_EQ(rsw.lY, c.y);
        std::vector<double> in = {5, 4, double(rsw.ulW), double(rsw.ulH)};
        in.insert(in.end(), table.begin(), table.end());
        std::vector<double> ref = Reference("face_resample", in);
        ASSERT_EQ(ref.size(), size_t(rsw.ulW * rsw.ulH));
        for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(rsw.ausWei[k], ref[k], 0.5 + 1e-9) << k;
    }
    // No face, and what the resampler refuses.
    AlAeCfiRSWSetFacFrm(&rsw, 100, 100, 100, 300);
    EXPECT_EQ(AlAeCfiRSWCalFacWei(&rsw), 0u);
    EXPECT_EQ(AlAeCfiRSWSetSrcSiz(&rsw, 0, 16 << 16), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 1, 4, 16, 12), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 5, 4, 17, 12), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, nullptr, 5, 4, 16, 12), 1u);
}

constexpr int32_t kOne = 0x10000;

TEST(AeScn, CorrectionsFollowTheColourMapLikeScipy) {
    std::vector<int8_t> cfb(256);
    for (int i = 0; i < 256; ++i) cfb[i] = static_cast<int8_t>((i * 37 + (i / 16) * 11) % 97 - 48);
    const int32_t gains[3] = {kOne, 3 * kOne / 4, kOne / 2};
    AlAeScn scn;
    ASSERT_EQ(AlAeScnInit(&scn, cfb.data(), nullptr, 0, gains), 0u);
    struct Case { double sat, sky, con, bv, spread; };
    const Case cases[] = {
        {0.2, 0.5, 0.8, 3.0, 0.1},    // saturated colours, bright: the full map
        {0.9, 1.0, 0.3, -1.5, 0.2},   // pale: turned round; dark: at half
        {0.6, 0.0, 1.0, 0.0, 0.4},    // chromaticities past the map's ends are held to them
        {0.4, 0.7, 0.5, -2.5, 0.1},   // too dark: nothing
    };
    for (const Case& c : cases) {
        AlAeScnInf inf{};
        std::vector<double> in(cfb.begin(), cfb.end());
        for (int r = 0; r < 9; ++r) inf.alX[r] = Q(0.3 + c.spread * std::sin(r * 1.7));
        for (int r = 0; r < 9; ++r) inf.alY[r] = Q(0.32 + c.spread * std::cos(r * 2.3));
        for (int r = 0; r < 9; ++r) in.push_back(D(inf.alX[r]));
        for (int r = 0; r < 9; ++r) in.push_back(D(inf.alY[r]));
        inf.lSat = Q(c.sat), inf.lSky = Q(c.sky), inf.lCon = Q(c.con);
        in.insert(in.end(), {D(inf.lSat), D(inf.lSky), D(inf.lCon), c.bv, 1.0, 0.75, 0.5});
        ASSERT_EQ(AlAeScnSetScnInf(&scn, &inf), 0u);
        ASSERT_EQ(AlAeScnExec(&scn, Q(c.bv)), 0u);
        const std::vector<double> ref = Reference("ae_scn", in);
        ASSERT_EQ(ref.size(), 14u);
        SCOPED_TRACE(testing::Message() << "saturation " << c.sat << " bv " << c.bv);
        for (int r = 0; r < 9; ++r) EXPECT_NEAR(D(scn.alRgn[r]), ref[r], 1.0 / 256) << "region " << r;
        EXPECT_NEAR(D(scn.lMax), ref[9], 1.0 / 256);
        EXPECT_NEAR(D(scn.lMin), ref[10], 1.0 / 256);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(D(scn.alCorr[k]), ref[11 + k], 1.0 / 256) << "correction " << k;
    }
    // The dynamic-range entry moves only a hysteresis (1/16) past its bounds.
    const AlAeScnDr dr[2] = {{0, 0}, {Q(0.5), kOne / 4}};
    ASSERT_EQ(AlAeScnInit(&scn, cfb.data(), dr, 2, gains), 0u);
    struct Step { double sat; int32_t bias; };
    const Step steps[] = {{0.55, 0}, {0.57, kOne / 4}, {0.45, kOne / 4}, {0.43, 0}};
    for (const Step& st : steps) {
        AlAeScnInf inf{};
        inf.lSat = Q(st.sat);
        ASSERT_EQ(AlAeScnSetScnInf(&scn, &inf), 0u);
        EXPECT_EQ(AlAeScnGetDrBias(&scn), st.bias) << st.sat;
    }
    EXPECT_EQ(AlAeScnSetCfbMap(&scn, nullptr), 0u);
    EXPECT_EQ(AlAeScnExec(&scn, 0), 1u) << "no map, no correction";
    EXPECT_EQ(scn.alCorr[0], 0);
    EXPECT_EQ(AlAeScnInit(nullptr, cfb.data(), nullptr, 0, gains), 1u);
}


// The model sensor's AE tuning as tuning_writer.py writes it, at 10 bits, read once.
const AeTuningFile& WrittenTuning() {
    static const AeTuningFile* file = [] {
        char dir[] = "/tmp/ae_tuningXXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        setenv("AE_BITS", "10", 1);
        RunPython("camera3a/tools/tuning_writer.py", dir, {});
        auto* f = new AeTuningFile;
        EXPECT_TRUE(f->Load(std::string(dir) + "/ae.bin"));
        EXPECT_EQ(std::system((std::string("rm -rf ") + dir).c_str()), 0);
        return f;
    }();
    return *file;
}

// Each test's own copy: the settings may change it and flicker control keeps its
// detector in it.
struct Tuning {
    AlAeCfiTuning t = WrittenTuning().t;
    AlFlkCfiTuning flk = WrittenTuning().flk;
};

// A grey chart seen at exposure position p (Av + Tv - Sv) in a scene of brightness bv:
// block sums over the black level of 64, held to the 10-bit white; at bv = p the level
// is `grey`.
std::vector<uint32_t> GreyFrame(double bv, double p, double grey = 20.6) {
    const double level = std::min(grey * std::pow(2.0, bv - p), 1023.0 - 64);
    std::vector<uint32_t> stat(256);
    for (int i = 0; i < 256; ++i) stat[i] = static_cast<uint32_t>(std::lround(64 * (level + 64)));
    return stat;
}

struct AeCfiFixture : ::testing::Test {
    Tuning tun;
    AlAei aei{};
    AlAeCfi* cfi = nullptr;
    AlAeCfiResult res{};
    std::vector<uint32_t> stat = GreyFrame(3, 3);
    AlAeCfiFrame frame{};

    void SetUp() override {
        testprinter::Lines().clear();
        AlCamPrinterInit(testprinter::Print);
        AlAeiHal hal = {&tun.t, &tun.flk, {}, nullptr, Q(3)};
        ASSERT_EQ(AlAeiInit(&aei, &hal, nullptr), 0u);
        cfi = aei.ptCfi;
        frame.pulStat = stat.data();
        for (int32_t& b : frame.alBlack) b = 64;
    }
    void TearDown() override { AlCamPrinterInit(nullptr); }
    int32_t Position() const {
        const AlAeExpVec& v = cfi->tAeState.atVec[0];
        return v.lAv + v.lTv - v.lSv;
    }
};

TEST_F(AeCfiFixture, SettersClampRefuseAndApplyAtTheNextFrame) {
    EXPECT_EQ(AlAeCfiSetModeSpd(cfi, 0), 0u);
    EXPECT_EQ(cfi->ulModeSpd, 1u);
    EXPECT_EQ(AlAeCfiSetModeSpd(cfi, 250), 0u);
    EXPECT_EQ(cfi->ulModeSpd, 100u);
    for (auto [set, applied] : {std::pair{3u, 5}, {95u, 90}, {40u, 40}}) {
        ASSERT_EQ(AlAeCfiSetTarget(cfi, set), 0u);
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        EXPECT_EQ(cfi->tAeSet.tMet.lGrey, applied * kOne / 100) << set;
    }
    EXPECT_EQ(AlAeCfiSetModeAeb(cfi, 1), 1u);
    EXPECT_EQ(AlAeCfiSetModeAeb(cfi, 0), 0u);

    struct Case { const char* what; uint32_t got; };
    const Case refused[] = {
        {"sequence 12", AlAeCfiSetExecSeq(cfi, 12)},   {"exec 2", AlAeCfiSetModeExec(cfi, 2)},
        {"fps 3", AlAeCfiSetModeFPS(cfi, 3)},          {"metering 2", AlAeCfiSetModeMet(cfi, 2)},
        {"metering2 2", AlAeCfiSetModeMet2(cfi, 1, 2)}, {"backlight 2", AlAeCfiSetModeBkL(cfi, 2)},
        {"iso 4", AlAeCfiSetModeIso(cfi, 4)},          {"program 1", AlAeCfiSetAutoEVP(cfi, 1)},
        {"manual av 1", AlAeCfiSetManuAv(cfi, 1)},     {"manual tv 1", AlAeCfiSetManuTv(cfi, 1)},
        {"compensation 7", AlAeCfiSetBiasEVB(cfi, 7)}, {"max iso 2", AlAeCfiSetModeMaxIso(cfi, 2)},
        {"shift set 2", AlAeCfiSetBiasEvpSft(cfi, kOne, 2)}, {"null", AlAeCfiSetModeSpd(nullptr, 5)},
        {"flash 99", AlAeCfiSetManuFvIdx(cfi, 99, 0)},
    };
    for (const Case& c : refused) EXPECT_EQ(c.got, 1u) << c.what;

    // Indices reach the AE core through the tuning's tables at the next frame.
    ASSERT_EQ(AlAeCfiSetModeIso(cfi, 2), 0u);
    ASSERT_EQ(AlAeCfiSetBiasEVB(cfi, 5), 0u);
    ASSERT_EQ(AlAeCfiSetModeMet(cfi, 1), 0u);
    EXPECT_EQ(cfi->tAeSet.lBiasEvb, 0) << "nothing before the frame";
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(cfi->tAeSet.lBiasEvb, kOne);
    EXPECT_EQ(cfi->tAeSet.aulModeIso[0], 1u);
    EXPECT_EQ(cfi->tAeState.atVec[0].lSv, Q(7)) << "the fixed sensitivity";
    EXPECT_EQ(cfi->tAeSet.ulModeMet, 1u);
    EXPECT_EQ(cfi->tAeSet.tMet.pusWei, reinterpret_cast<const uint16_t*>(tun.t.pucMetWei + ALAECFI_MET_BYTES));
    // Automatic sensitivity with a maximum: the Sv range ends at the entry's Sv.
    ASSERT_EQ(AlAeCfiSetModeIso(cfi, 0), 0u);
    ASSERT_EQ(AlAeCfiSetModeMaxIso(cfi, 1), 0u);
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(cfi->tAeSet.atRng[0].lSvMax, Q(7));
    EXPECT_EQ(cfi->tAeSet.atRng[1].lSvMax, Q(7));

    // A metering table beyond the tuning's bytes is never read: the last table stays.
    tun.t.ulMetWeiBytes = ALAECFI_MET_BYTES;
    ASSERT_EQ(AlAeCfiSetModeBkL(cfi, 1), 0u);
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(cfi->tAeSet.tMet.pusWei, reinterpret_cast<const uint16_t*>(tun.t.pucMetWei + ALAECFI_MET_BYTES));
}

TEST_F(AeCfiFixture, EventRingKeepsTheLastFifteenBeforeItsMarker) {
    uint8_t log[ALAECFI_LOG_BYTES];
    AlAeCfiGetLog(log);
    auto word = [&](int i) { return static_cast<uint16_t>(log[32 + 2 * i] | log[33 + 2 * i] << 8); };
    EXPECT_EQ(word(0), 0xEEEE) << "initialisation";
    EXPECT_EQ(word(1), 13 << 8 | 0x30) << "and the starting position, 3.0";
    EXPECT_EQ(word(2), 0xFFFF);
    // An unchanged value logs nothing; twenty changes leave the last fifteen.
    ASSERT_EQ(AlAeCfiSetModeBkL(cfi, 0), 0u);
    AlAeCfiGetLog(log);
    EXPECT_EQ(word(2), 0xFFFF);
    for (uint32_t k = 0; k < 20; ++k) ASSERT_EQ(AlAeCfiSetModeSpd(cfi, 10 + k), 0u);
    AlAeCfiGetLog(log);
    int marker = -1;
    for (int i = 0; i < ALAECFI_LOG_EVENTS; ++i)
        if (word(i) == 0xFFFF) {
            EXPECT_EQ(marker, -1) << "one marker";
            marker = i;
        }
    ASSERT_GE(marker, 0);
    for (int back = 1; back <= 15; ++back) {
        const int i = (marker - back + ALAECFI_LOG_EVENTS) % ALAECFI_LOG_EVENTS;
        EXPECT_EQ(word(i), 10 << 8 | (30 - back)) << back;
    }
    ASSERT_EQ(AlAeCfiSetModeMet2(cfi, 3, 1), 0u);
    AlAeCfiGetLog(log);
    EXPECT_EQ(word(marker), 4 << 8 | 0x31) << "method and mode in one byte";
}

TEST_F(AeCfiFixture, EachSequenceRunsItsSteps) {
    struct Case { uint32_t seq; const char* name; uint32_t flash, ledMode, countdown; };
    const Case cases[] = {
        {0, "alAeCfiExec00", 0, 0, 0}, {1, "alAeCfiExec10", 0, 0, 0}, {2, "alAeCfiExec20", 0, 0, 0},
        {3, "alAeCfiExec30", 1, 1, 0}, {4, "alAeCfiExec31", 1, 1, 0}, {5, "alAeCfiExec32", 1, 3, 0},
        {6, "alAeCfiExec33", 1, 4, 0}, {7, "alAeCfiExec34", 1, 4, 0}, {8, "alAeCfiExec35", 1, 8, 3},
        {9, "alAeCfiExec40", 0, 8, 3}, {10, "alAeCfiExecS0", 0, 8, 3}, {11, "alAeCfiExecNOP", 0, 8, 3},
    };
    for (const Case& c : cases) {
        testprinter::Lines().clear();
        ASSERT_EQ(AlAeCfiSetExecSeq(cfi, c.seq), 0u);
        const AlAeExpVec before = cfi->tAeState.atVec[0];
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(testprinter::Saw("[CFI]AlAeCfiExec called "));
        EXPECT_TRUE(testprinter::Saw(std::string("[CFI]") + c.name + " called "));
        EXPECT_EQ(res.ulFlash, c.flash);
        EXPECT_EQ(cfi->tLedSet.ulModeExc, c.ledMode);
        EXPECT_EQ(cfi->ulCountdown, c.countdown);
        if (c.seq == 7 || c.seq == 11) {
            EXPECT_EQ(std::memcmp(&before, &cfi->tAeState.atVec[0], sizeof before), 0) << "nothing runs";
        }
        if (c.seq == 1) {
            EXPECT_EQ(cfi->alFlashExp[0], Position()) << "the exposure kept for the estimate";
        }
        if (c.seq == 2) {
            EXPECT_NEAR(cfi->lFlashEst, 0x38000, 64) << "3.5 above a first exposure of 3.0, filtered";
        }
        if (c.seq == 3) {
            const AlLedMMI& m = cfi->tMmi;
            EXPECT_GE(cfi->tLedRes.usPreIdx, m.usPreMin);
            EXPECT_LE(cfi->tLedRes.usPreIdx, std::max(m.usPreMin, m.usPreMax));
            EXPECT_EQ(cfi->tLedSet.lTtlDv, cfi->lFlashEst) << "the estimate reaches the LED";
        }
    }
    // The bracketing sequence programs position + offset - bracketing.
    ASSERT_EQ(AlAeCfiSetBiasAEB(cfi, kOne), 0u);
    ASSERT_EQ(AlAeCfiSetExecSeq(cfi, 9), 0u);
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(AlAeGetExpPosi(&cfi->tAe), cfi->lPosi - kOne);
    // After a still the exposure holds three frames, then metering resumes.
    ASSERT_EQ(AlAeCfiSetBiasAEB(cfi, 0), 0u);
    ASSERT_EQ(AlAeCfiSetExecSeq(cfi, 10), 0u);
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    ASSERT_EQ(AlAeCfiSetExecSeq(cfi, 0), 0u);
    const std::vector<uint32_t> dark = GreyFrame(0, 3);
    frame.pulStat = dark.data();
    const int32_t stored = cfi->lPosi;
    int32_t held = 0;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        EXPECT_EQ(AlAeGetExpPosi(&cfi->tAe), stored) << "the preview's position, frame " << k;
        if (k == 0) held = Position();
        EXPECT_EQ(Position(), held) << k;
    }
    for (int k = 0; k < 2; ++k) ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_LT(Position(), held) << "metering again: a darker scene opens up";
    // Without statistics the sequence says so and keeps the position.
    testprinter::Lines().clear();
    ASSERT_EQ(AlAeiExec(&aei, nullptr, nullptr, &res), 0u);
    EXPECT_TRUE(testprinter::Saw("[CFI]WD is null"));
}

TEST_F(AeCfiFixture, OneShotJumpsAndItsLockReleaseRestoresThePosition) {
    stat = GreyFrame(3, 3, 100);
    frame.pulStat = stat.data();
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    const double grey = 100 * std::pow(2.0, -D(cfi->tAeState.tMet.lBrightness));
    const double scene = D(Position()) + 2;  // the scene brightens by 2 EV
    auto exec = [&] {
        stat = GreyFrame(scene, D(Position()), grey);
        frame.pulStat = stat.data();
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    };
    ASSERT_EQ(AlAeCfiSetOneShotAE(cfi, 2), 0u);
    for (int k = 0; k < 2; ++k) exec();
    EXPECT_EQ(cfi->ulOneShotDone, 0u) << "not before its frames";
    exec();
    EXPECT_EQ(cfi->ulOneShotDone, 1u);
    const int32_t recorded = cfi->lRecPosi;
    exec();
    EXPECT_NEAR(D(Position()), scene, 0.1) << "one jump to the target";
    ASSERT_EQ(AlAeCfiSetModeLock(cfi, 1), 0u);
    exec();
    ASSERT_EQ(AlAeCfiSetModeLock(cfi, 0), 0u);
    exec();
    EXPECT_EQ(cfi->lPosi, recorded) << "the release brings back where the one-shot started";
    EXPECT_EQ(cfi->ulOneShotDone, 0u);
}

// A camera layer whose device callback changes settings while the frame runs: nothing
// is applied half-way, the change holds from the next frame.
AlAeCfi* g_reentered = nullptr;
int32_t SetWhileConverting(void*, const int32_t* a, uint32_t) {
    AlAeCfiSetTarget(g_reentered, 30);
    AlAeCfiSetModeIso(g_reentered, 3);
    AlAeCfiSetExecSeq(g_reentered, 11);
    return a[0];
}

TEST_F(AeCfiFixture, DeviceCallbacksMayChangeSettingsForTheNextFrame) {
    g_reentered = cfi;
    cfi->atHap[0].apfFunc[ALAE_HAP_TV2DEV] = SetWhileConverting;
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(cfi->tAeSet.tMet.lGrey, 18 * kOne / 100) << "not in the frame that set it";
    EXPECT_EQ(cfi->ulSeq, 11u);
    cfi->atHap[0].apfFunc[ALAE_HAP_TV2DEV] = nullptr;
    ASSERT_EQ(AlAeCfiSetExecSeq(cfi, 0), 0u);
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(cfi->tAeSet.tMet.lGrey, 30 * kOne / 100);
    EXPECT_EQ(cfi->tAeState.atVec[0].lSv, AeTuningFile::Fix(8)) << "the fixed sensitivity of index 3";
}

// The preview loop on frames rendered from the exposure it chose: from 3 EV under and
// 3 EV over the scene it settles as the float model of the loop does. The model is told
// the program's resolution (a sixteenth of the table's Tv segment: the position falls to
// it every frame and a smaller upward correction is lost, so 3 EV over stops short) and
// the 10-bit white. 0.02 EV: the metering's 8-bit mantissa (under 0.012 EV) may tip one
// rounding of the position the other way, one step of 1/64 EV, which the loop keeps.
TEST_F(AeCfiFixture, PreviewConvergesLikeTheFloatModel) {
    // The chart's grey is placed on the target from one metered frame.
    stat = GreyFrame(3, 3, 100);
    frame.pulStat = stat.data();
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    const double grey = 100 * std::pow(2.0, -D(cfi->tAeState.tMet.lBrightness));
    for (double offset : {-3.0, 3.0}) {
        SetUp();
        const int32_t* pvp = cfi->tAeState.atEvp[0].plPvp;
        ASSERT_NE(pvp, nullptr);
        const int32_t* tvLine = pvp + ALAE_PVP_HEADER + 2 * pvp[ALAE_PVP_N1];
        const double step = D(tvLine[5] - tvLine[0]) / 16;
        const int frames = 60;
        const std::vector<double> ref =
            Reference("ae_loop", {offset, double(frames), step, std::log2((1023 - 64) / grey)});
        ASSERT_EQ(ref.size(), size_t(frames));
        const double scene = D(Position()) + offset;
        for (int i = 0; i < frames; ++i) {
            stat = GreyFrame(scene, D(Position()), grey);
            frame.pulStat = stat.data();
            EXPECT_NEAR(scene - D(Position()), ref[i], 0.02) << "offset " << offset << " frame " << i;
            ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        }
        EXPECT_NEAR(D(res.atExp[0].lAv + res.atExp[0].lTv - res.atExp[0].lSv), scene - ref.back(), 0.02);
        EXPECT_NEAR(D(cfi->tAeState.tMet.lBrightness), ref.back(), 0.02) << "where the model settles";
    }
}

TEST_F(AeCfiFixture, ResultApertureFollowsTheLensZoomTable) {
    // The writer's lens: f/2.0 at 1x, f/2.4 at 2x, f/2.8 at 3x; held at the ends.
    const double a1 = 2.0, a2 = 2 * std::log2(2.4), a3 = 2 * std::log2(2.8);
    ASSERT_EQ(tun.t.ulZoomNum, 3u);
    struct Case { double zoom, av; };
    const Case cases[] = {{0.5, a1}, {1.0, a1}, {1.5, (a1 + a2) / 2}, {2.0, a2}, {2.75, a2 + 0.75 * (a3 - a2)},
                          {3.0, a3}, {8.0, a3}};
    frame.pulStat = stat.data();
    for (const Case& c : cases) {
        frame.lZoom = Q(c.zoom);
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        for (int set = 0; set < 2; ++set) {
            EXPECT_NEAR(D(res.atExp[set].lAv), c.av, 1e-4) << "zoom " << c.zoom << ", set " << set;
            EXPECT_EQ(res.atExp[set].lTv, cfi->tAeState.atVec[set].lTv) << "only the aperture is the lens's";
        }
    }
    // A frame without its record keeps the last zoom position.
    ASSERT_EQ(AlAeCfiExec(cfi, nullptr, nullptr, &res), 0u);
    EXPECT_NEAR(D(res.atExp[0].lAv), a3, 1e-4);
    // Without a table, or with positions that do not rise, the AE's own aperture.
    const AlAeCfiZoom falling[2] = {{Q(2), Q(3)}, {Q(1), Q(4)}};
    for (const AlAeCfiZoom* table : {static_cast<const AlAeCfiZoom*>(nullptr), falling}) {
        tun.t.ptZoom = table, tun.t.ulZoomNum = table ? 2 : 0;
        frame.lZoom = Q(1.5);
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        EXPECT_EQ(res.atExp[0].lAv, cfi->tAeState.atVec[0].lAv);
    }
}

TEST_F(AeCfiFixture, FlickerControlRunsAfterAeOnItsExposure) {
    ASSERT_EQ(AlFlkCfiSetModeFlk(aei.ptFlkCfi, 3), 0u);
    char args[160];
    std::snprintf(args, sizeof args, "--flicker 120 --fps 27 --row-rate 640 --rows 32 --frames 40");
    const std::vector<double> rows = RunPython("camera3a/tools/scene.py", args, {});
    ASSERT_EQ(rows.size(), 32u * 40);
    std::vector<uint32_t> r(32);
    for (int f = 0; f < 40; ++f) {
        for (int i = 0; i < 32; ++i) r[i] = static_cast<uint32_t>(rows[f * 32 + i]);
        frame.pulFlkRows = r.data();
        ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
        EXPECT_EQ(aei.ptFlkCfi->ptFlk->lTv, cfi->tAeState.atVec[0].lTv) << "the Tv the AE chose this frame";
    }
    EXPECT_EQ(res.ulFlk, 1u) << "60 Hz";
    // Another execution mode runs neither.
    ASSERT_EQ(AlAeiSetModeExc(&aei, 1), 0u);
    EXPECT_EQ(AlAeiGetModeExc(&aei), 1u);
    res.ulFlk = 7;
    ASSERT_EQ(AlAeiExec(&aei, &frame, nullptr, &res), 0u);
    EXPECT_EQ(res.ulFlk, 7u);
    EXPECT_EQ(AlAeiSetModeExc(&aei, 2), 1u);
    EXPECT_EQ(AlAeiExec(nullptr, &frame, nullptr, &res), 1u);
    EXPECT_EQ(AlAeiInit(&aei, nullptr, nullptr), 1u);
}

}  // namespace
