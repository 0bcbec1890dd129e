// The pattern and shape transitions' own cases: the cells that never turn, cells too
// small to count, the checkerboard's still phases, the disc resting at the centre, the
// random squares' count, footprints clipped at the edges.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "art/effect_art.inc"
#include "pictures.h"

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using effecttest::Filled;

constexpr unsigned int kFrom = 0xFF204080u, kTo = 0xFFC08040u;

// Frames of one run from p = 0 to last, as the renderer draws them; frame p as 'T'/'F'
// per pixel, lines from the top.
std::vector<std::string> Frames(const char* id, int last, int w, int h) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, id);
    EXPECT_NE(e, nullptr) << id;
    std::vector<std::string> frames;
    CKrvGrpBitmap work = Filled(w, h, 0xFF000000u);
    for (int p = 0; p <= last && e != nullptr; ++p) {
        CKrvGrpBitmap from = Filled(w, h, kFrom), to = Filled(w, h, kTo);
        e->Render(&from, &to, &work, p * 100, 10000);
        std::string s;
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) s += to.GetPixel(x, y) == kTo ? 'T' : to.GetPixel(x, y) == kFrom ? 'F' : '?';
        frames.push_back(s);
    }
    return frames;
}

char At(const std::string& frame, int w, int x, int y) { return frame[static_cast<size_t>(y) * w + x]; }

TEST(PatternShape, CellsOfOrderHundredNeverTurn) {
    // 100 x 100: cells of 10 x 10. At p = 99 only the cell of value 100 is outgoing.
    struct Case { const char* id; int row, col; } cases[] = {
        {"T000000360", 9, 0}, {"T000000380", 5, 4}, {"T000000370", 9, 9}};
    for (const Case& c : cases) {
        std::string last = Frames(c.id, 99, 100, 100).back();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(At(last, 100, x, y), y / 10 == c.row && x / 10 == c.col ? 'F' : 'T') << c.id << " " << x << "," << y;
    }
    // Past the tenth cell (a width or height that is not a multiple of 10) the outgoing
    // picture stays; a cell size of 0 makes the whole side one cell.
    std::string snake = Frames("T000000360", 99, 25, 23).back();
    EXPECT_EQ(At(snake, 25, 24, 0), 'F');
    EXPECT_EQ(At(snake, 25, 0, 22), 'F');
    EXPECT_EQ(At(snake, 25, 5, 0), 'T');
    for (const char* id : {"T000000360", "T000000380", "T000000430"}) {
        std::vector<std::string> tiny = Frames(id, 99, 9, 8);
        EXPECT_EQ(tiny.back(), std::string(72, 'T')) << id;
    }
}

TEST(PatternShape, CheckerboardStandsStillBetweenItsColours) {
    std::vector<std::string> f = Frames("T000000150", 99, 50, 40);
    for (int p = 29; p <= 52; ++p) EXPECT_EQ(f[p], f[28]) << p;
    for (int p = 79; p <= 99; ++p) EXPECT_EQ(f[p], f[78]) << p;
    // The first colour's last row comes at n = 11 (p = 28); the second colour's first row
    // (j = 0) lies below the picture, so its first visible row comes at n = 22 (p = 55).
    EXPECT_NE(f[27], f[28]);
    EXPECT_EQ(f[54], f[52]);
    EXPECT_NE(f[55], f[52]);
}

TEST(PatternShape, RollingDiscRestsAtTheCentre) {
    std::vector<std::string> f = Frames("T000000250", 60, 90, 60);
    for (int p = 51; p <= 54; ++p) EXPECT_EQ(f[p], f[50]) << p;
    // A disc of radius 20 centred at (45, 30): the centre is incoming, the corners not.
    EXPECT_EQ(At(f[50], 90, 45, 30), 'T');
    EXPECT_EQ(At(f[50], 90, 0, 0), 'F');
    EXPECT_EQ(At(f[50], 90, 45, 5), 'F');
    EXPECT_NE(f[55], f[54]);  // then it grows
}

TEST(PatternShape, RandomSquaresFillAsTheProgressAsks) {
    // 300 x 200: squares of 10 x 10. At p = 99, 594 of the 600 are incoming.
    std::vector<std::string> f = Frames("T000000270", 99, 300, 200);
    EXPECT_EQ(f[0], std::string(300 * 200, 'F'));
    size_t incoming = 0;
    for (char c : f[99]) incoming += c == 'T';
    EXPECT_EQ(incoming, 594u * 100u);
}

TEST(PatternShape, FootprintsAreClippedAtTheEdges) {
    // Pictures smaller than a footprint: every step is clipped to the picture, and only
    // the two pictures' colours appear until the fade.
    for (auto [w, h] : {std::pair{10, 8}, std::pair{40, 50}}) {
        std::vector<std::string> f = Frames("TS00000001", 80, w, h);
        for (const std::string& frame : f) EXPECT_EQ(frame.find('?'), std::string::npos) << w;
        EXPECT_NE(f[80].find('T'), std::string::npos) << w;
    }
}

TEST(PatternShape, BuiltInPicturesHaveTheirSizesFormatsAndRoles) {
    // The spray blot: a 100 x 100 PNG with an 8-bit palette (as ImageMagick reads it),
    // whose pure white pixels cover most of the square, with other pixels among them.
    testsupport::ScratchDir dir;
    std::string path = dir.Path("blot.png");
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(std::begin(kSprayBlotPng), std::end(kSprayBlotPng))));
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' " + path),
              "100 100 8 3");
    std::vector<unsigned char> png(std::begin(kSprayBlotPng), std::end(kSprayBlotPng));
    CKrvGrpBitmap blot;
    char type[] = "image/png";
    ASSERT_EQ(blot.Decode(png.data(), static_cast<int>(png.size()), type), 0);
    int white = 0;
    for (int i = 0; i < 100 * 100; ++i) white += (blot.GetPixel(i) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 100 * 100 / 2);
    EXPECT_LT(white, 100 * 100 * 9 / 10);
    // The footprint: a sole reaching the bottom row, toes above it, a gap between.
    auto on = [](int r, int c) { return kFootprintMask[r * kFootprintColumns + c] != 0; };
    ASSERT_EQ(kFootprintRows, 45);
    ASSERT_EQ(kFootprintColumns, 36);
    int bottom = 0, top = 0;
    for (int c = 0; c < 36; ++c) bottom += on(44, c), top += on(4, c);
    EXPECT_GT(bottom, 0);
    EXPECT_GT(top, 0);
    int toes = 0;  // separate runs of cells along row 4
    for (int c = 0; c < 36; ++c) toes += on(4, c) && (c == 0 || !on(4, c - 1));
    EXPECT_GE(toes, 4);
}

}  // namespace
