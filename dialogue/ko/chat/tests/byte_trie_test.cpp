// The byte trie and its BBT form: the collision rule, path compression, search modes and
// the cursor, the file layout byte for byte, every key of a source found after a round
// trip through bbt_build, damaged files refused, and KDsplit.
#include <dialogue/byte_trie.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;

constexpr int kValueLength = 4;

void Add(ByteTrieNode** t, const char* key, const char* value) {
    unsigned char v[kValueLength] = {};
    std::strncpy(reinterpret_cast<char*>(v), value, kValueLength);
    addByteTrie(t, key, v, kValueLength);
}

// Compiles, stores and loads again; the loaded record.
BBT* RoundTrip(ByteTrieNode* t, const std::string& path, int valueLength = kValueLength) {
    optimizeBT(t);
    cntForStore(t, valueLength);
    BBT* built = nullptr;
    EXPECT_EQ(initBBT(&built), 0);
    makeBT2BBT(t, built, valueLength);
    EXPECT_EQ(storeBBT(built, path.c_str()), 0);
    finishBBT(built);
    BBT* loaded = nullptr;
    EXPECT_EQ(initloadBBT(&loaded), 0);
    EXPECT_EQ(loadBBT(loaded, path.c_str()), 0);
    return loaded;
}

std::string Value(const unsigned char* v) {
    return v == nullptr ? "(none)" : v == BBT_PREFIX_ONLY ? "(prefix)" : std::string(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), kValueLength));
}

TEST(ByteTrie, CompressionSearchModesAndTheCursor) {
    testsupport::ScratchDir dir;
    ByteTrieNode* t = nullptr;
    Add(&t, "abc", "X");
    Add(&t, "abd", "Y");
    Add(&t, "q", "Q");
    Add(&t, "qrs", "R");
    optimizeBT(t);
    // The root level holds "q" and the merged label "ab"; c and d sit below "ab".
    const ByteTrieNode* ab = t->label_len == 2 ? t : t->sibling;
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(std::string(ab->label, 2), "ab");
    EXPECT_EQ(ab->child->sibling->sibling, nullptr);
    BBT* b = RoundTrip(t, dir.Path("t.bbt"));
    int matched = 0, cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "abd", 0, &matched, &cursor)), "Y");
    EXPECT_EQ(matched, 3);
    cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "ab", 0, &matched, &cursor)), "(prefix)");
    // The cursor now names the level below "ab": the search goes on from there.
    EXPECT_EQ(Value(searchBBT(b, "c", 0, &matched, &cursor)), "X");
    cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "a", 0, &matched, &cursor)), "(none)");
    cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "qrsz", 1, &matched, &cursor)), "R");
    EXPECT_EQ(matched, 3);
    cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "qrsz", 0, &matched, &cursor)), "(none)");
    cursor = 0;
    EXPECT_EQ(Value(searchBBT(b, "qx", 1, &matched, &cursor)), "Q");
    EXPECT_EQ(matched, 1);
    freeloadBBT(b);
    freeByteTrie(&t);
    EXPECT_EQ(t, nullptr);
}

TEST(ByteTrie, TheLargerValueWinsACollision) {
    ByteTrieNode* t = nullptr;
    unsigned char five = 5, seven = 7, three = 3;
    EXPECT_EQ(addByteTrie(&t, "k", &five, 1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(addByteTrie(&t, "k", &seven, 1), 1);
    EXPECT_EQ(addByteTrie(&t, "k", &three, 1), 1);
    EXPECT_EQ(addByteTrie(&t, "k", &seven, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key collision : (k)\tKey collision : (k)\t");
    EXPECT_EQ(*t->value, 7);
    freeByteTrie(&t);
}

// ab, abc and b with one-byte values: N, P, the three arrays and the pool byte for byte.
TEST(ByteTrie, FileLayout) {
    testsupport::ScratchDir dir;
    ByteTrieNode* t = nullptr;
    unsigned char x = 'X', y = 'Y', z = 'Z';
    addByteTrie(&t, "ab", &x, 1);
    addByteTrie(&t, "abc", &y, 1);
    addByteTrie(&t, "b", &z, 1);
    BBT* b = RoundTrip(t, dir.Path("t.bbt"), 1);
    freeloadBBT(b);
    // The root level is b (inserted last, at the front), then "ab" with child c.
    auto le = [](int v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)}; };
    Bytes want;
    for (int v : {3, 2 + 2 + 3 + 2 + 2 + 2 + 1}) {  // N; P = keys (2, 3, 2) + values (2, 2, 2) + 1
        const Bytes w = le(v);
        want.insert(want.end(), w.begin(), w.end());
    }
    for (int v : {1, -1, -1, -1, 2, -1, 0, 3, 7}) {
        const Bytes w = le(v);
        want.insert(want.end(), w.begin(), w.end());
    }
    const std::string pool("b\0Zab\0Xc\0Y", 10);
    want.insert(want.end(), pool.begin(), pool.end());
    want.resize(want.size() + 4, 0);  // the count's spare bytes
    EXPECT_EQ(testsupport::ReadFile(dir.Path("t.bbt")), want);
    freeByteTrie(&t);
}

TEST(ByteTrie, EveryKeyOfASourceIsFoundAfterBbtBuild) {
    testsupport::ScratchDir dir;
    std::map<std::string, std::string> entries;
    std::string source;
    for (int i = 0; i < 40; ++i) {
        const std::string key = std::string("\xEC\x95\x88") + std::to_string(i * 37 % 101) + (i % 3 ? "da" : "");
        const std::string value = "v" + std::to_string(i);
        entries[key] = value;
        source += key + "\t" + value + "\n";
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("src.txt"), Bytes(source.begin(), source.end())));
    const std::string tool = std::string(std::getenv("OUT_DIR")) + "/bin/bbt_build";
    ASSERT_EQ(testsupport::RunCommand(tool + " '" + dir.Path("src.txt") + "' '" + dir.Path("d.bbt") + "' 8 > /dev/null"), 0);
    BBT* b = nullptr;
    ASSERT_EQ(initloadBBT(&b), 0);
    ASSERT_EQ(loadBBT(b, dir.Path("d.bbt").c_str()), 0);
    for (const auto& [key, value] : entries) {
        int matched = 0, cursor = 0;
        const unsigned char* v = searchBBT(b, key.c_str(), 0, &matched, &cursor);
        ASSERT_NE(v, nullptr) << key;
        ASSERT_NE(v, BBT_PREFIX_ONLY) << key;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v)), value) << key;
        EXPECT_EQ(matched, int(key.size()));
    }
    for (const char* absent : {"\xEC\x95\x88" "999", "zz", "\xEC\x95"}) {
        int matched = 0, cursor = 0;
        const unsigned char* v = searchBBT(b, absent, 0, &matched, &cursor);
        EXPECT_TRUE(v == nullptr || v == BBT_PREFIX_ONLY) << absent;
    }
    freeloadBBT(b);
    // A line without its tab is refused, not the end of the process.
    const std::string bad = "key without a tab\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("bad.txt"), Bytes(bad.begin(), bad.end())));
    EXPECT_EQ(testsupport::RunCommand(tool + " '" + dir.Path("bad.txt") + "' '" + dir.Path("bad.bbt") + "' 8 > /dev/null 2>&1"), 1);
}

// Damaged files: short, sizes that do not match the file, indexes that point back or
// out, key offsets outside the pool, a key without its NUL.
TEST(ByteTrie, DamagedFilesAreRefusedBeforeAnySearch) {
    testsupport::ScratchDir dir;
    ByteTrieNode* t = nullptr;
    unsigned char x = 'X';
    addByteTrie(&t, "ab", &x, 1);
    addByteTrie(&t, "c", &x, 1);
    BBT* b = RoundTrip(t, dir.Path("good.bbt"), 1);
    freeloadBBT(b);
    freeByteTrie(&t);
    const Bytes good = testsupport::ReadFile(dir.Path("good.bbt"));
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes d = good;
        std::copy(bytes.begin(), bytes.end(), d.begin() + long(at));
        return d;
    };
    const std::vector<Bytes> damaged = {
        Bytes(good.begin(), good.begin() + 7),
        Bytes(good.begin(), good.begin() + 8),
        Bytes(good.begin(), good.end() - 1),
        patched(0, {0xFF, 0xFF, 0xFF, 0x7F}),
        patched(8, {0, 0, 0, 0}),                     // node 0's sibling is itself
        patched(8 + 8, {2, 0, 0, 0}),                 // node 0's child past N
        patched(8 + 16, {0xF0, 0, 0, 0}),             // a key offset past the pool
        [&] { Bytes d = good; for (size_t i = 8 + 24; i < d.size(); ++i) d[i] = 'k'; return d; }(),
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        ASSERT_TRUE(testsupport::WriteFile(dir.Path("bad.bbt"), damaged[i]));
        BBT* r = nullptr;
        ASSERT_EQ(initloadBBT(&r), 0);
        EXPECT_EQ(loadBBT(r, dir.Path("bad.bbt").c_str()), 1) << i;
        freeloadBBT(r);
    }
}

TEST(ByteTrie, KdSplit) {
    const struct {
        const char* line;
        const char* first;
        const char* second;
    } cases[] = {{"k:v:w", "k", "vw"}, {"k::v", "k", ":v"}, {"k:", "k", ""}, {"k:v:", "k", "v"}, {":v", "", "v"}};
    for (const auto& c : cases) {
        char *a = nullptr, *b = nullptr;
        ASSERT_EQ(KDsplit(c.line, &a, &b, ':'), 0) << c.line;
        EXPECT_STREQ(a, c.first) << c.line;
        EXPECT_STREQ(b, c.second) << c.line;
        std::free(a);
        std::free(b);
    }
    char *a = nullptr, *b = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KDsplit("no separator", &a, &b, ':'), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR of data ( cannot found splitter )\n");
    EXPECT_EQ(a, nullptr);
}

}  // namespace
