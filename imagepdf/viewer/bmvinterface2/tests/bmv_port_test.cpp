// Tests of the porting layer: stdio wrappers and their failure values, directory and
// attribute queries, the heap-size product, the monotonic tick, settings buffers, locale
// and code-page names, and ICU conversions checked against iconv.
#include "bmvinterface2/bmv_port.h"

#include <platform/clock.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string RunCommand(const std::string& command) { return testsupport::CommandOutput(command); }

TEST(BmvFile, WriteReportsCountTimesSizeAndZeroOnFailure) {
    testsupport::ScratchDir scratch;
    std::string dir = scratch.path();
    std::string path = dir + "/a.bin";
    FILE* f = BFopen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    const char data[12] = "hello world";
    // BFwrite takes the count before the size, BFread the size before the count. Here 3 items of 4
    // bytes report 12; the read below asks for 12 items of 1 byte and also reports 12, but as
    // items.
    EXPECT_EQ(BFwrite(data, 3, 4, f), 12);
    EXPECT_EQ(BFwrite(data, 0, 4, f), 0);         // nothing written counts as failure
    // Origins are the stdio values as plain numbers: 2 is the end, 0 the start. Going back to the
    // start is also needed before reading, since C requires a reposition or flush between a write
    // and a read on one stream.
    EXPECT_EQ(BFseek(f, 0, 2), 0);
    EXPECT_EQ(BFtell(f), 12);
    EXPECT_EQ(BFseek(f, 0, 0), 0);
    char back[12] = {};
    EXPECT_EQ(BFread(back, 1, 12, f), 12);
    EXPECT_EQ(memcmp(back, data, 12), 0);
    EXPECT_EQ(BFseek(f, -1, 0), -1);
    // 7 is no valid origin.
    EXPECT_EQ(BFseek(f, 0, 7), -1);
    EXPECT_EQ(BFclose(f), 0);

    // A device that refuses data: the flush after the write fails, and that is reported.
    FILE* full = BFopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without the flush, the 12 bytes would sit in the stream's buffer and the write would look
    // successful; the device reports itself full only when the data reaches it.
    EXPECT_EQ(BFwrite(data, 1, 12, full), 0);
    BFclose(full);
}

TEST(BmvFile, ExistsRemoveRenameAndDirectories) {
    testsupport::ScratchDir scratch;
    std::string dir = scratch.path();
    std::string a = dir + "/a", b = dir + "/b";
    EXPECT_EQ(BFileExist(a.c_str()), 0);
    FILE* f = BFopen(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    BFclose(f);
    EXPECT_EQ(BFileExist(a.c_str()), 1);
    EXPECT_EQ(BRename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(BFileExist(a.c_str()), 0);
    EXPECT_EQ(BRemove(b.c_str()), 0);
    // The first call removed the file, so the second has nothing to remove and must report it.
    EXPECT_NE(BRemove(b.c_str()), 0);

    std::string sub = dir + "/sub";
    EXPECT_EQ(BMakeDirectory(sub.c_str()), 1);
    EXPECT_EQ(BMakeDirectory(sub.c_str()), 1);    // already there
    // Reports success although the directory stays, as the stat below shows.
    EXPECT_EQ(BDeleteDirectory(sub.c_str()), 1);
    struct stat st;
    EXPECT_EQ(stat(sub.c_str(), &st), 0);          // deletion is not done on this platform
    // The name is free again after the rename to b, so a plain file can be made there. The path
    // then exists, yet BMakeDirectory must not take it for a directory.
    std::string blocked = a;                        // a plain file is not a directory
    f = BFopen(blocked.c_str(), "wb");
    BFclose(f);
    EXPECT_EQ(BMakeDirectory(blocked.c_str()), 0);
}

TEST(BmvFile, FileInfoAttributes) {
    testsupport::ScratchDir scratch;
    std::string dir = scratch.path();
    std::string ro = dir + "/ro";
    FILE* f = BFopen(ro.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    BFwrite("12345", 1, 5, f);
    BFclose(f);
    // Leaves the owner the read bit without the write bit, which is what adds 4 to the attributes.
    chmod(ro.c_str(), 0444);
    struct {
        std::string path;
        uint32_t attributes;
    } cases[] = {{dir, 2}, {ro, 4}};
    for (const auto& c : cases) {
        // 99 is none of the expected attributes, so an output left unwritten fails the comparison.
        uint32_t attr = 99, size = 0, mtime = 0;
        EXPECT_EQ(BGetFileInfoEx(c.path.c_str(), &attr, &size, &mtime), 1) << c.path;
        EXPECT_EQ(attr, c.attributes) << c.path;
    }
    uint32_t size = 0, mtime = 0;
    // The two queries report success in opposite ways: BGetFileInfo returns 0, BGetFileInfoEx
    // returns 1. The missing file below shows the same reversal for failure.
    EXPECT_EQ(BGetFileInfo(ro.c_str(), &size, &mtime), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_NE(mtime, 0u);
    EXPECT_EQ(BGetFileInfoEx((dir + "/none").c_str(), &size, &size, &size), 0);
    EXPECT_NE(BGetFileInfo((dir + "/none").c_str(), &size, &mtime), 0);
}

TEST(BmvFile, DevicePathsLandUnderDeviceRoot) {
    testsupport::ScratchDir scratch;
    std::string root = scratch.path();
    // Opening for writing creates the file but not its folder, so the mapped folder has to exist
    // first.
    ASSERT_EQ(mkdir((root + "/sdcard").c_str(), 0700), 0);
    setenv("DEVICE_ROOT", root.c_str(), 1);
    FILE* f = BFopen("/sdcard/x.txt", "wb");
    ASSERT_NE(f, nullptr);
    BFclose(f);
    EXPECT_EQ(BFileExist("/sdcard/x.txt"), 1);
    unsetenv("DEVICE_ROOT");
    struct stat st;
    // A plain stat does no mapping, so it proves where the file really went: "/sdcard/x.txt"
    // landed at root + "/sdcard/x.txt".
    EXPECT_EQ(stat((root + "/sdcard/x.txt").c_str(), &st), 0);
}

TEST(BmvMemory, HeapSizeIsComputedIn64Bits) {
    // The cases sit around the 32-bit limits: 2,047 MB is 2,146,435,072 bytes and still fits a
    // signed int, 2,048 MB is one byte past its maximum, and 4,096 MB is 2^32, which 32 bits would
    // cut to 0.
    struct {
        int megabytes;
        long long bytes;
    } cases[] = {{0, 0}, {1, 1048576}, {2047, 2047LL << 20}, {2048, 2048LL << 20},
                 {4096, 4096LL << 20}};
    for (const auto& c : cases) {
        impNativeSetHeapSize(c.megabytes);
        EXPECT_EQ(BGetAvailableMemSize(), c.bytes) << c.megabytes;
    }
}

TEST(BmvMemory, RefusedAllocationsReturnNull) {
    // The allocators share one counter: BMalloc takes it from 1 to 0, and from then on the other
    // two are refused as well.
    bmv::FailAllocationsAfterForTesting(1);
    void* first = BMalloc(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(BMallocEx(16), nullptr);
    EXPECT_EQ(BFileMapMalloc(16), nullptr);
    // Normal allocation is restored first, so the null for size 0 below comes from the size check
    // and not from the injected failure.
    bmv::FailAllocationsAfterForTesting(-1);
    EXPECT_EQ(BMalloc(0), nullptr);
    BFree(first);
    BFree(nullptr);
    BFreeEx(nullptr);
}

// Blocks of a megabyte and more start on a 2 MB boundary (huge pages), whatever their last
// part is rounded to; each must still hold every byte asked for (ASan sees an overrun), keep
// them through a realloc, and go back through the free of its own kind.
TEST(BmvMemory, LargeBlocksStartOnHugePagesAndHoldTheirBytes) {
    constexpr int kMB = 1 << 20;
    const struct {
        void* (*alloc)(int);
        void (*free)(void*);
    } kinds[] = {{BMalloc, BFree}, {BMallocEx, BFreeEx}, {BFileMapMalloc, BFileMapFree}};
    // These sizes cover both ways a last part is treated. 1 MB is the smallest block that
    // qualifies and is rounded up to 2 MB; 2 MB + 4,096 and 4 MB + 367 KB have a last part under
    // half a huge page and keep their size; 2 MB has no last part at all.
    for (int size : {kMB, kMB + 1, 2 * kMB - 1, 2 * kMB, 2 * kMB + 4096, 3 * kMB, 4 * kMB + 367 * 1024}) {
        for (const auto& kind : kinds) {
            auto* p = static_cast<unsigned char*>(kind.alloc(size));
            ASSERT_NE(p, nullptr) << size;
#if defined(__linux__)
            // Checked only before the realloc, which does not promise to keep this alignment.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2u << 20), 0u) << size;
#endif
            memset(p, 0x5A, static_cast<size_t>(size));
            // On success the old pointer is gone, so from here only q is used and freed.
            auto* q = static_cast<unsigned char*>(BRealloc(p, size + kMB));
            ASSERT_NE(q, nullptr) << size;
            EXPECT_EQ(q[0], 0x5A);
            EXPECT_EQ(q[size - 1], 0x5A);
            // Touches the last byte of the grown block, so a block that is too short shows up
            // under ASan.
            q[size + kMB - 1] = 1;
            kind.free(q);
        }
    }
}

TEST(BmvTime, ElapsedTimeIsMonotonicAcrossOldWrapPoints) {
    // Start just before the 512 s and 3,839 s points where a masked wall clock jumps back,
    // and before the 2^32 microsecond wrap of the counter itself.
    for (int64_t start_ms : {int64_t{0}, int64_t{511'000}, int64_t{3'838'500},
                             int64_t{4'294'966}}) {
        platform::ManualClock clock(start_ms);
        platform::SetClockForTesting(&clock);
        // For the last start the tick is 4,294,966,000, which is 1,296 short of 2^32. After 1,500
        // ms the counter reads 1,498,704, and the unsigned difference is still 1,500,000
        // microseconds, or 1,500 ms.
        uint32_t tick = BGetTickCount();
        clock.Advance(1500);
        EXPECT_EQ(BGetElapsedTime(tick), 1500u) << start_ms;
        // The clock lives only for this pass of the loop, so the pointer to it has to be withdrawn
        // before it is destroyed.
        platform::SetClockForTesting(nullptr);
    }
}

TEST(BmvTime, SystemTimeFillsTheOutputsGiven) {
    // Month and weekday start at -1 because 0 is a real answer for both (January, Sunday);
    // starting from 0 would hide an output that was never filled.
    int year = 0, month = -1, day = 0, weekday = -1;
    // The three nulls check that an output the caller does not want is skipped.
    ASSERT_NE(BGetSystemTime(&year, &month, &day, &weekday, nullptr, nullptr, nullptr), nullptr);
    EXPECT_GE(year, 2000);
    EXPECT_GE(month, 0);
    EXPECT_LE(month, 11);
    EXPECT_GE(day, 1);
    EXPECT_GE(weekday, 0);
}

TEST(BmvSettings, PathBuffersAreBounded) {
    // Settings last for the whole process, so the default is visible only while no earlier test
    // has set the path. The Java setter test, which changes it, therefore has to come later.
    EXPECT_STREQ(BGetTempPath(), "/mnt/sdcard/");
    std::string long_path(1100, 'p');
    bmv::SetTempPath(long_path.c_str());
    EXPECT_EQ(strlen(BGetTempPath()), 1023u);
    bmv::SetTempPath("/tmp/work");
    EXPECT_STREQ(BGetTempPath(), "/tmp/work");

    bmv::SetBookmarkFolder("/data/x/");
    EXPECT_STREQ(BGetBookmarkPath(), "/data/x/keluinfo.dat");
    std::string folder(1020, 'f');
    bmv::SetBookmarkFolder(folder.c_str());
    // 1,020 bytes of folder leave 3 of the 1,023 usable ones, so only the start of the file name
    // fits.
    EXPECT_EQ(std::string(BGetBookmarkPath()), folder + "kel");
    bmv::SetBookmarkFolder("");                  // nothing copied: no file name appended
    EXPECT_STREQ(BGetBookmarkPath(), "");
    EXPECT_STREQ(BGetClipboardDirectory(), "/sdcard/.clipboard");
    EXPECT_STREQ(BGetFontFilePath(), "/system/fonts/DroidSansFallback.ttf");
}

// The JNI setters read the string's UTF-8 bytes and release them.
const char* g_java_text;
int g_released;
const char* JNICALL FakeGetUtf(JNIEnv*, jstring, jboolean*) { return g_java_text; }
void JNICALL FakeReleaseUtf(JNIEnv*, jstring, const char*) { ++g_released; }

TEST(BmvSettings, JavaSettersCopyTheStringAndReleaseIt) {
    // Only the two entries set below can be called; the rest are null, so a setter that used
    // another JNI function would crash here.
    JNINativeInterface_ table{};
    table.GetStringUTFChars = FakeGetUtf;
    table.ReleaseStringUTFChars = FakeReleaseUtf;
    JNIEnv env{};
    env.functions = &table;
    // Any non-null value will do, because the fakes never look at the string they are given.
    jstring fake = reinterpret_cast<jstring>(&table);
    g_java_text = "/sdcard/tmp";
    impNativeSetTempPath(&env, fake);
    EXPECT_STREQ(BGetTempPath(), "/sdcard/tmp");
    impNativeSetBookMarkPath(&env, fake);
    EXPECT_STREQ(BGetBookmarkPath(), "/sdcard/tmpkeluinfo.dat");
    // One release for each of the two calls, so neither setter keeps the JVM's bytes.
    EXPECT_EQ(g_released, 2);
    // A null string is turned away before any JNI call, and the earlier path stays.
    impNativeSetTempPath(&env, nullptr);
    EXPECT_STREQ(BGetTempPath(), "/sdcard/tmp");
}

TEST(BmvLocale, CodePageNamesAndLocales) {
    struct {
        int code_page;
        const char* name;
    } names[] = {{850, "cp850"}, {936, "windows-936"}, {20866, "koi8-r"},
                 {38598, "ISO-8859-8-I"}, {51949, "EUC-KR"}, {65001, "UTF-8"},
                 {949, "windows-949"}, {12345, "windows-949"}};
    // 949 and 12345 are both missing from the table and get the same fallback name.
    for (const auto& c : names) EXPECT_STREQ(getCodePage(c.code_page), c.name) << c.code_page;

    // Still the initial converter, as no locale has been set up to this point.
    EXPECT_STREQ(getCodePage(0), "windows-949");
    // A repeated locale is ignored by the setter, so neighbouring rows differ and the first is not
    // the initial 0. Ending with 0 puts the starting locale and converter back. 51 and 0 reach
    // windows-949 by being out of range, 34 by a case of its own.
    struct {
        int locale;
        const char* converter;
    } locales[] = {{44, "cp932"}, {1, "EUC-KR"}, {14, "cp1251"}, {21, "cp1250"},
                   {30, "windows-950"}, {50, "cp1255"}, {5, "cp1252"}, {51, "windows-949"},
                   {34, "windows-949"}, {0, "windows-949"}};
    for (const auto& c : locales) {
        impNativeSetLocale(c.locale);
        EXPECT_EQ(BGetLocale(), c.locale);
        EXPECT_STREQ(getCodePage(0), c.converter) << c.locale;
    }
}

TEST(BmvHelpers, ColoursCaseAndLengths) {
    EXPECT_EQ(changeBGRColor(0x00123456), 0x00563412);
    // Compared unsigned because the 0xFF top byte makes the int negative.
    EXPECT_EQ(static_cast<uint32_t>(changeRGBColor(0x00123456)), 0xFF563412u);
    EXPECT_EQ(changeRGBColor(-1), 0);
    EXPECT_EQ(changeBGRColor(0), -1);
    EXPECT_EQ(changeBGRColor(0x7F000001), 0x00010000);     // top byte cleared
    EXPECT_EQ(toLower('A'), 'a');
    EXPECT_EQ(toLower('Z'), 'z');
    // '[' directly follows 'Z' in ASCII, so this checks the upper end of the range.
    EXPECT_EQ(toLower('['), '[');
    EXPECT_EQ(toLower(0xC4), 0xC4);
    // 0xAC00 is one UTF-16 unit though it takes three bytes in UTF-8, so the expected length is 3.
    const uint16_t text[] = {'a', 0xAC00, 'b', 0};
    EXPECT_EQ(u16len(text), 3);
    EXPECT_EQ(u16len(nullptr), 0);
    setOrientation(90);
    EXPECT_EQ(getOrientation(), 90);
    EXPECT_EQ(BGetFontDataAddress(), nullptr);
    EXPECT_EQ(BGetFontDataSize(), 0);
}

TEST(BmvCodePage, ConversionsAreEmptyWithoutIcu) {
    // The loaded library is shared by the whole process, so it is dropped first in case something
    // has loaded it.
    unloadUCNVlib();
    const uint16_t text[] = {'a', 'b', 0};
    // Filled with letters so that the empty string below proves a NUL was written.
    char out[8] = "xxxxxxx";
    EXPECT_EQ(BWideCharToMultiByte(65001, text, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    int status = 0;
    EXPECT_EQ(ucnv_open_4_2("UTF-8", &status), nullptr);
    ucnv_close_4_2(nullptr);
}

TEST(BmvCodePage, KoreanTextMatchesIconv) {
    ASSERT_EQ(loadUCNVlib(), 1);
    // Loading again while the library is already loaded also reports success.
    EXPECT_EQ(loadUCNVlib(), 1);
    // "한글 abc" in UTF-16
    const uint16_t text[] = {0xD55C, 0xAE00, ' ', 'a', 'b', 'c', 0};
    char out[32];
    int n = BWideCharToMultiByte(51949, text, 6, out, sizeof out);
    testsupport::ScratchDir scratch;
    std::string input = scratch.Path("utf8.txt");
    FILE* f = fopen(input.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The same text as UTF-8 bytes. The space after \x80 also ends that escape; a letter a to f
    // directly behind it would be read as another hex digit.
    fputs("\xed\x95\x9c\xea\xb8\x80 abc", f);
    fclose(f);
    // iconv gives a result that does not depend on ICU. The check below stops the test if the
    // command produced nothing.
    std::string expected = RunCommand("iconv -f UTF-8 -t EUC-KR " + input);
    ASSERT_FALSE(expected.empty());
    // Built from the returned count, so the count is tested along with the bytes: two for each of
    // the two syllables and four for " abc", 8 in all.
    EXPECT_EQ(std::string(out, n), expected);

    uint16_t back[16];
    int units = BMultiByteToWideChar(51949, out, n, back, 16);
    // Stops here on a wrong count, since the comparison below reads six units of `back`.
    ASSERT_EQ(units, 6);
    EXPECT_EQ(memcmp(back, text, 6 * sizeof(uint16_t)), 0);

    // A buffer too small: the count stays within the buffer, nothing is read past it.
    char small[4];
    // The full text needs 8 bytes and only 4 are offered.
    EXPECT_LE(BWideCharToMultiByte(51949, text, 6, small, sizeof small), 4);
    unloadUCNVlib();
}

TEST(BmvCodePage, ConfiguredLibraryNameIsUsed) {
    // Works only with no library loaded, which the unload at the end of the previous test
    // provides; otherwise the configured names would not be tried.
    setenv("IMAGEPDF_ICU_LIBRARY", "libnot-there.so.1", 1);
    EXPECT_EQ(loadUCNVlib(), 0);
    setenv("IMAGEPDF_ICU_LIBRARY", "libicuuc.so.72", 1);
    setenv("IMAGEPDF_ICU_SUFFIX", "_71", 1);
    EXPECT_EQ(loadUCNVlib(), 0);                 // no such suffix in ICU 72
    // With the suffix unset the default "_72" applies again, so the same library that just failed
    // now loads.
    unsetenv("IMAGEPDF_ICU_SUFFIX");
    EXPECT_EQ(loadUCNVlib(), 1);
    unloadUCNVlib();
    unsetenv("IMAGEPDF_ICU_LIBRARY");
}

}  // namespace
