// Code-page conversion checked against the iconv program over every two-byte CP949
// code and every single byte, plus the table's shape and the documented cut-offs.
#include "test_util.h"

#include <dialogue/codepage.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// CP949 needs at most two bytes for a character that takes two or three in UTF-8, so the input
// size plus the terminator is enough. Returning c_str() cuts the unused tail at the first zero
// byte.
std::string FromUtf8(const std::string& in) {
    std::string out(in.size() + 1, '\0');
    utf8_to_cp949(in.c_str(), out.data());
    return out.c_str();
}

// Two CP949 bytes become at most three in UTF-8 and ASCII stays one byte, hence three halves of
// the input plus the terminator.
std::string ToUtf8(const std::string& in) {
    std::string out(in.size() * 3 / 2 + 1, '\0');
    cp949_to_utf8(in.c_str(), out.data());
    return out.c_str();
}

std::string Cp1252ToUtf8(const std::string& in) {
    std::string out(in.size() * 2 + 1, '\0');
    cp1252_to_utf8(in.c_str(), out.data());
    return out.c_str();
}

// A final newline adds no extra entry, while empty lines are kept, so the number of lines can be
// compared with the number of items sent.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Runs iconv over one item a line and returns its output a line each.
std::vector<std::string> Iconv(const std::string& from, const std::string& to,
                               const std::vector<std::string>& items, const char* flags = "") {
    ScratchDir dir;
    std::string input;
    // Newlines separate the items, so no item may contain one itself.
    for (const auto& item : items) input += item + "\n";
    WriteFile(dir.File("in"), input);
    const int status = RunFilter(ToolPath(ICONV_PROGRAM), std::string(flags) + " -f " + from + " -t " + to,
                                 dir.File("in"), dir.File("out"));
    // With -c iconv may report failure just because it dropped something, so the status counts
    // only when no flags are given.
    EXPECT_TRUE(status == 0 || flags[0] != '\0') << "iconv failed";
    return Lines(ReadFile(dir.File("out")));
}

std::string Hex(const std::string& bytes) {
    char hex[3];
    std::string out;
    // Taken as unsigned, since a signed 0xB0 would widen to FFFFFFB0 and the three-byte buffer
    // would keep only "FF".
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", c);
        out += hex;
    }
    return out;
}

// Takes int because values above 0x7F in braces would not narrow to a signed char.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(Codepage, EveryTwoByteCodeAgreesWithIconv) {
    std::vector<std::string> mapped;
    std::vector<std::string> unmapped;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            // The lead byte goes into the high half: B0 and A1 give the code 0xB0A1, and a result
            // of 0 means that the code has no character.
            const bool known = Convert_cp949_to_uni20_extend(uint32_t(lead) << 8 | trail) != 0;
            (known ? mapped : unmapped).push_back(Bytes({lead, trail}));
        }
    }
    // The loops try 126 leads with 190 trails, 23,940 codes, of which 6,892 are left unmapped. The
    // fixed count keeps the comparisons below from passing on a table that has lost entries.
    ASSERT_EQ(mapped.size(), 17048u);

    // iconv converts every code we know, to the same character, and back.
    const auto utf8 = Iconv("CP949", "UTF-8", mapped);
    ASSERT_EQ(utf8.size(), mapped.size());
    for (size_t i = 0; i < mapped.size(); ++i) ASSERT_EQ(ToUtf8(mapped[i]), utf8[i]) << Hex(mapped[i]);
    const auto back = Iconv("UTF-8", "CP949", utf8);
    ASSERT_EQ(back.size(), utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        ASSERT_EQ(FromUtf8(utf8[i]), back[i]) << Hex(mapped[i]);
        // The line above compares our way back with iconv's; this one also proves that the round
        // trip ends at the code it began with.
        ASSERT_EQ(back[i], mapped[i]);
    }

    // ... and none of the others: with -c it drops them, so nothing beyond ASCII is left.
    for (const auto& code : unmapped) EXPECT_EQ(ToUtf8(code), "") << Hex(code);
    // When iconv drops a bad lead byte, an ASCII trail such as 0x41 may remain, so the lines need
    // not be empty, only free of converted characters.
    for (const auto& line : Iconv("CP949", "UTF-8", unmapped, "-c")) {
        for (unsigned char c : line) ASSERT_LT(c, 0x80) << "iconv maps a code we lack";
    }
}

TEST(Codepage, SingleBytesAgreeWithIconv) {
    std::string ascii;
    for (int b = 0x01; b <= 0x7F; ++b) ascii.push_back(static_cast<char>(b));
    ScratchDir dir;
    // All 127 bytes go through as one text, not an item a line, because the newline is one of the
    // bytes tested. Zero is left out as it ends a C string.
    WriteFile(dir.File("ascii"), ascii);
    ASSERT_EQ(RunFilter(ToolPath(ICONV_PROGRAM), "-f CP949 -t UTF-8", dir.File("ascii"), dir.File("utf8")), 0);
    EXPECT_EQ(ToUtf8(ascii), ReadFile(dir.File("utf8")));
    ASSERT_EQ(RunFilter(ToolPath(ICONV_PROGRAM), "-f UTF-8 -t CP949", dir.File("ascii"), dir.File("cp949")), 0);
    EXPECT_EQ(FromUtf8(ascii), ReadFile(dir.File("cp949")));
}

TEST(Codepage, TableHoldsOneBijectiveMappingBelow0x10000) {
    int to_unicode = 0;
    int to_cp949 = 0;
    // One counter serves as a code in the first lookup and as a character in the second. Coming
    // back to k proves that no two codes share a character, and the equal totals prove that no
    // character has a code without the way back.
    for (uint32_t k = 0; k <= 0xFFFF; ++k) {
        const uint32_t unicode = Convert_cp949_to_uni20_extend(k);
        if (unicode != 0) {
            ++to_unicode;
            ASSERT_LE(unicode, 0xFFFFu);
            ASSERT_EQ(Convert_uni20_to_cp949_extend(unicode), k) << std::hex << k;
        }
        if (Convert_uni20_to_cp949_extend(k) != 0) ++to_cp949;
    }
    // These are the 17,048 two-byte codes of the first test plus 127 ASCII bytes; code 0 is not
    // counted, since 0 also stands for no mapping.
    EXPECT_EQ(to_unicode, 17175);
    EXPECT_EQ(to_cp949, 17175);
    EXPECT_EQ(Convert_cp949_to_uni20_extend(0), 0u);
    // Values above 0xFFFF must count as unmapped and give 0.
    EXPECT_EQ(Convert_cp949_to_uni20_extend(0x10000), 0u);
    EXPECT_EQ(Convert_uni20_to_cp949_extend(0x1F600), 0u);
}

TEST(Codepage, Utf8ToCp949StopsAtTheFirstUnconvertibleCharacter) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp949;
    };
    // Length does not decide what converts: AE and e acute both take two UTF-8 bytes, but only AE
    // has a code. Nothing after the stop is converted, so the "s" behind the accent is lost too,
    // and a character cut short by the end leaves no partial output.
    const Case cases[] = {
        {"first Hangul syllable", Bytes({0xEA, 0xB0, 0x80}), Bytes({0xB0, 0xA1})},
        {"e acute has no code", "caf" + Bytes({0xC3, 0xA9}) + "s", "caf"},
        {"AE ligature", Bytes({0xC3, 0x86}), Bytes({0xA8, 0xA1})},
        {"Hangul Jamo lead byte E1", "a" + Bytes({0xE1, 0x84, 0x80}) + "b", "a"},
        {"four-byte sequence", "a" + Bytes({0xF0, 0x9F, 0x98, 0x80}), "a"},
        {"stray continuation byte", "a" + Bytes({0x80}) + "b", "a"},
        {"cut short by the end", "ab" + Bytes({0xEA, 0xB0}), "ab"},
        {"cut short after the lead", "ab" + Bytes({0xC3}), "ab"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.cp949) << c.what;
}

TEST(Codepage, Cp949ToUtf8EndsAtTheFirstUnmappedCode) {
    struct Case {
        const char* what;
        std::string cp949;
        std::string utf8;
    };
    // The unmapped A1 20 ends the text before it and conversion does not resume at "y". A lead
    // byte at the very end has no trail and is dropped.
    const Case cases[] = {
        {"Hangul letter", Bytes({0xA4, 0xA1}), Bytes({0xE3, 0x84, 0xB1})},
        {"mixed", "A" + Bytes({0xB0, 0xA1}) + "z", "A" + Bytes({0xEA, 0xB0, 0x80}) + "z"},
        {"unmapped code", "x" + Bytes({0xA1, 0x20}) + "y", "x"},
        {"lead byte ends the input", "x" + Bytes({0xB0}), "x"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.cp949), c.utf8) << c.what;

    // The worst case fills exactly the documented out size.
    std::string hangul;
    for (int i = 0; i < 200; ++i) hangul += Bytes({0xB0, 0xA1});
    // The filler is not zero, so a zero in the last place can only be the converter's terminator:
    // 400 input bytes become 600 and the terminator takes place 601.
    std::vector<char> out(hangul.size() * 3 / 2 + 1, '\x7F');
    cp949_to_utf8(hangul.c_str(), out.data());
    EXPECT_EQ(out.back(), '\0');
    EXPECT_EQ(std::string(out.data()).size(), hangul.size() * 3 / 2);
}

TEST(Codepage, Cp1252KeepsLettersAndConvertsAccentedOnes) {
    // Punctuation turns into blanks while the accented letter grows: BF and 3F each give 20, and
    // E9 gives C3 A9, so five bytes become six.
    EXPECT_EQ(Cp1252ToUtf8(Bytes({0xBF, 0x51, 0x75, 0xE9, 0x3F})), Bytes({0x20, 0x51, 0x75, 0xC3, 0xA9, 0x20}));
    EXPECT_EQ(Cp1252ToUtf8(""), "");

    // Every byte: what is kept or converted agrees with iconv, the rest becomes a blank.
    std::vector<std::string> bytes;
    for (int b = 0x01; b <= 0xFF; ++b) {
        if (b != '\n') bytes.push_back(Bytes({b}));
    }
    // Bytes without a CP1252 character are dropped by -c and leave an empty line, so the line
    // count still matches the input.
    const auto reference = Iconv("CP1252", "UTF-8", bytes, "-c");
    ASSERT_EQ(reference.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i][0]);
        // The converted range is taken as a whole, including the signs at D7 and F7, and ends at
        // FC; FD to FF become blanks like the punctuation.
        const bool kept = std::isalnum(b) || b == ' ' || b == ':' || (b >= 0xC0 && b <= 0xFC);
        EXPECT_EQ(Cp1252ToUtf8(bytes[i]), kept ? reference[i] : " ") << std::hex << int(b);
    }

    // Converted bytes double, so the output needs twice the input.
    const std::string accents(300, '\xE9');
    std::vector<char> out(accents.size() * 2 + 1, '\x7F');
    cp1252_to_utf8(accents.c_str(), out.data());
    EXPECT_EQ(out.back(), '\0');
}

}  // namespace
