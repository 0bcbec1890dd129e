// Korean text conversion against the system converters: the plug-in's UTF-8 to CP949
// conversion must give the bytes uconv and iconv give for the same text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "plugin_internal.h"

namespace {

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string Convert(const std::string& utf8, int capacity) {
    std::string dst(static_cast<size_t>(capacity), '\x7f');
    int n = android::convertKorean(utf8.data(), static_cast<int>(utf8.size()), dst.data(), capacity);
    EXPECT_EQ(dst[static_cast<size_t>(n)], '\0');
    return dst.substr(0, static_cast<size_t>(n));
}

}  // namespace

// Includes syllables outside EUC-KR ("똠", "햏", "뷁"), which only CP949 encodes.
TEST(KoreanText, MatchesUconvAndIconv) {
    const std::string text = "안녕하세요, 똠방각하! 햏 뷁 ABC 123.";
    char path[] = "/tmp/korean_text_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    { std::ofstream(path, std::ios::binary) << text; }
    std::string uconv = Output(std::string("uconv -f utf-8 -t windows-949 ") + path);
    std::string iconv = Output(std::string("iconv -f UTF-8 -t CP949 ") + path);
    std::remove(path);
    close(fd);
    ASSERT_FALSE(uconv.empty());
    std::string ours = Convert(text, static_cast<int>(text.size()) + 1);
    EXPECT_EQ(ours, uconv);
    EXPECT_EQ(ours, iconv);
}

TEST(KoreanText, OutputStopsAtTheBufferAndIsTerminated) {
    std::string cut = Convert("가나다라", 5);  // room for two syllables and the zero
    EXPECT_EQ(cut.size(), 4u);
    EXPECT_EQ(Convert("", 4), "");
}

namespace {

std::string ByConverter(const std::string& utf8, int capacity) {
    std::string dst(static_cast<size_t>(capacity), '\x7f');
    int n = android::convertKoreanByConverter(utf8.data(), static_cast<int>(utf8.size()), dst.data(), capacity);
    EXPECT_EQ(dst[static_cast<size_t>(n)], '\0');
    return dst.substr(0, static_cast<size_t>(n));
}

std::string Utf8(unsigned c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

// Every character of the plane alone, and every syllable and printable ASCII character in
// one text, come out as the converter makes them.
TEST(KoreanText, EveryCharacterAsTheConverterGivesIt) {
    std::string all;
    for (unsigned c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string one = Utf8(c);
        ASSERT_EQ(Convert(one, 8), ByConverter(one, 8)) << "U+" << std::hex << c;
        if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x20 && c < 0x7F)) all += one;
    }
    const int room = static_cast<int>(all.size()) + 1;
    EXPECT_EQ(Convert(all, room), ByConverter(all, room));
    EXPECT_EQ(Convert(all, room).size(), 2u * 11172 + 95);
}

// A text cut at each buffer size, through a two-byte code as well as between codes.
TEST(KoreanText, CutWhereTheConverterCuts) {
    const std::string text = "가A나 다.";
    for (int room = 1; room <= static_cast<int>(text.size()) + 1; ++room)
        EXPECT_EQ(Convert(text, room), ByConverter(text, room)) << room;
}

// What is not a character of the plane in plain UTF-8 is left to the converter whole:
// stray, overlong, cut and surrogate sequences, a character past the plane, a zero.
TEST(KoreanText, OtherInputIsTheConverters) {
    const std::string cases[] = {"가\x80나", "\xC0\xAF가", "가\xE1\x84", "\xED\xA0\x80가", "가\xF0\x9F\x98\x80",
                                 std::string("가\0나", 7), "\xEF\xBF\xBF", "\xE0\x80\xAF"};
    for (const std::string& text : cases) {
        const int room = static_cast<int>(text.size()) * 2 + 4;
        EXPECT_EQ(Convert(text, room), ByConverter(text, room)) << text;
    }
}
