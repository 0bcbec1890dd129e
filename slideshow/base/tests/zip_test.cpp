// Packed blocks: both forms round-trip through the writers and the reader, the writer
// picks the method by the size rule, and damaged or cut blocks are refused without
// reading past what the caller has.
#include <krv/krv_error.h>
#include <krv/krv_zip.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The five-letter cycle repeats 60 times in 300 bytes, so deflate gets far below the raw size and
// the compressed method pays off.
Bytes Compressible(int n) {
    Bytes b(n);
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>("slide"[i % 5]);
    return b;
}

// A fixed seed gives the same bytes on each run. The top byte of the generator is used because the
// low bits of a generator modulo 2^32 repeat after short periods and could compress.
Bytes Noise(int n) {
    Bytes b(n);
    uint32_t s = 7;
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((s = s * 1103515245u + 12345u) >> 24);
    return b;
}

// Returns what the writer left in a temporary file and passes its result code out through rc. The
// position after writing is taken as the block size, which is how a refused write shows up as an
// empty result.
Bytes FileBlock(const Bytes& data, int compress, int shortForm, int* rc) {
    FILE* f = std::tmpfile();
    *rc = Krv_ZipCompressBufToFile(f, data.data(), static_cast<int>(data.size()), compress, shortForm);
    long size = std::ftell(f);
    Bytes block(size > 0 ? size : 0);
    std::rewind(f);
    if (size > 0) {
        EXPECT_EQ(std::fread(block.data(), 1, size, f), static_cast<size_t>(size));
    }
    std::fclose(f);
    return block;
}

// Both outputs start at -1, so a test can see whether the reader set them. A null result from the
// reader comes back as an empty vector.
Bytes Unpack(const Bytes& block, int* length, int* occupied) {
    *length = *occupied = -1;
    unsigned char* data = Krv_ZipUncompressBufToBuf(block.data(), static_cast<int>(block.size()), length, occupied);
    Bytes out;
    if (data) out.assign(data, data + *length);
    std::free(data);
    return out;
}

TEST(PackedBlock, LongFormRoundTripsAndPicksTheMethod) {
    const struct {
        const char* name;
        Bytes data;
        int compress;
        int method;
    } cases[] = {
        {"stored", Compressible(300), 0, 0},
        {"compressed", Compressible(300), 1, 1},
        {"noise stays stored", Noise(300), 1, 0},
        {"one byte", Bytes{42}, 1, 0},
    };
    // Each case goes through both writers, and then the block is read back with foreign bytes
    // behind it.
    for (const auto& c : cases) {
        int bufLength = 0;
        unsigned char* buf = Krv_ZipCompressBufToBuf(&bufLength, c.data.data(), static_cast<int>(c.data.size()), c.compress);
        ASSERT_NE(buf, nullptr) << c.name;
        Bytes fromBuf(buf, buf + bufLength);
        std::free(buf);
        int rc = -1;
        Bytes fromFile = FileBlock(c.data, c.compress, 0, &rc);
        EXPECT_EQ(rc, 0) << c.name;
        EXPECT_EQ(fromFile, fromBuf) << c.name;  // both writers make the same block
        EXPECT_EQ(fromBuf[0], c.method) << c.name;
        // A stored block is one method byte, four length bytes and the raw data: 300 bytes give
        // 305, and one byte gives 6. The size of a compressed block depends on zlib, so it is
        // bounded below instead.
        int expectedSize = c.method == 0 ? 5 + static_cast<int>(c.data.size()) : bufLength;
        EXPECT_EQ(bufLength, expectedSize) << c.name;
        if (c.method == 1) {
            // Nine header bytes precede the stream, and four of them are the extra packed length.
            // Compression is chosen when the stream plus those four bytes is smaller than the raw
            // data.
            EXPECT_LT(bufLength - 9 + 4, static_cast<int>(c.data.size())) << c.name;
        }

        Bytes padded = fromBuf;
        padded.insert(padded.end(), {9, 9, 9});  // the next block follows
        int length, occupied;
        EXPECT_EQ(Unpack(padded, &length, &occupied), c.data) << c.name;
        EXPECT_EQ(length, static_cast<int>(c.data.size())) << c.name;
        // The occupied size must leave out the three padding bytes, since a caller uses it to step
        // to the next block.
        EXPECT_EQ(occupied, bufLength) << c.name;
    }
}

TEST(PackedBlock, ShortFormHoldsU16LengthsAndAStream) {
    Bytes data = Compressible(1000);
    int rc = -1;
    Bytes block = FileBlock(data, 1, 1, &rc);
    ASSERT_EQ(rc, 0);
    // Both lengths are stored low byte first, with no method byte before them. 1000 is 0x03E8, so
    // the block starts with E8 03, and the stream begins at offset 4.
    int length = block[0] | (block[1] << 8), packed = block[2] | (block[3] << 8);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(packed + 4, static_cast<int>(block.size()));
    Bytes out(length);
    unsigned long outLength = out.size();
    EXPECT_EQ(Krv_ZipUncompress(out.data(), &outLength, block.data() + 4, packed), Z_OK);
    EXPECT_EQ(out, data);

    // 65536 bytes do not fit the form's u16 length: refused, nothing written.
    Bytes big = Compressible(65536);
    Bytes none = FileBlock(big, 1, 1, &rc);
    EXPECT_EQ(rc, KRV_ERR_SECTION_IO);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(Krv_ZipCompressBufToFile(nullptr, data.data(), 10, 1, 0), KRV_ERR_FILE_OPEN);
}

// Builds the five bytes that open a long-form block: the method, then the length with its low byte
// first. Header(0, 10) gives 0, 10, 0, 0, 0.
Bytes Header(int method, uint32_t length) {
    Bytes b = {static_cast<unsigned char>(method)};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(length >> (8 * i)));
    return b;
}

// The block is put together by hand because the writer would have stored this data. The size rule
// binds the writer, not the reader.
TEST(PackedBlock, ReaderAcceptsAnUnprofitableCompressedBlock) {
    Bytes data = Noise(64);
    Bytes stream(compressBound(64));
    unsigned long packed = stream.size();
    ASSERT_EQ(Krv_ZipCompress(stream.data(), &packed, data.data(), data.size()), Z_OK);
    ASSERT_GE(packed + 4, data.size());  // never written this way, still read
    Bytes block = Header(1, 64);
    // The packed length follows the common header in the same byte order, so the stream starts at
    // offset 9.
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(packed >> (8 * i)));
    block.insert(block.end(), stream.begin(), stream.begin() + packed);
    int length, occupied;
    EXPECT_EQ(Unpack(block, &length, &occupied), data);
    EXPECT_EQ(occupied, static_cast<int>(packed) + 9);
}

TEST(PackedBlock, UnreadableBlocksAreRefused) {
    Bytes good;
    {
        int n = 0;
        Bytes data = Compressible(400);
        unsigned char* b = Krv_ZipCompressBufToBuf(&n, data.data(), 400, 1);
        good.assign(b, b + n);
        std::free(b);
    }
    // The edits below rely on the compressed layout, where the stream starts at offset 9.
    ASSERT_EQ(good[0], 1);
    Bytes corrupt = good;
    // Offset 12 is the fourth byte of the stream, past the two-byte zlib header, and flipping its
    // bits is certain to change it.
    corrupt[12] ^= 0xFF;
    Bytes wrongLength = good;
    // 400 is 0x0190, stored as 90 01 at offsets 1 and 2, so changing the low byte to 0x91 raises
    // the length by one.
    wrongLength[1] = 0x91;  // declares 401 bytes, inflates to 400
    Bytes cut = good;
    cut.pop_back();
    Bytes storedCut = Header(0, 10);
    // Nine data bytes stand where the header promises ten.
    storedCut.insert(storedCut.end(), 9, 'x');
    // Deflate expands by roughly a thousand to one at best, so a four-byte stream cannot yield the
    // two gigabytes declared here.
    Bytes bomb = Header(1, 0x7FFFFFFF);
    bomb.insert(bomb.end(), {4, 0, 0, 0, 1, 2, 3, 4});

    const struct {
        const char* name;
        Bytes block;
        int occupied;  // what the reader reports: -1 untouched, 5 for empty stored blocks
    } cases[] = {
        {"stored length 0", Header(0, 0), 5},
        {"stored length with top bit", Header(0, 0x80000001u), 5},
        {"unknown method", Header(2, 4), -1},
        {"header cut", Bytes{0, 1, 0}, -1},
        {"stored data cut", storedCut, -1},
        {"compressed stream cut", cut, -1},
        {"corrupt stream", corrupt, -1},
        {"length differs from the stream", wrongLength, -1},
        {"length no stream can give", bomb, -1},
    };
    for (const auto& c : cases) {
        int length, occupied;
        EXPECT_TRUE(Unpack(c.block, &length, &occupied).empty()) << c.name;
        // A refusal must leave the length untouched, even for the empty stored blocks that do
        // report their five occupied bytes.
        EXPECT_EQ(length, -1) << c.name;
        EXPECT_EQ(occupied, c.occupied) << c.name;
    }
}

}  // namespace
