// AE core: setter refusals and their codes, the exposure programs and clipping, table
// lines, gain from metering and the convergence loop against float models in numpy and
// scipy, the shutter adjustment, and device conversion through the camera's callbacks.
#include <camera3a/AlAe.h>
#include <camera3a/AlScn.h>
#include <camera3a/AlUtil.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;
using reference::kQ;

// 1.0 in the signed 16.16 fixed point of the core's exposure values, so kOne / 2 is half an EV.
// Q() converts doubles to this format and D() converts back.
constexpr int32_t kOne = 0x10000;

// Binds one AE core to records owned by the fixture. The three null pointers passed to AlAeInit
// are the second-frame buffers, needed only for two-frame metering, so that test binds the core
// again with real ones.
struct AeFixture : ::testing::Test {
    AlAe ae{};
    AlAeSettings settings{};
    AlAeOutput out{};
    AlAeState state{};
    int32_t blk[ALAE_BLOCKS_MAX]{};

    // Tests that loop over cases also call this between cases, so that settings and state from one
    // case do not reach the next. Anything a test set before such a call has to be set again.
    void SetUp() override { ASSERT_EQ(AlAeInit(&ae, &settings, &out, &state, blk, nullptr, nullptr, nullptr), &ae); }
    // One frame as the front-end drives it, metered at brightness b.
    void Frame(int32_t b) {
        // The update comes first so that settings made since the last frame apply to this one. The
        // brightness then goes straight into the state in place of AlAeExcMet, the speed step
        // turns it into a correction, and the last two steps solve the exposure and convert it for
        // the device. A failed assertion leaves only Frame; the calling test carries on.
        ASSERT_EQ(AlAeExcUpd(&ae), 0u);
        state.tMet.lBrightness = b;
        ASSERT_EQ(AlAeExcSpd(&ae), 0u);
        ASSERT_EQ(AlAeExcEvp(&ae), 0u);
        ASSERT_EQ(AlAeExcDev(&ae), 0u);
    }
    // The exposure position the core solves for: aperture plus time less sensitivity, all in EV.
    // Av 3.0, Tv 7.0 and Sv 5.0 give 5.0; a higher position means less exposure. The gain lGv
    // takes no part in it.
    int32_t Position(uint32_t set = 0) const {
        const AlAeExpVec& v = state.atVec[set];
        return v.lAv + v.lTv - v.lSv;
    }
};

TEST_F(AeFixture, RefusedSettersLeaveTheSettingAndRecordTheirCode) {
    // The error globals outlive a fixture, so they are cleared before their values are compared.
    AlAeRstErrCode();
    EXPECT_EQ(AlAeSetModeExp(&ae, 8, 0), 1u);
    EXPECT_EQ(guiAlAeErrReason, 0x01012302u);
    EXPECT_EQ(settings.aulModeExp[0], 4u);
    EXPECT_EQ(AlAeSetExpRngGv(&ae, kOne, 0), 1u);
    // The reason holds the latest refusal: this code has replaced the one from the mode setter.
    EXPECT_EQ(guiAlAeErrReason, 0x01016902u);
    EXPECT_EQ(settings.atRng[0].lGvMin, -5 * kOne);
    EXPECT_EQ(guiAlAeErrResult, 2u);

    // The setters run while the array below is being filled, in the order written; the loop after
    // it only compares the stored return values. A new case must therefore not depend on a check
    // made in the loop.
    struct Case { const char* what; uint32_t got; };
    const Case refused[] = {
        {"exc 5", AlAeSetModeExc(&ae, 5)},         {"mask set 2", AlAeSetMaskEch(&ae, 1, 2)},
        {"met 4", AlAeSetModeMet(&ae, 4)},         {"backlight 2", AlAeSetModeBkL(&ae, 2)},
        {"iso 2", AlAeSetModeIso(&ae, 2, 0)},      {"aeb 4", AlAeSetModeAeb(&ae, 4)},
        {"lock 2", AlAeSetModeLok(&ae, 2)},        {"msh set 2", AlAeSetModeMsh(&ae, 0, 2)},
        {"av min>max", AlAeSetExpRngAv(&ae, 6 * kOne, 5 * kOne, 0)},
        {"tv set 2", AlAeSetExpRngTv(&ae, 0, kOne, 2)},
        {"spd set 2", AlAeSetSpdPrm(&ae, 2, kOne, 8, kOne, 0)}, {"dbl 2", AlAeSetSpdDBL(&ae, 2)},
        {"null ae", AlAeSetBiasEvb(nullptr, 0)},   {"trig -1", AlAeSetTrigOne(&ae, -1)},
    };
    for (const Case& c : refused) EXPECT_EQ(c.got, 1u) << c.what;
    EXPECT_EQ(settings.ulModeExc, 0u);
    EXPECT_EQ(settings.atRng[0].lAvMax, 5 * kOne);

    // A table whose line counts run past what a table may hold is refused, not read.
    int32_t bad[ALAE_PVP_HEADER + 10] = {1, 1000000, 1};
    // The second count claims 1,000,000 points while only ten words follow the header, so the
    // counts have to be judged before any line is read. The table pointer stays null.
    EXPECT_EQ(AlAeSetExpPvp(&ae, bad, 0), 1u);
    EXPECT_EQ(settings.aplPvp[0], nullptr);

    // The update leaves ulDirty at 0, so the checks that follow see only the marks made by the
    // bias setter.
    AlAeExcUpd(&ae);
    EXPECT_EQ(AlAeSetBiasEvb(&ae, 0), 0u);
    EXPECT_EQ(settings.ulDirty, 0u) << "an unchanged value marks nothing";
    EXPECT_EQ(AlAeSetBiasEvb(&ae, kOne), 0u);
    EXPECT_EQ(settings.ulDirty, 0x11u);

    // Each case is just outside one limit. 40 x 30 makes 1200 blocks, the four coefficients add up
    // to 0x10100 where 1.0 is 0x10000, and 0x10000000 / 0x1000 is a white to grey ratio of 2^16.
    const Case metering[] = {
        {"1200 blocks", AlAeSetSttSizBC(&ae, 40, 30)}, {"2 rows", AlAeSetSttSizBC(&ae, 16, 2)},
        {"coefficients 0x10100", AlAeSetMetYcff(&ae, 0x4000, 0x4000, 0x4000, 0x4100)},
        {"7 bits", AlAeSetSigDef(&ae, 7, 94371, 11796)}, {"white/grey 2^16", AlAeSetSigDef(&ae, 12, 0x10000000, 0x1000)},
        {"pixels 0", AlAeSetSttSizUC(&ae, 0, 8)}, {"gain 0.5", AlAeSetMetDBEG(&ae, kOne / 2)},
        {"orientation 4", AlAeSetMetUpp(&ae, 4)},
    };
    for (const Case& c : metering) EXPECT_EQ(c.got, 1u) << c.what;
    // The refused sizes asked for 40 and 16 columns; 32 is what the settings held before, so
    // neither call stored part of its arguments.
    EXPECT_EQ(settings.tMet.ulCols, 32u);

    AlAeRstErrCode();
    AlAe other;
    // The first block buffer is required, unlike the three after it: with null there,
    // initialisation returns null and records a reason.
    EXPECT_EQ(AlAeInit(&other, &settings, &out, &state, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(guiAlAeErrReason, 0x01010102u);
}

TEST_F(AeFixture, ExposureModesKeepTheirManualValuesAndSolveTheRest) {
    struct Case { uint32_t mode, flag; bool av, tv, sv; };
    // Modes 1 to 3 choose whether Av, Tv or both are manual, and flag 1 makes Sv manual as well.
    // Mode 4 keeps all three whatever the position asks for.
    const Case cases[] = {
        {0, 0, false, false, false}, {1, 0, true, false, false}, {2, 0, false, true, false},
        {3, 0, true, true, false},   {0, 1, false, false, true}, {1, 1, true, false, true},
        {2, 1, false, true, true},   {3, 1, true, true, true},   {4, 0, true, true, true},
    };
    // These add up to a position of 3.5 + 7.25 - 5.5 = 5.25, while the test asks for 5.0. A
    // program with a free quantity must therefore move it by at least a quarter EV.
    const AlAeExpVec man = {Q(3.5), Q(7.25), Q(5.5), 0};
    for (const Case& c : cases) {
        SetUp();
        // The wide Tv range keeps clipping out of the result; a clipped Tv could leave the
        // position short of 5.0.
        AlAeSetExpRngTv(&ae, 0, 20 * kOne, 0);
        AlAeSetExpManAv(&ae, man.lAv, 0);
        AlAeSetExpManTv(&ae, man.lTv, 0);
        AlAeSetExpManSv(&ae, man.lSv, 0);
        AlAeSetModeExp(&ae, c.mode, 0);
        AlAeSetModeIso(&ae, c.flag, 0);
        AlAeSetExpPosi(&ae, Q(5.0));
        AlAeExcUpd(&ae);
        AlAeExcEvp(&ae);
        const AlAeExpVec& v = state.atVec[0];
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flag " << c.flag);
        // Compares both ways: a manual quantity must keep its value, and a solved one must not
        // happen to equal the manual value. Changing the manual values can break this check
        // without any change in the core.
        EXPECT_EQ(v.lAv == man.lAv, c.av);
        EXPECT_EQ(v.lTv == man.lTv, c.tv);
        EXPECT_EQ(v.lSv == man.lSv, c.sv);
        // With all three manual the position stays at 5.25, so only the solving programs are held
        // to 5.0.
        if (!(c.av && c.tv && c.sv)) {
            EXPECT_EQ(Position(), Q(5.0)) << "a solving program meets the position";
        }
    }
}

TEST_F(AeFixture, BracketingMovesOneQuantityOfTheSecondSet) {
    struct Case { uint32_t mode; int av, tv, sv; };
    // Each bracketing mode gives half an EV more exposure through one quantity: Av or Tv falls by
    // 0.5, or Sv rises by 0.5. In each case Av + Tv - Sv goes from 6.0 to 5.5. Mode 0 has to stay
    // first, because it supplies the base for the others.
    const Case cases[] = {{0, 0, 0, 0}, {1, -1, 0, 0}, {2, 0, -1, 0}, {3, 0, 0, 1}};
    AlAeExpVec base{};
    for (const Case& c : cases) {
        SetUp();
        AlAeSetModeExp(&ae, 0, 1);
        AlAeSetModeIso(&ae, 0, 1);
        AlAeSetExpRngTv(&ae, 0, 20 * kOne, 1);
        AlAeSetExpPosi(&ae, Q(6.0));
        AlAeSetModeAeb(&ae, c.mode);
        AlAeSetBiasAeb(&ae, c.mode ? kOne / 2 : 0);
        AlAeExcUpd(&ae);
        AlAeExcEvp(&ae);
        const AlAeExpVec& v = state.atVec[1];
        if (c.mode == 0) base = v;
        EXPECT_EQ(v.lAv - base.lAv, c.av * kOne / 2) << "mode " << c.mode;
        EXPECT_EQ(v.lTv - base.lTv, c.tv * kOne / 2) << "mode " << c.mode;
        EXPECT_EQ(v.lSv - base.lSv, c.sv * kOne / 2) << "mode " << c.mode;
    }
}

TEST(AeClip, ExcessMovesOnAndIsDroppedAtTheEnd) {
    AlAeEvpc e{};
    // Ranges in pairs of minimum and maximum: Av 3 to 5, Tv 5 to 12, Sv 5 to 8, Gv -5 to 6.
    e.tRng = {3 * kOne, 5 * kOne, 5 * kOne, 12 * kOne, 5 * kOne, 8 * kOne, -5 * kOne, 6 * kOne};
    struct Case { AlAeExpVec in, want; uint32_t free; };
    // Clipping keeps Av + Tv - Sv while some quantity still has room. The first case stays at 9.0;
    // the second falls from 12.5 to 12.0, the half EV Tv could not take. In the third, Tv rises by
    // 2.0 to 5.0 and Sv would need 9.0; Sv stops at 8.0 and the position ends at 0.0 instead of
    // -1.0.
    const Case cases[] = {
        // Av 1.0 over its max goes into Tv.
        {{Q(6), Q(8), Q(5), 0}, {Q(5), Q(9), Q(5), 0}, 0},
        // ... and what Tv cannot take beyond its max is dropped.
        {{Q(6), Q(11.5), Q(5), 0}, {Q(5), Q(12), Q(5), 0}, 0},
        // Tv short of its min takes the shortfall from Sv; Sv over its max gives it back
        // and Tv is held at its min.
        {{Q(3), Q(3), Q(7), 0}, {Q(3), Q(5), Q(8), 0}, 0},
        // An exempt Av is left alone.
        {{Q(6), Q(8), Q(5), 0}, {Q(6), Q(8), Q(5), 0}, 1},
    };
    for (const Case& c : cases) {
        AlAeExpVec v = c.in;
        AlAeEvpcClpEv(&e, &v, 0, c.free);
        EXPECT_EQ(v.lAv, c.want.lAv);
        EXPECT_EQ(v.lTv, c.want.lTv);
        EXPECT_EQ(v.lSv, c.want.lSv);
    }
}

TEST(AeTable, LinesInterpolateInSixteenthsAndFollowTheValueBothWays) {
    // Four points as pairs of x and y: flat at 3 up to x 4, up to 5 at x 8, then down to 4.5 at x
    // 12. The call passes the point count 4, the stride of 2 words and the offset 1 of the y
    // column.
    const int32_t pts[] = {Q(0), Q(3), Q(4), Q(3), Q(8), Q(5), Q(12), Q(4.5)};
    // Carried from call to call as the remembered segment. The sweep goes up and then down past
    // both ends, so the search has to move in either direction from where the last call stopped.
    uint32_t idx = 0;
    std::vector<double> xs;
    for (double x = -1; x <= 14; x += 0.37) xs.push_back(x);
    for (double x = 14; x >= -1; x -= 0.53) xs.push_back(x);
    for (double x : xs) {
        double want;
        if (x <= 0) want = 3;
        else if (x >= 12) want = 4.5;
        else {
            // Picks the segment for the float model: 0 below x 4, 1 below x 8, otherwise 2. Values
            // outside 0 to 12 never get here and take the end points.
            int i = x < 4 ? 0 : (x < 8 ? 1 : 2);
            double x0 = D(pts[2 * i]), x1 = D(pts[2 * i + 2]), y0 = D(pts[2 * i + 1]), y1 = D(pts[2 * i + 3]);
            want = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
        double got = D(AlAeEvpcLine(pts, 4, 2, 1, &idx, Q(x)));
        EXPECT_NEAR(got, want, 2.0 / 16 + 1e-4) << "x " << x;  // the steepest segment rises 2.0
    }
    struct Q4 { int32_t in, out; };
    // Fractions under 0x10 are dropped, so 0x1000F becomes 0x10000, while 0x10 itself stays. Above
    // that an odd value goes up to the next even one: 0x10011 becomes 0x10012, and the negative
    // case moves one step towards zero.
    const Q4 quant[] = {{0x10010, 0x10010}, {0x10011, 0x10012}, {0x1000F, 0x10000}, {0x20000, 0x20000}, {-0x1000F, -0x1000E}};
    for (const Q4& q : quant) EXPECT_EQ(AlAeEvpcQuant(q.in), q.out) << std::hex << q.in;
}

TEST_F(AeFixture, ProgramTableSplitsThePositionAlongItsLines) {
    // Av 2.0 throughout; Tv follows what remains over Sv 5 from 3 to 10; the rest goes to Sv 5..9.
    std::vector<int32_t> t = {2, 2, 2, Q(-10), Q(20), Q(2), Q(2), Q(3), Q(10), Q(3), Q(10), Q(5), Q(9), 0, Q(4), 0, 0};
    const int32_t l1[] = {Q(-10), Q(2), Q(20), Q(2)};
    // Two points of five words, looked up with what remains after Av. For position 5.0 that is 5.0
    // - 2.0 = 3.0, which is 8/16 of the way from -5 to 11, so the column rising from 0 to 16 gives
    // Tv 8.0. For 5.5 it is 8.5 sixteenths, cut to 8.
    const int32_t l2[] = {Q(-5), 0, 0, 0, 0, Q(11), 0, Q(16), 0, 0};
    // Looked up with what remains after Av and Tv. For position -3.0 that is -3.0 - 2.0 - 3.0 =
    // -8.0, a quarter of the way from -9 to -5, so Sv comes down from 9.0 to 8.0.
    const int32_t l3[] = {Q(-9), 0, Q(9), Q(4), Q(-5), 0, Q(5), 0};
    t.insert(t.end(), l1, l1 + 4);
    t.insert(t.end(), l2, l2 + 10);
    t.insert(t.end(), l3, l3 + 8);
    ASSERT_EQ(AlAeSetExpPvp(&ae, t.data(), 0), 0u);
    AlAeSetModeExp(&ae, 0, 0);
    AlAeSetModeIso(&ae, 0, 0);
    struct Case { double ev, av, tv, sv; };
    // 5.5 falls between sixteenths of the 16 EV segment and takes the one below.
    const Case cases[] = {{5.0, 2, 8, 5}, {5.5, 2, 8, 5}, {0.0, 2, 3, 5}, {-3.0, 2, 3, 8}, {14.0, 2, 10, 5}};
    for (const Case& c : cases) {
        AlAeSetExpPosi(&ae, Q(c.ev));
        AlAeExcUpd(&ae);
        AlAeExcEvp(&ae);
        const AlAeExpVec& v = state.atVec[0];
        EXPECT_NEAR(D(v.lAv), c.av, 1e-3) << c.ev;
        EXPECT_NEAR(D(v.lTv), c.tv, 1e-3) << c.ev;
        EXPECT_NEAR(D(v.lSv), c.sv, 0.01) << c.ev;
    }
    AlAeExpRng r;
    ASSERT_EQ(AlAeGetExpClpRng(&ae, &r, 1, 0), 0u);
    // The limit comes from the table's header, not from the 16.0 at which the Tv line itself ends.
    EXPECT_EQ(r.lTvMax, Q(10));
    EXPECT_EQ(r.lGvMax, Q(4));
}

TEST(AeGain, GainFromMeteringMatchesNumpy) {
    // A0 T0 S0 G0 m1 m2 m3 m5, then Av Tv Sv.
    const std::vector<std::vector<double>> cases = {
        {3, 6, 5, 0, 2.0, 4.0, 1.5, 0.5, 3, 7, 5},
        {3, 6, 5, 1, 1.0, 2.0, 2.5, 0.0, 3.5, 5, 6},
        {3, 6, 5, 0, 3.0, 3.0, 1.0, 0.0, 3, 6, 5},   // g - h = 0: the upper limit
        {3, 6, 5, 0, 4.0, 6.0, -4.0, 0.0, 3, 4, 8},  // e - f <= 0: the lower limit
    };
    for (const auto& c : cases) {
        AlAeEvpc e{};
        // Wide limits leave the ordinary cases unclipped and give the two degenerate cases, where
        // the formula has no usable quotient or logarithm, an unmistakable answer at one end of
        // the range.
        e.tRng.lGvMin = -20 * kOne;
        e.tRng.lGvMax = 20 * kOne;
        AlAeExpVec m = {Q(c[0]), Q(c[1]), Q(c[2]), Q(c[3])};
        const int32_t lv[4] = {Q(c[4]), Q(c[5]), Q(c[6]), Q(c[7])};
        // Stores the exposure the levels were metered at; AlAeEvpcGvMet then works out the gain
        // for a different exposure from both. The Gv of the exposure passed to it is 0, since the
        // gain is the result.
        AlAeEvpcSetTtlMet(&e, &m, lv);
        AlAeExpVec v = {Q(c[8]), Q(c[9]), Q(c[10]), 0};
        std::vector<double> ref = Reference("ae_gv", c);
        ASSERT_EQ(ref.size(), 1u);
        EXPECT_NEAR(D(AlAeEvpcGvMet(&e, &v)), ref[0], 2e-3) << c[4] << " " << c[5];
    }
    // A zeroed record holds no metering, and the answer is the marker ALAE_NOVAL, which callers
    // have to tell apart from a real gain.
    AlAeEvpc none{};
    AlAeExpVec v{};
    EXPECT_EQ(AlAeEvpcGvMet(&none, &v), ALAE_NOVAL);
}

TEST(AeShutter, AdjustmentForTheShutterDelay) {
    struct Case { double ms, delay, wantMs; };
    // From half the delay upwards the time grows by half the delay: 4 ms with a delay of 4 gives
    // 6. Below that it is the root of 2 x delay x time, so 1 ms gives the root of 8, about 2.83.
    // Both give 4 ms at 2 ms, and 1.999 and 2.001 check that there is no jump at the join.
    const Case cases[] = {{1, 4, std::sqrt(8.0)}, {4, 4, 6}, {2, 4, 4}, {1.999, 4, 4}, {2.001, 4, 4}, {10, 0, 10}};
    for (const Case& c : cases) {
        // Tv is the base 2 logarithm of one over the time in seconds, so 1 ms is about 9.97. The
        // result goes back to milliseconds to be compared with a 1 % tolerance.
        int32_t tv = Q(std::log2(1000.0 / c.ms));
        double got = 1000.0 / std::exp2(D(AlAeDevcGetAdjTv(tv, Q(c.delay), 0)));
        EXPECT_NEAR(got, c.wantMs, 0.01 * c.wantMs) << c.ms << " ms";
    }
}

TEST(AeConvergence, FiltersEventsAndDampingFollowTheFloatModel) {
    const AlAeSpdPrm prm[2] = {{kOne, 8, 2 * kOne, 0}, {kOne / 2, 8, 2 * kOne, kOne}};
    // The same two parameter sets in floating point, followed by the 0 that is also passed to
    // AlAeSpdcExcut. A change to prm has to be repeated here, or the model and the core run with
    // different tuning.
    std::vector<double> input = {1.0, 8, 2.0, 0.0, 0.5, 8, 2.0, 1.0, 0};
    std::vector<double> e;
    // The errors are chosen to drive the machine through its six states: a small steady error, a
    // step to 1.6, a swing with a period of five frames, a calm stretch and a jump to 3.5. The
    // loop at the end fails if an edit to this sequence leaves a state unvisited.
    for (int i = 0; i < 30; ++i) e.push_back(0.1);
    for (int i = 0; i < 30; ++i) e.push_back(1.6);
    for (int i = 0; i < 60; ++i) e.push_back(1.5 * std::sin(2 * M_PI * i / 5.0));
    for (int i = 0; i < 40; ++i) e.push_back(0.05);
    for (int i = 0; i < 10; ++i) e.push_back(3.5);
    input.insert(input.end(), e.begin(), e.end());
    std::vector<double> ref = Reference("ae_spdc", input);
    // Three numbers a frame, in the order correction, state, event.
    ASSERT_EQ(ref.size(), 3 * e.size());
    AlAeSpdc spd;
    AlAeSpdcInit(&spd);
    bool seen[6] = {};
    for (size_t i = 0; i < e.size(); ++i) {
        int32_t corr = AlAeSpdcExcut(&spd, prm, 0, Q(e[i]));
        // Event and state stop the test at the first mismatch, because the frames after it depend
        // on the state and would only repeat the failure.
        ASSERT_EQ(spd.lEvent, ref[3 * i + 2]) << "frame " << i;
        ASSERT_EQ(spd.lState, ref[3 * i + 1]) << "frame " << i;
        EXPECT_NEAR(D(corr), ref[3 * i], 0.01) << "frame " << i;
        seen[spd.lState] = true;
    }
    for (int s = 0; s < 6; ++s) EXPECT_TRUE(seen[s]) << "state " << s << " never reached";
}

TEST_F(AeFixture, LargeErrorsAreWidenedBeforeTheStateMachine) {
    // 2.6 EV is under the 2.75 limit but is handled as 2.95; 2.3 is handled as 2.35.
    struct Case { double err; bool reaches4; };
    for (const Case c : {Case{2.3, false}, Case{2.6, true}, Case{3.0, true}}) {
        SetUp();
        // Forty frames of a small error settle the filters first, so that state 4 can only come
        // from the larger error that follows.
        for (int i = 0; i < 40; ++i) Frame(Q(0.05));
        ASSERT_NE(state.tSpd.lState, 4);
        bool reached = false;
        for (int i = 0; i < 20; ++i) {
            // The error is fed in as a constant and does not shrink as the exposure moves, so the
            // input stays at the level under test for all 20 frames.
            Frame(Q(c.err));
            reached |= state.tSpd.lState == 4;
        }
        EXPECT_EQ(reached, c.reaches4) << c.err;
    }
}

TEST_F(AeFixture, ClosedLoopConvergesLikeTheFloatModel) {
    AlAeSetModeExp(&ae, 0, 0);
    AlAeSetExpRngTv(&ae, 0, 20 * kOne, 0);
    for (double offset : {-3.0, 3.0}) {
        const int frames = 60;
        std::vector<double> ref = Reference("ae_loop", {offset, double(frames)});
        ASSERT_EQ(ref.size(), size_t(frames));
        AlAeSetExpPosi(&ae, Q(4.0));
        AlAeExcUpd(&ae);
        // Clears the filter history of the previous offset, and the exposure step after it solves
        // for position 4.0. Without both, the first error would not be the offset the model starts
        // from.
        AlAeSpdcInit(&state.tSpd);
        AlAeExcEvp(&ae);
        const int32_t scene = Q(4.0 + offset);
        for (int i = 0; i < frames; ++i) {
            // Closes the loop: the brightness is the scene's level less the position reached so
            // far. With an offset of 3.0 the first error is 7.0 - 4.0 = 3.0, and it shrinks as the
            // corrections build up.
            int32_t err = scene - Position();
            EXPECT_NEAR(D(err), ref[i], 0.02) << "offset " << offset << " frame " << i;
            Frame(err);
        }
        EXPECT_LT(std::fabs(D(scene - Position())), 0.05) << offset;
    }
}

TEST_F(AeFixture, OneShotJumpsToTheTargetThenHolds) {
    AlAeSetModeExp(&ae, 0, 0);
    AlAeSetExpRngTv(&ae, 0, 20 * kOne, 0);
    AlAeExcUpd(&ae);
    ASSERT_EQ(AlAeSetTrigOne(&ae, 3), 0u);
    EXPECT_EQ(AlAeSetTrigOne(&ae, 3), 1u) << "refused while one is pending";
    Frame(Q(6.0));
    // The correction has the opposite sign to the error. An error of 6.0 would need -6.0, and the
    // jump is cut to -4.0.
    EXPECT_EQ(out.lCorrection, Q(-4.0)) << "at most 4.0";
    // The trigger was set to 3, and for three frames the error of 2.0 brings no correction.
    for (int i = 0; i < 3; ++i) {
        Frame(Q(2.0));
        EXPECT_EQ(out.lCorrection, 0);
    }
    Frame(Q(2.0));
    Frame(Q(2.0));
    EXPECT_LT(out.lCorrection, 0) << "the loop takes over again";
}

// Counts the calls for each callback slot. The core hands the pointer stored in apvData to the
// callback as its first argument, which is how the count gets back here.
struct Recorder {
    int calls[ALAE_HAP_NUM] = {};
};
int32_t Quantise(void* d, const int32_t* a, uint32_t) {
    ++static_cast<Recorder*>(d)->calls[ALAE_HAP_AV2DEV];
    // Clears the low 15 bits, which rounds down to a multiple of 0.5: 3.3 becomes 3.0.
    return a[0] & ~0x7FFF;  // the iris has half steps
}
int32_t FlickerTv(void* d, const int32_t* a, uint32_t) {
    ++static_cast<Recorder*>(d)->calls[ALAE_HAP_FLCKTV];
    return a[0] - kOne / 4;  // longer, to a mains period
}

TEST_F(AeFixture, DeviceConversionCompensatesInTheSensitivity) {
    AlAeHap hap{};
    Recorder rec;
    hap.apfFunc[ALAE_HAP_AV2DEV] = Quantise;
    hap.apvData[ALAE_HAP_AV2DEV] = &rec;
    hap.apfFunc[ALAE_HAP_FLCKTV] = FlickerTv;
    hap.apvData[ALAE_HAP_FLCKTV] = &rec;
    hap.alDevVal[2][5] = 77;
    ASSERT_EQ(AlAeBindHap(&ae, &hap, 0), 0u);
    EXPECT_EQ(hap.usSet, 0);
    AlAeSetExpManAv(&ae, Q(3.3), 0);
    AlAeExcUpd(&ae);
    // Cleared after the update, so the warnings and errors checked below come from the exposure
    // and device steps alone.
    AlAeRstErrCode();
    AlAeExcEvp(&ae);
    AlAeExcDev(&ae);
    const AlAeExpVec& v = state.atVec[0];
    // Rounding the iris from 3.3 to 3.0 lets in 0.3 EV more light, so Tv first gains 0.3. The
    // flicker step then takes 0.25 off Tv, and Sv falls by the same 0.25. Av + Tv - Sv of the
    // device values therefore equals that of the solved exposure.
    const int32_t devAv = Q(3.0), t1 = v.lTv + v.lAv - devAv, t2 = t1 - kOne / 4;
    EXPECT_EQ(out.alDev[0][0], devAv);
    EXPECT_EQ(out.alDev[0][1], t2);
    EXPECT_EQ(out.alDev[0][2], v.lSv + t2 - t1) << "a longer time takes sensitivity away";
    EXPECT_EQ(rec.calls[ALAE_HAP_AV2DEV], 1);
    // The callbacks not given pass their value through with a warning.
    EXPECT_GT(guiAlAeWarResult, 0u);
    EXPECT_EQ(guiAlAeErrResult, 0u);
    EXPECT_EQ(AlAeHapCnvAv2Dev(&ae, Q(4.0), 1), Q(4.0));
    EXPECT_EQ(guiAlAeWarReason, 0x01050101u);
    // Reads the value stored above at row 2, index 5, through the callbacks bound for set 0. A row
    // of 5, or set 1 with nothing bound, gives 0 instead.
    EXPECT_EQ(AlAeGetDevVal(&ae, 2, 0, 5), 77);
    EXPECT_EQ(AlAeGetDevVal(&ae, 5, 0, 5), 0);
    EXPECT_EQ(AlAeGetDevVal(&ae, 2, 1, 5), 0);
}

TEST(AeMetering, ConversionToEv) {
    struct Case { uint32_t x; double want, tol; };
    // Input is 16.16. Powers of two must be exact, while 3.0 may be 0.012 off. Inputs 0 and 1 both
    // give the lowest value, -16, and everything from 512.0 up gives 9.
    const Case cases[] = {
        {0x10000, 0, 0},          {0x8000, -1, 0},           {0, -16, 0},
        {3 * 0x10000, std::log2(3.0), 0.012}, {1, -16, 0}, {0x1FFFFFF, std::log2(512.0), 0.012},
        {600u << 16, std::log2(512.0), 0.012}, {0xFFFFFFFFu, std::log2(512.0), 0.012},
    };
    for (const Case& c : cases) EXPECT_NEAR(D(AlAeMetcLog2(c.x)), c.want, c.tol + 1e-9) << std::hex << c.x;
}

// A 16 x 16 block chart at 64 pixels a block and 10 bits, grey at level 128 over a black
// level of 64; odd offsets keep blocks off the conversion's mantissa steps.
struct Chart {
    std::vector<uint32_t> stat = std::vector<uint32_t>(256);
    std::vector<uint8_t> zone = std::vector<uint8_t>(256);
    std::vector<uint16_t> wei = std::vector<uint16_t>(256);
    Chart(const char* kind) {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                int i = r * 16 + c;
                // Three by three zones numbered 0 to 8 by rows. Integer division makes bands of 6,
                // 5 and 5 blocks, so block row 8, column 8 is in zone 4.
                zone[i] = static_cast<uint8_t>((r * 3 / 16) * 3 + c * 3 / 16);
                wei[i] = (r >= 4 && r < 12 && c >= 4 && c < 12) ? 4 : 1;
                // The 6 x 6 centre of the picture content, smaller than the 8 x 8 area that
                // carries weight 4.
                bool centre = r >= 5 && r < 11 && c >= 5 && c < 11;
                double level = 128;
                if (std::string(kind) == "backlit") level = centre ? 20 : (r < 8 ? 900 : 300);
                if (std::string(kind) == "spot") level = centre ? 800 : 12;
                // A block's statistic is the sum over its 64 pixels, black level included. Block 0
                // of the uniform chart is 64 x 192 + 37 = 12325.
                stat[i] = static_cast<uint32_t>(64 * (level + 64) + 37 + 3 * i);
            }
    }
};

TEST_F(AeFixture, BrightnessOfUniformBacklitAndSpotScenesMatchesNumpy) {
    for (const char* kind : {"uniform", "backlit", "spot"}) {
        Chart chart(kind);
        for (uint32_t mode = 0; mode < 3; ++mode)
            for (uint32_t bkl = 0; bkl < 2; ++bkl) {
                SetUp();
                ASSERT_EQ(AlAeSetSttSizBC(&ae, 16, 16), 0u);
                // 8 x 8 pixels a block has to match the 64 in Chart's sums; otherwise the mean
                // level of a block comes out wrong.
                ASSERT_EQ(AlAeSetSttSizUC(&ae, 8, 8), 0u);
                ASSERT_EQ(AlAeSetSigDef(&ae, 10, 94371, 11796), 0u);
                AlAeSetMet9WD(&ae, chart.zone.data());
                uint16_t face[256] = {};
                AlAeSetMetWei(&ae, chart.wei.data(), face);
                AlAeSetModeMet(&ae, mode);
                AlAeSetModeBkL(&ae, bkl);
                AlAeExcUpd(&ae);
                const int32_t black[4] = {64, 64, 64, 64};
                ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
                // Lists the core's setup in the order the reference reads it. The four fractions
                // after the pixel count are not passed to the core by any call here, so they have
                // to agree with what it holds after initialisation.
                std::vector<double> in = {16, 16, 10, 94371 / kQ, 11796 / kQ, 64, 13932 / kQ, 23435 / kQ,
                                          23435 / kQ, 4731 / kQ, 64, 64, 64, 64, double(mode), double(bkl)};
                for (uint32_t v : chart.stat) in.push_back(v);
                for (uint8_t z : chart.zone) in.push_back(z);
                for (uint16_t w : chart.wei) in.push_back(w);
                std::vector<double> ref = Reference("ae_meter", in);
                // Five levels and then the 13 histogram bins.
                ASSERT_EQ(ref.size(), 18u);
                const AlAeMetResult& m = state.tMet;
                SCOPED_TRACE(testing::Message() << kind << " mode " << mode << " backlight " << bkl);
                EXPECT_NEAR(D(m.lBrightness), ref[0], 1.0 / 256);
                EXPECT_NEAR(D(m.lMean), ref[1], 1.0 / 256);
                EXPECT_NEAR(D(m.lMin), ref[2], 1.0 / 256);
                EXPECT_NEAR(D(m.lMax), ref[3], 1.0 / 256);
                EXPECT_NEAR(D(m.lMad), ref[4], 1.0 / 256);
                for (int b = 0; b < 13; ++b) EXPECT_NEAR(out.tHist.ausBin[b] / kQ, ref[5 + b], 1.0 / 256) << "bin " << b;
                EXPECT_EQ(out.alMet[0], m.lBrightness);
            }
    }
}

TEST_F(AeFixture, MeteringNeedsItsMapsAndKeepsZonesInRange) {
    Chart chart("uniform");
    AlAeRstErrCode();
    EXPECT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, nullptr), 1u);
    EXPECT_EQ(guiAlAeErrReason, 0x01020701u) << "no weight maps";
    uint16_t face[256] = {};
    AlAeSetMetWei(&ae, chart.wei.data(), face);
    AlAeSetSttSizBC(&ae, 16, 16);
    AlAeExcUpd(&ae);
    EXPECT_EQ(AlAeExcMet(&ae, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(guiAlAeErrReason, 0x01020101u);
    // A missing zone map is recorded as an error but does not fail the call: it returns 0, unlike
    // missing weights or statistics. A caller that looks only at the return value will not notice
    // it.
    EXPECT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, nullptr), 0u);
    EXPECT_EQ(guiAlAeErrReason, 0x01020901u) << "no zone map";
    std::vector<uint8_t> zone(256, 200);  // no zone above 8 exists
    zone[0] = 4;
    AlAeSetMet9WD(&ae, zone.data());
    AlAeExcUpd(&ae);
    EXPECT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, nullptr), 0u);
    // Only block 0 has a valid zone, so zone 4 counts one block. The 255 blocks marked 200 are
    // left out and are not added to zone 0.
    EXPECT_EQ(state.tMet.aulZoneNum[4], 1u);
    EXPECT_EQ(state.tMet.aulZoneNum[0], 0u);
    // Black levels far past any sensor's give the darkest value, not an overflow.
    const int32_t wild[4] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    // Gains of almost 8.0 on top of the largest black levels take the products far past 32 bits.
    ASSERT_EQ(AlAeSetMetFbwb(&ae, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF), 0u);
    AlAeExcUpd(&ae);
    EXPECT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, wild), 0u);
    EXPECT_EQ(state.tMet.lMax, AlAeMetcLog2(static_cast<uint32_t>(state.tMet.lFloor)));
}


// The backlit chart with its metering set up as the camera layer does.
struct MeterFixture : AeFixture {
    Chart chart{"backlit"};
    uint16_t face[256] = {};
    const int32_t black[4] = {64, 64, 64, 64};
    std::vector<double> in;
    // Only fills the settings: the caller still has to run AlAeExcUpd before metering. It also
    // rebuilds the common front part of the reference input, to which each test adds its own tail.
    void Meter(uint32_t mode, uint32_t bkl) {
        ASSERT_EQ(AlAeSetSttSizBC(&ae, 16, 16), 0u);
        ASSERT_EQ(AlAeSetSttSizUC(&ae, 8, 8), 0u);
        ASSERT_EQ(AlAeSetSigDef(&ae, 10, 94371, 11796), 0u);
        AlAeSetMet9WD(&ae, chart.zone.data());
        AlAeSetMetWei(&ae, chart.wei.data(), face);
        AlAeSetModeMet(&ae, mode);
        AlAeSetModeBkL(&ae, bkl);
        in = {16, 16, 10, 94371 / kQ, 11796 / kQ, 64, 13932 / kQ, 23435 / kQ,
              23435 / kQ, 4731 / kQ, 64, 64, 64, 64, double(mode), double(bkl)};
        for (uint32_t v : chart.stat) in.push_back(v);
        for (uint8_t z : chart.zone) in.push_back(z);
        for (uint16_t w : chart.wei) in.push_back(w);
    }
};

TEST_F(MeterFixture, FaceMethodsMixTheFaceWindowInAsNumpyDoes) {
    // A 4 x 4 table near the corner: the window is pushed back inside the block map.
    const uint16_t table[16] = {1, 2, 2, 1, 2, 4, 4, 2, 2, 4, 4, 2, 1, 2, 2, 1};
    struct Case { int32_t x, y; double ratio, bias; };
    // Only the first window fits where it is asked for. The second hangs over a corner, and the
    // third is centred outside the 16 x 16 map.
    for (const Case& c : {Case{8, 8, 0.75, 0.25}, Case{15, 0, 0.5, -0.5}, Case{-3, 20, 1.0, 0}})
        for (uint32_t bkl = 0; bkl < 2; ++bkl) {
            SetUp();
            Meter(3, bkl);
            ASSERT_EQ(AlAeSetMetFacWei(&ae, table, 4, 4), 0u);
            AlAeSetMetFacPos(&ae, c.x, c.y);
            AlAeSetMetFacPrm(&ae, Q(c.ratio), Q(c.bias));
            AlAeExcUpd(&ae);
            ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
            std::vector<double> v = in;
            v.insert(v.end(), {double(c.x), double(c.y), 4, 4, c.ratio, c.bias});
            for (uint16_t w : table) v.push_back(w);
            std::vector<double> ref = Reference("ae_meter", v);
            ASSERT_FALSE(ref.empty());
            EXPECT_NEAR(D(state.tMet.lBrightness), ref[0], 1.0 / 256) << c.x << "," << c.y << " backlight " << bkl;
            // The core writes the face weights into this buffer. The table has no zero entry, so
            // exactly 16 non-zero blocks means that none was cut off at an edge.
            int weighted = 0;
            for (uint16_t w : face) weighted += w != 0;
            EXPECT_EQ(weighted, 16) << "the whole window lies inside the map";
        }
    // A table wider than the block map is refused; null restores the built-in 3 x 3.
    std::vector<uint16_t> wide(17 * 3, 1);
    EXPECT_EQ(AlAeSetMetFacWei(&ae, wide.data(), 17, 3), 1u);
    EXPECT_EQ(AlAeSetMetFacWei(&ae, nullptr, 0, 0), 0u);
    EXPECT_EQ(settings.tMet.ulFacW, 3u);
}

TEST_F(MeterFixture, SceneCorrectionFollowsTheTableAndLimitsLikeNumpy) {
    // Rows every 0.5 EV from 2.0 to 5.0, in 1/16 EV.
    std::vector<int8_t> table;
    // Each of the seven rows holds eight terms. Row 2 gives 0 to -7, and the largest entry, row 6
    // and term 7, is 8 x 4 x 3 - 7 = 89, or 5.56 EV, which still fits in int8_t.
    for (int row = 0; row < 7; ++row)
        for (int k = 0; k < 8; ++k) table.push_back(static_cast<int8_t>((k + 1) * (row - 2) * 3 - k));
    // Five groups of three; the middle value of each group is the upper limit the loop below
    // checks for terms 3 to 7.
    const int32_t prm[15] = {Q(0.5), Q(1.0), Q(1.0), Q(0.25), Q(0.75), Q(1.25), Q(0.5), Q(1.0), Q(1.5),
                             Q(0.125), Q(2.0), Q(1.0), Q(0.5), Q(1.0), Q(2.0)};
    struct Case { double bv, sky, mv, ref; uint32_t mode; };
    const uint16_t none = 0;  // the face method without a face: evaluative alone
    // Bv 3.3 and 4.75 fall between table rows, 3.3 being 2.6 rows up from 2.0. Bv 9.0 and -1.0 lie
    // outside the table on either side.
    const Case cases[] = {{3.3, 0.4, 1.0, 0.25, 2}, {4.75, 1.5, -0.5, 0.5, 3}, {9.0, 0.0, 2.0, 0.0, 2}, {-1.0, 2.5, 0, 0, 2}};
    for (const Case& c : cases) {
        SetUp();
        Meter(c.mode, 0);
        ASSERT_EQ(AlAeSetMetScn(&ae, prm, table.data(), Q(2.0), Q(5.0)), 0u);
        // A single weight of 0 makes the face window empty, which leaves the mode 3 case with no
        // face to mix in.
        ASSERT_EQ(AlAeSetMetFacWei(&ae, &none, 1, 1), 0u);
        AlAeExcUpd(&ae);
        AlScnSrc scn{};
        scn.lFulBv = Q(c.bv);
        scn.alResult[ALSCN_RES_SKY] = Q(c.sky);
        scn.lFulMv = Q(c.mv), scn.lFulMvRef = Q(c.ref);
        scn.tHis.ulCount = 13;
        const uint16_t bins[13] = {3000, 0, 9000, 500, 0, 0, 20000, 0, 7000, 0, 0, 12000, 4000};
        std::copy(bins, bins + 13, scn.tHis.ausBin);
        AlAeRstErrCode();
        ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), &scn, black), 0u);
        EXPECT_NE(guiAlAeWarReason, 0x01024001u);
        std::vector<double> v = in;
        v.insert(v.end(), {0, 0, 1, 1, 0, 0, 0});  // an empty face window
        v.insert(v.end(), {c.bv, 2.0, 5.0});
        v.insert(v.end(), table.begin(), table.end());
        for (uint16_t b : bins) v.push_back(b);
        v.insert(v.end(), {c.sky, c.mv, c.ref});
        for (int32_t p : prm) v.push_back(D(p));
        std::vector<double> ref = Reference("ae_meter", v);
        ASSERT_FALSE(ref.empty());
        EXPECT_NEAR(D(state.tMet.lBrightness), ref[0], 1.0 / 256) << "Bv " << c.bv;
        // Terms after their limits lie within them; index 8 and above read term 7.
        for (uint32_t j = 0; j < 5; ++j) {
            EXPECT_GE(AlAeGetMetScnBias(&ae, 3 + j), 0);
            EXPECT_LE(AlAeGetMetScnBias(&ae, 3 + j), prm[3 * j + 1]);
        }
        EXPECT_EQ(AlAeGetMetScnRato(&ae, 40), AlAeGetMetScnRato(&ae, 7));
        EXPECT_EQ(AlAeGetMetScnBias(&ae, 8), AlAeGetMetScnBias(&ae, 7));
    }
    // Without scene data the terms are 0, the level 1.0 and the warning is recorded.
    AlAeRstErrCode();
    ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
    EXPECT_EQ(guiAlAeWarReason, 0x01024001u);
    EXPECT_EQ(state.tMet.lScnLevel, kOne);
    EXPECT_EQ(AlAeGetMetScnRato(&ae, 0), 0);
}

TEST_F(MeterFixture, DistancePointsWeighTheirBlocksAndSetTheLowestLevel) {
    Meter(1, 0);
    // Six points count as five; the one outside the map is never read.
    const AlAeMetDis pts[6] = {{8, 8, Q(0.5)}, {0, 0, Q(4.0)}, {3, 3, Q(64.0)}, {40, 2, Q(1.0)}, {2, 9, 0}, {1, 1, Q(1.0)}};
    ASSERT_EQ(AlAeSetMetDisTTL(&ae, 6, pts), 0u);
    EXPECT_EQ(settings.tMet.ulDisNum, 5u);
    EXPECT_EQ(settings.tMet.alDisWei[2], kOne / 16) << "weight limited to 2^-4";
    EXPECT_EQ(settings.tMet.alDisLog[4], -15 * kOne) << "a level of 0 takes the lower limit";
    EXPECT_EQ(AlAeSetMetDisTTL(&ae, 2, nullptr), 1u);
    AlAeExcUpd(&ae);
    ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
    EXPECT_EQ(state.tMet.lLowDist, -15 * kOne);
    const double w[4] = {1.0, 0.25, 1.0 / 16, 1.0};  // points 0, 1, 2 and 4
    // Map indices are row x 16 + column, so the point {2, 9} reads block 146.
    const int idx[4] = {8 * 16 + 8, 0, 3 * 16 + 3, 9 * 16 + 2};
    double s = 0, sw = 0;
    for (int k = 0; k < 4; ++k) s += w[k] * D(blk[idx[k]]), sw += w[k];
    // The metered distance level is the weighted mean of those blocks' EV values, with the weights
    // adding up to 2.3125.
    EXPECT_NEAR(D(state.tMet.lDistance), s / sw, 1e-3);
}

TEST_F(MeterFixture, TwoFrameMeteringCorrectsTowardsTheLitBlocks) {
    Meter(1, 0);
    int32_t ev2[ALAE_BLOCKS_MAX], corr[ALAE_BLOCKS_MAX], diff[ALAE_BLOCKS_MAX];
    AlAeSetModeExc(&ae, 4);
    AlAeExcUpd(&ae);
    // Both frames lie one after the other in a single array, the second starting at block 256.
    std::vector<uint32_t> two(2 * 256);
    std::copy(chart.stat.begin(), chart.stat.end(), two.begin());
    AlAeRstErrCode();
    EXPECT_EQ(AlAeExcMet(&ae, two.data(), nullptr, black), 1u) << "no second-frame buffers";
    EXPECT_EQ(guiAlAeErrReason, 0x01020301u);
    // Initialising again supplies the buffers but also resets the settings, so the metering setup
    // and mode 4 have to be repeated.
    ASSERT_EQ(AlAeInit(&ae, &settings, &out, &state, blk, ev2, corr, diff), &ae);
    Meter(1, 0);
    AlAeSetModeExc(&ae, 4);
    AlAeSetMetDisScl(&ae, 2 * kOne);
    AlAeExcUpd(&ae);
    // The second frame adds the same light to every block but saturates the top row.
    for (int i = 0; i < 256; ++i) two[256 + i] = chart.stat[i] + 64 * 200;
    for (int c = 0; c < 16; ++c) two[256 + c] = 64 * (1023 + 64);
    ASSERT_EQ(AlAeExcMet(&ae, two.data(), nullptr, black), 0u);
    for (int c = 0; c < 16; ++c) EXPECT_GE(ev2[c], settings.tMet.lSigLog - kOne / 16) << c;
    // Equal added light: each block's correction is half its distance to the lift.
    for (int i = 16; i < 256; ++i) {
        double want = std::clamp(D(blk[i]) + std::clamp((D(diff[i]) - D(blk[i])) / 2, -4.0, 4.0), -2.5, 2.5);
        EXPECT_NEAR(D(corr[i]), want, 1.0 / 64) << i;
    }
    EXPECT_GT(state.tMet.lSpreadRatio, 0);
    EXPECT_LE(state.tMet.lSpreadRatio, kOne);
    EXPECT_NE(state.tMet.lTwoCorr, 0);
    // Weighted method of both frames: the mean of each frame's weighted mean.
    const int32_t first = state.tMet.allClsWei[0] + state.tMet.allClsWei[1] + state.tMet.allClsWei[2] > 0
                              ? static_cast<int32_t>((state.tMet.allClsSum[0] + state.tMet.allClsSum[1] + state.tMet.allClsSum[2]) /
                                                     (state.tMet.allClsWei[0] + state.tMet.allClsWei[1] + state.tMet.allClsWei[2]))
                              : 0;
    EXPECT_GT(state.tMet.lBrightness, first) << "the lit second frame raises the mean";
    // Mode 3 imports and converts only, and clears the results.
    AlAeSetModeExc(&ae, 3);
    AlAeExcUpd(&ae);
    ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
    EXPECT_EQ(state.tMet.lBrightness, 0);
    EXPECT_EQ(out.alMet[0], 0);
}

TEST_F(MeterFixture, SettingsAtTheirLimitsAndWildScenesStayInRange) {
    Meter(3, 1);
    ASSERT_EQ(AlAeSetMetDBEG(&ae, INT32_MAX), 0u);
    ASSERT_EQ(AlAeSetMetFbwb(&ae, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF), 0u);
    ASSERT_EQ(AlAeSetSttSizUC(&ae, 128, 128), 0u);
    AlAeSetMetFacPos(&ae, INT32_MIN, INT32_MAX);
    const AlAeMetDis pts[2] = {{0xFFFF, 0xFFFF, INT32_MAX}, {1, 1, INT32_MIN}};
    AlAeSetMetDisTTL(&ae, 2, pts);
    AlAeExcUpd(&ae);
    // Every third block is 0 and the others hold the largest statistic, so both ends of the
    // conversion are met within one frame.
    std::vector<uint32_t> stat(256, 0xFFFFFFFFu);
    for (int i = 0; i < 256; i += 3) stat[i] = 0;
    const int32_t wild[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    AlScnSrc scn{};
    scn.lFulBv = INT32_MIN, scn.lFulMv = INT32_MAX, scn.lFulMvRef = INT32_MIN;
    scn.alResult[ALSCN_RES_SKY] = INT32_MAX;
    scn.tHis.ulCount = 13;
    for (uint16_t& b : scn.tHis.ausBin) b = 0xFFFF;
    // Runs once with large black levels and once with none, which sends the full statistics
    // through the largest gains.
    for (const int32_t* black : {wild, static_cast<const int32_t*>(nullptr)}) {
        ASSERT_EQ(AlAeExcMet(&ae, stat.data(), &scn, black), 0u);
        EXPECT_GE(state.tMet.lMin, -16 * kOne);
        EXPECT_LE(state.tMet.lMax, 9 * kOne) << "no EV above the table's 511.99";
        // No face table is set in this test, so the built-in one applies and its weights do not
        // pile up on a block, even with the face position at the ends of the integer range.
        for (int i = 0; i < 256; ++i) EXPECT_LE(face[i], 1u);
    }
    scn.lFulBv = INT32_MAX;
    EXPECT_EQ(AlAeExcMet(&ae, stat.data(), &scn, wild), 0u);
}

// Global because the printer callback has no argument for user data. It collects the format
// strings alone, without their values.
std::string g_printed;
void Capture(const char* format, uintptr_t, uintptr_t, uintptr_t) { g_printed += format; }

TEST_F(MeterFixture, MissingStatisticsArePrintedAndClearTheResults) {
    Meter(1, 0);
    AlAeExcUpd(&ae);
    ASSERT_EQ(AlAeExcMet(&ae, chart.stat.data(), nullptr, black), 0u);
    // The first metering must leave something other than 0, or the zeros checked at the end would
    // not show that the failed call cleared the results.
    ASSERT_NE(state.tMet.lBrightness, 0);
    AlCamPrinterInit(Capture);
    EXPECT_EQ(AlAeExcMet(&ae, nullptr, nullptr, black), 1u);
    // Removed before any check, so the printer does not stay installed for later tests.
    AlCamPrinterInit(nullptr);
    EXPECT_NE(g_printed.find("[AE_LIB]WD is null"), std::string::npos);
    EXPECT_EQ(state.tMet.lBrightness, 0);
    EXPECT_EQ(out.alMet[0], 0);
}

}  // namespace
