// librmsvolume through its exported C functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "rmsvolume.h"

namespace {

TEST(RmsGainTable, RowsFollowTheDecibelRuleAndKeepTheDeviceRows) {
    for (int i = 0; i < QZRMS_VOLCOMP_TABLE_ROWS; ++i) {
        const auto row = QZRMS_VOLCOMP_LOOKUP_TABLE_PLUS[i];
        EXPECT_EQ(row.shift, 15 - i / 6) << "row " << i;
        const double ideal = std::pow(10.0, (i + 1) / 20.0) * std::ldexp(1.0, row.shift);
        EXPECT_LE(std::fabs(row.multiplier - ideal), 1.0) << "row " << i;
        EXPECT_GE(row.multiplier, 35989);
        EXPECT_LE(row.multiplier, 65380);
    }
    const struct { int row, multiplier; } device[] = {
        {0, 36766}, {5, 65380}, {6, 36679}, {19, 40960}, {39, 51200}, {59, 64000}};
    for (const auto& d : device) EXPECT_EQ(QZRMS_VOLCOMP_LOOKUP_TABLE_PLUS[d.row].multiplier, d.multiplier);
}

TEST(RmsMapper, CurvesSelectRows) {
    const struct { int volume, max, curve, row; } cases[] = {
        {14, 15, 2, 1},  {1, 15, 4, 55}, {15, 15, 1, -1}, {16, 15, 3, -1}, {60, 15, 0, -1},
        {1, 15, 0, 0},   {59, 15, 0, 58}, {0, 15, 2, -1}, {5, 15, 5, -1},  {5, 15, -1, -1},
        // A caller's scale that would reach past the table's last row has no row.
        {1, 100, 4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZRMS_VOLCOMP_VolumeIndexMapper(c.volume, c.max, c.curve), c.row)
            << c.volume << "/" << c.max << " curve " << c.curve;
}

TEST(RmsProcess, ScalesFloorsAndSaturates) {
    const struct { int volume, max, curve; short in, out; int result; } cases[] = {
        {14, 15, 2, 1000, 1258, 1},      // +2 dB
        {1, 15, 0, -1, -2, 1},           // the shift floors toward minus infinity
        {1, 15, 0, 1000, 1122, 1},       // +1 dB
        {10, 15, 2, 32767, 32767, 1},    // +10 dB clips at the top
        {10, 15, 2, -32768, -32768, 1},  // and at the bottom
        {15, 15, 1, 1000, 1000, 0},      // volume at the maximum: no row
        {60, 15, 0, 1000, 1000, 0},
        {14, 14, 2, 1000, 1000, 0},      // another volume scale is left alone
        {-1, 15, 0, 1000, 1000, 0},
    };
    for (const auto& c : cases) {
        short pcm[3] = {c.in, c.in, c.in};
        EXPECT_EQ(QZRMS_VOLCOMP_Process(pcm, 2, c.volume, c.max, c.curve), c.result);
        EXPECT_EQ(pcm[0], c.out) << c.volume << "/" << c.max << " curve " << c.curve << " in " << c.in;
        EXPECT_EQ(pcm[1], c.out);
        EXPECT_EQ(pcm[2], c.in) << "past the count";
    }
    EXPECT_EQ(QZRMS_VOLCOMP_Process(nullptr, 2, 14, 15, 2), 0);
    short one = 1000;
    EXPECT_EQ(QZRMS_VOLCOMP_Process(&one, -1, 14, 15, 2), 0);
    EXPECT_EQ(QZRMS_VOLCOMP_Check(&one, 0, 0, 15), 1);
}

TEST(RmsTransition, WeightsFallFromOneToTheLastStep) {
    std::vector<short> ones(8, 16384), zeros(8, 0), out(8, 7);
    // from at 1.0 shows the weights of from, to at 1.0 those of to.
    EXPECT_EQ(QZRMS_VOLCOMP_Transition(out.data(), ones.data(), zeros.data(), 4, 1), 0);
    EXPECT_EQ(out, (std::vector<short>{16384, 12288, 8192, 4096, 7, 7, 7, 7}));
    EXPECT_EQ(QZRMS_VOLCOMP_Transition(out.data(), zeros.data(), ones.data(), 4, 1), 0);
    EXPECT_EQ(out, (std::vector<short>{0, 4096, 8192, 12288, 7, 7, 7, 7}));
    // Both samples of a stereo frame share the frame's weight.
    EXPECT_EQ(QZRMS_VOLCOMP_Transition(out.data(), ones.data(), zeros.data(), 4, 2), 0);
    EXPECT_EQ(out, (std::vector<short>{16384, 16384, 12288, 12288, 8192, 8192, 4096, 4096}));
    // A count that does not divide 16384 stops short of zero.
    EXPECT_EQ(QZRMS_VOLCOMP_Transition(out.data(), ones.data(), zeros.data(), 3, 1), 16384 - 3 * 5461);
    // Nothing to do: no division, the output untouched.
    std::vector<short> untouched(8, 7);
    for (int count : {0, -4}) EXPECT_EQ(QZRMS_VOLCOMP_Transition(untouched.data(), ones.data(), zeros.data(), count, 1), 16384);
    EXPECT_EQ(QZRMS_VOLCOMP_Transition(untouched.data(), ones.data(), zeros.data(), 4, 3), 16384);
    EXPECT_EQ(untouched, std::vector<short>(8, 7));
}

std::vector<short> Ramped(const testsupport::ScratchDir& dir, int count, float g0, float g1,
                          std::vector<short>* x) {
    const std::string path = dir.Path("ramp.raw");
    const std::string script = std::string(std::getenv("SOURCE_DIR")) + "/audiofx/rmsvolume/tests/ramp.py";
    const std::string cmd = "/usr/bin/python3 " + script + " " + path + " " + std::to_string(count) + " " +
                            std::to_string(g0) + " " + std::to_string(g1) + " 7";
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    const testsupport::Bytes bytes = testsupport::ReadFile(path);
    EXPECT_EQ(bytes.size(), 4u * count);
    std::vector<short> all(bytes.size() / 2);
    std::memcpy(all.data(), bytes.data(), all.size() * 2);
    x->assign(all.begin(), all.begin() + all.size() / 2);
    return {all.begin() + all.size() / 2, all.end()};
}

TEST(RmsAntiRamp, UndoesARampMadeByNumpy) {
    testsupport::ScratchDir dir;
    const struct { int count; float g0, g1; } cases[] = {{4800, 0.5f, 1.0f}, {960, 1.0f, 0.25f}, {4801, 0.5f, 1.0f}};
    for (const auto& c : cases) {
        std::vector<short> x;
        std::vector<short> pcm = Ramped(dir, c.count, c.g0, c.g1, &x);
        const std::vector<short> before = pcm;
        ASSERT_EQ(QZRMS_VOLCOMP_AntiRamp(pcm.data(), c.count, c.g0, c.g1), 1);
        const int frames = c.count / 2;
        for (int j = 0; j < 2 * frames; ++j) {
            const double gk = c.g0 + (j / 2 + 1) * double(c.g1 - c.g0) / frames;
            // The ramped input was rounded: its half unit comes out scaled by g1 / gk.
            EXPECT_LE(std::fabs(pcm[j] - x[j] * double(c.g1)), 1.0 + c.g1 / (2 * gk))
                << "count " << c.count << " sample " << j;
        }
        if (c.count % 2) {
            EXPECT_EQ(pcm.back(), before.back()) << "a lone sample has no frame gain";
        }
    }
}

TEST(RmsAntiRamp, LeavesWhatItCannotRescale) {
    std::vector<short> pcm = {1000, -1000, 2000, -2000};
    const std::vector<short> before = pcm;
    EXPECT_EQ(QZRMS_VOLCOMP_AntiRamp(pcm.data(), 4, 0.8f, 0.8f), 0);
    EXPECT_EQ(QZRMS_VOLCOMP_AntiRamp(pcm.data(), 1, 0.5f, 1.0f), 0);
    EXPECT_EQ(QZRMS_VOLCOMP_AntiRamp(pcm.data(), 0, 0.5f, 1.0f), 0);
    EXPECT_EQ(pcm, before);
    // Rescaling beyond 16 bits clips instead of wrapping into the other sign.
    std::vector<short> loud = {30000, -30000, 30000, -30000};
    EXPECT_EQ(QZRMS_VOLCOMP_AntiRamp(loud.data(), 4, 1.0f, 4.0f), 1);
    EXPECT_EQ(loud, (std::vector<short>{32767, -32768, 30000, -30000}));
    // A frame that was scaled by zero has nothing to rescale.
    std::vector<short> silent = {0, 0, 5, 5};
    EXPECT_EQ(QZRMS_VOLCOMP_AntiRamp(silent.data(), 4, -1.0f, 1.0f), 1);
    EXPECT_EQ(silent[0], 0);
}

}  // namespace
