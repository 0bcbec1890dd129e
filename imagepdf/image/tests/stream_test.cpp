// Input and output streams: ends and end-of-data, Match without moving, inflating
// windows (short data, data that is not zlib, seeks inside and past the window, rewind,
// whole-buffer and to-file inflation) and the growth of the memory output stream.
#include "image_support.h"

#include "klimage/kl_stream.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>

#include <zlib.h>

#include <cstring>

namespace {

using Streams = imgtest::Engine;

// compressBound gives the worst-case size. n goes in as the room available and comes back as the
// length used, so the vector is cut to the real stream.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    uLongf n = compressBound(in.size());
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, in.data(), in.size());
    out.resize(n);
    return out;
}

// i * 7 alone repeats every 256 bytes. Adding i / 256 shifts each block by one, so byte 0 is 0 but
// byte 256 is 1, and data served from the wrong block is noticed.
std::vector<uint8_t> Counting(int n) {
    std::vector<uint8_t> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return v;
}

TEST_F(Streams, MemoryStreamAtItsEnd) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    KlMemoryInputStream s;
    ASSERT_TRUE(s.Init(bytes, 0, 4));
    // The low byte comes first unless little_endian is cleared, as it is further down.
    EXPECT_EQ(s.ReadInt16(), 0x0201);
    // The second argument works as in fseek: 0 counts from the start, 1 from the current position,
    // 2 from the end.
    EXPECT_EQ(s.Seek(0, 2), 4);
    uint8_t out[4];
    EXPECT_EQ(s.Read(out, 4), 0);
    EXPECT_EQ(s.end_of_data, 1);
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.Seek(-10, 1), 0);     // clamped to the first byte
    EXPECT_EQ(s.Seek(3, 2), 0);       // a positive offset from the end is refused
    const uint8_t tail[2] = {3, 4};
    s.Seek(2, 0);
    EXPECT_EQ(s.Match(tail, 2), 1);
    EXPECT_EQ(s.Match(tail, 3), 0);   // bytes past the end count as a mismatch
    EXPECT_EQ(s.Tell(), 2);
    s.little_endian = 0;
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), 0x01020304);
    KlMemoryInputStream none;
    // Cleared first, so the -1 must come from this Init.
    KlLastError = 0;
    EXPECT_FALSE(none.Init(nullptr, 0, 4));
    EXPECT_EQ(KlLastError, -1);
}

TEST_F(Streams, FileStreamMatchLeavesThePosition) {
    std::string path = Path("f.bin");
    imgtest::WriteFile(path, {9, 8, 7, 6, 5});
    KlFile* f = KlFileOpen(path.c_str(), "rb");
    KlFileInputStream s;
    ASSERT_TRUE(s.Init(f, 1, 5));
    // Positions count from the start of the file, not from the stream's first byte: Tell begins at
    // 1 and the end is 5.
    EXPECT_EQ(s.Tell(), 1);
    const uint8_t want[2] = {8, 7};
    EXPECT_EQ(s.Match(want, 2), 1);
    EXPECT_EQ(s.Tell(), 1);
    EXPECT_EQ(s.ReadByte(), 8);
    EXPECT_EQ(s.Seek(0, 2), 5);
    EXPECT_EQ(s.ReadByte(), -1);
    KlFileClose(f);
    KlFileInputStream bad;
    KlLastError = 0;
    EXPECT_FALSE(bad.Init(nullptr, 0, 0));
    // A missing file gives -4, where missing memory gives -1.
    EXPECT_EQ(KlLastError, -4);
}

TEST_F(Streams, InflatingStreamsServeSeeksInsideTheWindow) {
    std::vector<uint8_t> plain = Counting(3000), packed = Deflate(plain);
    std::string path = Path("z.bin");
    imgtest::WriteFile(path, packed);
    KlFile* f = KlFileOpen(path.c_str(), "rb");
    KlInflateFileInputStream fs;
    ASSERT_TRUE(fs.Init(f, 0, static_cast<long>(packed.size()), true));
    KlInflateMemoryInputStream ms;
    ASSERT_TRUE(ms.Init(packed.data(), 0, static_cast<long>(packed.size()), false));
    // Both kinds go through the same steps by way of the base class, so they must agree on every
    // position and return value.
    for (KlInputStream* s : {static_cast<KlInputStream*>(&fs), static_cast<KlInputStream*>(&ms)}) {
        uint8_t head[100];
        ASSERT_EQ(s->Read(head, 100), 100);
        EXPECT_EQ(memcmp(head, plain.data(), 100), 0);
        // The readers go back to a header field and forward to the pixels.
        EXPECT_EQ(s->Seek(10, 0), 10);
        EXPECT_EQ(s->ReadByte(), plain[10]);
        EXPECT_EQ(s->Seek(2000, 0), 2000);
        // The two bytes are 0xB7 and 0xBE, which make a negative 16-bit number; without the cast
        // the expected value would be a positive int.
        EXPECT_EQ(s->ReadInt16(), static_cast<int16_t>(plain[2000] | plain[2001] << 8));
        EXPECT_EQ(s->Seek(5000, 0), 2002);   // past the inflated bytes: unchanged
        EXPECT_EQ(s->Match(head, 1), 0);
        // There is no plain memory behind an inflating stream to point at, so callers have to use
        // Read.
        EXPECT_EQ(s->GetData(), nullptr);
        std::vector<uint8_t> rest(2000);
        // The position is 2002 after the refused seek, which leaves 3000 - 2002 = 998 bytes.
        EXPECT_EQ(s->Read(rest.data(), 2000), 998);   // shorter than asked
        EXPECT_EQ(s->end_of_data, 1);
        // Rewinding must also work after the data has run out, and reading starts again at the
        // first plain byte.
        s->Rewind();
        EXPECT_EQ(s->ReadByte(), plain[0]);
    }
    EXPECT_EQ(fs.GetKind(), kKlStreamInflateFile);
    EXPECT_EQ(ms.GetKind(), kKlStreamInflateMemory);
    fs.Close();
    KlFileClose(f);
}

TEST_F(Streams, InflatingDataThatIsNotZlib) {
    std::vector<uint8_t> junk(64, 0x55);
    KlInflateMemoryInputStream s;
    ASSERT_TRUE(s.Init(junk.data(), 0, 64, true));   // zlib looks at nothing yet
    uint8_t out[8];
    // 0x55 cannot start a zlib stream, since its low four bits are not the method 8. The failure
    // shows only at the first read, and looks like an ordinary end of data.
    EXPECT_EQ(s.Read(out, 8), 0);
    EXPECT_EQ(s.end_of_data, 1);
}

TEST_F(Streams, InflateWholeToBufferAndFile) {
    std::vector<uint8_t> plain = Counting(200000), packed = Deflate(plain);
    KlInflateMemoryInputStream s;
    ASSERT_TRUE(s.Init(packed.data(), 0, static_cast<long>(packed.size()), true));
    uint8_t* out = nullptr;
    // The return value is the inflated length, and the buffer passes to the caller, who frees it
    // with KlHeapFree.
    ASSERT_EQ(s.InflateToBuffer(&out), 200000);
    EXPECT_EQ(memcmp(out, plain.data(), plain.size()), 0);
    KlHeapFree(out);
    std::string path = Path("out.bin");
    EXPECT_EQ(s.InflateToFile(path.c_str()), 0);   // close result
    // The stream was already inflated once above, so writing the file has to start over from the
    // first byte.
    EXPECT_EQ(imgtest::ReadFile(path), plain);
    // A path that cannot be opened gives 0 too, so this result does not show whether a file was
    // written.
    EXPECT_EQ(s.InflateToFile("/nonexistent-dir/x"), 0);
}

TEST_F(Streams, MemoryOutputGrowsAndDetachReportsTheFurthestByte) {
    KlMemoryOutputStream out;
    ASSERT_TRUE(out.Init(100, 0));
    // The 100 asked for is raised to a first block of 4,096.
    EXPECT_EQ(out.Capacity(), 4096);
    EXPECT_FALSE(out.Init(100, 0));   // a buffer is already held
    std::vector<uint8_t> big = Counting(200000);
    EXPECT_EQ(out.Write(big.data(), 200000), 200000);
    // 4,096 doubles to 65,536, then steps of 65,536
    EXPECT_EQ(out.Capacity(), 262144);
    // Going back to overwrite five bytes leaves the position at 15. Detach must still report the
    // 200,000 bytes written before, not the position.
    out.Seek(10, 0);
    out.Write(big.data(), 5);
    int size = 0;
    uint8_t* b = out.Detach(&size);
    EXPECT_EQ(size, 200000);
    EXPECT_EQ(memcmp(b + 10, big.data(), 5), 0);
    KlHeapFree(b);
}

TEST_F(Streams, FileOutputCountsFromItsStart) {
    std::string path = Path("o.bin");
    KlFile* f = KlFileOpen(path.c_str(), "wb+");
    KlFileWrite(f, "abc", 3);
    KlFileOutputStream out;
    // Three bytes are already in the file, so this stream's position 0 is file offset 3, and Tell
    // gives 2 after two bytes, not 5.
    ASSERT_TRUE(out.Init(f, 0));   // start = the current position
    EXPECT_EQ(out.Write("xy", 2), 2);
    EXPECT_EQ(out.Tell(), 2);
    EXPECT_EQ(out.Seek(0, 0), 0);
    KlFileClose(f);
    std::vector<uint8_t> want = {'a', 'b', 'c', 'x', 'y'};
    EXPECT_EQ(imgtest::ReadFile(path), want);
}

}  // namespace
