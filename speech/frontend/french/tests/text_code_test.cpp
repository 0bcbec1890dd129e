// The one-byte text converters against iconv: each coding of the same French text,
// decoded back to code points by iconv, must give what the letter map says of each
// character.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <platform/test_support.h>
#include "../text_code.h"

namespace {

using testsupport::Bytes;

// Every accented letter in both cases, the ligatures, letters without a form, the euro
// sign and the typographic apostrophe.
const char kSample[] =
    "\xc3\x89" "cole \xc3\xa0 No\xc3\xabl, C\xc5\x93ur \xc5\x92UVRE "
    "\xc3\x80\xc3\x82\xc3\x84\xc3\x87\xc3\x88\xc3\x89\xc3\x8a\xc3\x8b\xc3\x8e\xc3\x8f\xc3\x94\xc3\x96\xc3\x99\xc3\x9b\xc3\x9c "
    "\xc3\xa0\xc3\xa2\xc3\xa4\xc3\xa7\xc3\xa8\xc3\xa9\xc3\xaa\xc3\xab\xc3\xae\xc3\xaf\xc3\xb4\xc3\xb6\xc3\xb9\xc3\xbb\xc3\xbc\xc3\xbf "
    "\xc5\xb8 \xc3\x9f \xc3\xb1\xc3\xa1\xc3\xb2 10 \xe2\x82\xac l\xe2\x80\x99" "\xc3\xa9t\xc3\xa9";

// The letters of the map by code point, upper and lower case alike.
const std::map<unsigned, char> kLetters = {
    {0xE0, 'A'}, {0xE2, 'B'}, {0xE4, 'a'}, {0xE7, 'C'}, {0xE8, 'D'}, {0xE9, 'E'}, {0xEA, 'F'}, {0xEB, 'G'},
    {0xEE, 'H'}, {0xEF, 'I'}, {0xF4, 'O'}, {0xF6, 'P'}, {0xF9, 'U'}, {0xFB, 'V'}, {0xFC, 'W'}, {0xFF, 'y'},
};

char Letter(unsigned cp) {
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
    auto it = kLetters.find(cp);
    return it == kLetters.end() ? 0 : it->second;
}

std::string Lower(unsigned cp) { return std::string(1, static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp)); }

// The three converters' view of one character.
std::string FromUtf8(unsigned cp) {
    if (cp < 0x80) return Lower(cp);
    if (char c = Letter(cp)) return std::string(1, c);
    if (cp == 0x152 || cp == 0x153) return "oe";
    if (cp == 0x178) return "y";
    if (cp < 0x800) return " ";                           // any other pair
    return std::string(cp < 0x10000 ? 3 : 4, ' ');       // one blank a byte
}
std::string FromWestern(unsigned cp) {
    if (cp < 0x80) return Lower(cp);
    if (char c = Letter(cp)) return std::string(1, c);
    return cp == 0x2019 ? "'" : " ";
}
std::string FromUtf16(unsigned cp) {
    if (cp < 0x80) return Lower(cp);
    if (cp == 0xD6 || cp == 0xF6) return "o";
    if (char c = Letter(cp)) return std::string(1, c);
    switch (cp) {
    case 0x152: case 0x153: return "oe";
    case 0x178: return "Y";
    case 0x20AC: return "#";
    case 0x2019: return "'";
    default: return "";
    }
}

std::vector<unsigned> CodePoints(const std::string& utf8) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string Expected(const std::string& utf8, std::string (*form)(unsigned)) {
    std::string out;
    for (unsigned cp : CodePoints(utf8)) out += form(cp);
    return out;
}

class Iconv : public ::testing::Test {
protected:
    // The sample in `coding`, with the characters iconv cannot write there left out.
    std::string Encode(const char* coding) {
        testsupport::WriteFile(dir_.Path("in"), Bytes(kSample, kSample + sizeof kSample - 1));
        return Run("-f UTF-8 -t " + std::string(coding) + "//TRANSLIT", "in", "coded");  // keeps only writable ones
    }
    std::string Decode(const std::string& coded, const char* coding) {
        testsupport::WriteFile(dir_.Path("back"), Bytes(coded.begin(), coded.end()));
        return Run("-f " + std::string(coding) + " -t UTF-8", "back", "utf8");
    }
    std::string Run(const std::string& args, const char* in, const char* out) {
        EXPECT_EQ(testsupport::RunCommand("iconv " + args + " < " + dir_.Path(in) + " > " + dir_.Path(out)), 0);
        Bytes b = testsupport::ReadFile(dir_.Path(out));
        return std::string(b.begin(), b.end());
    }
    testsupport::ScratchDir dir_;
};

TEST_F(Iconv, EveryCodingGivesTheLetterMapOfItsCharacters) {
    ASSERT_TRUE(testsupport::ProgramInstalled("iconv"));
    std::string utf8 = kSample;
    std::vector<char> out(utf8.size() + 1);
    EXPECT_EQ(utf2ascii(utf8.data(), static_cast<int32_t>(utf8.size()), out.data()), 0);
    EXPECT_EQ(std::string(out.data()), Expected(Decode(utf8, "UTF-8"), FromUtf8));

    for (const char* coding : {"ISO-8859-1", "CP1252"}) {
        std::string coded = Encode(coding);
        ASSERT_FALSE(coded.empty()) << coding;
        std::vector<char> w(coded.size() + 1);
        EXPECT_EQ(western2ascii(coded.data(), static_cast<int32_t>(coded.size()), w.data()), 0);
        EXPECT_EQ(std::string(w.data()), Expected(Decode(coded, coding), FromWestern)) << coding;
    }

    std::string wide = Encode("UTF-16LE");
    std::vector<char> u(wide.size() + 1);
    int n = Unicode2Ascii_French(wide.data(), static_cast<int32_t>(wide.size()), u.data());
    EXPECT_EQ(std::string(u.data()), Expected(Decode(wide, "UTF-16LE"), FromUtf16));
    EXPECT_EQ(n, static_cast<int>(std::string(u.data()).size()));
}

TEST(TextCode, LeadBytesTakeTheirSecondByte) {
    struct Case { std::string in; int length; std::string out; } cases[] = {
        {"\xc3" "a" "b", 3, " b"},            // an ASCII letter after 0xC3 is taken with it
        {"a\xc3\xa9", 2, "aE"},               // the second byte past the range still counts
        {"a\xc5", 2, "a "},                   // and the text's NUL is no letter
        {"\x80\xbf", 2, "  "},                // stray continuation bytes
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        utf2ascii(c.in.c_str(), c.length, out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
}

TEST(TextCode, Utf16LengthAndLines) {
    const char text[] = {'a', 0, 'b', 0, 0, 0};
    EXPECT_EQ(strlen_unicode(text), 4);
    std::vector<char> long_text(4002, 'x');
    long_text[4000] = long_text[4001] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(strlen_unicode(long_text.data()), 4000);  // warns and returns, never waits
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(=4000)"), std::string::npos);

    testsupport::ScratchDir dir;
    const char file[] = {'a', 0, 'b', 0, 0x0D, 0, 0x0A, 0, 'c', 0, 'd', 0};
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("lines"), Bytes(file, file + sizeof file)));
    FILE* f = std::fopen(dir.Path("lines").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(fgets_unicode(line, 10, f), nullptr);
    EXPECT_EQ(std::string(line, 4), std::string("a\0b\0", 4));
    EXPECT_EQ(line[4] | line[5], 0);
    ASSERT_NE(fgets_unicode(line, 10, f), nullptr);
    EXPECT_EQ(std::string(line, 6), std::string("c\0d\0\0\0", 6));
    EXPECT_EQ(fgets_unicode(line, 10, f), nullptr);
    std::fclose(f);

    f = std::fopen(dir.Path("lines").c_str(), "rb");
    ASSERT_NE(fgets_unicode(line, 3, f), nullptr);  // an odd limit stops after the unit that reaches it
    EXPECT_EQ(std::string(line, 6), std::string("a\0b\0\0\0", 6));
    std::fclose(f);
}

}  // namespace
