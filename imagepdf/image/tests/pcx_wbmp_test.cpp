// PCX against pcxtoppm (ppmtopcx's 1-, 4-plane, 8- and 24-bit files), WBMP against
// wbmptopbm (pbmtowbmp's files); the size rule of WBMP headers, the PCX palettes and
// run-length rules, and PCX headers whose scanlines are shorter than their rows.
#include "codec_support.h"

#include "klimage/kl_pcx.h"

#include <cstring>

namespace {

using imgtest::Pnm;
using imgtest::Quote;
using Bytes = std::vector<uint8_t>;

struct PcxSpec {
    int version = 5, bits = 8, planes = 1, width = 4, height = 2, bytes_per_line = 4;
    Bytes data;              // run-length data as stored
    Bytes tail;              // appended after the data (a 256-colour block)
    uint8_t map0[3] = {10, 20, 30};   // entry 0 of the header's 16-colour map
};

Bytes WritePcx(const PcxSpec& s) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = static_cast<uint8_t>(s.version);
    b[2] = 1;
    b[3] = static_cast<uint8_t>(s.bits);
    b[8] = static_cast<uint8_t>((s.width - 1) & 0xFF);
    b[9] = static_cast<uint8_t>((s.width - 1) >> 8);
    b[10] = static_cast<uint8_t>((s.height - 1) & 0xFF);
    b[11] = static_cast<uint8_t>((s.height - 1) >> 8);
    b[12] = b[14] = 72;
    memcpy(&b[16], s.map0, 3);
    b[65] = static_cast<uint8_t>(s.planes);
    b[66] = static_cast<uint8_t>(s.bytes_per_line & 0xFF);
    b[67] = static_cast<uint8_t>(s.bytes_per_line >> 8);
    b.insert(b.end(), s.data.begin(), s.data.end());
    b.insert(b.end(), s.tail.begin(), s.tail.end());
    return b;
}

class PcxWbmp : public imgtest::Engine {
public:
    std::string Save(const std::string& name, const Bytes& b) {
        std::string p = Path(name);
        imgtest::WriteFile(p, b);
        return p;
    }
    KlBitmap* Decode(KlImage* image, const std::string& path) {
        KlImageEffects none;
        return image->Decode(path.c_str(), 0, 0, 0, 0, &none, nullptr) ? image->bitmap : nullptr;
    }
};

TEST_F(PcxWbmp, PcxDecodesAsPcxtoppmShows) {
    struct Case { const char* name; const char* pipe; int bits, info_bits; };
    const Case cases[] = {
        {"eight", "pnmquant 200 | ppmtopcx -8bit", 8, 8},
        {"truecolour", "ppmtopcx -24bit", 16, 24},
        {"planes", "pnmquant 16 | ppmtopcx -planes 4", 4, 4},
        {"mono", "ppmtopgm | pgmtopbm | ppmtopcx", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = Path(std::string(c.name) + ".ppm"), pcx = Path(std::string(c.name) + ".pcx");
        imgtest::WritePnm(src, imgtest::Pattern(37, 21, 3));
        ASSERT_EQ(imgtest::Run("{ cat " + Quote(src) + " | " + c.pipe + " > " + Quote(pcx) + "; }"), 0);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(pcx.c_str(), &info));
        EXPECT_EQ(info.type, 6);
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 21);
        EXPECT_EQ(info.bits_per_pixel, c.info_bits);
        KlImage image;
        ASSERT_NE(Decode(&image, pcx), nullptr);
        EXPECT_EQ(image.bitmap->bit_count, c.bits);
        imgtest::ExpectPixels(image.bitmap, imgtest::PeerPnm("pcxtoppm " + Quote(pcx)),
                              c.bits == 16 ? imgtest::kRgb565Tolerance : 0);
    }
}

TEST_F(PcxWbmp, PcxPalettesRunsAndShortScanlines) {
    KlImage image;
    // 0xC5 0x7F is five bytes of 0x7F; 0xC0 writes nothing; a run never crosses rows.
    PcxSpec runs;
    runs.width = 6;
    runs.bytes_per_line = 6;
    runs.data = {0xC5, 0x7F, 0xC0, 0x33, 0x01, 0xC9, 0x02};
    Bytes block(769, 0);
    block[0] = 12;
    for (int i = 0; i < 256; ++i) block[1 + 3 * i] = static_cast<uint8_t>(i);
    runs.tail = block;
    KlBitmap* b = Decode(&image, Save("runs.pcx", WritePcx(runs)));
    ASSERT_NE(b, nullptr);
    const uint8_t first[6] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x01};
    EXPECT_EQ(memcmp(KlBitmapPixels(b), first, 6), 0);
    const uint8_t second[6] = {2, 2, 2, 2, 2, 2};
    EXPECT_EQ(memcmp(KlBitmapPixels(b) + 6, second, 6), 0);
    EXPECT_EQ(KlBitmapPalette(b)[4 * 0x7F + 2], 0x7F);   // red from the 256-colour block
    EXPECT_EQ(b->x_pels_per_meter, 2834);

    // Version 5, 8 bits, no 12 before the last 768 bytes: the header's 16-colour map.
    PcxSpec nomarker = runs;
    nomarker.tail[0] = 11;
    b = Decode(&image, Save("nomarker.pcx", WritePcx(nomarker)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KlBitmapPalette(b)[2], 10);
    // Version 3 with 4 planes: the fixed table.
    PcxSpec fixed;
    fixed.version = 3;
    fixed.bits = 1;
    fixed.planes = 4;
    fixed.width = 8;
    fixed.height = 1;
    fixed.bytes_per_line = 1;
    fixed.data = {0x80, 0x80, 0x00, 0x00};   // pixel 0 is 3, the rest 0
    b = Decode(&image, Save("fixed.pcx", WritePcx(fixed)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KlBitmapPixels(b)[0], 0x30);
    const uint8_t* e3 = KlBitmapPalette(b) + 12;
    EXPECT_EQ(e3[2] << 16 | e3[1] << 8 | e3[0], 255 << 16 | 255 << 8 | 84);
    // A 24-bit pixel (255, 0, 0) is 0xF800.
    PcxSpec red;
    red.bits = 8;
    red.planes = 3;
    red.width = 1;
    red.height = 1;
    red.bytes_per_line = 1;
    red.data = {0xC1, 0xFF, 0x00, 0x00};
    b = Decode(&image, Save("red.pcx", WritePcx(red)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(KlBitmapPixels(b))[0], 0xF800);

    // Scanlines shorter than the rows they fill, and cut-off data: the decoder stops at
    // the decoded bytes (the sanitizer watches), missing data repeats the last byte.
    struct Case { const char* name; PcxSpec spec; };
    PcxSpec narrow3 = red;
    narrow3.width = 50;
    narrow3.bytes_per_line = 4;
    PcxSpec narrow1;
    narrow1.width = 300;
    narrow1.bytes_per_line = 3;
    narrow1.data = {1, 2, 3, 4, 5, 6};
    PcxSpec narrow4 = fixed;
    narrow4.width = 200;
    PcxSpec small5;   // version 5, 8 bits, shorter than the 769-byte block
    small5.data = {1, 2};
    const Case cases[] = {{"three planes", narrow3}, {"one plane", narrow1}, {"four planes", narrow4}, {"short", small5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Decode(&image, Save("narrow.pcx", WritePcx(c.spec))), nullptr);
    }
    EXPECT_EQ(KlBitmapPixels(image.bitmap)[7], 2);   // the last byte read, repeated

    // Data ending inside the first of many rows: every later row is the last byte.
    PcxSpec cut;
    cut.width = 5;
    cut.height = 40;
    cut.bytes_per_line = 5;
    cut.data = {7, 8, 0xC2, 9};
    b = Decode(&image, Save("cut.pcx", WritePcx(cut)));
    ASSERT_NE(b, nullptr);
    const int stride = KlBitmapRowBytes(b, 8);
    const uint8_t top[5] = {7, 8, 9, 9, 9}, later[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(memcmp(KlBitmapPixels(b), top, 5), 0);
    for (int y = 1; y < cut.height; ++y) EXPECT_EQ(memcmp(KlBitmapPixels(b) + y * stride, later, 5), 0) << y;

    // Maxima below minima describe no picture.
    Bytes inverted = WritePcx(PcxSpec{});
    inverted[4] = 9;   // x minimum 9 above x maximum 3
    KlLastError = 1;
    EXPECT_EQ(Decode(&image, Save("inverted.pcx", inverted)), nullptr);
    EXPECT_EQ(KlLastError, -4);
    KlImageInfo info{};
    EXPECT_FALSE(KlImage::GetInfo(Path("inverted.pcx").c_str(), &info));
}

TEST_F(PcxWbmp, WbmpDecodesAsWbmptopbmShowsAndChecksItsSize) {
    std::string src = Path("w.ppm"), wbmp = Path("w.wbmp");
    imgtest::WritePnm(src, imgtest::Pattern(150, 33, 3));
    // Wider than the phones' 320 pixels, as netpbm writes it: read, not a white page.
    std::string wide = Path("wide.wbmp");
    imgtest::WritePnm(Path("wide.ppm"), imgtest::Pattern(700, 45, 3));
    ASSERT_EQ(imgtest::Run("{ ppmtopgm < " + Quote(Path("wide.ppm")) + " | pgmtopbm | pbmtowbmp > " + Quote(wide) +
                           "; }"), 0);
    {
        KlImageInfo w{};
        ASSERT_TRUE(KlImage::GetInfo(wide.c_str(), &w));
        EXPECT_EQ(w.width, 700);
        KlImage image;
        ASSERT_NE(Decode(&image, wide), nullptr);
        imgtest::ExpectPixels(image.bitmap, imgtest::PeerPnm("wbmptopbm " + Quote(wide)), 0);
    }
    ASSERT_EQ(imgtest::Run("{ ppmtopgm < " + Quote(src) + " | pgmtopbm | pbmtowbmp > " + Quote(wbmp) + "; }"), 0);
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(wbmp.c_str(), &info));
    EXPECT_EQ(info.type, 7);
    EXPECT_EQ(info.width, 150);
    EXPECT_EQ(info.bits_per_pixel, 1);
    KlImage image;
    ASSERT_NE(Decode(&image, wbmp), nullptr);
    EXPECT_EQ(image.bitmap->bit_count, 1);
    imgtest::ExpectPixels(image.bitmap, imgtest::PeerPnm("wbmptopbm " + Quote(wbmp)), 0);

    // Valid exactly when the file holds its rows: 100 x 10 in 134 bytes, 200 x 10 (a
    // two-byte width) in 255, 640 x 3 in 5 + 3 x 80; nothing wider than 4096.
    struct Case { int w, h; size_t size; bool valid; };
    const Case cases[] = {{100, 10, 134, true}, {100, 10, 133, false}, {100, 10, 135, false},
                          {200, 10, 255, true}, {640, 3, 5 + 3 * 80, true}, {4097, 2, 5 + 2 * 513, false},
                          {8, 0, 4, false}};
    for (const Case& c : cases) {
        Bytes b = {0, 0};
        if (c.w >= 16384) b.push_back(static_cast<uint8_t>(0x80 | c.w >> 14));
        if (c.w >= 128) b.push_back(static_cast<uint8_t>(0x80 | (c.w >> 7 & 0x7F)));
        b.push_back(static_cast<uint8_t>(c.w & 0x7F));
        b.push_back(static_cast<uint8_t>(c.h));
        b.resize(c.size, 0xAA);
        std::string p = Save("case.wbmp", b);
        KlLastError = 1;
        KlImage one;
        EXPECT_EQ(Decode(&one, p) != nullptr, c.valid) << c.w << "x" << c.h << " in " << c.size;
        if (!c.valid) {
            EXPECT_EQ(KlLastError, -4);
        }
    }
}

}  // namespace
