// The paper rolls' own cases: black half way for the rolls over black, curls too narrow
// to draw, and the diagonal roll from flat paper to a thin band.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using effecttest::Filled;

constexpr unsigned int kFrom = 0xFF204080u, kTo = 0xFFC08040u;

// Frame p of the transition (drawn alone) as pixels, lines from the top.
std::vector<unsigned int> FrameAt(const char* id, int p, int w, int h) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, id);
    EXPECT_NE(e, nullptr) << id;
    CKrvGrpBitmap from = Filled(w, h, kFrom), to = Filled(w, h, kTo), work = Filled(w, h, 0xFF000000u);
    if (e != nullptr) e->Render(&from, &to, &work, p * 100, 10000);
    std::vector<unsigned int> px;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) px.push_back(to.GetPixel(x, y));
    return px;
}

TEST(PaperRoll, RollsOverBlackAreBlackHalfWay) {
    for (const char* id : {"TKPJ000420", "TKPJ000702", "TKPJ000860"}) {
        for (unsigned int v : FrameAt(id, 50, 64, 20)) ASSERT_EQ(v, 0u) << id;
        // Before and after, the roll has uncovered black at one side only.
        std::vector<unsigned int> early = FrameAt(id, 20, 64, 20), late = FrameAt(id, 80, 64, 20);
        EXPECT_NE(std::count(early.begin(), early.end(), 0u), 0) << id;
        EXPECT_NE(std::count(early.begin(), early.end(), kFrom), 0) << id;
        EXPECT_NE(std::count(late.begin(), late.end(), kTo), 0) << id;
        EXPECT_EQ(std::count(late.begin(), late.end(), kFrom), 0) << id;
    }
}

TEST(PaperRoll, CurlsTooNarrowLeaveTheIncomingPicture) {
    // Curl diameters of 0: below 10 columns, 20 for the strips, 4 for the plain roll-up.
    struct Case { const char* id; int w; } cases[] = {
        {"TKPJ000790", 9}, {"TKPJ000800", 9}, {"TKPJ000860", 9}, {"TKPJ000420", 9},
        {"TKPJ000542", 19}, {"TKPJ000702", 19}, {"TKPJ000100", 3}, {"TKPJ000130", 3}};
    for (const Case& c : cases)
        for (int p : {0, 30, 70})
            for (unsigned int v : FrameAt(c.id, p, c.w, 6)) ASSERT_EQ(v, kTo) << c.id << " p " << p;
}

TEST(PaperRoll, DiagonalRollGoesFromFlatPaperToAThinBand) {
    const int w = 80, h = 60;
    for (unsigned int v : FrameAt("TKPJ001010", 0, w, h)) ASSERT_EQ(v, kFrom);
    std::vector<unsigned int> last = FrameAt("TKPJ001010", 99, w, h);
    // The lower left is the incoming picture; what is left of the roll lies at the upper
    // right, brightened.
    EXPECT_EQ(last[static_cast<size_t>(h - 1) * w], kTo);
    EXPECT_EQ(last[static_cast<size_t>(h / 2) * w + w / 2], kTo);
    int rolled = 0;
    for (int y = 0; y < h / 4; ++y)
        for (int x = w * 3 / 4; x < w; ++x) rolled += last[static_cast<size_t>(y) * w + x] != kTo;
    EXPECT_GT(rolled, 0);
}

TEST(PaperRoll, DiagonalRollWithoutItsTablesLeavesTheFrame) {
    // One column and 200,000 lines would want curl tables of 5 x 10^9 entries: they are
    // not made, and the frame is the incoming picture as it came.
    std::vector<unsigned int> frame = FrameAt("TKPJ001010", 50, 1, 200000);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), kTo), 200000);
}

}  // namespace
