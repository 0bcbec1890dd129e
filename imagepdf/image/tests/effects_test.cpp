// The effects after decoding: each colour effect against a numpy model of its formula,
// crop and canvas extension, opacity, the transparent colour, flips through the record,
// the shadow's strips and bands, Stack Blur, and a record with every effect off.
#include "raster_support.h"

#include "klimage/kl_effects.h"
#include "klimage/kl_image.h"

#include <klcommon/kl_heap.h>

#include <cstring>

namespace {

using namespace imgtest;
using Effects = Engine;

// A picture with ramps, edges and exact greys, so every formula meets varied input.
KlBitmap* Sample(int w, int h) {
    Raster r = Pattern(w, h, 3);
    for (int x = 0; x < w; ++x) {
        uint8_t* p = &r.pixels[static_cast<size_t>(x) * 3];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / (w - 1));   // the top row is grey
    }
    return Bitmap16(r);
}

KlBitmap* Copy(const KlBitmap* b) {
    int n = KlBitmapTotalBytes(b, 8);
    auto* c = static_cast<KlBitmap*>(KlHeapAlloc(n));
    memcpy(c, b, n);
    return c;
}

TEST_F(Effects, ColourEffectsEqualTheirFormulas) {
    KlBitmap* src = Sample(64, 24);
    Dump16(src, Path("src.u16"));
    Model("effects " + Path("src.u16") + " 64 24 " + Path("want_"));
    struct Case { const char* name; void (*set)(KlImageEffects&); };
    const Case cases[] = {
        {"invert", [](KlImageEffects& e) { e.flags = kKlEffectInvert; }},
        {"bw", [](KlImageEffects& e) { e.flags = kKlEffectBlackWhite; }},
        {"grey", [](KlImageEffects& e) { e.flags = kKlEffectGreyscale; }},
        {"washout", [](KlImageEffects& e) { e.flags = kKlEffectWashout; }},
        {"sepia", [](KlImageEffects& e) { e.flags2 = kKlEffect2Sepia; }},
        {"inverse", [](KlImageEffects& e) { e.inverse_tint = 0x402010; }},
        {"contrast", [](KlImageEffects& e) { e.SetContrast(40); e.SetBrightness(-30); }},
    };
    for (const Case& c : cases) {
        KlImage image;
        image.SetBitmap(Copy(src));
        KlImageEffects e;
        c.set(e);
        ASSERT_TRUE(image.ApplyEffects(&e, false));
        EXPECT_EQ(Pixels16(image.bitmap), Load16(Path(std::string("want_") + c.name))) << c.name;
    }
    // Mid grey 128 is exactly the black-and-white threshold: it turns white.
    KlBitmap* grey = KlBitmapCreateEngine(1, 1, 16);
    KlPackRgb565(reinterpret_cast<uint16_t*>(KlBitmapPixels(grey)), 128, 128, 128);
    KlBitmapBlackAndWhite(grey);
    EXPECT_EQ(Pixels16(grey)[0], 0xFFFF);
    // A palette picture changes its palette only.
    KlBitmap* pal = KlBitmapCreateEngine(4, 1, 8);
    memset(KlBitmapPalette(pal), 0, 256 * 4);
    KlBitmapPalette(pal)[4 + 2] = 200;   // entry 1: red 200
    memset(KlBitmapPixels(pal), 1, 4);
    KlBitmapInvert(pal);
    EXPECT_EQ(KlBitmapPalette(pal)[4 + 2], 55);
    EXPECT_EQ(KlBitmapPalette(pal)[4 + 0], 255);
    EXPECT_EQ(KlBitmapPixels(pal)[0], 1);
    for (KlBitmap* b : {src, grey, pal}) KlHeapFree(b);
}

TEST_F(Effects, CropCutsAndExtendsTheCanvas) {
    KlBitmap* src = Sample(100, 40);
    std::vector<uint16_t> before = Pixels16(src);
    KlImage image;
    image.SetBitmap(Copy(src));
    // Nothing to cut, or nothing left: unchanged.
    EXPECT_TRUE(image.Crop(0, 0, 0, 0));
    EXPECT_TRUE(image.Crop(0.5, 0.5, 0, 0));
    EXPECT_EQ(Pixels16(image.bitmap), before);
    EXPECT_EQ(image.mask, nullptr);
    // A quarter more canvas on the left: 25 white columns, transparent in the new mask.
    ASSERT_TRUE(image.Crop(-0.25, 0, 0, 0));
    ASSERT_EQ(image.bitmap->width, 125);
    ASSERT_EQ(image.width, 125);
    ASSERT_NE(image.mask, nullptr);
    std::vector<uint16_t> after = Pixels16(image.bitmap);
    const uint8_t* m = KlBitmapPixels(image.mask);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 125; ++x) {
            size_t i = static_cast<size_t>(y) * 125 + x;
            if (x < 25) {
                ASSERT_EQ(after[i], 0xFFFF) << x << "," << y;
                ASSERT_EQ(m[i], 0) << x << "," << y;
            } else {
                ASSERT_EQ(after[i], before[static_cast<size_t>(y) * 100 + x - 25]) << x << "," << y;
                ASSERT_EQ(m[i], 255) << x << "," << y;
            }
        }
    // Cutting a tenth from the right and a quarter from the top keeps mask and picture aligned.
    ASSERT_TRUE(image.Crop(0, 0.2, 0.25, 0));
    EXPECT_EQ(image.bitmap->width, 100);
    EXPECT_EQ(image.bitmap->height, 30);
    EXPECT_EQ(Pixels16(image.bitmap)[30], before[10 * 100 + 5]);
    EXPECT_EQ(KlBitmapPixels(image.mask)[24], 0);
    EXPECT_EQ(KlBitmapPixels(image.mask)[25], 255);
    KlHeapFree(src);
}

TEST_F(Effects, OversizedCropsFailWithoutChangingThePicture) {
    KlImage image;
    image.SetBitmap(Sample(100, 40));
    std::vector<uint16_t> before = Pixels16(image.bitmap);
    const double cases[][4] = {{-1e6, 0, 0, 0}, {0, 0, -1000, 0}, {-1e300, 0.5, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(image.Crop(c[0], c[1], c[2], c[3])) << c[0] << " " << c[2];
        EXPECT_EQ(image.status, kKlStatusNoMemory);
        EXPECT_EQ(Pixels16(image.bitmap), before);
        EXPECT_EQ(image.mask, nullptr);
    }
}

TEST_F(Effects, OpacityAndTransparentColour) {
    KlImage image;
    image.SetBitmap(Sample(20, 10));
    KlImageEffects none;
    none.SetOpacity(0);
    image.ApplyEffects(&none, false);
    EXPECT_EQ(image.mask, nullptr);   // opacity 0 without a mask creates none
    KlImageEffects e;
    e.SetOpacity(50);
    e.SetTransparentColour(0x000000);   // both on: only opacity counts
    ASSERT_TRUE(image.ApplyEffects(&e, false));
    ASSERT_NE(image.mask, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(KlBitmapPixels(image.mask), KlBitmapPixels(image.mask) + 200),
              std::vector<uint8_t>(200, 127));
    EXPECT_EQ(image.mask->colours_important & 3, 3u);

    // 16 bits: every pixel of the key colour turns transparent, the others stay.
    KlImage keyed;
    keyed.SetBitmap(KlBitmapCreateEngine(4, 2, 16));
    auto* p = reinterpret_cast<uint16_t*>(KlBitmapPixels(keyed.bitmap));
    for (int i = 0; i < 8; ++i) p[i] = i % 3 ? 0xF800 : 0x001F;   // red, or blue
    KlImageEffects t;
    t.SetTransparentColour(0xFF0000);   // blue in 0x00BBGGRR
    ASSERT_TRUE(keyed.ApplyEffects(&t, false));
    const uint8_t* m = KlBitmapPixels(keyed.mask);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], i % 3 ? 255 : 0) << i;

    // A palette picture: a colour the palette holds marks its index; one it does not
    // hold marks nothing, not index 0.
    for (int32_t colour : {0x00FF00, 0x123456}) {
        KlImage pal;
        pal.SetBitmap(KlBitmapCreateEngine(8, 1, 4));
        memset(KlBitmapPalette(pal.bitmap), 0, 16 * 4);
        KlBitmapPalette(pal.bitmap)[4 * 3 + 1] = 255;   // entry 3 is green
        uint8_t* px = KlBitmapPixels(pal.bitmap);
        px[0] = 0x03; px[1] = 0x30; px[2] = 0x00; px[3] = 0x33;
        ASSERT_TRUE(pal.SetTransparentColour(colour, 0));
        std::vector<uint8_t> mask(KlBitmapPixels(pal.mask), KlBitmapPixels(pal.mask) + 8);
        if (colour == 0x00FF00) EXPECT_EQ(mask, (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 0, 0}));
        else EXPECT_EQ(mask, std::vector<uint8_t>(8, 255));
    }
}

TEST_F(Effects, FlipsThroughTheRecordTurnPictureAndMask) {
    KlImage image;
    image.SetBitmap(Sample(6, 4));
    image.SetMask(KlMaskCreate(6, 4, false));
    KlBitmapPixels(image.mask)[0] = 9;
    std::vector<uint16_t> before = Pixels16(image.bitmap);
    KlImageEffects e;
    e.flags2 = kKlEffect2Flip | kKlEffect2Mirror;
    ASSERT_TRUE(image.ApplyEffects(&e, false));
    EXPECT_EQ(Pixels16(image.bitmap)[23], before[0]);
    EXPECT_EQ(Pixels16(image.bitmap)[0], before[23]);
    EXPECT_EQ(KlBitmapPixels(image.mask)[23], 9);
    e.flags2 = kKlEffect2Flip;
    ASSERT_TRUE(image.ApplyEffects(&e, false));
    EXPECT_EQ(Pixels16(image.bitmap)[5], before[0]);
}

TEST_F(Effects, EveryFlagOffChangesNothing) {
    KlImage image;
    image.SetBitmap(Sample(30, 20));
    image.SetMask(KlMaskCreate(30, 20, true));
    KlBitmapPixels(image.mask)[7] = 3;
    std::vector<uint16_t> before = Pixels16(image.bitmap);
    KlBitmap* mask_before = image.mask;
    KlImageEffects off;
    ASSERT_TRUE(image.ApplyEffects(&off, false));
    EXPECT_EQ(Pixels16(image.bitmap), before);
    EXPECT_EQ(image.mask, mask_before);
    EXPECT_EQ(KlBitmapPixels(image.mask)[7], 3);
    KlImage empty;
    EXPECT_FALSE(empty.ApplyEffects(&off, false));
}

TEST_F(Effects, StackBlurKeepsOneColourAndLimitsTheRadius) {
    for (uint32_t colour : {0xFFFFFFu, 0x000000u, 0x3C8A21u}) {
        KlBitmap* b = KlBitmapCreateEngine(300, 40, 16);
        KlBitmapFill(b, colour, 255);
        std::vector<uint16_t> before = Pixels16(b);
        for (int r : {1, 7, 254, 300}) {
            ASSERT_TRUE(KlBitmapStackBlur(b, r)) << r;
            ASSERT_EQ(Pixels16(b), before) << std::hex << colour << " radius " << r;
        }
        KlHeapFree(b);
    }
    // 300 works as 254.
    KlBitmap* a = Sample(300, 30);
    KlBitmap* b = Copy(a);
    KlBitmapStackBlur(a, 300);
    KlBitmapStackBlur(b, 254);
    EXPECT_EQ(Pixels16(a), Pixels16(b));
    KlBitmap* c = Sample(300, 30);
    EXPECT_NE(Pixels16(a), Pixels16(c));
    EXPECT_FALSE(KlBitmapStackBlur(c, 0));
    for (KlBitmap* x : {a, b, c}) KlHeapFree(x);
}

TEST_F(Effects, ShadowStripsAndBandsOnAWhitePicture) {
    const int W = 40, H = 30;
    KlBitmap* b = KlBitmapCreateEngine(W, H, 16);
    KlBitmapFill(b, 0xFFFFFF, 255);
    // Falling at 45 degrees: solid strips of trunc(sin 45 x 6) = 4 along the bottom and the
    // right, soft bands of size 10 inside them.
    KlBitmapShadow(b, 0x000000, 0, 10, 45, 6);
    std::vector<uint16_t> p = Pixels16(b);
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * W + x]; };
    for (int x = 0; x < W; ++x)
        for (int y = H - 4; y < H; ++y) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    for (int y = 0; y < H; ++y)
        for (int x = W - 4; x < W; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    EXPECT_EQ(at(W / 2, H / 2 - 4), 0xFFFF);   // the middle is untouched
    // The bottom band darkens toward the strip: its rows get no lighter going down.
    int x = 15, last = 0x10000;
    for (int y = H - 4 - 8; y < H - 4; ++y) {
        int red = at(x, y) >> 11;
        EXPECT_LE(red, last >> 11 > 31 ? 31 : last >> 11) << y;
        last = at(x, y);
    }
    EXPECT_LT(at(x, H - 5) >> 11, 8);
    EXPECT_GT(at(x, H - 12) >> 11, 24);
    // Fully transparent shadows draw nothing.
    KlBitmap* c = KlBitmapCreateEngine(W, H, 16);
    KlBitmapFill(c, 0xFFFFFF, 255);
    KlBitmapShadow(c, 0x000000, 100, 10, 45, 6);
    EXPECT_EQ(Pixels16(c), std::vector<uint16_t>(W * H, 0xFFFF));
    KlHeapFree(b);
    KlHeapFree(c);
}

}  // namespace
