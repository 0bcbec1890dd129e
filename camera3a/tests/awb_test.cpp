// The AWB core against numpy over charts rendered under 2,800 to 6,500 K with tuning
// the project's writer builds for the model sensor: the white-block mean, the gains
// interpolated through their reciprocals, neutral grey patches; the scrambled tuning;
// the map-range hysteresis; the xy and Bv low-passes against scipy; the guards.
#include <camera3a/AlAwb.h>
#include <gtest/gtest.h>
#include <platform/test_support.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../AlAwb/AlAwbMovie.h"
#include "awb_core.h"
#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

constexpr int32_t kOne = 0x10000;

// numpy's white-block mean of the frame and its gains at (x, y): five numbers.
std::vector<double> AwbReference(const std::vector<uint16_t>& grid, const Tuning& tuning, int32_t x, int32_t y) {
    std::vector<double> in(grid.begin(), grid.begin() + 768);
    in.insert(in.end(), tuning.whiteMap.begin(), tuning.whiteMap.end());
    for (int32_t w : tuning.xyz) in.push_back(D(w));
    in.push_back(D(x));
    in.push_back(D(y));
    for (int32_t w : tuning.sources) in.push_back(D(w));
    return Reference("awb", in);
}

TEST(AwbReference, ChartsUnderFourIlluminantsGiveTheWhiteMeanAndNeutralGains) {
    Tuning tuning;
    for (int cct : {2800, 4000, 5000, 6500}) {
        SCOPED_TRACE(cct);
        Awb a;
        ASSERT_EQ(a.Load(tuning), 0u);
        std::vector<uint16_t> grid = reference::RenderScene("--cct " + std::to_string(cct) + " --vignette 0.2");
        int32_t gains[3], matrix[9];
        a.Frame(grid, Q(4.0), gains, matrix);
        int32_t dx, dy, cx, cy;
        AlAwbGetDetectXy(&a.awb, &dx, &dy);
        AlAwbGetCurrentXy(&a.awb, &cx, &cy);
        EXPECT_GT(AlAwbGetWhiteBlockCount(&a.awb, 0), 100u);

        std::vector<double> ref = AwbReference(grid, tuning, cx, cy);
        ASSERT_EQ(ref.size(), 5u);
        EXPECT_NEAR(D(dx), ref[0], 1 / 1024.0);
        EXPECT_NEAR(D(dy), ref[1], 1 / 1024.0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(D(gains[k]) / ref[2 + k], 1.0, 0.005) << "gain " << k;
        // The grey patches (rows 6-7, columns 2-13 of the chart) come out neutral.
        for (int b : {6 * 16 + 2, 6 * 16 + 7, 7 * 16 + 12}) {
            double r = D(AlFixMul(gains[0], grid[b])), g = D(AlFixMul(gains[1], grid[256 + b]));
            double bl = D(AlFixMul(gains[2], grid[512 + b]));
            EXPECT_NEAR(r / g, 1.0, 0.02) << "block " << b;
            EXPECT_NEAR(bl / g, 1.0, 0.02) << "block " << b;
        }
    }
}

TEST(AwbCore, ScrambledTuningWithItsKeysGivesThePlainResult) {
    Tuning plain, scrambled("scr");
    ASSERT_EQ(plain.keys.size(), 9u);
    std::vector<uint16_t> grid = reference::RenderScene("--cct 3500");
    int32_t g1[3], m1[9], g2[3], m2[9], g3[3], m3[9];
    Awb a, b, c;
    ASSERT_EQ(a.Load(plain), 0u);
    a.Frame(grid, Q(4.0), g1, m1);
    // The scrambled tables were written with keys drawn for this run: the same frame
    // gives the same answer once the keys are loaded. Without them the light sources
    // are no chromaticities and are refused; the frame still runs, on nothing white.
    ASSERT_EQ(b.Load(scrambled, true), 0u);
    b.Frame(grid, Q(4.0), g2, m2);
    EXPECT_EQ(std::vector<int32_t>(g1, g1 + 3), std::vector<int32_t>(g2, g2 + 3));
    EXPECT_EQ(std::vector<int32_t>(m1, m1 + 9), std::vector<int32_t>(m2, m2 + 9));
    EXPECT_EQ(c.Load(scrambled, false), 1u);
    c.Frame(grid, Q(4.0), g3, m3);
}

TEST(AwbReference, DimScenesMixTowardTheSecondLocus) {
    Tuning tuning;
    Awb a;
    ASSERT_EQ(a.Load(tuning), 0u);
    AlAwbSetBvThreshold(&a.awb, Q(0.1), Q(4.0), Q(5.0), Q(8.0));
    const std::vector<uint16_t> grid = reference::RenderScene("--cct 5000");
    int32_t g0[3], m0[9];
    a.Frame(grid, Q(4.5), g0, m0);
    int32_t cx, cy;
    AlAwbGetCurrentXy(&a.awb, &cx, &cy);
    // Bv 6.0 between thresholds 1 (4.0) and 3 (8.0): half way toward map 0's second
    // locus at the current point's colour temperature.
    int32_t g[3], m[9];
    std::memcpy(g, g0, sizeof g);
    AlAwbBvColorCorrection(&a.awb, g, m, Q(6.0));
    const int index = ((AlAwbCalcCTemp(cx, cy) >> 16) - 2700) / 50;
    const double px = 0.25 + tuning.ctemp[254 + 2 * index] / 1024.0, py = 0.25 + tuning.ctemp[255 + 2 * index] / 1024.0;
    int32_t mx, my;
    AlAwbGetLightMixXy(&a.awb, &mx, &my);
    EXPECT_NEAR(D(mx), 0.5 * px + 0.5 * D(cx), 2 / 65536.0);
    EXPECT_NEAR(D(my), 0.5 * py + 0.5 * D(cy), 2 / 65536.0);
    std::vector<double> ref = AwbReference(grid, tuning, mx, my);
    ASSERT_EQ(ref.size(), 5u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(D(g[k]) / ref[2 + k], 1.0, 0.005) << "gain " << k;
    // Outside (threshold 1, threshold 3), or in map range 1, nothing changes.
    for (int32_t bv : {Q(4.0), Q(8.0), Q(9.5)}) {
        std::memcpy(g, g0, sizeof g);
        AlAwbBvColorCorrection(&a.awb, g, m, bv);
        EXPECT_EQ(std::vector<int32_t>(g, g + 3), std::vector<int32_t>(g0, g0 + 3)) << D(bv);
    }
    AlAwbSetMapRange(&a.awb, 1);
    AlAwbBvColorCorrection(&a.awb, g, m, Q(6.0));
    EXPECT_EQ(std::vector<int32_t>(g, g + 3), std::vector<int32_t>(g0, g0 + 3));
}

TEST(AwbCore, MapRangeFollowsBvWithHysteresis) {
    Awb a;
    AlAwbSetBvThreshold(&a.awb, Q(0.1), Q(4.0), Q(5.0), Q(8.0));
    const std::pair<double, uint32_t> steps[] = {{4.0, 0}, {6.0, 0}, {8.0, 1}, {6.0, 1}, {5.0, 1}, {4.99, 0}, {7.99, 0}, {9.0, 1}};
    for (auto [bv, range] : steps) {
        AlAwbSetBv(&a.awb, Q(bv));
        EXPECT_EQ(AlAwbGetMapRange(&a.awb), range) << "Bv " << bv;
    }
}

TEST(AwbReference, XyAndBvLowPassesMatchScipyLfilter) {
    Tuning tuning;
    Awb a;
    ASSERT_EQ(a.Load(tuning), 0u);
    AlAwbSetXyLpfMode(&a.awb, 1);
    AlAwbSetBvLpfMode(&a.awb, 1);
    AlFixIir iir;
    AlFixIirLpfSetCoef(&iir, 30 * kOne, kOne / 2, kOne);
    const double gain = (1 - D(iir.lA1) - D(iir.lA2)) / (D(iir.lB0) + D(iir.lB1) + D(iir.lB2));
    const std::vector<double> coef = {D(iir.lB0) * gain, D(iir.lB1) * gain, D(iir.lB2) * gain, D(iir.lA1), D(iir.lA2)};
    std::vector<double> detX = coef, bvIn = coef;
    std::vector<int32_t> curX, bvOut;
    const std::vector<uint16_t> warm = reference::RenderScene("--cct 2800"), cool = reference::RenderScene("--cct 6500");
    for (int f = 0; f < 60; ++f) {
        int32_t g[3], m[9], dx, dy, cx, cy;
        const int32_t bv = Q(f < 10 ? 3.0 : 9.5);
        a.Frame(f < 10 ? warm : cool, bv, g, m);
        AlAwbGetDetectXy(&a.awb, &dx, &dy);
        AlAwbGetCurrentXy(&a.awb, &cx, &cy);
        detX.push_back(D(dx));
        curX.push_back(cx);
        bvIn.push_back(D(bv));
        bvOut.push_back(AlAwbGetBv(&a.awb));
    }
    std::vector<double> refX = Reference("lfilter", detX), refBv = Reference("lfilter", bvIn);
    ASSERT_EQ(refX.size(), curX.size());
    // Chromaticity runs through the filter in Q16 and Bv in 1/4096: a few rounded
    // products per step over states some 90 times the input.
    for (size_t i = 0; i < curX.size(); ++i) {
        EXPECT_NEAR(D(curX[i]), refX[i], 2e-4) << "frame " << i;
        EXPECT_NEAR(D(bvOut[i]), refBv[i], 2e-3) << "frame " << i;
    }
    EXPECT_EQ(AlAwbGetMapRange(&a.awb), 1u);  // the filtered Bv passed 8.0
}

TEST(AwbCore, GuardsAndSmallSteps) {
    // y at 0.1858: the fixed denominator, a finite colour temperature near the locus'.
    EXPECT_EQ(AlAwbCalcCTemp(21757, 22806) >> 16, 5514);
    int32_t atPole = AlAwbCalcCTemp(Q(0.40), 12176);
    EXPECT_EQ(atPole, AlAwbCalcCTemp(Q(0.40), 0x3000));
    EXPECT_GT(atPole, 0);

    const int32_t cases[][6] = {{Q(2.0), Q(1.0), Q(1.5), Q(2.0), Q(1.0), Q(1.5)},
                                {Q(1.0), Q(0.5), Q(0.8), Q(2.0), Q(1.0), Q(1.6)},
                                {0, Q(1.0), Q(1.2), Q(1.0), Q(1.0), Q(1.0)}};  // no zero divisor
    for (const auto& c : cases) {
        int32_t g[3] = {c[0], c[1], c[2]};
        AlAwbCalcNormalizeGain(g);
        EXPECT_EQ(g[0], c[3]);
        EXPECT_EQ(g[1], c[4]);
        EXPECT_EQ(g[2], c[5]);
    }

    Awb a;
    int32_t table[14 * 33] = {};
    EXPECT_EQ(AlAwbSetColorSource(&a.awb, table, 0), 1u);
    EXPECT_EQ(AlAwbSetColorSource(&a.awb, table, 33), 1u);
    EXPECT_EQ(AlAwbSetColorSource(&a.awb, nullptr, 3), 1u);

    // The gain filter takes the first gains, then moves by at most the step.
    int32_t out[3];
    const int32_t first[3] = {Q(2.0), Q(1.0), Q(1.5)}, next[3] = {Q(1.0), Q(1.0), Q(1.55)};
    AlAwbWbGainLpf_Init(&a.awb);
    AlAwbWbGainLpf_Get(&a.awb, out, first, Q(0.1));
    EXPECT_EQ(out[0], Q(2.0));
    AlAwbWbGainLpf_Get(&a.awb, out, next, Q(0.1));
    EXPECT_EQ(out[0], Q(2.0) - Q(0.1));
    EXPECT_EQ(out[2], Q(1.55));

    // Empty statistics (a black frame) keep the current point.
    Tuning tuning;
    ASSERT_EQ(a.Load(tuning), 0u);
    int32_t g[3], m[9], x0, y0, x1, y1;
    AlAwbGetCurrentXy(&a.awb, &x0, &y0);
    a.Frame(std::vector<uint16_t>(1024, 0), Q(4.0), g, m);
    AlAwbGetCurrentXy(&a.awb, &x1, &y1);
    EXPECT_EQ(x0, x1);
    EXPECT_EQ(y0, y1);
}

TEST(AwbCore, CornerCellAndColourTemperatureTable) {
    // Identity matrix: a block (1000, 1000, 2000) is at (0.25, 0.25), the map's first cell.
    Awb a;
    std::vector<uint8_t> map(ALAWB_WHITE_MAP_BYTES, 0);
    map[0] = 0x33;
    AlAwbSetWhiteMap(&a.awb, map.data());
    const uint16_t line[3] = {1000, 1000, 2000};
    AlAwbSetStatisticsBlockInfo(&a.awb, 1, 1, 1, 1);
    AlAwbResetStatisticsData(&a.awb);
    AlAwbSetBlockLineStatistics(&a.awb, line, 0, nullptr);
    EXPECT_EQ(AlAwbGetWhiteBlockCount(&a.awb, 0), 1u);
    EXPECT_EQ(AlAwbGetWhiteBlockCount(&a.awb, 1), 1u);

    // Table mode: a class-1 point of exactly 2,700 K takes the first locus pair; one
    // past the map's 9,000 K limit takes the upper endpoint.
    Tuning tuning;
    Awb b;
    ASSERT_EQ(b.Load(tuning), 0u);
    AlAwbSetCTempTblMode(&b.awb, 1);
    AlAwbSetTrackingCTemp(&b.awb, 0, Q(0.46), Q(0.41), Q(0.28), Q(0.29));
    std::vector<uint16_t> cool = reference::RenderScene("--cct 10000");
    int32_t g[3], m[9], x, y;
    b.Frame(cool, Q(4.0), g, m);
    AlAwbGetCurrentXy(&b.awb, &x, &y);
    EXPECT_EQ(x, Q(0.28));
    EXPECT_EQ(y, Q(0.29));
}


TEST(AwbReference, CountsRegionsAndEx1ShiftsAsNumpy) {
    Tuning tuning;
    // Skin under 5,000 K is Ex1 class 3 (index 3), foliage Ex2 class 2 (index 8): shifted
    // onto the locus they join map 0's white blocks; index 2 has no blocks here.
    const std::vector<Offset> offsets = {{3, -0.13, -0.04, 0.5}, {8, 0.01, -0.10, 1.0}, {2, 0.5, 0.5, 1.0}};
    const std::vector<int32_t> scale(64, Q(0.5));
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        Awb a;
        ASSERT_EQ(a.Load(tuning), 0u);
        AlAwbSetStatPattern(&a.awb, 5, 11);
        AlAwbSetEx1MapMode(&a.awb, mode);
        AlAwbSetEx1MapOffsetScaleTbl(&a.awb, scale.data());
        for (const Offset& o : offsets) AlAwbSetColorOffset(&a.awb, o.index, Q(o.dx), Q(o.dy), Q(o.factor));
        const std::vector<uint16_t> grid = reference::RenderScene("--cct 5000 --skin --green --vignette 0.2");
        int32_t g[3], m[9];
        a.Frame(grid, Q(4.0), g, m);
        const std::vector<double> ref = RegionsReference(grid, tuning, 5, 11, mode, scale, offsets);
        ASSERT_EQ(ref.size(), 7u + 2 * 54);
        EXPECT_GT(ref[2], 5.0) << "skin blocks in the frame";
        EXPECT_GT(ref[4], 40.0) << "foliage blocks in the frame";
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(AlAwbGetBlockCountEx1(&a.awb, k), ref[k]) << k;
            EXPECT_EQ(AlAwbGetBlockCountEx2(&a.awb, k), ref[3 + k]) << k;
        }
        EXPECT_EQ(AlAwbGetBlockCountEx1(&a.awb, 3), 0u);
        EXPECT_EQ(AlAwbGetBlockCount(&a.awb), ref[6]);
        constexpr double kXy = 2 / 65536.0;
        for (uint32_t map = 0; map < 2; ++map) {
            SCOPED_TRACE(map);
            const double* r = &ref[7 + 54 * map];
            EXPECT_EQ(AlAwbGetWhiteBlockCount(&a.awb, map), r[0]);
            EXPECT_NEAR(D(AlAwbGetMapRatio(&a.awb, map)), r[0] / ref[6], 1 / 65536.0);
            int32_t range[4];
            AlAwbGetXyRange(&a.awb, map, range);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(D(range[k]), r[1 + k], kXy) << "range " << k;
            for (uint32_t region = 0; region < 3; ++region) {
                int32_t x, y;
                AlAwbGetBlockLineXy(&a.awb, map, region, &x, &y);
                EXPECT_NEAR(D(x), r[5 + 2 * region], kXy) << "line region " << region;
                EXPECT_NEAR(D(y), r[6 + 2 * region], kXy) << "line region " << region;
            }
            AlAwbAuxStat aux[18];
            AlAwbCopyAuxStat(&a.awb, aux);
            for (int k = 0; k < 9; ++k) {
                const AlAwbAuxStat& s = aux[9 * map + k];
                EXPECT_NEAR(D(s.lX), r[11 + 4 * k], kXy) << "region " << k;
                EXPECT_NEAR(D(s.lY), r[12 + 4 * k], kXy) << "region " << k;
                EXPECT_NEAR(s.lLuma, r[13 + 4 * k], 1.0) << "region " << k;
                EXPECT_EQ(s.ulCount, r[14 + 4 * k]) << "region " << k;
            }
            int32_t x, y;
            AlAwbGetAuxXy(&a.awb, map, &x, &y);
            EXPECT_NEAR(D(x), r[47], kXy);
            EXPECT_NEAR(D(y), r[48], kXy);
            EXPECT_NEAR(AlAwbGetAuxLargeY(&a.awb, map), r[49], 1.0);
            AlAwbGetTotalStatisticsXy(&a.awb, map, &x, &y);
            EXPECT_NEAR(D(x), r[50], 3 / 65536.0);
            EXPECT_NEAR(D(y), r[51], 3 / 65536.0);
            AlAwbGetTotalStatisticsXy_Ex(&a.awb, map, &x, &y);
            EXPECT_NEAR(D(x), r[52], kXy);
            EXPECT_NEAR(D(y), r[53], kXy);
        }
        if (mode == 1) {
            // The shifted blocks pull map 0's totals away from its own white blocks'.
            int32_t x0, y0, x1, y1;
            AlAwbGetTotalStatisticsXy(&a.awb, 0, &x0, &y0);
            AlAwbGetTotalStatisticsXy_Ex(&a.awb, 0, &x1, &y1);
            EXPECT_GT(std::abs(x0 - x1) + std::abs(y0 - y1), Q(0.002));
        }
    }
}

TEST(AwbCore, ScaledOffsetOfClassTwelveAndRefusedSettings) {
    // One block at (0.375, 0.375) under the identity matrix, whose cell is Ex2 class 3 only.
    Awb a;
    std::vector<uint8_t> map(ALAWB_WHITE_MAP_BYTES, 0);
    map[50 * ALAWB_MAP_COLUMNS + 50] = 0xC0;
    AlAwbSetWhiteMap(&a.awb, map.data());
    AlAwbSetStatisticsBlockInfo(&a.awb, 1, 1, 1, 1);
    std::vector<int32_t> scale(64, kOne);
    scale[(Q(0.375) - Q(0.25)) >> 9] = Q(0.25);
    AlAwbSetEx1MapOffsetScaleTbl(&a.awb, scale.data());
    AlAwbSetColorOffset(&a.awb, 12, Q(0.04), Q(-0.02), kOne);
    AlAwbSetColorOffset(&a.awb, 16, Q(0.5), Q(0.5), kOne);  // no such class: ignored
    const uint16_t line[3] = {30000, 30000, 20000};
    struct Case {
        uint32_t mode;
        double dx, dy;
        uint32_t count;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0.04, -0.02, 1}, Case{2, 0.01, -0.005, 1}}) {
        SCOPED_TRACE(c.mode);
        AlAwbSetEx1MapMode(&a.awb, c.mode);
        AlAwbResetStatisticsData(&a.awb);
        AlAwbSetBlockLineStatistics(&a.awb, line, 0, nullptr);
        AlAwbCopyStatisticsData(&a.awb);
        EXPECT_EQ(AlAwbGetBlockCountEx2(&a.awb, 2), 1u);
        EXPECT_EQ(AlAwbGetDetectBlockCount(&a.awb), c.count);
        EXPECT_EQ(AlAwbGetWhiteBlockCount(&a.awb, 0), 0u);
        int32_t x, y;
        AlAwbGetTotalStatisticsXy(&a.awb, 0, &x, &y);
        if (c.count == 0) continue;
        EXPECT_NEAR(D(x), 0.375 + c.dx, 2 / 65536.0);
        EXPECT_NEAR(D(y), 0.375 + c.dy, 2 / 65536.0);
    }
    // A pattern whose middle starts below its bottom is refused; the thirds stay.
    AlAwbSetStatPattern(&a.awb, 9, 3);
    AlAwbSetEx1MapMode(&a.awb, 0);
    map[50 * ALAWB_MAP_COLUMNS + 50] = 0x03;
    AlAwbSetStatisticsBlockInfo(&a.awb, 1, 3, 3, 3);
    AlAwbResetStatisticsData(&a.awb);
    for (int l = 0; l < 3; ++l) AlAwbSetBlockLineStatistics(&a.awb, line, 0, nullptr);
    for (uint32_t region = 0; region < 3; ++region) {
        int32_t x, y;
        AlAwbGetBlockLineXy(&a.awb, 0, region, &x, &y);
        EXPECT_NEAR(D(x), 0.375, 2 / 65536.0) << region;
    }
    int32_t x = 1, y = 1;
    AlAwbGetBlockLineXy(&a.awb, 0, 3, &x, &y);
    EXPECT_EQ(x, 0);
}


// The white point a plain core (no filters) finds in a frame.
std::pair<int32_t, int32_t> WhitePointOf(const Tuning& tuning, const std::vector<uint16_t>& grid) {
    Awb a;
    EXPECT_EQ(a.Load(tuning), 0u);
    int32_t g[3], m[9], x, y;
    a.Frame(grid, Q(4.0), g, m);
    AlAwbGetCurrentXy(&a.awb, &x, &y);
    return {x, y};
}

double Distance(int32_t x0, int32_t y0, std::pair<int32_t, int32_t> p) {
    return std::hypot(D(x0) - D(p.first), D(y0) - D(p.second));
}

TEST(AwbMovie, HoldsWaitsSettlesAndGlidesOnIlluminantSteps) {
    for (uint32_t n : {0u, 1u, 8u, 16u, 40u, 100u, 255u, 300u})
        EXPECT_NEAR(D(AwbMovieDecay(n, 4)), std::exp2(-double(n) / 16.0), 1e-4) << n;

    Tuning tuning;
    const std::vector<uint16_t> warm = reference::RenderScene("--cct 2800"), cool = reference::RenderScene("--cct 6500");
    const auto warmPoint = WhitePointOf(tuning, warm), coolPoint = WhitePointOf(tuning, cool);
    Awb a;
    ASSERT_EQ(a.Load(tuning), 0u);
    AlAwbSetXyMovieLpfMode(&a.awb, 1);
    AlAwbSetXyMovieLpfSpeed(&a.awb, 1, 0, 2);  // the target is each frame's point; a 2-frame delay
    int32_t g[3], m[9], x, y;
    auto frame = [&](const std::vector<uint16_t>& grid, double bv = 4.0) {
        a.Frame(grid, Q(bv), g, m);
        AlAwbGetCurrentXy(&a.awb, &x, &y);
        return AlAwbGetXyMovieLpfState(&a.awb);
    };
    // The first frame is taken as it is, then the point holds.
    for (int f = 0; f < 5; ++f) EXPECT_EQ(frame(warm), uint32_t{ALAWB_MOVIE_IDLE}) << f;
    EXPECT_EQ(Distance(x, y, warmPoint), 0.0);

    // A step far beyond 0.02: the delay, then a glide along the float model of p.
    EXPECT_EQ(frame(cool), uint32_t{ALAWB_MOVIE_TIMED});
    EXPECT_EQ(frame(cool), uint32_t{ALAWB_MOVIE_TIMED});
    EXPECT_EQ(frame(cool), uint32_t{ALAWB_MOVIE_TIMED});
    EXPECT_EQ(Distance(x, y, warmPoint), 0.0);
    double p = 0;
    int moving = 0;
    for (uint32_t state = ALAWB_MOVIE_MOVING; state == ALAWB_MOVIE_MOVING && moving < 400; ++moving) {
        state = frame(cool);
        const double b = std::exp2(-(moving + 1) / 16.0), c = 0.2 * (1 - 0.5 * (1 - b));
        p = (1 - (1 - p) * b) * c + p * (1 - c);
        const double ex = D(warmPoint.first) + (D(coolPoint.first) - D(warmPoint.first)) * p;
        const double ey = D(warmPoint.second) + (D(coolPoint.second) - D(warmPoint.second)) * p;
        EXPECT_NEAR(D(x), ex, 8 / 65536.0) << "glide frame " << moving;
        EXPECT_NEAR(D(y), ey, 8 / 65536.0) << "glide frame " << moving;
    }
    EXPECT_GT(moving, 20);
    EXPECT_LT(moving, 100);
    EXPECT_LE(Distance(x, y, coolPoint), 786 / 65536.0);
    const int32_t arrivedX = x, arrivedY = y;
    for (int f = 0; f < 40; ++f) EXPECT_EQ(frame(cool), uint32_t{ALAWB_MOVIE_IDLE}) << "arrived, frame " << f;
    EXPECT_EQ(x, arrivedX);
    EXPECT_EQ(y, arrivedY);

    // A drift between the arrival distance and 0.02 waits for the settle frames.
    int32_t near = 0;
    std::vector<uint16_t> drift;
    for (int cct = 6600; cct <= 7500 && drift.empty(); cct += 100) {
        std::vector<uint16_t> grid = reference::RenderScene("--cct " + std::to_string(cct));
        const double d = Distance(x, y, WhitePointOf(tuning, grid));
        if (d > 800 / 65536.0 && d < 0.019) drift = grid, near = cct;
    }
    ASSERT_FALSE(drift.empty());
    SCOPED_TRACE(near);
    for (int f = 0; f < 30; ++f) EXPECT_EQ(frame(drift), uint32_t{ALAWB_MOVIE_SETTLE}) << "settle frame " << f;
    EXPECT_EQ(x, arrivedX);
    EXPECT_EQ(frame(drift), uint32_t{ALAWB_MOVIE_MOVING});
    EXPECT_NE(x, arrivedX);

    // A jump in brightness (Dv above its limit) holds the point for 30 frames whatever the
    // scene does; a map-range change for 40.
    int32_t params[ALAWB_MOVIE_PARAMS] = {4, 13107, 32768, -Q(1.0), Q(1.0), Q(9999.0), 655, 40, 30, 30,
                                          197, 655, 1311, 786, -16384, 1311};
    AlAwbSetXyMovieLpfParams(&a.awb, params);
    struct Change {
        const char* what;
        double dv, bv;
        int frames;
    };
    for (const Change& c : {Change{"Dv", 1.5, 4.0, 30}, Change{"map range", 0.0, 9.5, 40}}) {
        SCOPED_TRACE(c.what);
        AlAwbSetDv(&a.awb, Q(c.dv));
        const int32_t heldX = x;
        for (int f = 0; f < c.frames; ++f) EXPECT_EQ(frame(warm, c.bv), uint32_t{ALAWB_MOVIE_WAIT}) << f;
        EXPECT_EQ(x, heldX);
        EXPECT_EQ(frame(warm, c.bv), uint32_t{ALAWB_MOVIE_TIMED});
        AlAwbSetDv(&a.awb, 0);
    }
    // Words that would stall the glide are refused whole.
    params[1] = 0;
    AlAwbSetXyMovieLpfParams(&a.awb, params);
    for (int f = 0; f < 200 && frame(warm, 9.5) != ALAWB_MOVIE_IDLE; ++f) {
    }
    EXPECT_EQ(AlAwbGetXyMovieLpfState(&a.awb), uint32_t{ALAWB_MOVIE_IDLE});
}

}  // namespace
