// CKrvGrpBitmap: sizes and refusals, pixel arithmetic against worked values, geometric
// copies on asymmetric pictures (so a flip or a swapped row order shows), drawing, decode
// and the BMP file as ImageMagick and ffprobe read it.
#include <krv/krv_error.h>
#include <krv/krv_grp_bitmap.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures.h"

namespace {

// Every pixel different: red = column, green = row, blue mixes both.
unsigned int Mark(int x, int row) {
    return 0xFF000000u | (x << 16) | (row << 8) | ((x * 7 + row * 3) & 0xFF);
}

void Fill(CKrvGrpBitmap& b, int width, int height) {
    ASSERT_EQ(b.Create(width, height, 32), 0);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) b.SetPixel(x, row, Mark(x, row));
}

TEST(Bitmap, CreateClearAndSizes) {
    CKrvGrpBitmap b;
    EXPECT_EQ(b.GetBuffer(), nullptr);
    ASSERT_EQ(b.Create(3, 2, 32), 0);
    EXPECT_EQ(b.GetBpl(), 12);
    EXPECT_EQ(b.GetBufferLength(), 24);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.GetPixel(i), 0u);
    b.Clear(0xFF000000u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.GetPixel(i), 0xFF000000u);
    EXPECT_EQ(b.SetPixel(3, 0, 1), KRV_ERR_OUTSIDE);
    EXPECT_EQ(b.SetPixel(0, -1, 1), KRV_ERR_OUTSIDE);
    EXPECT_EQ(b.GetBuffer(3, 0), nullptr);
    EXPECT_EQ(b.GetBuffer(2, 1), b.GetBuffer() + 5);
    EXPECT_EQ(b.GetPixelWithOverflow(-1, 0, 7u), 7u);

    CKrvGrpBitmap grey;
    ASSERT_EQ(grey.Create(4, 4, 8), 0);  // other depths: no pixel access
    EXPECT_EQ(grey.GetBuffer(), nullptr);
    EXPECT_EQ(grey.GetPixel(1, 1), 0xFF000000u);
    grey.Clear(0x12345678u);  // never more words than the 16-byte block holds
}

TEST(Bitmap, SizesBeyondA32BitLengthAreRefused) {
    const struct {
        int width, height, rc;
    } cases[] = {
        {70000, 70000, KRV_ERR_MEMORY},  // 19.6 GB: the product wraps in 32 bits
        {23171, 23171, KRV_ERR_MEMORY},  // just past 2^31 bytes
        {-4, 4, KRV_ERR_NEGATIVE_LENGTH},
        {4, -4, KRV_ERR_NEGATIVE_LENGTH},
    };
    for (const auto& c : cases) {
        CKrvGrpBitmap b;
        Fill(b, 2, 2);
        EXPECT_EQ(b.Create(c.width, c.height, 32), c.rc) << c.width;
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_EQ(b.GetBufferLength(), 0);
        EXPECT_EQ(b.GetBuffer(), nullptr);
        EXPECT_EQ(b.SetPixel(0, 0, 1), KRV_ERR_OUTSIDE);
    }
}

TEST(Bitmap, CopiesOwnTheirPixels) {
    CKrvGrpBitmap a;
    Fill(a, 3, 2);
    CKrvGrpBitmap b(a);
    a.SetPixel(0, 0, 0);
    EXPECT_EQ(b.GetPixel(0, 0), Mark(0, 0));
    CKrvGrpBitmap c;
    c = b;
    c = c;
    EXPECT_EQ(c.GetPixel(2, 1), Mark(2, 1));
    c = CKrvGrpBitmap();  // an empty source leaves the target empty
    EXPECT_EQ(c.GetBufferLength(), 0);
    EXPECT_EQ(c.GetBuffer(), nullptr);
}

TEST(PixelArithmetic, WorkedValues) {
    const struct {
        const char* name;
        unsigned int got, want;
    } cases[] = {
        {"blend opaque over", CKrvGrpBitmap::BlendPixel(0xFF102030u, 0xFF405060u, 255), 0xFF102030u},
        {"blend transparent over", CKrvGrpBitmap::BlendPixel(0x00102030u, 0x11405060u, 255), 0x11405060u},
        {"blend half", CKrvGrpBitmap::BlendPixel(0xFFFF0000u, 0x80000000u, 128), 0x807E0000u},
        {"blend keeps base alpha", CKrvGrpBitmap::BlendPixel(0x80FFFFFFu, 0x20000000u, 255), 0x207F7F7Fu},
        {"mix saturates", CKrvGrpBitmap::MixPixel(0x00F01010u, 0x00201010u), 0xFFFF2020u},
        {"mix2", CKrvGrpBitmap::MixPixel2(0x00FF0030u, 0x00FF0030u), 0xFFFF0040u},
        {"brightness", CKrvGrpBitmap::SetBrightness(0x80102030u, 250), 0x80FFFFFFu},
        {"brightness down", CKrvGrpBitmap::SetBrightness(0x80102030u, -20), 0x80000C1Cu},
        {"brightness 0", CKrvGrpBitmap::SetBrightness(0x12345678u, 0), 0x12345678u},
        {"negative 50", CKrvGrpBitmap::SetNegative(0x40FF0020u, 50), 0x40808080u},
        {"negative 100", CKrvGrpBitmap::SetNegative(0xFF000000u, 100), 0xFFFFFFFFu},
        {"negative 0", CKrvGrpBitmap::SetNegative(0xFF123456u, 0), 0xFF123456u},
        {"negative 75", CKrvGrpBitmap::SetNegative(0xFF000080u, 75), 0xFFC0C080u},
        {"negative by reference", CKrvGrpBitmap::SetNegative(0x7F102030u, 0x40, 0x40, 0x08), 0x7F002010u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Geometry, QuarterAndHalfTurnsAndMirrors) {
    CKrvGrpBitmap src;
    Fill(src, 4, 2);
    CKrvGrpBitmap right, left, half, turn, mirror;
    ASSERT_EQ(src.Rotate(&right, 90, 0, 0), 0);
    ASSERT_EQ(src.Rotate(&left, 270, 0, 0), 0);
    ASSERT_EQ(src.Rotate(&half, 180, 0, 0), 0);
    ASSERT_EQ(right.GetWidth(), 2);
    ASSERT_EQ(right.GetHeight(), 4);
    ASSERT_EQ(left.GetWidth(), 2);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(right.GetPixel(x, row), Mark(3 - row, x));
            EXPECT_EQ(left.GetPixel(x, row), Mark(row, 1 - x));
        }
    turn.Create(4, 2, 32);
    mirror.Create(4, 2, 32);
    src.RotateTurn(&turn);
    src.ReverseVertical(&mirror);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(half.GetPixel(x, row), Mark(3 - x, 1 - row));
            EXPECT_EQ(turn.GetPixel(x, row), Mark(x, 1 - row));
            EXPECT_EQ(mirror.GetPixel(x, row), Mark(3 - x, row));
        }
    CKrvGrpBitmap wrong;
    wrong.Create(3, 3, 32);
    EXPECT_EQ(src.Rotate180(&wrong), KRV_ERR_OUTSIDE);
    EXPECT_EQ(src.RotateRight(&wrong), KRV_ERR_OUTSIDE);
}

TEST(Geometry, FreeRotation) {
    CKrvGrpBitmap src;
    Fill(src, 4, 2);
    // -90 is not folded into a quarter turn: it samples bilinearly, and lands within one
    // step of the exact turn.
    CKrvGrpBitmap general, exact;
    ASSERT_EQ(src.Rotate(&general, -90, 0xFFFFFFFFu, 0), 0);
    src.Rotate(&exact, 270, 0, 0);
    ASSERT_EQ(general.GetWidth(), 2);
    ASSERT_EQ(general.GetHeight(), 4);
    for (int i = 0; i < 8; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((general.GetPixel(i) >> shift) & 0xFF),
                        static_cast<int>((exact.GetPixel(i) >> shift) & 0xFF), 1) << i;

    // 45 degrees grows the box to the rotated corners; mode 1 keeps the size and fills the
    // corners that fall outside with the fill colour.
    CKrvGrpBitmap grown, kept;
    src.Rotate(&grown, 45, 0xFF0000FFu, 0);
    EXPECT_EQ(grown.GetWidth(), 4);  // the turned box is 6 / sqrt(2) = 4.24 on each side
    EXPECT_EQ(grown.GetHeight(), 4);
    src.Rotate(&kept, 45, 0xFF0000FFu, 1);
    EXPECT_EQ(kept.GetWidth(), 4);
    EXPECT_EQ(kept.GetHeight(), 2);
    EXPECT_EQ(kept.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(grown.GetPixel(0, 0), 0xFF0000FFu);
}

TEST(Geometry, InterpolatedSamples) {
    CKrvGrpBitmap b;
    ASSERT_EQ(b.Create(2, 2, 32), 0);
    b.SetPixel(0, 0, 0xFF000000u);
    b.SetPixel(1, 0, 0xFF00C800u);
    b.SetPixel(0, 1, 0xFFC80000u);
    b.SetPixel(1, 1, 0xFF0000C8u);
    EXPECT_EQ(b.GetPixelInterpolated(0.5f, 0.5f, 0), 0xFF323232u);  // 200 / 4 in each
    EXPECT_EQ(b.GetPixelInterpolated(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(b.GetPixelInterpolated(1.0f, 0.0f, 0), 0xFF00C800u);    // border: float weights
    EXPECT_EQ(b.GetPixelInterpolated(1.5f, 0.0f, 0), 0x7F006400u);    // half the fill (0)
    EXPECT_EQ(b.GetPixelInterpolated(-2.5f, 0.0f, 9u), 9u);
    EXPECT_EQ(b.GetPixelInterpolated(2.0f, 0.0f, 9u), 9u);
}

TEST(Geometry, Resample) {
    CKrvGrpBitmap src;
    ASSERT_EQ(src.Create(2, 2, 32), 0);
    src.SetPixel(0, 0, 0xFF000000u);
    src.SetPixel(1, 0, 0xFFC80000u);
    src.SetPixel(0, 1, 0xFF00C800u);
    src.SetPixel(1, 1, 0xFF0000C8u);
    CKrvGrpBitmap dst;
    dst.Create(4, 4, 32);
    ASSERT_EQ(src.Resample(&dst, KRV_INTERPOLATION_BILINEAR), 0);
    // Source positions 0, 0.5, 1, 1.5: the right and top neighbours clamp to the edge.
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.GetPixel(1, 0), 0xFF640000u);
    EXPECT_EQ(dst.GetPixel(2, 0), 0xFFC80000u);
    EXPECT_EQ(dst.GetPixel(3, 0), 0xFFC80000u);
    EXPECT_EQ(dst.GetPixel(0, 1), 0xFF006400u);
    EXPECT_EQ(dst.GetPixel(1, 1), 0xFF323232u);
    EXPECT_EQ(dst.GetPixel(3, 3), 0xFF0000C8u);

    CKrvGrpBitmap big, small;
    Fill(big, 4, 4);
    small.Create(2, 2, 32);
    big.Resample(&small, KRV_INTERPOLATION_NEAREST);
    EXPECT_EQ(small.GetPixel(1, 1), Mark(2, 2));
    EXPECT_EQ(small.GetPixel(1, 0), Mark(2, 0));
    CKrvGrpBitmap untouched;
    untouched.Create(2, 2, 32);
    big.Resample(&untouched, static_cast<_KRV_INTERPOLATION_METHOD>(3));
    EXPECT_EQ(untouched.GetPixel(0, 0), 0u);
}

TEST(Geometry, Affine) {
    CKrvGrpBitmap src;
    Fill(src, 4, 4);
    CKrvGrpBitmap copy;
    copy.Create(4, 4, 32);
    ASSERT_EQ(src.Affine(&copy, 0, 100, 100, 0, 0, 0, nullptr), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.GetPixel(i), src.GetPixel(i));

    CKrvGrpBitmap untouched;
    untouched.Create(4, 4, 32);
    src.Affine(&untouched, 30, 0, 100, 0, 0, 0, nullptr);
    EXPECT_EQ(untouched.GetPixel(5), 0u);

    // Without the copy shortcut (opacity 1 over a transparent destination copies the
    // source), the centre column and row take the source's left and upper neighbours:
    // quotients truncate towards zero and 0 steps down to -1.
    CKrvGrpBitmap mapped;
    mapped.Create(4, 4, 32);
    src.Affine(&mapped, 0, 100, 100, 0, 0, 1, nullptr);
    const int column[4] = {0, 1, 1, 3};
    const int row[4] = {0, 2, 2, 3};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(mapped.GetPixel(x, r), Mark(column[x], row[r])) << x << "," << r;

    // Shifted far away: every position maps outside and shows the background.
    CKrvGrpBitmap background, shifted;
    Fill(background, 4, 4);
    background.SetAttribute(5);
    shifted.Create(4, 4, 32);
    src.Affine(&shifted, 90, 100, 100, 50, 0, 1, &background);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(shifted.GetPixel(i), background.GetPixel(i));
}

TEST(Geometry, TilingPutsOneWholeTileInTheMiddle) {
    CKrvGrpBitmap src, dst;
    ASSERT_EQ(src.Create(100, 100, 32), 0);
    for (int row = 0; row < 100; ++row)
        for (int x = 0; x < 100; ++x) src.SetPixel(x, row, 0xFF000000u | (x << 8) | row);
    dst.Create(100, 100, 32);
    ASSERT_EQ(src.MultiImage(&dst, 50, 50), 0);
    auto at = [&](int x, int row) { return 0xFF000000u | (x << 8) | row; };
    EXPECT_EQ(dst.GetPixel(25, 25), at(1, 1));
    EXPECT_EQ(dst.GetPixel(74, 74), at(99, 99));
    EXPECT_EQ(dst.GetPixel(50, 30), at(51, 11));
    EXPECT_EQ(dst.GetPixel(24, 25), at(99, 1));  // the neighbouring copy's right edge
    EXPECT_EQ(dst.GetPixel(0, 0), at(51, 51));
    CKrvGrpBitmap same;
    same.Create(100, 100, 32);
    src.MultiImage(&same, 100, 100);
    EXPECT_EQ(same.GetPixel(17, 83), src.GetPixel(17, 83));

    CKrvGrpBitmap tiny, tinyDst;  // degenerate tiles stay inside the picture
    Fill(tiny, 2, 2);
    tinyDst.Create(2, 2, 32);
    tiny.MultiImage(&tinyDst, 3, 3);
}

TEST(Copies, CropPasteAndBlockCopy) {
    CKrvGrpBitmap src;
    Fill(src, 6, 5);
    CKrvGrpBitmap crop;
    crop.Create(2, 3, 32);
    ASSERT_EQ(src.CropBitmap(&crop, 3, 1), 0);  // window's top-left at picture (3, 1)
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(crop.GetPixel(x, 2 - i), Mark(3 + x, 3 - i));
    EXPECT_EQ(src.CropBitmap(&crop, 5, 0), KRV_ERR_OUTSIDE);

    CKrvGrpBitmap canvas;
    canvas.Create(4, 4, 32);
    ASSERT_EQ(crop.DrawBitmap(&canvas, 1, 2), 0);  // picture rows 2, 3 only: the rest is cut
    EXPECT_EQ(canvas.GetPixel(1, 1), crop.GetPixel(0, 2));
    EXPECT_EQ(canvas.GetPixel(2, 0), crop.GetPixel(1, 1));
    EXPECT_EQ(canvas.GetPixel(0, 1), 0u);
    EXPECT_EQ(canvas.GetPixel(1, 2), 0u);
    CKrvGrpBitmap brighter;
    brighter.Create(4, 4, 32);
    crop.DrawBitmap(&brighter, 1, 2, 300);  // brightness clamps to 255
    EXPECT_EQ(brighter.GetPixel(1, 1), 0xFFFFFFFFu);

    CKrvGrpBitmap dst;
    dst.Create(6, 5, 32);
    ASSERT_EQ(src.BitBlt(&dst, 1, 2, 3, 9, 4, 0), 0);  // width cut to 2, height to 5, rows to 3
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dst.GetPixel(1, 2 + k), Mark(4, k));
        EXPECT_EQ(dst.GetPixel(2, 2 + k), Mark(5, k));
        EXPECT_EQ(dst.GetPixel(3, 2 + k), 0u);
    }
    EXPECT_EQ(dst.GetPixel(1, 1), 0u);
}

// The whole-picture blend is the pixel blend, pixel for pixel: every weight, alphas of
// every kind, and pictures placed partly outside the destination on each side.
TEST(Copies, PictureBlendIsThePixelBlendEverywhere) {
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (bool photo : {false, true})  // alphas of every kind, or opaque throughout
    for (int opacity : {0, 1, 77, 128, 200, 254, 255}) {
        for (auto [cx, cy] : {std::pair{8, 6}, std::pair{2, 3}, std::pair{13, 10}, std::pair{-20, 0}}) {
            CKrvGrpBitmap over, base, expected;
            over.Create(16, 12, 32);
            base.Create(16, 12, 32);
            for (int i = 0; i < 16 * 12; ++i) {
                unsigned int alpha = photo || i % 4 == 0 ? 0xFF000000u : i % 4 == 1 ? 0u : next() & 0xFF000000u;
                over.SetPixel(i, alpha | (next() & 0xFFFFFF));
                base.SetPixel(i, next());
            }
            expected = base;
            for (int r = 0; r < 12; ++r)
                for (int k = 0; k < 16; ++k) {
                    int x = cx - 8 + k, y = cy - 6 + r;
                    if (x < 0 || x >= 16 || y < 0 || y >= 12) continue;
                    unsigned int o = over.GetPixel(k, 11 - r), b = expected.GetPixel(x, 11 - y);
                    expected.SetPixel(x, 11 - y, CKrvGrpBitmap::BlendPixel(o, b, static_cast<unsigned char>(opacity)));
                }
            ASSERT_EQ(over.BlendBitmap(&base, cx, cy, static_cast<unsigned char>(opacity)), 0);
            for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(base.GetPixel(i), expected.GetPixel(i)) << opacity << " " << cx << " " << i;
        }
    }
}

TEST(Copies, StickersAndMasks) {
    CKrvGrpBitmap strip;  // three 2 x 2 frames side by side
    Fill(strip, 6, 2);
    CKrvGrpBitmap dst;
    dst.Create(4, 4, 32);
    ASSERT_EQ(strip.DrawSticker(&dst, 3, 1, 2, 2, 1, 255), 0);
    EXPECT_EQ(dst.GetPixel(3, 1), Mark(2, 0));
    EXPECT_EQ(dst.GetPixel(3, 2), Mark(2, 1));
    EXPECT_EQ(dst.GetPixel(0, 2), 0u);  // column 4 is outside: never wrapped to the next row

    CKrvGrpBitmap sticker, canvas;
    Fill(sticker, 3, 2);
    canvas.Create(5, 5, 32);
    int centre = 0;
    ASSERT_EQ(sticker.BlendBitmap(&canvas, centre, centre, static_cast<unsigned char>(255)), 0);  // top-left at (-1, -1)
    EXPECT_EQ(canvas.GetPixel(0, 4), Mark(1, 0));           // sticker's bottom line, picture y 0
    EXPECT_EQ(canvas.GetPixel(1, 4), Mark(2, 0));
    EXPECT_EQ(canvas.GetPixel(2, 4), 0u);
    EXPECT_EQ(canvas.GetPixel(0, 3), 0u);

    CKrvGrpBitmap mask, target, pictureSrc;
    Fill(pictureSrc, 4, 4);
    mask.Create(2, 2, 32);
    mask.SetPixel(0, 1, 0xFFFFFFFFu);  // the mask's top-left pixel
    mask.SetPixel(1, 0, 0x00FFFFFFu);  // alpha does not matter, colour does
    mask.SetPixel(0, 0, 0xFFFFFFFEu);
    target.Create(4, 4, 32);
    ASSERT_EQ(pictureSrc.BlendBitmap(&mask, &target, 2, 2), 0);  // mask at picture (1, 1)
    EXPECT_EQ(target.GetPixel(1, 2), Mark(1, 2));
    EXPECT_EQ(target.GetPixel(2, 1), Mark(2, 1));
    EXPECT_EQ(target.GetPixel(1, 1), 0u);
    EXPECT_EQ(target.GetPixel(2, 2), 0u);
}

TEST(Drawing, LinesRunDownwardsAndSkipTheBottomRow) {
    CKrvGrpBitmap b;
    b.Create(4, 6, 32);
    b.DrawLine(0xFF00FF00u, 0, 5, 3, 0);
    const int points[][2] = {{0, 5}, {1, 4}, {1, 3}, {2, 2}, {2, 1}};
    int set = 0;
    for (int i = 0; i < 24; ++i) set += b.GetPixel(i) != 0;
    EXPECT_EQ(set, 5);
    for (const auto& p : points) EXPECT_EQ(b.GetPixel(p[0], p[1]), 0xFF00FF00u) << p[0] << "," << p[1];

    CKrvGrpBitmap src, dst;
    Fill(src, 6, 3);
    dst.Create(6, 3, 32);
    src.DrawLine(&dst, 5, 2, 0, 0);  // picture coordinates, swapped into x 0 … 5, y 0 … 2
    const int copied[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (const auto& p : copied) EXPECT_EQ(dst.GetPixel(p[0], 2 - p[1]), Mark(p[0], 2 - p[1]));
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);
}

TEST(Drawing, CirclesAndDiscs) {
    CKrvGrpBitmap src, ring, disc;
    Fill(src, 9, 9);
    ring.Create(9, 9, 32);
    src.DrawCircle(&ring, 4, 4, 3, 0xFF00FF00u, 255, 0);
    // The step points of radius 3: (0, 3), (1, 3), (2, 2) is the unplotted diagonal.
    EXPECT_EQ(ring.GetPixel(4, 7), 0xFF00FF00u);
    EXPECT_EQ(ring.GetPixel(1, 4), 0xFF00FF00u);
    EXPECT_EQ(ring.GetPixel(5, 1), 0xFF00FF00u);
    EXPECT_EQ(ring.GetPixel(2, 2), 0u);
    EXPECT_EQ(ring.GetPixel(4, 4), 0u);
    CKrvGrpBitmap none;
    none.Create(9, 9, 32);
    src.DrawCircle(&none, 4, 4, 3, 0xFF00FF00u, 255, 1);
    EXPECT_EQ(none.GetPixel(4, 7), 0u);

    disc.Create(9, 9, 32);
    src.DrawCircle(&disc, 4, 4, 3, 2);
    int inside = 0;
    for (int row = 0; row < 9; ++row)
        for (int x = 0; x < 9; ++x) {
            unsigned int p = disc.GetPixel(x, row);
            if (p != 0) {
                ++inside;
                EXPECT_EQ(p, Mark(x, row));
                EXPECT_LE((x - 4) * (x - 4) + (row - 4) * (row - 4), 16);
            }
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(disc.GetPixel(4, 4), Mark(4, 4));
    EXPECT_EQ(disc.GetPixel(0, 0), 0u);
}

TEST(Drawing, CornerSweepFromTheBottomRight) {
    CKrvGrpBitmap src, all, sector;
    Fill(src, 8, 8);
    // Quarter disc of radius 6 about buffer position (8, 0). With the limit straight above
    // the reference point every pixel of the disc passes the slope test.
    all.Create(8, 8, 32);
    src.DrawHoleCircle(&all, 8, 8, 8, 0, 6);
    EXPECT_EQ(all.GetPixel(7, 1), Mark(7, 1));
    EXPECT_EQ(all.GetPixel(3, 3), Mark(3, 3));
    EXPECT_EQ(all.GetPixel(7, 0), 0u);  // row 0 is never swept
    EXPECT_EQ(all.GetPixel(0, 7), 0u);  // outside the disc
    // A limit at (4, 0): only pixels whose slope towards (8, 8) is at least 400 / 9.
    sector.Create(8, 8, 32);
    src.DrawHoleCircle(&sector, 8, 8, 4, 0, 6);
    EXPECT_EQ(sector.GetPixel(3, 3), Mark(3, 3));  // 500 / 6 = 83
    EXPECT_EQ(sector.GetPixel(5, 5), Mark(5, 5));  // 300 / 4 = 75
    EXPECT_EQ(sector.GetPixel(7, 1), 0u);          // 100 / 8 = 12
    EXPECT_EQ(sector.GetPixel(7, 5), 0u);          // 100 / 4 = 25
}

TEST(Drawing, PageCurlFoldsAStrip) {
    // Columns 0 … 29 of three rows, channels near the middle so brightening never clamps.
    CKrvGrpBitmap src, dst;
    ASSERT_EQ(src.Create(30, 3, 32), 0);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 30; ++x) src.SetPixel(x, row, 0xFF000000u | ((100 + x) << 16) | ((50 + row) << 8) | 60);
    dst.Create(30, 3, 32);
    // Curl width 8 from column 10: half 4, k = 6; tangents of 45, 33, 22, 11 degrees give
    // shifts 6, 3, 2, 1.
    ASSERT_EQ(src.DrawPaperLeft2(&dst, 0, 30, 10, 1, 8), 0);
    const struct {
        int x, from, delta;  // dst column x = source column from, brightened by delta
    } folded[] = {
        {10, 8, 10}, {11, 5, 13}, {12, 4, 15}, {13, 3, 18}, {14, 2, 0}, {15, 1, 40},
        {16, 16, 0}, {17, 17, 0}, {18, 18, 0}, {19, 19, 0}, {29, 29, 0},
    };
    for (const auto& f : folded)
        for (int row = 1; row < 3; ++row)
            EXPECT_EQ(dst.GetPixel(f.x, row), CKrvGrpBitmap::SetBrightness(src.GetPixel(f.from, row), f.delta))
                << f.x << "," << row;
    for (int x = 0; x < 30; ++x) EXPECT_EQ(dst.GetPixel(x, 0), 0u) << x;  // below the start row
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dst.GetPixel(x, 1), 0u) << x;

    CKrvGrpBitmap right;
    right.Create(30, 3, 32);
    ASSERT_EQ(src.DrawPaperRight2(&right, 2, 30, 12, 0, 8), 0);
    // Left of the curl: plain copy; right of it: untouched; x < first skipped.
    EXPECT_EQ(right.GetPixel(1, 0), 0u);
    EXPECT_EQ(right.GetPixel(5, 2), src.GetPixel(5, 2));
    EXPECT_EQ(right.GetPixel(25, 1), 0u);
    // s = 0 at column 12: f = 16, tangent of 45 degrees, A = 16 + 12 + 6 = 34 is past the
    // clip column: plain copy. s = 4 (column 16): tangent 0, B = 28 < 30: source 28.
    EXPECT_EQ(right.GetPixel(12, 1), src.GetPixel(12, 1));
    EXPECT_EQ(right.GetPixel(16, 1), src.GetPixel(28, 1));
}

TEST(Decode, TypesAndSniffing) {
    krvtest::Bytes png = krvtest::MakePng(3, 2, {.colorType = 6});
    CKrvGrpBitmap b;
    ASSERT_EQ(b.Decode(png.data(), static_cast<int>(png.size()), nullptr), 0);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(b.GetBpl(), 12);
    EXPECT_EQ(b.GetBufferLength(), 24);
    char video[] = "video/MPEG4", jpegType[] = "image/jpeg";
    CKrvGrpBitmap c;
    EXPECT_EQ(c.Decode(png.data(), static_cast<int>(png.size()), video), KRV_ERR_MEDIA_TYPE);
    EXPECT_EQ(c.Decode(png.data(), static_cast<int>(png.size()), jpegType), KRV_ERR_NO_PICTURE);
    EXPECT_EQ(c.GetBuffer(), nullptr);
    unsigned char riff[] = "RIFF....";
    EXPECT_EQ(c.Decode(riff, 8, nullptr), KRV_ERR_MEDIA_TYPE);
}

TEST(SaveFile, BmpOpensInImageMagickAndFfprobe) {
    krvtest::ScratchDir dir;
    CKrvGrpBitmap tiny;
    Fill(tiny, 2, 2);
    std::string tinyPath = dir.Path("tiny.bmp");
    ASSERT_EQ(tiny.SaveFile(tinyPath.data()), 0);
    krvtest::Bytes file = krvtest::ReadFile(tinyPath);
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(file[2] | (file[3] << 8), 70);

    CKrvGrpBitmap b;
    ASSERT_EQ(b.Create(5, 3, 32), 0);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) b.SetPixel(x, row, 0x80000000u | (x * 50) << 16 | (row * 100) << 8 | (x * 10 + row));
    std::string path = dir.Path("pic.bmp");
    ASSERT_EQ(b.SaveFile(path.data()), 0);
    ASSERT_EQ(b.SaveFile(path.data()), 0);  // replaces the old file
    EXPECT_EQ(krvtest::ReadFile(path).size(), 54u + 60u);

    for (const char* peer : {"identify", "convert", "ffprobe"})
        ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer << ": run scripts/setup";
    krvtest::Bytes id = krvtest::Run("identify -format '%m %w %h' '" + path + "'");
    EXPECT_EQ(std::string(id.begin(), id.end()), "BMP3 5 3");
    krvtest::Bytes rgba = krvtest::MagickRgba(path);
    ASSERT_EQ(rgba.size(), 60u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* m = &rgba[(y * 5 + x) * 4];
            unsigned int seen = (m[3] << 24) | (m[0] << 16) | (m[1] << 8) | m[2];
            EXPECT_EQ(seen, b.GetPixel(x, 2 - y)) << x << "," << y;
        }
    krvtest::Bytes probe = krvtest::Run("ffprobe -v error -show_entries stream=codec_name,width,height "
                                        "-of csv=p=0 '" + path + "'");
    EXPECT_EQ(std::string(probe.begin(), probe.end()), "bmp,5,3\n");
    CKrvGrpBitmap empty;
    EXPECT_EQ(empty.SaveFile(path.data()), KRV_ERR_NO_PICTURE);
    std::string missing = dir.Path("no/such/dir.bmp");
    EXPECT_EQ(b.SaveFile(missing.data()), KRV_ERR_FILE_OPEN);
}

TEST(GrayAndBrightness, WholeBitmapOperations) {
    CKrvGrpBitmap src, dst;
    Fill(src, 3, 3);
    src.SetPixel(1, 1, 0x40C86432u);
    dst.Create(3, 3, 32);
    ASSERT_EQ(src.GrayScale(&dst, 3, 1, 99), 0);  // level clamps to 32: pure grey
    // g = (30 x 200 + 59 x 100 + 11 x 50) / 100 = 124
    EXPECT_EQ(dst.GetPixel(1, 1), 0x407C7C7Cu);
    EXPECT_EQ(dst.GetPixel(0, 0), 0u);  // rows from the start index only
    unsigned int line[1] = {0xFFC86432u}, out[1];
    src.DrawGrayLine(line, out, 16, 1);  // halfway: 200 + (-76 x 16 >> 5) = 162, 112, 87
    EXPECT_EQ(out[0], 0xFFA27057u);
    src.SetAttribute(-300);
    EXPECT_EQ(src.GetPixel(1, 1), 0x40000000u);
}

}  // namespace
