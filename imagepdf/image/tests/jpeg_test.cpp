// The JPEG path end to end: information, decoding at a page size with DCT scaling
// checked against djpeg (-dct fast -nosmooth -scale N/8), greyscale, progressive, CMYK
// and cut-off files, failures that leave the image usable for a blank page, encoding at
// quality 80 checked byte for byte against cjpeg, palette pictures, density, short
// writes, and engine exceptions raised while a decode has its file open.
#include "codec_support.h"
#include "image_support.h"

#include "klimage/kl_convert.h"
#include "klimage/kl_image.h"
#include "klimage/kl_jpeg.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_rect.h>
#include <klcommon/kl_task.h>

#include <jpeglib.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace {

using imgtest::Raster;

// Checks the JPEG decoder and encoder against outside programs instead of stored pictures. A test
// usually builds a Raster, has cjpeg turn it into a file, decodes that file through KlImage and
// compares the bitmap with djpeg's output for the same file and scale. Encoding goes the other
// way: a bitmap's expected RGB is worked out here and given to cjpeg, whose bytes must equal the
// encoder's. The fixture's engine must be running before bitmaps or images are made, and file
// names must differ within a test because its files share one folder.
class Jpeg : public imgtest::Engine {
public:
    std::string MakeJpeg(const Raster& r, const std::string& options, const std::string& name) {
        std::vector<uint8_t> bytes = imgtest::Cjpeg(*this, r, options, name);
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value; the path comes back even when cjpeg failed, and the caller's decode
        // then fails too.
        EXPECT_FALSE(bytes.empty()) << "cjpeg " << options;
        return Path(name + ".jpg");
    }
    // djpeg's pixels for the file at N/8.
    Raster Djpeg(const std::string& jpg, int n) {
        std::string out = jpg + "." + std::to_string(n) + ".pnm";
        // The exit status is ignored, since djpeg reports warnings for a cut-off file through it
        // and still writes the picture. If djpeg writes nothing, ReadPnm returns a 0 x 0 Raster
        // and the caller's size checks fail.
        imgtest::Run("djpeg -dct fast -nosmooth -scale " + std::to_string(n) + "/8 -pnm -outfile '" + out +
                     "' '" + jpg + "'");
        return imgtest::ReadPnm(out);
    }
};

// The decoder's RGB565 rows must be the converter applied to djpeg's rows, and every
// pixel must lie within the conversion and dither error of djpeg's colour.
void ExpectMatchesReference(const KlBitmap* b, const Raster& ref) {
    // Sizes are compared first because the loops below index both pictures by the reference's
    // width and height. A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(b->width, ref.width);
    ASSERT_EQ(b->height, ref.height);
    if (ref.channels == 1) {
        ASSERT_EQ(b->bit_count, 8);
        // Rows are compared one by one since the bitmap's row may be longer than the picture's
        // width, while the reference is packed without padding.
        for (int y = 0; y < ref.height; ++y)
            ASSERT_EQ(memcmp(KlBitmapPixels(b) + y * KlBitmapRowBytes(b, 8),
                             &ref.pixels[static_cast<size_t>(y) * ref.width], ref.width), 0) << "row " << y;
        return;
    }
    ASSERT_EQ(b->bit_count, 16);
    KlMemoryInputStream ctx;
    uint8_t dummy = 0;
    // The converter wants a stream object as its context, so an empty one over a dummy byte is
    // enough. The same context serves the rows from top to bottom.
    ctx.Init(&dummy, 0, 1);
    std::vector<uint16_t> row(ref.width);
    int worst = 0;
    for (int y = 0; y < ref.height; ++y) {
        const uint8_t* src = &ref.pixels[static_cast<size_t>(y) * ref.width * 3];
        KlConvertRgbRow(&ctx, nullptr, row.data(), src, ref.width * 3, ref.width, 1, 1);
        const uint16_t* got = reinterpret_cast<const uint16_t*>(KlBitmapPixels(b) + y * KlBitmapRowBytes(b, 8));
        ASSERT_EQ(memcmp(got, row.data(), row.size() * 2), 0) << "row " << y;
        for (int x = 0; x < ref.width; ++x) {
            uint8_t bgr[3];
            KlUnpackRgb565(bgr, got[x]);
            // The unpacked pixel is in blue, green, red order and djpeg's in red, green, blue, so
            // channel c of one is 2 - c of the other.
            for (int c = 0; c < 3; ++c) worst = std::max(worst, abs(bgr[2 - c] - src[3 * x + c]));
        }
    }
    // Dithering adds at most 10 before the low bits are dropped (at most 7), and a full
    // field unpacks to 255 rather than 248: 17 is the widest the conversion can move.
    EXPECT_LE(worst, 17);
}

TEST(JpegScale, NumeratorTable) {
    struct Case { float r; int n; };
    // Below 1 the numerator is the next eighth strictly above the ratio: 0.125 is exactly 1/8 and
    // gives 2, and 0.3 * 8 = 2.4 gives 3. A ratio of 1 stays at 8, 0 means no scaling, and 16 is
    // the ceiling, so 3.0 gives 16 and not 25.
    const Case cases[] = {{0, 8}, {0.1f, 1}, {0.125f, 2}, {0.3f, 3}, {0.5f, 5}, {0.74f, 6}, {0.875f, 8},
                          {1.0f, 8}, {1.01f, 9}, {1.3f, 11}, {1.874f, 15}, {1.875f, 16}, {3.0f, 16}};
    for (const Case& c : cases) EXPECT_EQ(KlJpegScaleNumerator(c.r), c.n) << c.r;
}

TEST_F(Jpeg, InfoThenDecodeAtPageSizesMatchesDjpeg) {
    std::string jpg = MakeJpeg(imgtest::Pattern(64, 48, 3), "-quality 90", "colour");
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(jpg.c_str(), &info));
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.bits_per_pixel, 24);
    EXPECT_EQ(info.x_dpi, 96);
    EXPECT_EQ(info.page_count, 1);
    struct Case { int tw, th, n, w, h; };
    // The larger of the two ratios decides. For 6 x 6, 6/64 alone would give N = 1, but 6/48 =
    // 0.125 gives 2, so the result is 16 x 12. A target above the picture's size, 128 x 96, does
    // not enlarge it: N stays 8.
    const Case cases[] = {{0, 0, 8, 64, 48}, {32, 24, 5, 40, 30}, {16, 12, 3, 24, 18}, {128, 96, 8, 64, 48},
                          {6, 6, 2, 16, 12}};
    // One image serves all the cases, so each Decode must also replace the bitmap left by the one
    // before.
    KlImage image;
    KlImageEffects none;
    for (const Case& c : cases) {
        ASSERT_TRUE(image.Decode(jpg.c_str(), 0, c.tw, c.th, 0, &none, nullptr)) << c.tw;
        EXPECT_EQ(image.status, 0u);
        EXPECT_EQ(image.width, c.w);
        EXPECT_EQ(image.height, c.h);
        ExpectMatchesReference(image.bitmap, Djpeg(jpg, c.n));
    }
    // A rectangle stands in for a missing width or height.
    struct { int32_t tag; KlRect r; } rect{0, {40, 30, 8, 6}};
    // The given height asks for 24/48, one half, so N = 5 and the width is 64 * 5 / 8 = 40.
    ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 0, 24, 0, &none, &rect));
    EXPECT_EQ(image.width, 40);
    // The percentage scales the target: 50 % of 64 x 48 is 32 x 24, which is N = 5.
    ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 64, 48, 50, &none, nullptr));
    EXPECT_EQ(image.width, 40);
}

// A photo's Exif orientation turns it as ImageMagick's auto-orient does: information at
// the shown size, pixels those of djpeg's turned by pnmflip, also when reduced toward a
// page of the shown shape.
TEST_F(Jpeg, ExifOrientationShowsThePhotoAsAutoOrientDoes) {
    std::string base = MakeJpeg(imgtest::Pattern(48, 32, 3), "-quality 95", "upright");
    // Indexed by orientation minus one. pnmflip turns counter-clockwise, so -r270 for orientation
    // 6 is a quarter turn clockwise. Orientations 5 to 8 swap the sides: the stored 48 x 32 is
    // shown as 32 x 48.
    const char* flips[] = {"", "-lr", "-r180", "-tb", "-xy", "-r270", "-r90 -lr", "-r90"};
    KlImageEffects none;
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        std::string jpg = Path("exif" + std::to_string(o) + ".jpg");
        // Each orientation is written to a copy, because the upright base is needed again below.
        // The -n option makes exiftool take the orientation as a number.
        ASSERT_EQ(imgtest::Run("cp '" + base + "' '" + jpg + "' && exiftool -q -n -overwrite_original -Orientation=" +
                               std::to_string(o) + " '" + jpg + "'"), 0);
        imgtest::Pnm magick = imgtest::PeerPnm("convert '" + jpg + "' -auto-orient -depth 8 ppm:-");
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(jpg.c_str(), &info));
        EXPECT_EQ(info.width, magick.width);
        EXPECT_EQ(info.height, magick.height);
        KlImage image;
        ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 0, 0, 0, &none, nullptr));
        // djpeg gives the pixels as stored and ignores the orientation, so the turn has to be
        // added by pnmflip before comparing.
        imgtest::ExpectPixels(image.bitmap,
                              imgtest::PeerPnm("djpeg -dct fast -nosmooth -pnm '" + jpg + "' | pnmflip " + flips[o - 1]),
                              imgtest::kRgb565Tolerance);
        // The pnmflip turns are auto-orient's: ImageMagick's upright picture turned by them is
        // its auto-oriented one.
        imgtest::Pnm turned = imgtest::PeerPnm("convert '" + base + "' -depth 8 ppm:- | pnmflip " + flips[o - 1]);
        EXPECT_EQ(turned.width, magick.width);
        EXPECT_TRUE(turned.samples == magick.samples);
        // Reduced toward half the shown size: 5/8 (the next eighth up) either way up.
        ASSERT_TRUE(image.Decode(jpg.c_str(), 0, info.width / 2, info.height / 2, 0, &none, nullptr));
        // The + 7 rounds the division up, as libjpeg does for scaled sizes. Here it is exact: 48
        // gives (240 + 7) / 8 = 30 and 32 gives (160 + 7) / 8 = 20, swapped for orientations 5 to
        // 8.
        EXPECT_EQ(image.width, (info.width * 5 + 7) / 8);
        EXPECT_EQ(image.height, (info.height * 5 + 7) / 8);
    }
}

TEST_F(Jpeg, LargePageTargetGivesFiveEighths) {
    std::string jpg = MakeJpeg(imgtest::Pattern(1600, 1200, 3), "-quality 75", "big");
    KlImage image;
    KlImageEffects none;
    // A target of exactly half gives 5/8 and not 4/8, so the decoded picture stays larger than the
    // page asks for: 1000 x 750 for 800 x 600.
    ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 800, 600, 0, &none, nullptr));
    EXPECT_EQ(image.width, 1000);
    EXPECT_EQ(image.height, 750);
    ExpectMatchesReference(image.bitmap, Djpeg(jpg, 5));
}

TEST_F(Jpeg, GreyProgressiveAndCutOffFiles) {
    KlImageEffects none;
    KlImage image;
    std::string grey = MakeJpeg(imgtest::Pattern(40, 30, 1), "-grayscale", "grey");
    ASSERT_TRUE(image.Decode(grey.c_str(), 0, 20, 15, 0, &none, nullptr));
    EXPECT_EQ(image.bitmap->bit_count, 8);
    // Palette entries are four bytes, so this is the green byte of entry 200. It must equal its
    // index, since grey samples are stored directly as palette indexes.
    EXPECT_EQ(KlBitmapPalette(image.bitmap)[4 * 200 + 1], 200);
    ExpectMatchesReference(image.bitmap, Djpeg(grey, 5));
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(grey.c_str(), &info));
    EXPECT_EQ(info.bits_per_pixel, 8);

    std::string prog = MakeJpeg(imgtest::Pattern(50, 40, 3), "-progressive", "prog");
    ASSERT_TRUE(image.Decode(prog.c_str(), 0, 0, 0, 0, &none, nullptr));
    ExpectMatchesReference(image.bitmap, Djpeg(prog, 8));

    std::string whole = MakeJpeg(imgtest::Pattern(80, 64, 3), "", "whole");
    std::vector<uint8_t> bytes = imgtest::ReadFile(whole);
    // Half the file keeps the headers but loses the end of the scan. The decode must still succeed
    // at full size, with the missing part filled just as djpeg fills it.
    bytes.resize(bytes.size() / 2);
    std::string cut = Path("cut.jpg");
    imgtest::WriteFile(cut, bytes);
    ASSERT_TRUE(image.Decode(cut.c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(image.width, 80);
    EXPECT_EQ(image.height, 64);
    ExpectMatchesReference(image.bitmap, Djpeg(cut, 8));
}

TEST_F(Jpeg, CmykGoesThroughTheCmykConverter) {
    // libjpeg keeps CMYK samples as written; Adobe-style files store them inverted.
    const int w = 32, h = 16;
    std::vector<uint8_t> cmyk(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &cmyk[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 8);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = 128;
            // With K at 255 the other three samples pass through unscaled, so the expected red,
            // green and blue are simply x * 8, y * 16 and 128.
            p[3] = 255;
        }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    // The component count and colour space must be set before jpeg_set_defaults, which derives the
    // file's colour space from them. The quality comes after it, because the defaults would
    // overwrite it.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = &cmyk[static_cast<size_t>(y) * w * 4];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string path = Path("cmyk.jpg");
    imgtest::WriteFile(path, std::vector<uint8_t>(out, out + size));
    // jpeg_mem_dest allocated this buffer with malloc and leaves it to the caller, so it outlives
    // jpeg_destroy_compress and is released with free, not KlHeapFree.
    free(out);

    KlImage image;
    KlImageEffects none;
    ASSERT_TRUE(image.Decode(path.c_str(), 0, 0, 0, 0, &none, nullptr));
    ASSERT_EQ(image.bitmap->bit_count, 16);
    const uint16_t* px = reinterpret_cast<const uint16_t*>(KlBitmapPixels(image.bitmap));
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t bgr[3];
            // Indexing by y * w treats the rows as one run, which fits here because 32 pixels of 2
            // bytes fill 64 bytes without padding.
            KlUnpackRgb565(bgr, px[y * w + x]);
            worst = std::max({worst, abs(bgr[2] - x * 8), abs(bgr[1] - std::min(255, y * 16)), abs(bgr[0] - 128)});
        }
    EXPECT_LE(worst, 16);
}

TEST_F(Jpeg, FailuresLeaveTheImageUsableForABlankPage) {
    KlImageEffects none;
    KlImage image;
    std::string good = MakeJpeg(imgtest::Pattern(16, 16, 3), "", "good");
    ASSERT_TRUE(image.Decode(good.c_str(), 0, 0, 0, 0, &none, nullptr));
    // Kept to show that a failed decode leaves the former bitmap in place: the loop below compares
    // the pointer after each bad file.
    KlBitmap* kept = image.bitmap;

    struct Case { const char* name; std::vector<uint8_t> bytes; };
    std::vector<uint8_t> corrupt = imgtest::ReadFile(good);
    // The first 20 bytes, cjpeg's start marker and JFIF segment, stay intact, so the file still
    // looks like a JPEG and fails only at what follows.
    for (size_t i = 20; i < corrupt.size(); ++i) corrupt[i] = 0xFF ^ static_cast<uint8_t>(i);
    // A progressive header claiming 60,000 x 60,000 pixels: libjpeg's coefficient store
    // would need gigabytes.
    std::vector<uint8_t> huge = imgtest::ReadFile(MakeJpeg(imgtest::Pattern(16, 16, 3), "-progressive", "huge"));
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC2) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    const Case cases[] = {
        {"huge.jpg", huge},
        {"three.jpg", {0xFF, 0xD8, 0xFF}},
        {"header-only.jpg", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"corrupt.jpg", corrupt},
        {"empty.jpg", {}},
    };
    for (const Case& c : cases) {
        std::string p = Path(c.name);
        imgtest::WriteFile(p, c.bytes);
        KlLastError = 0;
        EXPECT_FALSE(image.Decode(p.c_str(), 0, 0, 0, 0, &none, nullptr)) << c.name;
        EXPECT_EQ(image.status, 2u) << c.name;
        EXPECT_EQ(image.bitmap, kept) << c.name;
        KlImageInfo info{};
        // The huge header itself is well formed: only its decode fails.
        EXPECT_EQ(KlImage::GetInfo(p.c_str(), &info), strcmp(c.name, "huge.jpg") == 0) << c.name;
    }
    KlLastError = 0;
    EXPECT_FALSE(image.Decode(Path("missing.jpg").c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(KlLastError, -4);
    EXPECT_EQ(image.status, 2u);

    ASSERT_TRUE(image.CreateBlank(30, 20, 16));
    image.Fill(0xFFFFFF, 255);
    const uint16_t* px = reinterpret_cast<const uint16_t*>(KlBitmapPixels(image.bitmap));
    // 30 x 20 = 600 pixels read as one run, which needs rows of 60 bytes without padding. White in
    // 5-6-5 has all bits set.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(px[i], 0xFFFF);
    int size = 0;
    uint8_t* jpeg = image.EncodeToMemory(kKlTypeJpeg, &size);
    ASSERT_NE(jpeg, nullptr);
    std::string page = Path("page.jpg");
    imgtest::WriteFile(page, std::vector<uint8_t>(jpeg, jpeg + size));
    KlHeapFree(jpeg);
    Raster back = Djpeg(page, 8);
    ASSERT_EQ(back.width, 30);
    // The bound of 254 leaves one step for JPEG rounding. Only full white widening to 255 can meet
    // it; 248 would not.
    for (uint8_t v : back.pixels) ASSERT_GE(v, 254);
    EXPECT_EQ(image.EncodeToMemory(kKlTypeGif, &size), nullptr);   // no GIF writer

    // Metafiles are recognised but have no decoder.
    std::vector<uint8_t> emf(108, 0);
    // Record type 1 at the start and the characters " EMF" at offset 40 mark an enhanced metafile.
    // GetInfo must fill in the type even though it returns false.
    emf[0] = 1;
    emf[40] = 0x20; emf[41] = 0x45; emf[42] = 0x4D; emf[43] = 0x46;
    imgtest::WriteFile(Path("pic.emf"), emf);
    KlImageInfo info{};
    EXPECT_FALSE(KlImage::GetInfo(Path("pic.emf").c_str(), &info));
    EXPECT_EQ(info.type, kKlTypeEmf);
    EXPECT_FALSE(image.Decode(Path("pic.emf").c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(image.status, 2u);
}

// The RGB that the encoder hands to libjpeg, computed here from the unpacking rule.
Raster ExpandedRgb(const KlBitmap* b) {
    Raster r;
    r.width = b->width;
    r.height = b->height;
    r.pixels.resize(static_cast<size_t>(r.width) * r.height * 3);
    const uint8_t* pal = KlBitmapPalette(b);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = KlBitmapPixels(b) + y * KlBitmapRowBytes(b, 8);
        for (int x = 0; x < r.width; ++x) {
            uint8_t* o = &r.pixels[(static_cast<size_t>(y) * r.width + x) * 3];
            if (b->bit_count == 16) {
                uint8_t bgr[3];
                KlUnpackRgb565(bgr, static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
                o[0] = bgr[2]; o[1] = bgr[1]; o[2] = bgr[0];
                continue;
            }
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 is the high nibble and
            // x = 1 the low one; at 1 bit, x = 9 is bit 6 of byte 1.
            int v = b->bit_count == 8 ? row[x]
                  : b->bit_count == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                      : (row[x / 8] >> (7 - x % 8)) & 1;
            o[0] = pal[4 * v + 2]; o[1] = pal[4 * v + 1]; o[2] = pal[4 * v];
        }
    }
    return r;
}

TEST_F(Jpeg, EncodingAtQuality80MatchesCjpegByteForByte) {
    struct Case { int bits; int w, h; };
    // 256 x 256 at 16 bits holds every 5-6-5 value once.
    const Case cases[] = {{16, 77, 45}, {16, 256, 256}, {8, 33, 20}, {4, 21, 9}, {1, 19, 11}};
    for (const Case& c : cases) {
        KlBitmap* b = KlBitmapCreateEngine(c.w, c.h, c.bits);
        ASSERT_NE(b, nullptr);
        uint8_t* pal = KlBitmapPalette(b);
        // A 16-bit bitmap has no palette to fill. The others get 1 << bits entries, whose values
        // wrap at 256 in the casts.
        if (pal)
            for (int i = 0; i < (1 << c.bits); ++i) {
                pal[4 * i] = static_cast<uint8_t>(i * 37);
                pal[4 * i + 1] = static_cast<uint8_t>(255 - i * 11);
                pal[4 * i + 2] = static_cast<uint8_t>(i * 90);
                pal[4 * i + 3] = 0;
            }
        uint8_t* px = KlBitmapPixels(b);
        int stride = KlBitmapRowBytes(b, 8);
        for (int y = 0; y < c.h; ++y)
            for (int i = 0; i < stride; ++i) px[y * stride + i] = static_cast<uint8_t>(i * 29 + y * 13 + (i * y) % 7);
        // 256 x 256 = 65536 pixels, one for each 16-bit value. Copying the first two bytes of v
        // takes its low half on a little-endian machine.
        if (c.bits == 16 && c.w * c.h == 65536)
            for (int v = 0; v < 65536; ++v) memcpy(px + 2 * v, &v, 2);
        else if (c.bits == 16) {   // include the fixed points of the widening
            uint16_t fixed[4] = {0xFFFF, 0xF800, 0x07E0, 0x8410};
            memcpy(px, fixed, sizeof fixed);
        }
        KlImage image;
        image.SetBitmap(b);
        int size = 0;
        uint8_t* ours = image.EncodeToMemory(kKlTypeJpeg, &size);
        ASSERT_NE(ours, nullptr);
        std::vector<uint8_t> want = imgtest::Cjpeg(*this, ExpandedRgb(b), "-quality 80", "enc" + std::to_string(c.bits));
        ASSERT_FALSE(want.empty());
        // Equality of whole files covers the headers, tables and sampling as well as the picture
        // data. No density is set on the bitmap, since that would change the JFIF header.
        EXPECT_EQ(std::vector<uint8_t>(ours, ours + size), want) << c.bits << " bits";
        KlHeapFree(ours);
    }
}

TEST_F(Jpeg, DensityAndResolution) {
    KlBitmap* b = KlBitmapCreateEngine(8, 8, 16);
    KlBitmapFill(b, 0x808080, 255);
    // 3780 pixels per metre * 0.0254 = 96.01, read back as 96 dots per inch.
    b->x_pels_per_meter = b->y_pels_per_meter = 3780;
    int size = 0;
    uint8_t* jpeg = KlJpegEncodeToMemory(b, &size);
    ASSERT_NE(jpeg, nullptr);
    KlImageInfo info{};
    ASSERT_EQ(KlJpegInfoFromMemory(jpeg, size, &info), 1);
    EXPECT_EQ(info.x_dpi, 96);
    EXPECT_EQ(jpeg[13], 1);   // JFIF units: dots per inch
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    // In the JFIF segment the unit is byte 13, and the horizontal and vertical densities are
    // big-endian pairs at 14 and 16. Integer division takes 96.52 down to 96.
    bytes[13] = 2;            // dots per centimetre: 38 x 254 / 100 = 96
    bytes[14] = bytes[16] = 0;
    bytes[15] = bytes[17] = 38;
    ASSERT_EQ(KlJpegInfoFromMemory(bytes.data(), size, &info), 1);
    EXPECT_EQ(info.x_dpi, 96);
    EXPECT_EQ(info.y_dpi, 96);
    // Unit 0 makes the densities a mere aspect ratio, so the 38 still stored must be ignored and
    // 96 used by default. x_dpi is cleared first so that the earlier 96 cannot pass for the
    // answer.
    bytes[13] = 0;
    info.x_dpi = 0;
    ASSERT_EQ(KlJpegInfoFromMemory(bytes.data(), size, &info), 1);
    EXPECT_EQ(info.x_dpi, 96);
    KlHeapFree(jpeg);
    KlBitmapFree(b, false);
}

// Accepts the first `limit` bytes, then fewer than offered.
class ShortSink : public KlOutputStream {
public:
    explicit ShortSink(int limit) : limit_(limit) {}
    long Seek(long, int) override { return 0; }
    int Write(const void*, int n) override {
        // With a limit of 5000, two offers of 4096 bytes are answered with 4096 and then 904, and
        // later ones with 0. The encoder has to compare the result with what it offered.
        int take = std::min(n, limit_ - written_);
        written_ += take;
        return take;
    }
    long Tell() override { return written_; }
    int GetKind() override { return 2; }

private:
    int limit_, written_ = 0;
};

TEST_F(Jpeg, ShortWritesFailTheEncoder) {
    KlBitmap* b = KlBitmapCreateEngine(200, 200, 16);
    // Fast-changing bytes keep the JPEG well above the sink's 5000 bytes; a flat picture would fit
    // and the encoder would not fail.
    for (int i = 0; i < 200 * 200 * 2; ++i) KlBitmapPixels(b)[i] = static_cast<uint8_t>(i * 31);
    ShortSink sink(5000);
    KlLastError = 0;
    EXPECT_EQ(KlJpegEncodeBitmap(&sink, b, 80), 0);
    EXPECT_EQ(KlLastError, -1);
    EXPECT_EQ(KlJpegEncodeBitmap(nullptr, b, 80), 0);
    EXPECT_EQ(KlJpegEncodeRawToMemory(4, 4, 8, KlBitmapPixels(b), nullptr), nullptr);
    int size = 0;
    // Encoding the bare pixels must give the same file as encoding the bitmap, so both entry
    // points have to use the same quality and row layout.
    uint8_t* raw = KlJpegEncodeRawToMemory(200, 200, 16, KlBitmapPixels(b), &size);
    ASSERT_NE(raw, nullptr);
    int size2 = 0;
    uint8_t* whole = KlJpegEncodeToMemory(b, &size2);
    EXPECT_EQ(size, size2);
    EXPECT_EQ(memcmp(raw, whole, size), 0);
    KlHeapFree(raw);
    KlHeapFree(whole);
    std::string path = Path("out.jpg");
    ASSERT_EQ(KlJpegEncodeToFile(path.c_str(), b), 1);
    EXPECT_EQ(imgtest::ReadFile(path).size(), static_cast<size_t>(size2));
    EXPECT_EQ(KlJpegEncodeToFile(Path("no/such/dir.jpg").c_str(), b), 0);
    KlBitmapFree(b, false);
}

TEST_F(Jpeg, MaskForATransparentColourStartsOpaque) {
    std::string jpg = MakeJpeg(imgtest::Pattern(16, 8, 1), "-grayscale", "gm");
    KlImage image;
    KlImageEffects fx;
    fx.SetTransparentColour(0x00FF00);
    ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 0, 0, 0, &fx, nullptr));
    ASSERT_NE(image.mask, nullptr);
    // The mask has one byte per pixel, and its 16-byte rows need no padding, so 128 bytes cover
    // it.
    for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(KlBitmapPixels(image.mask)[i], 255);
}

// The count includes the "." and ".." entries and the descriptor opendir itself uses. They add the
// same amount each time, so only the difference between two calls means anything.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Carries results from the job to the test body, which checks them after the engine has run. The
// flags start false, so a job that never ran fails the checks.
struct JobOutcome {
    int32_t code = -1;
    bool file_slot_clear = false;
    int fds_before = 0, fds_after = 0;
    bool flag_kept = false;
    bool decoded = false;
};
JobOutcome g_outcome;

TEST_F(Jpeg, ExceptionAtAYieldClosesTheDecodeFile) {
    std::string jpg = MakeJpeg(imgtest::Pattern(320, 240, 3), "", "task");
    // jpg is captured by value because the job keeps its own copy and runs later, while the host
    // is ticked.
    host::SetJob([jpg](KlTask* task, KlScheduler* owner, KlJobEvent* event) {
        KlImage image;
        KlImageEffects none;
        // Decode keeps yields off and restores the flag afterwards.
        g_outcome.decoded = image.Decode(jpg.c_str(), 0, 0, 0, 0, &none, nullptr);
        g_outcome.flag_kept = task->may_yield == 1;
        // Counted after the first decode, so anything that decode left open is already in the
        // baseline and only the interrupted decode is measured.
        g_outcome.fds_before = OpenDescriptors();
        // A cancel waiting for this task lands at the decoder's first yield.
        task->pending = 1;
        // Set only now, after the plain Decode. DecodeAtOffset leaves yields on, so the cancel is
        // raised inside it while the file is open.
        task->pending_code = kKlCodeCancel;
        KlTryFrame frame;
        bib_try(frame) { image.DecodeAtOffset(jpg.c_str(), 0, 0, 0, 0, &none, nullptr); }
        bib_catch(frame) {
            // Reached only if the cancel was raised; otherwise code keeps its initial -1. The file
            // slot and the descriptors are read at once, before anything else could close the
            // file.
            g_outcome.code = frame.code;
            g_outcome.file_slot_clear = KlImageDecodeFile() == nullptr;
            g_outcome.fds_after = OpenDescriptors();
        }
        KlTryEnd(&frame);
        (void)owner;
        // The job writes no PDF; it only reports a finished save, which is what the ticking below
        // waits for.
        KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
        KlCallHost(event->callback, &done);
        return 0;
    });
    ASSERT_EQ(host::Convert({jpg}, Path("out.pdf")), kKlAccepted);
    host::TickUntilSaved(50);
    EXPECT_TRUE(g_outcome.decoded);
    EXPECT_TRUE(g_outcome.flag_kept);
    EXPECT_EQ(g_outcome.code, kKlCodeCancel);
    EXPECT_TRUE(g_outcome.file_slot_clear);
    EXPECT_EQ(g_outcome.fds_after, g_outcome.fds_before);
}

}  // namespace
