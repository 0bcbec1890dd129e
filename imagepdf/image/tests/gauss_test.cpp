// Gaussian blur and unsharp masking: kernel sizes, one pass against scipy's correlate1d
// with the same integer kernel and the division by the weights used at the edges, the
// sharpening formula, one-colour pictures, the key colour and level 0.
#include "raster_support.h"

#include "klimage/kl_effects.h"
#include "klimage/kl_gauss.h"
#include "klimage/kl_rotate.h"

#include <klcommon/kl_heap.h>

#include <cstring>

namespace {

using namespace imgtest;
using Gauss = Engine;

TEST_F(Gauss, KernelSizes) {
    KlGaussKernel k;
    ASSERT_EQ(KlGaussKernelMake(&k, 4.0f), 1);
    EXPECT_EQ(k.taps, 21);
    EXPECT_EQ(k.weights[0], 1);   // the outermost weights are close to 1
    EXPECT_EQ(k.weights[0], k.weights[20]);
    int sum = 0;
    for (int i = 0; i < k.taps; ++i) sum += k.weights[i];
    EXPECT_EQ(sum, k.sum);
    ASSERT_EQ(KlGaussKernelMake(&k, 1.0f), 1);
    EXPECT_EQ(k.taps, 7);
    EXPECT_EQ(KlGaussKernelMake(&k, 11.0f), 0);   // 56 taps: above the maximum
    EXPECT_EQ(k.taps, 0);
    EXPECT_EQ(KlGaussKernelMake(&k, 0.0f), 0);    // no kernel for a deviation of 0
    // At 0.12 (level 3) the centre weight would outgrow 32 bits beside sides of 1.
    ASSERT_EQ(KlGaussKernelMake(&k, 0.12f), 1);
    EXPECT_EQ(k.taps, 3);
    EXPECT_EQ((std::vector<int>{k.weights[0], k.weights[1], k.weights[2]}), (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(KlGaussKernelMake(&k, 0.2f), 1);   // within 32 bits: the formula's weights
    EXPECT_EQ(k.weights[0], 1);
    EXPECT_GT(k.weights[1], 100000);
    KlGaussKernelRelease(&k);
}

TEST_F(Gauss, PassTakesTheEdgeWindowsAndDividesByWhatTheyUsed) {
    KlBitmap* src = Bitmap16(Pattern(64, 12, 3));
    KlBitmap* dst = KlBitmapCreateEngine(64, 12, 16);
    KlGaussKernel k;
    for (float s : {1.0f, 1.5f, 4.0f}) {
        ASSERT_EQ(KlGaussKernelMake(&k, s), 1);
        ASSERT_EQ(KlGaussPass(&k, dst, src, -1, true), 1);
        std::string kernel;
        for (int i = 0; i < k.taps; ++i) kernel += (i ? "," : "") + std::to_string(k.weights[i]);
        Dump16(src, Path("src.u16"));
        Model("gauss_pass " + Path("src.u16") + " 64 12 " + kernel + " " + Path("want.u16"));
        EXPECT_EQ(Pixels16(dst), Load16(Path("want.u16"))) << s;
    }
    // A line shorter than the kernel: 9 pixels under 21 taps, k = 4.
    KlBitmap* narrow = Bitmap16(Pattern(9, 5, 3));
    KlBitmap* ndst = KlBitmapCreateEngine(9, 5, 16);
    ASSERT_EQ(KlGaussKernelMake(&k, 4.0f), 1);
    ASSERT_EQ(KlGaussPass(&k, ndst, narrow, -1, true), 1);
    std::string wide;
    for (int i = 0; i < k.taps; ++i) wide += (i ? "," : "") + std::to_string(k.weights[i]);
    Dump16(narrow, Path("narrow.u16"));
    Model("gauss_pass " + Path("narrow.u16") + " 9 5 " + wide + " " + Path("nwant.u16"));
    EXPECT_EQ(Pixels16(ndst), Load16(Path("nwant.u16")));
    KlHeapFree(narrow);
    KlHeapFree(ndst);
    // The vertical pass is the horizontal pass of the turned picture.
    KlBitmap* turned = KlQuarterTurnNew(src, 90);
    KlBitmap* tdst = KlBitmapCreateEngine(12, 64, 16);
    ASSERT_EQ(KlGaussKernelMake(&k, 1.0f), 1);
    ASSERT_EQ(KlGaussPass(&k, tdst, turned, -1, true), 1);
    KlBitmap* back = KlQuarterTurnNew(tdst, 270);
    ASSERT_EQ(KlGaussPass(&k, dst, src, -1, false), 1);
    EXPECT_EQ(Pixels16(dst), Pixels16(back));
    EXPECT_EQ(KlGaussPass(&k, dst, nullptr, -1, true), 0);
    KlGaussKernelRelease(&k);
    for (KlBitmap* b : {src, dst, turned, tdst, back}) KlHeapFree(b);
}

TEST_F(Gauss, UnsharpMaskFollowsItsFormula) {
    KlBitmap* src = Bitmap16(Pattern(40, 30, 3));
    KlGaussKernel k;
    KlBitmap* blurred = KlGaussBlur(&k, src, 1.2f, true, -1);
    ASSERT_NE(blurred, nullptr);
    KlBitmap* sharp = KlUnsharpMask(&k, src, 1.2f, 0.75, -1);
    ASSERT_NE(sharp, nullptr);
    Dump16(src, Path("src.u16"));
    Dump16(blurred, Path("blur.u16"));
    Model("unsharp " + Path("src.u16") + " " + Path("blur.u16") + " 40 30 0.75 " + Path("want.u16"));
    EXPECT_EQ(Pixels16(sharp), Load16(Path("want.u16")));
    KlGaussKernelRelease(&k);
    for (KlBitmap* b : {src, blurred, sharp}) KlHeapFree(b);
}

TEST_F(Gauss, OneColourStepsAndTheKeyColour) {
    KlBitmap* flat = KlBitmapCreateEngine(30, 20, 16);
    KlBitmapFill(flat, 0x3C8A21, 255);
    std::vector<uint16_t> before = Pixels16(flat);
    ASSERT_TRUE(KlBitmapBlurLevel(flat, 100));
    EXPECT_EQ(Pixels16(flat), before);
    ASSERT_TRUE(KlBitmapSharpenLevel(flat, 100));
    EXPECT_EQ(Pixels16(flat), before);

    // A step from black to white overshoots to 0 and 255 beside the edge.
    KlBitmap* step = KlBitmapCreateEngine(30, 4, 16);
    auto* p = reinterpret_cast<uint16_t*>(KlBitmapPixels(step));
    for (int i = 0; i < 120; ++i) p[i] = i % 30 < 15 ? 0x0000 : 0x8410;   // black | grey 128
    KlGaussKernel k;
    KlBitmap* sharp = KlUnsharpMask(&k, step, 1.0f, 1.0, -1);
    ASSERT_NE(sharp, nullptr);
    auto* s = reinterpret_cast<uint16_t*>(KlBitmapPixels(sharp));
    EXPECT_EQ(s[14], 0x0000);
    EXPECT_GT(s[15] >> 11, 0x8410 >> 11);   // brighter than the grey it started from
    KlHeapFree(sharp);

    // Pixels of the key colour come out of blur and sharpen as they went in.
    for (int i = 0; i < 120; i += 7) p[i] = 0xF800;
    std::vector<uint16_t> keyed = Pixels16(step);
    KlBitmap* blurred = KlGaussBlur(&k, step, 2.0f, true, 0x0000FF);   // red in 0x00BBGGRR
    sharp = KlUnsharpMask(&k, step, 2.0f, 1.0, static_cast<int32_t>(0x10000000 | 0xF800));
    ASSERT_NE(blurred, nullptr);
    ASSERT_NE(sharp, nullptr);
    for (int i = 0; i < 120; i += 7) {
        EXPECT_EQ(Pixels16(blurred)[i], 0xF800) << i;
        EXPECT_EQ(Pixels16(sharp)[i], 0xF800) << i;
    }
    EXPECT_NE(Pixels16(blurred), keyed);
    KlGaussKernelRelease(&k);
    for (KlBitmap* b : {flat, step, sharp, blurred}) KlHeapFree(b);
}

TEST_F(Gauss, LevelZeroLeavesThePicture) {
    KlBitmap* b = Bitmap16(Pattern(20, 20, 3));
    std::vector<uint16_t> before = Pixels16(b);
    EXPECT_TRUE(KlBitmapBlurLevel(b, 0));
    EXPECT_TRUE(KlBitmapSharpenLevel(b, -5));
    EXPECT_EQ(Pixels16(b), before);
    for (int level : {1, 2, 3, 4}) {   // deviations too small to move a pixel
        EXPECT_TRUE(KlBitmapBlurLevel(b, level)) << level;
        EXPECT_EQ(Pixels16(b), before) << level;
    }
    EXPECT_TRUE(KlBitmapBlurLevel(b, 50));
    EXPECT_NE(Pixels16(b), before);
    KlBitmap* pal = KlBitmapCreateEngine(4, 4, 8);
    EXPECT_FALSE(KlBitmapBlurLevel(pal, 50));
    KlHeapFree(b);
    KlHeapFree(pal);
}

}  // namespace
