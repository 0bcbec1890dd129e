// LED flash control: the estimate arithmetic, the flash-value map's search, the pre- and
// main-flash estimates on an ambient and pre-flash pair, and the flash still with and
// without the flash firing.
#include <camera3a/AlLed.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;

constexpr int32_t kOne = 0x10000;

TEST(LedEstimate, ArithmeticOfTheEstimates) {
    EXPECT_EQ(AlLedCalEstFV(Q(5), Q(0.5), Q(2)), Q(4));
    EXPECT_EQ(AlLedCalEstSV(Q(5), Q(1), Q(2), Q(0.5)), Q(7.5));
    // Equal flash and ambient sums leave no flash light: 4.0.
    EXPECT_EQ(AlLedCalEstDV(Q(1), Q(2), Q(2), Q(1), Q(3), 0), 4 * kOne);
    EXPECT_EQ(AlLedCalEstDV(Q(1), Q(2), Q(1), Q(2) + 1, Q(3), 0), 4 * kOne) << "a difference below 64 raw";
    // (e + f - log2(2^(c+d) - 2^(a+b))) / 2
    const double want = (3.0 + 0.5 - std::log2(std::pow(2.0, 3.5) - std::pow(2.0, 1.0))) / 2;
    EXPECT_NEAR(D(AlLedCalEstDV(Q(0.25), Q(0.75), Q(1.5), Q(2), Q(3), Q(0.5))), want, 1e-3);
    // Sums far outside the power's range stay finite.
    EXPECT_NEAR(D(AlLedCalEstDV(Q(-30000), 0, Q(30000), 0, 0, 0)), -7.5, 1e-3);
}

TEST(LedMap, SearchFromTheLastIndexWithinTheRanges) {
    const AlLedMMIEntry map[6] = {{10, Q(0)}, {11, Q(1)}, {12, Q(2)}, {13, Q(3)}, {13, Q(4)}, {15, Q(5)}};
    AlLedMMI mmi;
    AlLedMMIInit(&mmi);
    EXPECT_EQ(mmi.usNum, 2u);
    EXPECT_EQ(mmi.usDef, 0u);
    AlLedMMISetMMap(&mmi, map, 6, 1);
    EXPECT_EQ(mmi.usDef, 3u);  // start + (n - start) / 2
    EXPECT_EQ(mmi.usPreMin, 1u);
    EXPECT_EQ(mmi.usMainMax, 5u);
    struct Case { double fv; uint16_t idx; };
    const Case cases[] = {{2.5, 3}, {3.0, 3}, {0.5, 1}, {-1, 1}, {9, 5}, {4.0, 4}, {1.0, 1}};
    for (const Case& c : cases) EXPECT_EQ(AlLedMMIGetFVidx(&mmi, Q(c.fv)), c.idx) << c.fv;
    EXPECT_EQ(AlLedMMIGetFVval(&mmi, 2), Q(2));
    EXPECT_EQ(AlLedMMIGetFVnum(&mmi, 5), 15);
    EXPECT_EQ(AlLedMMIGetFVval(&mmi, 6), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(AlLedMMICnvNum2Idx(&mmi, 13), 4u) << "searched from the end";
    EXPECT_EQ(AlLedMMICnvNum2Idx(&mmi, 99), ALLED_NOIDX);
    AlLedMMISetMMap(&mmi, nullptr, 0, 0);
    EXPECT_EQ(mmi.usNum, 2u);
    EXPECT_EQ(AlLedMMIGetFVval(&mmi, 0), static_cast<int32_t>(0x80000000u));
}

// An AE object on a 16 x 16 chart with an LED that shares it.
struct LedFixture : ::testing::Test {
    AlAe ae{};
    AlAeSettings aeSet{};
    AlAeOutput aeOut{};
    AlAeState aeState{};
    int32_t blk[4][ALAE_BLOCKS_MAX]{};
    AlLed led{};
    AlLedSettings set{};
    AlLedResult res{};
    AlLedWork work{};
    AlLedMMI mmi{};
    int32_t buf[4][ALAE_BLOCKS_MAX]{};
    AlLedMMIEntry map[13];
    AlLedMMITuning tun{};
    const int32_t black[4] = {64, 64, 64, 64};

    void SetUp() override {
        ASSERT_EQ(AlAeInit(&ae, &aeSet, &aeOut, &aeState, blk[0], blk[1], blk[2], blk[3]), &ae);
        ASSERT_EQ(AlAeSetSttSizBC(&ae, 16, 16), 0u);
        ASSERT_EQ(AlAeSetSttSizUC(&ae, 8, 8), 0u);
        ASSERT_EQ(AlAeSetSigDef(&ae, 10, 94371, 11796), 0u);
        ASSERT_EQ(AlLedInit(&led, &set, &res, &work, &mmi, buf[0], buf[1], buf[2], buf[3]), &led);
        for (int i = 0; i < 13; ++i) map[i] = {100 + i, Q(0.5 * i)};
        tun.ptMap = map, tun.usNum = 13, tun.usStart = 2;
        for (int i = 0; i < ALLED_FVT_NUM; ++i) tun.alFvTbl[i] = Q(1.0 + 0.05 * i);
        tun.lMaxDurTv = Q(5), tun.lFullDurTv = Q(7), tun.lDelayTv = Q(10), tun.lOffset = Q(1);
        AlLedMMISetTunPrm(&mmi, &tun);
        ASSERT_EQ(AlLedExcUpd(&led, &ae), 0u);
    }
    // Rows x 16 statistics of a chart at level (over black 64) per block.
    static std::vector<uint32_t> Frame(const std::vector<double>& level) {
        std::vector<uint32_t> s(256);
        for (int i = 0; i < 256; ++i) s[i] = static_cast<uint32_t>(64 * (level[i] + 64));
        return s;
    }
};

TEST_F(LedFixture, PreFlashEstimateFollowsTheAmbientExposure) {
    aeState.atVec[0] = {Q(3), Q(5), Q(5), 0};  // Av + Tv - Sv min - shift = 3
    ASSERT_EQ(AlLedSetModeExc(&led, 0), 0u);
    ASSERT_EQ(AlLedExcEvp(&led, &ae), 0u);
    // 3 + 2 x max(-0.25 none yet, -0.25) = 2.5: index 5 of the map, value 2.5.
    EXPECT_EQ(res.usPreIdx, 5u);
    EXPECT_EQ(res.lPreFv, Q(2.5));
    EXPECT_EQ(res.lMainFv, Q(2.5));
    // A darker exposure asks for less, held at the map's start.
    aeState.atVec[0] = {Q(3), Q(2), Q(5), 0};
    AlLedExcEvp(&led, &ae);
    EXPECT_EQ(res.usPreIdx, 2u);
    EXPECT_EQ(AlLedSetModeExc(&led, 9), 1u);
    EXPECT_EQ(set.ulModeExc, 0u);
}

TEST_F(LedFixture, MainFlashFromTheAmbientAndPreFlashPair) {
    // Near subject in the centre lit by the pre-flash; the background gets nothing.
    std::vector<double> amb(256, 60), pre(256, 60);
    for (int r = 5; r < 11; ++r)
        for (int c = 5; c < 11; ++c) pre[r * 16 + c] = 60 + 240;
    const auto a = Frame(amb), p = Frame(pre);
    aeState.atVec[0] = {Q(3), Q(5), Q(5), 0};
    AlLedExcEvp(&led, &ae);  // mode 0: the pre-flash and its exposure
    ASSERT_EQ(AlLedSetModeExc(&led, 6), 0u);
    ASSERT_EQ(AlLedExcMet(&led, &ae, a.data(), p.data(), black), 0u);
    // Levels relative to grey (128): ambient 60, flash 240 on the lit blocks.
    EXPECT_NEAR(D(res.lAmb), std::log2(60.0 / 128), 0.02);
    EXPECT_NEAR(D(res.lFlash), std::log2(240.0 / 128), 0.02) << "the weights keep to the lit blocks";
    ASSERT_EQ(AlLedExcEvp(&led, &ae), 0u);
    const double A = std::log2(60.0 / 128), F = std::log2(240.0 / 128);
    const double d = std::max((1.0 - std::log2(std::pow(2.0, A) + std::pow(2.0, F) - std::pow(2.0, A))) / 2, -5.0);
    EXPECT_NEAR(D(res.lEstDv), d, 0.02);
    const double g = 5 + 3 - 5;  // Tv at least the longest flash's 5.0
    const double fv = (1.0 + 0.05 * (g + 4) * 2) * std::clamp(d + 1, 0.0, 1.0);
    EXPECT_NEAR(D(res.lMainFv), fv + g + 2 * d, 0.02);
    EXPECT_EQ(AlLedGetStlFV(&led), res.lMainFv);
    // Without the pre-flash frame metering does nothing.
    res.lAmb = 1234;
    EXPECT_EQ(AlLedExcMet(&led, &ae, a.data(), nullptr, black), 0u);
    EXPECT_EQ(res.lAmb, 1234);
}

TEST_F(LedFixture, StillFiresTheFlashOnlyWhenTheExposureHoldsIt) {
    res.lAmb = Q(-1), res.lFlash = Q(0.5), res.lPreFv = Q(2);
    res.tPre = {Q(3), Q(5), Q(5), 0};
    set.lStlFv = Q(3);
    ASSERT_EQ(AlLedSetModeExc(&led, 8), 0u);
    aeSet.ulModeExc = 4;  // the still's exposure set
    struct Case { double tvMin, tvMax; uint32_t fired; };
    // A long exposure (Tv 4 below the flash's ~6.9) holds the flash: it fires, and the gain
    // takes ambient plus flash to the target; a short one (Tv 9) raises the exposure.
    for (const Case& c : {Case{4, 4, 1}, Case{9, 9, 0}}) {
        ASSERT_EQ(AlAeSetExpRngTv(&ae, Q(c.tvMin), Q(c.tvMax), 1), 0u);
        AlAeExcUpd(&ae);
        const int32_t posBefore = aeOut.alPosi[1];
        ASSERT_EQ(AlLedExcEvp(&led, &ae), 0u);
        EXPECT_EQ(res.ulFired, c.fired) << "Tv " << c.tvMin;
        if (!c.fired) {
            EXPECT_GT(aeOut.alPosi[1], posBefore) << "the exposure moves instead";
        }
        EXPECT_GT(res.lShare, 0);
        EXPECT_LT(res.lShare, kOne);
    }
}

}  // namespace
