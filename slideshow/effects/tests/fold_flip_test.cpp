// The fold, flip, band and tile effects' own cases: frames left as they are, the mirrors
// the twists and bands reach, the flips' skipped frames, the sparkling tiles' brightness,
// and the puzzle's states with black outside its cells.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "../screen_data.h"
#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::Patterned;
using effecttest::Pixels;
using effecttest::RenderScreen;
using effecttest::ScreenFrame;

constexpr unsigned int kBlack = 0xFF000000u;

// The picture mirrored left to right (across) or top to bottom.
std::vector<unsigned int> Mirrored(CKrvGrpBitmap& b, bool across) {
    int w = b.GetWidth(), h = b.GetHeight();
    std::vector<unsigned int> out(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            out[row * w + x] = across ? b.GetPixel(w - 1 - x, row) : b.GetPixel(x, h - 1 - row);
    return out;
}

TEST(FoldFlip, FramesLeftAsTheyAreAndMirrored) {
    CKrvGrpBitmap pattern = Patterned(24, 18);
    std::vector<unsigned int> plain = Pixels(pattern), across = Mirrored(pattern, true),
                              upDown = Mirrored(pattern, false);
    struct Case {
        const char* id;
        int p;
        const std::vector<unsigned int>& want;
    } cases[] = {
        {"EKPJ000030", 0, plain},  {"EKPJ000031", 0, plain},                     // opacity 0
        {"EKPJ000050", 0, plain},  {"EKPJ000050", 50, across},                   // angle 0
        {"EKPJ000051", 0, plain},  {"EKPJ000051", 50, upDown},
        {"EKPJ000090", 19, plain}, {"EKPJ000090", 81, plain}, {"EKPJ000090", 20, plain},  // g = 100
        {"EKPJ000091", 19, plain}, {"EKPJ000091", 81, plain}, {"EKPJ000091", 20, plain},
        {"E000000230", 0, plain},  {"E000000230", 7, plain},                     // no tile yet
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenFrame(c.id, c.p, pattern), c.want) << c.id << " p " << c.p;
}

TEST(FoldFlip, BandsStartWholeAndEndMirroredBelowABlackTop) {
    // 25 lines make bands of 2: lines 20 to 24 (the top five) are never part of a band.
    const int w = 10, h = 25;
    CKrvGrpBitmap pattern = Patterned(w, h);
    std::vector<unsigned int> plain = Pixels(pattern), across = Mirrored(pattern, true);
    for (int p : {0, 99}) {
        std::vector<unsigned int> frame = ScreenFrame("EKPJ000060", p, pattern);
        for (int i = 0; i < w * h; ++i)
            EXPECT_EQ(frame[i], i >= 20 * w ? kBlack : p == 0 ? plain[i] : across[i]) << p << " " << i;
    }
    // At p = 40 band 9 (the top one) has turned past its edge and band 0 not yet started.
    std::vector<unsigned int> half = ScreenFrame("EKPJ000060", 40, pattern);
    EXPECT_EQ(std::vector<unsigned int>(half.begin(), half.begin() + 2 * w),
              std::vector<unsigned int>(plain.begin(), plain.begin() + 2 * w));
    EXPECT_NE(std::vector<unsigned int>(half.begin() + 18 * w, half.begin() + 20 * w),
              std::vector<unsigned int>(plain.begin() + 18 * w, plain.begin() + 20 * w));
}

TEST(FoldFlip, FlipsOutsideTheirStretchRecordNoTime) {
    // Frames before p = 20 record no time, so the first frame after them starts the span
    // again and the horizontal flip takes its mirror there, not from the earlier frames.
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "EKPJ000091");
    ASSERT_NE(e, nullptr);
    const unsigned int plain = 0xFF102030u;
    CKrvGrpBitmap early = Filled(20, 10, plain), turning = Patterned(20, 10);
    RenderScreen(e, &early, 500);
    CKrvGrpBitmap front = turning;
    RenderScreen(e, &front, 3000);
    // At p = 45 the back shows: the mirror of that frame, narrowed, over black.
    CKrvGrpBitmap back = Filled(20, 10, plain);
    RenderScreen(e, &back, 4500);
    std::vector<unsigned int> across = Mirrored(turning, true);
    bool mirrorShows = false;
    for (unsigned int v : Pixels(back)) {
        EXPECT_TRUE(v == kBlack || std::find(across.begin(), across.end(), v) != across.end()) << std::hex << v;
        mirrorShows = mirrorShows || v != kBlack;
    }
    EXPECT_TRUE(mirrorShows);
}

TEST(FoldFlip, SparklingTilesFlashAndSettle) {
    // One grey picture of 30 x 30 in tiles of 10: at p = 76 tile 8 (the middle) is the
    // newest (+192), tile 7 (left middle) +128, tile 6 (bottom left) +64, older ones as
    // they are; the middle copy grown to 14 x 14 covers the middle tile.
    const unsigned int grey = 0xFF404040u;
    std::vector<unsigned int> frame = ScreenFrame("E000000230", 76, Filled(30, 30, grey));
    auto at = [&](int x, int y) { return frame[(29 - y) * 30 + x]; };
    EXPECT_EQ(at(0, 15), 0xFFC0C0C0u);
    EXPECT_EQ(at(0, 25), 0xFF808080u);
    EXPECT_EQ(at(15, 25), grey);
    EXPECT_EQ(at(5, 5), grey);
    EXPECT_EQ(at(15, 15), grey);
    // At p = 16 the second tile is lit +192 and the first +128.
    std::vector<unsigned int> early = ScreenFrame("E000000230", 16, Filled(30, 30, grey));
    EXPECT_EQ(early[29 * 30 + 15], 0xFFFFFFFFu);
    EXPECT_EQ(early[29 * 30 + 5], 0xFFC0C0C0u);
    EXPECT_EQ(early[0], grey);
}

TEST(FoldFlip, PuzzleShowsItsStatesWithBlackOutsideTheCells) {
    // 7 x 8: blocks of 2 x 2, so column 6 and lines 6 and 7 lie outside every cell. The
    // variant is the first draw of the class's generator, which starts at 10.
    const int w = 7, h = 8;
    CKrvGrpBitmap pattern = Patterned(w, h);
    int variant = static_cast<int>((10u * 1103515245u + 12345u) % 5u);
    auto state = [&](int step) {
        std::vector<unsigned int> want(static_cast<size_t>(w) * h, kBlack);
        for (int cell = 0; cell < 9; ++cell) {
            int block = kPuzzleMoves[variant][step][cell];
            if (block < 0) continue;
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 2; ++x)
                    want[(cell / 3 * 2 + r) * w + cell % 3 * 2 + x] =
                        pattern.GetPixel(block % 3 * 2 + x, block / 3 * 2 + r);
        }
        return want;
    };
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, "EKPJ000160");
    ASSERT_NE(e, nullptr);
    CKrvGrpBitmap work = Filled(w, h, 0xFF000000u);
    auto frame = [&](int p) {
        CKrvGrpBitmap b = pattern;
        e->Render(nullptr, &b, &work, p * 100, 10000);
        return Pixels(b);
    };
    EXPECT_EQ(frame(0), state(0));
    EXPECT_EQ(frame(79), state(9));
    // Opacity 0: the last state, still in the work picture.
    EXPECT_EQ(frame(80), state(9));
    std::vector<unsigned int> late = frame(99);
    EXPECT_NE(late, state(9));
    EXPECT_NE(late, Pixels(pattern));
}

}  // namespace
