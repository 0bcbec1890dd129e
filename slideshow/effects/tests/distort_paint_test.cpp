// The distortion and paint effects' own cases: frames left as they are, the mosaic's
// neighbour pixel, the lens carrying on across runs, the painting's canvas and column 0,
// the glare's band, the wave's step, the lake's opaque reflection, drops on even frames
// from still water, and stains too small to draw.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using effecttest::EffectRun;
using effecttest::Filled;
using effecttest::Patterned;
using effecttest::Pixels;
using effecttest::RenderScreen;
using effecttest::ScreenFrame;

TEST(DistortPaint, FramesLeftAsTheyAre) {
    CKrvGrpBitmap pattern = Patterned(40, 24);
    std::vector<unsigned int> plain = Pixels(pattern);
    struct Case {
        const char* id;
        int p;
    } cases[] = {
        {"E000000080", 0},   // blocks of 0
        {"E000000170", 50},  // fill 0, the band past the right edge
        {"E000000260", 0},   // reflection at opacity 0
        {"EKPJ000210", 1},   // still water, no drop on an odd frame
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenFrame(c.id, c.p, pattern), plain) << c.id << " p " << c.p;
}

TEST(DistortPaint, MosaicOfOneTakesTheLowerRightNeighbour) {
    const int w = 6, h = 4;
    CKrvGrpBitmap pattern = Patterned(w, h);
    for (int p : {1, 99}) {
        std::vector<unsigned int> frame = ScreenFrame("E000000080", p, pattern);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(frame[row * w + x], pattern.GetPixel(std::min(x + 1, w - 1), std::max(row - 1, 0))) << x << "," << row;
    }
}

TEST(DistortPaint, LensCarriesOnAcrossRunsAndBouncesWithinThePicture) {
    const int w = 120, h = 80;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern);
    // The first column the lens changes, one frame after another.
    auto leftEdge = [&](const std::vector<unsigned int>& frame) {
        int left = w;
        for (int i = 0; i < w * h; ++i)
            if (frame[i] != plain[i]) left = std::min(left, i % w);
        return left;
    };
    // Every frame moves the lens 8 columns; it turns at the picture's sides.
    EffectRun a("E000000090", w, h);
    std::vector<int> edges;
    for (int p = 0; p < 40; ++p) edges.push_back(leftEdge(a.Frame(p, pattern)));
    int turns = 0;
    for (size_t i = 1; i < edges.size(); ++i) {
        int step = edges[i] - edges[i - 1];
        EXPECT_TRUE(step == 8 || step == -8) << i << ": " << step;
        if (i > 1 && step != edges[i - 1] - edges[i - 2]) ++turns;
    }
    EXPECT_GT(turns, 1);
    // A restart carries on from where the last run left the lens.
    int before = edges.back();
    EXPECT_EQ(std::abs(leftEdge(a.Frame(0, pattern)) - before), 8);
}

TEST(DistortPaint, PaintingStartsOnTheFrameAndCarriesOnOverItsCanvas) {
    // On one colour the first fill covers everything but column 0, which only a start
    // point there can take; later frames paint over that result, not the new picture.
    const int w = 20, h = 10;
    const unsigned int grey = 0xFF606060u, other = 0xFF00FF00u;
    uint32_t s = 10;
    auto next = [&s] { return s = s * 1103515245u + 12345u; };
    uint32_t s1 = next(), s2 = next(), s3 = next();
    unsigned int colour = 0xFF000000u | (s3 % 255) << 16 | (s2 % 255) << 8 | s1 % 255;
    int x = static_cast<int>(next() % w);
    ASSERT_NE(x, 0) << "the generator's first start point is assumed off column 0";
    EffectRun run("E000000150", w, h);
    std::vector<unsigned int> first = run.Frame(0, Filled(w, h, grey));
    unsigned int painted = CKrvGrpBitmap::BlendPixel(colour, grey, 100);
    int twice = 0;
    for (int row = 0; row < h; ++row)
        for (int c = 0; c < w; ++c) {
            unsigned int v = first[row * w + c];
            if (c == 0) {
                EXPECT_EQ(v, grey) << row;
            } else if (v != painted) {
                ++twice;
                EXPECT_EQ(v, CKrvGrpBitmap::BlendPixel(colour, painted, 100));
            }
        }
    EXPECT_GE(twice, 1);  // a fill's start pixel is blended twice
    std::vector<unsigned int> second = run.Frame(1, Filled(w, h, other));
    EXPECT_EQ(std::count(second.begin(), second.end(), other), 0);
    int changed = 0;
    for (int i = 0; i < w * h; ++i) changed += i % w != 0 && second[i] != first[i];
    EXPECT_LE(changed, 1);  // marked pixels are never painted again, the start point is
}

TEST(DistortPaint, PaintingFillsALargePictureOnItsOwnStack) {
    const int w = 1920, h = 1080;
    std::vector<unsigned int> frame = ScreenFrame("E000000150", 0, Filled(w, h, 0xFF606060u));
    int untouched = 0;
    for (int i = 0; i < w * h; ++i) untouched += i % w != 0 && frame[i] == 0xFF606060u;
    EXPECT_EQ(untouched, 0);
}

TEST(DistortPaint, GlareBandStartsAtColumnZero) {
    // p = 0: fill 0 and the band of 8 (len 1) from column 0 in the top line, +128 but
    // for its seventh byte; the next line's band starts one column further left.
    const int w = 40, h = 6;
    const unsigned int grey = 0xFF202020u, lit = 0xFFA0A0A0u;
    std::vector<unsigned int> frame = ScreenFrame("E000000170", 0, Filled(w, h, grey));
    auto line = [&](int i) { return std::vector<unsigned int>(frame.begin() + (h - 1 - i) * w, frame.begin() + (h - i) * w); };
    std::vector<unsigned int> top(w, grey), second(w, grey);
    for (int x = 0; x < 8; ++x) top[x] = x == 6 ? grey : lit;
    for (int x = 0; x < 7; ++x) second[x] = x == 5 ? grey : lit;
    EXPECT_EQ(line(0), top);
    EXPECT_EQ(line(1), second);
}

TEST(DistortPaint, WaveStepsOneColumnBeforeHalfWayAndTwoAfter) {
    // Each column's shift read from a picture whose lines are numbered: from p = 50 the
    // wave at column x is the one at column 2x + 1 before.
    const int w = 36, h = 30;
    CKrvGrpBitmap lines = Filled(w, h, 0);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) lines.SetPixel(x, row, 0xFF000000u | static_cast<unsigned>(row + 1));
    auto shifts = [&](int p) {
        std::vector<unsigned int> frame = ScreenFrame("E000000180", p, lines);
        std::vector<int> out(w);
        for (int x = 0; x < w; ++x) {
            unsigned int v = frame[(h / 2) * w + x];
            out[x] = h / 2 + 1 - static_cast<int>(v & 0xFFFF);
        }
        return out;
    };
    std::vector<int> slow = shifts(10), fast = shifts(60);
    for (int x = 0; 2 * x + 1 < w; ++x) EXPECT_EQ(fast[x], slow[2 * x + 1]) << x;
    EXPECT_NE(*std::max_element(slow.begin(), slow.end()), *std::min_element(slow.begin(), slow.end()));
}

TEST(DistortPaint, LakeReflectionIsOpaqueFromSixty) {
    // Lines 1 to h - c are the lines above h - c, mirrored and shifted by the ripple.
    const int w = 40, h = 30, c = 2 * h / 3;
    CKrvGrpBitmap pattern = Patterned(w, h);
    auto mirrors = [&](int p) {
        std::vector<unsigned int> frame = ScreenFrame("E000000260", p, pattern);
        for (int j = c; j < h; ++j) {
            int row = h - j, src = j + h - 2 * c;
            bool found = false;
            for (int s = -4; s <= 4 && !found; ++s) {
                bool all = true;
                for (int k = 4; k < w - 4 && all; ++k) all = frame[row * w + k + s] == pattern.GetPixel(k, src);
                found = all;
            }
            if (!found) return false;
        }
        return true;
    };
    EXPECT_TRUE(mirrors(60));
    EXPECT_TRUE(mirrors(99));
    EXPECT_FALSE(mirrors(59));
}

TEST(DistortPaint, DropsFallOnEvenFramesAndARestartStillsTheWater) {
    const int w = 40, h = 30;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern);
    EffectRun run("EKPJ000210", w, h);
    bool rippled = false;
    for (int p = 0; p < 30; ++p) rippled = run.Frame(p, pattern) != plain || rippled;
    EXPECT_TRUE(rippled);
    EXPECT_EQ(run.Frame(1, pattern), plain);  // started again: still water, odd frame
}

TEST(DistortPaint, StainsOfRadiusNineOrLessDrawNothingAndNoneFromEightyFive) {
    // 40 wide: no radius reaches 10, so the canvas stays black before p = 85.
    EffectRun narrow("EJJ0000020", 40, 30);
    CKrvGrpBitmap pattern = Patterned(40, 30);
    for (int p = 0; p < 85; ++p)
        for (unsigned int v : narrow.Frame(p, pattern)) ASSERT_EQ(v, 0xFF000000u) << p;
    // Wider, stains gather; from p = 85 the canvas only fades over the picture.
    EffectRun wide("EJJ0000020", 200, 60);
    CKrvGrpBitmap picture = Patterned(200, 60);
    for (int p = 0; p <= 85; ++p) wide.Frame(p, picture);
    std::vector<unsigned int> canvas = Pixels(wide.work);
    EXPECT_NE(std::count(canvas.begin(), canvas.end(), 0xFF000000u), 200 * 60);
    std::vector<unsigned int> frame = wide.Frame(86, picture);
    EXPECT_EQ(Pixels(wide.work), canvas);
    std::vector<unsigned int> plain = Pixels(picture);
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], CKrvGrpBitmap::BlendPixel(canvas[i], plain[i], 140)) << i;
}

}  // namespace
