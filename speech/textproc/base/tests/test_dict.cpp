// Dictionaries: insertion numbers, growth, the compact form's widths, serialised round trips
// in both byte orders (also through the engine's dictionary record), and refusal of damaged
// serialised forms.
#include <gtest/gtest.h>
#include <mvtp/dict.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "../src/engine_file.h"

namespace {

// With width 0 the words keep their natural length, such as "w7" and "w299". Otherwise each one is
// padded with x, or cut, to exactly width bytes. A width too short for the digits would cut them
// off and could produce duplicates.
std::vector<std::string> Words(int n, int width) {
    std::vector<std::string> w;
    for (int i = 0; i < n; ++i) {
        std::string s = "w" + std::to_string(i);
        s.resize(static_cast<size_t>(width > 0 ? width : static_cast<int>(s.size())), 'x');
        w.push_back(s);
    }
    return w;
}

// Word i gets number i + 1 as long as the words are distinct and not empty, and the tests count on
// that. A duplicate would give back its old number and shift the ones after it. The caller deletes
// the dictionary.
MVTP_dict *DictOf(const std::vector<std::string> &words) {
    MVTP_dict *d = MVTP_dict_new_empty(static_cast<int>(words.size()));
    for (const std::string &w : words) MVTP_dict_add_entry(d, w.data(), static_cast<int>(w.size()));
    return d;
}

// The writer takes the byte order as a pointer: null keeps the host's order, and a pointer to 1
// asks for swapped fields.
std::string Serialised(const MVTP_dict *d, bool swap) {
    int one = 1;
    return mvtp_test::Serialise(d, MVTP_dict_write_sz, MVTP_dict_write, swap ? &one : nullptr);
}

// The stream is closed before the dictionary is returned, so later lookups have to work without
// it. On refusal the result is null, and consumed, if given, receives the reader's return value.
MVTP_dict *ReadBack(const std::string &bytes, bool swap, int *consumed = nullptr) {
    FILE *f = mvtp_test::MemoryStream(bytes);
    MVTP_dict *d = nullptr;
    int n = MVTP_dict_read(f, &d, swap, nullptr);
    if (consumed) *consumed = n;
    std::fclose(f);
    return d;
}

// Numbers start at 1, which leaves 0 to mean "no such key" in lookups and "nothing added" in
// additions. Adding a known key returns the number it already has.
TEST(MvtpDict, NumbersKeysInInsertionOrder) {
    MVTP_dict *d = MVTP_dict_new_empty(0);
    EXPECT_EQ(MVTP_dict_add_entry(d, "a", 1), 1);
    EXPECT_EQ(MVTP_dict_add_entry(d, "b", 1), 2);
    EXPECT_EQ(MVTP_dict_add_entry(d, "a", 1), 1);
    EXPECT_EQ(MVTP_dict_size(d), 2);
    EXPECT_STREQ(MVTP_dict_lookup_index(d, 2), "b");
    EXPECT_STREQ(MVTP_dict_lookup_index(d, 3), "");
    EXPECT_STREQ(MVTP_dict_lookup_index(d, 0), "");
    // The length decides what is compared, not the terminator: "ab" with length 1 finds "a", and
    // "a" with length 0 finds nothing.
    EXPECT_EQ(MVTP_dict_lookup_word(d, "ab", 1), 1);
    EXPECT_EQ(MVTP_dict_lookup_word(d, "a", 0), 0);
    EXPECT_EQ(MVTP_dict_add_entry(d, "", 0), 0);
    // Two one-byte keys, each counted with its terminator, make 4. The repeated "a" and the empty
    // key added no bytes.
    EXPECT_EQ(d->keybytes, 4);
    // From here on numbers are multiples of 3: "b", the second key, answers 2 * 3 = 6, and "c",
    // added third, gets 3 * 3 = 9. The factor also applies to keys added before it was set.
    MVTP_dict_set_loc(d, 3);
    EXPECT_EQ(MVTP_dict_lookup_word(d, "b", 1), 6);
    EXPECT_EQ(MVTP_dict_add_entry(d, "c", 1), 9);
    MVTP_dict_delete(d);
}

TEST(MvtpDict, KeyArrayGrowsByAHundred) {
    MVTP_dict *d = MVTP_dict_new_empty(0);
    std::vector<std::string> w = Words(101, 0);
    for (int i = 0; i < 100; ++i) MVTP_dict_add_entry(d, w[i].data(), static_cast<int>(w[i].size()));
    EXPECT_EQ(d->keycap, 100);
    // The 101st key is the one that no longer fits in 100 slots. The first and last keys are read
    // back afterwards because growth must carry the old keys over.
    EXPECT_EQ(MVTP_dict_add_entry(d, w[100].data(), static_cast<int>(w[100].size())), 101);
    EXPECT_EQ(d->keycap, 200);
    EXPECT_STREQ(MVTP_dict_lookup_index(d, 101), "w100");
    EXPECT_STREQ(MVTP_dict_lookup_index(d, 1), "w0");
    MVTP_dict_delete(d);
}

TEST(MvtpDict, CompactWidthsFollowTheirNumbers) {
    MVTP_dict *d = DictOf(Words(300, 0));
    MVTP_cdict *c = MVTP_cdict_new(d);
    // 300 keys do not fit in a one-byte number (at most 255), so each entry stores its number in
    // two bytes.
    EXPECT_EQ(c->bszdat, 2);
    EXPECT_EQ(c->bszlkp, 2);
    int sum = c->bctsz;  // one terminator a bucket
    // An entry is a length byte, the key, its terminator and the two-byte number, so "w7" takes 1
    // + 2 + 1 + 2 = 6 bytes. The two offset tables, at two bytes an item, are added in the check
    // below.
    for (const std::string &w : Words(300, 0)) sum += 1 + static_cast<int>(w.size()) + 1 + 2;
    EXPECT_EQ(c->datasz, 300 * 2 + c->bctsz * 2 + sum);
    MVTP_cdict_delete(c);
    MVTP_dict_delete(d);

    // The keys alone make 300 * 230 = 69,000 bytes, more than a two-byte offset can reach, so both
    // offset tables must change to four bytes.
    d = DictOf(Words(300, 230));  // entry area above 65,535 bytes
    c = MVTP_cdict_new(d);
    // Taking both offset tables off the total leaves the entry area, which is what the offsets
    // have to span.
    int64_t area = c->datasz - static_cast<int64_t>(c->size) * c->bszlkp - static_cast<int64_t>(c->bctsz) * c->bszbct;
    EXPECT_GT(area, 65535);
    EXPECT_EQ(c->bszlkp, 4);
    EXPECT_EQ(c->bszbct, 4);
    EXPECT_EQ(MVTP_cdict_word(c, Words(300, 230)[299].data(), 230), 300);
    MVTP_cdict_delete(c);
    MVTP_dict_delete(d);
}

// 254 bytes is the longest key the compact form takes. One longer key denies the whole dictionary
// a compact form: the size is reported as 0 and the writer returns null.
TEST(MvtpDict, LongKeysHaveNoCompactForm) {
    MVTP_dict *d = MVTP_dict_new_empty(4);
    std::string key(255, 'k');
    MVTP_dict_add_entry(d, key.data(), 255);
    EXPECT_EQ(MVTP_cdict_new(d), nullptr);
    EXPECT_EQ(MVTP_dict_write_sz(d), 0);
    // Far too small for a 255-byte key, which is fine because the writer has to give up before
    // storing anything.
    char dst[16];
    EXPECT_EQ(MVTP_dict_write(d, dst, nullptr), nullptr);
    MVTP_dict_delete(d);
    d = MVTP_dict_new_empty(4);
    key.resize(254);
    MVTP_dict_add_entry(d, key.data(), 254);
    EXPECT_GT(MVTP_dict_write_sz(d), 0);
    MVTP_dict_delete(d);
}

TEST(MvtpDict, RoundTripsInBothByteOrders) {
    std::vector<std::string> words = Words(300, 0);
    // Bytes above 0x7f, so that writer and reader must treat them alike when they hash and compare
    // keys.
    words.push_back("\xc3\xa9t\xc3\xa9");
    MVTP_dict *d = DictOf(words);
    for (bool swap : {false, true}) {
        std::string bytes = Serialised(d, swap);
        // The size function has to agree with what the writer produced in either order, since
        // callers allocate by it.
        ASSERT_EQ(static_cast<int>(bytes.size()), MVTP_dict_write_sz(d));
        mvtp_test::DumpSeed("fuzz_mvtp_cdict", swap ? "swapped" : "plain", bytes);
        int consumed = 0;
        MVTP_dict *back = ReadBack(bytes, swap, &consumed);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(consumed, static_cast<int>(bytes.size()));
        // Mode 0 is the state of a dictionary that was read back. It holds the compact form and
        // takes no new keys, so the addition below returns 0 and number 302 stays empty.
        EXPECT_EQ(back->mode, 0);
        EXPECT_EQ(MVTP_dict_size(back), 301);
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(MVTP_dict_lookup_word(back, words[i].data(), static_cast<int>(words[i].size())),
                      static_cast<int>(i) + 1);
            EXPECT_STREQ(MVTP_dict_lookup_index(back, static_cast<int>(i) + 1), words[i].c_str());
        }
        // This shares "w30" and more with stored keys but equals none of them, so a match on a
        // prefix would show up here.
        EXPECT_EQ(MVTP_dict_lookup_word(back, "w3000", 5), 0);
        EXPECT_EQ(MVTP_dict_add_entry(back, "new", 3), 0);
        EXPECT_STREQ(MVTP_dict_lookup_index(back, 302), "");
        // A read dictionary writes the same bytes again.
        EXPECT_EQ(Serialised(back, swap), bytes);
        MVTP_dict_delete(back);
    }
    MVTP_dict_delete(d);
}

TEST(MvtpDict, DevelopmentLoaderReadsWhatTheWriterWrote) {
    MVTP_dict *d = DictOf({"alpha", "beta"});
    MVTP_cdict *c = MVTP_cdict_new(d);
    // Called without a buffer, the writer returns the size needed. Called with one it returns 0
    // for success, so the two results must not be confused.
    MVTP_fixedbuf *out = MVTP_fixedbuf_new(MVTPPy_cdict_write(c, nullptr));
    EXPECT_EQ(MVTPPy_cdict_write(c, out), 0);
    std::string path = mvtp_test::TempPath("mvtp_cdict.bin");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path, std::ios::binary) << std::string(out->buf, static_cast<size_t>(out->size));
    MVTP_cdict *loaded = MVTPPy_cdict_load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(MVTP_cdict_word(loaded, "beta", 4), 2);
    EXPECT_STREQ(MVTP_cdict_idx(loaded, 1), "alpha");
    EXPECT_STREQ(MVTP_cdict_idx(loaded, 3), "");
    // Declares the buffer one byte smaller than the form. The writer must go by this size and
    // answer -1 rather than write to the end.
    out->size -= 1;
    EXPECT_EQ(MVTPPy_cdict_write(c, out), -1);
    MVTP_fixedbuf_delete(out);
    MVTP_cdict_delete(loaded);
    MVTP_cdict_delete(c);
    MVTP_dict_delete(d);
}

// No keys is a valid form, not a refused one: the reader must return a dictionary that answers 0
// to lookups.
TEST(MvtpDict, EmptyDictionaryRoundTrips) {
    MVTP_dict *d = MVTP_dict_new_empty(1);
    MVTP_dict *back = ReadBack(Serialised(d, false), false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(MVTP_dict_size(back), 0);
    EXPECT_EQ(MVTP_dict_lookup_word(back, "a", 1), 0);
    MVTP_dict_delete(back);
    MVTP_dict_delete(d);
}

TEST(MvtpDict, ReadsThroughTheEngineDictionaryRecord) {
    MVTP_dict *d = DictOf({"alpha", "beta", "gamma"});
    // Four bytes in front make the dictionary start at offset 4 of the record. The reader must
    // work from the current position, and its return value leaves these four out.
    std::string bytes = "PAD!" + Serialised(d, false);
    FILE *f = mvtp_test::MemoryStream(bytes);
    mvtp_test::RecordOver(f, bytes.size());
    MVTP_fseek(MVTP_dbsource(), 4, 0);
    MVTP_dict *back = nullptr;
    EXPECT_EQ(MVTP_dict_read(MVTP_dbsource(), &back, 0, nullptr), static_cast<int>(bytes.size()) - 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(MVTP_dict_lookup_word(back, "gamma", 5), 3);
    // The dictionary is the last thing in the record, so reading exactly its bytes puts the
    // position at the record's end.
    EXPECT_EQ(g_iorec_TagDict.nPos, g_iorec_TagDict.nSize);
    // The record is global state over this stream. It is cleared before the stream is closed so
    // that a later test does not read through it.
    g_iorec_TagDict = {};
    std::fclose(f);
    MVTP_dict_delete(back);
    MVTP_dict_delete(d);
}

// A dictionary of a real index's size is read from a file as it stands there (mapped)
// when its byte order is the host's, and copied when it is swapped; either way, through a
// plain stream or the engine's record at an offset off any page boundary, it answers as
// written and leaves the source just behind itself. A damaged block is refused alike.
TEST(MvtpDict, LargeDictionariesReadFromFilesAnswerAsWritten) {
    const std::vector<std::string> words = Words(3000, 0);
    MVTP_dict *d = DictOf(words);
    const std::string path = mvtp_test::TempPath("mvtp_cdict_large.bin");
    for (bool swap : {false, true}) {
        for (bool record : {false, true}) {
            const std::string bytes = Serialised(d, swap);
            // The mapping expected below is for large blocks, so a word list that has become too
            // short stops the test here.
            ASSERT_GT(bytes.size(), 16384u);
            std::ofstream(path, std::ios::binary) << "PAD!" << bytes << "END";
            FILE *f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            // The 7 bytes beyond the dictionary are "PAD!" in front and "END" behind, which the
            // record has to cover too.
            FILE *source = record ? mvtp_test::RecordOver(f, bytes.size() + 7) : f;
            MVTP_fseek(source, 4, 0);
            MVTP_dict *back = nullptr;
            EXPECT_EQ(MVTP_dict_read(source, &back, swap, nullptr), static_cast<int>(bytes.size()));
            // Four zeroed bytes for three read ones leave a terminator for the string comparison.
            // Getting "END" shows that the source stands directly behind the dictionary, even if
            // its pages were mapped and not read.
            char end[4] = {};
            EXPECT_EQ(MVTP_fread(end, 1, 3, source), 3);
            EXPECT_STREQ(end, "END") << swap << record;
            std::fclose(f);  // a mapping needs no open stream
            g_iorec_TagDict = {};
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->compact->stored.map != nullptr, !swap) << record;
            // Mismatches are counted, not reported one by one, so a broken dictionary gives one
            // failure instead of up to 6,000.
            int wrong = 0;
            for (size_t i = 0; i < words.size(); ++i) {
                wrong += MVTP_dict_lookup_word(back, words[i].data(), static_cast<int>(words[i].size())) !=
                         static_cast<int>(i) + 1;
                wrong += words[i] != MVTP_dict_lookup_index(back, static_cast<int>(i) + 1);
            }
            EXPECT_EQ(wrong, 0) << swap << record;
            EXPECT_EQ(Serialised(back, swap), bytes);
            // This must happen before the next pass rewrites the file, because a mapping still in
            // use would have its pages changed or cut off under it.
            MVTP_dict_delete(back);
        }
    }
    // The last entry's terminator overwritten: refused from a mapping as from a copy.
    std::string bytes = Serialised(d, false);
    bytes[bytes.size() - 1] = 'x';
    std::ofstream(path, std::ios::binary) << bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    MVTP_dict *back = nullptr;
    EXPECT_EQ(MVTP_dict_read(f, &back, 0, nullptr), 0);
    EXPECT_EQ(back, nullptr);
    std::fclose(f);
    std::remove(path.c_str());
    MVTP_dict_delete(d);
}

// Offsets of the regions of a serialised compact dictionary.
struct Regions {
    size_t lookup, buckets, entries;
};

// The header is six 32-bit numbers, 24 bytes. Number 0 is the key count, 2 and 3 are the widths of
// a bucket and a lookup offset, and 4 is the bucket count. Three keys with one-byte lookup offsets
// put the buckets at 24 + 3 = 27. The input must be in host order and hold a whole header.
Regions Locate(const std::string &bytes) {
    int32_t h[6];
    std::memcpy(h, bytes.data(), sizeof h);
    Regions p;
    p.lookup = 24;
    p.buckets = p.lookup + static_cast<size_t>(h[0]) * h[3];
    p.entries = p.buckets + static_cast<size_t>(h[4]) * h[2];
    return p;
}

TEST(MvtpDict, DamagedFormsAreRefused) {
    MVTP_dict *d = DictOf({"one", "two", "three"});
    const std::string good = Serialised(d, false);
    MVTP_dict_delete(d);
    Regions p = Locate(good);
    // Works on a copy, so each case differs from the sound form in one byte and a refusal can be
    // put down to that byte.
    auto with = [&](size_t at, char byte) {
        std::string b = good;
        b[at] = byte;
        return b;
    };
    // The header positions assume a little-endian host. Byte 20 is the low and 23 the high byte of
    // the block size, so 0x80 in the latter makes it negative. Byte 1 is the second byte of the
    // key count: 0x7f there turns 3 keys into 0x7f03, or 32,515.
    struct Case { const char *what; std::string bytes; } cases[] = {
        {"truncated header", good.substr(0, 10)},
        {"truncated block", good.substr(0, good.size() - 1)},
        {"block size beyond the input", with(20, 0x7f)},
        {"negative block size", with(23, '\x80')},
        {"key number width 3", with(4, 3)},
        {"bucket count not a power of two", with(16, 3)},
        {"more keys than the block holds", with(1, 0x7f)},
        {"bucket offset off its bucket", with(p.buckets, 5)},
        {"lookup offset outside the entries", with(p.lookup, '\xfe')},
        {"entry running past the block", with(p.entries, '\xfe')},
    };
    for (const Case &c : cases) {
        // The index comes from the address of c, so the loop has to take the cases by reference; a
        // copy would not lie in the array.
        mvtp_test::DumpSeed("fuzz_mvtp_cdict", std::string("damaged_") + std::to_string(&c - cases), c.bytes);
        EXPECT_EQ(ReadBack(c.bytes, false), nullptr) << c.what;
    }
}

// The check of a read block at each width of its offsets, in both byte orders: a sound
// block is taken, and one whose last bucket offset or last lookup offset is off is refused
// (the check must reach the end of each table, whatever width it reads).
TEST(MvtpDict, ReadChecksReachTheEndOfEveryTableAtEveryWidth) {
    // The last column is the expected offset width in bytes: 3 short keys need 1, 300 short keys
    // need 2, and 300 keys of 230 bytes need 4.
    struct Case { int words, width, offsets; } cases[] = {{3, 0, 1}, {300, 0, 2}, {300, 230, 4}};
    for (const Case &k : cases) {
        MVTP_dict *d = DictOf(Words(k.words, k.width));
        for (bool swap : {false, true}) {
            const std::string good = Serialised(d, swap);
            int32_t h[6];
            std::memcpy(h, good.data(), sizeof h);
            // The header is brought back to host order first, because the table positions below
            // are computed from it.
            if (swap) for (int32_t &v : h) v = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
            ASSERT_EQ(h[2], k.offsets);
            ASSERT_EQ(h[3], k.offsets);
            MVTP_dict *back = ReadBack(good, swap);
            ASSERT_NE(back, nullptr) << k.words << swap;
            EXPECT_EQ(MVTP_dict_lookup_word(back, Words(k.words, k.width).back().data(),
                                            static_cast<int>(Words(k.words, k.width).back().size())),
                      k.words);
            MVTP_dict_delete(back);
            const size_t lookups = 24, buckets = lookups + static_cast<size_t>(h[0]) * h[3];
            const size_t entries = buckets + static_cast<size_t>(h[4]) * h[2];
            // The low byte of the last offset of each table: one past the entry area, or
            // one off its bucket's start.
            const size_t low = swap ? static_cast<size_t>(k.offsets) - 1 : 0;
            std::string bad = good;
            // Flipping the lowest bit moves the offset by one in either order. With four-byte
            // offsets the low byte is the first of the last four, or the fourth when swapped.
            bad[entries - static_cast<size_t>(k.offsets) + low] ^= 1;
            EXPECT_EQ(ReadBack(bad, swap), nullptr) << "last bucket " << k.words << swap;
            bad = good;
            // All bits set read the same in both orders, so no low byte has to be picked here.
            for (int i = 0; i < k.offsets; ++i) bad[buckets - static_cast<size_t>(k.offsets) + i] = '\xff';
            EXPECT_EQ(ReadBack(bad, swap), nullptr) << "last lookup " << k.words << swap;
        }
        MVTP_dict_delete(d);
    }
}

TEST(MvtpDict, DebugListing) {
    MVTP_dict *d = DictOf({"k1", "k2"});
    MVTP_cdict *c = MVTP_cdict_new(d);
    testing::internal::CaptureStdout();
    TEMP_cdict_print(c);
    std::string out = testing::internal::GetCapturedStdout();
    // The match ends before the value of datasz, so this line does not depend on the size of the
    // block.
    EXPECT_NE(out.find("size: 2 bctsz: 2 datasz:"), std::string::npos);
    EXPECT_NE(out.find("LOOKUP\nk1 1\nk2 2\nBUCKET OFFSETS\n1 0\n"), std::string::npos);
    EXPECT_NE(out.find("BUCKET CONTENTS\nBUCKET 1"), std::string::npos);
    MVTP_cdict_delete(c);
    MVTP_dict_delete(d);
}

}  // namespace
