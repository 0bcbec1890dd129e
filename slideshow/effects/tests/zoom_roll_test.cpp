// The zoom, roll and shake effects' own cases: frames left as they are, the rolls'
// wrap-around, the zoom curve's flat stretch, the shake's fifty offsets and its rest, and
// owned blocks made again when the frame size changes within a span.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::Patterned;
using effecttest::Pixels;
using effecttest::RenderScreen;
using effecttest::ScreenFrame;

TEST(ZoomRoll, FramesLeftAsTheyAre) {
    CKrvGrpBitmap pattern = Patterned(24, 18);
    std::vector<unsigned int> plain = Pixels(pattern);
    struct Case {
        const char* id;
        int p;
    } cases[] = {
        {"E000000030", 0}, {"E000000060", 0}, {"EKPJ000070", 0},   // zoom 100
        {"E000000040", 96}, {"E000000040", 99},                    // the shake rests
        {"E000000050", 0}, {"E000000051", 0}, {"E000000251", 0},   // no roll yet
        {"EKPJ000080", 0}, {"EKPJ000080", 4}, {"EKPJ000080", 96}, {"EKPJ000080", 99},
        {"EKPJ000100", 10}, {"EKPJ000100", 90}, {"EKPJ000100", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenFrame(c.id, c.p, pattern), plain) << c.id << " p " << c.p;
}

TEST(ZoomRoll, RollsWrapTheirLinesAndColumnsAround) {
    const int w = 8, h = 5;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern);
    // p = 25: two columns (or one line) around.
    std::vector<unsigned int> left = ScreenFrame("E000000051", 25, pattern);
    std::vector<unsigned int> vertical = ScreenFrame("E000000050", 25, pattern);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(left[row * w + x], plain[row * w + (x + 2) % w]);
            EXPECT_EQ(vertical[row * w + x], plain[(row + 1) % h * w + x]);
        }
    // Both left rolls agree for every p, and the right roll undoes them.
    for (int p = 0; p < 100; p += 7) {
        std::vector<unsigned int> rolled = ScreenFrame("E000000250", p, pattern);
        EXPECT_EQ(rolled, ScreenFrame("E000000051", p, pattern)) << p;
        CKrvGrpBitmap back = pattern;
        for (int i = 0; i < w * h; ++i) back.SetPixel(i, rolled[i]);
        EXPECT_EQ(ScreenFrame("E000000251", p, back), plain) << p;
    }
}

TEST(ZoomRoll, CameraZoomStaysAt120From80To89) {
    CKrvGrpBitmap pattern = Patterned(30, 20);
    CKrvGrpBitmap expect = Filled(30, 20, 0xFF000000u);
    ASSERT_EQ(pattern.MultiImage(&expect, 120, 120), 0);
    for (int p = 80; p < 90; ++p) EXPECT_EQ(ScreenFrame("E000000060", p, pattern), Pixels(expect)) << p;
    EXPECT_NE(ScreenFrame("E000000060", 95, pattern), Pixels(expect));
}

TEST(ZoomRoll, SquareZoomStartsFromTheSinglePixelInTheMiddle) {
    const int w = 9, h = 7;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> want = Pixels(pattern);
    want[(h / 2) * w + w / 2] = want[0];
    EXPECT_EQ(ScreenFrame("EKPJ000010", 0, pattern), want);
}

TEST(ZoomRoll, ShakeRunsItsFiftyOffsetsFromTheClassGenerator) {
    // The first offset from a generator that starts at 10: S1 and S3 choose the sign
    // (negative unless S % 10 % 3 is 0), S2 and S4 the size.
    uint32_t s = 10;
    auto next = [&s] { return s = s * 1103515245u + 12345u; };
    int d[2];
    for (int& v : d) {
        int sign = next() % 10 % 3 != 0 ? -1 : 1;
        v = static_cast<int>(next() % 5) * sign;
    }
    const int w = 20, h = 16;
    CKrvGrpBitmap pattern = Patterned(w, h);
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "E000000040");
    ASSERT_NE(e, nullptr);
    auto frame = [&](int p) {
        CKrvGrpBitmap b = pattern;
        RenderScreen(e, &b, p * 100);
        return Pixels(b);
    };
    std::vector<std::vector<unsigned int>> run;
    for (int p = 0; p <= 50; ++p) run.push_back(frame(p));
    // Frame 0 is the picture shifted by the first offset (rows counted from the bottom).
    for (int row = 5; row < h - 5; ++row)
        for (int x = 5; x < w - 5; ++x) EXPECT_EQ(run[0][(row + d[1]) * w + x + d[0]], pattern.GetPixel(x, row));
    // The 51st frame takes the first offset again.
    EXPECT_EQ(run[50], run[0]);
    // The next run draws fifty new offsets: the generator carries on.
    std::vector<std::vector<unsigned int>> again;
    for (int p = 0; p < 50; ++p) again.push_back(frame(p));
    EXPECT_NE(again, std::vector<std::vector<unsigned int>>(run.begin(), run.begin() + 50));
}

TEST(OwnedBlocks, FollowTheFrameSizeWithinASpan) {
    // A span whose frames change size without starting again draws at the new size as a
    // fresh object started there would.
    for (const char* id : {"E000000070", "EKPJ000080", "EKPJ000060", "EKPJ000091", "E000000230"}) {
        CKrvEffectMgr mgr;
        CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, id);
        ASSERT_NE(e, nullptr);
        CKrvGrpBitmap first = Patterned(40, 30), second = Patterned(17, 61);
        RenderScreen(e, &first, 3000);
        RenderScreen(e, &second, 5000);
        EXPECT_EQ(Pixels(second), ScreenFrame(id, 50, Patterned(17, 61))) << id;
    }
}

TEST(OwnedBlocks, GrowAndShrinkWithinASpanWithoutReadingPastThem) {
    // Tables, maps and canvases made for the span's first frame size are made again when
    // later frames grow or shrink; the sanitizers see any read past the old ones.
    for (const char* id : {"E000000260", "EKPJ000210", "E000000150", "E000000090", "EKPJ000170", "EKPJ000100",
                           "EKPJ000150", "EJJ0000030", "E000000170", "EJJ0000020", "EKPJ000160", "E000000040"}) {
        CKrvEffectMgr mgr;
        CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, id);
        ASSERT_NE(e, nullptr);
        int t = 2000;
        for (auto [w, h] : {std::pair{40, 30}, std::pair{90, 120}, std::pair{7, 5}, std::pair{160, 9}}) {
            CKrvGrpBitmap frame = Patterned(w, h);
            RenderScreen(e, &frame, t += 700);
            EXPECT_EQ(frame.GetWidth(), w) << id;
            EXPECT_EQ(frame.GetHeight(), h) << id;
        }
    }
}

}  // namespace
