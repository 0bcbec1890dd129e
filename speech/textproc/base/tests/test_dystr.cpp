// String containers: dynamic strings, packed string arrays (entry sizes, growth in place,
// corrupt blocks), string arrays with splitting and key/value pairs, string lists and
// string maps, with every serialised form read back.
#include <gtest/gtest.h>
#include <mvtp/dystr.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Takes the stored count and not a string length, so that zero bytes inside the block are compared
// too. An array without data must have a count of 0, because the fallback is an empty string.
std::string Block(const MVTP_array *a) { return std::string(a->data ? a->data : "", static_cast<size_t>(a->count)); }

// Uses the size the string reports. A size that disagrees with the text then fails the comparison,
// which a plain C string would hide.
std::string Str(const MVTP_dystr *d) { return std::string(MVTP_dystr_cstr(d), static_cast<size_t>(MVTP_dystr_sz(d))); }

// The count in the underlying array includes the terminator: after cutting to "a" it is 2, while
// the string's own size is 1. Truncating to more than the present length changes nothing.
TEST(MvtpDystr, NewReservesAndTruncates) {
    MVTP_dystr *d = MVTP_dystr_new("abc", 3);
    EXPECT_EQ(MVTP_dystr_sz(d), 3);
    EXPECT_EQ(d->a->capacity, 8);
    MVTP_dystr_truncate(d, 5);
    EXPECT_STREQ(MVTP_dystr_cstr(d), "abc");
    MVTP_dystr_truncate(d, 1);
    EXPECT_STREQ(MVTP_dystr_cstr(d), "a");
    EXPECT_EQ(d->a->count, 2);
    MVTP_dystr_clear(d);
    EXPECT_STREQ(MVTP_dystr_cstr(d), "");
    EXPECT_EQ(MVTP_dystr_sz(d), 0);
    MVTP_dystr_delete(d);
}

// Each edit works on the result of the one before and the text is recorded after every step, so
// inserting or reordering an edit changes all the expected values behind it.
TEST(MvtpDystr, EditsKeepTheTerminator) {
    struct Case { const char *what; std::string want; } ;
    MVTP_dystr *d = MVTP_dystr_new(nullptr, 0);
    std::vector<Case> got;
    // A length of -1 takes the whole string, and a given length cuts it: "cdX" with 2 adds "cd",
    // and the empty part adds nothing.
    MVTP_dystr_append4(d, "ab", -1, "cdX", 2, "", -1, "ef", 2);
    got.push_back({"append4", Str(d)});
    // A position past the end is moved to the end, so two bytes of "XYZ" land behind "abcdef".
    MVTP_dystr_insert_range(d, "XYZ", 2, 100);
    got.push_back({"insert at the end", Str(d)});
    // The length 9 is more than the text has. Copying stops at its terminator, so two dashes go in
    // at position 1.
    MVTP_dystr_insert_range(d, "--", 9, 1);
    got.push_back({"insert inside", Str(d)});
    // A negative position means the end, not a distance counted back from it.
    MVTP_dystr_insert_range(d, "!", 1, -3);
    got.push_back({"negative position appends", Str(d)});
    // The arguments are start and count: two bytes from position 1 are the dashes inserted
    // earlier.
    MVTP_dystr_delete_range(d, 1, 2);
    got.push_back({"delete range", Str(d)});
    // The string has 9 bytes here, so 2 remain from position 7, and the count of 50 is limited to
    // them.
    MVTP_dystr_delete_range(d, 7, 50);
    got.push_back({"delete range clamped", Str(d)});
    MVTP_dystr_delete_upto(d, 2);
    got.push_back({"delete upto", Str(d)});
    MVTP_dystr_append(d, MVTP_dystr_cstr(d), -1);  // its own bytes, while it grows
    got.push_back({"self append", Str(d)});
    // The source lies inside the string being replaced. Clearing or overwriting it before the copy
    // is made would lose the text: from "cdefXcdefX", three bytes at offset 2 are "efX".
    MVTP_dystr_replace(d, MVTP_dystr_cstr(d) + 2, 3);
    got.push_back({"replace by own part", Str(d)});
    // Adds the text, then the number in decimal with its sign, then a line feed.
    MVTP_dystr_append2intCR(d, "=", 1, -12);
    got.push_back({"append2intCR", Str(d)});
    MVTP_dystr_asciiupper(d);
    got.push_back({"upper", Str(d)});
    MVTP_dystr_delete_upto(d, 99);
    got.push_back({"delete upto all", Str(d)});
    const Case want[] = {
        {"append4", "abcdef"},
        {"insert at the end", "abcdefXY"},
        {"insert inside", "a--bcdefXY"},
        {"negative position appends", "a--bcdefXY!"},
        {"delete range", "abcdefXY!"},
        {"delete range clamped", "abcdefX"},
        {"delete upto", "cdefX"},
        {"self append", "cdefXcdefX"},
        {"replace by own part", "efX"},
        {"append2intCR", "efX=-12\n"},
        {"upper", "EFX=-12\n"},
        {"delete upto all", ""},
    };
    // The loop below indexes both lists by the same counter, so unequal lengths have to end the
    // test first.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].want, want[i].want) << want[i].what;
    // Even when everything has been deleted, one byte stays in the array: the terminator.
    EXPECT_EQ(d->a->count, 1);
    MVTP_dystr_delete(d);
}

// Each call replaces the string's content with the next line and returns a pointer into the text
// behind it. A last line without a break comes back as it is, with the pointer on the terminator,
// which is how a reading loop can tell that it is done.
TEST(MvtpDystr, ReadlineTakesOneLineWithItsBreak) {
    MVTP_dystr *d = MVTP_dystr_new(nullptr, 0);
    const char *text = "one\ntwo";
    const char *rest = MVTP_dystr_readline(d, text);
    EXPECT_STREQ(MVTP_dystr_cstr(d), "one\n");
    EXPECT_EQ(rest, text + 4);
    rest = MVTP_dystr_readline(d, rest);
    EXPECT_STREQ(MVTP_dystr_cstr(d), "two");
    EXPECT_EQ(*rest, '\0');
    MVTP_dystr_delete(d);
}

TEST(MvtpPackedStrings, EntrySizes) {
    // An entry is a size byte that counts itself, the text, and zeros up to that size. In the
    // entries here the size is the text length plus 3, rounded up to an even number: 0 gives 4, 1
    // gives 4 and 3 gives 6. The literals are split after the hex escape because it would
    // otherwise take in the letter a as a further digit.
    struct Case { std::string str; std::string entry; } cases[] = {
        {"", std::string("\x04\0\0\0", 4)},
        {"a", std::string("\x04" "a\0\0", 4)},
        {"abc", std::string("\x06" "abc\0\0", 6)},
    };
    for (const Case &c : cases) {
        MVTP_array *a = MVTP_dystrarray_newprealloc(16);
        MVTP_dystrarray_add(a, c.str.c_str(), -1);
        EXPECT_EQ(Block(a), c.entry) << c.str;
        MVTP_dystrarray_delete(a);
    }
    MVTP_array *a = MVTP_dystrarray_new(0);
    // 252 + 3 rounds up to 256, which one byte cannot hold. The size byte then becomes 255 as a
    // mark, and the end of the entry has to be found from the text's own terminator.
    std::string big(252, 'x');
    MVTP_dystrarray_add(a, big.c_str(), -1);
    EXPECT_EQ(a->count, 256);
    EXPECT_EQ(static_cast<unsigned char>(a->data[0]), 255);
    MVTP_dystrarray_add(a, "next", -1);
    EXPECT_STREQ(MVTP_dystrarray_idx(a, 1), "next");
    // The pointer handed out is to the text, one past the size byte. Stepping to the next entry
    // starts from that same pointer and ends in null after the last one.
    EXPECT_EQ(MVTP_dystrarray_idx(a, 0), a->data + 1);
    EXPECT_EQ(MVTP_dystrarray_next(a, MVTP_dystrarray_idx(a, 0)), MVTP_dystrarray_idx(a, 1));
    EXPECT_EQ(MVTP_dystrarray_next(a, MVTP_dystrarray_idx(a, 1)), nullptr);
    EXPECT_EQ(MVTP_dystrarray_idx(a, 2), nullptr);
    EXPECT_EQ(MVTP_dystrarray_sz(a), 2);
    MVTP_dystrarray_delete(a);
}

// A preset slot takes two bytes and reads as an empty string, so three slots make 6. It is smaller
// than an added empty string, which takes four.
TEST(MvtpPackedStrings, PresetSlotsGrowInPlace) {
    MVTP_array *a = MVTP_dystrarray_new(3);
    EXPECT_EQ(a->count, 6);
    EXPECT_EQ(MVTP_dystrarray_sz(a), 3);
    EXPECT_STREQ(MVTP_dystrarray_idx(a, 2), "");
    MVTP_dystrarray_delete(a);

    a = MVTP_dystrarray_new(2);
    // Slot 1 is filled first so that the growth of slot 0 has something to move: slot 0 goes from
    // 2 to 6 bytes, and "z" with its size byte must shift along intact.
    ASSERT_EQ(MVTP_dystrarray_replace(a, 1, "z", -1), 1);
    ASSERT_EQ(MVTP_dystrarray_replace(a, 0, "ab", -1), 1);
    EXPECT_EQ(Block(a), std::string("\x06" "ab\0\0\0" "\x04z\0\0", 10));
    // Three bytes of "cdefg" make "abcde", whose entry needs 5 + 3 = 8 bytes. The entry behind it
    // moves again.
    ASSERT_EQ(MVTP_dystrarray_append(a, 0, "cdefg", 3), 1);
    EXPECT_STREQ(MVTP_dystrarray_idx(a, 0), "abcde");
    EXPECT_STREQ(MVTP_dystrarray_idx(a, 1), "z");
    ASSERT_EQ(MVTP_dystrarray_replace(a, 0, "q", 1), 1);  // shorter content keeps the size
    EXPECT_EQ(static_cast<unsigned char>(a->data[0]), 8);
    EXPECT_STREQ(MVTP_dystrarray_idx(a, 0), "q");
    std::string big(300, 'y');
    // Takes a short entry past the one-byte size limit in place: "z" and 300 more make 301
    // characters.
    ASSERT_EQ(MVTP_dystrarray_append(a, 1, big.c_str(), -1), 1);
    EXPECT_EQ(std::strlen(MVTP_dystrarray_idx(a, 1)), 301u);
    // Replacing does not create entries. Index 2 is one past the last entry here, so the call
    // returns 0.
    EXPECT_EQ(MVTP_dystrarray_replace(a, 2, "x", 1), 0);
    ASSERT_EQ(MVTP_dystrarray_remove(a, 0), 1);
    EXPECT_EQ(MVTP_dystrarray_sz(a), 1);
    EXPECT_EQ(MVTP_dystrarray_remove(a, 1), 0);
    // The second argument is the number of empty slots to start again with, here two of two bytes
    // each.
    MVTP_dystrarray_clear(a, 2);
    EXPECT_EQ(a->count, 4);
    MVTP_dystrarray_delete(a);
}

TEST(MvtpPackedStrings, SplitsAtEverySpace) {
    MVTP_array *a = MVTP_dystrarray_new(0);
    // Each single space separates, so two in a row enclose an empty string. The string array's
    // splitting, tested further down, treats doubled delimiters differently.
    MVTP_dystrarray_add_delim(a, "a b  c", -1, ' ');
    ASSERT_EQ(MVTP_dystrarray_sz(a), 4);
    const char *want[] = {"a", "b", "", "c"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(MVTP_dystrarray_idx(a, i), want[i]);
    // The target starts with five slots to show that copying replaces what was there and does not
    // add to it.
    MVTP_array *copy = MVTP_dystrarray_new(5);
    MVTP_dystrarray_copy(a, copy);
    EXPECT_EQ(Block(copy), Block(a));
    MVTP_dystrarray_delete(copy);
    MVTP_dystrarray_delete(a);
}

TEST(MvtpPackedStrings, CorruptBlockIsReported) {
    MVTP_array *a = MVTP_dystrarray_new(2);
    // Two preset slots make a block of 4 bytes with size bytes at 0 and 2. A size of 0 would keep
    // a walk on the same spot forever, so the walk has to stop there: it reports 2 bytes of the 4
    // and counts the one entry before it.
    a->data[2] = 0;  // the second length byte
    testing::internal::CaptureStderr();
    EXPECT_EQ(MVTP_dystrarray_sz(a), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("expected size 4, found 2"), std::string::npos);
    EXPECT_EQ(MVTP_dystrarray_idx(a, 1), nullptr);
    MVTP_dystrarray_delete(a);
}

// The call inside must stay qualified, because the plain name would find this function first.
std::string Serialise(const MVTP_array *a, bool swap) {
    int one = 1;
    return mvtp_test::Serialise(a, MVTP_dystrarray_write_sz, MVTP_dystrarray_write, swap ? &one : nullptr);
}

// The reader's return value is not used; a refused block shows as the null left in the result.
MVTP_array *ReadPacked(const std::string &bytes, bool swap) {
    FILE *f = mvtp_test::MemoryStream(bytes);
    MVTP_array *a = nullptr;
    MVTP_dystrarray_read(f, &a, swap);
    std::fclose(f);
    return a;
}

TEST(MvtpPackedStrings, RoundTripAndDamagedBlocks) {
    MVTP_array *a = MVTP_dystrarray_new(2);
    MVTP_dystrarray_replace(a, 1, "attr", -1);
    // A long entry in the middle makes the reader's check, and the later lookup of "tail", find
    // their way past an entry whose size byte does not tell its length.
    MVTP_dystrarray_add(a, std::string(260, 'L').c_str(), -1);
    MVTP_dystrarray_add(a, "tail", -1);
    for (bool swap : {false, true}) {
        std::string bytes = Serialise(a, swap);
        mvtp_test::DumpSeed("fuzz_mvtp_dystrarray", swap ? "swapped" : "plain", bytes);
        MVTP_array *back = ReadPacked(bytes, swap);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Block(back), Block(a));
        // The serialised form holds a four-byte size and the block, nothing about growth, so the
        // reader has to set step and threshold itself.
        EXPECT_EQ(back->step, 1);
        EXPECT_EQ(back->threshold, 512);
        EXPECT_STREQ(MVTP_dystrarray_idx(back, 3), "tail");
        MVTP_dystrarray_delete(back);
    }
    const std::string good = Serialise(a, false);
    auto with = [&](size_t at, char byte) {
        std::string b = good;
        b[at] = byte;
        return b;
    };
    // A block of size 4 with one entry marked as long and no terminator: looking for its end would
    // run out of the block. The literal is split because the hex escape would otherwise swallow
    // "abc", and the length is given because of the zeros.
    std::string unterminated("\x04\0\0\0\xff" "abc", 8);
    // The block starts behind the four size bytes. Its entries take 2, 8 ("attr"), 264 and 8
    // bytes, so the last starts at 274 and the block ends at 282, or 0x11a. On a little-endian
    // host, 0x7f in the first byte makes that 0x17f = 383, more than there is, and 0x80 in the
    // fourth makes it negative. A size byte of 1 is less than the smallest slot.
    struct Case { const char *what; std::string bytes; } cases[] = {
        {"zero length byte", with(4 + 2, 0)},
        {"last entry past the block", with(4 + 274, 100)},
        {"length byte 1", with(4, 1)},
        {"size beyond the input", with(0, 0x7f)},
        {"negative size", with(3, '\x80')},
        {"long entry without a NUL", unterminated},
    };
    for (const Case &c : cases) {
        mvtp_test::DumpSeed("fuzz_mvtp_dystrarray", std::string("damaged_") + std::to_string(&c - cases), c.bytes);
        EXPECT_EQ(ReadPacked(c.bytes, false), nullptr) << c.what;
    }
    MVTP_dystrarray_delete(a);
}

TEST(MvtpStringArray, SplitTable) {
    // The second of two delimiters in a row stays at the front of the next string, so "a,,b" gives
    // "a" and ",b". A delimiter at the end adds no empty string, one at the start does, and empty
    // text gives no strings at all.
    struct Case { const char *text; const char *delim; std::vector<std::string> want; } cases[] = {
        {"a,b", ",", {"a", "b"}},
        {"a,,b", ",", {"a", ",b"}},
        {"a,", ",", {"a"}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {"x::y::", "::", {"x", "y"}},
        {"no delimiter", ";", {"no delimiter"}},
    };
    for (const Case &c : cases) {
        MVTP_array *a = MVTP_strarray_split(c.text, -1, c.delim, -1);
        std::vector<std::string> got;
        for (int i = 0; i < MVTP_strarray_sz(a); ++i) got.push_back(MVTP_strarray_idx(a, i));
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(a->step, 512);
        MVTP_strarray_delete(a);
    }
    // The length 12 ends the text inside "three", after " one", a tab, "two", two spaces and "th".
    // Leading and repeated white space gives no empty strings, unlike a delimiter at the start.
    MVTP_array *a = MVTP_strarray_split_ws(" one\ttwo  three \n", 12);
    ASSERT_EQ(MVTP_strarray_sz(a), 3);
    EXPECT_STREQ(MVTP_strarray_idx(a, 2), "th");
    MVTP_strarray_delete(a);
}

TEST(MvtpStringArray, EditsOwnCopies) {
    MVTP_array *a = MVTP_strarray_new();
    MVTP_strarray_add(a, "hello", 4);
    MVTP_strarray_add(a, "x", -1);
    // A negative position puts the string at the front here, whereas the dynamic string's
    // insertion takes it as the end.
    MVTP_strarray_insert_item(a, "first", -1, -1);
    EXPECT_STREQ(MVTP_strarray_idx(a, 0), "first");
    EXPECT_STREQ(MVTP_strarray_idx(a, 1), "hell");
    EXPECT_EQ(MVTP_strarray_replace(a, 2, "yz", 1), 1);
    EXPECT_STREQ(MVTP_strarray_idx(a, 2), "y");
    EXPECT_EQ(MVTP_strarray_replace(a, 3, "no", 2), 0);
    EXPECT_EQ(MVTP_strarray_remove_item(a, 0), 1);
    EXPECT_EQ(MVTP_strarray_sz(a), 2);
    MVTP_strarray_clear(a);
    EXPECT_EQ(MVTP_strarray_sz(a), 0);
    MVTP_strarray_delete(a);
}

// Pairs lie flat in an ordinary string array, key then value, so pair 1 is strings 2 and 3. Adding
// a key again does not remove the first pair; a lookup just answers with the later one.
TEST(MvtpStringArray, KeyValuePairsLaterHidesEarlier) {
    MVTP_array *a = MVTP_strarray_new();
    MVTP_str2str_add(a, "k", -1, "1", -1);
    MVTP_str2str_add(a, "key", -1, "v", -1);
    MVTP_str2str_add(a, "k", -1, "2", -1);
    EXPECT_STREQ(MVTP_str2str_lookup(a, "k", 1), "2");
    // Three bytes of "keyboard" are compared as "key". The match must be of the whole key, so "ke"
    // finds nothing though it begins one.
    EXPECT_STREQ(MVTP_str2str_lookup(a, "keyboard", 3), "v");
    EXPECT_EQ(MVTP_str2str_lookup(a, "ke", 2), nullptr);
    EXPECT_EQ(MVTP_str2str_replace_val(a, "key", 3, "w", -1), 1);
    EXPECT_STREQ(MVTP_str2str_val(a, 1), "w");
    EXPECT_STREQ(MVTP_str2str_key(a, 2), "k");
    EXPECT_EQ(MVTP_str2str_key(a, 3), nullptr);
    // A seventh string leaves a key without a value. With an odd count, access by index and lookup
    // both return null, even for the pairs that were complete.
    MVTP_strarray_add(a, "odd", -1);
    EXPECT_EQ(MVTP_str2str_key(a, 0), nullptr);
    EXPECT_EQ(MVTP_str2str_lookup(a, "k", 1), nullptr);
    EXPECT_EQ(MVTP_str2str_val(nullptr, 0), nullptr);
    MVTP_strarray_delete(a);
}

TEST(MvtpStringArray, BothArrayFormsRoundTrip) {
    MVTP_array *a = MVTP_strarray_new();
    for (const char *s : {"alpha", "", "\xc3\xa9", "omega"}) MVTP_strarray_add(a, s, -1);
    // Eight bytes of header, a count and a block size, then each string with its terminator: 6 for
    // "alpha", 1 for the empty one, 3 for the two-byte letter and 6 for "omega", 24 in all. A null
    // array is written as the header alone.
    EXPECT_EQ(MVTP_strarray_write_sz(a), 8 + 6 + 1 + 3 + 6);
    EXPECT_EQ(MVTP_strarray_write_sz(nullptr), 8);
    for (bool swap : {false, true}) {
        int one = 1;
        std::string bytes = mvtp_test::Serialise(a, MVTP_strarray_write_sz, MVTP_strarray_write, swap ? &one : nullptr);
        mvtp_test::DumpSeed("fuzz_mvtp_strarray", swap ? "swapped" : "plain", bytes);
        FILE *f = mvtp_test::MemoryStream(bytes);
        MVTP_array *back = nullptr;
        EXPECT_EQ(MVTP_strarray_read(f, &back, swap), static_cast<int>(bytes.size()));
        std::fclose(f);
        ASSERT_EQ(MVTP_strarray_sz(back), 4);
        EXPECT_STREQ(MVTP_strarray_idx(back, 3), "omega");
        EXPECT_EQ(MVTP_strarray_add(back, "no", -1), 0);  // a constant array is read-only

        // The same bytes go through the compact reader as well. Both kinds of array share one
        // serialised form, and each must write back exactly what it read.
        f = mvtp_test::MemoryStream(bytes);
        MVTP_carray *compact = nullptr;
        EXPECT_EQ(MVTP_strcarray_read(f, &compact, swap), static_cast<int>(bytes.size()));
        std::fclose(f);
        ASSERT_EQ(MVTP_strcarray_sz(compact), 4);
        EXPECT_STREQ(MVTP_strcarray_idx(compact, 2), "\xc3\xa9");
        EXPECT_EQ(MVTP_strcarray_idx(compact, 4), nullptr);
        EXPECT_EQ(mvtp_test::Serialise(compact, MVTP_strcarray_write_sz, MVTP_strcarray_write, swap ? &one : nullptr),
                  bytes);
        EXPECT_EQ(mvtp_test::Serialise(back, MVTP_strarray_write_sz, MVTP_strarray_write, swap ? &one : nullptr),
                  bytes);
        MVTP_strcarray_delete(compact);
        MVTP_strarray_delete(back);
    }
    MVTP_strarray_delete(a);
}

TEST(MvtpStringArray, DamagedFormsAreRefused) {
    // Count and size are given separately from the block so that they can contradict it. The
    // header is written in host order, which matches the reads without swapping below.
    auto form = [](int32_t count, int32_t size, const std::string &block) {
        std::string b(8, '\0');
        std::memcpy(b.data(), &count, 4);
        std::memcpy(b.data() + 4, &size, 4);
        return b + block;
    };
    // Each string needs at least its terminator, so a count can never exceed the block size: 5
    // strings in 2 bytes are impossible. The reverse is refused too, as a count of 0 has to come
    // with an empty block.
    struct Case { const char *what; std::string bytes; } cases[] = {
        {"more strings than NULs", form(3, 4, std::string("a\0b\0", 4))},
        {"unterminated last string", form(1, 3, "abc")},
        {"block beyond the input", form(1, 400, std::string("a\0", 2))},
        {"negative count", form(-1, 2, std::string("a\0", 2))},
        {"count above the block size", form(5, 2, std::string("a\0", 2))},
        {"bytes without strings", form(0, 2, std::string("a\0", 2))},
    };
    for (const Case &c : cases) {
        mvtp_test::DumpSeed("fuzz_mvtp_strarray", std::string("damaged_") + std::to_string(&c - cases), c.bytes);
        FILE *f = mvtp_test::MemoryStream(c.bytes);
        // Starts as a pointer that is neither null nor usable, so the check below proves that the
        // reader itself stores null on failure. It is never followed.
        MVTP_array *a = reinterpret_cast<MVTP_array *>(1);
        EXPECT_EQ(MVTP_strarray_read(f, &a, 0), 0) << c.what;
        EXPECT_EQ(a, nullptr);
        std::fclose(f);
    }
    // Count and size both 0 are sound, in contrast to the cases above: the reader takes the 8
    // header bytes and returns an array without strings.
    std::string empty = form(0, 0, "");
    FILE *f = mvtp_test::MemoryStream(empty);
    MVTP_array *a = nullptr;
    EXPECT_EQ(MVTP_strarray_read(f, &a, 0), 8);
    EXPECT_EQ(MVTP_strarray_sz(a), 0);
    MVTP_strarray_delete(a);
    std::fclose(f);
}

// A large array read from a file at an offset off any page boundary, through a plain
// stream or the engine's record, is the file's pages, mapped: it answers as written, leaves
// the source just behind itself, stays read-only, and is given back when cleared or
// deleted; a damaged one is refused from a mapping too.
TEST(MvtpStringArray, LargeArraysReadFromFilesAreMappedAndGivenBack) {
    MVTP_array *a = MVTP_strarray_new();
    std::vector<std::string> words;
    // The multiplier makes words of different lengths, up to "word23749081", so a wrong string
    // boundary is unlikely to go unnoticed.
    for (int i = 0; i < 3000; ++i) words.push_back("word" + std::to_string(i * 7919));
    for (const std::string &w : words) MVTP_strarray_add(a, w.c_str(), -1);
    const std::string bytes = mvtp_test::Serialise(a, MVTP_strarray_write_sz, MVTP_strarray_write, nullptr);
    MVTP_strarray_delete(a);
    ASSERT_GT(bytes.size(), 16384u);
    const std::string path = mvtp_test::TempPath("mvtp_strarray_large.bin");
    // Rewrites the file on every call, so an array still mapped from the previous call must have
    // been given back before. After a refusal the check for "END" is skipped, as the position of
    // the source is not promised then.
    auto read = [&](const std::string &content, MVTP_array **out, bool record) {
        std::ofstream(path, std::ios::binary) << "PAD!" << content << "END";
        FILE *f = std::fopen(path.c_str(), "rb");
        FILE *source = record ? mvtp_test::RecordOver(f, content.size() + 7) : f;
        MVTP_fseek(source, 4, 0);
        int n = MVTP_strarray_read(source, out, 0);
        char end[4] = {};
        if (n > 0) EXPECT_EQ(MVTP_fread(end, 1, 3, source), 3);
        if (n > 0) EXPECT_STREQ(end, "END");
        std::fclose(f);  // a mapping needs no open stream
        g_iorec_TagDict = {};
        return n;
    };
    // Round 0 deletes the array while it is still mapped, round 1 clears it first, and round 2
    // reads through the engine's record.
    for (int round = 0; round < 3; ++round) {
        const bool clear = round == 1, record = round == 2;
        MVTP_array *back = nullptr;
        ASSERT_EQ(read(bytes, &back, record), static_cast<int>(bytes.size()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->mapped, 1);
        ASSERT_EQ(MVTP_strarray_sz(back), 3000);
        int wrong = 0;
        for (int i = 0; i < 3000; ++i) wrong += words[static_cast<size_t>(i)] != MVTP_strarray_idx(back, i);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(MVTP_strarray_add(back, "no", -1), 0);
        EXPECT_EQ(mvtp_test::Serialise(back, MVTP_strarray_write_sz, MVTP_strarray_write, nullptr), bytes);
        // Clearing gives the mapping back and resets the flag. The deletion that follows must then
        // not release it a second time.
        if (clear) {
            MVTP_strarray_clear(back);
            EXPECT_EQ(MVTP_strarray_sz(back), 0);
            EXPECT_EQ(back->mapped, 0);
        }
        MVTP_strarray_delete(back);
    }
    std::string damaged = bytes;
    // The last byte is the terminator of the last string, so the block no longer ends in a
    // complete string.
    damaged.back() = 'x';
    MVTP_array *back = reinterpret_cast<MVTP_array *>(1);
    EXPECT_EQ(read(damaged, &back, false), 0);
    EXPECT_EQ(back, nullptr);
    std::remove(path.c_str());
}

// The first append fills the node that the new list starts with, so three additions give a size of
// 3. Pushing and popping change the head, so their results must be assigned; appending leaves it
// as it is.
TEST(MvtpStringList, CopiesAndPops) {
    MVTP_list *l = MVTP_strlist_new();
    MVTP_strlist_append(l, "second", 3);
    l = MVTP_strlist_push(l, "first", -1);
    // The length 5 is more than the text has, and the copy stops at the terminator.
    MVTP_strlist_append(l, "x", 5);
    EXPECT_EQ(MVTP_strlist_sz(l), 3);
    EXPECT_STREQ(MVTP_strlist_idx(l, 1), "sec");
    EXPECT_STREQ(MVTP_strlist_idx(l, 2), "x");
    l = MVTP_strlist_popdelete(l);
    EXPECT_STREQ(MVTP_strlist_val(l), "sec");
    MVTP_strlist_delete(l);
}

TEST(MvtpStringMap, AddReplacesAndIndexes) {
    MVTP_hashstrarray *m = MVTP_hashstrarray_new(2);
    EXPECT_EQ(MVTP_hashstrarray_add(m, "k1", -1, "v1", -1), 1);
    EXPECT_EQ(MVTP_hashstrarray_add(m, "k2", -1, "v2", -1), 1);
    // Returns 0 because no key was added, yet the value is replaced. A map that was read back also
    // returns 0 for an addition it refuses, so the result alone does not tell the two apart.
    EXPECT_EQ(MVTP_hashstrarray_add(m, "k1", -1, "v3", -1), 0);
    EXPECT_STREQ(MVTP_hashstrarray_lookup(m, "k1", 2), "v3");
    EXPECT_EQ(MVTP_hashstrarray_lookup(m, "k3", 2), nullptr);
    EXPECT_EQ(MVTP_hashstrarray_lookup(nullptr, "k1", 2), nullptr);
    EXPECT_EQ(MVTP_hashstrarray_sz(m), 2);
    EXPECT_STREQ(MVTP_hashstrarray_key(m, 1), "k2");
    EXPECT_STREQ(MVTP_hashstrarray_entry(m, 1), "v2");
    EXPECT_EQ(MVTP_hashstrarray_key(m, 2), nullptr);
    EXPECT_EQ(MVTP_hashstrarray_entry(m, -1), nullptr);
    MVTP_hashstrarray_delete(m);
}

TEST(MvtpStringMap, TextForm) {
    // Two of the lines leave nothing because they start with #, one because "x" has no value, and
    // one because it is empty. A value ends at the next space, so "extra" is dropped, and the
    // second "key" line replaces the first. That leaves "key" and "b".
    MVTP_hashstrarray *m = MVTP_deserialise_hashstrarray("# comment\nx\nkey value extra\nkey other\n\nb 2\n#c 3\n");
    EXPECT_EQ(MVTP_hashstrarray_sz(m), 2);
    EXPECT_STREQ(MVTP_hashstrarray_lookup(m, "key", 3), "other");
    EXPECT_STREQ(MVTP_hashstrarray_lookup(m, "b", 1), "2");
    EXPECT_EQ(MVTP_hashstrarray_lookup(m, "#c", 2), nullptr);
    MVTP_hashstrarray_delete(m);

    std::string path = mvtp_test::TempPath("mvtp_map.txt");
    std::ofstream(path) << "a 1\nb\t2\n";
    m = MVTP_hashstrarray_readtxt(path.c_str());
    EXPECT_STREQ(MVTP_hashstrarray_lookup(m, "b", 1), "2");
    MVTP_hashstrarray_delete(m);
    // The message about a missing file goes to standard output, unlike the report of a corrupt
    // packed block, which goes to standard error.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MVTP_hashstrarray_readtxt((path + ".missing").c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open file: " + path + ".missing\n");
}

TEST(MvtpStringMap, SerialisedRoundTrip) {
    MVTP_hashstrarray *m = MVTP_deserialise_hashstrarray("ph1 a\nph2 b c\n\xc3\xa9 e\nlong_key_name long_value\n");
    for (bool swap : {false, true}) {
        int one = 1;
        std::string bytes =
            mvtp_test::Serialise(m, MVTP_hashstrarray_write_sz, MVTP_hashstrarray_write, swap ? &one : nullptr);
        mvtp_test::DumpSeed("fuzz_mvtp_hashstrarray", swap ? "swapped" : "plain", bytes);
        FILE *f = mvtp_test::MemoryStream(bytes);
        MVTP_hashstrarray *back = nullptr;
        EXPECT_EQ(MVTP_hashstrarray_read(f, &back, swap), static_cast<int>(bytes.size()));
        std::fclose(f);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->dict->mode, 0);
        EXPECT_EQ(MVTP_hashstrarray_sz(back), 4);
        for (int i = 0; i < 4; ++i) {
            // Goes by the keys of the written map, so a pair that came back with the wrong value
            // is found. The length -1 takes the whole key.
            EXPECT_STREQ(MVTP_hashstrarray_lookup(back, MVTP_hashstrarray_key(m, i), -1), MVTP_hashstrarray_entry(m, i));
        }
        EXPECT_EQ(MVTP_hashstrarray_add(back, "new", -1, "x", -1), 0);
        MVTP_hashstrarray_delete(back);
    }
    // The development loader and writer use the same form without swapping.
    MVTP_fixedbuf *out = MVTP_fixedbuf_new(MVTPPy_hashstrarray_write(m, nullptr));
    // Success is 1 here, while the dictionary's development writer returns 0 for it. Both return
    // -1 for a buffer that is too small, and both give the size when called without one.
    EXPECT_EQ(MVTPPy_hashstrarray_write(m, out), 1);
    std::string path = mvtp_test::TempPath("mvtp_map.bin");
    std::ofstream(path, std::ios::binary) << std::string(out->buf, static_cast<size_t>(out->size));
    MVTP_hashstrarray *loaded = MVTPPy_hashstrarray_load(path.c_str());
    EXPECT_STREQ(MVTP_hashstrarray_lookup(loaded, "ph2", 3), "b");
    MVTP_hashstrarray_delete(loaded);
    out->size -= 1;
    EXPECT_EQ(MVTPPy_hashstrarray_write(m, out), -1);
    MVTP_fixedbuf_delete(out);
    MVTP_hashstrarray_delete(m);
}

}  // namespace
