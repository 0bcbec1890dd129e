// GIF through KlImage against giftopnm: 1-, 4- and 8-bit palettes, interlaced rows,
// local tables, transparency masks, a noise picture that fills the LZW table, pamtogif's
// files, reduced decodes and the background blend; LZW streams that loop, jump ahead or
// declare oversized codes; cut-off data and files without an image.
#include "codec_support.h"

#include "klimage/kl_gif.h"
#include "klimage/kl_stream.h"

#include <cstring>

namespace {

using imgtest::Pnm;
using imgtest::Quote;
using Bytes = std::vector<uint8_t>;

// A GIF of 4 colours (2 with a one-bit table) whose LZW codes are written as given (3 bits
// each, initial size 2).
Bytes HandGif(int w, int h, const std::vector<int>& codes, int initial = 2, bool global = true,
              const Bytes& before_image = {}, int table_bits = 2) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0,
               static_cast<uint8_t>(global ? 0x80 | (table_bits - 1) : 0), 0, 0};
    if (global) {
        const uint8_t table[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
        b.insert(b.end(), table, table + 3 * (1 << table_bits));
    }
    b.insert(b.end(), before_image.begin(), before_image.end());
    const uint8_t d[10] = {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, 0};
    b.insert(b.end(), d, d + 10);
    b.push_back(static_cast<uint8_t>(initial));
    Bytes data;
    int bit = 0;
    for (int c : codes) {
        for (int k = 0; k < initial + 1; ++k, ++bit) {
            if (bit % 8 == 0) data.push_back(0);
            if ((c >> k) & 1) data.back() |= static_cast<uint8_t>(1 << (bit % 8));
        }
    }
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// Codes for the given pixels with a clear code before every two, so no code grows.
std::vector<int> PlainCodes(const std::vector<int>& pixels) {
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(pixels[i]);
    }
    codes.push_back(5);
    return codes;
}

class Gif : public imgtest::Engine {
public:
    std::string Magick(const std::string& name, const std::string& options, int w = 41, int h = 27) {
        return imgtest::MagickFixture(*this, name, options, w, h, ".gif");
    }
    std::string Save(const std::string& name, const Bytes& b) {
        std::string p = Path(name);
        imgtest::WriteFile(p, b);
        return p;
    }
    Pnm Ref(const std::string& gif) { return imgtest::PeerPnm("giftopnm " + Quote(gif)); }
};

TEST_F(Gif, DecodesAtFullSizeAsGiftopnmShows) {
    // ImageMagick declares a colour resolution of 8 bits whatever the table holds, which
    // gives 8-bit bitmaps; the hand-made files below have the 4-bit ones.
    struct Case { const char* name; const char* options; int bits; int w, h; };
    const Case cases[] = {
        {"two", "-colors 2 GIF:", 8, 41, 27},
        {"sixteen", "-colors 16 GIF:", 8, 41, 27},
        {"many", "-colors 200 GIF:", 8, 41, 27},
        {"interlaced", "-colors 100 -interlace GIF GIF:", 8, 41, 27},
        {"interlaced3", "-colors 100 -interlace GIF -resize 5x3! GIF:", 8, 5, 3},
        {"noise", "+noise Random -colors 256 GIF:", 8, 200, 150},
    };
    KlImageEffects none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string gif = Magick(c.name, c.options, c.name == std::string("noise") ? 200 : 41,
                                 c.name == std::string("noise") ? 150 : 27);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(gif.c_str(), &info));
        EXPECT_EQ(info.type, 2);
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.height, c.h);
        KlImage image;
        ASSERT_TRUE(image.Decode(gif.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(image.bitmap->bit_count, c.bits);
        imgtest::ExpectPixels(image.bitmap, Ref(gif), 0);
    }
    // pamtogif's encoder, and a local table in place of the global one.
    std::string src = Path("pam.ppm"), pam = Path("pam.gif");
    imgtest::WritePnm(src, imgtest::Pattern(33, 19, 3));
    ASSERT_EQ(imgtest::Run("{ pnmquant 64 " + Quote(src) + " | pamtogif > " + Quote(pam) + "; }"), 0);
    KlImage image;
    ASSERT_TRUE(image.Decode(pam.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectPixels(image.bitmap, Ref(pam), 0);

    Bytes g = imgtest::ReadFile(pam);
    int size_bits = g[10] & 7, table = 3 * (2 << size_bits);
    Bytes local(g.begin(), g.begin() + 13);
    local[10] &= 0x7F;
    size_t at = 13 + static_cast<size_t>(table);
    while (g[at] == 0x21) {   // extensions stay before the image
        size_t e = at + 2;
        while (g[e]) e += g[e] + 1;
        local.insert(local.end(), g.begin() + static_cast<long>(at), g.begin() + static_cast<long>(e + 1));
        at = e + 1;
    }
    local.insert(local.end(), g.begin() + static_cast<long>(at), g.begin() + static_cast<long>(at + 10));
    local.back() = static_cast<uint8_t>((local.back() & 0x40) | 0x80 | size_bits);
    local.insert(local.end(), g.begin() + 13, g.begin() + 13 + table);
    local.insert(local.end(), g.begin() + static_cast<long>(at + 10), g.end());
    std::string lt = Save("local.gif", local);
    KlImage li;
    ASSERT_TRUE(li.Decode(lt.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectPixels(li.bitmap, Ref(lt), 0);
}

TEST_F(Gif, TransparencyReductionAndBackground) {
    KlImageEffects none;
    std::string gif = Magick("trans", "-colors 30 -fill white -draw 'rectangle 3,3 12,12' -transparent white GIF:");
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(gif.c_str(), &info));
    KlImage image;
    ASSERT_TRUE(image.Decode(gif.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectMask(image.mask, imgtest::PeerPnm("convert " + Quote(gif) + " -alpha extract pgm:-"));

    std::string big = Magick("big", "-colors 200 GIF:", 120, 90);
    ASSERT_TRUE(image.Decode(big.c_str(), 0, 40, 30, 0, &none, nullptr));
    EXPECT_EQ(image.bitmap->bit_count, 16);
    imgtest::ExpectBlockMeans(image.bitmap, Ref(big), 3, 3, imgtest::kRgb565Tolerance);
    // 50 % of an 80 x 60 target is the same 40 x 30.
    ASSERT_TRUE(image.Decode(big.c_str(), 0, 80, 60, 50, &none, nullptr));
    EXPECT_EQ(image.width, 40);

    // With a background, transparent pixels take its colour and no mask is left.
    KlImageEffects bg;
    bg.second_value = 0x0000FF;   // red
    ASSERT_TRUE(image.Decode(gif.c_str(), 0, 0, 0, 0, &bg, nullptr));
    EXPECT_EQ(image.mask, nullptr);
    int rgb[3];
    imgtest::PixelRgb(image.bitmap, 5, 5, rgb);
    EXPECT_GE(rgb[0], 240);
    EXPECT_LE(rgb[1], 8);

    // Info of a file without a global table whose first block marks index 5 transparent.
    const Bytes gce = {0x21, 0xF9, 4, 1, 0, 0, 5, 0};
    std::string g5 = Save("g5.gif", HandGif(2, 1, PlainCodes({0, 1}), 2, false, gce));
    ASSERT_TRUE(KlImage::GetInfo(g5.c_str(), &info));
    EXPECT_EQ(static_cast<uint32_t>(info.transparent), 0x80000005u);
}

TEST_F(Gif, MalformedStreamsFailCutStreamsKeepTheirRows) {
    KlImageEffects none;
    std::vector<int> pixels(12);
    for (int i = 0; i < 12; ++i) pixels[static_cast<size_t>(i)] = i % 4;
    std::vector<int> codes = PlainCodes(pixels);
    KlImage good;
    ASSERT_TRUE(good.Decode(Save("hand.gif", HandGif(4, 3, codes)).c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(good.bitmap->bit_count, 4);
    imgtest::ExpectPixels(good.bitmap, Ref(Path("hand.gif")), 0);
    // Two colours, a one-bit table: a 1-bit bitmap.
    std::vector<int> bits(12);
    for (int i = 0; i < 12; ++i) bits[static_cast<size_t>(i)] = (i * 7 / 3) % 2;
    KlImage mono;
    std::string two = Save("two.gif", HandGif(4, 3, PlainCodes(bits), 2, true, {}, 1));
    ASSERT_TRUE(mono.Decode(two.c_str(), 0, 0, 0, 0, &none, nullptr));
    EXPECT_EQ(mono.bitmap->bit_count, 1);
    imgtest::ExpectPixels(mono.bitmap, Ref(two), 0);

    struct Case { const char* name; Bytes bytes; bool decodes; int32_t error; };
    std::vector<int> cut(codes.begin(), codes.begin() + 9);   // six pixels: the first row and a half
    const Case cases[] = {
        {"code loops on itself", HandGif(4, 3, {4, 6, 6, 6, 6, 5}), false, -4},
        {"code far above the next free", HandGif(4, 3, {4, 1, 7, 5}), false, -4},
        {"initial code size 12", HandGif(4, 3, codes, 12), false, -4},
        {"image of width 0", HandGif(0, 3, codes), false, -4},
        {"trailer before any image", Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, 0x3B}, false, -1},
        {"not a GIF", Bytes{'G', 'I', 'F', '8', '8', 'a', 4, 0, 3, 0, 0, 0, 0}, false, -4},
        {"data cut off", HandGif(4, 3, cut), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string gif = Save("bad.gif", c.bytes);
        KlImage image;
        KlLastError = 1;
        KlImageEffects* e = &none;
        ASSERT_EQ(image.Decode(gif.c_str(), 0, 0, 0, 0, e, nullptr), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(KlLastError, c.error);
            continue;
        }
        // The rows decoded before the cut are there, the rest is black.
        for (int x = 0; x < 4; ++x) {
            int rgb[3], want[3];
            imgtest::PixelRgb(image.bitmap, x, 0, rgb);
            imgtest::PixelRgb(good.bitmap, x, 0, want);
            EXPECT_EQ(memcmp(rgb, want, sizeof rgb), 0) << x;
            imgtest::PixelRgb(image.bitmap, x, 2, rgb);
            EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0) << x;
        }
    }
}

}  // namespace

namespace {

TEST_F(Gif, PackingAndSkippingAnImage) {
    // Two indexes a byte, the first high, an odd last one alone; eight bits a byte, the
    // first at the top, the last byte padded with zero bits.
    const uint8_t idx[] = {1, 2, 3, 0xF4, 5, 1, 0, 1, 1, 0xFE, 1};
    uint8_t four[6] = {}, one[2] = {};
    KlGifPack4(four, idx, 5);
    EXPECT_EQ(Bytes(four, four + 3), Bytes({0x12, 0x34, 0x50}));
    KlGifPack1(one, idx, 11);
    EXPECT_EQ(Bytes(one, one + 2), Bytes({0xAD, 0xA0}));   // 1 0 1 0 1 1 0 1 | 1 0 1

    // ImageMagick's two-frame animation: skipping the first image's data leaves the
    // stream at the second frame's blocks.
    std::string anim = Path("anim.gif");
    ASSERT_EQ(imgtest::Run("convert -size 9x7 xc:red xc:blue -loop 0 " + Quote(anim)), 0);
    Bytes a = imgtest::ReadFile(anim);
    size_t at = 13 + ((a[10] & 0x80) ? 3 * (2u << (a[10] & 7)) : 0);
    while (at < a.size() && a[at] == 0x21) {
        at += 2;
        while (at < a.size() && a[at]) at += a[at] + 1;
        ++at;
    }
    ASSERT_LT(at + 10, a.size());
    ASSERT_EQ(a[at], 0x2C);
    int w = a[at + 5] | a[at + 6] << 8, h = a[at + 7] | a[at + 8] << 8;
    at += 10 + ((a[at + 9] & 0x80) ? 3 * (2u << (a[at + 9] & 7)) : 0);
    KlMemoryInputStream s;
    ASSERT_TRUE(s.Init(a.data(), static_cast<long>(at), static_cast<long>(a.size())));
    EXPECT_EQ(KlGifSkipImage(&s, w, h), 1);
    int next = s.ReadByte();
    EXPECT_TRUE(next == 0x21 || next == 0x2C) << next;

    // Hand-made data: whole, ending early, and a code ahead of the table.
    Bytes whole = HandGif(3, 2, PlainCodes({1, 2, 3, 0, 1, 2}));
    struct Case { Bytes gif; int w, h, result; };
    const Case cases[] = {{whole, 3, 2, 1}, {whole, 3, 5, 0},
                          {HandGif(2, 2, {4, 1, 7, 5}), 2, 2, 0}};
    for (const Case& c : cases) {
        KlMemoryInputStream m;
        ASSERT_TRUE(m.Init(c.gif.data(), 35, static_cast<long>(c.gif.size())));
        EXPECT_EQ(KlGifSkipImage(&m, c.w, c.h), c.result) << c.w << "x" << c.h;
        if (c.result) EXPECT_EQ(m.ReadByte(), 0x3B);
    }
}

}  // namespace
