// Type detection: every kind by its magic bytes (in the order that settles overlaps),
// the zlib-wrapped kinds through the inflating stream, WBMP sizes, and the extension
// fallback.
#include "image_support.h"

#include "klimage/kl_image_type.h"
#include "klimage/kl_stream.h"

#include <zlib.h>

#include <cstring>

namespace {

using Detection = imgtest::Engine;

// The list is padded with zeros up to size, so every field a test does not name reads as 0. A list
// longer than size is kept whole.
std::vector<uint8_t> Bytes(std::initializer_list<int> list, size_t size = 108) {
    std::vector<uint8_t> v(std::max(size, list.size()), 0);
    size_t i = 0;
    for (int b : list) v[i++] = static_cast<uint8_t>(b);
    return v;
}

// Stores the low byte first whatever the host's byte order, as the Windows formats expect.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Two marks make an EMF here: record type 1 at the start and the signature at offset 40, stored as
// the bytes of " EMF".
std::vector<uint8_t> Emf() {
    std::vector<uint8_t> v = Bytes({1, 0, 0, 0, 0x6C});
    Put32(v, 40, 0x464D4520);
    return v;
}
// Read as 16-bit words this is type 1, a header of 9 words and version 0x0300, followed by a size
// that is not zero. The size matters: the same header without it is expected to be unknown.
std::vector<uint8_t> PlainWmf() { return Bytes({1, 0, 9, 0, 0, 3, 0x40, 0, 0, 0}); }
std::vector<uint8_t> PlaceableWmf() { return Bytes({0xD7, 0xCD, 0xC6, 0x9A}); }
std::vector<uint8_t> Bmp() { return Bytes({'B', 'M', 0x36, 0x10}); }
std::vector<uint8_t> InfoDib() { return Bytes({40, 0, 0, 0, 8}); }
// A 12-byte core header has 16-bit fields: 4 x 4 pixels, one plane, and the depth at offset 10.
// The depth decides the result, as 24 is accepted and 16 is not.
std::vector<uint8_t> CoreDib(int bits) { return Bytes({12, 0, 0, 0, 4, 0, 4, 0, 1, 0, bits, 0}); }

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& plain) {
    uLongf n = compressBound(plain.size());
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, plain.data(), plain.size());
    out.resize(n);
    return out;
}

// A negative total stands for the size of the buffer. The total is passed apart from the data
// because the WBMP test compares its header with the length of the whole file.
int32_t Detect(const std::vector<uint8_t>& v, int64_t total = -1) {
    return KlImageTypeFromData(v.data(), static_cast<int>(v.size()), total < 0 ? static_cast<int64_t>(v.size()) : total);
}

TEST_F(Detection, EveryKindByItsMagic) {
    struct Case { const char* what; std::vector<uint8_t> bytes; int32_t type; };
    // A block of zeros also starts like a WBMP, with type 0 and header 0, but its width and height
    // are 0, so it must stay unknown.
    std::vector<uint8_t> pad(300, 0);
    const Case cases[] = {
        {"jpeg", Bytes({0xFF, 0xD8, 0xFF, 0xE0}), kKlTypeJpeg},
        {"gif87", Bytes({'G', 'I', 'F', '8', '7', 'a'}), kKlTypeGif},
        {"gif89", Bytes({'G', 'I', 'F', '8', '9', 'a'}), kKlTypeGif},
        {"gif90 is nothing", Bytes({'G', 'I', 'F', '9', '0', 'a'}), kKlTypeUnknown},
        {"png", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), kKlTypePng},
        {"bmp", Bmp(), kKlTypeBmp},
        {"dib info header", InfoDib(), kKlTypeDib},
        {"dib core 24", CoreDib(24), kKlTypeDib},
        {"dib core 16 falls through", CoreDib(16), kKlTypeUnknown},
        {"wmf placeable", PlaceableWmf(), kKlTypeWmf},
        {"wmf plain", PlainWmf(), kKlTypeWmf},
        {"wmf plain without size", Bytes({1, 0, 9, 0, 0, 3}), kKlTypeUnknown},
        {"emf", Emf(), kKlTypeEmf},
        {"tiff big-endian", Bytes({'M', 'M', 0, 42}), kKlTypeTiff},
        {"tiff little-endian", Bytes({'I', 'I', 42, 0}), kKlTypeTiff},
        {"pcx 0", Bytes({0x0A, 0, 1}), kKlTypePcx},
        {"pcx 5", Bytes({0x0A, 5, 1}), kKlTypePcx},
        {"pcx 1 refused", Bytes({0x0A, 1, 1}), kKlTypeUnknown},
        {"pcx 6 refused", Bytes({0x0A, 6, 1}), kKlTypeUnknown},
        {"zlib bmp", Zlib([] { auto v = Bmp(); v.resize(200); return v; }()), kKlTypeZBmp},
        {"zlib dib", Zlib([] { auto v = InfoDib(); v.resize(200); return v; }()), kKlTypeZDib},
        {"zlib core dib", Zlib([] { auto v = CoreDib(8); v.resize(200); return v; }()), kKlTypeZDib},
        {"zlib emf", Zlib([] { auto v = Emf(); v.resize(200); return v; }()), kKlTypeZEmf},
        {"zlib wmf", Zlib([] { auto v = PlaceableWmf(); v.resize(200); return v; }()), kKlTypeZWmf},
        {"zlib plain wmf without size", Zlib([] { auto v = Bytes({2, 0, 9, 0, 0, 1}); v.resize(200); return v; }()), kKlTypeZWmf},
        {"zlib too short", Zlib(std::vector<uint8_t>(100, 'B')), kKlTypeUnknown},
        {"zeros", pad, kKlTypeUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.type) << c.what;
}

TEST_F(Detection, OverlapsAndShortInput) {
    // "BM" that also reads as a plain metafile header stays a BMP.
    std::vector<uint8_t> bm = Bytes({'B', 'M', 9, 0, 0, 1, 5, 0});
    // As a metafile these bytes would give a header of 9 words, version 0x0100 and size 5, so only
    // testing for BMP first settles it.
    EXPECT_EQ(Detect(bm), kKlTypeBmp);
    // EMF signature inside a BMP header: BMP wins; in zlib form EMF is tested first.
    std::vector<uint8_t> both = Bmp();
    Put32(both, 40, 0x464D4520);
    EXPECT_EQ(Detect(both), kKlTypeBmp);
    both.resize(200);
    // The same bytes get a different answer once wrapped, so the order of the tests in each path
    // is part of the behaviour and must not be changed alone.
    EXPECT_EQ(Detect(Zlib(both)), kKlTypeZEmf);
    const uint8_t jpeg3[3] = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(KlImageTypeFromData(jpeg3, 3, 3), kKlTypeUnknown);   // total below 4
    // Only the stated total differs from the line above; three bytes of data are enough for a
    // JPEG.
    EXPECT_EQ(KlImageTypeFromData(jpeg3, 3, 4), kKlTypeJpeg);
    // With a length of 0 the pointer must not be read, even though the total claims 100 bytes.
    EXPECT_EQ(KlImageTypeFromData(nullptr, 0, 100), kKlTypeUnknown);
}

TEST_F(Detection, WbmpHeaderMustMatchTheTotalSize) {
    // type 0, header 0, width 16, height 4: 6 + 4 x 2 - 2 = 12 bytes
    std::vector<uint8_t> w = Bytes({0, 0, 16, 4, 0xAA, 0x55}, 12);
    // Four one-byte fields and 4 rows of 16 / 8 = 2 bytes make 12.
    EXPECT_EQ(Detect(w, 12), kKlTypeWbmp);
    // One byte too many is refused. The two leading zeros are common in other files, so the exact
    // size is what confirms the format.
    EXPECT_EQ(Detect(w, 13), kKlTypeUnknown);
    // width 200 takes two bytes (0x81 0x48): 6 + 3 x 25 - 1 (h < 128) = 80
    std::vector<uint8_t> wide = Bytes({0, 0, 0x81, 0x48, 3}, 80);
    // Each byte carries seven bits and a continuation flag: 1 x 128 + 72 = 200. A row takes 25
    // bytes, and 5 header bytes plus 3 x 25 make 80.
    EXPECT_EQ(Detect(wide, 80), kKlTypeWbmp);
    std::vector<uint8_t> huge = Bytes({0, 0, 0xA0, 0x01, 3}, 80);   // width 4097 > 4096
    // The total, 6 + 1539 - 1 = 1544, is exactly right for this header, so the refusal can come
    // only from the width limit.
    EXPECT_FALSE(KlWbmpDetect(huge.data(), 80, 6 + 3 * 513 - 1));
    KlMemoryInputStream s;
    // Every byte has its continuation flag set, so the number never ends by itself and the reader
    // has to stop on its own, leaving the sixth byte unread.
    const uint8_t run[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    s.Init(run, 0, 6);
    KlWbmpReadInt(&s);   // a malformed run ends within five bytes
    EXPECT_EQ(s.Tell(), 5);
}

TEST_F(Detection, ExtensionFallback) {
    struct Case { const char* path; int32_t type; };
    const Case cases[] = {
        {"a.jpg", 1}, {"A.JPEG", 1}, {"x/y.Bmp", 4}, {"p.gif", 2}, {"p.png", 3}, {"m.wmf", 10},
        {"m.emf", 11}, {"t.tif", 9}, {"t.TIFF", 9}, {"w.wbmp", 7}, {"c.pcx", 6},
        {"photo.jpg.txt", 0}, {"noext", 0}, {"a.jpgextralong", 1}, {"a.xjpg", 0}, {"", 0},
    };
    // Case is ignored and only the last extension counts, so photo.jpg.txt is unknown. The match
    // is on how the extension begins: jpgextralong passes as jpg, while xjpg does not.
    for (const Case& c : cases) EXPECT_EQ(KlImageTypeFromExtension(c.path), c.type) << c.path;
    // The test creates no such file, so there are no bytes to examine and the extension decides.
    EXPECT_EQ(KlImageTypeFromPath("q.png"), 3);
}

}  // namespace
