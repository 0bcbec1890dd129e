// Result-code classes and the shared helpers: BMP header fields, media-type sniffing
// (also on inputs shorter than a magic), little-endian writers and path names.
#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/time.h>

#include "fixtures.h"

namespace {

TEST(ErrorString, ClassesByThousands) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {-1000, "FILE_ERROR"},          {-1999, "FILE_ERROR"},          {-2005, "FORMAT_ERROR"},
        {-3005, "CLIP_ERROR"},          {-4001, "EFFECT_ERROR"},        {-4100, "EFFECT_SCREEN_ERROR"},
        {-4299, "EFFECT_TRANS_ERROR"},  {-4301, "EFFECT_TEXT_ERROR"},   {-4450, "EFFECT_FRAME_ERROR"},
        {-4500, "EFFECT_STICKER_ERROR"}, {-4999, "EFFECT_STICKER_ERROR"}, {-5011, "GRAPHIC_ERROR"},
        {-6001, "RENDER_ERROR"},        {-7001, "MEMORY_ERROR"},        {-8000, "UNKNOWN_ERROR"},
        {-999, "UNKNOWN_ERROR"},        {0, "UNKNOWN_ERROR"},           {5, "UNKNOWN_ERROR"},
    };
    for (const auto& c : cases) EXPECT_STREQ(KRV_GetErrorString(c.code), c.name) << c.code;
}

TEST(MediaType, SniffedByLeadingBytes) {
    const struct {
        std::string bytes;
        const char* type;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
        {"\xFF\xFB\x90", "audio/MP3"},
        {"\xFF", "audio/MP3"},  // one byte is enough for this test, not for JPEG's
        {"ID3", "audio/MP3"},
        {"MMMD", "Yamaha_SMAF"},
        {std::string("\x00\x00\x00\x18\x66\x74\x79\x70", 8), "video/MPEG4"},
        {std::string("\x00\x42", 2), "video/MPEG4"},
        {"RIFF", nullptr},
        {"\x89PN", nullptr},  // a PNG magic cut short is no PNG
        {"MMM", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = Util_CheckMediaType(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                              static_cast<int>(c.bytes.size()));
        if (c.type == nullptr)
            EXPECT_EQ(got, nullptr) << c.bytes;
        else
            EXPECT_STREQ(got, c.type) << c.bytes;
    }
    EXPECT_EQ(Util_CheckMediaType(nullptr, 4), nullptr);
    EXPECT_EQ(Util_CheckMediaType(reinterpret_cast<const unsigned char*>("\xFF\xD8"), -1), nullptr);
}

uint32_t LE32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

TEST(BitmapHeader, FieldsOfA320x240Picture) {
    unsigned char h[54];
    std::memset(h, 0xAA, sizeof h);
    EXPECT_EQ(Util_CreateBitmapHeader(h, 320, 240), 54);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(LE32(h + 2), 307254u);
    EXPECT_EQ(LE32(h + 6), 0u);
    EXPECT_EQ(LE32(h + 10), 54u);
    EXPECT_EQ(LE32(h + 14), 40u);
    EXPECT_EQ(LE32(h + 18), 320u);
    EXPECT_EQ(LE32(h + 22), 240u);  // positive: bottom-up rows
    EXPECT_EQ(h[26] | (h[27] << 8), 1);
    EXPECT_EQ(h[28] | (h[29] << 8), 32);
    for (int i = 30; i < 54; ++i) EXPECT_EQ(h[i], 0) << i;
}

TEST(FileWriters, LittleEndianNumbersAndPrefixedStrings) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Util_WriteNumber(f, 0x11223344, 4), 4);
    EXPECT_EQ(Util_WriteNumber(f, 0x5566, 2), 2);
    EXPECT_EQ(Util_WriteNumber(f, -1, 1), 1);
    EXPECT_EQ(Util_WriteString(f, "abc", 2), 3);
    EXPECT_EQ(Util_WriteString(f, "de", 0), 2);
    EXPECT_EQ(Util_WriteMemory(f, "xyz", 3), 3);
    EXPECT_EQ(Util_GetFileSize(f), 17);
    EXPECT_EQ(std::ftell(f), 17);  // measuring keeps the position
    std::rewind(f);
    unsigned char got[17];
    ASSERT_EQ(std::fread(got, 1, sizeof got, f), sizeof got);
    const unsigned char want[17] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0xFF, 3, 0, 'a', 'b', 'c',
                                    'd', 'e', 'x', 'y', 'z'};
    EXPECT_EQ(std::memcmp(got, want, sizeof want), 0);
    std::fclose(f);

    EXPECT_EQ(Util_WriteMemory(nullptr, "x", 1), KRV_ERR_FILE_OPEN);
    EXPECT_EQ(Util_WriteNumber(nullptr, 1, 4), KRV_ERR_FILE_OPEN);
    EXPECT_EQ(Util_WriteString(nullptr, "x", 1), KRV_ERR_FILE_OPEN);
}

TEST(FindFileName, LastNonEmptyComponent) {
    const struct {
        std::string path;
        const char* name;
    } cases[] = {
        {"/sdcard/krv/show.krv", "show.krv"}, {"show.krv", "show.krv"}, {"a/b/", "b"},
        {"//x//", "x"}, {"/", nullptr}, {"", nullptr}, {std::string(1024, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        const char* got = Util_FindFileName(c.path.c_str());
        if (c.name == nullptr)
            EXPECT_EQ(got, nullptr) << c.path;
        else
            EXPECT_STREQ(got, c.name) << c.path;
    }
    EXPECT_STREQ(Util_FindFileName(std::string(1023, 'b').c_str()), std::string(1023, 'b').c_str());
}

TEST(SmallHelpers, VersionTimeTicksAndRemoval) {
    char version[32];
    std::memset(version, 'z', sizeof version);
    EXPECT_EQ(Util_CreateVersion(version), 0);
    EXPECT_STREQ(version, "2.0.0.355.08VOV110819");

    _ST_TIME t;
    Util_GetTime(&t);
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.hour, 23);

    struct timeval now;
    gettimeofday(&now, nullptr);
    uint32_t expected = static_cast<uint32_t>(now.tv_sec * 1000ull + now.tv_usec / 1000);
    EXPECT_LT(Util_GetTickCount() - expected, 1000u);

    krvtest::ScratchDir dir;
    std::string path = dir.Path("gone");
    krvtest::WriteFile(path, {1, 2, 3});
    EXPECT_EQ(Util_RemoveFile(path.c_str()), 0);
    EXPECT_NE(Util_RemoveFile(path.c_str()), 0);
}

}  // namespace
