// BMP and DIB through KlImage against bmptopnm (ImageMagick for RLE and bit fields): 1 to
// 32 bits, core, version 4 and 5 headers, bit fields in any order, top-down rows, RLE8 and
// RLE4 with the pixels a line leaves out, DIBs and zlib wraps, reduced
// decodes; headers whose sizes, counts or offsets cannot be a picture; and the three
// encoders read back by bmptopnm and by the decoder.
#include "codec_support.h"

#include "klimage/kl_bmp.h"

#include <klcommon/kl_heap.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using imgtest::Pnm;
using imgtest::Quote;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) { b[at] = v & 0xFF; b[at + 1] = (v >> 8) & 0xFF; }
void Put32(Bytes& b, size_t at, uint32_t v) { Put16(b, at, v & 0xFFFF); Put16(b, at + 2, v >> 16); }

// A test-side BMP writer for what ImageMagick does not write: bit fields, top-down rows,
// RLE4 and broken headers. Pixels are given as stored rows (without padding).
struct BmpSpec {
    int width = 8, height = 6, bits = 16;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;     // with compression 3 (at 40 in a longer header)
    std::vector<uint32_t> palette;   // 0x00RRGGBB
    Bytes data;                      // pixel data as stored; empty: a pattern
    uint32_t header_size = 40;
    uint32_t colours_used = 0;
    int64_t pixel_offset = -1;       // -1: right after the header
};

Bytes WriteBmp(const BmpSpec& s) {
    int row = (s.bits * s.width + 31) / 32 * 4;
    int rows = s.height < 0 ? -s.height : s.height;
    Bytes pixels = s.data;
    if (pixels.empty()) {
        pixels.resize(static_cast<size_t>(row) * rows);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / row * 11);
    }
    Bytes b(14 + s.header_size, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, s.header_size);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(s.bits));
    Put32(b, 30, s.compression);
    Put32(b, 46, s.colours_used);
    // A longer header carries its masks at 40; a 40-byte one has them after it.
    for (size_t i = 0; i < s.masks.size(); ++i) {
        if (s.header_size > 40) {
            Put32(b, 14 + 40 + 4 * i, s.masks[i]);
            continue;
        }
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, s.masks[i]);
    }
    for (uint32_t c : s.palette) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, c);
    }
    Put32(b, 10, static_cast<uint32_t>(s.pixel_offset >= 0 ? s.pixel_offset : static_cast<int64_t>(b.size())));
    b.insert(b.end(), pixels.begin(), pixels.end());
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

Bytes Deflate(const Bytes& in) {
    uLongf n = compressBound(in.size());
    Bytes out(n);
    compress(out.data(), &n, in.data(), in.size());
    out.resize(n);
    return out;
}

class Bmp : public imgtest::Engine {
public:
    std::string Magick(const std::string& name, const std::string& options, int w = 37, int h = 23) {
        return imgtest::MagickFixture(*this, name, options, w, h, ".bmp");
    }
    std::string Save(const std::string& name, const Bytes& b) {
        std::string p = Path(name);
        imgtest::WriteFile(p, b);
        return p;
    }
    Pnm Ref(const std::string& bmp) { return imgtest::PeerPnm("bmptopnm " + Quote(bmp)); }
    Pnm Magick(const std::string& bmp) { return imgtest::PeerPnm("convert " + Quote(bmp) + " -depth 8 pnm:-"); }
};

TEST_F(Bmp, DecodesAtFullSizeAsBmptopnmShows) {
    struct Case { const char* name; const char* options; int file_bits, bitmap_bits; bool rle; };
    const Case cases[] = {
        {"bits1", "-type bilevel bmp3:", 1, 1, false},
        {"bits4", "-colors 12 -type palette -compress none bmp3:", 4, 4, false},
        {"bits8", "-colors 200 -type palette -compress none bmp3:", 8, 8, false},
        {"bits24", "-type truecolor bmp3:", 24, 16, false},
        {"bits32", "-alpha set -define bmp3:alpha=true bmp3:", 32, 16, false},
        {"core", "-colors 200 -type palette -compress none bmp2:", 8, 8, false},
        {"rle8", "-colors 200 -type palette -compress RLE bmp3:", 8, 8, true},
        // ImageMagick's default form: version 5 headers (its colours as the reference).
        {"v5", "-type truecolor bmp:", 24, 16, true},
        {"v5palette", "-colors 200 -type palette -compress none bmp:", 8, 8, true},
        {"v5alpha", "-alpha set -channel A -fx 'i/w' +channel bmp:", 32, 16, true},
    };
    KlImageEffects none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bmp = Magick(c.name, c.options);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(bmp.c_str(), &info));
        EXPECT_EQ(info.type, 4);
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 23);
        EXPECT_EQ(info.bits_per_pixel, c.file_bits);
        KlImage image;
        ASSERT_TRUE(image.Decode(bmp.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(image.bitmap->bit_count, c.bitmap_bits);
        imgtest::ExpectPixels(image.bitmap, c.rle ? Magick(bmp) : Ref(bmp),
                              c.bitmap_bits == 16 ? imgtest::kRgb565Tolerance : 0);
    }
    // OS/2 bitmaps from netpbm: a 12-byte header with 3-byte palette entries.
    std::string src = Path("os2.ppm"), os2 = Path("os2.bmp");
    imgtest::WritePnm(src, imgtest::Pattern(21, 9, 3));
    ASSERT_EQ(imgtest::Run("{ pnmquant 50 " + Quote(src) + " | ppmtobmp -os2 > " + Quote(os2) + "; }"), 0);
    KlImage image;
    ASSERT_TRUE(image.Decode(os2.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectPixels(image.bitmap, Ref(os2), 0);
}

TEST_F(Bmp, BitFieldsTopDownRle4AndWrappedForms) {
    KlImageEffects none;
    BmpSpec f565;
    f565.compression = 3;
    f565.masks = {0xF800, 0x7E0, 0x1F};
    BmpSpec f555 = f565;
    f555.masks = {0x7C00, 0x3E0, 0x1F};
    BmpSpec plain16;
    BmpSpec swapped = f565;
    swapped.masks = {0x1F, 0x7E0, 0xF800};
    BmpSpec top;
    top.bits = 24;
    top.height = -6;
    BmpSpec rle4;
    rle4.bits = 4;
    rle4.compression = 2;
    for (uint32_t i = 0; i < 16; ++i) rle4.palette.push_back(i * 0x0F0F0F ^ 0x00A000);
    // A run of 5 (alternating 1 and 2), an absolute run of 3, end of line; a full row;
    // a delta of 3 across and 1 up, a run, end of bitmap. Two bytes of padding follow it:
    // Debian's ImageMagick 6.9.11 of security update 12u17 reads two bytes past the end
    // of bitmap and refuses, as cut short, a file that ends right there (12u13 did not).
    rle4.data = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 8, 0x77, 0, 0, 0, 2, 3, 1, 3, 0xAB, 0, 1, 0, 0};
    // RLE8 with deltas: a full line; a run, a delta of 2 across, a run; an absolute line; a
    // delta of 2 lines up, a run of 4, end of bitmap, and the same padding.
    BmpSpec rle8 = rle4;
    rle8.bits = 8;
    rle8.compression = 1;
    rle8.colours_used = 16;
    rle8.data = {8, 1, 0, 0, 3, 2, 0, 2, 2, 0, 3, 3, 0, 0, 0, 8, 4, 5, 4, 5, 4, 5, 4, 5, 0, 0,
                 0, 2, 0, 2, 4, 6, 0, 1, 0, 0};
    // 32-bit bit fields in any order: red in the top byte after a 40-byte header (no alpha,
    // as the fourth byte is red's); red, green, blue, alpha bytes in a version 5 header.
    BmpSpec rgbx;
    rgbx.bits = 32;
    rgbx.compression = 3;
    rgbx.masks = {0xFF000000, 0xFF0000, 0xFF00};
    BmpSpec v5 = rgbx;
    v5.header_size = 124;
    v5.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    BmpSpec v4 = v5;
    v4.header_size = 108;
    v4.masks = {0x3FF00000, 0xFFC00, 0x3FF, 0};   // 10 bits a channel, no alpha
    // Pixels an RLE line leaves out keep what the line before held there (ImageMagick
    // shows index 0 at them): column, row from the top, palette index.
    struct Carried { int x, y, index; };
    std::vector<Carried> rle4_carried, rle8_carried = {{3, 4, 1}, {4, 4, 1}};
    for (int x = 0; x < 8; ++x) {
        rle4_carried.push_back({x, 3, 7});
        if (x < 3 || x > 5) rle4_carried.push_back({x, 2, 7});
        rle8_carried.push_back({x, 2, 4 + x % 2});
        rle8_carried.push_back({x, 1, 4 + x % 2});
        if (x > 3) rle8_carried.push_back({x, 0, 4 + x % 2});
    }
    // bmptopnm reads no bit fields after a 40-byte header, nor RLE4: ImageMagick is the
    // reference for those.
    struct Reference { const char* name; BmpSpec spec; int tolerance; bool magick; std::vector<Carried> carried; };
    const Reference cases[] = {{"f565", f565, imgtest::kRgb565Tolerance, true, {}},
                               {"f555", f555, imgtest::kRgb565Tolerance, true, {}},
                               {"plain16", plain16, imgtest::kRgb565Tolerance, false, {}},
                               {"top", top, imgtest::kRgb565Tolerance, false, {}},
                               {"rgbx", rgbx, imgtest::kRgb565Tolerance, true, {}},
                               {"v5", v5, imgtest::kRgb565Tolerance, true, {}},
                               {"v4", v4, imgtest::kRgb565Tolerance, true, {}},
                               {"rle4", rle4, 0, true, rle4_carried},
                               {"rle8", rle8, 0, true, rle8_carried}};
    for (const Reference& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bmp = Save(std::string(c.name) + ".bmp", WriteBmp(c.spec));
        KlImage image;
        ASSERT_TRUE(image.Decode(bmp.c_str(), 0, 0, 0, 0, &none, nullptr));
        Pnm want = c.magick ? Magick(bmp) : Ref(bmp);
        ASSERT_EQ(want.width, c.spec.width);
        for (const Carried& k : c.carried) {
            uint32_t colour = c.spec.palette[k.index];
            int* px = &want.samples[(static_cast<size_t>(k.y) * want.width + k.x) * 3];
            EXPECT_EQ(px[1], 0xA0) << k.x << "," << k.y;   // index 0, left out by ImageMagick
            px[0] = colour >> 16 & 0xFF, px[1] = colour >> 8 & 0xFF, px[2] = colour & 0xFF;
        }
        imgtest::ExpectPixels(image.bitmap, want, c.tolerance);
        if (c.spec.header_size == 124) {
            ASSERT_NE(image.mask, nullptr);
            imgtest::ExpectMask(image.mask, imgtest::PeerPnm("convert " + Quote(bmp) + " -alpha extract pgm:-"));
        } else if (c.spec.bits == 32) {
            EXPECT_EQ(image.mask, nullptr);
        }
    }
    // Swapped 5-6-5 has no reader outside; it must equal the unswapped file's picture.
    KlImage a, b;
    BmpSpec mirror = f565;
    mirror.data.resize(static_cast<size_t>(16) * 6);
    for (size_t i = 0; i < mirror.data.size(); i += 2) {
        uint16_t v = static_cast<uint16_t>(i * 1234 + 77);
        uint16_t w = static_cast<uint16_t>((v & 0x07E0) | (v >> 11) | (v & 0x1F) << 11);
        mirror.data[i] = v & 0xFF; mirror.data[i + 1] = v >> 8;
        swapped.data.push_back(w & 0xFF); swapped.data.push_back(w >> 8);
    }
    ASSERT_TRUE(a.Decode(Save("m.bmp", WriteBmp(mirror)).c_str(), 0, 0, 0, 0, &none, nullptr));
    ASSERT_TRUE(b.Decode(Save("s.bmp", WriteBmp(swapped)).c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(memcmp(KlBitmapPixels(a.bitmap), KlBitmapPixels(b.bitmap), a.bitmap->image_size), 0);

    // A DIB (no file header) and both zlib wraps give the BMP's picture.
    std::string bmp = Magick("dibsrc", "-colors 100 -type palette -compress none bmp3:");
    Bytes file = imgtest::ReadFile(bmp);
    Bytes dib(file.begin() + 14, file.end());
    Pnm ref = Ref(bmp);
    const struct { const char* name; Bytes bytes; int type; } forms[] = {
        {"pic.dib", dib, 12}, {"zbmp.bmp", Deflate(file), 4}, {"zdib.dib", Deflate(dib), 12}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        std::string path = Save(f.name, f.bytes);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(path.c_str(), &info));
        EXPECT_EQ(info.type, f.type);
        EXPECT_EQ(info.width, 37);
        KlImage image;
        ASSERT_TRUE(image.Decode(path.c_str(), 0, 0, 0, 0, &none, nullptr));
        // A zlib-wrapped DIB is taken as stored top row first.
        Pnm want = ref;
        if (f.type == 12 && f.bytes.size() != dib.size())
            for (int y = 0; y < ref.height; ++y)
                std::copy_n(&ref.samples[static_cast<size_t>(ref.height - 1 - y) * ref.width * 3], ref.width * 3,
                            &want.samples[static_cast<size_t>(y) * ref.width * 3]);
        imgtest::ExpectPixels(image.bitmap, want, 0);
    }
    // The same from memory, through the memory driver.
    KlBitmap* mask = nullptr;
    Bytes z = Deflate(file);
    KlBitmap* m = KlBmpDecodeMemory(z.data(), static_cast<int>(z.size()), 0, 0, 0, &none, 0, false, &mask);
    imgtest::ExpectPixels(m, ref, 0);
    KlBitmapFree(m, false);
}

TEST_F(Bmp, ReducedDecodesAndAlphaMasks) {
    KlImageEffects none;
    std::string bmp = Magick("big", "-type truecolor bmp3:", 120, 90);
    KlImage image;
    ASSERT_TRUE(image.Decode(bmp.c_str(), 0, 40, 30, 0, &none, nullptr));
    EXPECT_EQ(image.bitmap->bit_count, 16);
    imgtest::ExpectBlockMeans(image.bitmap, Ref(bmp), 3, 3, imgtest::kRgb565Tolerance);
    // 32 bits with bit fields: the fourth byte is alpha, and becomes the mask.
    BmpSpec a;
    a.bits = 32;
    a.compression = 3;
    a.masks = {0xFF0000, 0xFF00, 0xFF};
    std::string alpha = Save("alpha.bmp", WriteBmp(a));
    ASSERT_TRUE(image.Decode(alpha.c_str(), 0, 0, 0, 0, &none, nullptr));
    ASSERT_NE(image.mask, nullptr);
    Bytes stored = WriteBmp(a);
    size_t pixels = stored.size() - 8 * 6 * 4;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(KlBitmapPixels(image.mask)[y * 8 + x], stored[pixels + ((5 - y) * 8 + x) * 4 + 3]);
    // Without bit fields the fourth byte is ignored.
    a.compression = 0;
    a.masks.clear();
    ASSERT_TRUE(image.Decode(Save("noalpha.bmp", WriteBmp(a)).c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(image.mask, nullptr);
}

TEST_F(Bmp, HeadersThatCannotBeAPictureAreRefused) {
    KlImageEffects none;
    struct Case { const char* name; BmpSpec spec; bool decodes; bool info = false; };
    auto with = [](auto change) { BmpSpec s; change(s); return s; };
    const Case cases[] = {
        {"zero width", with([](BmpSpec& s) { s.width = 0; }), false},
        {"negative width", with([](BmpSpec& s) { s.width = -8; s.data = {1, 2}; }), false},
        {"zero height", with([](BmpSpec& s) { s.height = 0; }), false},
        {"INT_MIN height", with([](BmpSpec& s) { s.height = INT_MIN; s.data = {1, 2}; }), false},
        {"width x bits past 32 bits", with([](BmpSpec& s) { s.width = 0x7FFFFFF0; s.bits = 32; s.data = {1}; }), false},
        {"odd depth", with([](BmpSpec& s) { s.bits = 3; }), false},
        {"64-byte header", with([](BmpSpec& s) { s.header_size = 64; }), false},
        {"offset past the file", with([](BmpSpec& s) { s.pixel_offset = 1 << 30; }), false, true},
        {"colours past 2^bits", with([](BmpSpec& s) { s.bits = 8; s.colours_used = 100000; s.palette = {0xFF0000}; }), true},
        {"colours past the file", with([](BmpSpec& s) { s.bits = 8; s.colours_used = 250; s.data = {1, 2, 3}; }), true},
        {"rle8 runs and deltas past the bitmap",
         with([](BmpSpec& s) { s.bits = 8; s.compression = 1; s.data = {255, 7, 0, 2, 255, 255, 3, 4, 0, 3, 1, 2, 3, 0}; }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bmp = Save("bad.bmp", WriteBmp(c.spec));
        KlImage image;
        KlLastError = 1;
        EXPECT_EQ(image.Decode(bmp.c_str(), 0, 0, 0, 0, &none, nullptr), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(KlLastError, -4);
            KlImageInfo info{};
            EXPECT_EQ(KlImage::GetInfo(bmp.c_str(), &info), c.info);
        }
    }
}

TEST_F(Bmp, EncodersReadBackPixelEqual) {
    KlImageEffects none;
    const struct { const char* name; const char* options; int w; } cases[] = {
        {"rgb5", "-type truecolor bmp3:", 5}, {"pal5", "-colors 50 -type palette -compress none bmp3:", 5},
        {"pal4", "-colors 50 -type palette -compress none bmp3:", 4}, {"mono", "-type bilevel bmp3:", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = Magick(c.name, c.options, c.w, 7);
        KlImage image;
        ASSERT_TRUE(image.Decode(src.c_str(), 0, 0, 0, 0, &none, nullptr));
        int size = 0;
        uint8_t* bmp = image.EncodeToMemory(4, &size);
        ASSERT_NE(bmp, nullptr);
        if (image.bitmap->bit_count == 16) {
            EXPECT_EQ(size, 54 + 16 * 7);   // 15 bytes of pixels and one of padding a row
        }
        std::string out = Save(std::string(c.name) + ".enc.bmp", Bytes(bmp, bmp + size));
        KlHeapFree(bmp);
        imgtest::ExpectPixels(image.bitmap, Ref(out), 0);
        // The DIB is the same without the file header, and reads back through the decoder.
        int dib_size = 0;
        uint8_t* dib = image.EncodeToMemory(12, &dib_size);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib_size, size - 14);
        Bytes whole = imgtest::ReadFile(out);
        EXPECT_EQ(memcmp(dib, whole.data() + 14, dib_size), 0);
        KlImage back;
        ASSERT_TRUE(back.Decode(Save("back.dib", Bytes(dib, dib + dib_size)).c_str(), 0, 0, 0, 0, &none, nullptr));
        KlHeapFree(dib);
        imgtest::ExpectPixels(back.bitmap, Ref(out), back.bitmap->bit_count == 16 ? imgtest::kRgb565Tolerance : 0);
        std::string file = Path(std::string(c.name) + ".file.bmp");
        ASSERT_EQ(KlBmpEncodeToFile(file.c_str(), image.bitmap), 1);
        EXPECT_EQ(imgtest::ReadFile(file), whole);
    }
}

}  // namespace
