// Flicker detection on rows rendered by tools/scene.py under 100 Hz, 120 Hz and steady
// light, its powers against numpy.fft, the judgement's events, holds and thresholds, the
// setters' refusals, and flicker control over a tuning record.
#include <camera3a/AlFlk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;
using reference::RunPython;

constexpr int32_t kOne = 0x10000;
// Must equal the row count that AlFlkInit(&flk, 1) selects, since AlFlkMain receives a bare
// pointer without a length; the fixture asserts 32.
constexpr int kRows = 32;

// Runs the scene renderer and cuts its flat list of numbers into frames of kRows each. The default
// exposure of 1/64 s covers 1.56 periods at 100 Hz and 1.88 at 120 Hz, not whole numbers, so the
// flicker stays visible in the rows.
std::vector<std::vector<uint32_t>> Render(double hz, double fps, double rate, int frames, double exposure = 1.0 / 64) {
    char args[160];
    // %.17g writes enough digits for the script to read back the very same double for the
    // exposure.
    std::snprintf(args, sizeof args, "--flicker %g --fps %g --row-rate %g --rows %d --frames %d --exposure-time %.17g", hz,
                  fps, rate, kRows, frames, exposure);
    std::vector<double> v = RunPython("camera3a/tools/scene.py", args, {});
    EXPECT_EQ(v.size(), size_t(kRows) * frames) << args;
    // The result has its full shape even when the script fails. A short list is reported above and
    // leaves the rows at zero, so callers may index every frame without a check of their own.
    std::vector<std::vector<uint32_t>> out(frames, std::vector<uint32_t>(kRows));
    for (int f = 0; f < frames && v.size() == size_t(kRows) * frames; ++f)
        for (int i = 0; i < kRows; ++i) out[f][i] = static_cast<uint32_t>(v[f * kRows + i]);
    return out;
}

// A detector for 32 rows. Tests that loop over cases call SetUp again to start each case from a
// fresh detector, as the decision and the counts otherwise carry over.
struct FlkFixture : ::testing::Test {
    AlFlk flk{};
    void SetUp() override {
        ASSERT_EQ(AlFlkInit(&flk, 1), &flk);
        ASSERT_EQ(flk.ulNum, 32u);
    }
    // Gives the same value for both frame rate arguments, so the detector works with one fixed
    // rate.
    void Rates(double fps, double rate) {
        ASSERT_EQ(AlFlkSetFrmRate(&flk, Q(fps), Q(fps)), 0u);
        ASSERT_EQ(AlFlkSetSmpRate(&flk, Q(rate)), 0u);
    }
};

TEST_F(FlkFixture, RowsUnderMainsFlickerGiveTheirFrequency) {
    struct Case { double hz; uint32_t mode, want; };
    // Automatic from the larger level, and started at the wrong frequency: the judgement
    // cycle moves it over.
    const Case cases[] = {{100, 3, ALFLK_50HZ}, {120, 3, ALFLK_60HZ}, {0, 3, ALFLK_NONE},
                          {120, 4, ALFLK_60HZ}, {100, 5, ALFLK_50HZ}};
    for (const Case& c : cases) {
        SetUp();
        // The detector compares successive frames, so the frame rate must not freeze the flicker.
        // At 27 fps a frame spans 3.70 periods of 100 Hz and 4.44 of 120 Hz, and the pattern moves
        // from frame to frame; at 25 fps a 100 Hz pattern would stand still, at 30 fps a 120 Hz
        // one.
        Rates(27, 640);
        ASSERT_EQ(AlFlkSetMode(&flk, c.mode), 0u);
        ASSERT_EQ(AlFlkUpdate(&flk), 0u);
        const auto frames = Render(c.hz, 27, 640, 75);
        // Keeps the result after each frame, because the moment of the change matters in modes 4
        // and 5, not just the final answer.
        std::vector<uint32_t> result;
        for (const auto& rows : frames) {
            ASSERT_EQ(AlFlkMain(&flk, rows.data()), 0u);
            result.push_back(AlFlkGetInfo(&flk));
        }
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, mode " << c.mode);
        EXPECT_EQ(result.back(), c.want);
        // Mode 4 starts at 50 Hz and mode 5 at 60 Hz, and each case renders the other frequency.
        // Index 28 is the 29th frame, still before the judgement at 30, and index 31 is safely
        // after it.
        if (c.mode >= 4) {
            // The wrong start holds until the first judgement at 30 frames.
            EXPECT_EQ(result[28], c.mode == 4 ? uint32_t{ALFLK_50HZ} : uint32_t{ALFLK_60HZ});
            EXPECT_EQ(result[31], c.want);
        }
    }
}

TEST_F(FlkFixture, DamagedFramesDoNotDecideTheAutomaticStart) {
    // A dark, a saturated or a half-lit frame among rows under steady light or flicker:
    // the automatic start waits for a frequency that qualifies, so steady light stays
    // undecided and flicker still finds its frequency.
    struct Case { double hz; uint32_t damage, want; };
    const Case cases[] = {{0, 0, ALFLK_NONE}, {0, 0xFFFF, ALFLK_NONE}, {0, 1, ALFLK_NONE},
                          {100, 0, ALFLK_50HZ}, {120, 0xFFFF, ALFLK_60HZ}};
    for (const Case& c : cases) {
        SetUp();
        Rates(27, 640);
        AlFlkSetMode(&flk, 3);
        AlFlkUpdate(&flk);
        auto frames = Render(c.hz, 27, 640, 75);
        // One damaged frame falls into the automatic start, the other after the first judgement at
        // 30 frames, so both phases are disturbed.
        for (int f : {3, 40}) {
            // A damage of 1 is a marker and not a row value: it keeps the upper 16 rows and blacks
            // out the rest. The other values, 0 and 0xFFFF, fill the whole frame.
            for (int i = 0; i < kRows; ++i)
                frames[f][i] = c.damage == 1 ? (i < kRows / 2 ? frames[f][i] : 0) : c.damage;
        }
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, damage " << c.damage);
        std::vector<uint32_t> result;
        for (const auto& rows : frames) {
            ASSERT_EQ(AlFlkMain(&flk, rows.data()), 0u);
            result.push_back(AlFlkGetInfo(&flk));
        }
        // Under steady light each frame is checked, since a wrong start could be taken back later
        // and the last result alone would not show it.
        if (c.hz == 0)
            for (size_t f = 0; f < result.size(); ++f) ASSERT_EQ(result[f], uint32_t{ALFLK_NONE}) << "frame " << f;
        EXPECT_EQ(result.back(), c.want);
    }
}

TEST_F(FlkFixture, ExposureOfWholeFlickerPeriodsLeavesNothingToCount) {
    // 1/50 s spans two 100 Hz periods: the rows carry no flicker and nothing qualifies.
    Rates(27, 640);
    AlFlkSetMode(&flk, 4);
    // The exposure is given as log2 of its reciprocal, so 1/50 s is log2(50). It must agree with
    // the exposure the rows are rendered with.
    AlFlkSetCurrTv(&flk, AlFixLog2(50 * kOne));
    AlFlkUpdate(&flk);
    // The exposure measured in periods of 100 Hz: 100 / 50 = 2.0 in Q16.
    EXPECT_EQ(flk.atAna[0].lRef, 2 * kOne);
    // 29 frames stop short of the judgement at 30, so the counters still hold what the frames
    // themselves produced.
    for (const auto& rows : Render(100, 27, 640, 29, 1.0 / 50)) AlFlkMain(&flk, rows.data());
    EXPECT_EQ(flk.atAna[0].ulCount, 0u);
    EXPECT_EQ(flk.atAna[1].ulCount, 0u);
    // Identical frames give a zero signal.
    SetUp();
    Rates(27, 640);
    AlFlkSetMode(&flk, 4);
    AlFlkUpdate(&flk);
    // The single frame does carry 100 Hz flicker. Repeated unchanged it has no difference from one
    // frame to the next, so the power has to be exactly 0 and not just small.
    const auto frames = Render(100, 27, 640, 1);
    for (int i = 0; i < 29; ++i) AlFlkMain(&flk, frames[0].data());
    EXPECT_EQ(flk.atAna[0].lPower, 0);
    EXPECT_EQ(flk.atAna[0].ulCount + flk.atAna[1].ulCount, 0u);
}

TEST_F(FlkFixture, PowersMatchNumpyFft) {
    // 640 rows a second puts 100 Hz on bin 5 and 120 Hz on bin 6; 160 folds both.
    for (double rate : {640.0, 160.0})
        for (double hz : {100.0, 120.0}) {
            SetUp();
            // With 32 rows at 640 rows a second a bin is 20 Hz wide. At 160 it is 5 Hz wide and
            // only frequencies up to 80 Hz fit, so 100 Hz folds to 60 Hz, bin 12, and 120 Hz to 40
            // Hz, bin 8.
            Rates(27, rate);
            AlFlkSetMode(&flk, 3);
            AlFlkUpdate(&flk);
            const auto frames = Render(hz, 27, rate, 4);
            for (size_t f = 0; f < frames.size(); ++f) {
                AlFlkMain(&flk, frames[f].data());
                // The first frame has no predecessor, so there is no difference to compare with
                // the reference.
                if (f == 0) continue;
                // The input for the Python side: four header numbers, then the previous frame,
                // then the current one. The order must match what the "flk_power" reference reads.
                std::vector<double> in = {kRows, rate, 100, 120};
                in.insert(in.end(), frames[f - 1].begin(), frames[f - 1].end());
                in.insert(in.end(), frames[f].begin(), frames[f].end());
                std::vector<double> ref = Reference("flk_power", in);
                ASSERT_EQ(ref.size(), 2u);
                for (int j = 0; j < 2; ++j)
                    EXPECT_NEAR(D(flk.atAna[j].lPower), ref[j], 0.01 + 2e-3 * ref[j])
                        << hz << " Hz at " << rate << ", frame " << f << ", analysis " << j;
            }
            // 1 names the first analysis, 100 Hz, and 2 the second, 120 Hz; both must also be told
            // apart at the rate that folds them.
            EXPECT_EQ(flk.ulDominant, hz == 100 ? 1u : 2u);
        }
}

TEST_F(FlkFixture, EvaluationFlagsFollowTheScipyModel) {
    // Frame by frame, the four checks of each frequency against the float model; a check
    // that sits on its threshold may fall either way in Q16, so a few frames may differ.
    struct Case { double hz, fps, rate, exposure; };
    // The cases differ in what can fail: 800 rows a second puts 120 Hz at bin 4.8, between two
    // bins; 1/50 s removes the 100 Hz flicker; 1/200 s is shorter than one flicker period.
    for (const Case& c : {Case{100, 27, 640, 1.0 / 64}, Case{120, 27, 800, 1.0 / 64}, Case{100, 27, 640, 1.0 / 50},
                          Case{120, 25, 640, 1.0 / 200}})
    {
        SetUp();
        Rates(c.fps, c.rate);
        AlFlkSetMode(&flk, 4);
        // Turns the exposure into the detector's logarithmic form: 1/64 s becomes 64.0 in Q16,
        // whose log2 is 6.0. The model receives the same exposure in seconds.
        AlFlkSetCurrTv(&flk, AlFixLog2(static_cast<int32_t>(std::lround(kOne / c.exposure))));
        AlFlkUpdate(&flk);
        const int frames = 29;  // inside the first judgement cycle
        const auto rows = Render(c.hz, c.fps, c.rate, frames, c.exposure);
        std::vector<double> in = {kRows, c.rate, c.fps, c.exposure};
        // The first six tuning values are Q16 and go to the model as real numbers; the seventh is
        // a whole number and is passed as it is.
        for (int k = 0; k < 6; ++k) in.push_back(D(flk.alTun[k]));
        in.push_back(flk.alTun[6]);
        in.push_back(frames);
        for (const auto& r : rows) in.insert(in.end(), r.begin(), r.end());
        // The model answers with two flag words a frame, one for each frequency, so entry 2 f + j
        // belongs to frame f and analysis j.
        std::vector<double> ref = Reference("flk_detect", in);
        ASSERT_EQ(ref.size(), size_t(2 * frames));
        int differ = 0, qualified = 0;
        for (int f = 0; f < frames; ++f) {
            AlFlkMain(&flk, rows[f].data());
            for (int j = 0; j < 2; ++j) {
                differ += flk.atAna[j].ulFlags != static_cast<uint32_t>(ref[2 * f + j]);
                // 15 means that all four check bits are set, which is what qualifies a frame for
                // the count.
                qualified += ref[2 * f + j] == 15;
            }
        }
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.fps << " fps, exposure " << c.exposure);
        // Two out of the 58 flag words may differ.
        EXPECT_LE(differ, 2);
        EXPECT_NEAR(double(flk.atAna[0].ulCount + flk.atAna[1].ulCount), qualified, 2);
    }
}

// Shared with the callback below and not reset by the fixture, so a test that binds the callback
// must set both before it starts.
int32_t g_status = 0;
std::vector<uint32_t> g_told;
// Records each result it is told, in order, and answers with whatever status the test has placed
// in g_status.
int32_t Status(void*, uint32_t result) {
    g_told.push_back(result);
    return g_status;
}

TEST_F(FlkFixture, JudgementEventsHoldsAndThresholds) {
    const AlFlkHap hap = {Status, nullptr};
    ASSERT_EQ(AlFlkBindHap(&flk, &hap), 0u);
    g_status = 0;
    g_told.clear();
    AlFlkSetMode(&flk, 4);
    AlFlkUpdate(&flk);
    // Called directly, without frames, so that each transition can be set up by writing the
    // detector's fields.
    AlFlkJudgement(&flk);  // the start: 50 Hz, both thresholds low, a hold of three cycles
    EXPECT_EQ(AlFlkGetInfo(&flk), uint32_t{ALFLK_50HZ});
    EXPECT_EQ(flk.ulSub, 0u);
    EXPECT_EQ(flk.atAna[1].ulThr, 18u);
    EXPECT_EQ(flk.lHoldCnt, 90);
    EXPECT_EQ(g_told, std::vector<uint32_t>{ALFLK_50HZ});
    // The hold ends: 60 Hz now needs the high count.
    flk.lHoldCnt = 1;
    AlFlkJudgement(&flk);
    // The current frequency keeps the low count of 18 while the other one needs 27 of 30. This gap
    // keeps the result from swinging between the two on borderline counts.
    EXPECT_EQ(flk.atAna[0].ulThr, 18u);
    EXPECT_EQ(flk.atAna[1].ulThr, 27u);
    // sub is the detector's inner state: 0 for 50 Hz, 1 for 60 Hz, and 2 and 3 for the same two as
    // tentative decisions.
    struct Step { uint32_t c50, c60; int32_t status; uint32_t sub, result; const char* what; };
    // The rows form a chain: each one starts from the state the previous row left, so they cannot
    // be reordered or run alone.
    const Step steps[] = {
        {0, 20, 0, 0, ALFLK_50HZ, "20 of 27 is not enough for 60 Hz"},
        {0, 27, 0, 1, ALFLK_60HZ, "event 1"},
        {20, 25, 0, 1, ALFLK_60HZ, "50 Hz below 60 Hz"},
        {25, 3, 0, 0, ALFLK_50HZ, "event 0"},
        {0, 0, 1, 2, ALFLK_50HZ, "status 1 makes 50 Hz tentative"},
        {0, 30, 0, 3, ALFLK_60HZ, "tentative 50 Hz to tentative 60 Hz"},
        {0, 0, 0, 0, ALFLK_50HZ, "compare: 60 Hz level not below 50 Hz's, hold and 50 Hz"},
    };
    for (const Step& s : steps) {
        // 30 frames complete a cycle, so the counts written next are judged in this very call.
        flk.ulFrame = 30;
        flk.atAna[0].ulCount = s.c50, flk.atAna[1].ulCount = s.c60;
        g_status = s.status;
        // Without a count decision the status is asked; the compare step reads the levels.
        if (s.c50 == 0 && s.c60 == 0) flk.ulFrame = 0;
        // The 50 Hz level is set below the 60 Hz level in each step. Only the rows with both
        // counts at zero get as far as reading them, and in the last row this is what makes the
        // comparison settle on 50 Hz.
        flk.atAna[0].lPower = 0x1000, flk.atAna[1].lPower = 0x2000;
        AlFlkJudgement(&flk);
        EXPECT_EQ(flk.ulSub, s.sub) << s.what;
        EXPECT_EQ(AlFlkGetInfo(&flk), s.result) << s.what;
    }
    EXPECT_EQ(flk.ulHold, 1u);
    // Fixed modes report at once and once.
    g_told.clear();
    AlFlkSetMode(&flk, 2);
    AlFlkUpdate(&flk);
    AlFlkJudgement(&flk);
    // The second judgement finds the same fixed result and must not call back again, so the list
    // holds one entry.
    AlFlkJudgement(&flk);
    EXPECT_EQ(g_told, std::vector<uint32_t>{ALFLK_60HZ});
    // Switching detection off takes effect in the result at the next judgement.
    AlFlkSetMode(&flk, 0);
    AlFlkJudgement(&flk);
    EXPECT_EQ(AlFlkGetInfo(&flk), uint32_t{ALFLK_NONE});
}

TEST_F(FlkFixture, SettersRefuseWhatTheDetectorCannotUse) {
    // The reason codes are global and outlive a detector, so they are cleared before the refusals
    // are provoked.
    AlFlkRstErrCode();
    // Only one entry is out of range in each array, the seventh here and the fifth in badPhase, so
    // a refusal can be traced to that entry.
    const int32_t badWindow[7] = {13107, 13107, 13107, 13107, 4260, 4260, 16};
    const int32_t badPhase[7] = {13107, 13107, 13107, 13107, 0x8000, 4260, 3};
    struct Case { const char* what; uint32_t res; };
    // The calls run while the table is built, before any result is checked, so the reason code
    // read after the loop comes from one of the later refusals; only its upper half is compared.
    const Case cases[] = {
        {"cycle 4", AlFlkSetJdgCycl(&flk, 4, 18, 27)},     {"hi below lo", AlFlkSetJdgCycl(&flk, 30, 20, 19)},
        {"rate 0.5", AlFlkSetSmpRate(&flk, 0x8000)},       {"rate 5001", AlFlkSetSmpRate(&flk, 5001 * kOne)},
        {"mode 6", AlFlkSetMode(&flk, 6)},                 {"fps 0.5", AlFlkSetFrmRate(&flk, kOne / 2, 30 * kOne)},
        {"fps 121", AlFlkSetFrmRate(&flk, 121 * kOne, 30 * kOne)}, {"window 16", AlFlkSetTunData(&flk, badWindow)},
        {"phase 0x8000", AlFlkSetTunData(&flk, badPhase)}, {"frequency 2", AlFlkSetDbgFlkFrq(&flk, 2, 100)},
        {"null tuning", AlFlkSetTunData(&flk, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.res, 1u) << c.what;
    EXPECT_EQ(guiAlFlkErrReason >> 16, 0x0201u);
    // The refused calls must leave the settings untouched: the cycle is still 30, and the seventh
    // tuning value was not replaced by 16.
    EXPECT_EQ(flk.ulCycle, 30u);
    EXPECT_EQ(flk.alTun[6], 3);
    // The lower end of the range: a cycle of 5 is accepted where 4 was refused, and equal low and
    // high counts are allowed.
    EXPECT_EQ(AlFlkSetJdgCycl(&flk, 5, 3, 3), 0u);
    EXPECT_EQ(AlFlkInit(&flk, 2), nullptr);
    EXPECT_EQ(guiAlFlkErrReason, 0x02010101u);
    EXPECT_EQ(AlFlkInit(nullptr, 0), nullptr);
    EXPECT_EQ(guiAlFlkErrReason, 0x02010102u);
    EXPECT_EQ(AlFlkMain(nullptr, nullptr), 1u);
    EXPECT_EQ(guiAlFlkErrReason, 0x02010301u);
    // The second argument selects the number of rows, 0 for 16 and 1 for 32, and 2 is refused
    // above.
    ASSERT_EQ(AlFlkInit(&flk, 0), &flk);
    EXPECT_EQ(flk.ulNum, 16u);
    AlFlkSetMode(&flk, 1);
    AlFlkUpdate(&flk);
    // The temporary vector lives until the end of the full expression, which is long enough for
    // the call that reads it.
    ASSERT_EQ(AlFlkMain(&flk, std::vector<uint32_t>(16, 1000).data()), 0u);
    EXPECT_EQ(AlFlkGetInfo(&flk), uint32_t{ALFLK_50HZ}) << "mode 1 reports 50 Hz at once";
    // Missing rows count as a warning and not an error: the call returns 0, the reason goes to the
    // separate warning code, and the result falls back to none.
    EXPECT_EQ(AlFlkMain(&flk, nullptr), 0u);
    EXPECT_EQ(guiAlFlkWarReason, 0x02010302u);
    EXPECT_EQ(AlFlkGetInfo(&flk), uint32_t{ALFLK_NONE});
    // The phase factor: cos(2 pi a / b), 2.0 for a = 0.
    EXPECT_EQ(AlFlkCalcPhase(0, 30 * kOne), 2 * kOne);
    EXPECT_NEAR(D(AlFlkCalcPhase(10 * kOne, 30 * kOne)), -0.5, 2e-3);
    EXPECT_NEAR(D(AlFlkCalcPhase(3 * kOne, 27 * kOne)), std::cos(2 * M_PI / 9), 2e-3);
}

TEST_F(FlkFixture, WildRowsAndSettingsStayInRange) {
    // Rows jumping between black and the largest value, at every exposure extreme: the
    // sanitizers watch the arithmetic, the result stays one of the three.
    Rates(27, 640);
    AlFlkSetMode(&flk, 3);
    std::vector<uint32_t> rows(32);
    // The detector is not set up again between exposures, so each extreme also meets the state the
    // previous one left.
    for (int32_t tv : {INT32_MIN, -20 * kOne, 0, 40 * kOne, INT32_MAX}) {
        AlFlkSetCurrTv(&flk, tv);
        AlFlkUpdate(&flk);
        // 40 frames go past the judgement at 30, so that code runs on these values too.
        for (int f = 0; f < 40; ++f) {
            // Neighbouring rows are opposite, and each row swaps sides at the next frame, which
            // makes the differences as large as they can be both along the rows and between
            // frames.
            for (int i = 0; i < 32; ++i) rows[i] = ((i + f) & 1) ? 0xFFFFFFFFu : (f % 3 == 0 ? 0u : 1000u);
            ASSERT_EQ(AlFlkMain(&flk, rows.data()), 0u);
            ASSERT_LE(AlFlkGetInfo(&flk), 2u);
            // A sum of squares that overflowed its type could turn up as a negative power.
            ASSERT_GE(flk.atAna[0].lPower, 0);
        }
    }
}

// A camera layer that reads the result and changes the mode from inside the callback.
int32_t Reentrant(void* data, uint32_t result) {
    // The user pointer bound with the callback is the detector itself.
    auto* flk = static_cast<AlFlk*>(data);
    EXPECT_EQ(AlFlkGetInfo(flk), result) << "the new result is in place before the call";
    if (result == ALFLK_60HZ) AlFlkSetMode(flk, 1);
    return 0;
}

TEST_F(FlkFixture, TheStatusCallbackMayCallTheDetector) {
    const AlFlkHap hap = {Reentrant, &flk};
    AlFlkBindHap(&flk, &hap);
    Rates(27, 640);
    AlFlkSetMode(&flk, 3);
    AlFlkUpdate(&flk);
    // Six frames are enough for the automatic start to decide on 60 Hz and call back, long before
    // the first judgement cycle ends.
    for (const auto& rows : Render(120, 27, 640, 6)) ASSERT_EQ(AlFlkMain(&flk, rows.data()), 0u);
    // The mode set inside the callback must survive the rest of AlFlkMain and not be overwritten
    // when the call returns.
    EXPECT_EQ(flk.ulMode, 1u);
    AlFlkUpdate(&flk);
    AlFlkMain(&flk, std::vector<uint32_t>(32, 1000).data());
    EXPECT_EQ(AlFlkGetInfo(&flk), uint32_t{ALFLK_50HZ});
}

uint32_t g_aeStatus = 0;
uint32_t AeStatus(uint32_t) { return g_aeStatus; }

// A complete tuning record with flicker control set up on it. The table is filled before
// AlFlkCfiInit, which takes its first rates from it.
struct CfiFixture : ::testing::Test {
    AlFlkCfiTuning tun{};
    AlFlkCfi cfi{};
    void SetUp() override {
        // Each cell for a Mif and an Fps mode holds the frame rate and the row rate, both in Q16.
        for (auto& mif : tun.alFpd)
            for (auto& fps : mif) fps[0] = 27 * kOne, fps[1] = 640 * kOne;
        // One cell differs from all the others, so a lookup with wrong or swapped indices would
        // give 27 and be noticed.
        tun.alFpd[3][2][0] = 15 * kOne;
        const uint8_t modes[6] = {0, 1, 2, 3, 4, 5};
        std::copy(modes, modes + 6, tun.aucMode);
        // Three Q16 rates, then the cycle and its low and high counts as plain integers, then six
        // tuning values. The 30 fps and 800 rows a second differ from the table's 27 and 640,
        // which shows which source the detector ended up with.
        const int32_t prm[12] = {30 * kOne, 30 * kOne, 800 * kOne, 30, 18, 27, 13107, 13107, 13107, 13107, 4260, 4260};
        std::copy(prm, prm + 12, tun.alPrm);
        g_aeStatus = 0;
        // The registration is global and belongs to no flicker control, so TearDown has to remove
        // it; otherwise it would still answer in later tests.
        AlAeCfiSetAlGetFlkCanSta2_callback(AeStatus);
        ASSERT_EQ(AlFlkCfiInit(&cfi, &tun, 0, nullptr), 0u);
    }
    void TearDown() override { AlAeCfiSetAlGetFlkCanSta2_callback(nullptr); }
};

TEST_F(CfiFixture, ControlRunsTheDetectorAndGivesAeItsResult) {
    // The detector lives inside the tuning record, so the record must stay in place for as long as
    // flicker control is used.
    EXPECT_EQ(cfi.ptFlk, &tun.tFlk);
    EXPECT_EQ(tun.tFlk.alFps[0], 27 * kOne) << "the rates of the Mif and Fps modes";
    EXPECT_EQ(tun.tFlk.lSmpRate, 640 * kOne);
    ASSERT_EQ(AlFlkCfiSetModeFlk(&cfi, 3), 0u);
    // 9 is no valid answer, so a call that fails to write the result is noticed.
    uint32_t result = 9;
    std::vector<uint32_t> words;
    for (const auto& rows : Render(120, 27, 640, 40)) {
        // 6.0 is log2(64) and matches the 1/64 s that Render uses by default.
        const AlFlkCfiFrame frame = {rows.data(), 6 * kOne};
        ASSERT_EQ(AlFlkCfiExec(&cfi, &frame, &result), 0u);
        words.push_back(result);
    }
    EXPECT_EQ(AlFlkGetInfo(cfi.ptFlk), uint32_t{ALFLK_60HZ});
    // The word for AE has its own coding, 0 for 50 Hz and 1 for 60 Hz, and is not the detector's
    // result code.
    EXPECT_EQ(words.back(), 1u) << "1 for 60 Hz";
    // Without rows the decision holds.
    ASSERT_EQ(AlFlkCfiExec(&cfi, nullptr, &result), 0u);
    EXPECT_EQ(result, 1u);
    // Modes come through the tuning's table, and act at the next frame with rows.
    tun.aucMode[1] = 1;
    ASSERT_EQ(AlFlkCfiSetModeFlk(&cfi, 1), 0u);
    const std::vector<uint32_t> rows(32, 1000);
    const AlFlkCfiFrame frame = {rows.data(), 6 * kOne};
    ASSERT_EQ(AlFlkCfiExec(&cfi, &frame, &result), 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(AlFlkGetInfo(cfi.ptFlk), uint32_t{ALFLK_50HZ});
    // Setters keep their ranges; the rates follow the Mif and Fps modes.
    EXPECT_EQ(AlFlkCfiSetModeMif(&cfi, 22), 1u);
    EXPECT_EQ(AlFlkCfiSetModeFps(&cfi, 4), 1u);
    EXPECT_EQ(AlFlkCfiSetModeFlk(&cfi, 6), 1u);
    EXPECT_EQ(AlFlkCfiSetParameters(&cfi, nullptr), 1u);
    EXPECT_EQ(AlFlkCfiInit(nullptr, &tun, 0, nullptr), 1u);
    ASSERT_EQ(AlFlkCfiSetModeMif(&cfi, 3), 0u);
    ASSERT_EQ(AlFlkCfiSetModeFps(&cfi, 2), 0u);
    // The getter follows the new modes at once, while the detector takes over the rate in the next
    // AlFlkCfiExec, even one without a frame.
    EXPECT_EQ(AlFlkCfiGetFpdFps(&cfi), 15 * kOne);
    AlFlkCfiExec(&cfi, nullptr, &result);
    EXPECT_EQ(tun.tFlk.alFps[0], 15 * kOne);
}

TEST_F(CfiFixture, SamplingFromLinesAndPeriodIsPrinted) {
    // The line is printed by AlFlkCfiExec and not by the setter, so the capture has to be open
    // before that call.
    testing::internal::CaptureStdout();
    ASSERT_EQ(AlFlkCfiSetFsmpFlk(&cfi, 2, 3), 0u);
    uint32_t result;
    ASSERT_EQ(AlFlkCfiExec(&cfi, nullptr, &result), 0u);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "AlFlkSetSmpRate:2,3\n");
    // 2^13.8973 / 60 rows a second.
    EXPECT_NEAR(D(tun.tFlk.lSmpRate), std::pow(2.0, 13.8973) / 60, 0.05);
    // A rate the detector refuses leaves the last one.
    testing::internal::CaptureStdout();
    AlFlkCfiSetFsmpFlk(&cfi, 1000, 1000);
    AlFlkCfiExec(&cfi, nullptr, &result);
    // The text is not needed, but the capture must be closed so that standard output works again.
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(D(tun.tFlk.lSmpRate), std::pow(2.0, 13.8973) / 60, 0.05);
}

TEST_F(CfiFixture, TheAeStatusMovesTheAutomaticStart) {
    AlFlkCfiSetModeFlk(&cfi, 3);
    uint32_t result;
    const std::vector<uint32_t> rows(32, 1000);
    const AlFlkCfiFrame frame = {rows.data(), 6 * kOne};
    struct Step { uint32_t status, sub, mode; };
    // The order matters: a direct change from 2 to 1 selects mode 4 and one from 1 to 2 selects
    // mode 5, while a change from or to 0 leaves mode 3 alone. The second row returns to 0 so that
    // the third does not count as a direct change.
    const Step steps[] = {{1, 1, 3}, {0, 0, 3}, {2, 2, 3}, {1, 1, 4}, {2, 2, 5}};
    for (const Step& s : steps) {
        g_aeStatus = s.status;
        ASSERT_EQ(AlFlkCfiExec(&cfi, &frame, &result), 0u);
        EXPECT_EQ(cfi.ulSub, s.sub) << "status " << s.status;
        EXPECT_EQ(cfi.ulModeFlk, s.mode) << "status " << s.status;
    }
    // 5, chosen by control, compares as 3: setting 3 again changes nothing.
    ASSERT_EQ(AlFlkCfiSetModeFlk(&cfi, 3), 0u);
    EXPECT_EQ(cfi.ulModeFlk, 5u);
    AlFlkCfiExec(&cfi, &frame, &result);
    // The mode that control has chosen, and not the 3 that was asked for, is what reaches the
    // detector.
    EXPECT_EQ(tun.tFlk.ulMode, 5u);
}

}  // namespace
