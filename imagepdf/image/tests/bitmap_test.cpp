// The bitmap model: sizes and layout by depth, refused sizes, RGB565 packing, blends,
// fills, rectangle copies with clipping, crops and external pixel stores.
#include "image_support.h"

#include "klimage/kl_bitmap.h"
#include "klimage/kl_image.h"

#include <cstring>

namespace {

using Bitmaps = imgtest::Engine;

// Header sizes are 40 bytes plus what follows: 4 bytes for each palette entry (2 entries give 48,
// 256 give 1064) or 12 bytes of masks at 16 bits, where compression is 3. Rows end on a byte, not
// on 4: 7 pixels of 4 bits are 28 bits and take 4 bytes.
TEST_F(Bitmaps, LayoutByDepth) {
    struct Case { int w, h, bits, want_bits, row, header; uint32_t compression; };
    const Case cases[] = {
        {10, 2, 1, 1, 2, (2 + 10) * 4, 0},
        {3, 2, 16, 16, 6, 40 + 12, 3},
        {5, 5, 8, 8, 5, 1064, 0},
        {5, 5, 24, 16, 10, 52, 3},     // 24 and 32 bits become 16
        {5, 5, 0, 16, 10, 52, 3},
        {7, 1, 4, 4, 4, (16 + 10) * 4, 0},
    };
    for (const Case& c : cases) {
        KlBitmap* b = KlBitmapCreateEngine(c.w, c.h, c.bits);
        ASSERT_NE(b, nullptr) << c.bits;
        EXPECT_EQ(b->bit_count, c.want_bits);
        EXPECT_EQ(b->compression, c.compression);
        EXPECT_EQ(KlBitmapRowBytes(b, 8), c.row);
        EXPECT_EQ(KlBitmapHeaderBytes(b), c.header);
        EXPECT_EQ(b->image_size, static_cast<uint32_t>(c.row * c.h));
        // Header, palette and pixels share one block, so the pixels start exactly header bytes
        // after the bitmap's own address.
        EXPECT_EQ(KlBitmapPixels(b) - reinterpret_cast<uint8_t*>(b), c.header);
        KlBitmapFree(b, false);
    }
    KlBitmap* b = KlBitmapCreateEngine(10, 1, 1);
    // The second argument is the row alignment in bits: 10 bits round up to 4 bytes at 32 and to 2
    // at 16. An alignment of 12 is refused with 0.
    EXPECT_EQ(KlBitmapRowBytes(b, 32), 4);
    EXPECT_EQ(KlBitmapRowBytes(b, 16), 2);
    EXPECT_EQ(KlBitmapRowBytes(b, 12), 0);
    KlBitmapFree(b, false);
}

TEST_F(Bitmaps, RefusesEmptyNegativeAndOverflowingSizes) {
    EXPECT_EQ(KlBitmapCreateEngine(0, 5, 16), nullptr);
    EXPECT_EQ(KlBitmapCreateEngine(5, 0, 16), nullptr);
    EXPECT_EQ(KlBitmapCreateEngine(-5, 5, 16), nullptr);
    EXPECT_EQ(KlBitmapCreateEngine(5, -1, 8), nullptr);
    // row bytes x height beyond an int: refused before any allocation
    EXPECT_EQ(KlBitmapCreateEngine(65535, 65535, 16), nullptr);
    // Here the row alone is too long: 2^30 pixels of 2 bytes make 2^31 bytes, one more than an int
    // holds.
    EXPECT_EQ(KlBitmapCreateSystem(0x40000000, 4, 16), nullptr);
}

TEST_F(Bitmaps, PackUnpackAndBlend) {
    uint8_t out[4];
    KlUnpackRgb565(out, 0xFFFF);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{255, 255, 255}));
    // Middle grey must come back as exactly 128 in all three channels. Repeating the top bits in
    // the low ones would give 132, 130 and 132, although it also turns full white into 255.
    KlUnpackRgb565(out, static_cast<uint16_t>(16 << 11 | 32 << 5 | 16));
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{128, 128, 128}));
    // Unpacked bytes are in the order blue, green, red, so pure red shows up in out[2]; the alpha
    // is passed through to out[3].
    KlUnpackRgb565Alpha(out, 0xF800, 7);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{0, 0, 255, 7}));
    uint16_t p;
    KlPackRgb565(&p, 255, 0, 0);
    EXPECT_EQ(p, 0xF800);
    // The same arguments as for KlPackRgb565 above, but the first channel now lands in the low
    // five bits.
    KlPackBgr565(&p, 255, 0, 0);
    EXPECT_EQ(p, 0x001F);
    EXPECT_EQ(KlColourTo565(0x0000FF), 0xF800);     // red in the low byte
    EXPECT_EQ(KlColourTo565(0xFF0000), 0x001F);
    // With the flag set, the low 16 bits are already a packed pixel and pass through unconverted.
    EXPECT_EQ(KlColourTo565(kKlColourIs565 | 0x1234), 0x1234);
    p = 0x0000;
    KlBlendPixel565(&p, 0xFFFFFF, 255);   // sums / 256: 255 x 255 = 65,025 keeps the top bits
    EXPECT_EQ(p, 0xFFFF);
    p = 0xFFFF;
    KlBlendPixel565(&p, 0x000000, 128);
    uint8_t half[3];
    KlUnpackRgb565(half, p);
    // Half of 255 is about 127, but red keeps only five bits, in steps of about 8, hence the
    // tolerance.
    EXPECT_NEAR(half[2], 127, 8);
    uint16_t q = 0x0000;
    KlBlendPixelColour(&q, 0xF800, 255);
    EXPECT_EQ(q & 0xF800, 0xF800);
}

TEST_F(Bitmaps, FillWritesWholeWordsAndTheOddPixel) {
    // Nine pixels of 2 bytes are four 32-bit words and one pixel left over. Rows of 6 bytes have
    // no padding, so px[0] to px[8] run through the whole picture.
    KlBitmap* b = KlBitmapCreateEngine(3, 3, 16);
    KlBitmapFill(b, 0x0000FF, 255);
    auto* px = reinterpret_cast<uint16_t*>(KlBitmapPixels(b));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(px[i], 0xF800) << i;
    KlBitmapFill(b, 0xFF0000, 0);   // opacity 0 keeps the pixels (blend by 256)
    EXPECT_EQ(px[4], 0xF800);
    KlBitmapFree(b, false);
}

// Builds a 4-bit picture whose index at (x, y) is (x + y) % 16 and whose palette gives index i a
// red of 16 * i. A copied or cropped pixel therefore tells which source diagonal it came from. The
// caller frees the bitmap.
KlBitmap* Palette4(int w, int h) {
    KlBitmap* b = KlBitmapCreateEngine(w, h, 4);
    uint8_t* pal = KlBitmapPalette(b);
    memset(pal, 0, 64);
    for (int i = 0; i < 16; ++i) pal[4 * i + 2] = static_cast<uint8_t>(i * 16);   // red ramp
    uint8_t* px = KlBitmapPixels(b);
    int stride = KlBitmapRowBytes(b, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& byte = px[y * stride + x / 2];
            int v = (x + y) % 16;
            // The left pixel of a pair is the high nibble. An even x overwrites the whole byte and
            // the odd x after it fills the low nibble, so x must run upwards.
            byte = x % 2 ? static_cast<uint8_t>((byte & 0xF0) | v) : static_cast<uint8_t>(v << 4);
        }
    return b;
}

TEST_F(Bitmaps, CopyRectClipsAndConvertsPalettes) {
    KlBitmap* src = Palette4(8, 8);
    KlBitmap* dst = KlBitmapCreateEngine(6, 6, 16);
    // White appears nowhere in the source palette, so pixels the copy leaves alone can be
    // recognised.
    KlBitmapFill(dst, 0xFFFFFF, 255);
    // An offset of -5 cuts five columns and rows off the 8 x 8 source, leaving 3 x 3 pixels that
    // start at source (5,5).
    KlBitmapCopyRect(dst, -5, -5, src, 0, 0, 8, 8);
    auto* px = reinterpret_cast<uint16_t*>(KlBitmapPixels(dst));
    // destination (0,0) holds source (5,5): index 10, red 160
    uint16_t want;
    KlPackRgb565(&want, 160, 0, 0);
    EXPECT_EQ(px[0], want);
    // Source (7,6) has index 13, so the red expected here is 208.
    KlPackRgb565(&want, static_cast<uint8_t>(((5 + 2) + (5 + 1)) % 16 * 16), 0, 0);
    EXPECT_EQ(px[6 + 2], want);   // (2,1) <- source (7,6)
    EXPECT_EQ(px[6 * 3 + 3], 0xFFFF);   // outside the 3 x 3 that remained
    KlBitmap* dst8 = KlBitmapCreateEngine(4, 4, 8);
    // The source has index 0 at (0,0), so a copy that did take place would change this 9.
    uint8_t before = KlBitmapPixels(dst8)[0] = 9;
    KlBitmapCopyRect(dst8, 0, 0, src, 0, 0, 4, 4);   // palette destination: nothing
    EXPECT_EQ(KlBitmapPixels(dst8)[0], before);
    KlBitmapFree(src, false);
    KlBitmapFree(dst, false);
    KlBitmapFree(dst8, false);
}

TEST_F(Bitmaps, CropsAtOddNibbleAndBitOffsets) {
    KlBitmap* src = Palette4(9, 4);
    // The edges are left, top, right and bottom, with right and bottom exclusive: 8 - 3 gives 5
    // columns and 3 - 1 gives 2 rows.
    KlBitmap* c = KlBitmapCrop(src, 3, 1, 8, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 5);
    EXPECT_EQ(c->height, 2);
    EXPECT_EQ(memcmp(KlBitmapPalette(c), KlBitmapPalette(src), 64), 0);
    const uint8_t* row = KlBitmapPixels(c);
    // Column 3 sits in a low nibble of the source and has to move to the high one, so the first
    // byte of the crop is 0x45.
    EXPECT_EQ(row[0] >> 4, (3 + 1) % 16);
    EXPECT_EQ(row[0] & 0x0F, (4 + 1) % 16);
    EXPECT_EQ(KlBitmapCrop(src, 0, 0, 20, 2), nullptr);   // outside the source
    KlBitmap* mono = KlBitmapCreateEngine(16, 1, 1);
    KlBitmapPixels(mono)[0] = 0b10110000;
    KlBitmapPixels(mono)[1] = 0b11000000;
    // Columns 3 to 10 straddle both bytes: 10000 from the first and 110 from the second join into
    // one.
    KlBitmap* m = KlBitmapCrop(mono, 3, 0, 11, 1);
    EXPECT_EQ(KlBitmapPixels(m)[0], 0b10000110);
    KlBitmapFree(m, false);
    KlBitmapFree(mono, false);
    KlBitmapFree(c, false);
    KlBitmapFree(src, false);
}

TEST_F(Bitmaps, CropFractionsAddCanvasForNegativeShares) {
    KlBitmap* src = KlBitmapCreateEngine(10, 10, 16);
    KlBitmapFill(src, 0x000000, 255);
    EXPECT_EQ(KlBitmapCropFractions(src, 0, 0, 0, 0, -1), src);
    // Shares of 0.6 and 0.5 add up to 1.1, which leaves no picture, so the source itself comes
    // back, as it does when there is nothing to crop.
    EXPECT_EQ(KlBitmapCropFractions(src, 0.6, 0.5, 0, 0, -1), src);
    KlBitmap* out = KlBitmapCropFractions(src, -0.2, 0, 0, 0, -1);
    // A real change gives a new bitmap and leaves src to the caller. The check must stop the test
    // here, because both are freed below and one pointer would be freed twice.
    ASSERT_NE(out, src);
    // A share of -0.2 of 10 columns adds 2 on the left, so the first source pixel moves to px[2].
    EXPECT_EQ(out->width, 12);
    auto* px = reinterpret_cast<uint16_t*>(KlBitmapPixels(out));
    EXPECT_EQ(px[0], 0xFFFF);   // added canvas in white
    EXPECT_EQ(px[2], 0x0000);
    KlBitmapFree(out, false);
    KlBitmapFree(src, false);
}

TEST_F(Bitmaps, ExternalPixelStoreSuppliesRowsAndPixels) {
    KlBitmap* b = KlBitmapCreateEngine(4, 4, 16);
    uint8_t store[3 * 20] = {};
    // Three rows of 20 bytes, unlike the bitmap's own four rows of 8, so the sizes below can only
    // come from the descriptor. The bitmap keeps its address, so d and store must outlive b.
    KlPixelDescriptor d{3, 20, store};
    KlBitmapSetExternalPixels(b, &d);
    // The link is marked in colours_important, with values above the 256 colours an 8-bit palette
    // can hold.
    EXPECT_GE(b->colours_important, 257u);
    EXPECT_EQ(KlBitmapExternalPixels(b), &d);
    EXPECT_EQ(KlBitmapRowBytes(b, 8), 20);
    EXPECT_EQ(KlBitmapImageBytes(b, 8), 60);
    EXPECT_EQ(KlBitmapPixels(b), store);
    KlBitmapFree(b, false);
}

TEST_F(Bitmaps, MaskStartsOpaqueOrClear) {
    KlBitmap* m = KlMaskCreate(3, 2, true);
    EXPECT_EQ(m->bit_count, 8);
    EXPECT_EQ(m->colours_important, kKlMaskCreated);
    // Rows of 3 bytes have no padding, so six bytes cover the whole mask.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(KlBitmapPixels(m)[i], 255);
    KlBitmapFree(m, false);
    m = KlMaskCreate(3, 2, false);
    EXPECT_EQ(KlBitmapPixels(m)[5], 0);
    KlBitmapFree(m, false);
}

}  // namespace

namespace {

using ImageObject = imgtest::Engine;

TEST_F(ImageObject, BitmapsAreFreedOnTheHeapTheyCameFrom) {
    // A system-heap image makes its blank page with BMalloc, then adopts a codec's
    // engine-heap bitmap, then a blank page again; each must go back where it lives.
    KlImage image(1);
    ASSERT_TRUE(image.CreateBlank(20, 10, 16));
    EXPECT_EQ(image.width, 0);   // only adoption sets the size
    image.SetBitmap(KlBitmapCreateEngine(8, 4, 16));
    EXPECT_EQ(image.width, 8);
    ASSERT_TRUE(image.CreateBitmap(8, 6, 6, true));
    ASSERT_NE(image.mask, nullptr);
    // The last of the 6 x 6 mask bytes, which shows that the fill reaches the end.
    EXPECT_EQ(KlBitmapPixels(image.mask)[35], 255);
    EXPECT_FALSE(image.CreateBlank(0, 10, 16));
    EXPECT_EQ(image.status, 3u);
    // A borrowed bitmap is never freed by the image.
    KlBitmap* mine = KlBitmapCreateEngine(4, 4, 16);
    image.SetBitmap(mine);
    // Bit 0 of flags marks the bitmap as borrowed: Clear drops the pointer but leaves the memory,
    // which the test then frees itself.
    image.flags |= 1;
    image.Clear(true);
    EXPECT_EQ(image.bitmap, nullptr);
    KlBitmapFree(mine, false);
}

}  // namespace
