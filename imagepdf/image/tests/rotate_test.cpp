// Quarter turns and mirrors against ImageMagick pixel for pixel, the one-angle drawing
// against a numpy model of its inverse mapping, any-angle rotation of the image against
// convert -rotate, and the small cases of turning and mirroring.
#include "codec_support.h"
#include "raster_support.h"

#include "klimage/kl_image.h"
#include "klimage/kl_rotate.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <cstdio>

#include <cstring>

namespace {

using namespace imgtest;
using Rotation = Engine;

// Takes the second of each three samples as the grey value instead of a weighted mix, so the input
// must have three channels. The copy is cut to one byte per pixel first, and the values are then
// read from the untouched source.
Raster Grey(const Raster& rgb) {
    Raster g = rgb;
    g.channels = 1;
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    for (size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = rgb.pixels[i * 3 + 1];
    return g;
}

// Seventeen significant digits bring a double back unchanged when parsed, so the model works with
// the very cosine and sine used here.
std::string Exact(double v) {
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The single memcpy relies on mask rows lying exactly width bytes apart, with no padding. The
// caller frees the result with KlHeapFree.
KlBitmap* Grey8(const Raster& g) {
    KlBitmap* m = KlMaskCreate(g.width, g.height, false);
    memcpy(KlBitmapPixels(m), g.pixels.data(), g.pixels.size());
    return m;
}

TEST_F(Rotation, QuarterTurnsAndMirrorsEqualConvert) {
    // Odd, unequal sides make a swapped width and height or a centre that is off by one show up.
    Raster rgb = Pattern(37, 23, 3);
    struct Case { const char* option; int angle; bool tb, lr; };
    const Case cases[] = {{"-rotate 90", 90, false, false}, {"-rotate 180", 180, false, false},
                          {"-rotate 270", 270, false, false}, {"-flip", 0, true, false},
                          {"-flop", 0, false, true}, {"-flip -flop", 0, true, true}};
    for (int depth : {16, 8}) {
        KlBitmap* src = depth == 16 ? Bitmap16(rgb) : Grey8(Grey(rgb));
        // Read back from the bitmap and not taken from rgb, so convert starts from pixels already
        // reduced to the tested depth. Only then can the results be compared for equality without
        // a tolerance.
        Raster before = ToRaster(src);
        std::string in = Path("in.pnm");
        WritePnm(in, before);
        for (const Case& c : cases) {
            std::string out = Path("out.pnm");
            ASSERT_EQ(imgtest::Run("convert " + Quote(in) + " " + c.option + " " + Quote(out)), 0);
            Raster want = ReadPnm(out);
            KlBitmap* got;
            if (c.angle) {
                got = KlQuarterTurnNew(src, c.angle);
            } else {
                got = KlQuarterTurnNew(src, 180);   // a copy of the same depth, turned back below
                // A half turn equals both mirrors together, so this restores the source order:
                // pixel (0, 0) went to (36, 22) and now returns. The mirror under test then acts
                // on a true copy, and src stays unchanged for the next case.
                ASSERT_EQ(KlBitmapFlip(got, true, true), 1);
                ASSERT_EQ(KlBitmapFlip(got, c.tb, c.lr), 1);
            }
            ASSERT_NE(got, nullptr);
            Raster have = ToRaster(got);
            EXPECT_EQ(have.width, want.width) << depth << c.option;
            EXPECT_EQ(have.height, want.height) << depth << c.option;
            EXPECT_EQ(have.pixels, want.pixels) << depth << " " << c.option;
            KlHeapFree(got);
        }
        // In place, with the turned size written back.
        ASSERT_EQ(KlQuarterTurnInPlace(src, 90, nullptr), depth == 16 ? 1 : 0);
        // Turning in place gives 0 for the 8-bit bitmap, so only the 16-bit one has a result to
        // compare.
        if (depth == 16) {
            ASSERT_EQ(imgtest::Run("convert " + Quote(in) + " -rotate 90 " + Quote(Path("r.pnm"))), 0);
            EXPECT_EQ(ToRaster(src).pixels, ReadPnm(Path("r.pnm")).pixels);
            EXPECT_EQ(src->width, 23);
        }
        KlHeapFree(src);
    }
}

TEST_F(Rotation, SmallCasesOfTurningAndMirroring) {
    KlBitmap* b = KlBitmapCreateEngine(2, 1, 16);
    auto* p = reinterpret_cast<uint16_t*>(KlBitmapPixels(b));
    p[0] = 0x1111;
    p[1] = 0x2222;
    KlBitmap* t = KlQuarterTurnNew(b, 90);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(Pixels16(t), (std::vector<uint16_t>{0x1111, 0x2222}));   // the left pixel on top
    // 45 is not a quarter turn: the form that writes into a bitmap returns 0, and the one that
    // allocates returns null, which leaves nothing to free.
    EXPECT_EQ(KlQuarterTurnInto(t, b, 45), 0);
    EXPECT_EQ(KlQuarterTurnNew(b, 45), nullptr);
    KlHeapFree(t);

    KlBitmap* three = KlBitmapCreateEngine(1, 3, 16);
    auto* q = reinterpret_cast<uint16_t*>(KlBitmapPixels(three));
    q[0] = 1; q[1] = 2; q[2] = 3;
    ASSERT_EQ(KlBitmapFlip(three, true, false), 1);
    EXPECT_EQ(Pixels16(three), (std::vector<uint16_t>{3, 2, 1}));
    // With neither mirror asked for the result is 0, the same value the 4-bit bitmap gets below,
    // so 0 does not tell the two cases apart.
    EXPECT_EQ(KlBitmapFlip(three, false, false), 0);

    KlBitmap* four = KlBitmapCreateEngine(4, 2, 4);
    // The two nibbles differ on purpose: a mirror that did act on this row would leave 0x21 in the
    // first byte.
    memset(KlBitmapPixels(four), 0x12, 4);
    EXPECT_EQ(KlBitmapFlip(four, true, true), 0);
    EXPECT_EQ(KlBitmapPixels(four)[0], 0x12);

    // Half strength: two white pixels give white less the lowest bit of each channel.
    KlBitmap* white = KlBitmapCreateEngine(3, 3, 16);
    KlBitmapFill(white, 0xFFFFFF, 255);
    KlBitmap* dst = KlBitmapCreateEngine(5, 5, 16);
    KlBitmapFill(dst, 0xFFFFFF, 255);
    KlDrawRotated(dst, 2, 2, white, 0, true);
    // Index 12 is row 2, column 2 of the 5 x 5 bitmap, the point given to the call. Each half is
    // 0xFFFF shifted down with the bits that cross channels cleared, 0x7BEF, and the sum is
    // 0xF7DE.
    EXPECT_EQ(Pixels16(dst)[12], 0x7BEF + 0x7BEF);
    // The corner lies outside the drawn source and keeps its full white.
    EXPECT_EQ(Pixels16(dst)[0], 0xFFFF);
    for (KlBitmap* x : {b, three, four, white, dst}) KlHeapFree(x);
}

TEST_F(Rotation, OneAngleDrawingEqualsTheInverseMappingModel) {
    const int sw = 31, sh = 17, dw = 60, dh = 50;
    KlBitmap* src = KlBitmapCreateEngine(sw, sh, 16);
    auto* p = reinterpret_cast<uint16_t*>(KlBitmapPixels(src));
    // The values run from 1 to 527, so none equals the zero background and a single misplaced
    // pixel is seen.
    for (int i = 0; i < sw * sh; ++i) p[i] = static_cast<uint16_t>(i + 1);   // every pixel its own value
    Dump16(src, Path("src.u16"));
    for (int angle : {0, 17, 45, 90, 133, 210, 300, -30}) {
        KlBitmap* dst = KlBitmapCreateEngine(dw, dh, 16);
        // Pixels the turned source does not reach keep what was there, so the background must be
        // known before the comparison.
        memset(KlBitmapPixels(dst), 0, dw * dh * 2);
        KlDrawRotatedMasked(dst, 27, 22, src, angle, nullptr, false, false);
        Model("rotate_draw " + Path("src.u16") + " " + std::to_string(sw) + " " + std::to_string(sh) + " " +
              std::to_string(dw) + " " + std::to_string(dh) + " 27 22 " + Exact(KlCos(KlDegToRad(angle))) + " " +
              Exact(KlSin(KlDegToRad(angle))) + " " +
              Path("want.u16"));
        EXPECT_EQ(Pixels16(dst), Load16(Path("want.u16"))) << angle;
        KlHeapFree(dst);
    }
    KlHeapFree(src);
}

TEST_F(Rotation, ImageRotateIsCloseToConvert) {
    Raster rgb = Plasma(*this, 120, 80);
    KlImage image;
    ASSERT_TRUE(image.SetBitmap(Bitmap16(rgb)));
    WritePnm(Path("in.ppm"), ToRaster(image.bitmap));
    for (int angle : {30, 100, -20}) {
        KlImage turned;
        turned.SetBitmap(KlQuarterTurnNew(image.bitmap, 180));
        ASSERT_EQ(KlBitmapFlip(turned.bitmap, true, true), 1);   // a copy of the picture
        ASSERT_TRUE(turned.Rotate(angle));
        ASSERT_NE(turned.mask, nullptr);
        std::string want = Path("want.ppm"), have = Path("have.ppm");
        ASSERT_EQ(imgtest::Run("convert " + Quote(Path("in.ppm")) + " -background white -rotate " + std::to_string(angle) +
                      " " + Quote(want)), 0);
        Raster w = ReadPnm(want);
        // The two programs may round the turned bounds differently by one pixel. The crop and
        // extent below bring convert's picture to this size, since the comparison needs equal
        // dimensions.
        EXPECT_LE(std::abs(w.width - turned.bitmap->width), 1) << angle;
        EXPECT_LE(std::abs(w.height - turned.bitmap->height), 1) << angle;
        // Compare over the common size.
        ASSERT_EQ(imgtest::Run("convert " + Quote(want) + " -gravity center -crop " + std::to_string(turned.bitmap->width) +
                      "x" + std::to_string(turned.bitmap->height) + "+0+0 +repage -background white -extent " +
                      std::to_string(turned.bitmap->width) + "x" + std::to_string(turned.bitmap->height) + " " +
                      Quote(want)), 0);
        WritePnm(have, ToRaster(turned.bitmap));
        // With a peak of 255, 30 dB is a mean squared error of about 65, or roughly 8 levels per
        // sample.
        EXPECT_GE(Psnr(have, want), 30.0) << angle;
    }
}

TEST_F(Rotation, RotationThatFindsNoMemoryKeepsThePicture) {
    host::Shutdown();
    // The engine is restarted with a limit that holds the picture, 1500 x 1000 x 2 = 3,000,000
    // bytes, but not its rotation as well.
    ASSERT_EQ(host::Start(8), kKlAccepted);
    KlImage image;
    ASSERT_TRUE(image.CreateBlank(1500, 1000, 16));
    image.Fill(0x336699, 255);
    KlBitmap* before = image.bitmap;
    // Measured once the picture exists, so the later comparison covers only what Rotate took.
    int64_t taken = KlHeapBytesTaken();
    EXPECT_FALSE(image.Rotate(30));
    EXPECT_EQ(image.status, kKlStatusNoMemory);
    // The same pointer is expected, not merely equal pixels: the old bitmap may be replaced only
    // after the new one is complete.
    EXPECT_EQ(image.bitmap, before);
    EXPECT_EQ(image.mask, nullptr);
    EXPECT_EQ(KlHeapBytesTaken(), taken);   // what the attempt took is given back
    EXPECT_EQ(Pixels16(image.bitmap)[777], KlColourTo565(0x336699));
}

TEST_F(Rotation, AMaskSmallerThanThePictureIsNotReadPastItsEnd) {
    KlImage image;
    ASSERT_TRUE(image.CreateBlank(40, 30, 16));
    image.Fill(0x336699, 255);
    image.SetMask(KlMaskCreate(3, 3, true));
    KlImage* r = image.Reflection(100, 50, 0);
    ASSERT_NE(r, nullptr);
    // 127 is half of 255 rounded down, so the 3 x 3 mask counted as full coverage for the 40 x 30
    // picture.
    EXPECT_EQ(KlBitmapPixels(r->mask)[0], 127);   // taken as opaque
    delete r;
    ASSERT_TRUE(image.Rotate(30));
    EXPECT_EQ(image.mask->width, image.bitmap->width);
}

TEST_F(Rotation, ThreeAngleTurnIntoANewBitmap) {
    KlBitmap* src = KlBitmapCreateEngine(20, 10, 16);
    KlBitmapFill(src, 0x0000FF, 255);
    KlBitmap* out = nullptr;
    KlBitmap* mask = nullptr;
    // No tilt: a plain quarter turn of the plane.
    ASSERT_EQ(KlRotateToNewBitmap(&out, &mask, src, 0, 0, 90, nullptr, false, false), 1);
    EXPECT_EQ(out->width, 10);
    EXPECT_EQ(out->height, 20);
    // 10 x 20 gives 200 mask bytes, all 255: a plain quarter turn leaves no uncovered pixel, not
    // even at the edges.
    std::vector<uint8_t> m(KlBitmapPixels(mask), KlBitmapPixels(mask) + 200);
    EXPECT_EQ(m, std::vector<uint8_t>(200, 255));
    KlHeapFree(out);
    KlHeapFree(mask);
    // Tilted by 60 degrees about the vertical axis: half as wide.
    ASSERT_EQ(KlRotateToNewBitmap(&out, &mask, src, 60, 0, 0, nullptr, false, false), 1);
    // The cosine of 60 degrees is 0.5, so the width of 20 becomes 10 while the height stays 10.
    EXPECT_EQ(out->width, 10);
    EXPECT_EQ(out->height, 10);
    KlHeapFree(out);
    KlHeapFree(mask);
    // Edge-on: nothing to map.
    out = mask = nullptr;
    // At 90 degrees the cosine is 0 and the plane has no width left. Both pointers were cleared
    // first, so the null seen afterwards cannot be confused with the bitmaps freed above.
    EXPECT_EQ(KlRotateToNewBitmap(&out, &mask, src, 90, 0, 0, nullptr, false, false), 0);
    EXPECT_EQ(out, nullptr);
    KlHeapFree(src);
}

}  // namespace
