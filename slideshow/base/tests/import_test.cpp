// Image import: decoded pixels equal ImageMagick's (and djpeg's) after the row flip for
// the JPEG and PNG variants contents carry; damaged, cut and oversized pictures give the
// codec's codes instead of ending the process or handing out pixels.
#include <krv/krv_error.h>
#include <krv/krv_import.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures.h"

namespace {

using krvtest::Bytes;

// Owns the block a decoder hands out and releases it with free, so the decoders must allocate with
// malloc. A copy would free the same block twice, which is why helpers take a Picture by pointer
// or reference. Since rc starts at 1, a Picture that was never decoded does not read as a success.
struct Picture {
    int rc = 1;
    unsigned int* pixels = nullptr;
    int length = 0, width = 0, height = 0, bits = 0;
    ~Picture() { std::free(pixels); }
};

// The bytes arrive by value, so the codec works on a private copy and the caller can still write
// the same picture to disk for the reference decoder. Use a fresh Picture for each decode that may
// yield pixels, because the old pointer is overwritten without being freed.
void DecodeJpeg(Bytes bytes, Picture* p) {
    p->rc = Krv_ImportJpgDecode(bytes.data(), static_cast<int>(bytes.size()), &p->pixels, &p->length,
                                &p->width, &p->height, &p->bits);
}

void DecodePng(Bytes bytes, Picture* p) {
    p->rc = Krv_ImportPngDecode(bytes.data(), static_cast<int>(bytes.size()), &p->pixels, &p->length,
                                &p->width, &p->height, &p->bits);
}

// Compares a bottom-up 0xAARRGGBB block with top-down RGBA rows, 8 or 16 bits a sample
// (16-bit samples are compared by their high byte: libpng strips, it does not round).
void ExpectSameAsRows(const Picture& p, const Bytes& rgba, int depth, const std::string& name) {
    // The order matters: the return code is checked before the sizes, and the sizes before
    // anything is indexed. A failed ASSERT leaves only this helper; the calling test carries on
    // with its next statement.
    ASSERT_EQ(p.rc, 0) << name;
    ASSERT_EQ(p.bits, 32) << name;
    ASSERT_EQ(p.length, p.width * p.height * 4) << name;
    int stride = depth / 8;
    // Keeps the row indexing below inside the reference data. An 11 x 6 picture needs 264 bytes at
    // 8 bits a sample and 528 at 16.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(p.width) * p.height * 4 * stride) << name;
    int mismatches = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // At 16 bits stride is 2, so a pixel takes 8 bytes and red, green, blue and alpha have
            // their high bytes at offsets 0, 2, 4 and 6.
            const uint8_t* m = &rgba[(static_cast<size_t>(y) * p.width + x) * 4 * stride];
            // 16-bit samples come big-endian from ImageMagick's rgba: the first byte is high.
            unsigned int want = (m[3 * stride] << 24) | (m[0] << 16) | (m[stride] << 8) | m[2 * stride];
            // Undoes the bottom-up order: in a picture 7 rows high, reference row 0 is compared
            // with block row 6.
            unsigned int got = p.pixels[static_cast<size_t>(p.height - 1 - y) * p.width + x];
            // Each differing pixel is counted but only the first three are printed, so a flipped
            // picture does not flood the log. The total is checked after the loops.
            if (got != want && ++mismatches <= 3)
                ADD_FAILURE() << name << " at (" << x << "," << y << "): got " << std::hex << got
                              << " want " << want;
        }
    EXPECT_EQ(mismatches, 0) << name;
}

class ImportAgainstMagick : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no comparison runs without its
    // reference program.
    void SetUp() override {
        ASSERT_TRUE(testsupport::ProgramInstalled("convert")) << "ImageMagick's convert: run scripts/setup";
    }
    // The suffix gives ImageMagick a file name that matches the format. Repeated calls in one test
    // reuse the same name, so each result must be read before the next call, as happens here.
    Bytes Magick(const Bytes& file, const char* suffix, int depth = 8) {
        std::string path = dir_.Path(std::string("in.") + suffix);
        krvtest::WriteFile(path, file);
        return krvtest::MagickRgba(path, depth);
    }
    krvtest::ScratchDir dir_;
};

TEST_F(ImportAgainstMagick, JpegVariants) {
    const struct {
        const char* name;
        krvtest::JpegOptions options;
    } cases[] = {
        {"baseline", {}},
        {"grey", {.grey = true}},
        {"progressive", {.progressive = true}},
        {"low quality", {.quality = 20}},
    };
    for (const auto& c : cases) {
        Bytes jpeg = krvtest::MakeJpeg(13, 7, c.options);  // odd sides: partial blocks show
        Picture p;
        DecodeJpeg(jpeg, &p);
        // The sides are checked on their own because the comparison takes them from the Picture
        // itself: a 7 x 13 result would have the same byte count as 13 x 7.
        EXPECT_EQ(p.width, 13);
        EXPECT_EQ(p.height, 7);
        ExpectSameAsRows(p, Magick(jpeg, "jpg"), 8, c.name);
        // A grey JPEG must come out with its one sample repeated in red, green and blue; alpha is
        // masked out of this check.
        if (c.options.grey)
            for (int i = 0; i < p.width * p.height; ++i) {
                unsigned int v = p.pixels[i];
                ASSERT_TRUE(((v >> 16) & 0xFF) == (v & 0xFF) && ((v >> 8) & 0xFF) == (v & 0xFF)) << i;
            }
    }
}

TEST_F(ImportAgainstMagick, PngVariants) {
    const struct {
        const char* name;
        krvtest::PngOptions options;
        // A 16-bit picture needs 16 here because reducing it to 8 bits can round: sample 0x12FF is
        // nearest to 0x13, while stripping the low byte gives 0x12.
        int depth;  // compare at ImageMagick's 8 or 16 bits
    } cases[] = {
        {"rgb", {}, 8},
        {"rgba interlaced", {.colorType = 6, .interlaced = true}, 8},
        {"palette with tRNS", {.colorType = 3, .transparency = true}, 8},
        {"4-bit palette with tRNS", {.colorType = 3, .bitDepth = 4, .transparency = true}, 8},
        {"2-bit grey", {.colorType = 0, .bitDepth = 2}, 8},
        {"grey with tRNS", {.colorType = 0, .transparency = true}, 8},
        {"grey with alpha", {.colorType = 4}, 8},
        {"16-bit rgb", {.colorType = 2, .bitDepth = 16}, 16},
        {"16-bit rgba interlaced", {.colorType = 6, .bitDepth = 16, .interlaced = true}, 16},
        {"rgb with tRNS", {.colorType = 2, .transparency = true}, 8},
        {"gamma of the sRGB screen", {.gamma = 1 / 2.2}, 8},
    };
    for (const auto& c : cases) {
        // Eleven columns do not fill whole bytes at low depths: a row takes 22 bits at 2 bits a
        // pixel and 44 at 4, so the padding at a row's end must be skipped. Neither side is a
        // multiple of the 8 x 8 interlace cell.
        Bytes png = krvtest::MakePng(11, 6, c.options);
        Picture p;
        DecodePng(png, &p);
        EXPECT_EQ(p.width, 11) << c.name;
        EXPECT_EQ(p.height, 6) << c.name;
        ExpectSameAsRows(p, Magick(png, "png", c.depth), c.depth, c.name);
    }
}

TEST_F(ImportAgainstMagick, JpegScanCutShortDecodesAsDjpegDoes) {
    ASSERT_TRUE(testsupport::ProgramInstalled("djpeg")) << "run scripts/setup";
    Bytes jpeg = krvtest::MakeJpeg(40, 24, {});
    // Keeps the headers and part of the scan. libjpeg treats the missing data as a warning and
    // fills in the rest, so the import is expected to return 0 with a full-size picture.
    jpeg.resize(jpeg.size() * 2 / 3);
    std::string path = dir_.Path("cut.jpg");
    krvtest::WriteFile(path, jpeg);
    // Warnings are dropped and the exit status is not looked at, since djpeg reports a non-zero
    // status after warnings even when it wrote a picture.
    Bytes ppm = krvtest::Run("djpeg -pnm '" + path + "' 2>/dev/null");
    const char header[] = "P6\n40 24\n255\n";
    // The 1 taken off is the string's terminating zero: the header is 13 bytes and the samples
    // start at offset 13.
    ASSERT_GT(ppm.size(), sizeof header - 1);
    ASSERT_EQ(std::memcmp(ppm.data(), header, sizeof header - 1), 0);
    Bytes rgba;
    // Widens RGB triples to RGBA with opaque alpha: 40 x 24 pixels go from 2880 bytes to the 3840
    // the comparison expects.
    for (size_t i = sizeof header - 1; i + 2 < ppm.size(); i += 3) rgba.insert(rgba.end(), {ppm[i], ppm[i + 1], ppm[i + 2], 255});
    Picture p;
    DecodeJpeg(jpeg, &p);
    ExpectSameAsRows(p, rgba, 8, "cut scan");
}

TEST(ImportJpeg, TwoByTwoGoesBottomUp) {
    Bytes jpeg = krvtest::MakeJpeg(2, 2, {.grey = true, .quality = 100});
    Picture p;
    DecodeJpeg(jpeg, &p);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.length, 16);
    // Grey levels of the pattern: top line 0 and 97, bottom line 115 and 212; the block
    // starts with the bottom line.
    const int want[4] = {115, 212, 0, 97};
    for (int i = 0; i < 4; ++i) {
        // JPEG is lossy even at quality 100, hence the tolerance of 3. It is far smaller than the
        // gaps between the four levels, so swapped rows or columns still fail.
        EXPECT_NEAR(static_cast<int>(p.pixels[i] & 0xFF), want[i], 3) << i;
        EXPECT_EQ(p.pixels[i] >> 24, 0xFFu) << i;
    }
}

TEST(ImportJpeg, FourComponentsAreRefusedWithTheirPlaceCleared) {
    Bytes jpeg = krvtest::MakeJpeg(9, 5, {.cmyk = true});
    Picture p;
    DecodeJpeg(jpeg, &p);
    EXPECT_EQ(p.rc, KRV_ERR_JPEG_CMYK);
    // This refusal differs from the other failures: the caller still receives a block of the
    // picture's size, all zero, and has to free it. The raw-data reader below leaves its pointer
    // null for the same picture.
    ASSERT_NE(p.pixels, nullptr);
    EXPECT_EQ(p.width, 9);
    EXPECT_EQ(p.height, 5);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(p.pixels[i], 0u);

    _ST_RAW_DATA raw = {};
    EXPECT_EQ(Krv_JpegReadImgToRawData(jpeg.data(), static_cast<int>(jpeg.size()), &raw), KRV_ERR_JPEG_CMYK);
    EXPECT_EQ(raw.rgb888, nullptr);
}

// libjpeg's default error handler ends the process, so merely reaching the later cases shows that
// errors are turned into return codes.
TEST(ImportJpeg, DamagedDataGivesACodeNotAnExit) {
    Bytes good = krvtest::MakeJpeg(16, 16, {});
    // Forty bytes end before the frame header, because libjpeg writes a quantization table of 69
    // bytes ahead of it.
    Bytes headerCut(good.begin(), good.begin() + 40);
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x12, 0x00, 0x03, 0x00, 0x01, 0x02};
    Bytes notJpeg(64, 0x55);
    Bytes badSof = good;
    for (size_t i = 2; i + 8 < badSof.size(); ++i)
        if (badSof[i] == 0xFF && badSof[i + 1] == 0xC0) {
            // Offset 9 from the marker follows the length, precision, height and width. The
            // segment's length still says 17, which fits three components, whereas seven would
            // need 29.
            badSof[i + 9] = 7;  // seven components
            break;
        }
    const struct {
        const char* name;
        Bytes bytes;
        int rc;
    } cases[] = {
        {"header cut", headerCut, KRV_ERR_NO_PICTURE},
        {"unknown marker", garbage, KRV_ERR_NO_PICTURE},
        {"no JPEG at all", notJpeg, KRV_ERR_NO_PICTURE},
        {"component count", badSof, KRV_ERR_NO_PICTURE},
    };
    for (const auto& c : cases) {
        Picture p;
        DecodeJpeg(c.bytes, &p);
        EXPECT_EQ(p.rc, c.rc) << c.name;
        EXPECT_EQ(p.pixels, nullptr) << c.name;
    }
    Picture p;
    // A null pointer and a zero length give different codes. One Picture can serve both calls
    // because neither is expected to hand out a block.
    p.rc = Krv_ImportJpgDecode(nullptr, 10, &p.pixels, &p.length, &p.width, &p.height, &p.bits);
    EXPECT_EQ(p.rc, KRV_ERR_NO_PICTURE);
    p.rc = Krv_ImportJpgDecode(good.data(), 0, &p.pixels, &p.length, &p.width, &p.height, &p.bits);
    EXPECT_EQ(p.rc, KRV_ERR_NO_IMAGE_DATA);
}

// PNG stores numbers high byte first, so 8192 is written as 00 00 20 00. The caller must make sure
// four bytes exist at the offset.
void PutBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Overwrites the height and then the width in the baseline frame header, while the scan still
// holds only 8 x 8 pixels. JPEG headers carry no checksum to mend. The fields are 16 bits wide, so
// sides above 65535 would wrap.
Bytes JpegDeclaring(int width, int height) {
    Bytes jpeg = krvtest::MakeJpeg(8, 8, {});
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return jpeg;
}

// The IHDR CRC is mended to match, so libpng reads the declared size.
Bytes PngDeclaring(uint32_t width, uint32_t height) {
    Bytes png = krvtest::MakePng(4, 4, {});
    PutBE32(png, 16, width);
    PutBE32(png, 20, height);
    // Must follow both size writes. The checksum covers the chunk type and its 13 data bytes, 17
    // in all from offset 12, and is stored right after them at 29.
    PutBE32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// A few hundred bytes can declare any size; the import refuses more than 8192 x 8192
// pixels before it allocates, and decodes what lies within.
TEST(ImportLimits, DeclaredSizesBeyondTheLimitAreRefused) {
    // The 65500 x 8000 case comes to 2,096,000,000 bytes, which still fits a signed 32-bit int, so
    // an overflow check alone would let it through. 8193 x 8192 is just 8192 pixels over the
    // limit.
    const struct {
        const char* name;
        int width, height;
        bool refused;
    } jpegs[] = {
        {"65000 x 65000: beyond what a picture can hold", 65000, 65000, true},
        {"65500 x 8000: 2 GB of pixels", 65500, 8000, true},
        {"8193 x 8192", 8193, 8192, true},
        {"3000 x 2000 from a few hundred bytes", 3000, 2000, false},
    };
    for (const auto& c : jpegs) {
        Picture j;
        DecodeJpeg(JpegDeclaring(c.width, c.height), &j);
        if (c.refused) {
            EXPECT_EQ(j.rc, KRV_ERR_MEMORY) << c.name;
            EXPECT_EQ(j.pixels, nullptr) << c.name;
        } else {
            EXPECT_EQ(j.rc, 0) << c.name;
            EXPECT_EQ(j.width, c.width) << c.name;
            EXPECT_EQ(j.height, c.height) << c.name;
            // Only the sizes are checked for the accepted picture: 3000 x 2000 gives 24,000,000
            // bytes.
            EXPECT_EQ(j.length, c.width * c.height * 4) << c.name;
        }
    }
    const struct {
        const char* name;
        uint32_t width, height;
    } pngs[] = {{"50000 x 50000", 50000, 50000}, {"65500 x 8000", 65500, 8000}, {"8192 x 8193", 8192, 8193}};
    for (const auto& c : pngs) {
        Picture p;
        DecodePng(PngDeclaring(c.width, c.height), &p);
        // The PNG path reports an oversized picture with the same code as a damaged one, unlike
        // the JPEG path's KRV_ERR_MEMORY, so only the message tells the two apart.
        EXPECT_EQ(p.rc, KRV_ERR_NO_PICTURE) << c.name;
        EXPECT_EQ(p.pixels, nullptr) << c.name;
        // Refused before decoding, not by running out of image data.
        EXPECT_STREQ(draso_msg, "Visual PNG: out of memory") << c.name;
    }
}

TEST(ImportPng, CutShortOrForeignBytesFail) {
    Bytes png = krvtest::MakePng(20, 10, {.colorType = 6});
    // The cuts fall inside the 8-byte signature, right after it, inside the IHDR chunk, shortly
    // after that chunk, halfway, and one byte before the end. The last shows that even a picture
    // with all its image data fails if the closing chunk is incomplete.
    for (size_t keep : {size_t(7), size_t(8), size_t(20), size_t(40), png.size() / 2, png.size() - 1}) {
        Picture p;
        DecodePng(Bytes(png.begin(), png.begin() + keep), &p);
        EXPECT_EQ(p.rc, KRV_ERR_NO_PICTURE) << keep;
        EXPECT_EQ(p.pixels, nullptr) << keep;
        if (keep > 40) {
            EXPECT_STREQ(draso_msg, "Read Error") << keep;
        }
    }
    Picture p;
    // Ten bytes are more than a signature needs, so this fails on content and not on length.
    DecodePng(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, &p);
    EXPECT_EQ(p.rc, KRV_ERR_NO_PICTURE);
}

TEST(ImportPng, GammaChunkCorrectsForAScreenOf2_2) {
    // ImageMagick maps other gammas through the sRGB curve, so the check is libpng's own
    // rule: out = floor(255 (v / 255)^e + 0.5), e the fixed-point 1 / (file gamma x 2.2).
    Bytes plain = krvtest::MakePng(256, 1, {.colorType = 0});
    Picture raw;
    DecodePng(plain, &raw);
    ASSERT_EQ(raw.rc, 0);
    for (double gamma : {1.0, 0.8, 0.3}) {
        Picture p;
        DecodePng(krvtest::MakePng(256, 1, {.colorType = 0, .gamma = gamma}), &p);
        ASSERT_EQ(p.rc, 0);
        // Both gammas are scaled by 100000 and the exponent is rounded to five decimals, as the
        // exact comparison below requires. File gamma 1.0 gives 0.45455, which lifts 128 to 186;
        // 0.8 gives 0.56818; 0.3 gives 1.51515, which darkens.
        double e = std::floor(1e15 / (220000.0 * std::round(gamma * 100000)) + 0.5) / 1e5;
        for (int x = 0; x < 256; ++x) {
            int v = raw.pixels[x] & 0xFF;
            int want = static_cast<int>(std::floor(255 * std::pow(v / 255.0, e) + 0.5));
            ASSERT_EQ(static_cast<int>(p.pixels[x] & 0xFF), want) << gamma << " at " << x;
            ASSERT_EQ(p.pixels[x] >> 24, 0xFFu);
        }
    }
}

TEST(ImportPng, BackgroundChunkIsCompositedOpaque) {
    Bytes png = krvtest::MakePng(8, 4, {.colorType = 6, .background = true});
    unsigned char* rows = nullptr;
    int w = 0, h = 0, n = 0;
    // Starts black so that 0x80 afterwards can only have come from the call.
    png_color_struct bg = {0, 0, 0};
    // This loader returns 1 for success, where the import functions return 0. Three channels come
    // back because the alpha has been composited away, and the caller frees the rows.
    ASSERT_EQ(_PngLoadImage_m(png.data(), static_cast<int>(png.size()), &rows, &w, &h, &n, &bg), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(bg.red, 0x80);
    EXPECT_EQ(bg.blue, 0x80);
    std::free(rows);

    Picture p;
    DecodePng(png, &p);
    ASSERT_EQ(p.rc, 0);
    // Column 0 of the fixture is fully transparent and becomes the background; the last
    // column is opaque and keeps its colour.
    Bytes plain = krvtest::MakePng(8, 4, {.colorType = 6});
    // The same picture without a background chunk supplies the expected colour of the opaque
    // column.
    Picture q;
    DecodePng(plain, &q);
    ASSERT_EQ(q.rc, 0);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(p.pixels[row * 8], 0xFF808080u) << row;
        EXPECT_EQ(p.pixels[row * 8 + 7], q.pixels[row * 8 + 7]) << row;
        for (int x = 0; x < 8; ++x) EXPECT_EQ(p.pixels[row * 8 + x] >> 24, 0xFFu);
    }
}

TEST(RawImport, LayoutsAndTypeDispatch) {
    Bytes jpeg = krvtest::MakeJpeg(5, 3, {.quality = 100});
    Bytes png = krvtest::MakePng(5, 3, {.colorType = 6});
    Picture jp, pp;
    DecodeJpeg(jpeg, &jp);
    DecodePng(png, &pp);
    ASSERT_EQ(jp.rc, 0);
    ASSERT_EQ(pp.rc, 0);

    char jpegType[] = "image/jpeg", pngType[] = "image/png", shortType[] = "image/j", other[] = "text/plain";
    _ST_RAW_DATA raw = {};
    // The shortened type is enough to select the JPEG reader.
    ASSERT_EQ(Krv_ImageToRawData(jpeg.data(), static_cast<int>(jpeg.size()), shortType, &raw), 0);
    EXPECT_EQ(raw.width, 5);
    EXPECT_EQ(raw.height, 3);
    EXPECT_EQ(raw.rgb565, nullptr);
    EXPECT_EQ(raw.alpha, nullptr);
    ASSERT_NE(raw.rgb888, nullptr);
    // Same rows as the 32-bit import (both bottom-up), bytes blue, green, red.
    for (int i = 0; i < 15; ++i) {
        // The 24-bit rows are packed without padding: five pixels take 15 bytes and the next row
        // starts at byte 15, so one running index covers the block.
        unsigned int v = jp.pixels[i];
        EXPECT_EQ(raw.rgb888[3 * i], v & 0xFF) << i;
        EXPECT_EQ(raw.rgb888[3 * i + 1], (v >> 8) & 0xFF) << i;
        EXPECT_EQ(raw.rgb888[3 * i + 2], (v >> 16) & 0xFF) << i;
    }
    std::free(raw.rgb888);

    _ST_RAW_DATA praw = {};
    ASSERT_EQ(Krv_ImageToRawData(png.data(), static_cast<int>(png.size()), pngType, &praw), 0);
    ASSERT_NE(praw.rgb565, nullptr);
    ASSERT_NE(praw.alpha, nullptr);
    // Plane rows are top-down: plane row 0 is the 32-bit block's last row.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            unsigned int v = pp.pixels[(2 - y) * 5 + x];
            // Low bits are cut off, not rounded: red 255, green 128 and blue 64 become 31, 32 and
            // 8, packed as 0xFC08.
            unsigned short want = static_cast<unsigned short>((((v >> 16) & 0xFF) >> 3) << 11 |
                                                              (((v >> 8) & 0xFF) >> 2) << 5 | ((v & 0xFF) >> 3));
            EXPECT_EQ(praw.rgb565[y * 5 + x], want);
            EXPECT_EQ(praw.alpha[y * 5 + x], v >> 24);
        }
    // Colour and alpha are separate allocations, so each needs its own free.
    std::free(praw.rgb565);
    std::free(praw.alpha);

    _ST_RAW_DATA none = {};
    // The declared type picks the reader, not the bytes: JPEG data labelled as PNG goes to the PNG
    // reader and fails there with -1. An unknown or null type is refused with its own code.
    EXPECT_EQ(Krv_ImageToRawData(jpeg.data(), static_cast<int>(jpeg.size()), pngType, &none), -1);
    EXPECT_EQ(Krv_ImageToRawData(jpeg.data(), static_cast<int>(jpeg.size()), other, &none), KRV_ERR_MEDIA_TYPE);
    EXPECT_EQ(Krv_ImageToRawData(jpeg.data(), static_cast<int>(jpeg.size()), nullptr, &none), KRV_ERR_MEDIA_TYPE);
    EXPECT_EQ(Krv_ImageToRawData(jpeg.data(), 0, jpegType, &none), KRV_ERR_NO_IMAGE_DATA);
    EXPECT_EQ(none.rgb565, nullptr);
}

}  // namespace
