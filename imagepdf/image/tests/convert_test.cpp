// The sizing step and the row converters: reduction factors, block averages, dithering,
// transparency by alpha table, index and key colour, and the background blend.
#include "image_support.h"

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "klimage/kl_convert.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

namespace {

using Converters = imgtest::Engine;

struct Context {
    KlMemoryInputStream s;
    uint8_t dummy = 0;
    Context() { s.Init(&dummy, 0, 1); }
};

TEST_F(Converters, SizingStep) {
    struct Case { int W, H, tw, th, bits, p, fx, fy, ow, oh; };
    const Case cases[] = {
        {1000, 800, 300, 300, 24, 100, 3, 2, 333, 400},
        {1000, 800, 300, 300, 8, 100, 1, 1, 1000, 800},
        {1000, 800, 0, 0, 24, 100, 1, 1, 1000, 800},
        {1000, 800, 300, 300, 24, 0, 3, 2, 333, 400},     // 0 counts as 100
        {1000, 800, 300, 300, 24, 50, 6, 5, 166, 160},
        {1600, 1200, 800, 600, 16, 100, 2, 2, 800, 600},
        {1000, 800, 900, 900, 24, 100, 1, 1, 1000, 800},  // factors 1 x 0
    };
    for (const Case& c : cases) {
        Context ctx;
        KlSize out = KlComputeDecodeSize(&ctx.s, c.W, c.H, c.tw, c.th, c.bits, c.p, nullptr);
        EXPECT_EQ(ctx.s.fx, c.fx) << c.W << "x" << c.H << " p" << c.p;
        EXPECT_EQ(ctx.s.fy, c.fy);
        EXPECT_EQ(out.width, c.ow);
        EXPECT_EQ(out.height, c.oh);
        EXPECT_EQ(ctx.s.source_width, c.W);
    }
    // A crop widens the target by the kept share: 300 / 0.5 = 600 across.
    Context ctx;
    KlImageEffects fx;
    fx.SetCrop(0.25, 0, 0.25, -0.5);
    KlComputeDecodeSize(&ctx.s, 1200, 900, 300, 300, 24, 100, &fx);
    EXPECT_EQ(ctx.s.fx, 2);
    EXPECT_EQ(ctx.s.fy, 3);
}

TEST_F(Converters, ColourBlocksAverageAndDither) {
    Context ctx;
    ctx.s.dither_on = 0;
    const uint8_t red[2 * 6] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};   // two rows of two
    uint16_t out[1];
    KlConvertRgbRow(&ctx.s, nullptr, out, red, 6, 1, 2, 2);
    EXPECT_EQ(out[0], 0xF800);
    EXPECT_EQ(ctx.s.row_counter, 1);
    const uint8_t bgr[3] = {255, 0, 0};
    KlConvertBgrRow(&ctx.s, nullptr, out, bgr, 3, 1, 1, 1, 3);
    EXPECT_EQ(out[0], 0x001F);
    // Dithering: a grey of 100 moves between neighbours so the row averages out.
    Context d;
    std::vector<uint8_t> grey(3 * 8, 100);
    uint16_t row[8];
    KlConvertRgbRow(&d.s, nullptr, row, grey.data(), 24, 8, 1, 1);
    int sum = 0;
    for (uint16_t p : row) sum += (p >> 11) << 3;
    EXPECT_GT(sum, 8 * 96);    // without dithering every red would be 96
    EXPECT_LE(sum, 8 * 104);
    // green rounding: a green of 1 gets bit 2
    Context g;
    g.s.dither_on = 0;
    const uint8_t green[3] = {0, 1, 0};
    KlConvertRgbRow(&g.s, nullptr, out, green, 3, 1, 1, 1);
    EXPECT_EQ(out[0], 1 << 5);
}

// The one-pixel rows without a mask take their own loops; a source enlarged 2 x 2 runs
// the block-averaging loop on the same colours, so both must agree bit for bit, carried
// error and dither offset included, over rows of both parities.
TEST_F(Converters, PixelRowsMatchTheBlockLoop) {
    struct Form {
        const char* name;
        int bytes;
        std::function<void(KlInputStream*, uint16_t*, const uint8_t*, int, int, int, int)> convert;
    } forms[] = {
        {"rgb", 3, [](KlInputStream* s, uint16_t* o, const uint8_t* p, int st, int w, int fx, int fy) {
             KlConvertRgbRow(s, nullptr, o, p, st, w, fx, fy); }},
        {"bgr", 3, [](KlInputStream* s, uint16_t* o, const uint8_t* p, int st, int w, int fx, int fy) {
             KlConvertBgrRow(s, nullptr, o, p, st, w, fx, fy, 3); }},
        {"bgrx", 4, [](KlInputStream* s, uint16_t* o, const uint8_t* p, int st, int w, int fx, int fy) {
             KlConvertBgrRow(s, nullptr, o, p, st, w, fx, fy, 4); }},
        {"bgra", 4, [](KlInputStream* s, uint16_t* o, const uint8_t* p, int st, int w, int fx, int fy) {
             KlConvertRgbaRow(s, nullptr, o, p, st, w, fx, fy, 4); }},
    };
    std::mt19937 random(22);
    for (const Form& f : forms) {
        for (int dither = 0; dither <= 1; ++dither) {
            Context fast, block;
            fast.s.dither_on = block.s.dither_on = static_cast<uint8_t>(dither);
            for (int row = 0; row < 40; ++row) {
                int w = 1 + static_cast<int>(random() % 97);
                std::vector<uint8_t> px(static_cast<size_t>(w) * f.bytes), big(px.size() * 4);
                // Many values near 255 reach the clamp of the carried error.
                for (uint8_t& v : px) v = static_cast<uint8_t>(random() % 3 == 0 ? 250 + random() % 6 : random());
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2 * w; ++x)
                        memcpy(&big[(static_cast<size_t>(y) * 2 * w + x) * f.bytes], &px[(x / 2) * f.bytes], f.bytes);
                std::vector<uint16_t> a(w), b(w);
                f.convert(&fast.s, a.data(), px.data(), w * f.bytes, w, 1, 1);
                f.convert(&block.s, b.data(), big.data(), 2 * w * f.bytes, w, 2, 2);
                ASSERT_EQ(a, b) << f.name << " dither " << dither << " row " << row;
                ASSERT_EQ(fast.s.dither_bias, block.s.dither_bias) << f.name;
                ASSERT_EQ(0, memcmp(fast.s.carried, block.s.carried, sizeof fast.s.carried)) << f.name;
                ASSERT_EQ(fast.s.row_counter, block.s.row_counter);
            }
        }
    }
}

TEST_F(Converters, RgbaAlphaCmykAndSixteenBit) {
    Context ctx;
    ctx.s.dither_on = 0;
    const uint8_t clear[4] = {10, 20, 30, 0};
    uint16_t out[1];
    uint8_t mask[1] = {255};
    KlConvertRgbaRow(&ctx.s, nullptr, out, clear, 4, 1, 1, 1, 4);
    EXPECT_EQ(out[0], 0xF7BE);
    KlConvertRgbaRow(&ctx.s, mask, out, clear, 4, 1, 1, 1, 4);
    EXPECT_EQ(mask[0], 0);
    // Inverted CMYK as the JPEG library delivers it: C and K full, M none, Y full: magenta.
    const uint8_t cmyk[4] = {255, 0, 255, 255};
    KlConvertCmykRow(&ctx.s, nullptr, out, cmyk, 4, 1, 1, 1);
    EXPECT_EQ(out[0], 0xF81F);
    // 5-5-5 white with red and blue swapped stays white; green gets its lowest bit.
    const uint8_t white555[2] = {0xFF, 0x7F};
    KlConvert16Row(&ctx.s, nullptr, out, white555, 2, 1, 1, 1, true, true);
    EXPECT_EQ(out[0], 0xFFFF);
    const uint8_t red565[2] = {0x00, 0xF8};
    KlConvert16Row(&ctx.s, nullptr, out, red565, 2, 1, 1, 1, false, true);
    EXPECT_EQ(out[0], 0x001F);
}

TEST_F(Converters, PaletteTransparencyAndBlend) {
    Context ctx;
    uint8_t pal[16 * 3] = {};
    for (int i = 0; i < 16; ++i) pal[3 * i + 2] = static_cast<uint8_t>(i * 16);   // BGR, red ramp
    pal[3 * 9 + 0] = pal[3 * 5 + 0] = 77;   // entries 5 and 9 share the key colour
    pal[3 * 9 + 2] = pal[3 * 5 + 2] = 80;
    KlSetPalette(&ctx.s, pal, 16, kKlPaletteBgrBorrowed);
    KlSetTransparency(&ctx.s, 3, 80 | 77 << 16, -1);
    EXPECT_EQ(ctx.s.key_index, 5);
    // A 2 x 2 block of indexes 1, 3 (transparent), 2, 4: mask 191, colour of 1, 2, 4.
    const uint8_t px[2] = {0x13, 0x24};
    uint16_t out[1];
    uint8_t mask[1];
    KlConvert4BitRow(&ctx.s, mask, out, px, 1, 1, 2, 2);
    EXPECT_EQ(mask[0], 191);
    uint16_t want;
    KlPackRgb565(&want, (16 + 32 + 64) / 3, 0, 0);
    EXPECT_EQ(out[0], want);
    // With a white background a fully transparent block becomes white.
    KlSetTransparency(&ctx.s, 3, -1, 0xFFFFFF);
    const uint8_t all3[2] = {0x33, 0x33};
    KlConvert4BitRow(&ctx.s, mask, out, all3, 1, 1, 2, 2);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(out[0], 0xFFFF);
    // An alpha table decides over the index.
    const uint8_t alphas[2] = {255, 0};
    KlSetAlphaTable(&ctx.s, alphas, 2);
    const uint8_t idx[1] = {1};
    KlConvert8BitRow(&ctx.s, mask, out, idx, 1, 1, 1, 1);
    EXPECT_EQ(mask[0], 0);
    // An index beyond the palette reads as black, not past it.
    Context small;
    KlSetPalette(&small.s, pal, 2, kKlPaletteBgrBorrowed);
    const uint8_t far[1] = {200};
    KlConvert8BitRow(&small.s, nullptr, out, far, 1, 1, 1, 1);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Converters, PaletteFormsAndBitUnpacking) {
    Context ctx;
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    KlSetPalette(&ctx.s, rgb, 2, kKlPaletteRgb);
    EXPECT_EQ(ctx.s.palette_owned, 1);
    EXPECT_EQ(ctx.s.palette[0], 3);
    EXPECT_EQ(ctx.s.palette[5], 4);
    const uint8_t quads[8] = {9, 8, 7, 0, 6, 5, 4, 0};
    KlSetPalette(&ctx.s, quads, 2, kKlPaletteBgrQuads);
    EXPECT_EQ(ctx.s.palette_owned, 3);
    EXPECT_EQ(ctx.s.palette[3], 6);
    uint8_t dst[2];
    const uint8_t two[1] = {0b11100100};   // 3, 2, 1, 0
    KlExpand2To4(dst, two, 4);
    EXPECT_EQ(dst[0], 0x32);
    EXPECT_EQ(dst[1], 0x10);
    uint8_t bw[6] = {0, 0, 0, 255, 255, 255};
    KlSetPalette(&ctx.s, bw, 2, kKlPaletteBgrBorrowed);
    const uint8_t bits[1] = {0b01000000};
    uint16_t out[2];
    KlConvert1BitRow(&ctx.s, nullptr, out, bits, 1, 2, 1, 1);
    EXPECT_EQ(out[0], 0x0000);
    EXPECT_EQ(out[1], 0xFFFF);
    const uint8_t twobit[1] = {0b00010000};
    KlConvert2BitRow(&ctx.s, nullptr, out, twobit, 1, 2, 1, 1);
    EXPECT_EQ(out[1], 0xFFFF);
}

}  // namespace
