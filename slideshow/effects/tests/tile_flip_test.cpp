// The tile flips' timings: when a tile starts, what a half-turned tile shows, the edges
// the random grid leaves, and pictures too tall for the dominoes' flip.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

namespace {

using effecttest::Filled;

constexpr unsigned int kFrom = 0xFF204080u, kTo = 0xFFC08040u;

struct Frame {
    CKrvGrpBitmap to;
    // The pixel at (x, y from the top).
    unsigned int At(int x, int y) { return to.GetPixel(x, to.GetHeight() - 1 - y); }
    // Every pixel of the area (x0, y0) … (x1, y1) from the top is v.
    bool All(int x0, int y0, int x1, int y1, unsigned int v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (At(x, y) != v) return false;
        return true;
    }
};

// Runs the transition from p = 0 up to p (as the renderer would) and keeps the last frame.
Frame Draw(const char* id, int p, int w, int h) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, id);
    EXPECT_NE(e, nullptr) << id;
    CKrvGrpBitmap work = Filled(w, h, 0xFF000000u);
    Frame f;
    for (int q = 0; q <= p; ++q) {
        CKrvGrpBitmap from = Filled(w, h, kFrom);
        f.to = Filled(w, h, kTo);
        if (e != nullptr) e->Render(&from, &f.to, &work, q * 100, 10000);
    }
    return f;
}

TEST(TileFlip, RowAfterRowTilesStartOnTime) {
    // 143 x 109: tiles of 12 x 11 in 12 columns and 10 rows. Row i, column j starts at
    // p = 5i + 2j; the last tile (row 9, column 11: x 132 … 142, y 99 … 108) at p = 67.
    EXPECT_TRUE(Draw("T000000490", 67, 143, 109).All(132, 99, 142, 108, kFrom));
    EXPECT_FALSE(Draw("T000000490", 68, 143, 109).All(132, 99, 142, 108, kFrom));
    // At p = 99 it has reached phase 64: a few lightened lines of the incoming picture
    // between cleared ones, nothing of the outgoing picture.
    Frame last = Draw("T000000490", 99, 143, 109);
    int cleared = 0, outgoing = 0;
    for (int y = 99; y <= 108; ++y)
        for (int x = 132; x <= 142; ++x) cleared += last.At(x, y) == 0, outgoing += last.At(x, y) == kFrom;
    EXPECT_GT(cleared, 0);
    EXPECT_EQ(outgoing, 0);
    // Half way through its flip a tile is wholly cleared to transparent black.
    EXPECT_TRUE(Draw("T000000490", 25, 143, 109).All(0, 0, 11, 10, 0u));
}

TEST(TileFlip, RandomGridLeavesItsEdgesToTheIncomingPicture) {
    // 40 x 24: 16 x 12 tiles of 2 x 2 cover 32 columns; every delay is at least 1.
    Frame f = Draw("TJJ0000010", 0, 40, 24);
    EXPECT_TRUE(f.All(0, 0, 31, 23, kFrom));
    EXPECT_TRUE(f.All(32, 0, 39, 23, kTo));
}

TEST(TileFlip, DominoesOnTallPictures) {
    // 480 lines: room for a flip of 15 points. The top-right tile starts at p = 0.
    EXPECT_EQ(Draw("TJJ0000020", 0, 170, 480).At(169, 0), kFrom);
    EXPECT_NE(Draw("TJJ0000020", 7, 170, 480).At(169, 0), kTo);
    EXPECT_EQ(Draw("TJJ0000020", 15, 170, 480).At(169, 0), kTo);
    // 635 lines leave no room (Q = 0): a tile turns at once when its start comes; rows of
    // 46 lines start 2 points apart, odd columns a lag of 37 points later.
    Frame one = Draw("TJJ0000020", 1, 16, 635);
    EXPECT_EQ(one.At(15, 0), kTo);
    EXPECT_EQ(one.At(15, 46), kFrom);
    EXPECT_EQ(one.At(14, 0), kFrom);
    EXPECT_EQ(Draw("TJJ0000020", 2, 16, 635).At(15, 46), kTo);
    // Taller still (Q < 0): the outgoing picture stays for the whole span.
    Frame tall = Draw("TJJ0000060", 60, 24, 700);
    EXPECT_TRUE(tall.All(0, 0, 23, 699, kFrom));
}

}  // namespace
