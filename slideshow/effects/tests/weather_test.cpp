// The weather effects' own cases: frames left as they are, snow that only starts on its
// draw, a strike that shows its bolt on its second frame, fire along the bottom only, and
// clouds over the upper half only.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::Patterned;
using effecttest::Pixels;
using effecttest::ScreenFrame;

TEST(Weather, FramesLeftAsTheyAre) {
    struct Case {
        const char* id;
        int p, w, h;
    } cases[] = {
        {"E000000200", 0, 40, 30},  // no flake has started yet
        {"EKPJ000150", 30, 14, 60}, // narrower than one flame: no fire
        {"EKPJ000170", 30, 20, 1},  // no upper half
    };
    for (const Case& c : cases) {
        CKrvGrpBitmap pattern = Patterned(c.w, c.h);
        EXPECT_EQ(ScreenFrame(c.id, c.p, pattern), Pixels(pattern)) << c.id;
    }
}

TEST(Weather, SnowFallsOnceFlakesStart) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "E000000200");
    ASSERT_NE(e, nullptr);
    const unsigned int dark = 0xFF102030u;
    CKrvGrpBitmap work = Filled(80, 60, 0xFF000000u);
    bool snowed = false;
    for (int p = 0; p < 60 && !snowed; ++p) {
        CKrvGrpBitmap frame = Filled(80, 60, dark);
        e->Render(nullptr, &frame, &work, p * 100, 10000);
        std::vector<unsigned int> px = Pixels(frame);
        snowed = std::any_of(px.begin(), px.end(), [&](unsigned int v) { return v != dark; });
    }
    EXPECT_TRUE(snowed);
}

TEST(Weather, StrikeShowsNoBoltOnItsFirstFrame) {
    // The strike test draws from the drawing engine's shared generator, which starts at 10
    // in a fresh process: the first draw with S % 3 = 1 starts the strike.
    uint32_t s = 10;
    int first = 0;
    for (;; ++first) {
        s = s * 1103515245u + 12345u;
        if (s % 3 == 1) break;
    }
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "EKPJ000120");
    ASSERT_NE(e, nullptr);
    CKrvGrpBitmap work = Filled(60, 40, 0xFF000000u);
    auto uniform = [](CKrvGrpBitmap& b) {
        std::vector<unsigned int> px = Pixels(b);
        return std::all_of(px.begin(), px.end(), [&](unsigned int v) { return v == px[0]; });
    };
    for (int p = 0; p <= first + 1; ++p) {
        CKrvGrpBitmap frame = Filled(60, 40, 0xFF202020u);
        e->Render(nullptr, &frame, &work, p * 100, 10000);
        if (p <= first) EXPECT_TRUE(uniform(frame)) << p;  // the trail, then the darkened scene
        else EXPECT_FALSE(uniform(frame)) << p;            // the bolt
    }
}

TEST(Weather, FireBurnsAlongTheBottomOnly) {
    const int w = 60, h = 100;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern), frame = ScreenFrame("EKPJ000150", 10, pattern);
    // The flames are 47 lines high at most, drawn from row 0 up.
    EXPECT_TRUE(std::equal(frame.begin() + 47 * w, frame.end(), plain.begin() + 47 * w));
    EXPECT_FALSE(std::equal(frame.begin(), frame.begin() + 47 * w, plain.begin()));
}

TEST(Weather, CloudsCoverTheUpperHalfFromFullAtTheTop) {
    const int w = 50, h = 41, c = h / 2;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern), frame = ScreenFrame("EKPJ000170", 20, pattern);
    EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + (h - c) * w, plain.begin()));
    // The top line is the cloud colour itself: blue full, red and green one grey.
    for (int x = 0; x < w; ++x) {
        unsigned int v = frame[(h - 1) * w + x];
        EXPECT_EQ(v & 0xFF, 0xFFu) << x;
        EXPECT_EQ(v >> 16 & 0xFF, v >> 8 & 0xFF) << x;
    }
}

}  // namespace
