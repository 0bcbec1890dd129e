// The chat containers and string utilities: deleted nodes that stay in their chain,
// counters, top n with its tie rule, iteration past deleted chains, the growable array,
// and byte-string helpers that respect two-byte characters.
#include <dialogue/chat_containers.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks the bucket directly, since CN_HT_get and CN_HT_foreach pass over deleted nodes. It counts
// each node in the bucket, so the number belongs to one key only while no other key shares that
// bucket.
int ChainLength(CN_HT* t, const char* key) {
    int n = 0;
    for (CN_HTnode* p = t->buckets[CN_HT_hash(key)]; p != nullptr; p = p->next) ++n;
    return n;
}

TEST(ChatHashTable, DeletedKeysStayInTheirChainAndCountersAdd) {
    CN_HT* t = CN_HT_init();
    // For "ab": 'a' is 97, its low three bits are 1, shifted by seven gives 128, and 128 ^ 98 is
    // bucket 226.
    EXPECT_EQ(CN_HT_hash("ab"), unsigned('b' ^ (('a' & 7) << 7)));
    ASSERT_EQ(CN_HT_put("a", "1", t), 0);
    ASSERT_EQ(CN_HT_del("a", t), 0);
    EXPECT_EQ(CN_HT_del("a", t), -1);
    EXPECT_EQ(CN_HT_get("a", t), nullptr);
    // A put after a delete adds a new node instead of reviving the old one, hence the chain length
    // of 2 below.
    ASSERT_EQ(CN_HT_put("a", "2", t), 0);
    EXPECT_STREQ(CN_HT_get("a", t), "2");
    EXPECT_EQ(ChainLength(t, "a"), 2);
    testing::internal::CaptureStderr();
    CN_HT_display(t);
    const std::string dump = testing::internal::GetCapturedStderr();
    // "a" falls in bucket 97. The size counts the deleted node as well, but only the live pair is
    // listed.
    EXPECT_NE(dump.find("Bucket Start:97 (\n\t(a => 2)\n) Bucket(size=2) End\n\n"), std::string::npos);
    EXPECT_NE(dump.find("Bucket Start:0 ()\n"), std::string::npos);
    // The first call creates the counter with 4 and the next two add to it, 4 + 4 + 4 = 12; the
    // sum is kept as text.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(CN_HT_put_valuep("k", 4, t), 0);
    EXPECT_STREQ(CN_HT_get("k", t), "12");
    EXPECT_EQ(CN_HT_get_int("k", t), 12);
    // An absent key reads as 0, so this call cannot tell it from a counter that stands at 0.
    EXPECT_EQ(CN_HT_get_int("absent", t), 0);
    EXPECT_EQ(CN_HT_maxValue(t), 12);
    CN_HT_cleanup(t);

    CN_HT* negative = CN_HT_init();
    CN_HT_put("x", "-5", negative);
    CN_HT_put("y", "-1", negative);
    // The maximum never goes below 0, even when all values are negative; -1 is kept for a null
    // table.
    EXPECT_EQ(CN_HT_maxValue(negative), 0);
    EXPECT_EQ(CN_HT_maxValue(nullptr), -1);
    CN_HT_cleanup(negative);
}

TEST(ChatHashTable, TopNAndItsTies) {
    // One bucket ("a" and four keys of the same bucket) visits nodes newest first, so
    // keys are put in reverse of the wanted visiting order.
    auto sameBucket = [](int i) {
        // The first bytes are A, I, Q and Y (65, 73, 81, 89), all with low bits 1, so each key
        // hashes to 128 ^ 113 = 241.
        std::string k(2, '\0');
        k[0] = char('A' + i * 8);  // differs above the low three bits
        k[1] = 'q';
        return k;
    };
    const char* values[] = {"5", "9", "5", "7"};  // visiting order
    CN_HT* t = CN_HT_init();
    for (int i = 3; i >= 0; --i) ASSERT_EQ(CN_HT_put(sameBucket(i).c_str(), values[i], t), 0);
    ASSERT_EQ(CN_HT_hash(sameBucket(0).c_str()), CN_HT_hash(sameBucket(3).c_str()));
    // Four slots for a request of two: the third must still be null, which shows that no more than
    // n slots are written.
    const CN_HTnode* top[4] = {};
    ASSERT_EQ(CN_HT_topnValue(t, top, 2), 0);
    EXPECT_STREQ(top[0]->value, "9");
    EXPECT_STREQ(top[1]->value, "7");
    EXPECT_EQ(top[2], nullptr);
    CN_HT_cleanup(t);

    CN_HT* fives = CN_HT_init();
    for (int i = 3; i >= 0; --i) CN_HT_put(sameBucket(i).c_str(), "5", fives);
    const CN_HTnode* three[3] = {};
    // An equal value goes ahead of those already held. Keys 0, 1, 2, 3 are visited in that order,
    // so key 3 ends up first and key 0 is pushed out.
    ASSERT_EQ(CN_HT_topnValue(fives, three, 3), 0);
    // The last three visited, the latest first.
    EXPECT_EQ(three[0]->key, sameBucket(3));
    EXPECT_EQ(three[1]->key, sameBucket(2));
    EXPECT_EQ(three[2]->key, sameBucket(1));
    EXPECT_EQ(CN_HT_topnValue(fives, three, 0), -1);
    CN_HT_cleanup(fives);
}

TEST(ChatHashTable, IterationSkipsDeletedNodesAndEmptyBuckets) {
    CN_HT* t = CN_HT_init();
    const char* keys[] = {"b", "Bb", "c", "zz", "\xB0\xA1"};
    for (const char* k : keys) CN_HT_put(k, k, t);
    // By the hash checked above, "Bb" is alone in bucket 354 (256 ^ 98), so its chain now holds
    // nothing but a deleted node and the walk must pass it.
    CN_HT_del("Bb", t);
    std::set<std::string> seen;
    // A null node starts a new walk and resets the cursor, so its earlier value does not matter.
    // After that, the same cursor and the last node must be handed back together.
    int32_t cursor = -7;
    int steps = 0;
    for (CN_HTnode* n = CN_HT_foreach(&cursor, nullptr, t); n != nullptr; n = CN_HT_foreach(&cursor, n, t)) {
        seen.insert(n->key);
        // Ends the test if the walk ever goes round in a circle.
        ASSERT_LT(++steps, 10);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"b", "c", "zz", "\xB0\xA1"}));
    // Every node of a chain after the current one deleted: the walk goes on to the next bucket.
    CN_HT* chain = CN_HT_init();
    CN_HT_put("Aq", "1", chain);
    CN_HT_put("Iq", "2", chain);  // same bucket (241), at the head
    CN_HT_put("r", "3", chain);   // bucket 114
    CN_HT_put("\xF5", "4", chain);  // bucket 245
    // "Iq" was put later and stands at the head, so the deleted "Aq" is all that follows it in the
    // chain.
    CN_HT_del("Aq", chain);
    std::vector<std::string> order;
    cursor = 0;
    for (CN_HTnode* n = CN_HT_foreach(&cursor, nullptr, chain); n != nullptr; n = CN_HT_foreach(&cursor, n, chain))
        order.push_back(n->key);
    // Buckets are visited in rising order, 114, 241, 245, and not in the order of the puts.
    EXPECT_EQ(order, (std::vector<std::string>{"r", "Iq", "\xF5"}));
    CN_HT_cleanup(chain);
    CN_HT_cleanup(t);
}

TEST(ChatTwoLevelTable, PutGetDeleteAndIterate) {
    CN_HH* h = CN_HH_init();
    ASSERT_EQ(CN_HH_put("outer", "k", "v", h), 0);
    ASSERT_EQ(CN_HH_put_valuep("outer", "n", 3, h), 0);
    // Counters add inside the inner table as well: 3 + 4 = 7, read back as text.
    ASSERT_EQ(CN_HH_put_valuep("outer", "n", 4, h), 0);
    EXPECT_STREQ(CN_HH_get("outer", "k", h), "v");
    EXPECT_STREQ(CN_HH_get("outer", "n", h), "7");
    EXPECT_EQ(CN_HH_get("none", "k", h), nullptr);
    EXPECT_EQ(CN_HH_del_val("outer", "k", h), 0);
    // -2 means the outer key exists but the inner one does not; -1 means the outer key itself is
    // absent.
    EXPECT_EQ(CN_HH_del_val("outer", "k", h), -2);
    EXPECT_EQ(CN_HH_del_val("none", "k", h), -1);
    // A failing first put leaves no outer node behind.
    EXPECT_EQ(CN_HH_put("fresh", "k", nullptr, h), -5);
    EXPECT_EQ(CN_HH_lookup("fresh", h), nullptr);
    int32_t cursor = 0;
    CN_HHnode* n = CN_HH_foreach(&cursor, nullptr, h);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->key, "outer");
    EXPECT_EQ(CN_HH_foreach(&cursor, n, h), nullptr);
    EXPECT_EQ(CN_HH_del("outer", h), 0);
    // Deleting the outer key hides it from a fresh walk, which then finds nothing.
    EXPECT_EQ(CN_HH_foreach(&cursor, nullptr, h), nullptr);
    CN_HH_cleanup(h);
}

TEST(ChatArray, GrowsKeepingOrderAndRefusesBadCalls) {
    CN_VLA* a = CN_VLA_init();
    // 1,025 values, one more than 1,024, leave the array with room for 2,048. Storing i * 3 makes
    // a value differ from its index, so a wrong offset shows up.
    for (int i = 0; i < 1025; ++i) ASSERT_EQ(CN_VLA_push(i * 3, a), 0);
    EXPECT_EQ(a->allocsize, 2048);
    EXPECT_EQ(a->nodesize, 1025);
    int32_t v = -1;
    // Shift takes the first value and moves every index down by one: 3 is now at index 0, and the
    // last value, 3,072, at 1,023.
    ASSERT_EQ(CN_VLA_shift(&v, a), 0);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(CN_VLA_get(0, &v, a), 0);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(CN_VLA_get(1023, &v, a), 0);
    EXPECT_EQ(v, 1024 * 3);
    EXPECT_EQ(CN_VLA_get(1024, &v, a), -1);
    ASSERT_EQ(CN_VLA_pop(&v, a), 0);
    EXPECT_EQ(v, 1024 * 3);
    testing::internal::CaptureStderr();
    // A negative index and a null result pointer are each refused with -1 and one line on stderr.
    EXPECT_EQ(CN_VLA_get(-1, &v, a), -1);
    EXPECT_EQ(CN_VLA_pop(nullptr, a), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error parameters for vla\nError parameters for vla\n");
    CN_VLA_cleanup(a);
    CN_VLA* empty = CN_VLA_init();
    EXPECT_EQ(CN_VLA_pop(&v, empty), -1);
    EXPECT_EQ(CN_VLA_shift(&v, empty), -1);
    CN_VLA_cleanup(empty);
}

TEST(ChatStrings, HelpersAndTwoByteCharacters) {
    // The text is cut in place, so it must be a writable array and not a literal.
    char text[] = "line\r\n\n";
    EXPECT_STREQ(CHOMP(text), "line");
    // A string of nothing but line ends becomes empty; the trimming has to stop at its first byte.
    char ends[] = "\n\r";
    EXPECT_STREQ(CHOMP(ends), "");
    char item[] = "3:word:NNG";
    // Only the part up to the first colon is dropped; the tag after the second one stays.
    EXPECT_STREQ(clear_eojInfo(item), "word:NNG");
    EXPECT_EQ(StrCaseCmp("Abc", "aBC"), 0);
    // The sign is the reverse of strcmp: the text that sorts first gives 1. A caller that sorts
    // with this must allow for that.
    EXPECT_EQ(StrCaseCmp("ab", "abc"), 1);
    EXPECT_EQ(StrCaseCmp("abc", "ab"), -1);
    EXPECT_EQ(StrCaseCmp(nullptr, "a"), -2);
    const char* hay = "xabcx";
    EXPECT_EQ(StrStr(hay, "ABC"), hay + 1);
    // "\xA1" is the second byte of the two-byte character "\xB0\xA1": no match inside it.
    EXPECT_EQ(StrStr("\xB0\xA1x", "\xA1x"), nullptr);
    const char* mixed = "a\xB0\xA1x";
    EXPECT_EQ(StrStr(mixed, "\xB0\xA1"), mixed + 1);
    // The caller frees the result. Inserted text is not searched again, otherwise "--" would keep
    // growing.
    char* r = ReplaceStr("a-b-c", "-", "--");
    EXPECT_STREQ(r, "a--b--c");
    std::free(r);
    r = ReplaceStr("", "x", "y");
    EXPECT_STREQ(r, "");
    std::free(r);
    // An empty search text gives null, while an empty subject still gives an allocated empty
    // string.
    EXPECT_EQ(ReplaceStr("a", "", "y"), nullptr);
    char number[16];
    EXPECT_EQ(QZCN_itoa(number, -42), 0);
    EXPECT_STREQ(number, "-42");
}

TEST(ChatFiles, LoadFileToHashAttachAndDistinctUtterances) {
    testsupport::ScratchDir dir;
    const std::string lines = "k1\tv1\nno tab\n\nk2\t\nk1\tv2\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("f.txt"), testsupport::Bytes(lines.begin(), lines.end())));
    CN_HT* t = load_file2hash(dir.Path("f.txt").c_str());
    ASSERT_NE(t, nullptr);
    // The last line for a key wins. Lines without a tab or without a value are skipped, so "k2" is
    // absent.
    EXPECT_STREQ(CN_HT_get("k1", t), "v2");
    EXPECT_EQ(CN_HT_get("k2", t), nullptr);
    testing::internal::CaptureStderr();
    char key[] = "  k1\t";
    EXPECT_EQ(attach_value_HT(t, key, "v3"), 0);
    char fresh[] = "new";
    EXPECT_EQ(attach_value_HT(t, fresh, "x"), 0);
    testing::internal::GetCapturedStderr();
    // The key was trimmed of its blanks and tab before the look-up, and the new value was joined
    // to the old one with a comma.
    EXPECT_STREQ(CN_HT_get("k1", t), "v2,v3");
    EXPECT_STREQ(CN_HT_get("new", t), "x");
    CN_HT_cleanup(t);

    CN_HT* u = CN_HT_init();
    int counter = 0;
    char a[] = "  hello world \t", b[] = "hello world", c[] = "other";
    // A new utterance takes the next number; a repeat returns the number it already has and leaves
    // the counter alone. Both forms of "hello world" are equal once trimmed, so "other" gets 2.
    EXPECT_EQ(push_newUtt_HT(u, a, &counter), 1);
    EXPECT_EQ(push_newUtt_HT(u, b, &counter), 1);
    EXPECT_EQ(push_newUtt_HT(u, c, &counter), 2);
    EXPECT_EQ(counter, 2);
    char blank[] = "   ";
    testing::internal::CaptureStderr();
    // Nothing is left after trimming, so no number is given.
    EXPECT_EQ(push_newUtt_HT(u, blank, &counter), -1);
    EXPECT_EQ(load_file2hash(dir.Path("missing").c_str()), nullptr);
    testing::internal::GetCapturedStderr();
    CN_HT_cleanup(u);
}

}  // namespace
