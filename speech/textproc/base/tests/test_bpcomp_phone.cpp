// Byte-pair tables (building, encoding and decoding, the serialised form and refusal of
// unsound tables) and phone arrays (parsing pronunciation texts and writing them back).
#include <gtest/gtest.h>
#include <mvtp/bpcomp.h>
#include <mvtp/phone.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Checks the table code and the phone code from outside, through their public calls and a few
// struct fields. Each table test gets its table from this helper, from a bare table filled step by
// step, or from serialised bytes, and must delete it itself. Creating a table prints a log
// starting with "SZ: ", which is captured here, and rewrites the listed strings into codes, so
// they are copied out before the list is deleted. The phone tests append texts to one array and
// read tokens back by start index, where -1 means no further token.
MVTP_bpcomp *Build(const std::vector<std::string> &strings, std::vector<std::string> *coded = nullptr) {
    MVTP_list *list = nullptr;
    for (const std::string &s : strings) list = MVTP_bpcomp_load_strings(list, s.c_str());
    testing::internal::CaptureStdout();
    MVTP_bpcomp *t = MVTP_bpcomp_create_table(list);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("SZ: ", 0), 0u);
    if (coded) {
        for (int i = 0; i < MVTP_strlist_sz(list); ++i) coded->push_back(MVTP_strlist_idx(list, i));
    }
    MVTP_bpcomp_strings_delete(list);
    return t;
}

const std::vector<std::string> kWords = {"walking", "talking", "walked", "stalking", "king", "kin", "a",
                                         "\xc3\xa9t\xc3\xa9", "wall", "talk"};

TEST(MvtpBytePairs, OneCharacterFillsTheRestWithTheNullPair) {
    MVTP_bpcomp *t = Build({"x"});
    ASSERT_NE(t, nullptr);
    // Code 0 is kept for the string terminator and 'x' takes code 1, which leaves 256 - 2 = 254
    // codes for pairs.
    EXPECT_EQ(t->nterm, 2);
    EXPECT_EQ(t->npair, 254);
    EXPECT_EQ(t->first[1], 'x');
    for (int c = 2; c < 256; ++c) {
        EXPECT_EQ(t->first[c], 0);
        EXPECT_EQ(t->second[c], 0);
    }
    MVTP_bpcomp_delete(t);
}

TEST(MvtpBytePairs, EncodeThenDecodeGivesEveryStringBack) {
    std::vector<std::string> coded;
    MVTP_bpcomp *t = Build(kWords, &coded);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nterm + t->npair, 256);
    // "stalking" is the longest word with 8 bytes; length counts bytes, so the accented word
    // counts as 5.
    EXPECT_EQ(t->longest, 8);
    for (size_t i = 0; i < kWords.size(); ++i) {
        char enc[64], dec[64];
        ASSERT_NE(MVTP_bpcomp_encode(t, kWords[i].c_str(), enc), nullptr);
        EXPECT_EQ(std::string(enc), coded[i]) << kWords[i];  // the builder's own rewriting
        // A one-byte string cannot shrink, so it may keep length 1 (1 < 1 + 1); longer words must
        // lose at least one byte.
        EXPECT_LT(std::strlen(enc), kWords[i].size() + (kWords[i].size() == 1));
        EXPECT_STREQ(MVTP_bpcomp_decode(t, enc, dec), kWords[i].c_str());
        // With null destinations the result of the encode is itself the input of the decode, so
        // decoding must not overwrite codes it has yet to read.
        EXPECT_STREQ(MVTP_bpcomp_decode(t, MVTP_bpcomp_encode(t, kWords[i].c_str(), nullptr), nullptr),
                     kWords[i].c_str());
    }
    // The work buffer holds the longest string only.
    EXPECT_EQ(MVTP_bpcomp_encode(t, "walkingwalking", nullptr), nullptr);
    MVTP_bpcomp_delete(t);
}

TEST(MvtpBytePairs, DecodingStopsAtTheLongestLength) {
    MVTP_bpcomp *t = Build({"abab"});
    char enc[16], dec[16];
    MVTP_bpcomp_encode(t, "abab", enc);
    // Two copies of the code stand for "abababab", 8 characters, but the table's longest string
    // has 4, so the output is cut there although dec has room.
    std::string twice = std::string(enc) + enc;
    EXPECT_STREQ(MVTP_bpcomp_decode(t, twice.c_str(), dec), "abab");
    MVTP_bpcomp_delete(t);
}

TEST(MvtpBytePairs, BuildingStepsReplaceFromTheLeftAndPreferTheLowerPair) {
    MVTP_bpcomp *t = MVTP_bpcomp_new(1);
    char s[] = "aaa";
    // The order matters: characters need codes before the text can be rewritten, and pairs are
    // counted on the rewritten text before one is added.
    MVTP_bpcomp_add_termchar(t, s);
    MVTP_bpcomp_replace_termchar(t, s);
    EXPECT_STREQ(s, "\x01\x01\x01");
    MVTP_bpcomp_count_bytepairs(t, s);
    // 'a' holds code 1, so the first pair, (1, 1), gets code 2.
    EXPECT_EQ(MVTP_bpcomp_add_bytepair(t), 2);
    MVTP_bpcomp_replace_bytepair(t, s);
    // Of three equal codes the left two merge and the third is left over; working from the right
    // would give 1 then 2.
    EXPECT_STREQ(s, "\x02\x01");
    MVTP_bpcomp_delete(t);

    t = Build({"ab", "ba"});
    EXPECT_EQ(t->first[3], 1);  // (a, b) before (b, a) on equal counts
    EXPECT_EQ(t->second[3], 2);
    MVTP_bpcomp_delete(t);
}

TEST(MvtpBytePairs, EveryByteValueFitsWithoutPairs) {
    std::string all;
    // Starts at 1 because a zero byte would end the C string. The 255 characters and the
    // terminator's code 0 use up all 256 codes.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    MVTP_bpcomp *t = Build({all});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nterm, 256);
    EXPECT_EQ(t->npair, 0);
    char enc[300], dec[300];
    EXPECT_STREQ(MVTP_bpcomp_decode(t, MVTP_bpcomp_encode(t, all.c_str(), enc), dec), all.c_str());
    MVTP_bpcomp *full = MVTP_bpcomp_new(0);
    MVTP_bpcomp_add_termchar(full, all.c_str());
    EXPECT_EQ(MVTP_bpcomp_add_termchar(full, "a"), 1);  // known characters need no code
    MVTP_bpcomp_delete(full);
    MVTP_bpcomp_delete(t);
}

std::string Serialise(const MVTP_bpcomp *t, bool swap) {
    int one = 1;
    std::string bytes(static_cast<size_t>(MVTP_bpcomp_write_sz()), '\0');
    // 524 is three 4-byte integers plus the two 256-byte pair arrays: 12 + 512. The returned
    // pointer must be one past the last byte written.
    EXPECT_EQ(MVTP_bpcomp_write(t, bytes.data(), swap ? &one : nullptr), bytes.data() + 524);
    return bytes;
}

MVTP_bpcomp *ReadTable(const std::string &bytes, bool swap) {
    FILE *f = mvtp_test::MemoryStream(bytes);
    MVTP_bpcomp *t = MVTP_bpcomp_read(f, swap);
    std::fclose(f);
    return t;
}

TEST(MvtpBytePairs, SerialisedTableRoundTripsAndUnsoundOnesAreRefused) {
    MVTP_bpcomp *t = Build(kWords);
    for (bool swap : {false, true}) {
        std::string bytes = Serialise(t, swap);
        mvtp_test::DumpSeed("fuzz_mvtp_bpcomp", swap ? "swapped" : "plain", bytes);
        MVTP_bpcomp *back = ReadTable(bytes, swap);
        ASSERT_NE(back, nullptr);
        for (const std::string &w : kWords) {
            char enc[64];
            MVTP_bpcomp_encode(t, w.c_str(), enc);
            // Encoding with the original and decoding with the copy shows that both give the codes
            // the same meaning, which a round trip within one table would not.
            EXPECT_STREQ(MVTP_bpcomp_decode(back, enc, nullptr), w.c_str());
        }
        MVTP_bpcomp_delete(back);
    }
    const std::string good = Serialise(t, false);
    // Overwrites one of the three leading integers in a copy: 0 is the longest length, 1 the
    // terminal count, 2 the pair count. The value is in native order, matching the unswapped read
    // below.
    auto with_int = [&](int field, int32_t v) {
        std::string b = good;
        std::memcpy(b.data() + 4 * field, &v, 4);
        return b;
    };
    std::string self = good;
    // Offset 12 skips the integers, so this is the first half of the first pair code. Expanding a
    // code that contains itself would never end.
    self[12 + t->nterm] = static_cast<char>(t->nterm);  // a pair made of itself
    struct Case { const char *what; std::string bytes; } cases[] = {
        {"truncated", good.substr(0, 300)},
        {"negative longest", with_int(0, -1)},
        {"huge longest", with_int(0, 1 << 30)},
        {"no terminal code", with_int(1, 0)},
        {"more than 256 codes", with_int(2, 256)},
        {"pair refers to itself", self},
    };
    for (const Case &c : cases) {
        // The loop must bind by reference, since the case number comes from the element's address
        // within the array.
        mvtp_test::DumpSeed("fuzz_mvtp_bpcomp", std::string("damaged_") + std::to_string(&c - cases), c.bytes);
        EXPECT_EQ(ReadTable(c.bytes, false), nullptr) << c.what;
    }
    // A null buffer asks for the size needed; with a buffer the call returns 0.
    EXPECT_EQ(MVTPPy_bpcomp_write(t, nullptr), 524);
    MVTP_fixedbuf *out = MVTP_fixedbuf_new(524);
    EXPECT_EQ(MVTPPy_bpcomp_write(t, out), 0);
    std::string path = mvtp_test::TempPath("mvtp_bpcomp.bin");
    // The explicit length keeps the zero bytes in the data. The temporary stream closes at the end
    // of this statement, so the file is complete before it is loaded.
    std::ofstream(path, std::ios::binary) << std::string(out->buf, 524);
    MVTP_bpcomp *loaded = MVTPPy_bpcomp_load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(loaded->first, t->first, 256), 0);
    MVTP_bpcomp_delete(loaded);
    MVTP_fixedbuf_delete(out);
    MVTP_bpcomp_delete(t);
}

TEST(MvtpPhones, ParsesPronunciationTexts) {
    MVTP_array *a = MVTP_phonearray_new();
    EXPECT_EQ(a->capacity, 1024);
    MVTP_phone_add_pron(a, "h e0 . l ou1");
    ASSERT_EQ(MVTP_phonearray_sz(a), 4);
    // Stress is the digit character, or 0 if there is none. The "." adds no phone but marks the
    // one before it, and the last phone carries token and word ends instead of a syllable end.
    struct Want { const char *symbol; char stress; int sylend, tokend, wordend; } want[] = {
        {"h", 0, 0, 0, 0}, {"e", '0', 1, 0, 0}, {"l", 0, 0, 0, 0}, {"ou", '1', 0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        const MVTP_phone *p = MVTP_phonearray_idx(a, i);
        // A three-byte symbol fills its field with no terminator, so the read is bounded.
        EXPECT_EQ(std::string(p->symbol, ::strnlen(p->symbol, 3)), want[i].symbol);
        EXPECT_EQ(p->stress, want[i].stress);
        EXPECT_EQ(p->sylend, want[i].sylend);
        EXPECT_EQ(p->tokend, want[i].tokend);
        EXPECT_EQ(p->wordend, want[i].wordend);
        EXPECT_EQ(p->role, 0);
    }
    MVTP_dystr *out = MVTP_dystr_new(nullptr, 0);
    EXPECT_EQ(MVTP_phone_get_pron(a, 0, out), -1);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "h_e0|l_ou1");

    MVTP_phonearray_clear(a);
    MVTP_phone_add_pron(a, "abcd1");
    ASSERT_EQ(MVTP_phonearray_sz(a), 1);
    // The symbol is cut to three bytes, yet the stress digit after the dropped "d" is still found.
    EXPECT_EQ(std::string(MVTP_phonearray_idx(a, 0)->symbol, 3), "abc");
    EXPECT_EQ(MVTP_phonearray_idx(a, 0)->stress, '1');

    MVTP_phonearray_clear(a);
    MVTP_phone_add_pron(a, "k a +");
    ASSERT_EQ(MVTP_phonearray_sz(a), 2);
    // A final "+" is not a phone; it ends the token but leaves the word open.
    EXPECT_EQ(MVTP_phonearray_idx(a, 1)->wordend, 0);
    EXPECT_EQ(MVTP_phonearray_idx(a, 1)->tokend, 1);
    MVTP_phone_add_pron(a, "");
    EXPECT_EQ(MVTP_phonearray_sz(a), 2);
    MVTP_phone_add_pron(a, "t");
    // Reading stops at the token end on phone 1 and returns 2, the start of the next token. Each
    // call replaces the text in out.
    EXPECT_EQ(MVTP_phone_get_pron(a, 0, out), 2);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "k_a");
    EXPECT_EQ(MVTP_phone_get_pron(a, 2, out), -1);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "t");
    // A start beyond the three phones gives -1 and empties the text.
    EXPECT_EQ(MVTP_phone_get_pron(a, 7, out), -1);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "");
    // The role mark on "k" turns the separator after it from "_" to "+".
    MVTP_phonearray_idx(a, 0)->rolemark = 1;
    MVTP_phone_get_pron(a, 0, out);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "k+a");
    MVTP_dystr_delete(out);
    MVTP_phonearray_delete(a);
}

// Token form back to the input form: "_" separates phones, "|" ends a syllable.
std::string InputForm(const std::string &token) {
    // For example, "h_e0|l_ou1" becomes "h e0 . l ou1".
    std::string s;
    for (char c : token) s += c == '_' ? std::string(" ") : c == '|' ? std::string(" . ") : std::string(1, c);
    return s;
}

TEST(MvtpPhones, TokenFormsRoundTripThroughTheArray) {
    const char *prons[] = {"h e0 . l ou1", "s t r eh1 ng k th s", "a1 . b a0 . k a0", "x", "ts1 . ng2 . aa3 . i4"};
    MVTP_array *a = MVTP_phonearray_new();
    for (const char *p : prons) MVTP_phone_add_pron(a, p);
    MVTP_dystr *out = MVTP_dystr_new(nullptr, 0);
    std::vector<std::string> tokens;
    // The token is stored after the call, so the last one, which returns -1, is kept too.
    for (int i = 0; i >= 0;) {
        i = MVTP_phone_get_pron(a, i, out);
        tokens.push_back(MVTP_dystr_cstr(out));
    }
    ASSERT_EQ(tokens.size(), std::size(prons));
    MVTP_array *b = MVTP_phonearray_new();
    for (const std::string &t : tokens) MVTP_phone_add_pron(b, InputForm(t).c_str());
    ASSERT_EQ(MVTP_phonearray_sz(b), MVTP_phonearray_sz(a));
    for (int i = 0; i < MVTP_phonearray_sz(a); ++i) {
        // Compares whole structs, so flags and unused symbol bytes must match as well.
        EXPECT_EQ(std::memcmp(MVTP_phonearray_idx(a, i), MVTP_phonearray_idx(b, i), sizeof(MVTP_phone)), 0) << i;
    }
    MVTP_dystr_delete(out);
    MVTP_phonearray_delete(a);
    MVTP_phonearray_delete(b);
}

}  // namespace
