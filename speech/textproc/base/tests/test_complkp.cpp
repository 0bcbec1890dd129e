// The compact lookup against a plain map: a small builder codes key/value pairs with byte
// pairs and two Huffman trees, groups them in indexed blocks, and the lookups, homograph
// continuations, iteration and serialised round trips must give the map's answers.
#include <gtest/gtest.h>
#include <iconv.h>
#include <mvtp/bpcomp.h>
#include <mvtp/dict.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <cstddef>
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

// A lexicon of some thousands of words, whose entry area a loader maps from its file.
Pairs ManyWords() {
    Pairs pairs;
    const char *syllables[] = {"ka", "ri", "to", "mu", "se", "no", "ha", "yu", "\xe3\x81\x82", "\xc3\xa9"};
    for (int i = 0; i < 4000; ++i) {
        std::string word, value;
        for (int k = i; ; k /= 10) {
            word += syllables[k % 10];
            value += std::string(k % 2 ? "a" : "o") + std::to_string(k % 7) + " ";
            if (k < 10) break;
        }
        pairs.push_back({word, value + "n"});
    }
    pairs.push_back({"karito", "k a r i t o"});  // a homograph of a generated word
    return pairs;
}

TEST(MvtpCompactLookup, AMappedLexiconFileAgreesWithTheMap) {
    Builder b(ManyWords(), 256 + 12);
    MVTP_complkp *c = b.Build();
    ASSERT_GT(c->datalen, 16384);
    MVTP_fixedbuf *out = MVTP_fixedbuf_new(MVTPPy_complkp_write(c, nullptr));
    EXPECT_EQ(MVTPPy_complkp_write(c, out), 0);
    std::string path = mvtp_test::TempPath("mvtp_complkp_mapped.bin");
    std::ofstream(path, std::ios::binary) << std::string(out->buf, static_cast<size_t>(out->size));
    MVTP_complkp *loaded = MVTPPy_complkp_load(path.c_str());
    std::remove(path.c_str());  // the mapping outlives the file's name
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->stored.map, nullptr);
    ExpectAgreesWithMap(loaded, b.pairs());
    MVTP_complkp_delete(loaded);
    MVTP_fixedbuf_delete(out);
    MVTP_complkp_delete(c);
}

// Every entry decoded through a read lookup's shortcuts and again bit by bit (its tables
// set aside), keyed and not, must give the same result and the same bytes, on the sound
// form and on forms with damaged entries, trees and pair tables.
TEST(MvtpCompactLookup, ShortcutsDecodeAsTheBitByBitWalk) {
    Builder b(ManyWords(), 3);
    MVTP_complkp *built = b.Build();
    const std::string good = Serialised(built, false);
    const int datalen = built->datalen, nodes = built->knodes + built->vnodes;
    MVTP_complkp_delete(built);
    const size_t data = good.size() - 8 - static_cast<size_t>(datalen);
    const size_t trees = data - 12 * static_cast<size_t>(nodes), pairs = trees - 1024;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> forms = {good};
    for (int k = 0; k < 12; ++k) {
        std::string f = good;
        for (int i = 0; i < 40; ++i) f[data + next(static_cast<uint32_t>(datalen))] ^= static_cast<char>(1 + next(255));
        forms.push_back(f);
        f = good;
        for (int i = 0; i < 3; ++i) {
            int32_t v = static_cast<int32_t>(next(static_cast<uint32_t>(nodes) + 4)) - 2;
            if (i == 2) v = 250 + static_cast<int32_t>(next(10));  // a symbol beyond a byte
            std::memcpy(f.data() + trees + 12 * next(static_cast<uint32_t>(nodes)) + 4 * next(3), &v, 4);
        }
        forms.push_back(f);
        f = good;
        for (int i = 0; i < 6; ++i) f[pairs + next(1024)] = static_cast<char>(next(256));  // cycles among them
        forms.push_back(f);
    }
    int compared = 0, differing = 0;
    for (size_t form = 0; form < forms.size(); ++form) {
        MVTP_complkp *c = ReadBack(forms[form], false, -1);
        ASSERT_NE(c, nullptr) << form;
        ASSERT_NE(c->tables, nullptr);
        const size_t size = static_cast<size_t>(MVTP_complkp_bufsz(c));
        std::vector<char> fast(size), slow(size);
        for (int off = 0; off < c->datalen; off += 1 + c->data[off]) {
            const unsigned char *entry = c->data + off;
            for (const char *key : {static_cast<const char *>(nullptr), "karito", "mukari", "\xe3\x81\x82ka"}) {
                std::fill(fast.begin(), fast.end(), '\x55');
                std::fill(slow.begin(), slow.end(), '\x55');
                char *fv = nullptr, *sv = nullptr;
                int rf = MVTP_complkp_decode(c, entry, key, -1, fast.data(), &fv);
                MVTP_complkp_tables *tables = c->tables;
                c->tables = nullptr;
                int rs = MVTP_complkp_decode(c, entry, key, -1, slow.data(), &sv);
                c->tables = tables;
                ++compared;
                differing += rf != rs || fast != slow || fv - fast.data() != sv - slow.data();
            }
        }
        MVTP_complkp_delete(c);
    }
    EXPECT_GT(compared, 100000);
    EXPECT_EQ(differing, 0);
}

// What a caller reads of a keyed lookup: its answer, the key and value texts of the buffer,
// and where the value starts. Bytes behind the value's NUL are whatever earlier decodes left.
struct Answer {
    int found;
    std::string key, value;
    std::ptrdiff_t value_at;
    bool operator==(const Answer &o) const {
        return found == o.found && key == o.key && value == o.value && value_at == o.value_at;
    }
};

// A text of the buffer, bounded by it: after a miss on a damaged entry area the decode
// that failed may have left its bytes unterminated.
std::string Text(const char *buf, size_t size, const char *at) {
    const size_t from = static_cast<size_t>(at - buf);
    return from < size ? std::string(at, strnlen(at, size - from)) : std::string();
}

Answer Lookup(const MVTP_complkp *c, const std::string &key, MVTP_complkp_lkp *l) {
    std::fill(l->buf, l->buf + l->size, '\x55');
    l->value = l->buf;  // a key of no block leaves the buffer as it was
    l->pos = -1;
    const int found = MVTP_complkp_lookup(c, key.c_str(), static_cast<int>(key.size()), l);
    const size_t size = static_cast<size_t>(l->size);
    return {found, Text(l->buf, size, l->key), Text(l->buf, size, l->value), l->value - l->buf};
}

// The scan a fresh keyed lookup stands for: the entries of the key's block decoded in
// order with the key until one matches or the key sorts before it.
Answer Scanned(const MVTP_complkp *c, const std::string &key, std::vector<char> &buf) {
    std::fill(buf.begin(), buf.end(), '\x55');
    const int len = static_cast<int>(key.size());
    int found = 0;
    char *value = buf.data();
    const int block = MVTP_dict_lookup_word(c->index, key.c_str(), std::min(len, c->idxspec)) - 1;
    if (block >= 0 && block < c->nidx) {
        const int end = block + 1 < c->nidx ? c->offsets[block + 1] : c->datalen;
        for (int off = c->offsets[block]; off < end; off += 1 + c->data[off]) {
            int r = MVTP_complkp_decode(c, c->data + off, key.c_str(), len, buf.data(), &value);
            if (r == 1 || r == -2) {
                found = r == 1;
                break;
            }
        }
    }
    return {found, Text(buf.data(), buf.size(), buf.data()), Text(buf.data(), buf.size(), value), value - buf.data()};
}

// Keys near every key of a lexicon: each key, its prefixes, the key one step below and
// above in its last byte (before a block's first entry, between two, after its last), and
// longer keys.
std::vector<std::string> KeysAround(const Pairs &pairs) {
    std::vector<std::string> keys;
    for (auto &[k, v] : pairs) {
        keys.push_back(k);
        for (size_t cut = 1; cut < k.size(); ++cut) keys.push_back(k.substr(0, cut));
        for (int step : {-1, 1}) {
            std::string near = k;
            near.back() = static_cast<char>(static_cast<unsigned char>(near.back()) + step);
            if (near.back() != '\0') keys.push_back(near);
        }
        keys.push_back(k + "a");
        keys.push_back(k + "\xef\xbf\xbf");
    }
    return keys;
}

// A keyed lookup of a read block halves its way to the entry instead of decoding each in
// turn: whatever a caller reads of it must be what the scan in order gives, on every key of
// the lexicon and on every key beside one. On damaged entry areas (which may decode to keys
// out of order) a lookup must stay in bounds and whatever it finds must be the key asked.
TEST(MvtpCompactLookup, KeyedLookupsAnswerAsTheScanInOrder) {
    Builder b(ManyWords(), 3);
    MVTP_complkp *built = b.Build();
    const std::string good = Serialised(built, false);
    const int datalen = built->datalen;
    MVTP_complkp_delete(built);
    const size_t data = good.size() - 8 - static_cast<size_t>(datalen);
    std::vector<std::string> forms = {good};
    for (int k = 1; k <= 8; ++k) {
        std::string f = good;
        for (int i = 0; i < 30; ++i) f[data + (i * 7919 * k) % datalen] ^= static_cast<char>(k * 31 + i);
        forms.push_back(f);
    }
    {
        // The last block's chain cut one byte short of the area's end, so that its final
        // entry is the area's last byte, which holds no key length.
        MVTP_complkp *c = ReadBack(good, false, -1);
        ASSERT_NE(c, nullptr);
        int last = c->offsets[c->nidx - 1];
        while (last + 1 + c->data[last] < c->datalen) last += 1 + c->data[last];
        ASSERT_GT(c->data[last], 0);
        std::string f = good;
        f[data + static_cast<size_t>(last)] = static_cast<char>(c->data[last] - 1);
        forms.push_back(f);
        MVTP_complkp_delete(c);
    }
    const std::vector<std::string> keys = KeysAround(b.pairs());
    for (size_t form = 0; form < forms.size(); ++form) {
        MVTP_complkp *c = ReadBack(forms[form], false, -1);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->tables, nullptr);
        MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
        std::vector<char> buf(static_cast<size_t>(l->size));
        int found = 0, differing = 0, wrong = 0;
        for (const std::string &key : keys) {
            const Answer got = Lookup(c, key, l);
            found += got.found;
            differing += !(got == Scanned(c, key, buf));
            wrong += got.found && (got.key != key || got.value_at != static_cast<std::ptrdiff_t>(key.size()) + 1);
        }
        EXPECT_EQ(wrong, 0) << "form " << form;
        if (form == 0) {
            EXPECT_GT(found, 4000);
            EXPECT_EQ(differing, 0);
        }
        MVTP_complkp_lkp_delete(l);
        MVTP_complkp_delete(c);
    }
}

// Words and readings of the dictionary the Japanese lexicon is built from, as UTF-8.
Pairs DictionaryWords(const char *file) {
    std::ifstream in(std::string("/usr/share/mecab/dic/ipadic/") + file, std::ios::binary);
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    Pairs pairs;
    std::string line;
    while (cd != reinterpret_cast<iconv_t>(-1) && std::getline(in, line)) {
        std::string out(line.size() * 2 + 4, '\0');
        char *from = line.data(), *to = out.data();
        size_t left = line.size(), room = out.size();
        if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) continue;
        out.resize(out.size() - room);
        std::vector<std::string> f;
        std::stringstream fields(out);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        if (f.size() >= 12 && !f[0].empty() && f[0].size() < 255 && !f[11].empty()) pairs.push_back({f[0], f[11]});
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return pairs;
}

// A real lexicon of some 80,000 Japanese words, grouped by first character as the database
// builder groups them: every word's every entry is found, in order, and every key beside a
// word is answered as the scan in order answers it.
TEST(MvtpCompactLookup, AJapaneseLexiconAnswersAsTheScanInOrder) {
    Pairs pairs = DictionaryWords("Noun.csv");
    Pairs more = DictionaryWords("Adj.csv");
    pairs.insert(pairs.end(), more.begin(), more.end());
    ASSERT_GT(pairs.size(), 80000u);  // mecab-ipadic is installed by the setup
    Builder b(pairs, 3);
    MVTP_complkp *built = b.Build();
    ASSERT_NE(built, nullptr);
    MVTP_complkp *c = ReadBack(Serialised(built, false), false, -1);
    MVTP_complkp_delete(built);
    ASSERT_NE(c, nullptr);
    ExpectAgreesWithMap(c, b.pairs());
    MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
    std::vector<char> buf(static_cast<size_t>(l->size));
    int differing = 0, found = 0;
    const std::vector<std::string> keys = KeysAround(b.pairs());
    for (const std::string &key : keys) {
        const Answer got = Lookup(c, key, l);
        found += got.found;
        differing += !(got == Scanned(c, key, buf));
    }
    // Keys of a few blocks in turn, then of others, as a word search moves back and forth,
    // through the state's memo of the blocks it searched last.
    const size_t n = keys.size();
    for (size_t i = 0; i < n; i += 3) {
        const std::string &key = keys[(i / 3 % 2 ? i : i * 7919) % n];
        differing += !(Lookup(c, key, l) == Scanned(c, key, buf));
    }
    EXPECT_GT(found, 80000);
    EXPECT_EQ(differing, 0);
    MVTP_complkp_lkp_delete(l);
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
