// The dissolve and fade transitions' own cases: what decides a dissolve, the transparent
// fades, the opening and the wind at small progress, the sparkle on tiny pictures.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using effecttest::Filled;
using effecttest::TransitionFrame;

CKrvGrpBitmap Row(std::initializer_list<unsigned int> pixels) {
    CKrvGrpBitmap b;
    b.Create(static_cast<int>(pixels.size()), 1, 32);
    int x = 0;
    for (unsigned int v : pixels) b.SetPixel(x++, 0, v);
    return b;
}


constexpr unsigned int kGrey = 0xFF808080u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST(DissolveFade, DissolvesDecideByTheBlueByte) {
    // Pure red counts as dark and pure blue as bright, whatever the other channels say.
    struct Case {
        const char* id;
        std::vector<unsigned int> want;
    } cases[] = {
        {"T000000210", {kRed, kGrey}},  // dark first: blue 0 is in at p = 50
        {"T000000211", {kGrey, kBlue}},  // bright first: blue 255 is in at p = 50
    };
    for (const Case& c : cases) EXPECT_EQ(TransitionFrame(c.id, 50, Row({kGrey, kGrey}), Row({kRed, kBlue})), c.want) << c.id;
    // Erasing the outgoing picture goes by all three colour bytes: white and black last
    // and first, and one dark channel is enough to go at once.
    EXPECT_EQ(TransitionFrame("T000000410", 40, Row({kWhite, 0xFFFFFF00u, kGrey}), Row({kBlue, kBlue, kBlue})),
              (std::vector<unsigned int>{kWhite, kBlue, kGrey}));
    EXPECT_EQ(TransitionFrame("T000000411", 40, Row({kWhite, 0xFF000000u, 0xFF0000FFu}), Row({kRed, kRed, kRed})),
              (std::vector<unsigned int>{kRed, 0xFF000000u, kRed}));
}

TEST(DissolveFade, FadesThroughAColourStayOpaque) {
    for (const char* id : {"T000000200", "T000000201"}) {
        for (unsigned int v : TransitionFrame(id, 0, Filled(3, 2, kGrey), Filled(3, 2, kRed))) EXPECT_EQ(v, kGrey) << id;
        for (int p : {1, 49, 51, 99})
            for (unsigned int v : TransitionFrame(id, p, Filled(3, 2, kGrey), Filled(3, 2, kRed))) EXPECT_EQ(v >> 24, 0xFFu) << id << p;
    }
    // Half way is the fade colour itself.
    for (unsigned int v : TransitionFrame("T000000200", 50, Filled(2, 2, kGrey), Filled(2, 2, kRed))) EXPECT_EQ(v, 0xFF000000u);
    for (unsigned int v : TransitionFrame("T000000201", 50, Filled(2, 2, kGrey), Filled(2, 2, kRed))) EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(DissolveFade, SmallProgressOfTheOpeningAndTheWind) {
    // The opening at p = 2 on 100 columns: f = 49, so only column 50 is the incoming
    // picture, and the strips blend with a weight of 5.
    std::vector<unsigned int> open = TransitionFrame("T000000400", 2, Filled(100, 1, kGrey), Filled(100, 1, kRed));
    EXPECT_EQ(open[50], kRed);
    EXPECT_NE(open[49], kRed);
    EXPECT_NE(open[51], kRed);
    // The wind at p = 1: a window of w x 2 / 200 pixels, none below 100 columns (the
    // incoming picture stands unblurred), one from 100 on (the outgoing one, opaque).
    for (unsigned int v : TransitionFrame("T000000560", 1, Filled(99, 2, 0x80808080u), Filled(99, 2, kRed))) EXPECT_EQ(v, kRed);
    for (unsigned int v : TransitionFrame("T000000560", 1, Filled(100, 2, 0x80808080u), Filled(100, 2, kRed))) EXPECT_EQ(v, kGrey);
    // Averages of 254 and 255 are written as 253.
    for (unsigned int v : TransitionFrame("T000000560", 60, Filled(100, 1, kGrey), Filled(100, 1, kWhite)))
        EXPECT_EQ(v, 0xFFFDFDFDu);
}

TEST(DissolveFade, SparkleNeedsTwentyPixels) {
    // w x h / 20 dots a frame, none below 20 pixels; the dots never pile up.
    struct Case { int w, h, maxDots; } cases[] = {{4, 4, 0}, {5, 4, 1}, {40, 10, 20}};
    for (const Case& c : cases) {
        for (int p : {10, 30}) {
            int dots = 0;
            for (unsigned int v : TransitionFrame("TKPJ000020", p, Filled(c.w, c.h, kGrey), Filled(c.w, c.h, kRed)))
                dots += v == kRed;
            EXPECT_LE(dots, c.maxDots) << c.w << "x" << c.h;
            EXPECT_GE(dots, c.maxDots > 0 ? 1 : 0) << c.w << "x" << c.h;
        }
    }
}

}  // namespace
