// The AWB core against numpy over charts rendered under 2,800 to 6,500 K with tuning
// the project's writer builds for the model sensor: the white-block mean, the gains
// interpolated through their reciprocals, neutral grey patches; the scrambled tuning;
// the map-range hysteresis; the xy and Bv low-passes against scipy; the guards.
#include <camera3a/AlAwb.h>
#include <gtest/gtest.h>
#include <platform/test_support.h>

#include <cstring>
#include <string>
#include <vector>

#include "awb_core.h"
#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

constexpr int32_t kOne = 0x10000;

template <class T>
std::vector<T> Load(const std::string& path) {
    testsupport::Bytes b = testsupport::ReadFile(path);
    EXPECT_FALSE(b.empty()) << path;
    std::vector<T> v(b.size() / sizeof(T));
    std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

// The tuning of the model sensor, as camera3a/tools/tuning_writer.py writes it.
struct Tuning {
    testsupport::ScratchDir dir;
    std::vector<int32_t> xyz, sources, xweight;
    std::vector<uint32_t> keys;
    std::vector<uint8_t> whiteMap, ctemp;
    explicit Tuning(const std::string& ext = "bin") {
        reference::RunPython("camera3a/tools/tuning_writer.py", dir.path(), {});
        xyz = Load<int32_t>(dir.Path("xyz." + ext));
        sources = Load<int32_t>(dir.Path("sources." + ext));
        xweight = Load<int32_t>(dir.Path("xweight." + ext));
        whiteMap = Load<uint8_t>(dir.Path("white_map." + ext));
        ctemp = Load<uint8_t>(dir.Path("ctemp." + ext));
        keys = Load<uint32_t>(dir.Path("keys.bin"));
    }
};

struct Awb : AwbCore {
    uint32_t Load(const Tuning& t, bool scrambled = false) {
        if (scrambled) alAwbWrite(&awb, t.keys.data());
        AlAwbSetRGB2XYZMatrix(&awb, t.xyz.data());
        AlAwbSetWhiteMap(&awb, t.whiteMap.data());
        AlAwbSetCTempTbl(&awb, t.ctemp.data());
        AlAwbSetXCoordinateTbl(&awb, t.xweight.data());
        return AlAwbSetColorSource(&awb, t.sources.data(), static_cast<uint32_t>(t.sources.size() / 14));
    }
    // One frame of the statistics unit, line by line, then the main step.
    void Frame(const std::vector<uint16_t>& grid, int32_t bv, int32_t* gains, int32_t* matrix) {
        AlAwbResetStatisticsData(&awb);
        for (int l = 0; l < 16; ++l) {
            uint16_t line[48];
            for (int c = 0; c < 3; ++c)
                for (int b = 0; b < 16; ++b) line[c * 16 + b] = grid[c * 256 + l * 16 + b];
            AlAwbSetBlockLineStatistics(&awb, line, 0, nullptr);
        }
        AlAwbCopyStatisticsData(&awb);
        AlAwbSetBv(&awb, bv);
        AlAwbMain(&awb, gains, matrix);
    }
};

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

}  // namespace
