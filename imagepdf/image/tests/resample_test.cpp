// Resampling: tent weight tables and area shares against numpy models of their
// formulas, the enlarge-by-2 case, crops for unchanged sizes, mask passes, the blend,
// and scaled plasma pictures against ImageMagick (tent enlarging, box reducing).
#include "codec_support.h"
#include "raster_support.h"

#include "klimage/kl_resample.h"

#include <klcommon/kl_heap.h>

#include <cstring>
#include <sstream>

namespace {

using namespace imgtest;
using Resampling = Engine;

// Checks scaling at two levels: the weight tables are compared as text with the files a Python
// model writes, and the finished bitmaps with crops, hand-worked values or ImageMagick's results.
// Lines loads a model's file whole, so a test must print its table in exactly the same layout,
// spaces and line ends included. The tests free the tables and bitmaps they are given, using the
// matching free call for tables and KlHeapFree for bitmaps.
std::string Lines(const std::string& path) {
    std::vector<uint8_t> b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

TEST_F(Resampling, TentWeightTablesEqualTheModel) {
    // The pairs are source and target lengths: enlarging, reducing, an unchanged 50, and extreme
    // ratios both ways.
    const int sizes[][2] = {{10, 20}, {100, 50}, {7, 3}, {13, 31}, {50, 50}, {640, 17}, {3, 1000}};
    for (const auto& s : sizes) {
        KlTentWeights t;
        ASSERT_TRUE(KlTentWeightsMake(&t, s[0], s[1]));
        std::ostringstream have;
        for (int i = 0; i < s[1]; ++i) {
            // A run holds the first and last source pixel, both included, so it has run[1] -
            // run[0] + 1 taps; a run of 4 to 6 prints three.
            const uint16_t* run = KlTentRun(t, i);
            have << run[0] << " " << run[1];
            for (int k = 0; k <= run[1] - run[0]; ++k) have << " " << KlTentTaps(t, i)[k];
            have << "\n";
        }
        KlTentWeightsFree(&t);
        // The table goes to the file named last, so the printed output is ignored; Model itself
        // reports a failing script.
        Model("tent " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + Path("tent.txt"));
        EXPECT_EQ(have.str(), Lines(Path("tent.txt"))) << s[0] << " -> " << s[1];
    }
    // Enlarging by exactly 2: position 0 is source pixel 0 alone, position 1 the mean of 0 and 1.
    KlTentWeights t;
    ASSERT_TRUE(KlTentWeightsMake(&t, 5, 10));
    EXPECT_EQ(KlTentRun(t, 0)[0], 0);
    EXPECT_EQ(KlTentRun(t, 0)[1], 0);
    // 65535 stands for the full weight. A half is truncated to 32767, so the two taps of position
    // 1 add up to 65534.
    EXPECT_EQ(KlTentTaps(t, 0)[0], 65535);
    EXPECT_EQ(KlTentRun(t, 1)[1], 1);
    EXPECT_EQ(KlTentTaps(t, 1)[0], 32767);
    EXPECT_EQ(KlTentTaps(t, 1)[1], 32767);
    KlTentWeightsFree(&t);
}

TEST_F(Resampling, AreaSharesEqualTheModel) {
    struct Case { int n, m; KlAreaMode mode; const char* name; };
    const Case cases[] = {{100, 37, kKlAreaReduce, "reduce"}, {9, 9, kKlAreaReduce, "reduce"},
                          {640, 480, kKlAreaReduce, "reduce"}, {10, 33, kKlAreaEnlarge, "enlarge"},
                          {3, 7, kKlAreaEnlarge, "enlarge"}};
    for (const Case& c : cases) {
        KlAreaWeights a;
        ASSERT_TRUE(KlAreaWeightsMake(&a, c.n, c.m, c.mode));
        std::ostringstream have;
        std::vector<int> per(c.m, 0);
        for (int i = 0; i < a.count; ++i) {
            have << a.index[i] << " " << a.share[i] << " " << a.next[i] << "\n";
            if (c.mode == kKlAreaReduce) {
                per[a.index[i]] += a.share[i];
                // Part of an entry may spill into the following destination pixel. The test for
                // zero matters at the end, where index + 1 would lie outside the vector.
                if (a.next[i]) per[a.index[i] + 1] += a.next[i];
            }
        }
        KlAreaWeightsFree(&a);
        Model("area " + std::to_string(c.n) + " " + std::to_string(c.m) + " " + c.name + " " + Path("area.txt"));
        EXPECT_EQ(have.str(), Lines(Path("area.txt"))) << c.n << " -> " << c.m;
        // Reducing, every destination pixel gets exactly one pixel's worth.
        if (c.mode == kKlAreaReduce) {
            // 4096 is one whole pixel, so reducing neither brightens nor darkens the picture.
            EXPECT_EQ(per, std::vector<int>(c.m, 4096));
        }
    }
}

TEST_F(Resampling, UnchangedSizesGiveCrops) {
    KlBitmap* src = Bitmap16(Pattern(30, 20, 3));
    // The region from (4, 3) to (14, 8) excludes its right and bottom edges and is 10 x 5, exactly
    // the target size, so nothing needs resampling.
    KlBitmap* same = KlScaleBitmapRegion(src, 10, 5, 4, 3, 14, 8, nullptr, nullptr);
    ASSERT_NE(same, nullptr);
    KlBitmap* crop = KlBitmapCrop(src, 4, 3, 14, 8);
    EXPECT_EQ(Pixels16(same), Pixels16(crop));
    KlBitmap* area = KlAreaScaleRegion(src, 10, 5, 4, 3, 14, 8);
    EXPECT_EQ(Pixels16(area), Pixels16(crop));
    // Right and bottom 0 mean the whole source.
    KlBitmap* whole = KlAreaScaleRegion(src, 30, 20, 0, 0, 0, 0);
    EXPECT_EQ(Pixels16(whole), Pixels16(src));
    // Rectangles outside the source are refused.
    EXPECT_EQ(KlScaleBitmapRegion(src, 10, 10, -1, 0, 0, 0, nullptr, nullptr), nullptr);
    // A right edge of 31 is one beyond the 30-pixel width. The next call is refused for its target
    // width of 0.
    EXPECT_EQ(KlAreaScaleRegion(src, 10, 10, 0, 0, 31, 0), nullptr);
    EXPECT_EQ(KlAreaScale(src, 0, 10), nullptr);
    for (KlBitmap* b : {src, same, crop, area, whole}) KlHeapFree(b);
}

TEST_F(Resampling, MaskPasses) {
    // 100 -> 50 across a ramp: each value the weighted mean of the four it covers.
    KlBitmap* m = KlMaskCreate(100, 3, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 100; ++x) KlBitmapPixels(m)[y * 100 + x] = static_cast<uint8_t>(x * 2);
    KlBitmap* half = KlScaleMask(m, 50, 3);
    ASSERT_NE(half, nullptr);
    // Target pixel x centres on source pixel 2x, which holds 4x: pixel 10 sits on source pixel 20
    // with value 40. The two end pixels are left out because the tent is cut off at the border.
    for (int x = 1; x < 49; ++x) EXPECT_NEAR(KlBitmapPixels(half)[x], 4 * x, 1) << x;
    // A set 1-bit pixel counts 255.
    KlBitmap* bits = KlBitmapCreateEngine(8, 1, 1);
    KlBitmapPixels(bits)[0] = 0xFF;
    KlBitmap* wide = KlScaleMask(bits, 16, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(KlBitmapPixels(wide)[0], 254);   // 255 x 65,535 >> 16
    // Reduces across (100 to 33) and enlarges down (3 to 9) in one call, so both passes run with
    // different ratios.
    KlBitmap* both = KlScaleMask(m, 33, 9);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->width, 33);
    EXPECT_EQ(both->height, 9);
    EXPECT_EQ(KlScaleMaskRegion(m, 10, 10, 0, 0, 101, 0), nullptr);
    for (KlBitmap* b : {m, half, bits, wide, both}) KlHeapFree(b);
}

TEST_F(Resampling, PlasmaScalesCloseToConvert) {
    Raster plasma = Plasma(*this, 96, 64);
    std::string in = Path("in.ppm");
    KlBitmap* src = Bitmap16(plasma);
    // The input for convert is written from the 16-bit bitmap, so both sides start from the same
    // colours and the RGB565 loss of the source is not counted as a scaling error.
    WritePnm(in, ToRaster(src));
    struct Case { int w, h; const char* peer; };
    // Sizes that grow in some direction are matched with a triangle filter, pure reductions with
    // box averaging. 140 x 40 grows across and shrinks down.
    const Case cases[] = {{200, 130, "-filter Triangle -resize"}, {150, 64, "-filter Triangle -resize"},
                          {96, 150, "-filter Triangle -resize"}, {48, 32, "-scale"}, {32, 32, "-scale"},
                          {140, 40, "-filter Triangle -resize"}};
    for (const Case& c : cases) {
        std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        KlBitmap* mask_out = nullptr;
        // Starts fully opaque at 255. Truncation takes at most one step in each of the two passes,
        // 255 to 254 to 253, which is the bound tested below.
        KlBitmap* mask = KlMaskCreate(96, 64, true);
        KlBitmap* scaled = KlScaleBitmapRegion(src, c.w, c.h, 0, 0, 0, 0, mask, &mask_out);
        ASSERT_NE(scaled, nullptr) << size;
        ASSERT_NE(mask_out, nullptr) << size;
        // Opaque stays opaque but for the truncation of the 16.16 weights, once a pass.
        EXPECT_GE(KlBitmapPixels(mask_out)[c.w * c.h / 2], 253) << size;
        std::string want = Path("want.ppm"), have = Path("have.ppm");
        // The exclamation mark makes convert use the exact size instead of keeping the
        // proportions.
        ASSERT_EQ(imgtest::Run("convert " + Quote(in) + " " + c.peer + " " + size + "! " + Quote(want)), 0);
        WritePnm(have, ToRaster(scaled));
        EXPECT_GE(Psnr(have, want), 30.0) << size << " " << c.peer;
        KlBitmap* area = KlAreaScale(src, c.w, c.h);
        WritePnm(have, ToRaster(area));
        EXPECT_GE(Psnr(have, want), 30.0) << "area " << size;
        for (KlBitmap* b : {mask_out, mask, scaled, area}) KlHeapFree(b);
    }
    KlHeapFree(src);
}

TEST_F(Resampling, StretchBlendMixesByAlpha) {
    KlBitmap* dst = KlBitmapCreateEngine(20, 20, 16);
    KlBitmapFill(dst, 0x000000, 255);
    KlBitmap* src = KlBitmapCreateEngine(4, 4, 16);
    KlBitmapFill(src, 0xFFFFFF, 255);
    std::vector<uint8_t> alpha(16, 255);
    // One alpha byte belongs to each of the 4 x 4 source pixels; this one is the top left corner.
    alpha[0] = 0;
    // The source is doubled onto columns and rows 2 to 9, so (2, 2) falls under the transparent
    // corner, (9, 9) is the last pixel inside and (1, 1) lies just outside.
    ASSERT_EQ(KlStretchBlend(dst, 2, 2, 8, 8, src, 0, 0, 4, 4, alpha.data()), 1);
    std::vector<uint16_t> p = Pixels16(dst);
    EXPECT_EQ(p[2 * 20 + 2], 0);          // under the transparent corner
    EXPECT_EQ(p[9 * 20 + 9], 0xFFFF);     // opaque
    EXPECT_EQ(p[1 * 20 + 1], 0);          // outside the rectangle
    // 15 + 8 = 23 runs past the 20-pixel edge, and the call answers 0 instead of 1.
    EXPECT_EQ(KlStretchBlend(dst, 15, 15, 8, 8, src, 0, 0, 4, 4, nullptr), 0);
    KlHeapFree(dst);
    KlHeapFree(src);
}

}  // namespace
