// Text utilities: spans, comparisons, fields and number parsing as tables; itoa and ftoa
// bounds; UTF-8 walking and conversion; check_utf8 and ftoa against Python's strict UTF-8
// decoder and its "%.Nf" formatting.
#include <gtest/gtest.h>
#include <mvtp/strutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// The calls run while the array is being built, and the loop compares the results. A length of -1
// means up to the terminator, while -2 gives an empty span. Most of these functions return the
// distance to the character they are named for: "ab1" has two characters before its digit, and
// "2019x" four before its first non-digit.
TEST(MvtpSpans, Table) {
    struct Case { const char *what; int got, want; } cases[] = {
        {"ws '  x' 5", MVTP_strlen_ws("  x", 5), 2},
        {"ws '  x' 1", MVTP_strlen_ws("  x", 1), 1},
        {"ws n 0", MVTP_strlen_ws("  x", 0), 0},
        {"nws", MVTP_strlen_nws("ab cd", 9), 2},
        {"eol unbounded", MVTP_strlen_eol("ab", -1), 2},
        {"eol n 0", MVTP_strlen_eol("ab", 0), 0},
        {"eol n -2", MVTP_strlen_eol("ab", -2), 0},
        {"eol", MVTP_strlen_eol("ab\ncd", -1), 2},
        {"quote", MVTP_strlen_quote("ab'c", 9), 2},
        {"char", MVTP_strlen_char("a\xe9z", -1, 0xe9), 1},
        {"equals", MVTP_strlen_equals("key=v", 5), 3},
        {"colon", MVTP_strlen_colon("a:b", 3), 1},
        {"comma", MVTP_strlen_comma("abc", 3), 3},
        {"digit", MVTP_strlen_digit("ab1", 3), 2},
        {"nondigit 2019x", MVTP_strlen_nondigit("2019x", 5), 4},
        {"nondigit 0x", MVTP_strlen_nondigit("0x", 2), 1},
        {"nondigit x1", MVTP_strlen_nondigit("x1", 2), 0},
        {"strnlen", MVTP_strnlen("abc", 2), 2},
        {"strnlen -1", MVTP_strnlen("abc", -1), 3},
        {"charcount", MVTP_charcount("a,b,c", -1, ','), 2},
        {"fields", MVTP_no_strings("  a bb\tc  ", 10), 3},
        {"field rounds", MVTP_strfield_len("a b ", 4), 3},
        {"field rounds lead ws", MVTP_strfield_len(" a", 2), 1},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MvtpCompare, NocaseAndBoundedCompares) {
    // Non-zero means a match here, the reverse of strcmp, and a prefix such as "NON" does not
    // match "NONE". Characters that lie 0x20 apart count as equal, which pairs 'A' (0x41) with '!'
    // (0x21) as well as with 'a'.
    EXPECT_NE(MVTP_strcmp_nocase("NONE", "none"), 0);
    EXPECT_EQ(MVTP_strcmp_nocase("NON", "NONE"), 0);
    EXPECT_NE(MVTP_strcmp_nocase("A", "!"), 0);
    EXPECT_EQ(MVTP_strcmp_nocase("A", "B"), 0);
    EXPECT_EQ(_strncmp("abc", "abd", 2), 0);
    // This one follows strcmp's sense, with 0 for equal; comparing no characters gives equal too.
    EXPECT_EQ(_strncmp("abc", "abd", 3), 1);
    EXPECT_EQ(_strncmp("a", "b", 0), 0);
    // The zero byte at index 1 shows that these searches go by the length and do not stop at a
    // terminator. "ab" fills bytes 4 and 5, so a length of 5 cuts the match off and gives null.
    const char text[] = "a\0bcab";
    EXPECT_EQ(MVTP_strnchr(text, 6, 'b'), text + 2);
    EXPECT_EQ(MVTP_strnstr(text, 6, "ab", -1), text + 4);
    EXPECT_EQ(MVTP_strnstr(text, 6, "", -1), text);
    EXPECT_EQ(MVTP_strnstr(text, 5, "ab", 2), nullptr);
    EXPECT_EQ(MVTP_is_matching_quote('"'), '"');
    EXPECT_EQ(MVTP_is_whitespace(0), 0);
}

TEST(MvtpFields, FindsFieldsWithinTheLength) {
    const char *s = "  one two\tthree";
    int len = 0;
    const char *f = MVTP_strfield(s, 15, 1, &len);
    EXPECT_EQ(std::string(f, len), "two");
    // Nine bytes end right after "two", so field 2, the third one, lies outside; the length is set
    // to 0 along with the null result.
    EXPECT_EQ(MVTP_strfield(s, 9, 2, &len), nullptr);
    EXPECT_EQ(len, 0);
    // The search starts at the blank just after "one" and skips it to reach the next field.
    f = MVTP_strfield_next(s, 15, s + 5, &len);
    EXPECT_EQ(std::string(f, len), "two");
    float v[3];
    // The result is the number of values read, at most the 2 asked for, though the text holds a
    // third.
    EXPECT_EQ(MVTP_strfield_floats("1.5 -2 3", -1, 2, v), 2);
    EXPECT_FLOAT_EQ(v[1], -2.f);
    char dst[8];
    EXPECT_STREQ(MVTP_strcpy_ws(dst, "abc def", 7), "abc");
    // Four characters are copied and a terminator is added, so the destination needs one byte more
    // than the length given.
    EXPECT_STREQ(MVTP_strcpy_ws(dst, "abcdef", 4), "abcd");
}

// The last argument of MVTP_atoifp is the number of decimals kept: "1.5" with 3 becomes 1500.
// Further digits are dropped without rounding, so "2.0005" gives 2000, and a result too large for
// an int, such as 12345678900, is replaced by 999999999.
TEST(MvtpNumbers, Parsers) {
    struct Case { const char *what; int got, want; } cases[] = {
        {"atoi sign", MVTP_atoi("  -+42abc", 9), -42},
        {"atoi empty", MVTP_atoi("", 0), 0},
        {"atoi len", MVTP_atoi("12345", 3), 123},
        {"atoi plus", MVTP_atoi("+7", 2), 7},
        {"atoisep", MVTP_atoisep("1,234", 5, ','), 1234},
        {"atoisep stop", MVTP_atoisep("1.234", 5, ','), 1},
        {"atoifp 1.5", MVTP_atoifp("1.5", 3, 3), 1500},
        {"atoifp 0.25", MVTP_atoifp("0.25", 4, 3), 250},
        {"atoifp 2.0005", MVTP_atoifp("2.0005", 6, 3), 2000},
        {"atoifp overflow", MVTP_atoifp("12345678.9", 10, 3), 999999999},
        {"atoifp negative", MVTP_atoifp("-1.5", 4, 1), -15},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Exponents are not understood: the "e" is passed over and the digits 1 and 5 join to 15. A
    // leading blank gives 0, unlike in MVTP_atoi, which skips blanks.
    EXPECT_FLOAT_EQ(MVTP_atof("1e5", 3), 15.f);
    EXPECT_FLOAT_EQ(MVTP_atof(" 5", 2), 0.f);
    EXPECT_FLOAT_EQ(MVTP_atof("-1.25", 5), -1.25f);
    EXPECT_FLOAT_EQ(MVTP_atof("1.2.5", 5), 12.5f);  // a later "." restarts the fraction

    int value, absent;
    // With two decimals "1.5" is scaled to 150, and the returned pointer is already past the
    // blank, at the start of the next field. "3.14159" is cut to 314, and a lone "-" marks the
    // value as absent.
    const char *next = MVTP_unpack_noseq(" 1.5 2", 6, 2, &value, &absent);
    EXPECT_EQ(value, 150);
    EXPECT_EQ(absent, 0);
    EXPECT_STREQ(next, "2");
    MVTP_unpack_noseq("3.14159", 7, 2, &value, &absent);
    EXPECT_EQ(value, 314);
    MVTP_unpack_noseq("- x", 3, 2, &value, &absent);
    EXPECT_EQ(absent, 1);
}

TEST(MvtpNumbers, ItoaNeedsRoomForItsTerminator) {
    char dst[40];
    EXPECT_EQ(MVTP_itoa(-7, dst, 31), 1);
    EXPECT_STREQ(dst, "-7");
    EXPECT_EQ(MVTP_itoa(0, dst, 31), 1);
    EXPECT_STREQ(dst, "0");
    // The magnitude 2147483648 is one more than an int32_t can hold, so this value cannot simply
    // be negated before its digits are written.
    EXPECT_EQ(MVTP_itoa(INT32_MIN, dst, 31), 1);
    EXPECT_STREQ(dst, "-2147483648");
    // A 30-byte destination would lose its terminator: refused.
    std::memset(dst, 'z', sizeof dst);
    // The size is checked against a fixed minimum of 31, not against the digits needed: even the
    // one digit of 5 is refused at 30.
    EXPECT_EQ(MVTP_itoa(5, dst, 30), 0);
    EXPECT_STREQ(dst, "TO_SHORT");
    EXPECT_EQ(MVTP_itoa(5, dst, 29), 0);
    // The marker itself is cut to a tiny destination.
    std::memset(dst, 'z', sizeof dst);
    EXPECT_EQ(MVTP_itoa(5, dst, 4), 0);
    EXPECT_STREQ(dst, "TO_");
    // The fill byte just past the 4-byte destination is intact, so the cut marker and its
    // terminator stayed inside.
    EXPECT_EQ(dst[4], 'z');
}

// A precision of 0 stands for six decimals, and negative zero loses its sign. In the 'e' form the
// exponent has no plus sign or padding, and is left out when it is zero, as for 5. Too large a
// value returns 0 with a marker in the text, while infinity and NaN count as success.
TEST(MvtpNumbers, FtoaForms) {
    struct Case { float x; int precision; char format; const char *want; int ok; } cases[] = {
        {3.14159f, 3, 'f', "3.142", 1},
        {0.0123f, 3, 'f', "0.012", 1},
        {0.f, 3, 'f', "0.000", 1},
        {-0.f, 3, 'f', "0.000", 1},
        {0.0009f, 3, 'f', "0.001", 1},
        {-2.5f, 1, 'F', "-2.5", 1},
        {1.f, 0, 'f', "1.000000", 1},
        {12345.f, 2, 'e', "1.23E4", 1},
        {0.00125f, 2, 'e', "1.25E-3", 1},
        {5.f, 3, 'e', "5.000", 1},
        {3e38f, 3, 'f', "OVERFLOW", 0},
        {INFINITY, 3, 'f', "inf", 1},
        {NAN, 3, 'f', "nan", 1},
    };
    for (const Case &c : cases) {
        char dst[31];
        EXPECT_EQ(MVTP_ftoa(c.x, dst, 31, c.precision, c.format), c.ok) << c.want;
        EXPECT_STREQ(dst, c.want);
    }
    char dst[31];
    // The 31-byte minimum of MVTP_itoa holds here too, although "1.000" needs just 6 bytes.
    EXPECT_EQ(MVTP_ftoa(1.f, dst, 30, 3, 'f'), 0);
    EXPECT_STREQ(dst, "TO_SHORT");
}

TEST(MvtpUtf8, WalkingAndLengths) {
    // The characters start at bytes 0, 1, 3 and 6 and the terminator is at 7. The literal is split
    // before "b" because b is a hex digit and would be taken into the escape.
    const char *s = "a\xc3\xa9\xe2\x82\xac" "b";  // a, e-acute, euro, b
    EXPECT_EQ(MVTP_u8_strlen(s), 4);
    EXPECT_EQ(MVTP_u8_at(s, 2), s + 3);
    // An index past the last character stops at the terminator.
    EXPECT_EQ(MVTP_u8_at(s, 9), s + 7);
    EXPECT_EQ(MVTP_u8_bytelen(s, 3), 6);
    // Asking for more characters than the text has gives 0, not the length of what is there.
    EXPECT_EQ(MVTP_u8_bytelen("ab", 5), 0);
    EXPECT_EQ(MVTP_u8_seqlen(s + 3), 3);
    int i = 1;
    MVTP_u8_inc(s, &i);
    EXPECT_EQ(i, 3);
    i = 6;
    MVTP_u8_dec(s, &i, 7);
    EXPECT_EQ(i, 3);
    i = 0;
    MVTP_u8_dec(s, &i, 7);
    // Stepping back from the first character leaves -1, so a backward loop can end on a negative
    // index.
    EXPECT_EQ(i, -1);
}

TEST(MvtpUtf8, Conversions) {
    char out[8];
    EXPECT_EQ(MVTP_unicode2utf8(0x20AC, out), 1);
    EXPECT_STREQ(out, "\xe2\x82\xac");
    EXPECT_EQ(MVTP_unicode2utf8(0x10FFFF, out), 1);
    EXPECT_STREQ(out, "\xf4\x8f\xbf\xbf");
    // 0x10FFFF is the last code point; anything above it is refused and leaves an empty string.
    EXPECT_EQ(MVTP_unicode2utf8(0x110000, out), 0);
    EXPECT_STREQ(out, "");
    uint32_t cp = 99;
    EXPECT_EQ(MVTP_utf82unicode(&cp, "\xf0\x9f\x98\x80"), 1);
    EXPECT_EQ(cp, 0x1F600u);
    // A continuation byte cannot start a character; the failure also resets the code point, which
    // still held 0x1F600, to 0.
    EXPECT_EQ(MVTP_utf82unicode(&cp, "\x80"), 0);
    EXPECT_EQ(cp, 0u);
    EXPECT_EQ(MVTP_utf82unicode(&cp, "\xc3" "A"), 0);
    // The conversion runs from a Latin-1 byte to UTF-8: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that
    // is C3 A9. The result is 1 when two bytes were made and 0 when an ASCII byte was copied as it
    // is.
    EXPECT_EQ(MVTP_utf82ISO88591(0xE9, out), 1);
    EXPECT_STREQ(out, "\xc3\xa9");
    EXPECT_EQ(MVTP_utf82ISO88591(0xA0, out), 1);
    EXPECT_STREQ(out, "\xc2\xa0");
    EXPECT_EQ(MVTP_utf82ISO88591('A', out), 0);
    EXPECT_STREQ(out, "A");
    EXPECT_EQ(MVTP_next_utf8_char("\xe2\x82\xac!", out), 3);
    EXPECT_EQ(MVTP_next_utf8_char("\x80x", out), 1);
    // The lead byte announces a longer sequence, but the terminator follows after two bytes and
    // ends the step there.
    EXPECT_EQ(MVTP_next_utf8_char("\xfc\x80", out), 2);  // never past the source's end
    // Two bytes would split the e-acute, so it is left out whole. The last case drops an
    // unfinished character in the source even though the limit leaves room.
    EXPECT_STREQ(MVTP_utf8_strncpy(out, "a\xc3\xa9", 2), "a");
    EXPECT_STREQ(MVTP_utf8_strncpy(out, "a\xc3\xa9", 3), "a\xc3\xa9");
    EXPECT_STREQ(MVTP_utf8_strncpy(out, "a\xe2\x82", 5), "a");
}

// The offset is that of the first bad sequence, and skip is how far to go on from there; both are
// -1 for valid text. Skip can be shorter than the sequence: for "A" and E0 80 80 it leads from 1
// to 3, where the last 80 is then a bad byte of its own.
TEST(MvtpUtf8, CheckTable) {
    struct Case { std::string bytes; int offset, skip; } cases[] = {
        {"\xc3\xa9" "A", -1, -1},
        {"A\xe0\x80\x80", 1, 2},
        {"\xe2\x82", 0, 2},
        {std::string("a\0b", 3), 1, 1},
        {"\x80", 0, 1},
        {"\xc1\xbf", 0, 1},
        {"\xed\xa0\x80", 0, 2},
        {"\xf0\x80\x80\x80", 0, 3},
        {"\xf4\x90\x80\x80", 0, 3},
        {"\xff\x80\x80\x80\x80\x80", 0, 2},
        {"\xf5\x80\x80\x80", 0, 3},
        {"\xe2\x82" "A", 0, 1},
        {"\xf0\x9f" "A" "A", 0, 2},
        {"\xc3" "A", 0, 1},
        {"", -1, -1},
    };
    for (const Case &c : cases) {
        // No row expects 0, so a call that left skip unset would be noticed.
        int skip = 0;
        EXPECT_EQ(MVTP_check_utf8(c.bytes.data(), static_cast<int>(c.bytes.size()), &skip), c.offset);
        EXPECT_EQ(skip, c.skip);
    }
}

// Runs the Python reference over request lines and returns its answers.
std::vector<std::string> AskPython(const std::vector<std::string> &requests) {
    const char *root = std::getenv("SOURCE_DIR");
    std::string in = mvtp_test::TempPath("mvtp_python_requests");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before Python opens it.
    std::ofstream(in) << [&] {
        std::string all;
        for (const std::string &r : requests) all += r + "\n";
        return all;
    }();
    std::string cmd = std::string("python3 ") + (root ? root : ".") +
                      "/speech/textproc/base/tests/python_reference.py < " + in;
    std::vector<std::string> answers;
    FILE *p = popen(cmd.c_str(), "r");
    // An empty result makes the callers' size check fail before they index the answers.
    if (p == nullptr) return answers;
    // An answer must stay under 255 characters: fgets would split a longer one into two entries
    // and put the later ones out of step with their requests.
    char line[256];
    while (std::fgets(line, sizeof line, p)) answers.emplace_back(line, std::strcspn(line, "\n"));
    pclose(p);
    return answers;
}

std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    // The bytes are taken as unsigned, since a negative char would give a negative index. 0xE9
    // becomes "e9", and a line break among the bytes cannot split a request.
    for (unsigned char b : bytes) {
        h += digits[b >> 4];
        h += digits[b & 15];
    }
    return h;
}

TEST(MvtpUtf8, CheckAgreesWithPythonStrictDecoding) {
    // Bytes weighted towards the boundaries: ASCII, continuations, every lead range and the
    // overlong, surrogate and beyond-range second bytes. NUL is left out: it is invalid here
    // and valid to Python (the table above covers it).
    const unsigned char pool[] = {'a', 'z', 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2,
                                  0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5,
                                  0xf7, 0xf8, 0xfb, 0xfc, 0xfe, 0xff};
    // The seed is fixed and the standard defines this generator's sequence, so a failing input
    // comes up again on the next run.
    std::mt19937 rng(20261219);
    std::vector<std::string> inputs;
    for (int n = 0; n < 3000; ++n) {
        std::string s;
        int len = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < len; ++k) {
            // About one byte in three is drawn evenly from 1 to 255, the others from the pool;
            // neither way can give a NUL.
            s.push_back(static_cast<char>(rng() % 3 == 0 ? 1 + rng() % 255 : pool[rng() % sizeof pool]));
        }
        inputs.push_back(s);
    }
    std::vector<std::string> requests;
    for (const std::string &s : inputs) requests.push_back("u8 " + Hex(s));
    std::vector<std::string> answers = AskPython(requests);
    ASSERT_EQ(answers.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        int skip;
        int got = MVTP_check_utf8(inputs[i].data(), static_cast<int>(inputs[i].size()), &skip);
        EXPECT_EQ(std::to_string(got), answers[i]) << Hex(inputs[i]);
        if (got >= 0) {
            // A skip of 0 would keep a caller that resumes after the bad bytes on the same spot
            // for ever.
            EXPECT_GE(skip, 1) << Hex(inputs[i]);
        }
    }
}

TEST(MvtpNumbers, FtoaAgreesWithPythonFixedFormatting) {
    std::vector<std::pair<float, int>> inputs;
    const int precisions[] = {1, 2, 3, 4, 6};
    for (int p : precisions) {
        for (int k = -2000; k <= 2000; k += 7) {
            // Dividing by 3 mostly gives fractions that do not end, so the last digit printed
            // depends on the rounding.
            for (float scale : {0.0001f, 0.01f, 1.f, 37.5f}) inputs.emplace_back(static_cast<float>(k) * scale / 3.f, p);
        }
    }
    // Several of these lie close to a rounding limit: 1.0005 is about halfway between 1.000 and
    // 1.001, and the float's exact value decides which is right.
    for (float x : {0.5f, 0.125f, 2.675f, 1.0005f, 999999.9f, 0.0009f}) inputs.emplace_back(x, 3);
    std::vector<std::string> requests;
    char hex[64];
    for (auto &[x, p] : inputs) {
        // The hexadecimal form is exact, and so is widening a float to double, so Python formats
        // the very same value; a decimal text could have been rounded on the way.
        std::snprintf(hex, sizeof hex, "%a", static_cast<double>(x));
        requests.push_back("f " + std::to_string(p) + " " + hex);
    }
    std::vector<std::string> answers = AskPython(requests);
    ASSERT_EQ(answers.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        char dst[31];
        // The buffer has the smallest size that MVTP_ftoa accepts, and the assertion stops the
        // test before a marker text is compared with a number.
        ASSERT_EQ(MVTP_ftoa(inputs[i].first, dst, sizeof dst, inputs[i].second, 'f'), 1);
        EXPECT_EQ(dst, answers[i]) << requests[i];
    }
}

}  // namespace
