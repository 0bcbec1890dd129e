// The screen effects' shared routines and the colour, tone and light effects' own cases:
// the shared draw, the turning bar, the restart rule, and each effect at the progress
// that tells it.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_2dengine.h>
#include <krv/krv_grp_bitmap.h>

#include "../screen_shared.h"
#include "pictures.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::Patterned;
using effecttest::Pixels;

void Render(CKrvEffectProtoType* e, CKrvGrpBitmap* picture, int t) { effecttest::RenderScreen(e, picture, t); }

std::vector<unsigned int> Frame(const char* id, int p, CKrvGrpBitmap picture) {
    return effecttest::ScreenFrame(id, p, picture);
}

TEST(ScreenShared, SharedDrawAndTurningBar) {
    uint32_t before = Krv_2DEngineNextRandom();
    EXPECT_EQ(Krv_2DEngineRand(0), 0);
    uint32_t next = before * 1103515245u + 12345u;
    EXPECT_EQ(Krv_2DEngineRand(-1), static_cast<int32_t>(next));  // Rand(0) took no step
    EXPECT_EQ(Krv_2DEngineRand(7), static_cast<int>((next * 1103515245u + 12345u) % 7u));
    // The bar at b = 0 is copied, at 50 it has no width, at 100 it is mirrored whole.
    std::vector<unsigned> bar(8), out(8, 99u);
    std::iota(bar.begin(), bar.end(), 0u);  // two rows of four
    EXPECT_EQ(SetRotationBarH(4, 2, bar.data(), out.data(), 0), 4);
    EXPECT_EQ(out, bar);
    std::fill(out.begin(), out.end(), 99u);
    EXPECT_EQ(SetRotationBarH(4, 2, bar.data(), out.data(), 100), 4);
    EXPECT_EQ(out, (std::vector<unsigned>{3, 2, 1, 0, 7, 6, 5, 4}));
    EXPECT_EQ(SetRotationBarH(4, 2, bar.data(), out.data(), 25), 2);
    EXPECT_EQ(std::vector<unsigned>(out.begin(), out.begin() + 4), (std::vector<unsigned>{0, 2, 4, 6}));
    EXPECT_EQ(SetRotationBarH(4, 2, bar.data(), out.data(), 50), 0);
}

TEST(ScreenShared, SpanStartedAgainRestartsARepeatedFrameDoesNot) {
    // The relief is taken from the frame of the restart: a repeated time keeps the first
    // picture's relief, time going back takes the new picture's.
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "EJJ0000070");
    ASSERT_NE(e, nullptr);
    CKrvGrpBitmap first = Patterned(9, 7), second = Filled(9, 7, 0xFF808080u);
    Render(e, &first, 0);
    CKrvGrpBitmap a = second, b = second, c = second;
    Render(e, &a, 5000);
    Render(e, &b, 5000);
    EXPECT_EQ(Pixels(a), Pixels(b));
    Render(e, &c, 0);        // starts again from the plain picture
    CKrvGrpBitmap d = second;
    Render(e, &d, 5000);
    EXPECT_NE(Pixels(d), Pixels(a));
}

TEST(ColourTone, EachEffectAtTheProgressThatTellsIt) {
    const int w = 12, h = 8;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern);
    // Unchanged frames.
    for (auto [id, p] : {std::pair{"E000000000", 40}, std::pair{"E000000100", 0}, std::pair{"EKPJ000040", 0},
                         std::pair{"E000000220", 60}, std::pair{"E000000220", 5}})
        EXPECT_EQ(Frame(id, p, pattern), plain) << id << " p " << p;
    // The mirror whole at p = 50.
    std::vector<unsigned int> mirror = Frame("E000000100", 50, pattern);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) EXPECT_EQ(mirror[row * w + x], plain[row * w + w - 1 - x]);
    // No shift at p = 0: red from blue, green from red, blue from green, alpha 0xFF.
    CKrvGrpBitmap half = Filled(3, 2, 0x80123456u);
    for (unsigned int v : Frame("E000000120", 0, half)) EXPECT_EQ(v, 0xFF561234u);
    // Half way the negative is graded at 99, not 100.
    std::vector<unsigned int> negative = Frame("E000000130", 50, pattern);
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(negative[i], CKrvGrpBitmap::SetNegative(plain[i], 99));
    // Late in the time machine the picture is grey and turned by 355 degrees, with black
    // where the turn leaves the frame.
    std::vector<unsigned int> aged = Frame("E000000220", 95, Patterned(60, 40));
    for (unsigned int v : aged) {
        EXPECT_EQ(v >> 16 & 0xFF, v & 0xFF);
        EXPECT_EQ(v >> 8 & 0xFF, v & 0xFF);
    }
    EXPECT_NE(std::count(aged.begin(), aged.end(), 0xFF000000u), 0);
}

TEST(ColourTone, FocusStartsBlurredWithTheFirstLineBelowItself) {
    // Sums of 6,325 and more give 253.
    for (unsigned int v : Frame("EJJ0000010", 10, Filled(7, 6, 0xFFFEFEFEu))) EXPECT_EQ(v, 0xFFFDFDFDu);
    // Below line 0 the window repeats line 0, so a bottom line of one colour stays that
    // colour on the very first frame.
    CKrvGrpBitmap lines = Filled(7, 6, 0xFF202020u);
    for (int x = 0; x < 7; ++x) lines.SetPixel(x, 0, 0xFFC0C0C0u);
    std::vector<unsigned int> blurred = Frame("EJJ0000010", 10, lines);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(blurred[x], 0xFFC0C0C0u) << x;
    // Line 1 mixes four line 0s with itself; the top line's window has left line 0.
    EXPECT_NE(blurred[7], 0xFF202020u);
    EXPECT_NE(blurred[7], 0xFFC0C0C0u);
    EXPECT_EQ(blurred[7 * 5], 0xFF202020u);
    // From p = 20 the sharp picture comes back over the blur.
    std::vector<unsigned int> sharp = Frame("EJJ0000010", 99, lines);
    EXPECT_LT(static_cast<int>(sharp[7] & 0xFF) - 0x20, static_cast<int>(blurred[7] & 0xFF) - 0x20);
}

TEST(ColourTone, ReliefBorderIsZero) {
    // The outermost lines and columns of the relief are 0: there the frame is the picture
    // blended towards 0 with the relief's weight (250 half way).
    const int w = 6, h = 5;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern), relief = Frame("EJJ0000070", 50, pattern);
    for (int i : {0, w - 1, (h - 1) * w, w * h - 1, 2 * w}) EXPECT_EQ(relief[i], Krv_2DEngineBlendColor(plain[i], 0u, 250)) << i;
}

}  // namespace
