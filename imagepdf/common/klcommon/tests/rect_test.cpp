// Rectangle geometry: the empty marker, overlaps that touch, and subtraction.
#include "klcommon/kl_rect.h"

#include <gtest/gtest.h>

namespace {

KlRect R(int32_t l, int32_t t, int32_t r, int32_t b) { return KlRect{l, t, r, b}; }

void ExpectRect(const KlRect& got, const KlRect& want) {
    EXPECT_FALSE(KlRectNotEqual(&got, &want))
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
}

TEST(Rect, EmptyStateSurvivesOffset) {
    KlRect r;
    KlRectInit(&r);
    EXPECT_TRUE(KlRectIsEmpty(&r));
    KlRectOffset(&r, 5, 5);
    ExpectRect(r, R(5, 5, kKlRectEmpty, kKlRectEmpty));
    EXPECT_TRUE(KlRectIsEmpty(&r));
    KlRectSet(&r, 1, 2, 3, -32768);
    EXPECT_FALSE(KlRectIsEmpty(&r));   // -32768 is not the marker
    KlRectOffset(&r, 1, 1);
    ExpectRect(r, R(2, 3, 4, -32767));
    EXPECT_TRUE(KlRectIsEmpty(&r));     // ... but moving onto it makes the rectangle empty
}

TEST(Rect, IntersectionsTable) {
    struct {
        KlRect a, b;
        bool overlap, strict;
        KlRect out, strict_out;
    } cases[] = {
        {R(0, 0, 10, 10), R(10, 0, 20, 10), true, false, R(10, 0, 10, 10), R(0, 0, 0, 0)},
        {R(0, 0, 10, 10), R(5, 5, 20, 20), true, true, R(5, 5, 10, 10), R(5, 5, 10, 10)},
        {R(0, 0, 10, 10), R(11, 0, 20, 10), false, false,
         R(0, 0, kKlRectEmpty, kKlRectEmpty), R(0, 0, 0, 0)},
        {R(-40000, -40000, 10, 10), R(0, 0, kKlRectEmpty, kKlRectEmpty), false, false,
         R(0, 0, kKlRectEmpty, kKlRectEmpty), R(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        KlRect out, clip, strict;
        EXPECT_EQ(KlRectIntersect(&out, &c.a, &c.b), c.overlap);
        ExpectRect(out, c.out);
        EXPECT_EQ(KlRectClip(&clip, &c.a, &c.b), c.overlap);
        ExpectRect(clip, c.out);
        EXPECT_EQ(KlRectIntersectStrict(&strict, &c.a, &c.b), c.strict);
        ExpectRect(strict, c.strict_out);
    }
    // An overlap whose corner is the marker itself: false, out kept as computed.
    KlRect a = R(-40000, -40000, -32767, 10), b = R(-40000, -40000, 0, 0), out;
    EXPECT_FALSE(KlRectIntersect(&out, &a, &b));
    ExpectRect(out, R(-40000, -40000, -32767, 0));
}

TEST(Rect, SubtractionTable) {
    struct {
        KlRect a, b;
        bool result;
        KlRect out;   // out starts as a
    } cases[] = {
        {R(0, 0, 10, 10), R(5, -5, 20, 15), true, R(0, 0, 5, 10)},     // left part stays
        {R(0, 0, 10, 10), R(-5, -5, 5, 15), true, R(5, 0, 10, 10)},    // right part stays
        {R(0, 0, 10, 10), R(2, 2, 8, 8), true, R(0, 0, 10, 10)},       // a hole: untouched
        {R(0, 0, 10, 10), R(-5, -5, 15, 5), true, R(0, 5, 10, 10)},    // part below stays
        {R(0, 0, 10, 10), R(-5, 5, 15, 15), true, R(0, 0, 10, 5)},     // part above stays
        {R(0, 0, 10, 10), R(-5, 2, 15, 8), false, R(0, 0, 10, 10)},    // band across
        {R(0, 0, 10, 10), R(2, -5, 8, 15), false, R(0, -0, 10, 10)},   // band down the middle
    };
    for (const auto& c : cases) {
        KlRect out = c.a;
        EXPECT_EQ(KlRectSubtract(&out, &out, &c.b), c.result)
            << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom;
        ExpectRect(out, c.out);
    }
}

}  // namespace
