// The AWB support corrections: the LED mix and its two classifying lines, the preferred
// cast interpolated over 10000/CCT and faded by Bv, and the 72-byte log by field.
#include <camera3a/AlAwbSup.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "awb_core.h"
#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;

// One in Q16, the fixed-point format of the gains, ratios and chromaticities here.
constexpr int32_t kOne = 0x10000;

// The correction calls below take only `sup`, yet their mixed point and Bv go through `awb`; the
// init call ties the two together. The base is constructed first, so `awb` exists by then.
struct Core : AwbCore {
    AlAwbSup sup{};
    Core() { AlAwbSupInit(&sup, &awb, 0); }
};

// Assembles a little-endian word byte by byte, so any offset works, even the unaligned 50 used
// below. The cast keeps the top byte from being shifted into an int's sign bit.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST(AwbSupLed, MixesTowardTheLedPointByTheClassifyingLines) {
    struct Case {
        const char* what;
        double x, y, ledRatio, mix;  // mix 0: nothing changes
    };
    const Case cases[] = {
        {"between the lines: full strength", 0.35, 0.40, 0.8, 1.0},
        {"below the second line", 0.45, 0.41, 0.8, 0.72},
        {"above 7,500 K", 0.28, 0.29, 0.8, 0.72},
        {"too weak a flash", 0.35, 0.40, 0.04, 0.0},
    };
    // A new core per case keeps one case's mix ratio and mixed point out of the next.
    for (const Case& c : cases) {
        Core core;
        const AlAwbSupStatus st = {1, 1, Q(c.ledRatio), Q(0.32), Q(0.34), 0, 0, 7};
        AlAwbSupSetCorrectStatus(&core.sup, &st);
        EXPECT_EQ(core.sup.ucLedMode, 0) << "mode 7 is no mode";
        int32_t gains[3] = {Q(1.5), kOne, Q(1.8)}, matrix[9] = {};
        AlAwbSupCorrectLed(&core.sup, gains, matrix, Q(c.x), Q(c.y));
        EXPECT_NEAR(D(core.sup.lLedMixRatio), c.mix, 2.0 / 65536) << c.what;
        // With no mix the gains must come back untouched, and there is no mixed point to compare.
        if (c.mix == 0) {
            EXPECT_EQ(gains[0], Q(1.5)) << c.what;
            continue;
        }
        int32_t mx, my;
        AlAwbGetLightMixXy(&core.awb, &mx, &my);
        // The mixed point lies on the straight line from the scene's point to the LED's (0.32,
        // 0.34). At ratio 0.72, x = 0.45 gives 0.45 - 0.13 * 0.72 = 0.3564; at ratio 1 the LED
        // point itself results.
        EXPECT_NEAR(D(mx), c.x + (0.32 - c.x) * c.mix, 3.0 / 65536) << c.what;
        EXPECT_NEAR(D(my), c.y + (0.34 - c.y) * c.mix, 3.0 / 65536) << c.what;
    }
}

TEST(AwbSupPreferCast, InterpolatedOverInverseTemperatureAndFadedByBv) {
    // Limits rise in units of 10000/CCT, so 1.5, 2.0 and 3.0 stand for about 6,667 K, 5,000 K and
    // 3,333 K: later entries are warmer.
    const AlAwbSupPrefer table[3] = {{Q(1.5), {Q(1.10), kOne, Q(0.90)}},
                                     {Q(2.0), {Q(1.00), kOne, Q(1.00)}},
                                     {Q(3.0), {Q(0.90), Q(1.05), Q(1.20)}}};
    struct Case {
        double x, y, bv;
        double fade;  // share of the cast that fades away
    };
    // The first four points cover the table's span and both ends beyond it. The last two share one
    // point and vary Bv over the 5 to 9 fade: (7 - 5) / 4 = 0.5, and 10 is past the end, so the
    // whole cast is gone.
    const Case cases[] = {{0.3127, 0.3290, 0, 0}, {0.3460, 0.3590, 0, 0}, {0.4476, 0.4074, 0, 0},
                          {0.2800, 0.2880, 0, 0}, {0.3805, 0.3768, 7, 0.5}, {0.3805, 0.3768, 10, 1.0}};
    for (const Case& c : cases) {
        Core core;
        AlAwbSupSetPreferCastParam(&core.sup, 3, table, Q(9.0), Q(5.0));  // either order
        AlAwbSetBv(&core.awb, Q(c.bv));
        int32_t gains[3] = {Q(1.6), kOne, Q(1.9)};
        AlAwbSupCorrectPreferCast(&core.sup, Q(c.x), Q(c.y), gains);
        // Uses the library's own colour temperature, so this test checks the interpolation and not
        // that conversion.
        const double m = 10000.0 / D(AlAwbCalcCTemp(Q(c.x), Q(c.y)));
        double want[3];
        for (int k = 0; k < 3; ++k) {
            const double l0 = D(table[0].lLimit), l1 = D(table[1].lLimit), l2 = D(table[2].lLimit);
            const double g0 = D(table[0].alGain[k]), g1 = D(table[1].alGain[k]), g2 = D(table[2].alGain[k]);
            double g = m < l0 ? g0 : m >= l2 ? g2 : m < l1 ? g0 + (g1 - g0) * (m - l0) / (l1 - l0)
                                                           : g1 + (g2 - g1) * (m - l1) / (l2 - l1);
            // Fading pulls each gain toward 1, not toward 0. At m = 2.5 channel 2 interpolates to
            // 1.10, and a fade of 0.5 leaves 1.05.
            g += (1 - g) * c.fade;
            EXPECT_NEAR(D(core.sup.alPreferGain[k]), g, 1e-4) << c.x << " channel " << k;
            want[k] = g * (k == 0 ? 1.6 : k == 1 ? 1.0 : 1.9);
        }
        // The result is scaled so that the smallest gain is 1. Past the last limit the products
        // 1.44, 1.05 and 2.28 become about 1.371, 1 and 2.171.
        const double lo = std::min({want[0], want[1], want[2]});
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(D(gains[k]), want[k] / lo, 2e-4) << c.x << " channel " << k;
    }
    // 64 entries are more than the record holds: nothing changes.
    Core core;
    AlAwbSupSetPreferCastParam(&core.sup, 2, table, 0, 0);
    std::vector<AlAwbSupPrefer> many(64, table[2]);
    // Count, Bv limits and entries all differ from those already stored, so a partial update would
    // show in the checks below.
    AlAwbSupSetPreferCastParam(&core.sup, 64, many.data(), Q(1), Q(2));
    EXPECT_EQ(core.sup.ulPreferNum, 2u);
    EXPECT_EQ(core.sup.lBvHi, 0);
    EXPECT_EQ(core.sup.atPrefer[1].lLimit, table[1].lLimit);
}

TEST(AwbSupLog, SeventyTwoBytesByField) {
    Core core;
    const AlAwbSupStatus st = {1, 3, Q(0.5), Q(0.32), Q(0.34), 0, 0, 2};
    AlAwbSupSetCorrectStatus(&core.sup, &st);
    AlAwbSetBv(&core.awb, Q(6.25));
    AlAwbSetDetectXy(&core.awb, Q(0.3127), Q(0.3290), 0);
    int32_t gains[3] = {Q(1.5), kOne, Q(1.8)}, matrix[9];
    AlAwbSupCorrectLed(&core.sup, gains, matrix, Q(0.35), Q(0.40));
    // Marks the last gain for the log check. No preferred cast is applied in this test, so the
    // first gain, at offset 60, must still be one.
    core.sup.alPreferGain[2] = Q(1.25);
    uint8_t log[ALAWBSUP_LOG_BYTES + 4];
    std::memset(log, 0xEE, sizeof log);
    AlAwbSupGetLog(&core.sup, log);
    EXPECT_EQ(std::memcmp(log, "BWLA", 4), 0);
    int32_t x, y;
    AlAwbGetDetectXy(&core.awb, &x, &y);
    // Both coordinates are below one, so each Q16 value fits in 16 bits and the pair shares a
    // word, x in the high half.
    EXPECT_EQ(Word(log + 4), static_cast<uint32_t>(x) << 16 | (static_cast<uint32_t>(y) & 0xFFFF));
    EXPECT_EQ(Word(log + 12), static_cast<uint32_t>(Q(6.25)));
    EXPECT_EQ(Word(log + 16) & 0xFF, 1u) << "face status";
    AlAwbGetLightMixXy(&core.awb, &x, &y);
    EXPECT_EQ(Word(log + 20), static_cast<uint32_t>(x) << 16 | (static_cast<uint32_t>(y) & 0xFFFF));
    EXPECT_EQ(Word(log + 28), 2u << 8 | 3u) << "LED mode and status";
    EXPECT_EQ(Word(log + 32), static_cast<uint32_t>(Q(0.5)));
    EXPECT_EQ(Word(log + 36), static_cast<uint32_t>(core.sup.lLedMixRatio));
    // No frame has been counted, so the skin and green bytes at 52 and 53 are zero.
    EXPECT_EQ(Word(log + 52), 0u);
    EXPECT_EQ(Word(log + 60), static_cast<uint32_t>(kOne));
    EXPECT_EQ(Word(log + 68), static_cast<uint32_t>(Q(1.25)));
    EXPECT_EQ(log[ALAWBSUP_LOG_BYTES], 0xEE) << "nothing written past the log";
}


TEST(AwbSupColourCast, ScoresFromSkinGreenAndWhiteCountsAndTheFaceMix) {
    Tuning tuning;
    const std::vector<uint16_t> portrait = reference::RenderScene("--cct 4500 --portrait --green");
    const std::vector<uint16_t> chart = reference::RenderScene("--cct 4500 --green --skin");
    struct Case {
        const char* what;
        const std::vector<uint16_t>& grid;
        double bv;
        uint32_t face;
        bool scored, faceMix;
    };
    // The score and the face mix are gated separately: a dark frame or map range 1 stops the
    // scores but still allows the mix.
    const Case cases[] = {
        {"a face in a portrait", portrait, 1.0, 1, true, true},
        {"no face", portrait, 1.0, 0, true, false},
        {"bright: Bv held to 2.5", portrait, 4.5, 1, true, true},
        {"too dark to score", portrait, -2.0, 1, false, true},
        {"map range 1", portrait, 9.5, 1, false, true},
        {"many white blocks", chart, 1.0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The map range has hysteresis, so reusing one core would let the Bv 9.5 case influence
        // the next.
        Awb a;
        ASSERT_EQ(a.Load(tuning), 0u);
        AlAwbSup sup;
        AlAwbSupInit(&sup, &a.awb, 0);
        const AlAwbSupStatus st = {c.face, 0, 0, 0, 0, 0, 0, 0};
        AlAwbSupSetCorrectStatus(&sup, &st);
        int32_t g0[3], m0[9], g[3], m[9];
        // The frame must run first: the correction works from its block counts, Bv and current
        // point.
        a.Frame(c.grid, Q(c.bv), g0, m0);
        AlAwbSupCorrectColorCast(&sup, 0, g, m);

        const std::vector<double> ref = RegionsReference(c.grid, tuning, 5, 11, 0, std::vector<int32_t>(64, 0), {});
        ASSERT_EQ(ref.size(), 115u);
        // The reference holds three Ex1 counts, three Ex2 counts and the block total, then 54
        // values per map, each set led by its white count. Hence `k` is map 0's white count and
        // `w` map 1's.
        const double skin = ref[0] + ref[2], green = ref[4], k = ref[7], w = ref[7 + 54];
        EXPECT_EQ(sup.ulSkin, skin);
        EXPECT_EQ(sup.ulGreen, green);
        const double bv = std::min(c.bv, 2.5);
        const bool scored = AlAwbGetMapRange(&a.awb) == 0 && c.bv >= -1.2 && w > 2;
        EXPECT_EQ(scored, c.scored);
        // 0.0976 Bv - 9.923 s/128 - 5.186 w/128 + 4.557 and 2.0 Bv - w + 3.8, with the
        // coefficients as their Q16 words.
        const double s1 = scored && skin >= 3 ? D(6396) * bv - D(650327) * skin / 128 - D(339836) * w / 128 + D(298654) : 0;
        // Bv is capped at 2.5 here, though the gate above tests the raw value. With Bv 4.5 and w =
        // 3 the score is 5 - 3 + 3.8 = 5.8; 13 green blocks still give 0.
        const double s2 = scored && green > 13 ? 2.0 * bv - w + D(249036) : 0;
        EXPECT_NEAR(D(sup.alCastScore[0]), s1, 4e-4);
        EXPECT_NEAR(D(sup.alCastScore[1]), s2, 4e-4);
        // Makes sure the scored scenes clear both count thresholds; otherwise the comparisons
        // above could pass on zeros.
        if (c.scored) {
            EXPECT_GE(skin, 3);
            EXPECT_GT(green, 13);
        }

        int32_t cx, cy, mx, my;
        AlAwbGetCurrentXy(&a.awb, &cx, &cy);
        AlAwbGetLightMixXy(&a.awb, &mx, &my);
        EXPECT_EQ(k <= 50 && c.face != 0 && cx >= 21784, c.faceMix);
        // Fewer white blocks mean a stronger pull toward the fixed point, up to one half: k = 50
        // gives 0, 40 gives 0.2, and 25 or fewer gives 0.5.
        const double ratio = c.faceMix ? std::min(1 - 0.02 * k, 0.5) : 0.0;
        EXPECT_NEAR(D(sup.lCastMixRatio), ratio, 2 / 65536.0);
        EXPECT_NEAR(D(mx), ratio * D(21784) + (1 - ratio) * D(cx), 2 / 65536.0);
        EXPECT_NEAR(D(my), ratio * D(22767) + (1 - ratio) * D(cy), 2 / 65536.0);
        if (!c.faceMix) {
            EXPECT_EQ(std::vector<int32_t>(g, g + 3), std::vector<int32_t>(g0, g0 + 3));
        }

        uint8_t log[ALAWBSUP_LOG_BYTES];
        AlAwbSupGetLog(&sup, log);
        EXPECT_NEAR(Word(log + 24) >> 16, ref[7 + 49], 1.0);
        EXPECT_NEAR(Word(log + 24) & 0xFFFF, ref[7 + 54 + 49], 1.0);
        EXPECT_EQ(static_cast<int32_t>(Word(log + 40)), sup.alCastScore[0]);
        EXPECT_EQ(static_cast<int32_t>(Word(log + 44)), sup.alCastScore[1]);
        // In the log test this word held the LED mix ratio; here, with LED status and mode 0, it
        // holds the cast mix ratio.
        EXPECT_EQ(Word(log + 36), static_cast<uint32_t>(sup.lCastMixRatio));
        EXPECT_EQ(Word(log + 50) & 0xFFFF, ref[3] + ref[4] + ref[5]);
        // Each count has a single byte, skin at 52 and green at 53, so it saturates at 255 instead
        // of spilling into its neighbour.
        EXPECT_EQ(Word(log + 50) >> 16, std::min(green, 255.0) * 256 + std::min(skin, 255.0));
    }
}

}  // namespace
