// The 2D engine's foundation: integer trigonometry and square root against their tables,
// the float sine table, colour operations on RGB565 and 32-bit pixels, turned addressing,
// the typed buffer routines and the generator sequence.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>
#include <krv/krv_grp_bitmap.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

TEST(Trigonometry, Sine10kTableAndFolding) {
    const int rows[][2] = {{0, 0},       {1, 174},     {2, 348},      {30, 5000},   {45, 7071},
                           {60, 8660},   {89, 9998},   {90, 10000},   {135, 7071},  {179, 174},
                           {180, 0},     {181, -174},  {210, -5000},  {270, -10000}, {359, -174},
                           {-90, -10000}, {450, 10000}, {-30, -5000}, {720, 0},     {-361, -174}};
    for (const auto& r : rows) EXPECT_EQ(Krv_2DEngineSin10k(r[0]), r[1]) << r[0];
    EXPECT_EQ(Krv_2DEngineCos10k(0), 10000);
    EXPECT_EQ(Krv_2DEngineCos10k(60), 5000);
    EXPECT_EQ(Krv_2DEngineCos10k(180), -10000);
    EXPECT_EQ(Krv_2DEngineCos10k(INT_MAX), Krv_2DEngineSin10k(INT_MAX % 360 + 90));
    const int tangents[][2] = {{0, 0}, {45, 10000}, {30, 5773}, {60, 17320}, {90, 0}, {135, -10000}, {-45, -10000}};
    for (const auto& t : tangents) EXPECT_EQ(Krv_2DEngineTan10k(t[0]), t[1]) << t[0];
}

TEST(Trigonometry, FloatTableOf256Steps) {
    const float step = static_cast<float>(2 * M_PI / 256);
    EXPECT_EQ(Krv_MathSin(0), 0.0f);
    EXPECT_NEAR(Krv_MathSin(step), 0.024541229f, 1e-8);
    EXPECT_EQ(Krv_MathSin(-step), -Krv_MathSin(step));  // index 255
    EXPECT_EQ(Krv_MathSin(64 * step), 1.0f);
    EXPECT_EQ(Krv_MathCos(0), 1.0f);
    EXPECT_EQ(Krv_MathCos(64 * step), Krv_MathSin(128 * step));
    EXPECT_EQ(Krv_MathSin(1.4f * step), Krv_MathSin(step));  // nearest entry
    EXPECT_EQ(Krv_MathSin(257 * step), Krv_MathSin(step));   // reduced modulo 256
}

TEST(Arithmetic, IntegerSquareRoot) {
    const int rows[][2] = {{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {8, 3}, {10, 3}, {15, 4}, {100, 10}, {99, 10}};
    for (const auto& r : rows) EXPECT_EQ(Krv_2DEngineSqrt(r[0]), r[1]) << r[0];
    int root = Krv_2DEngineSqrt(INT_MAX);  // the first Newton step must not overflow
    EXPECT_GE(root, 46340);
    EXPECT_LE(root, 46341);
    int guess = 0;
    EXPECT_EQ(Krv_2DEnginen_guess(&guess, 50), 0);
}

TEST(Random, SharedGeneratorSequence) {
    uint32_t s = 10;
    for (int i = 0; i < 3; ++i) {
        s = s * 1103515245u + 12345u;
        EXPECT_EQ(Krv_2DEngineNextRandom(), s) << i;
    }
    EXPECT_EQ(s, 2884470513u);  // 10 stepped three times, modulo 2^32
}

TEST(Colour, Blend32WeighsByTheFirstPixelsAlpha) {
    EXPECT_EQ(Krv_2DEngineBlendColor(0xFF000000u, 0xFFFFFFFFu, 255), 0xFFFFFFFFu);
    EXPECT_EQ(Krv_2DEngineBlendColor(0xFF000000u, 0xFFFFFFFFu, 254), 0xFFFBFBFBu);  // weight 252
    EXPECT_EQ(Krv_2DEngineBlendColor(0xFF102030u, 0x00FFFFFFu, 0), 0xFF102030u);
    EXPECT_EQ(Krv_2DEngineBlendColor(0x00102030u, 0x40FFFFFFu, 200), 0x40102030u);  // alpha 0: no weight
    EXPECT_EQ(Krv_2DEngineBlendColor(0x80000000u, 0xFF00FF00u, 128), 0xFF003F00u);   // (50 x 128) / 100 = 64
}

TEST(Colour, BlendImageBlendsEveryPixelInPlaceToo) {
    unsigned int a[3] = {0xFF000000u, 0xFF102030u, 0xFF000000u}, b[3] = {0xFFFFFFFFu, 0x00FFFFFFu, 0xFF00FF00u};
    unsigned int want[3];
    for (int i = 0; i < 3; ++i) want[i] = Krv_2DEngineBlendColor(a[i], b[i], 128);
    ASSERT_EQ(Krv_2DEngineBlendImage(a, b, a, 3, 1, 128), 0);  // out is a
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], want[i]) << i;
    unsigned short s[2] = {0x0000, 0x1234}, t[2] = {0xFFFF, 0xFFFF}, o[2] = {};
    ASSERT_EQ(Krv_2DEngineBlendImage(s, t, o, 1, 2, 255), 0);
    EXPECT_EQ(o[0], 0xFFFF);
    EXPECT_EQ(o[1], 0xFFFF);
    EXPECT_EQ(Krv_2DEngineBlendImage(nullptr, b, a, 3, 1, 1), KRV_ERR_NO_PICTURE);
    EXPECT_EQ(Krv_2DEngineBlendImage(a, b, static_cast<unsigned int*>(nullptr), 3, 1, 1), KRV_ERR_NO_PICTURE);
}

TEST(Colour, Rgb565Operations) {
    const struct {
        const char* name;
        unsigned got, want;
    } cases[] = {
        {"blend half", Krv_2DEngineBlendColor((unsigned short)0x0000, (unsigned short)0xFFFF, 128), 0x7BEF},
        {"blend level 0", Krv_2DEngineBlendColor((unsigned short)0x1234, (unsigned short)0xFFFF, 0), 0x1234},
        {"blend level 255", Krv_2DEngineBlendColor((unsigned short)0x1234, (unsigned short)0xFFFF, 255), 0xFFFF},
        {"long blend", static_cast<unsigned>(Krv_2DEngineBlendColor(0L, 0xFFFFL, 128)), 0x7BEF},
        {"mix caps red", Krv_2DEngineMixColor(0xF800, 0x8000), 0xF800},
        {"mix caps blue", Krv_2DEngineMixColor(0x001F, 0x0001), 0x001F},
        {"mix adds", Krv_2DEngineMixColor(0x0841, 0x0841), 0x1082},
        {"mix2", Krv_2DEngineMixColor2(0x0841, 0x0841), 0x0841},  // (1 + 1) x 16 / 3 = 10, packed
        {"brightness", Krv_2DEngineSetBrightness((unsigned short)0x0000, 100), 0x632C},
        {"brightness clamps", Krv_2DEngineSetBrightness((unsigned short)0xFFFF, 100), 0xFFFF},
        {"negative by reference", Krv_2DEngineGetNegativeRGB(0x0000, 255, 255, 255), 0xFFFF},
        {"negative graded 50", Krv_2DEngineGetNegativeRGB(0xFFFF, 50), 0x8410},
        {"negative graded 100", Krv_2DEngineGetNegativeRGB(0x0000, 100), 0xFFFF},  // level 99: 253
        {"to RGB16", Krv_2DEngineColorToRGB16({0xF8, 0xFC, 0xF8, 0, 1}), 0xFFFF},
        {"to RGB32", Krv_2DEngineColorToRGB32({0x11, 0x22, 0x33, 0, 1}), 0xFF332211u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name << std::hex << " got " << c.got;
    EXPECT_EQ(Krv_2DEngineBlendColor(-1L, 5L, 3), KRV_ERR_NO_PICTURE);
    _ST_PIXEL p = Krv_2DEngineRGB16ToColor(0xFFFF);
    EXPECT_EQ(p.first, 0xF8);
    EXPECT_EQ(p.second, 0xF8);  // the lowest green bit is dropped
    EXPECT_EQ(p.third, 0xF8);
    _ST_PIXEL w = Krv_2DEngineRGB24ToColor(0x80332211u);
    EXPECT_EQ(w.first, 0x11);
    EXPECT_EQ(w.third, 0x33);
    EXPECT_EQ(w.alpha, 0x80);
    _ST_PIXEL a = {0, 0, 0, 9, 1}, b = {200, 100, 50, 9, 1};
    _ST_PIXEL mid = Krv_2DEngineBlendColor(&a, &b, 128);
    EXPECT_EQ(mid.first, 100);
    EXPECT_EQ(mid.third, 25);
    EXPECT_EQ(mid.valid, 0);
    EXPECT_EQ(Krv_2DEngineBlendColor(&a, &b, 255).first, 200);
}

TEST(Colour, GreyLinesBrightnessAndFade) {
    unsigned short line[3] = {0xF800, 0x07E0, 0x0000}, out[3] = {1, 1, 1};
    Krv_2DEngineGrayLine(line, out, 32, 3);
    EXPECT_EQ(out[0], 0x4A49);  // g = 30 x 248 / 100 = 74 in each channel
    EXPECT_EQ(out[2], 0x0000);
    Krv_2DEngineGrayLine(line, out, 0, 0);  // no pixels: nothing changes
    EXPECT_EQ(out[1], Krv_2DEngineSetBrightness(out[1], 0));

    unsigned int px[4] = {0x00102030u, 0x80F0F0F0u, 0, 0};
    Krv_2DEngineBrightness(px, 2, 1, 20);
    EXPECT_EQ(px[0], 0xFF243444u);  // alpha becomes 255
    EXPECT_EQ(px[1], 0xFFFFFFFFu);
    EXPECT_EQ(Krv_2DEngineSetBrightness(0x00000000u, 0), 0xFF000000u);

    unsigned int pic[6] = {0x11000000u, 0, 0, 0, 0, 0};  // 3 x 2, element 0 is the turned (2, 1)
    Krv_2DEnginefade(pic, 3, 2, 2, 1, 100, 50, 0);
    EXPECT_EQ(pic[0], 0x11FF7F00u);
    Krv_2DEnginefade(pic, 3, 2, 3, 0, 100, 100, 100);  // outside: nothing
    unsigned short pic16[4] = {0, 0, 0, 0};
    Krv_2DEnginefade(pic16, 2, 2, 1, 0, 100, 0, 50);
    EXPECT_EQ(pic16[1], 0xF80F);
}

TEST(Addressing, PlainAndTurned) {
    unsigned int p[12] = {};
    EXPECT_EQ(Krv_2DEngineGetReverseImagePtr(p, 4, 3, 0, 0), p + 11);
    EXPECT_EQ(Krv_2DEngineGetReverseImagePtr(p, 4, 3, 3, 2), p);
    EXPECT_EQ(Krv_2DEngineGetReverseImagePtr(p, 4, 3, 4, 0), nullptr);
    EXPECT_EQ(Krv_2DEngineGetImagePtr(p, 4, 3, 1, 2), p + 9);
    EXPECT_EQ(Krv_2DEngineGetImagePtr(p, 4, 3, -1, 0), nullptr);
    Krv_2DEngineSetPixelColor(p, 4, 3, 1, 2, 7u);
    Krv_2DEngineSetPixelColor(p, 4, 3, 1, 3, 8u);  // outside: ignored
    EXPECT_EQ(p[9], 7u);
    EXPECT_EQ(Krv_2DEngineGetPixelColor(p, 4, 3, 9, 9), 0u);
    Krv_2DEngineSetReversePixelColor(p, 4, 3, 0, 0, 5u);
    EXPECT_EQ(p[11], 5u);
    EXPECT_EQ(Krv_2DEngineGetReversePixelColor(p, 4, 3, 0, 0), 5u);
    Krv_2DEngineSetPixelBlend(p, 4, 3, 0, 0, 0xFFFFFFFFu, -1);  // negative level stores the colour
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    unsigned short q[4] = {0, 0, 0, 0};
    Krv_2DEngineSetPixelBlend(q, 2, 2, 1, 1, (unsigned short)0xFFFF, 128);
    EXPECT_EQ(q[3], 0x7BEF);
    EXPECT_EQ(Krv_2DEngineGetPixelColor(q, 2, 2, 1, 1), 0x7BEF);
}

TEST(Buffers, CreateModesAndPixelRecords) {
    CKrvGrpBitmapBuffer rgb;
    ASSERT_EQ(rgb.CreateBuffer(3, 2, 24, KRV_GRP_MODE_RGB888), 0);
    EXPECT_EQ(rgb.m_nBpl, 9);
    EXPECT_EQ(rgb.m_nPixelLength, 18);
    CKrvGrpBitmapBuffer alpha;
    ASSERT_EQ(alpha.CreateBuffer(3, 2, 8, KRV_GRP_MODE_ALPHA), 0);
    EXPECT_EQ(alpha.m_nAlphaLength, 6);
    EXPECT_EQ(alpha.m_pAlpha[5], 255);
    EXPECT_EQ(alpha.m_pRGB888, nullptr);
    CKrvGrpBitmapBuffer bad;
    EXPECT_EQ(bad.CreateBuffer(3, 2, 24, static_cast<_KRV_GRP_MODE>(2)), KRV_ERR_BUFFER_MODE);
    EXPECT_EQ(bad.CreateBuffer(70000, 70000, 24, KRV_GRP_MODE_RGB888), KRV_ERR_NEGATIVE_LENGTH);

    // 24 bits: red comes from the third byte of the pixel's triple.
    rgb.m_pRGB888[3 * 4 + 0] = 0x10;
    rgb.m_pRGB888[3 * 4 + 1] = 0x20;
    rgb.m_pRGB888[3 * 4 + 2] = 0x30;
    _ST_PIXEL p = Krv_2DEngineGetPixelColor(&rgb, 1, 1);
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.first, 0x30);
    EXPECT_EQ(p.second, 0x20);
    EXPECT_EQ(p.third, 0x10);
    EXPECT_EQ(Krv_2DEngineGetPixelColor(&rgb, 3, 0).valid, 0);
    EXPECT_EQ(Krv_2DEngineGetPixelColor(&alpha, 0, 0).valid, 0);  // no RGB888 block

    _ST_PIXEL w = {1, 2, 3, 0, 1};
    EXPECT_EQ(Krv_2DEngineSetPixelColor(&rgb, 2, 0, w), 0);
    EXPECT_EQ(rgb.m_pRGB888[6], 3);
    EXPECT_EQ(rgb.m_pRGB888[8], 1);
    EXPECT_EQ(Krv_2DEngineSetPixelColor(&rgb, 3, 0, w), KRV_ERR_OUTSIDE);
    _ST_PIXEL invalid = w;
    invalid.valid = 0;
    EXPECT_EQ(Krv_2DEngineSetPixelColor(&rgb, 0, 0, invalid), KRV_ERR_DRAW_MODE);
    EXPECT_EQ(Krv_2DEngineSetPixelColor(&alpha, 0, 0, w), KRV_ERR_NO_PICTURE);
    EXPECT_EQ(Krv_2DEngineSetPixelColor(nullptr, 0, 0, w), KRV_ERR_NO_PICTURE);
    EXPECT_EQ(Krv_2DEngineGetPixelColor2(&rgb, 0, 0), 0);  // no 16-bit block

    CKrvGrpBitmapBuffer copy(rgb);
    EXPECT_EQ(copy.m_pRGB888[6], 3);
    EXPECT_NE(copy.m_pRGB888, rgb.m_pRGB888);
    copy = alpha;
    EXPECT_EQ(copy.m_pRGB888, nullptr);
    EXPECT_EQ(copy.m_pAlpha[0], 255);

    // Deeper pixel blocks (only copies carry one; here the test hands one over).
    for (int bits : {8, 16, 32}) {
        CKrvGrpBitmapBuffer deep;
        ASSERT_EQ(deep.CreateBuffer(2, 2, bits, KRV_GRP_MODE_RGB888), 0);
        deep.m_pPixel = static_cast<unsigned char*>(std::calloc(deep.m_nPixelLength, 1));
        _ST_PIXEL in = {0xF8, 0xFC, 0x08, 0x55, 1};
        ASSERT_EQ(Krv_2DEngineSetPixelColor(&deep, 1, 0, in), 0) << bits;
        _ST_PIXEL out = Krv_2DEngineGetPixelColor(&deep, 1, 0);
        EXPECT_EQ(out.valid, 1) << bits;
        EXPECT_EQ(out.first, 0xF8) << bits;
        EXPECT_EQ(out.second, bits == 8 ? 0xF8 : bits == 16 ? 0xF8 : 0xFC) << bits;  // 16: green loses a bit
        EXPECT_EQ(out.third, bits == 8 ? 0xF8 : 0x08) << bits;
        EXPECT_EQ(out.alpha, 0) << bits;
        if (bits == 16) {
            EXPECT_EQ(Krv_2DEngineGetPixelColor2(&deep, 1, 0), 0xFFE1);
        }
    }

    long w2 = 0, h2 = 0;
    EXPECT_EQ(Krv_2DEngineVerifyArea(&rgb, &alpha, 1, 1, -1, 5, w2, h2), 2);
    EXPECT_EQ(w2, 2);
    EXPECT_EQ(h2, 1);
    EXPECT_EQ(Krv_2DEngineVerifyArea(&rgb, &alpha, 0, 0, 1, -1, w2, h2), 2);
    EXPECT_EQ(w2, 1);
    EXPECT_EQ(h2, 2);
}

}  // namespace
