// The unit adjustment: the P gain and its thresholds, CP1 against numpy's two-point
// similarity transform, CP2 against numpy.linalg.solve with its polar judgement and the
// 360-degree wrap, and the singular cases.
#include <camera3a/AlLineAdj.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

constexpr int32_t kOne = 0x10000;

TEST(LineAdjPGain, RatiosToTheGoldenSampleAndTheirThresholds) {
    const int32_t golden[4] = {Q(400), Q(800), Q(820), Q(300)};
    AlLineAdjPGainTarget(golden);
    AlLineAdjPGainThreshold(Q(1.05), Q(0.95));
    int32_t out[4];
    EXPECT_EQ(AlLineAdjPGainExec(out, golden), 1u);  // the golden sample itself
    EXPECT_NEAR(D(out[0]), 1.0, 2.0 / 65536);
    EXPECT_NEAR(D(out[3]), 1.0, 2.0 / 65536);
    EXPECT_EQ(out[1], kOne);
    EXPECT_EQ(out[2], kOne);
    struct Case {
        double r, b;
        uint32_t pass;
    };
    const Case cases[] = {{1.04, 0.96, 1}, {1.06, 1.0, 0}, {1.0, 0.94, 0}};
    for (const Case& c : cases) {
        const int32_t unit[4] = {Q(400 * c.r), Q(800), Q(820), Q(300 * c.b)};
        EXPECT_EQ(AlLineAdjPGainExec(out, unit), c.pass) << c.r << ", " << c.b;
        EXPECT_NEAR(D(out[0]), c.r, 1e-4);
        EXPECT_NEAR(D(out[3]), c.b, 1e-4);
    }
    const int32_t dark[4] = {Q(400), 0, 0, Q(300)};  // no green: no division, a failure
    EXPECT_EQ(AlLineAdjPGainExec(out, dark), 0u);
    EXPECT_EQ(out[0], kOne);
}

TEST(LineAdjCp1, TwoPointSimilarityAsNumpy) {
    const int32_t xyz[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};  // xy = (R, G) / (R + G + B)
    const double target[4] = {0.31, 0.33, 0.45, 0.41};
    const double box[4] = {0.30, 0.32, 0.46, 0.40}, ref[4] = {0.305, 0.318, 0.458, 0.404};
    int32_t qt[4], qb[4], qr[4];
    for (int i = 0; i < 4; ++i) qt[i] = Q(target[i]), qb[i] = Q(box[i]), qr[i] = Q(ref[i]);
    AlLineAdjCP1Target(qt, xyz);
    AlLineAdjCP1SetPBoxValue(qr, qb);
    AlLineAdjCP1Threshold(Q(0.6), Q(0.2));
    const int32_t rgb1[3] = {Q(0.32), Q(0.33), Q(0.35)}, rgb2[3] = {Q(0.44), Q(0.42), Q(0.14)};
    int32_t m[9], inv[9], out[4];
    ASSERT_EQ(AlLineAdjCP1Exec(m, inv, out, rgb1, rgb2), 1u);
    std::vector<double> in(target, target + 4);
    in.insert(in.end(), box, box + 4);
    in.insert(in.end(), ref, ref + 4);
    for (const int32_t* rgb : {rgb1, rgb2}) {
        const double sum = D(rgb[0]) + D(rgb[1]) + D(rgb[2]);
        in.push_back(D(rgb[0]) / sum);
        in.push_back(D(rgb[1]) / sum);
    }
    std::vector<double> want = Reference("cp1", in);
    ASSERT_EQ(want.size(), 18u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(D(m[i]), want[i], 3e-4) << "matrix " << i;
        EXPECT_NEAR(D(inv[i]), want[9 + i], 3e-3) << "inverse " << i;
    }
    // The transformed points: the measured ones under the result matrix.
    for (int k = 0; k < 2; ++k) {
        const double mx = in[12 + 2 * k], my = in[13 + 2 * k];
        EXPECT_NEAR(D(out[2 * k]), want[0] * mx + want[1] * my + want[2], 3e-4);
        EXPECT_NEAR(D(out[2 * k + 1]), want[3] * mx + want[4] * my + want[5], 3e-4);
    }
    // Outside the window, or two measurements on one point: refused.
    const int32_t blue[3] = {Q(0.1), Q(0.1), Q(0.8)};
    EXPECT_EQ(AlLineAdjCP1Exec(m, inv, out, rgb1, blue), 0u);
    EXPECT_EQ(AlLineAdjCP1Exec(m, inv, out, rgb1, rgb1), 0u);
    const int32_t black[3] = {0, 0, 0};
    EXPECT_EQ(AlLineAdjCP1Exec(m, inv, out, black, rgb2), 0u);
}

struct Cp2Fixture {
    std::vector<double> ref, unit, weights;
    Cp2Fixture() {
        // Seven patches: red, green, blue, grey, yellow, cyan, skin; the unit sees them
        // through a slightly different set of channel responses.
        ref = {0.60, 0.20, 0.15, 0.15, 0.55, 0.20, 0.10, 0.20, 0.60, 0.40, 0.40, 0.40,
               0.65, 0.60, 0.15, 0.15, 0.50, 0.60, 0.55, 0.42, 0.33};
        const double mix[9] = {0.92, 0.06, 0.02, 0.05, 0.90, 0.05, 0.01, 0.07, 0.93};
        for (int p = 0; p < 7; ++p)
            for (int c = 0; c < 3; ++c)
                unit.push_back(mix[c * 3] * ref[p * 3] + mix[c * 3 + 1] * ref[p * 3 + 1] + mix[c * 3 + 2] * ref[p * 3 + 2]);
        weights = {1.0, 1.0, 1.0, 2.0, 0.5, 0.5, 1.5};
    }
    std::vector<int32_t> Q21(const std::vector<double>& v) const {
        std::vector<int32_t> q;
        for (double d : v) q.push_back(Q(d));
        return q;
    }
};

TEST(LineAdjCp2, WeightedMatrixAndPolarJudgementAsNumpy) {
    Cp2Fixture f;
    const std::vector<int32_t> ref = f.Q21(f.ref), unit = f.Q21(f.unit), w = f.Q21(f.weights);
    AlLineAdjCP2Target(ref.data(), w.data());
    std::vector<double> in = f.ref;
    in.insert(in.end(), f.unit.begin(), f.unit.end());
    in.insert(in.end(), f.weights.begin(), f.weights.end());
    std::vector<double> want = Reference("cp2", in);
    ASSERT_EQ(want.size(), 9u + 14u);
    // Windows on numpy's answers: patch 0 exact, patch 1 off in angle across 0/360,
    // patch 2 off in radius, patch 3 (grey, no hue) a wide window judged by distance.
    AlLineAdjJudge win[7];
    for (int p = 0; p < 7; ++p) win[p] = {Q(want[9 + 2 * p]), Q(want[10 + 2 * p]), Q(0.01), Q(2.0)};
    win[1].lAngle = Q(want[12] - 358.0);  // 2 degrees away, a turn below
    win[1].lAngleTol = Q(3.0);
    win[2].lRadius += Q(0.02);
    win[3] = {Q(want[15] + 0.005), Q(want[16]), Q(0.01), Q(180.0)};
    AlLineAdjSetCP2JudgeFrames(win);
    int32_t m[9], polar[14];
    const int32_t failed = AlLineAdjCP2Exec(m, polar, unit.data());
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(D(m[i]), want[i], 2e-3) << "matrix " << i;
    for (int p = 0; p < 7; ++p) {
        EXPECT_NEAR(D(polar[2 * p]), want[9 + 2 * p], 2e-3) << "radius " << p;
        if (want[9 + 2 * p] > 0.02) {  // a hue angle is only meaningful away from grey
            EXPECT_NEAR(std::remainder(D(polar[2 * p + 1]) - want[10 + 2 * p], 360.0), 0.0, 0.5) << "angle " << p;
        }
    }
    EXPECT_EQ(failed, 1 << (6 - 2)) << "only patch 2 is outside its window";
}

TEST(LineAdjCp2, SingularFitsAnswerMinusOne) {
    Cp2Fixture f;
    // All patches grey: the responses span one direction only.
    std::vector<double> grey;
    for (int p = 0; p < 7; ++p) grey.insert(grey.end(), {0.3 + 0.05 * p, 0.3 + 0.05 * p, 0.3 + 0.05 * p});
    const std::vector<int32_t> ref = f.Q21(f.ref), g = f.Q21(grey), w = f.Q21(f.weights);
    AlLineAdjCP2Target(ref.data(), w.data());
    int32_t m[9], polar[14];
    EXPECT_EQ(AlLineAdjCP2Exec(m, polar, g.data()), -1);
    std::vector<int32_t> zero(21, 0);  // nothing to normalise on
    EXPECT_EQ(AlLineAdjCP2Exec(m, polar, zero.data()), -1);
    const std::vector<int32_t> none(7, 0);  // no weights: nothing to fit
    AlLineAdjCP2Target(ref.data(), none.data());
    const std::vector<int32_t> unit = f.Q21(f.unit);
    EXPECT_EQ(AlLineAdjCP2Exec(m, polar, unit.data()), -1);
}

TEST(LineAdjPolar, QuadrantsAndWrap) {
    struct Case {
        double a, b, radius, degrees;
    };
    const Case cases[] = {{0.1, 0.0, 0.1, 0.0},   {0.1, 0.1, 0.1414214, 45.0}, {-0.1, 0.1, 0.1414214, 135.0},
                          {-0.1, -0.1, 0.1414214, 225.0}, {0.1, -0.1, 0.1414214, 315.0}, {0.0, -0.2, 0.2, 270.0}};
    for (const Case& c : cases) {
        int32_t r, d;
        AlLineAdjPolar(Q(c.a), Q(c.b), &r, &d);
        EXPECT_NEAR(D(r), c.radius, 2e-5) << c.a << ", " << c.b;
        EXPECT_NEAR(D(d), c.degrees, 0.05) << c.a << ", " << c.b;
    }
}

}  // namespace
