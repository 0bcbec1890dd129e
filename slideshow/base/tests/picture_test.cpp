// The 2D engine's picture routines: resampling in every form (and the bilinear scale that
// reaches one past the source), flips, the rotating bar, rotation about the centre, sprite
// stamps, contrast stickers and sector discs whose sizes divide by zero, the lightning
// bolt that leaves the picture, twinkle points and image records read back against
// ImageMagick.
#include <krv/krv_2dengine.h>
#include <krv/krv_grp_bitmap.h>

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using U16 = std::vector<unsigned short>;
using U32 = std::vector<unsigned int>;

// 0, 1, 2, … so every pixel tells where it came from.
template <class V>
V Counting(size_t n) {
    V v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

unsigned short Pack(unsigned int argb) {
    _ST_PIXEL c = {static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                   static_cast<int>(argb & 0xFF), 0, 1};
    return Krv_2DEngineColorToRGB16(c);
}

TEST(Resample, NearestPicksEveryOtherSourceLineAndCopiesEqualSizes) {
    // 4 x 4 to 2 x 2 takes columns and rows 0 and 2, in every pixel width.
    const U32 want = {0, 2, 8, 10};
    U32 src32 = Counting<U32>(16), dst32(4);
    Krv_2DEngineResample(dst32.data(), src32.data(), 4, 4, 2, 2, 0);
    EXPECT_EQ(dst32, want);
    U16 src16 = Counting<U16>(16), dst16(4);
    Krv_2DEngineResample(dst16.data(), src16.data(), 4, 4, 2, 2, 0);
    EXPECT_EQ(U32(dst16.begin(), dst16.end()), want);
    std::vector<unsigned char> src8 = Counting<std::vector<unsigned char>>(16), dst8(4);
    Krv_2DEngineResample(dst8.data(), src8.data(), 4, 4, 2, 2);
    EXPECT_EQ(U32(dst8.begin(), dst8.end()), want);
    Krv_2DEngineResample24(dst32.data(), src32.data(), 4, 4, 2, 2, 0);
    EXPECT_EQ(dst32, want);
    // Equal sizes copy, in either mode of the 32-bit form; a size of 0 writes nothing.
    U32 same(16, 7u);
    Krv_2DEngineResample24(same.data(), src32.data(), 4, 4, 4, 4, 1);
    EXPECT_EQ(same, src32);
    U32 untouched(4, 7u);
    Krv_2DEngineResample(untouched.data(), src32.data(), 4, 4, 0, 2, 0);
    Krv_2DEngineResample(untouched.data(), nullptr, 4, 4, 2, 2, 0);
    EXPECT_EQ(untouched, U32(4, 7u));
}

TEST(Resample, BilinearStaysInsideTheSourceAndBothWidthsAgree) {
    // The scale is rounded up: one pixel to three columns (or lines) puts the last
    // sample one past the source. Each reads the single pixel only.
    U16 one = {0xF800}, out(3);
    Krv_2DEngineResample(out.data(), one.data(), 1, 1, 3, 1, 1);
    EXPECT_EQ(out, U16(3, 0xF800));
    Krv_2DEngineResample(out.data(), one.data(), 1, 1, 1, 3, 1);
    EXPECT_EQ(out, U16(3, 0xF800));
    U32 one32 = {0xFF808080u}, out32(3);
    Krv_2DEngineResample24(out32.data(), one32.data(), 1, 1, 3, 1, 1);
    EXPECT_EQ(out32, U32(3, 0xFF808080u));
    // Between black and red, 2 to 3 columns: the middle sample is 833 thousandths red.
    U16 ramp = {0x0000, 0xF800};
    Krv_2DEngineResample(out.data(), ramp.data(), 2, 1, 3, 1, 1);
    EXPECT_EQ(out[1], Pack(0xFFC80000u));
    // On pixels RGB565 holds exactly, the 32-bit form packs to the RGB565 form's result.
    const int sw = 5, sh = 3, dw = 7, dh = 4;
    U32 src32(sw * sh);
    for (size_t i = 0; i < src32.size(); ++i) src32[i] = 0xFF000000u | (i * 40 % 256 & 0xF8) << 16 | (i * 24 % 256 & 0xF8) << 8 | (i * 56 % 256 & 0xF8);
    U16 src16(src32.size());
    std::transform(src32.begin(), src32.end(), src16.begin(), Pack);
    U32 wide(dw * dh);
    U16 narrow(dw * dh);
    Krv_2DEngineResample24(wide.data(), src32.data(), sw, sh, dw, dh, 1);
    Krv_2DEngineResample(narrow.data(), src16.data(), sw, sh, dw, dh, 1);
    for (size_t i = 0; i < wide.size(); ++i) {
        EXPECT_EQ(wide[i] >> 24, 0xFFu);
        EXPECT_EQ(Pack(wide[i]), narrow[i]) << i;
    }
}

TEST(Flip, RowsAndColumnsReverse) {
    U16 row = {1, 2, 3}, out(3);
    Krv_2DEngineFlipY(row.data(), out.data(), 3, 1);
    EXPECT_EQ(out, (U16{3, 2, 1}));
    Krv_2DEngineFlipY(row.data(), row.data(), 3, 1);  // in place
    EXPECT_EQ(row, (U16{3, 2, 1}));
    U16 lines = Counting<U16>(6), flipped(6);  // three lines of two
    Krv_2DEngineFlipX(lines.data(), flipped.data(), 2, 3);
    EXPECT_EQ(flipped, (U16{4, 5, 2, 3, 0, 1}));
    Krv_2DEngineFlipX(lines.data(), 2, 3);
    EXPECT_EQ(lines, flipped);
}

TEST(RotationBar, SqueezesTheFirstPictureThenTheMirroredSecond) {
    const int w = 8, h = 2;
    U16 first = Counting<U16>(w * h), second(w * h, 0);
    for (int i = 0; i < w * h; ++i) second[i] = static_cast<unsigned short>(100 + i);
    struct Case {
        int level, width;
        U16 rows;  // the bar's pixels, rows packed at its width
    } cases[] = {
        {25, 4, {0, 2, 4, 6, 8, 10, 12, 14}},
        {75, 4, {107, 105, 103, 101, 115, 113, 111, 109}},  // each row of the second reversed
        {50, 0, {}},
        {0, 8, first},
        {101, 8, first},
    };
    for (const Case& c : cases) {
        U16 dst(w * h, 0xEEEE);
        EXPECT_EQ(Krv_2DEngineSetRotationBarH(w, h, first.data(), second.data(), dst.data(), c.level), c.width);
        EXPECT_TRUE(std::equal(c.rows.begin(), c.rows.end(), dst.begin())) << c.level;
    }
}

TEST(Affine, IdentityMapsTheEvenPartAndKeepDecidesTheRest) {
    // Scales 100, angle 0, no shift, no blend: the even part takes the image with the
    // quotients' rule (0 steps down to -1, so the middle column and line repeat their
    // left and lower neighbours); the odd last line and column are not written.
    const int w = 5, h = 5;
    U32 image = Counting<U32>(w * h), under(w * h, 0xAAu), out(w * h, 0xEEu);
    Krv_2DEngineAffine(under.data(), image.data(), out.data(), w, h, 0, 100, 100, 0, 0, 0, 0);
    const int map[4] = {0, 1, 1, 3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(out[i * w + j], static_cast<unsigned>(map[i] * w + map[j])) << j << "," << i;
    EXPECT_EQ(out[4], 0xEEu);
    EXPECT_EQ(out[4 * w], 0xEEu);
    // Shifted off the picture: 0 without keep, the under picture with it.
    for (int keep : {0, 1}) {
        Krv_2DEngineAffine(under.data(), image.data(), out.data(), w, h, 30, 100, 100, 40, 0, keep, 0);
        EXPECT_EQ(out[0], keep ? 0xAAu : 0u);
        EXPECT_EQ(out[3 * w + 3], keep ? 0xAAu : 0u);
    }
    // A scale of 0 copies the under picture.
    Krv_2DEngineAffine(under.data(), image.data(), out.data(), w, h, 0, 0, 100, 0, 0, 0, 0);
    EXPECT_EQ(out, under);
    // The RGB565 form maps the same.
    U16 image16 = Counting<U16>(w * h), out16(w * h, 0xEE);
    Krv_2DEngineAffine(nullptr, image16.data(), out16.data(), w, h, 0, 100, 100, 0, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(out16[i * w + j], map[i] * w + map[j]);
}

TEST(Affine, AlphaPlanesAtAWholeTurnReproduceTheImage) {
    // At 360 degrees the middle line and column keep their place, so the colour is the
    // image and the alpha the image's scaled by the alpha level (200 of 255: 78 %).
    const int w = 4, h = 4;
    U16 image = Counting<U16>(16), out(16);
    std::vector<unsigned char> alpha(16, 100), outAlpha(16, 9);
    Krv_2DEngineAffine(nullptr, image.data(), out.data(), w, h, 360, 100, 100, 0, 0, 0, 0, 200, nullptr,
                       alpha.data(), outAlpha.data());
    EXPECT_EQ(out, image);
    EXPECT_EQ(outAlpha, std::vector<unsigned char>(16, 78));
    // Off the picture: colour 0xFFFF and alpha 0.
    Krv_2DEngineAffine(nullptr, image.data(), out.data(), w, h, 0, 100, 100, 50, 50, 0, 0, 200, nullptr,
                       alpha.data(), outAlpha.data());
    EXPECT_EQ(out, U16(16, 0xFFFF));
    EXPECT_EQ(outAlpha, std::vector<unsigned char>(16, 0));
}

TEST(Sticker, StampsAreShapesOfTheSheet) {
    const int w = 6, h = 4;
    U32 under(w * h, 0xFF000000u), out(w * h, 0u);
    // A sheet entirely of the key colour changes nothing.
    U32 blank(2 * 2, 0x12345678u);
    Krv_2DEngineDrawSticker(blank.data(), under.data(), out.data(), 0, 2, 2, 2, 2, w, h, 3, 2, 0, 0, 0xFFFF, 0, 0, 255);
    EXPECT_EQ(out, U32(w * h, 0u));
    // Two frames of 2 x 2, the key in the first pixel; frame 1 is all shape. Centred on
    // (0, 0) without free placement it lands at the corner.
    U32 sheet = {0x1111u, 0x2222u, 0x3333u, 0x3333u, 0x2222u, 0x2222u, 0x3333u, 0x3333u};
    Krv_2DEngineDrawSticker(sheet.data(), under.data(), out.data(), 1, 2, 2, 4, 2, w, h, 0, 0, 0, 0, 0xFFFF, 0, 0, 255);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) EXPECT_EQ(out[i * w + j] != 0, i < 2 && j < 2) << j << "," << i;
    // Frame 0 drawn at twice the size, placed freely about (2, 2): columns 1 … 4 and lines
    // 1 … 3 (line 4 is past the picture), less the key's 2 x 2 cells.
    std::fill(out.begin(), out.end(), 0u);
    Krv_2DEngineDrawSticker(sheet.data(), under.data(), out.data(), 0, 2, 2, 4, 2, w, h, 2, 2, 4, 4, 0xFFFF, 0, 1, 255);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            EXPECT_EQ(out[i * w + j] != 0, j >= 1 && j <= 4 && i >= 1 && !(j <= 2 && i <= 2)) << j << "," << i;
    // The inverted stamp copies the under picture where the sheet is the key.
    U16 sheet16 = {7, 7, 1, 7}, under16(4, 0x1234), out16(4, 0);
    Krv_2DEngineDrawTranxSticker(sheet16.data(), nullptr, under16.data(), out16.data(), 0, 2, 2, 2, 2, 2, 2, 1, 1, 0,
                                 0, 7);
    EXPECT_EQ(out16, (U16{0x1234, 0x1234, 0, 0x1234}));
    EXPECT_EQ(Krv_2DEngineTranxStickerCopied(), 1);
}

TEST(Sticker, ContrastStretchesAndZeroSizesDrawNothing) {
    CKrvGrpBitmap sheet;
    ASSERT_EQ(sheet.Create(2, 2, 32), 0);
    sheet.Clear(0xFF323232u);    // 50 in every channel
    sheet.SetPixel(0, 0, 0u);    // the key
    U32 under(4 * 4, 0xFF646464u), out(4 * 4, 0u);  // 100
    // Zero drawn sizes or frame count would divide by zero.
    for (auto [dw, dh, frames] : {std::tuple{0, 2, 1}, std::tuple{2, 0, 1}, std::tuple{2, 2, 0}}) {
        Krv_2DEngineDrawStickerContrast(under.data(), out.data(), &sheet, 4, 4, 0, 0, dw, dh, 128, 0, frames);
        EXPECT_EQ(out, U32(16, 0u));
    }
    // Drawn at twice the size: 150 stretched by 128 / 128 about 128 is 172, stored opaque.
    Krv_2DEngineDrawStickerContrast(under.data(), out.data(), &sheet, 4, 4, 0, 0, 4, 4, 128, 0, 1);
    EXPECT_EQ(out[0], 0u);  // the key's cell
    EXPECT_EQ(out[15], 0xFFACACACu);
    // The RGB565 form through a record; a record without frames draws nothing.
    U16 pixels = {0, 0x8410, 0x8410, 0x8410}, under16(4, 0x4208), out16(4, 0);
    _ST_RGB16IMAGE record = {pixels.data(), 0, 2, 2, 1, 0};
    Krv_2DEngineDrawStickerContrast(under16.data(), out16.data(), &record, 2, 2, 0, 0, 2, 2, 0);
    EXPECT_EQ(out16, (U16{0, 0xC618, 0xC618, 0xC618}));  // 64 + 128 = 192 a channel
    record.frames = 0;
    std::fill(out16.begin(), out16.end(), 0);
    Krv_2DEngineDrawStickerContrast(under16.data(), out16.data(), &record, 2, 2, 0, 0, 2, 2, 0);
    EXPECT_EQ(out16, U16(4, 0));
}

// How many generator steps lie between two states (at most cap).
int StepsBetween(uint32_t from, uint32_t to, int cap) {
    for (int n = 0; n < cap; ++n, from = from * 1103515245u + 12345u)
        if (from == to) return n;
    return cap;
}

TEST(Lightning, DrawsNothingForNoLengthDiffersRunToRunAndStopsAtTheEdge) {
    U32 picture(40 * 30, 0xFF000000u);
    Krv_2DEnginelightning(picture.data(), 40, 30, 10, 5, 0);
    EXPECT_EQ(picture, U32(40 * 30, 0xFF000000u));
    Krv_2DEnginelightning(picture.data(), 40, 30, 10, 5, 20);
    U32 first = picture;
    EXPECT_NE(first, U32(40 * 30, 0xFF000000u));
    std::fill(picture.begin(), picture.end(), 0xFF000000u);
    Krv_2DEnginelightning(picture.data(), 40, 30, 10, 5, 20);
    EXPECT_NE(picture, first);  // the generator went on
    // A bolt on a picture two lines high leaves it within a few steps and stops there,
    // instead of walking on for all of its length beyond the last line.
    U16 band(1000 * 2, 0);
    uint32_t before = Krv_2DEngineNextRandom();
    Krv_2DEnginelightning(band.data(), 1000, 2, 500, 1, 100000);
    int used = StepsBetween(before, Krv_2DEngineNextRandom(), 1000000);
    EXPECT_LT(used, 2000);
}

TEST(NightColor, TwinklePoints) {
    CKrvGrpBitmap b;
    ASSERT_EQ(b.Create(3, 3, 32), 0);
    b.Clear(0xFF000000u);
    // dx = dy = 0: the first and fourth points are the same pixel, brightened twice.
    Krv_2DEngineSetNightColor(&b, 3, 3, 1, 1, 0, 0, 0xFF204060u, 50);
    EXPECT_EQ(b.GetPixel(1, 1), 0xFF204060u);
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
    // Four points; those outside the given size or past the bitmap's block are skipped.
    b.Clear(0xFF000000u);
    Krv_2DEngineSetNightColor(&b, 3, 3, 1, 1, 1, 1, 0xFF0A0A0Au, 100);
    for (int i : {0, 2, 6, 8}) EXPECT_EQ(b.GetPixel(i), 0xFF0A0A0Au) << i;
    Krv_2DEngineSetNightColor(&b, 50, 50, 2, 2, 2, 2, 0xFF0A0A0Au, 100);
    EXPECT_EQ(b.GetPixel(0), 0xFF141414u);
    U16 image(9, 0);
    Krv_2DEngineSetNightColor(image.data(), 3, 3, 1, 1, 0, 0, 0x4208, 100);
    EXPECT_EQ(image[4], Krv_2DEngineMixColor(0x4208, 0x4208));
}

TEST(SectorDisc, BlendsInsideTheSectorAndALevelLimitDrawsNothing) {
    const int w = 20, h = 20;
    U16 a(w * h, 0x0000), b(w * h, 0xFFFF), out(w * h, 0x1111);
    // ly - ry + 1 = 0 would divide by zero.
    Krv_2DEngineDrawHoleCircle(a.data(), b.data(), out.data(), w, h, 10, 10, 0, 5, 20, 4, 8, 255);
    EXPECT_EQ(out, U16(w * h, 0x1111));
    // The whole disc above the reference row, the limit far to the right.
    Krv_2DEngineDrawHoleCircle(a.data(), b.data(), out.data(), w, h, 10, 10, 0, 0, 1000, 19, 5, 255);
    EXPECT_EQ(out[10 * w + 10], 0xFFFF);
    EXPECT_EQ(out[10 * w + 16], 0x1111);  // outside the radius
    EXPECT_EQ(out[0], 0x1111);
}

TEST(ImageRecords, PngPicturesReadLikeImageMagick) {
    krvtest::Bytes png = krvtest::MakePng(6, 4, {.colorType = 6});
    krvtest::ScratchDir dir;
    std::string path = dir.Path("sheet.png");
    ASSERT_TRUE(krvtest::WriteFile(path, png));
    krvtest::Bytes rgba = krvtest::MagickRgba(path);
    ASSERT_EQ(rgba.size(), 6u * 4 * 4);
    _ST_RGB16IMAGE* r16 = Krv_2DEngineLoadImage(png.data(), static_cast<int>(png.size()), 6, 4);
    _ST_RGB24IMAGE* r24 = Krv_2DEngineLoad24Image(png.data(), static_cast<int>(png.size()), 6, 4);
    ASSERT_NE(r16, nullptr);
    ASSERT_NE(r24, nullptr);
    EXPECT_EQ(r16->frames, 1);
    EXPECT_EQ(r16->frame, 0);
    for (int i = 0; i < 24; ++i) {
        const uint8_t* p = &rgba[i * 4];
        unsigned int argb = static_cast<unsigned>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
        EXPECT_EQ(r16->pixels[i], Pack(argb)) << i;
        EXPECT_EQ(r24->pixels[i], (argb & 0xFFF8F8F8u)) << i;
    }
    EXPECT_EQ(r16->key, r16->pixels[0]);
    Krv_2DEngineDestroyImage(r16);
    Krv_2DEngineDestroyImage(r24);
    // Resampled to the size asked for; damaged bytes or a size of 0 give no record.
    _ST_RGB16IMAGE* half = Krv_2DEngineLoadImage(png.data(), static_cast<int>(png.size()), 3, 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width, 3);
    EXPECT_EQ(half->pixels[1], Pack(0xFF000000u | rgba[8] << 16 | rgba[9] << 8 | rgba[10]));
    Krv_2DEngineDestroyImage(half);
    EXPECT_EQ(Krv_2DEngineLoadImage(png.data(), 20, 6, 4), nullptr);
    EXPECT_EQ(Krv_2DEngineLoad24Image(png.data(), static_cast<int>(png.size()), 0, 4), nullptr);
    Krv_2DEngineDestroyImage(static_cast<_ST_RGB16IMAGE*>(nullptr));
}

}  // namespace
