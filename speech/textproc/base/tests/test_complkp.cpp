// The compact lookup against a plain map: a small builder codes key/value pairs with byte
// pairs and two Huffman trees, groups them in indexed blocks, and the lookups, homograph
// continuations, iteration and serialised round trips must give the map's answers.
#include <gtest/gtest.h>
#include <mvtp/bpcomp.h>
#include <mvtp/dict.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "../tools/complkp_builder.h"

namespace {

using mvtp::Pairs;
using Builder = mvtp::ComplkpBuilder;

const Pairs kLexicon = {
    {"walking", "w ao1 k ih0 ng"}, {"walked", "w ao1 k t"},   {"wall", "w ao1 l"},
    {"read", "r iy1 d"},           {"read", "r eh1 d"},      {"reader", "r iy1 d er0"},
    {"a", "ah0"},                  {"zebra", "z iy1 b r ah0"}, {"\xc3\xa9t\xc3\xa9", "e t e"},
    {"lead", "l iy1 d"},           {"lead", "l eh1 d"},      {"lead", "l iy1 d ih0"},
    {"walrus", "w ao1 l r ah0 s"},
};

// All values that fresh and continued keyed lookups give for a key.
std::vector<std::string> Values(const MVTP_complkp *c, const std::string &key) {
    MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
    std::vector<std::string> got;
    l->pos = -1;
    for (int guard = 0; guard < 20 && MVTP_complkp_lookup(c, key.c_str(), static_cast<int>(key.size()), l); ++guard) {
        EXPECT_EQ(std::string(l->key), key);
        got.push_back(l->value);
    }
    MVTP_complkp_lkp_delete(l);
    return got;
}

void ExpectAgreesWithMap(const MVTP_complkp *c, const Pairs &pairs) {
    std::multimap<std::string, std::string> map(pairs.begin(), pairs.end());
    for (auto &[k, v] : pairs) {
        auto [from, to] = map.equal_range(k);
        std::vector<std::string> want;
        for (auto it = from; it != to; ++it) want.push_back(it->second);
        EXPECT_EQ(Values(c, k), want) << k;
    }
    for (const char *absent : {"wal", "walk", "zz", "reade", "b", "leader"}) {
        EXPECT_TRUE(Values(c, absent).empty()) << absent;
    }
}

std::string Serialised(const MVTP_complkp *c, bool swap) {
    int one = 1;
    int size = MVTP_tpobj_complkp_write(c, nullptr, swap ? &one : nullptr);
    std::string bytes(static_cast<size_t>(size), '\x55');
    EXPECT_EQ(MVTP_tpobj_complkp_write(c, bytes.data(), swap ? &one : nullptr), 1);
    return bytes;
}

MVTP_complkp *ReadBack(const std::string &bytes, bool swap, int limit) {
    FILE *f = mvtp_test::MemoryStream(bytes);
    MVTP_complkp *c = MVTP_complkp_read_check(f, swap, nullptr, limit);
    std::fclose(f);
    return c;
}

TEST(MvtpCompactLookup, LiteralIndexKeysAgreeWithAPlainMap) {
    Builder b(kLexicon, 3);
    MVTP_complkp *c = b.Build();
    ExpectAgreesWithMap(c, b.pairs());
    // 'walking' is found through the block of 'wal'.
    EXPECT_GT(MVTP_dict_lookup_word(c->index, "wal", 3), 0);
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, HashedIndexKeysAgreeWithAPlainMap) {
    Builder b(kLexicon, 256 + 20);
    MVTP_complkp *c = b.Build();
    ExpectAgreesWithMap(c, b.pairs());
    EXPECT_EQ(std::strlen(MVTP_dict_lookup_index(c->index, 1)), 3u);  // 20 bits in 3 bytes
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, HomographsFollowEachOtherThenTheLookupEnds) {
    // The homographs are the last entries of the data, so the end of the data is reached.
    Builder b({{"a", "x"}, {"read", "r iy1 d"}, {"read", "r eh1 d"}}, 256);
    MVTP_complkp *c = b.Build();
    MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
    EXPECT_EQ(MVTP_complkp_lookup(c, "read", 4, l), 1);
    EXPECT_STREQ(l->value, "r iy1 d");
    EXPECT_EQ(MVTP_complkp_lookup(c, "read", 4, l), 1);
    EXPECT_STREQ(l->value, "r eh1 d");
    EXPECT_EQ(MVTP_complkp_lookup(c, "read", 4, l), 0);
    EXPECT_EQ(l->pos, -1);
    MVTP_complkp_lkp_delete(l);
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, IterationWritesEveryEntryInStoredOrder) {
    Builder b(kLexicon, 2);
    MVTP_complkp *c = b.Build();
    std::string path = mvtp_test::TempPath("mvtp_complkp.txt");
    ASSERT_EQ(MVTP_complkp_writetxt(c, path.c_str()), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string want;
    for (auto &[k, v] : b.pairs()) want += k + "\t" + v + "\n";
    EXPECT_EQ(text.str(), want);
    EXPECT_EQ(MVTP_complkp_writetxt(c, "/nonexistent/dir/x.txt"), 0);
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, RoundTripsInBothByteOrders) {
    for (int spec : {3, 256 + 20}) {
        Builder b(kLexicon, spec);
        MVTP_complkp *c = b.Build();
        for (bool swap : {false, true}) {
            std::string bytes = Serialised(c, swap);
            // The last 8 bytes of the object's room stay as they were.
            EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\x55'));
            mvtp_test::DumpSeed("fuzz_mvtp_complkp", "spec" + std::to_string(spec) + (swap ? "_swapped" : ""), bytes);
            MVTP_complkp *back = ReadBack(bytes, swap, static_cast<int>(bytes.size()));
            ASSERT_NE(back, nullptr);
            ExpectAgreesWithMap(back, b.pairs());
            EXPECT_EQ(Serialised(back, swap), bytes);
            MVTP_complkp_delete(back);
        }
        MVTP_complkp_delete(c);
    }
}

TEST(MvtpCompactLookup, DevelopmentLoaderReadsWhatTheWriterWrote) {
    Builder b(kLexicon, 3);
    MVTP_complkp *c = b.Build();
    MVTP_fixedbuf *out = MVTP_fixedbuf_new(MVTPPy_complkp_write(c, nullptr));
    EXPECT_EQ(MVTPPy_complkp_write(c, out), 0);
    std::string path = mvtp_test::TempPath("mvtp_complkp.bin");
    std::ofstream(path, std::ios::binary) << std::string(out->buf, static_cast<size_t>(out->size));
    MVTP_complkp *loaded = MVTPPy_complkp_load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    ExpectAgreesWithMap(loaded, b.pairs());
    MVTP_complkp_delete(loaded);
    MVTP_fixedbuf_delete(out);
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, AValueBeyondTheStoredMaximumIsCorrupt) {
    Builder b({{"longestkey", "a rather long value"}, {"k", "v"}}, 1);
    MVTP_complkp *c = b.Build(2);
    std::vector<char> out(static_cast<size_t>(MVTP_complkp_bufsz(c)));
    char *value = nullptr;
    // The entries are sorted by key: "k" first, then "longestkey".
    const unsigned char *second = c->data + 1 + c->data[0];
    EXPECT_EQ(MVTP_complkp_decode(c, second, "longestkey", -1, out.data(), &value), -1);
    EXPECT_EQ(MVTP_complkp_decode(c, c->data, "k", 1, out.data(), &value), 1);
    EXPECT_STREQ(value, "v");
    EXPECT_EQ(MVTP_complkp_decode(c, c->data, "x", 1, out.data(), &value), 0);
    EXPECT_EQ(MVTP_complkp_decode(c, second, "kz", 2, out.data(), &value), 0);  // lengths differ
    EXPECT_EQ(MVTP_complkp_decode(c, c->data + c->datalen, "k", 1, out.data(), &value), -1);
    MVTP_complkp_delete(c);
}

TEST(MvtpCompactLookup, DamagedSerialisedFormsAreRefused) {
    Builder b(kLexicon, 3);
    MVTP_complkp *c = b.Build();
    const std::string good = Serialised(c, false);
    MVTP_complkp_delete(c);
    int size = static_cast<int>(good.size());
    auto with_int = [&](int field, int32_t v) {
        std::string bytes = good;
        std::memcpy(bytes.data() + 4 * field, &v, 4);
        return bytes;
    };
    struct Case { const char *what; std::string bytes; int limit; } cases[] = {
        {"limit of 35 bytes", good, 35},
        {"object larger than a limit of 100", good, 100},
        {"key literal count 256", with_int(1, 256), size},
        {"value literal count -1", with_int(2, -1), size},
        {"key node count 65,537", with_int(3, 65537), size},
        {"negative maximum key length", with_int(5, -1), size},
        {"negative index key width", with_int(7, -3), size},
        {"index entries beyond the input", with_int(8, 1 << 20), -1},
        {"node counts beyond the input", with_int(4, 60000), -1},
        {"data length beyond the input", with_int(0, 1 << 30), -1},
        {"object larger than its limit", good, size - 9},
    };
    for (const Case &k : cases) {
        mvtp_test::DumpSeed("fuzz_mvtp_complkp", std::string("damaged_") + std::to_string(&k - cases), k.bytes);
        EXPECT_EQ(ReadBack(k.bytes, false, k.limit), nullptr) << k.what;
    }
    for (size_t cut = 0; cut + 8 < good.size(); cut += 7) {
        EXPECT_EQ(ReadBack(good.substr(0, cut), false, -1), nullptr) << cut;
    }
    MVTP_complkp *back = ReadBack(good, false, -1);
    EXPECT_NE(back, nullptr);
    MVTP_complkp_delete(back);
}

TEST(MvtpCompactLookup, CorruptTreesAndBlocksGiveNoMatch) {
    Builder b(kLexicon, 3);
    MVTP_complkp *c = b.Build();
    // A key tree whose root points outside the tree.
    c->ktree[0].left = c->ktree[0].right = c->knodes + 5;
    EXPECT_TRUE(Values(c, "walking").empty());
    MVTP_complkp_lkp *small = MVTP_complkp_lkp_new(4);
    EXPECT_EQ(MVTP_complkp_lookup(c, "a", 1, small), 0);  // a buffer below the needed size
    MVTP_complkp_lkp_delete(small);
    MVTP_complkp_delete(c);
}

}  // namespace
