// The frame and light effects' own cases: the viewfinder's flash standing still, the
// signboard's first running bulbs, the diamond's corner pixels and colour changes, and the
// wiper's tint with its arm along the bottom.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::Pixels;
using effecttest::ScreenFrame;

constexpr unsigned int kGrey = 0xFF303030u;

// The effect on fresh pictures of one colour, its work picture kept between frames.
struct Drive : effecttest::EffectRun {
    int w, h;
    Drive(const char* id, int width, int height) : EffectRun(id, width, height), w(width), h(height) {}
    std::vector<unsigned int> Frame(int p, unsigned int colour) { return EffectRun::Frame(p, Filled(w, h, colour)); }
};

TEST(FrameLight, ViewfinderFlashesStandingStill) {
    Drive d("E000000210", 200, 150);
    for (int p = 0; p < 40; ++p) d.Frame(p, kGrey);
    std::vector<unsigned int> a = d.Frame(40, kGrey), b = d.Frame(41, kGrey);
    EXPECT_EQ(a, b);
    // The window is brightened by 128, everything else dimmed towards dark grey.
    int lit = 0, dimmed = 0;
    for (unsigned int v : a) {
        lit += v == CKrvGrpBitmap::SetBrightness(kGrey, 128);
        dimmed += v == CKrvGrpBitmap::BlendPixel(kGrey, 0xFF404040u, 128);
    }
    EXPECT_GT(lit, 168 * 120 / 2);
    EXPECT_GT(dimmed, 200 * 150 - 168 * 120);
    // Out of the flash the window keeps the picture.
    std::vector<unsigned int> calm = d.Frame(50, kGrey);
    EXPECT_GT(std::count(calm.begin(), calm.end(), kGrey), 168 * 120 / 2);
}

TEST(FrameLight, SignboardLightsItsFirstRunningBulbs) {
    // 200 x 100: bulbs of 20 x 20. At p = 0 bulb 0 of the bottom row glows; the top row's
    // running bulb is bulb 10, past the last, so every top bulb stays faint.
    std::vector<unsigned int> frame = ScreenFrame("EJJ0000030", 0, Filled(200, 100, 0xFF000000u));
    auto light = [&](int x, int row) {
        unsigned int v = frame[row * 200 + x];
        return (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF);
    };
    unsigned int glow = light(10, 9);
    for (int k = 0; k < 10; ++k) EXPECT_LT(light(k * 20 + 10, 80 + 9), glow) << k;
    EXPECT_LT(light(4 * 20 + 10, 9), glow);
    // Frames more than ten times wider than high keep one row of bulbs down the sides.
    std::vector<unsigned int> wide = ScreenFrame("EJJ0000030", 0, Filled(300, 20, 0xFF000000u));
    EXPECT_NE(std::count(wide.begin(), wide.end(), 0xFF000000u), 300 * 20);
}

TEST(FrameLight, DiamondStartsAtTheCornersAndChangesColourHalfWay) {
    const int w = 20, h = 16;
    Drive d("EJJ0000060", w, h);
    std::vector<unsigned int> first = d.Frame(0, 0xFF000000u);
    unsigned int corner = first[0];
    EXPECT_NE(corner, 0xFF000000u);
    for (int i = 0; i < w * h; ++i) {
        bool isCorner = i == 0 || i == w - 1 || i == (h - 1) * w || i == w * h - 1;
        EXPECT_EQ(first[i], isCorner ? corner : 0xFF000000u) << i;
    }
    EXPECT_EQ(d.Frame(49, 0xFF000000u)[0], corner);
    EXPECT_NE(d.Frame(50, 0xFF000000u)[0], corner);
}

TEST(FrameLight, WiperTintsThePictureWithItsArmAlongTheBottom) {
    const int w = 40, h = 30;
    std::vector<unsigned int> frame = ScreenFrame("EKPJ000220", 0, Filled(w, h, kGrey));
    for (int x = 0; x < w; ++x) EXPECT_EQ(frame[x], 0xFFFFFF00u) << x;
    unsigned int tint = frame[w];
    EXPECT_NE(tint, kGrey);
    for (int i = w; i < w * h; ++i) EXPECT_EQ(frame[i], tint) << i;
}

}  // namespace
