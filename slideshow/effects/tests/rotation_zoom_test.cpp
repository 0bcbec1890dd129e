// The rotation, zoom and 3-D transitions' own cases: the spin that stops turning, the
// perspective turns that never read the first source row nor past a line's end, the box
// faces that come and go, the squash through a line and the book page lying flat.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::TransitionFrame;

constexpr unsigned int kFrom = 0xFF204080u, kTo = 0xFFC08040u;


std::vector<unsigned int> Frame(const char* id, int p, int w, int h) {
    return TransitionFrame(id, p, Filled(w, h, kFrom), Filled(w, h, kTo));
}

// True when the pixels other than kFrom fill their bounding box exactly.
bool ChangedAreaIsARectangle(const std::vector<unsigned int>& px, int w) {
    int x0 = w, x1 = -1, y0 = INT32_MAX, y1 = -1, changed = 0;
    for (size_t i = 0; i < px.size(); ++i)
        if (px[i] != kFrom) {
            int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            ++changed;
        }
    return changed > 0 && changed == (x1 - x0 + 1) * (y1 - y0 + 1);
}

TEST(RotationZoom, SpinStopsTurningAfterSeventyTwo) {
    // At p = 72 the incoming picture still stands at 432 degrees (72 past whole turns);
    // from p = 73 on it is upright, so what it covers is a plain rectangle.
    EXPECT_FALSE(ChangedAreaIsARectangle(Frame("T000000420", 72, 60, 40), 60));
    for (int p : {73, 90, 99}) EXPECT_TRUE(ChangedAreaIsARectangle(Frame("T000000420", p, 60, 40), 60)) << p;
}

TEST(RotationZoom, PerspectiveTurnsNeverReadTheFirstRowNorPastALine) {
    // Source row 0 carries its own colour in both pictures, and so does the incoming
    // picture's first column: the back of the turn about the horizontal line (p >= 50) is
    // mirrored across the columns and takes the last column where it would reach one past
    // the line, never the next line's first pixel.
    constexpr unsigned int kRowZero = 0xFF0000FFu, kColumnZero = 0xFF00FF00u;
    for (const char* id : {"T000000470", "T000000471"})
        for (auto [w, h] : {std::pair{40, 30}, std::pair{17, 9}, std::pair{64, 64}}) {
            CKrvGrpBitmap from = Filled(w, h, kFrom), to = Filled(w, h, kTo);
            for (int row = 0; row < h; ++row) to.SetPixel(0, row, kColumnZero);
            for (int x = 0; x < w; ++x) {
                from.SetPixel(x, 0, kRowZero);
                to.SetPixel(x, 0, kRowZero);
            }
            for (int p = 0; p < 100; ++p) {
                std::vector<unsigned int> px = TransitionFrame(id, p, from, to);
                ASSERT_EQ(std::count(px.begin(), px.end(), kRowZero), 0) << id << " p " << p;
                if (p >= 50 && id[9] == '1') {
                    ASSERT_EQ(std::count(px.begin(), px.end(), kColumnZero), 0) << id << " " << w << "x" << h << " p " << p;
                }
            }
        }
}

TEST(RotationZoom, BoxFacesComeAndGo) {
    // The outgoing face (brightened, so never exactly kFrom or kTo) is drawn up to p = 83,
    // the incoming one from p = 20; where neither lands the frame is opaque black.
    struct Case { int p; bool outgoing, incoming; } cases[] = {
        {0, true, false}, {19, true, false}, {20, true, true}, {83, true, true}, {84, false, true}, {99, false, true}};
    for (const Case& c : cases) {
        std::vector<unsigned int> px = Frame("T000000520", c.p, 80, 60);
        long in = std::count(px.begin(), px.end(), kTo), black = std::count(px.begin(), px.end(), 0xFF000000u);
        long out = static_cast<long>(px.size()) - in - black;
        EXPECT_EQ(out > 0, c.outgoing) << c.p;
        EXPECT_EQ(in > 0, c.incoming) << c.p;
        EXPECT_GT(black, 0) << c.p;
    }
}

TEST(RotationZoom, SquashAndBookPageHalfWay) {
    // Half way the incoming picture is squashed to 2 %: two lines of 100 about the middle.
    std::vector<unsigned int> squash = Frame("T000000350", 50, 8, 100);
    EXPECT_EQ(std::count(squash.begin(), squash.end(), kTo), 2 * 8);
    EXPECT_EQ(std::count(squash.begin(), squash.end(), 0u), 98 * 8);
    EXPECT_EQ(squash[50 * 8], kTo);
    EXPECT_EQ(squash[49 * 8], kTo);
    // The book page has no width half way: the outgoing left half beside the incoming
    // right half, odd widths included.
    for (int w : {10, 11}) {
        std::vector<unsigned int> page = Frame("T000000260", 50, w, 3);
        for (size_t i = 0; i < page.size(); ++i)
            EXPECT_EQ(page[i], static_cast<int>(i % w) < w / 2 ? kFrom : kTo) << w << " at " << i;
    }
}

}  // namespace
