// The string helpers, one table per family of helpers.
#include <dialogue/ne_strings.h>

#include "ne_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The strings are copied, so the result stays valid after the caller clears the split array.
std::vector<std::string> Items(SPLIT_STRARR* s) {
    std::vector<std::string> out;
    for (int i = 0; i < s->count; ++i) out.emplace_back(s->items[i]);
    return out;
}

TEST(NeStrings, Split) {
    struct Case {
        const char* name;
        SPLIT_STRARR* (*split)(const char*, const char*);
        const char* text;
        const char* sep;
        std::vector<std::string> items;
    };
    // Each separator cuts, so neighbouring or outer separators give empty items and an empty text
    // gives one. With a long separator the occurrences may overlap: in "xaaay" the "aa" at 1 and
    // the one at 2 both count. The items after them start at 3 and 4, which makes "ay" and "y".
    const Case cases[] = {
        {"empty item between separators", split_seperator, "a,,b", ",", {"a", "", "b"}},
        {"separators at both ends", split_seperator, ",a,", ",", {"", "a", ""}},
        {"empty text", split_seperator, "", ",", {""}},
        {"any byte of the set", split_seperator, "a;b,c", ",;", {"a", "b", "c"}},
        {"whole separator only", split_seperator_longsep, "a::b:c", "::", {"a", "b:c"}},
        {"overlapping occurrences each cut", split_seperator_longsep, "xaaay", "aa", {"x", "ay", "y"}},
    };
    for (const Case& c : cases) {
        SPLIT_STRARR* s = c.split(c.text, c.sep);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(Items(s), c.items) << c.name;
        clear_SPLIT_STRARR(s);
    }
    // A space followed by a tab is two separators, not one run, hence the empty item in the
    // middle.
    SPLIT_STRARR* ws = split_whitespace("a \tb");
    EXPECT_EQ(Items(ws), (std::vector<std::string>{"a", "", "b"}));
    clear_SPLIT_STRARR(ws);
    // An empty separator or a null argument gives null and not an empty array, so callers must
    // check before reading the count. Clearing accepts null.
    EXPECT_EQ(split_seperator("a", ""), nullptr);
    EXPECT_EQ(split_seperator(nullptr, ","), nullptr);
    EXPECT_EQ(split_seperator_longsep("a", nullptr), nullptr);
    clear_SPLIT_STRARR(nullptr);
}

TEST(NeStrings, BoundedCopyAndCompare) {
    char small[5] = "zzzz";
    // The size includes the terminator: five bytes hold "abcd". A null source empties the buffer,
    // whereas size 0 leaves it as it was, and a null destination is ignored.
    xstrncpy(small, "abcdefg", sizeof(small));
    EXPECT_STREQ(small, "abcd");
    xstrncpy(small, nullptr, sizeof(small));
    EXPECT_STREQ(small, "");
    strcpy(small, "keep");
    xstrncpy(small, "x", 0);
    EXPECT_STREQ(small, "keep");
    xstrncpy(nullptr, "x", 4);

    struct Case {
        const char *a, *b;
        int n, result;
    };
    // The result tells only equal from different: "b" against "a" gives -1 just as "ab" against
    // "abc" does, so it cannot serve as a sort order. A length beyond both texts stops at their
    // ends.
    const Case cases[] = {
        {"ABc", "abC", 3, 0}, {"ab", "abc", 3, -1}, {"ab", "ab", 5, 0},
        {"abd", "abc", 3, -1}, {"abd", "abc", 2, 0}, {"b", "a", 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(xstrncasecmp(c.a, c.b, c.n), c.result) << c.a << " " << c.b;
    EXPECT_EQ(xstrlen(nullptr), 0);
    // An empty part gives null instead of a copy of the other part. A joined text is allocated,
    // and the caller frees it.
    EXPECT_EQ(xstrcat_dup("a", ""), nullptr);
    char* joined = xstrcat_dup("ab", "cd");
    EXPECT_STREQ(joined, "abcd");
    free(joined);
}

TEST(NeStrings, TrimAndWords) {
    struct Case {
        const char* text;
        const char* right;  // after trimRight; null: returns null
        const char* blank;  // trimBlank; null: returns null
        const char* clean;  // cleanWhite
    };
    // Blank text and empty text differ for two of the helpers: trimRight and trimBlank turn blanks
    // into an empty text but return null for a text that was empty from the start. cleanWhite
    // gives an empty text for both.
    const Case cases[] = {
        {" \t \t", "", "", ""},
        {"", nullptr, nullptr, ""},
        {"\t a b \t", "\t a b", "a b", "a b"},
        {"ab", "ab", "ab", "ab"},
    };
    for (const Case& c : cases) {
        // The helpers write into the text they are given, so each one gets its own copy.
        Text r(c.text), b(c.text), w(c.text);
        const char* right = trimRight(r.buf);
        const char* blank = trimBlank(b.buf);
        if (c.right) EXPECT_STREQ(right, c.right) << '[' << c.text << ']'; else EXPECT_EQ(right, nullptr);
        if (c.blank) EXPECT_STREQ(blank, c.blank) << '[' << c.text << ']'; else EXPECT_EQ(blank, nullptr);
        EXPECT_STREQ(cleanWhite(w.buf), c.clean) << '[' << c.text << ']';
    }
    char out[32];
    EXPECT_STREQ(getFirstWord("call my mom", out), "call");
    EXPECT_STREQ(getLastWord("call my mom", out), "mom");
    EXPECT_STREQ(getFirstWord("alone", out), "alone");
    const char* text = "call  my mom";
    // Offset 6 is the "m" of "my"; going back skips both spaces and yields "call". From offset 2,
    // inside a word, only the part before it is returned, and from the very start nothing.
    EXPECT_STREQ(getPrevWord(text, text + 6, out), "call");
    EXPECT_STREQ(getPrevWord(text, text + 2, out), "ca");
    EXPECT_STREQ(getPrevWord(text, text, out), "");

    const char* cursor = "  a => b => c";
    // Three bytes leave room for two characters and the terminator. Blanks before a token are
    // skipped but those behind it are kept, so the first one is "a " with length 2. The cursor
    // moves past the separator each time and rests on the terminator after the last token.
    char token[3];
    EXPECT_EQ(GetNextToken(&cursor, token, sizeof(token), "=>"), 2);
    EXPECT_STREQ(token, "a ");
    EXPECT_EQ(GetNextToken(&cursor, token, sizeof(token), "=>"), 2);  // "b " cut to the buffer
    EXPECT_EQ(GetNextToken(&cursor, token, sizeof(token), "=>"), 1);
    EXPECT_STREQ(token, "c");
    EXPECT_STREQ(cursor, "");
}

TEST(NeStrings, CaseAndAccentFolding) {
    // The two-byte fold moves the second byte of the accented capitals up by 0x20. The
    // multiplication sign lies in the same range and therefore becomes the division sign.
    Text utf8("\xC3\x81RBOL \xC3\x91 \xC3\x97");
    EXPECT_EQ(upper2lower_utf8(utf8.buf), std::string("\xC3\xA1rbol \xC3\xB1 \xC3\xB7"));
    // The one-byte form changes ASCII letters only and leaves both bytes of the accented capital
    // alone.
    Text ascii("\xC3\x81RBOL");
    EXPECT_EQ(upper2lower_1byte(ascii.buf), std::string("\xC3\x81rbol"));
    Text korean("\xC5\xA9\xBE\xC6 AB");  // CP949 syllables stay intact
    EXPECT_EQ(upper2lower_1byte(korean.buf), std::string("\xC5\xA9\xBE\xC6 ab"));
    Text up("ab\xC3\xA1");
    EXPECT_EQ(lower2upper(up.buf), std::string("AB\xC3\xA1"));

    struct Case {
        const char* text;
        const char* no_tilde;  // remove_tilde
        const char* single;    // multibyte2singlechar
    };
    // remove_tilde also lowers an accented capital, giving "a", where multibyte2singlechar keeps
    // its case and gives "A". Both leave the n with tilde, which is a letter of its own in
    // Spanish. The second returns the new length, which shrinks by one byte for each folded
    // letter.
    const Case cases[] = {
        {"canci\xC3\xB3n \xC3\x81", "cancion a", "cancion A"},
        {"ni\xC3\xB1o", "ni\xC3\xB1o", "ni\xC3\xB1o"},
        {"\xC3\x89 \xC3\xBA", "e u", "E u"},
        {"end\xC3", "end\xC3", "end\xC3"},  // a lead byte that ends the text stays
    };
    for (const Case& c : cases) {
        Text a(c.text), b(c.text);
        remove_tilde(a.buf);
        EXPECT_EQ(a.str(), c.no_tilde);
        EXPECT_EQ(multibyte2singlechar(b.buf), static_cast<int>(strlen(c.single)));
        EXPECT_EQ(b.str(), c.single);
    }
    EXPECT_EQ(count_tilde("a\xC3\xA9", 0, 2), 1);
    EXPECT_EQ(count_tilde("a\xC3\xA9", 0, 0), 0);
    // The range starts at the second byte of the first letter, so that letter is not counted and
    // only the next one is.
    EXPECT_EQ(count_tilde("\xC3\xA9\xC3\xA9", 1, 40), 1);  // never reads past the text

#if DIALOG_NO_TWO_BYTE_LETTERS
    EXPECT_EQ(is_noascii_alpha("\xC3\xA9"), 0);
#else
    EXPECT_EQ(is_noascii_alpha("\xC3\xA9"), 1);
    EXPECT_EQ(is_noascii_alpha("\xC3\xBD"), 0);
#endif
    EXPECT_EQ(is_noascii_alpha(nullptr), 0);
}

TEST(NeStrings, GarbageWordsAndSpaces) {
    struct Case {
        int (*clean)(char*);
        const char* text;
        const char* result;
    };
    // Space clean-up trims the ends and joins runs of spaces, but a tab is not a space to it and
    // stays. Garbage words go only as whole words: "pp" is dropped from "call pp mom", while "ppx"
    // and "spp" stay.
    const Case cases[] = {
        {Remove_GabageSpace, "  a   b  ", "a b"},
        {Remove_GabageSpace, "a\t b", "a\t b"},
        {Remove_GabageSpace, "   ", ""},
        {Remove_Space, " a b c ", "abc"},
        {Remove_GabageText, "call pp mom", "call mom"},
        {Remove_GabageText, "pp sp", "sp"},
        {Remove_GabageText, "$contacts", "$contacts"},
        {Remove_GabageText, "a  \xC5\xA9\xBE\xC6  b", "a b"},
        {Remove_GabageText, "ppx spp", "ppx spp"},
    };
    for (const Case& c : cases) {
        Text t(c.text);
        c.clean(t.buf);
        EXPECT_EQ(t.str(), c.result) << '[' << c.text << ']';
    }
    // The empty string ends the list of words to remove.
    static const char list[][NE_TEXT_MAX] = {"uh", "um", ""};
    Text kept("uh call  um mom");
    Remove_Text(kept.buf, list);
    // Each kept word is written with a space behind it, which explains the one at the end.
    EXPECT_EQ(kept.str(), "call mom ");
    Text none("uh um");
    Remove_Text(none.buf, list);
    // A text made up only of listed words is left unchanged and not emptied.
    EXPECT_EQ(none.str(), "uh um");
    // A 499-byte text of one-letter words would grow by its trailing space: it stops at 499.
    std::string words;
    while (words.size() < 497) words += "a ";
    // The loop adds two bytes a turn and stops at 498, so this last letter makes exactly 499.
    words += "b";
    Text full(words);
    Remove_Text(full.buf, list);
    EXPECT_LE(strlen(full.buf), 499u);
}

TEST(NeStrings, Replacements) {
    struct Case {
        const char* name;
        int (*replace)(char*, const char*, const char*);
        const char *text, *word, *replacement;
        int result;
        const char* after;
    };
    // The result 1 says that something was replaced, not how often: "cabd cab" has two hits. The
    // search goes on behind the inserted text, otherwise replacing "a" by "aa" would never end.
    // The whole-word form leaves "xtm_" because a letter stands before the match. The first and
    // ending forms refuse a text equal to the word, the one case that the full form takes.
    const Case cases[] = {
        {"anywhere, no boundary", replace_word_anywhere, "cabd cab", "ab", "X", 1, "cXd cX"},
        {"anywhere, nothing found", replace_word_anywhere, "cabd", "zz", "X", 0, "cabd"},
        {"anywhere, replacement holds the word", replace_word_anywhere, "aa", "a", "aa", 1, "aaaa"},
        {"anywhere, empty word", replace_word_anywhere, "abc", "", "X", 0, "abc"},
        {"whole words", replace_word_anywhere_eng, "tm_ xtm_ tm_", "tm_", "dt_", 1, "dt_ xtm_ dt_"},
        {"first, equal text", replace_matching_first, "abc", "abc", "x", 0, "abc"},
        {"first", replace_matching_first, "abcd", "ab", "x", 1, "xcd"},
        {"first, elsewhere", replace_matching_first, "cdab", "ab", "x", 0, "cdab"},
        {"ending", replace_matching_ending, "go home", "home", "house", 1, "go house"},
        {"ending, not at the end", replace_matching_ending, "home go", "home", "house", 0, "home go"},
        {"ending, equal text", replace_matching_ending, "home", "home", "house", 0, "home"},
        {"full", replace_full_matching, "home", "home", "house", 1, "house"},
        {"full, longer text", replace_full_matching, "homes", "home", "house", 0, "homes"},
    };
    for (const Case& c : cases) {
        Text t(c.text);
        EXPECT_EQ(c.replace(t.buf, c.word, c.replacement), c.result) << c.name;
        EXPECT_EQ(t.str(), c.after) << c.name;
    }
}

// None of the replacements lets a text reach 500 bytes; what was replaced before the
// limit stays.
TEST(NeStrings, ReplacementsKeepTheLimit) {
    const std::string body(480, 'x');
    Text anywhere("ab " + body + " ab ab");  // 489 bytes; each "ab" -> "ABCDEF" adds 4
    // The text grows from 489 to 493 and then 497 bytes before the third replacement is refused.
    // The result 0 therefore does not mean that the text is unchanged.
    EXPECT_EQ(replace_word_anywhere(anywhere.buf, "ab", "ABCDEF"), 0);
    EXPECT_EQ(anywhere.str(), "ABCDEF " + body + " ABCDEF ab");  // the third would make 501

    struct Case {
        int (*replace)(char*, const char*, const char*);
        std::string text, word, replacement;
    };
    // Ten bytes for two add eight, and 496 would become 504. For the full form the replacement
    // itself is 500 bytes long, one more than fits.
    const std::string edge = "ab " + std::string(490, 'y') + " ab";  // 496 bytes
    const Case cases[] = {
        {replace_word_anywhere_eng, edge, "ab", "0123456789"},
        {replace_matching_first, edge, "ab", "0123456789"},
        {replace_matching_ending, edge, "ab", "0123456789"},
        {replace_full_matching, edge, edge, edge + "0123"},
    };
    for (const Case& c : cases) {
        Text t(c.text);
        EXPECT_EQ(c.replace(t.buf, c.word.c_str(), c.replacement.c_str()), 0);
        EXPECT_EQ(t.str(), c.text);
    }
}

// A word that is not whole moves the search on by the replacement's length; near the end
// of the text that must not step past it (the buffer here is exactly the text's size).
TEST(NeStrings, WholeWordSearchStaysInsideTheText) {
    // The "ab" at offset 1 follows a letter and is not a whole word. A step of the replacement's
    // 25 bytes from there would land far behind the terminator at offset 3.
    std::vector<char> text{'x', 'a', 'b', '\0'};
    EXPECT_EQ(replace_word_anywhere_eng(text.data(), "ab", "a-much-longer-replacement"), 0);
    EXPECT_STREQ(text.data(), "xab");
}

TEST(NeStrings, SpanReplacement) {
    struct Case {
        const char* text;
        const char* replacement;
        const char* replaced;
        int start, end, result;
        const char* after;
    };
    // The end offset is inclusive: "home" is 5 to 8. The result is the length of the replacement
    // minus that of the replaced word, with null counting as 0, and not the change in the text.
    // Cutting 4 to 8 removes five bytes but returns 0 - 4 = -4, and a start beyond the text still
    // returns 2 - 1 = 1.
    const Case cases[] = {
        {"I go home", "house", "home", 5, 8, 1, "I go house"},
        {"I go home", "", "home", 4, 8, -4, "I go"},
        {"I go home", "x", nullptr, 0, 0, 1, "x go home"},
        {"abc", "zz", "q", 7, 9, 1, "abc"},           // start beyond the text: nothing inserted
        {"abc", "zz", "c", 2, 40, 1, "abzz"},         // an end past the text stops there
    };
    for (const Case& c : cases) {
        Text t(c.text);
        EXPECT_EQ(replace_word_with_position(t.buf, c.replacement, c.replaced, c.start, c.end), c.result) << c.text;
        EXPECT_EQ(t.str(), c.after) << c.text;
    }
    const std::string long_text(495, 'w');
    Text t(long_text);
    // Ten bytes in place of one would make 504, so the text stays as it was and the result is 0
    // instead of the length difference 9.
    EXPECT_EQ(replace_word_with_position(t.buf, "0123456789", "w", 3, 3), 0);
    EXPECT_EQ(t.str(), long_text);
    EXPECT_EQ(isCharacterAllowed('_'), 1);
    EXPECT_EQ(isCharacterAllowed('-'), 0);
}

}  // namespace
