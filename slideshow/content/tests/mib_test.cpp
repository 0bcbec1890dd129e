// The "@MIB" bundle: sizes and layout of what it writes (entries checked by inflating
// them with Python's zlib), reading back from file and memory, and refusals of damaged
// bytes without reading past them.
#include <content/krv_mib.h>
#include <krv/krv_error.h>

#include "peers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using contenttest::Bytes;
using contenttest::Le32;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fixed seed makes the bytes the same on every run. The generator relies on 32-bit wraparound
// and takes the top byte of each step, which gives data that deflate cannot shrink.
Bytes Noise(size_t n) {
    Bytes b(n);
    uint32_t x = 12345;
    for (auto& v : b) v = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    return b;
}

// The 49 bytes are a 4-byte tag length, the 4-byte tag, the total size, the version length, 21
// version bytes, the title length, and two integers after the title, the last being the entry
// count. The title "trip" therefore gives 53.
TEST(MibTest, EmptyBundleIs49PlusTitleBytesAndReadsBackEmpty) {
    ScratchDir dir;
    // 255 characters is the longest title that still leaves room for a terminator in a 256-byte
    // field.
    for (const std::string& title : {std::string(), std::string("trip"), std::string(255, 't')}) {
        CKrvMib mib(title.c_str(), 7);
        ASSERT_EQ(mib.Encode(dir.Path("b.mib").c_str()), 0);
        Bytes file = ReadFile(dir.Path("b.mib"));
        ASSERT_EQ(file.size(), 49 + title.size());
        EXPECT_EQ(Le32(file, 8), static_cast<int>(file.size()));
        EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 37), "2.0.0.355.08VOV110819");

        CKrvMib back;
        ASSERT_EQ(back.Decode(dir.Path("b.mib").c_str()), 0);
        EXPECT_EQ(back.GetCount(), 0);
        EXPECT_EQ(back.GetTitle(), title);
        EXPECT_EQ(back.GetRevision(), 7);
        EXPECT_EQ(back.GetTotalSize(), static_cast<int>(file.size()));
    }
}

// Checks the packed bytes with an independent inflater before reading them back through the class,
// so a matching mistake in its writer and reader cannot hide.
TEST(MibTest, EntriesArePackedOneByOneAndInflateWithPythonZlib) {
    ScratchDir dir;
    const Bytes text = Text(std::string(3000, 'a') + "end of a very repetitive file");
    const Bytes noise = Noise(700);
    ASSERT_TRUE(WriteFile(dir.Path("notes.txt"), text));
    ASSERT_TRUE(WriteFile(dir.Path("noise.bin"), noise));

    CKrvMib mib("pack", 1);
    // A successful SetContent returns the index of the new entry, hence 0 and then 1.
    EXPECT_EQ(mib.SetContent(dir.Path("notes.txt").c_str()), 0);
    EXPECT_EQ(mib.SetContent(dir.Path("noise.bin").c_str()), 1);
    ASSERT_EQ(mib.Encode(dir.Path("b.mib").c_str()), 0);
    Bytes file = ReadFile(dir.Path("b.mib"));

    // Walk the entries by the layout.
    size_t at = 16 + 21 + 4 + 4 + 4 + 4;
    ASSERT_EQ(Le32(file, at - 4), 2);
    struct Want {
        const char* name;
        const Bytes* bytes;
        int method;
    };
    // An entry is a name length, the name without its directory, a method byte and the unpacked
    // length. Method 1 adds a packed length before the data, so data starts 9 bytes after the
    // method byte instead of 5. The repetitive text is expected to be deflated and the noise
    // stored as it is.
    for (Want want : {Want{"notes.txt", &text, 1}, Want{"noise.bin", &noise, 0}}) {
        int nameLength = Le32(file, at);
        EXPECT_EQ(std::string(file.begin() + at + 4, file.begin() + at + 4 + nameLength), want.name);
        at += 4 + nameLength;
        // The method decides how far to advance, so a mismatch has to stop the test here.
        ASSERT_EQ(file.at(at), want.method) << want.name;
        int length = Le32(file, at + 1);
        EXPECT_EQ(length, static_cast<int>(want.bytes->size()));
        if (want.method == 1) {
            int packed = Le32(file, at + 5);
            EXPECT_EQ(contenttest::PythonInflate(Bytes(file.begin() + at + 9, file.begin() + at + 9 + packed)), *want.bytes);
            at += 9 + packed;
        } else {
            EXPECT_EQ(Bytes(file.begin() + at + 5, file.begin() + at + 5 + length), *want.bytes);
            at += 5 + length;
        }
    }
    // The walk must end exactly at the end of the file, which rules out trailing bytes.
    EXPECT_EQ(at, file.size());

    CKrvMib back;
    ASSERT_EQ(back.Decode(file.data(), static_cast<int>(file.size())), 0);
    ASSERT_EQ(back.GetCount(), 2);
    char* name = nullptr;
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(back.GetContent(1, &name, &length, &bytes), 0);
    EXPECT_STREQ(name, "noise.bin");
    EXPECT_EQ(Bytes(bytes, bytes + length), noise);
    // Valid indexes run from 0 to count - 1, so with two entries 2 is already refused.
    EXPECT_EQ(back.GetContent(2, &name, &length, &bytes), KRV_ERR_BUNDLE_INDEX);
    EXPECT_EQ(back.GetContent(-1, &name, &length, &bytes), KRV_ERR_BUNDLE_INDEX);
}

TEST(MibTest, FilesThatCannotBecomeEntriesAddNothing) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile(dir.Path("empty"), Bytes()));
    CKrvMib mib;
    EXPECT_EQ(mib.SetContent(dir.Path("missing").c_str()), KRV_ERR_FILE_OPEN);
    EXPECT_EQ(mib.SetContent(dir.Path("empty").c_str()), KRV_ERR_FILE_READ);
    EXPECT_EQ(mib.SetContent(dir.path().c_str()), KRV_ERR_FILE_READ);  // a directory
    // No such file exists either, yet the expected code is the name error and not the open error.
    EXPECT_EQ(mib.SetContent(std::string(1100, 'x').c_str()), KRV_ERR_NAME);
    EXPECT_EQ(mib.GetCount(), 0);
    // A write that cannot be done leaves the old bundle in place.
    EXPECT_EQ(mib.Encode(dir.Path("no/such/dir/b.mib").c_str()), KRV_ERR_FILE_OPEN);
}

TEST(MibTest, DamagedBytesAreRefusedWithinTheBuffer) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile(dir.Path("a.txt"), Text(std::string(500, 'q'))));
    CKrvMib mib("t", 0);
    ASSERT_EQ(mib.SetContent(dir.Path("a.txt").c_str()), 0);
    int length = 0;
    unsigned char* raw = mib.EncodeToBuffer(&length);
    ASSERT_NE(raw, nullptr);
    // Copied before the free, because the buffer from EncodeToBuffer belongs to the caller and is
    // released with free.
    const Bytes good(raw, raw + length);
    free(raw);

    // Takes the bytes by value, so good stays intact for the next case and calls can be nested.
    auto Patch32 = [](Bytes b, size_t at, int v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // Offset 37, where the title length sits. The title "t" takes one byte and another integer
    // follows it, so the entry count is at 37 + 4 + 1 + 4 = 46.
    const size_t titleAt = 16 + 21;
    struct Case {
        const char* what;
        Bytes bytes;
        int size;  // -1: the bytes' own size
        int code;
    };
    // One extra byte makes the size stored at offset 8 disagree with the buffer length.
    Bytes longer = good;
    longer.push_back(0);
    // Each case damages one thing and leaves the rest consistent, so the code shows which check
    // refused it. The cut entry also has its size field lowered by 3, or the size check would
    // answer first. The undamaged bundle at the end shows that the starting bytes are accepted.
    const Case cases[] = {
        {"tag", Patch32(good, 4, 0x4249443e), -1, KRV_ERR_TAG},
        {"tag length past the end", Patch32(good, 0, 1 << 20), -1, KRV_ERR_TAG},
        {"size field", longer, -1, KRV_ERR_FILE_READ},
        {"version length past the end", Patch32(good, 12, 1 << 30), -1, KRV_ERR_NEGATIVE_LENGTH},
        {"negative title length", Patch32(good, titleAt, -5), -1, KRV_ERR_NEGATIVE_LENGTH},
        {"entry cut short", Patch32(Bytes(good.begin(), good.end() - 3), 8, length - 3), -1, KRV_ERR_SECTION_IO},
        {"more entries than bytes", Patch32(good, titleAt + 4 + 1 + 4, 3), -1, KRV_ERR_NEGATIVE_LENGTH},
        {"well formed", good, -1, 0},
    };
    for (const Case& c : cases) {
        CKrvMib back;
        Bytes bytes = c.bytes;
        int size = c.size < 0 ? static_cast<int>(bytes.size()) : c.size;
        EXPECT_EQ(back.ReadData(bytes.data(), size), c.code) << c.what;
    }
    // A title that would overrun the 256-byte field, in a bundle otherwise well formed.
    CKrvMib longTitle(std::string(255, 'x').c_str(), 0);
    // This also replaces length, which from here on is 49 + 255 = 304.
    raw = longTitle.EncodeToBuffer(&length);
    Bytes big(raw, raw + length);
    free(raw);
    big.insert(big.begin() + titleAt + 4, 'y');
    // With the inserted 'y' the title is 256 bytes long, and both its length and the total size
    // (305) are updated to match. Only the title limit is left to refuse the bundle.
    big = Patch32(Patch32(big, titleAt, 256), 8, length + 1);
    CKrvMib back;
    EXPECT_EQ(back.ReadData(big.data(), static_cast<int>(big.size())), KRV_ERR_NAME);
    EXPECT_EQ(back.ReadData(nullptr, 0), KRV_ERR_MEMORY);
}

}  // namespace
