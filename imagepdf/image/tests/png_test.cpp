// PNG through KlImage against pngtopam: palette, grey of 1 to 8 bits, RGB, RGBA with its
// alpha as mask, 16-bit samples, interlaced files, tRNS transparency, reduced decodes,
// cut-off files; the information record; and PNGs written by the encoder, checked by
// pngcheck and read back by pngtopam.
#include "codec_support.h"

#include "klimage/kl_png.h"
#include "klimage/kl_stream.h"

#include <png.h>

#include <platform/test_support.h>

#include <klcommon/kl_heap.h>

#include <cstring>

namespace {

using imgtest::Pnm;
using imgtest::Quote;

// Decodes generated PNG files with KlImage and compares the bitmap, mask and information record
// with what netpbm and ImageMagick read from the same file. A test makes its file with Make,
// decodes it, and then takes colours from Ref and transparency from Alpha as the reference
// pictures. The encoder is tested the other way round: a decoded image is written back as PNG,
// inspected by pngcheck and read again through the same two helpers. The final test skips KlImage
// and drives the palette marking routine directly with a libpng reader. The outside command line
// tools must be installed for these tests to run.
class Png : public imgtest::Engine {
public:
    // ImageMagick's PNG of the test pattern; the options end with the format prefix.
    std::string Make(const std::string& name, const std::string& options, int w = 40, int h = 30) {
        return imgtest::MagickFixture(*this, name, options, w, h, ".png");
    }
    // Without an alpha option pngtopam leaves transparency out, so this gives the stored colours
    // alone, even under fully transparent pixels.
    Pnm Ref(const std::string& png) { return imgtest::PeerPnm("pngtopam " + Quote(png)); }
    // The alpha channel comes back as a grey picture, 0 for transparent and full white for opaque,
    // which is the form ExpectMask is given.
    Pnm Alpha(const std::string& png) { return imgtest::PeerPnm("convert " + Quote(png) + " -alpha extract pgm:-"); }
};

TEST_F(Png, DecodesAtFullSizeAsPngtopamShows) {
    struct Case {
        const char* name;
        const char* options;   // the last word names the output format
        int bits;              // bitmap depth
        bool indexes;          // grey: compare palette indexes with pngtopam's samples
        int32_t key;           // information record's transparency
        int info_bits;
    };
    // Builds a left-to-right alpha ramp: -fx 'i/w' gives each column its x divided by the width,
    // so column 20 of 40 becomes half opaque, and copy_opacity moves that grey into the alpha
    // channel.
    const char* alpha = "\\( +clone -fx 'i/w' -colorspace gray \\) -alpha off -compose copy_opacity -composite";
    // Both strings need names because the cases keep just their c_str() pointers; a temporary
    // would be gone before the loop reads it.
    const std::string rgba = std::string(alpha) + " PNG32:";
    const std::string rgba16 = std::string(alpha) + " -depth 16 PNG64:";
    // The bitmap depth and the recorded depth differ on purpose: 2-bit grey lands in a 4-bit
    // bitmap, and 24 to 64 bits per pixel all become 16, while the record keeps the file's own
    // depth. A key of -1 means no transparency.
    const Case cases[] = {
        {"rgb", "PNG24:", 16, false, -1, 24},
        {"palette", "-colors 60 PNG8:", 8, false, -1, 8},
        {"rgb16", "-depth 16 PNG48:", 16, false, -1, 48},
        {"rgba", rgba.c_str(), 16, false, kKlKeyAlphaColour, 32},
        {"rgba16", rgba16.c_str(), 16, false, kKlKeyAlphaColour, 64},
        {"grey1", "-colorspace gray -depth 1 -define png:color-type=0 -define png:bit-depth=1 PNG:", 1, true, -1, 1},
        {"grey2", "-colorspace gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 PNG:", 4, true, -1, 2},
        {"grey4", "-colorspace gray -depth 4 -define png:color-type=0 -define png:bit-depth=4 PNG:", 4, true, -1, 4},
        {"grey8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8 PNG:", 8, true, -1, 8},
        {"interlaced", "-interlace PNG PNG24:", 16, false, -1, 24},
        {"interlaced8", "-interlace PNG -colors 30 PNG8:", 8, false, -1, 8},
    };
    KlImageEffects none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string png = Make(c.name, c.options);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(png.c_str(), &info));
        EXPECT_EQ(info.type, 3);
        EXPECT_EQ(info.width, 40);
        EXPECT_EQ(info.height, 30);
        EXPECT_EQ(info.bits_per_pixel, c.info_bits);
        EXPECT_EQ(info.transparent, c.key);
        KlImage image;
        ASSERT_TRUE(image.Decode(png.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(image.bitmap->bit_count, c.bits);
        Pnm ref = Ref(png);
        // Grey bitmaps hold sample values as palette indexes, so the raw indexes are compared.
        // Paletted files may number their entries differently from the reference samples, so their
        // resulting colours are compared instead.
        if (c.indexes) imgtest::ExpectIndexes(image.bitmap, ref);
        else imgtest::ExpectPixels(image.bitmap, ref, c.bits == 16 ? imgtest::kRgb565Tolerance : 0);
        if (c.key == kKlKeyAlphaColour) imgtest::ExpectMask(image.mask, Alpha(png));
        else EXPECT_EQ(image.mask, nullptr);
    }
}

TEST_F(Png, GreyRampsAndInterlacedTwins) {
    KlImageEffects none;
    // The third field is the first byte expected in palette entry 1. Even steps up to 255 would be
    // 255, 85 and 17 for 1, 2 and 4 bits; the 2-bit table is expected to hold 86.
    const struct { const char* name; int depth; uint8_t second; } ramps[] = {{"r1", 1, 255}, {"r2", 2, 86}, {"r4", 4, 17}};
    for (const auto& r : ramps) {
        std::string d = std::to_string(r.depth);
        std::string png = Make(r.name, "-colorspace gray -depth " + d + " -define png:color-type=0 -define png:bit-depth=" + d + " PNG:");
        KlImage image;
        ASSERT_TRUE(image.Decode(png.c_str(), 0, 0, 0, 0, &none, nullptr));
        const uint8_t* pal = KlBitmapPalette(image.bitmap);
        EXPECT_EQ(pal[0], 0) << r.depth;
        // Palette entries take four bytes, so offset 4 is the start of entry 1.
        EXPECT_EQ(pal[4], r.second) << r.depth;
    }
    // An interlaced file gives the bitmap of its plain twin, also when reduced.
    std::string plain = Make("plain", "PNG24:", 64, 48);
    std::string inter = Make("inter", "-interlace PNG PNG24:", 64, 48);
    // A target of 0 asks for the full size; 16 makes the decoder reduce the 64 x 48 picture, which
    // for the interlaced file has to work on samples that arrive in several passes.
    for (int target : {0, 16}) {
        KlImage a, b;
        ASSERT_TRUE(a.Decode(plain.c_str(), 0, target, target, 0, &none, nullptr));
        ASSERT_TRUE(b.Decode(inter.c_str(), 0, target, target, 0, &none, nullptr));
        // Equal sizes come first, since the memcmp below reads image_size bytes from both bitmaps.
        ASSERT_EQ(a.bitmap->image_size, b.bitmap->image_size);
        EXPECT_EQ(memcmp(KlBitmapPixels(a.bitmap), KlBitmapPixels(b.bitmap), a.bitmap->image_size), 0) << target;
    }
}

TEST_F(Png, TransparencyMasksAndReducedDecodes) {
    KlImageEffects none;
    // A palette tRNS entry of alpha 0 clears the mask wherever that entry is used.
    std::string trns = Make("trns", "-colors 16 -fill white -draw 'rectangle 5,5 15,15' -transparent white PNG8:");
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(trns.c_str(), &info));
    EXPECT_NE(info.transparent & kKlKeyIndexed, 0);
    // One object serves all the decodes below, so each Decode must replace the bitmap and mask
    // left by the one before.
    KlImage image;
    ASSERT_TRUE(image.Decode(trns.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectMask(image.mask, Alpha(trns));
    // Truecolour tRNS: the colour itself is transparent.
    std::string rgbt = Make("rgbt", "-fill 'rgb(10,200,30)' -draw 'rectangle 0,0 9,9' -transparent 'rgb(10,200,30)' "
                                    "-define png:color-type=2 PNG24:");
    ASSERT_TRUE(KlImage::GetInfo(rgbt.c_str(), &info));
    // The key packs red into the lowest byte: 10, 200 and 30 give 0x1EC80A.
    EXPECT_EQ(info.transparent, 10 | 200 << 8 | 30 << 16);
    ASSERT_TRUE(image.Decode(rgbt.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectMask(image.mask, Alpha(rgbt));
    // A background colour blends the alpha in and leaves no mask.
    std::string rgba = Make("bg", "-alpha set -channel A -evaluate set 40% +channel PNG32:");
    KlImageEffects bg;
    // White as the background colour makes the decoder blend the 40% alpha itself.
    bg.second_value = 0xFFFFFF;
    ASSERT_TRUE(image.Decode(rgba.c_str(), 0, 0, 0, 0, &bg, nullptr));
    // The preceding decode left a mask in this object, so a null here also shows that the old mask
    // was dropped.
    EXPECT_EQ(image.mask, nullptr);
    // Reduced decodes are block means of the reference, for colour, palette and grey.
    const char* kinds[] = {"PNG24:", "PNG8:", "-colorspace gray -define png:color-type=0 PNG:"};
    int n = 0;
    for (const char* k : kinds) {
        std::string png = Make("reduce" + std::to_string(n++), k, 64, 48);
        // From 64 x 48 to 32 x 12 every result pixel covers a block 2 wide and 4 high, the factors
        // handed to ExpectBlockMeans.
        ASSERT_TRUE(image.Decode(png.c_str(), 0, 32, 12, 0, &none, nullptr)) << k;
        // A mean of palette colours need not be in the palette, so palette and grey files also
        // come out at 16 bits here.
        EXPECT_EQ(image.bitmap->bit_count, 16);
        imgtest::ExpectBlockMeans(image.bitmap, Ref(png), 2, 4, imgtest::kRgb565Tolerance);
    }
}

TEST_F(Png, DamagedFilesFailAndLeaveTheImageUsable) {
    std::string png = Make("whole", "PNG24:", 200, 150);
    std::vector<uint8_t> bytes = imgtest::ReadFile(png);
    KlImageEffects none;
    struct Case { const char* name; size_t keep; int flip; };
    // The signature and the IHDR chunk take 8 + 25 = 33 bytes, so keeping 30 ends inside the IHDR
    // checksum. Byte 40 is the last type byte of the chunk after IHDR, which that chunk's checksum
    // covers. A flip of -1 changes nothing.
    const Case cases[] = {{"cut", bytes.size() / 2, -1}, {"header", 30, -1}, {"crc", bytes.size(), 40}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + static_cast<long>(c.keep));
        if (c.flip >= 0) b[c.flip] ^= 0x55;
        std::string bad = Path(std::string(c.name) + ".png");
        imgtest::WriteFile(bad, b);
        KlImage image;
        EXPECT_FALSE(image.Decode(bad.c_str(), 0, 0, 0, 0, &none, nullptr)) << c.name;
        EXPECT_EQ(image.status, 2u);
        EXPECT_EQ(KlLastError, -4);
        // Creating a blank picture in the same object proves that the failed decode left it in a
        // state that can be reused.
        EXPECT_TRUE(image.CreateBlank(10, 10, 16));
    }
    // A file that ends right after its image data still gives its picture.
    std::vector<uint8_t> b(bytes.begin(), bytes.end() - 12);
    // The 12 bytes left off are the closing IEND chunk: a length of zero, the type and the
    // checksum, four bytes each.
    std::string noend = Path("noend.png");
    imgtest::WriteFile(noend, b);
    KlImage image;
    EXPECT_TRUE(image.Decode(noend.c_str(), 0, 0, 0, 0, &none, nullptr));
}

TEST_F(Png, EncodedFilesPassPngcheckAndReadBack) {
    KlImageEffects none;
    struct Case { const char* name; const char* options; bool with_mask; };
    const Case cases[] = {{"rgb", "PNG24:", false}, {"pal", "-colors 20 PNG8:", false},
                          {"alpha", "-alpha set -channel A -fx 'j/h' +channel PNG32:", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = Make(c.name, c.options, 45, 31);
        KlImage image;
        ASSERT_TRUE(image.Decode(src.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(image.mask != nullptr, c.with_mask);
        // 3780 pixels per metre is about 96 per inch. It is set on the bitmap so that pngcheck can
        // show the encoder carried the resolution into the file.
        image.bitmap->x_pels_per_meter = image.bitmap->y_pels_per_meter = 3780;
        int size = 0;
        // Format 3 is the same number that GetInfo reports as the type of a PNG. The caller owns
        // the returned buffer and releases it with KlHeapFree once the bytes are copied into the
        // file.
        uint8_t* png = image.EncodeToMemory(3, &size);
        ASSERT_NE(png, nullptr);
        std::string out = Path(std::string(c.name) + ".enc.png");
        imgtest::WriteFile(out, std::vector<uint8_t>(png, png + size));
        KlHeapFree(png);
        std::string check = testsupport::CommandOutput("pngcheck -vt " + Quote(out));
        EXPECT_NE(check.find("keyword: Software"), std::string::npos) << check;
        EXPECT_NE(check.find("Ventora Office"), std::string::npos) << check;
        EXPECT_NE(check.find("3780x3780 pixels/meter"), std::string::npos) << check;
        EXPECT_NE(check.find("No errors"), std::string::npos) << check;
        // The reference is now the 16-bit bitmap and not the source file, so the colour loss of
        // the first decode does not count and the tolerance can be 0.
        imgtest::ExpectPixels(image.bitmap, Ref(out), 0);
        if (c.with_mask) imgtest::ExpectMask(image.mask, Alpha(out));
    }
}

}  // namespace

namespace {

// The transparent palette entry of ImageMagick's palette PNG is painted light grey; a
// sub-sampling stream gets the alpha-colour key instead and leaves the palette.
TEST_F(Png, MarkTransparentEntryPaintsTheKeyedColour) {
    std::string png = Path("keyed.png");
    ASSERT_EQ(imgtest::Run("convert -size 6x4 xc:red -fill blue -draw 'point 1,1' -transparent red PNG8:" +
                           imgtest::Quote(png)), 0);
    FILE* f = fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    png_init_io(read, f);
    // This reads the chunks ahead of the image data, palette and transparency included; the pixels
    // are not needed.
    png_read_info(read, info);
    KlBitmap* b = KlBitmapCreateEngine(6, 4, 8);
    // A zeroed palette makes any entry the routine paints stand out in the loop below.
    memset(KlBitmapPalette(b), 0, 4 * 256);
    KlMemoryInputStream s;
    uint8_t byte = 0;
    // The stream is given one dummy byte, as the test varies just its fx and fy.
    ASSERT_TRUE(s.Init(&byte, 0, 1));
    s.fx = 2, s.fy = 1;
    EXPECT_EQ(KlPngMarkTransparentEntry(read, info, &s, b), kKlKeyAlphaColour);
    EXPECT_EQ(KlBitmapPalette(b)[0], 0);
    s.fx = s.fy = 1;
    int32_t key = KlPngMarkTransparentEntry(read, info, &s, b);
    // Has to come before the flag test, because -1 has all its bits set and would pass it.
    ASSERT_NE(key, -1);
    EXPECT_NE(key & kKlKeyIndexed, 0);
    const uint8_t* pal = KlBitmapPalette(b);
    for (int i = 0; i < 256; ++i) {
        // The low byte of an indexed key is the palette index, so that one entry must read 252 and
        // the others stay 0.
        int want = i == (key & 0xFF) ? 252 : 0;
        ASSERT_EQ(pal[4 * i], want) << i;
        ASSERT_EQ(pal[4 * i + 2], want) << i;
    }
    // Pictures deeper than 8 bits keep their pixels.
    KlBitmap* deep = KlBitmapCreateEngine(6, 4, 16);
    EXPECT_EQ(KlPngMarkTransparentEntry(read, info, &s, deep), key);
    png_destroy_read_struct(&read, &info, nullptr);
    // libpng does not close a FILE given to png_init_io, so the test does.
    fclose(f);
    KlHeapFree(b);
    KlHeapFree(deep);
}

}  // namespace
