// Byte I/O: positions and reads through the database source (engine builds) and through
// plain streams (all builds), fixed-width numbers, short strings and the date stamp.
#include <gtest/gtest.h>
#include <mvtp/io.h>

#include <cstring>
#include <string>

#include "fixtures.h"

#if MVTP_READ_ENGINE_RECORD
#include "../src/engine_file.h"
#endif

namespace {

// One suite name per build, since both builds' cases run under one CTest.
#if MVTP_READ_ENGINE_RECORD
#define IO_SUITE MvtpByteIoEngine
#else
#define IO_SUITE MvtpByteIoStdio
#endif

// Each byte's value equals its offset, so a byte read back names the position it came from; this
// holds up to n = 256, where the values would wrap.
std::string Counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// A source over bytes: the engine's dictionary record in engine builds, a stream otherwise.
class Source {
public:
    // In engine builds the constructor fills one global record, so two live Sources would share it
    // and the first one destroyed would clear it for both. The stream is made from the member
    // copy, since the argument may be a temporary.
    explicit Source(const std::string &bytes) : bytes_(bytes) {
        stream_ = mvtp_test::MemoryStream(bytes_);
#if MVTP_READ_ENGINE_RECORD
        g_iorec_TagDict = {};
        g_iorec_TagDict.fp = stream_;
        g_iorec_TagDict.nSize = static_cast<int32_t>(bytes_.size());
#endif
    }
    // The record is cleared before the stream is closed, so the global does not keep a pointer to
    // a closed FILE.
    ~Source() {
#if MVTP_READ_ENGINE_RECORD
        g_iorec_TagDict = {};
#endif
        std::fclose(stream_);
    }
    FILE *file() const {
#if MVTP_READ_ENGINE_RECORD
        return MVTP_dbsource();
#else
        return stream_;
#endif
    }

private:
    std::string bytes_;
    FILE *stream_;
};

TEST(IO_SUITE, ReadsContinueWhereTheLastStoppedAndSeekRelative) {
    Source src(Counting(200));
    ASSERT_EQ(MVTP_fseek(src.file(), 100, 0), 1);
    unsigned char buf[8];
    // Two items of 4 take bytes 100 to 107, so the next byte is 108 and the position 109. Going
    // back 9 lands on 100 again, and after one more byte 200 - 101 = 99 remain.
    EXPECT_EQ(MVTP_fread(buf, 4, 2, src.file()), 2);
    EXPECT_EQ(buf[0], 100);
    EXPECT_EQ(MVTP_fread(buf, 1, 1, src.file()), 1);
    EXPECT_EQ(buf[0], 108);
    MVTP_fseek(src.file(), -9, 1);
    EXPECT_EQ(MVTP_fread(buf, 1, 1, src.file()), 1);
    EXPECT_EQ(buf[0], 100);
    EXPECT_EQ(MVTP_fremaining(src.file()), 99);
}

TEST(IO_SUITE, ShortReadAtTheEndCountsWholeItems) {
    Source src(Counting(10));
    MVTP_fseek(src.file(), 8, 0);
    int32_t v[4] = {};
    // Two bytes are left from offset 8, less than one 4-byte item, so the count is 0. They are
    // still consumed, as the zero remainder shows.
    EXPECT_EQ(MVTP_fread(v, 4, 4, src.file()), 0);
    EXPECT_EQ(MVTP_fremaining(src.file()), 0);
}

TEST(IO_SUITE, FgetsStopsAfterTheLineBreakAndResumesAtTheNextLine) {
    Source src("ab\ncd");
    char buf[64];
    EXPECT_STREQ(MVTP_fgets(buf, 64, src.file()), "ab\n");
    EXPECT_STREQ(MVTP_fgets(buf, 64, src.file()), "cd");
    // The end of the input gives an empty string, not a null pointer.
    EXPECT_STREQ(MVTP_fgets(buf, 64, src.file()), "");
}

TEST(IO_SUITE, IntReadSwapsEachValue) {
    // The length is passed because the literal holds zero bytes. Swapped, 00 00 00 01 reads as 1
    // and 02 00 00 00 as 0x02000000; unswapped, the second group is 2 on a little-endian machine.
    Source src(std::string("\x00\x00\x00\x01\x02\x00\x00\x00", 8));
    int32_t v[2];
    EXPECT_EQ(MVTP_int_read(src.file(), v, 2, 1), 2);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 0x02000000);
    MVTP_fseek(src.file(), 4, 0);
    EXPECT_EQ(MVTP_int_read(src.file(), v, 1, 0), 1);
    EXPECT_EQ(v[0], 2);
}

TEST(IO_SUITE, Char255RoundTrip) {
    char bytes[300];
    char *end = MVTP_char255_write("hello", -1, bytes);
    // The stored form is one length byte and the text without a terminator: 1 + 5 = 6 bytes for
    // "hello", which is also what the read returns.
    EXPECT_EQ(end - bytes, MVTP_char255_write_sz("hello", -1));
    std::string longer(300, 'x');
    end = MVTP_char255_write(longer.c_str(), 300, end);  // the length byte says at most 255
    Source src(std::string(bytes, end));
    // Room for the longest string, 255 characters, and the terminator that the read adds.
    char buf[256];
    int len = 0;
    EXPECT_EQ(MVTP_char255_read(src.file(), buf, &len), 6);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(MVTP_char255_read(src.file(), buf, &len), 256);
    EXPECT_EQ(len, 255);
}

#if MVTP_READ_ENGINE_RECORD
TEST(IO_SUITE, DatabaseSourceKeepsItsPositionInTheRecord) {
    Source src(Counting(50));
    MVTP_fseek(src.file(), 20, 0);
    EXPECT_EQ(g_iorec_TagDict.nPos, 20);
    char c;
    MVTP_fread(&c, 1, 1, src.file());
    EXPECT_EQ(g_iorec_TagDict.nPos, 21);
    testing::internal::CaptureStdout();
    // Origin 2 is not supported here: the call prints a message with its own name and leaves the
    // position at 21.
    MVTP_fseek(src.file(), 5, 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("MVTP_fseek"), std::string::npos);
    EXPECT_EQ(g_iorec_TagDict.nPos, 21);
}

TEST(IO_SUITE, OtherStreamsAreReadDirectlyInEngineBuilds) {
    Source db(Counting(50));
    std::string other = "xyz";
    FILE *f = mvtp_test::MemoryStream(other);
    char buf[4] = {};
    EXPECT_EQ(MVTP_fread(buf, 1, 3, f), 3);
    EXPECT_STREQ(buf, "xyz");
    // The record is live, yet its position has not moved, so a stream other than its own bypasses
    // it.
    EXPECT_EQ(g_iorec_TagDict.nPos, 0);
    std::fclose(f);
}
#endif

TEST(IO_SUITE, NullSourceReadsNothing) {
    char buf[4];
    EXPECT_EQ(MVTP_fread(buf, 1, 4, nullptr), 0);
    EXPECT_EQ(MVTP_fseek(nullptr, 0, 0), 0);
    EXPECT_EQ(MVTP_fremaining(nullptr), 0);
}

TEST(IO_SUITE, FixedWidthNumbers) {
    char b[4];
    EXPECT_EQ(MVTP_write_bytes(b, 0x1234, 2), b + 2);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x34);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0x12);
    EXPECT_EQ(MVTP_read_bytes(b, 2), 0x1234u);
    // Three is not a supported width: the read gives 0, while the write and the swap return null.
    // For the same reason 65536, which needs three bytes, is given a width of 4.
    EXPECT_EQ(MVTP_read_bytes(b, 3), 0u);
    EXPECT_EQ(MVTP_write_bytes(b, 1, 3), nullptr);
    EXPECT_EQ(MVTP_nobytes(255), 1);
    EXPECT_EQ(MVTP_nobytes(256), 2);
    EXPECT_EQ(MVTP_nobytes(65535), 2);
    EXPECT_EQ(MVTP_nobytes(65536), 4);
    MVTP_write_bytes(b, 0x01020304, 4);
    // The low byte is stored first, so 0x01020304 lies as 04 03 02 01; reversed in place, it reads
    // back as 0x04030201.
    EXPECT_EQ(MVTP_swap_bytes(b, 4), b + 4);
    EXPECT_EQ(MVTP_read_bytes(b, 4), 0x04030201u);
    EXPECT_EQ(MVTP_swap_bytes(b, 3), nullptr);
    int32_t v[2] = {1, 2};
    char out[8];
    int swap = 1;
    // With the swap flag set, 1 is written high byte first as 00 00 00 01, which puts the 1 in
    // out[3].
    EXPECT_EQ(MVTP_int_write(v, out, 2, &swap), out + 8);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(MVTP_int_write(v, out, 0, nullptr), out);
}

TEST(IO_SUITE, DateStampIsCutToTheBuffer) {
    char stamp[8];
    // The result is 14 although 7 characters and the terminator are all that is stored, so it must
    // not be used as the length of the text in the buffer.
    EXPECT_EQ(MVTP_date(stamp, 8), 14);
    EXPECT_EQ(std::strlen(stamp), 7u);
    EXPECT_EQ(MVTP_date(nullptr, 8), 0);
    EXPECT_EQ(MVTP_date(stamp, 0), 0);
}

TEST(IO_SUITE, FileHelpers) {
    std::string path = mvtp_test::TempPath("mvtp_io_file");
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs("0123456789", f);
    std::fclose(f);
    EXPECT_EQ(MVTP_fileexists(path.c_str()), 1);
    EXPECT_EQ(MVTP_fileexists((path + ".missing").c_str()), 0);
    f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 3, SEEK_SET);
    EXPECT_EQ(MVTP_filesize(f), 10);
    // Measuring the size leaves the stream at its start, not at the 3 it had before; a caller that
    // needs its position must save it.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    MVTP_fixedbuf *b = MVTP_fixedbuf_frombytes("abc", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 3);
    EXPECT_EQ(std::memcmp(b->buf, "abc", 3), 0);
    MVTP_fixedbuf_delete(b);
    MVTP_fixedbuf_delete(nullptr);
}

}  // namespace
