// Support services: allocation and the panic that unwinds instead of ending the
// process, the hash table's growth, keys and iteration, result texts and bounded
// formatting.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>

#include "support/ps_support.h"

namespace {

TEST(DBMemory, ZeroSizeAndFailuresPanicAndTheEntryCallSeesAnError) {
    ::testing::internal::CaptureStderr();
    int rc = DBCatchPanic([] { DBMalloc(0); return 0; }, -1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, -1);
    EXPECT_NE(err.find("\nDBPanic:\n "), std::string::npos);
    EXPECT_NE(err.find("Trying to allocate 0 bytes"), std::string::npos);
    void* p = DBRealloc(nullptr, 16);  // none behaves as DBMalloc
    ASSERT_NE(p, nullptr);
    p = DBRealloc(p, 64);
    DBFree(p);
    DBFree(nullptr);
}

TEST(HashTable, TextKeysGrowFourfoldAtTheRebuildSizeAndStayFindable) {
    H_HashTable t;
    H_InitHashTable(&t, H_STRING_KEYS);
    EXPECT_EQ(H_HashIndex(&t, "ab"), 971u & 3u);
    std::vector<std::string> keys;
    for (int i = 0; i < 11; ++i) keys.push_back("key" + std::to_string(i));
    int isNew = 0;
    for (auto& k : keys) H_CreateHashEntry(&t, k.c_str(), &isNew)->value = k.size();
    EXPECT_EQ(t.numBuckets, 4);
    keys.push_back("key11");
    H_CreateHashEntry(&t, "key11", &isNew);
    EXPECT_EQ(t.numBuckets, 16);
    EXPECT_EQ(t.mask, 15);
    EXPECT_EQ(t.downShift, 26);
    EXPECT_EQ(t.rebuildSize, 48);
    for (auto& k : keys) {
        H_HashEntry* e = H_FindHashEntry(&t, k.c_str());
        ASSERT_NE(e, nullptr) << k;
        EXPECT_STREQ(e->key.text, k.c_str());
    }
    H_HashEntry* again = H_CreateHashEntry(&t, "key3", &isNew);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(again, H_FindHashEntry(&t, "key3"));
    EXPECT_EQ(t.numEntries, 12);
    EXPECT_EQ(H_FindHashEntry(&t, "key"), nullptr);
    for (int i = 12; i < 48; ++i) H_CreateHashEntry(&t, ("k" + std::to_string(i)).c_str(), &isNew);
    EXPECT_EQ(t.numBuckets, 64);
    H_DeleteHashTable(&t);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DBCatchPanic([&] { return H_FindHashEntry(&t, "x") != nullptr ? 1 : 0; }, -1), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("called H_FindHashEntry on deleted table"),
              std::string::npos);
}

TEST(HashTable, IterationWhileDeletingVisitsEveryEntryOnce) {
    H_HashTable t;
    H_InitHashTable(&t, H_STRING_KEYS);
    for (int i = 0; i < 30; ++i) H_CreateHashEntry(&t, ("e" + std::to_string(i)).c_str(), nullptr);
    std::set<std::string> seen;
    H_HashSearch search;
    for (H_HashEntry* e = H_FirstHashEntry(&t, &search); e != nullptr; e = H_NextHashEntry(&search)) {
        EXPECT_TRUE(seen.insert(e->key.text).second);
        H_DeleteHashEntry(e);
    }
    EXPECT_EQ(seen.size(), 30u);
    EXPECT_EQ(t.numEntries, 0);
    H_DeleteHashTable(&t);
}

TEST(HashTable, WordKeysHashBySumAndCompareInFull) {
    H_HashTable one, three;
    H_InitHashTable(&one, H_ONE_WORD_KEYS);
    H_InitHashTable(&three, 3);
    for (uintptr_t k = 1; k <= 100; ++k) H_CreateHashEntry(&one, reinterpret_cast<void*>(k), nullptr)->value = k * 2;
    EXPECT_EQ(H_FindHashEntry(&one, reinterpret_cast<void*>(uintptr_t{77}))->value, 154u);
    EXPECT_EQ(H_FindHashEntry(&one, reinterpret_cast<void*>(uintptr_t{101})), nullptr);
    const uint32_t a[3] = {1, 2, 3}, b[3] = {3, 2, 1}, c[3] = {1, 2, 4};
    H_CreateHashEntry(&three, a, nullptr);
    EXPECT_EQ(H_HashIndex(&three, a), H_HashIndex(&three, b)) << "the same sum";
    EXPECT_NE(H_FindHashEntry(&three, a), nullptr);
    EXPECT_EQ(H_FindHashEntry(&three, b), nullptr);
    EXPECT_EQ(H_FindHashEntry(&three, c), nullptr);
    char* stats = H_HashStats(&three);
    EXPECT_EQ(std::string(stats).rfind("1 entries in table, 4 buckets\n", 0), 0u);
    EXPECT_NE(std::string(stats).find("number of buckets with 10 or more entries: 0\n"), std::string::npos);
    DBFree(stats);
    H_DeleteHashTable(&one);
    H_DeleteHashTable(&three);
}

int g_released = 0;
void Release(char* text) {
    ++g_released;
    DBFree(text);
}

TEST(GSResult, CopiesShortTextsIntoTheBufferAndLongOnesIntoAnAllocation) {
    GS_Result* r = GS_NewResult();
    std::string t199(199, 'a'), t200(200, 'b');
    GS_SetResult(r, t199.c_str(), GS_VOLATILE);
    EXPECT_EQ(r->text, r->buffer);
    EXPECT_EQ(r->text, t199);
    GS_SetResult(r, t200.c_str(), GS_VOLATILE);
    EXPECT_NE(r->text, r->buffer);
    EXPECT_EQ(r->freeProc, GS_DYNAMIC);
    EXPECT_EQ(r->capacity, 201);
    EXPECT_EQ(r->text, t200);
    char* owned = static_cast<char*>(DBMalloc(4));
    memcpy(owned, "own", 4);
    GS_SetResult(r, owned, Release);  // the allocated copy is released, the caller's text taken
    EXPECT_EQ(r->text, owned);
    GS_ResetResult(r);
    EXPECT_EQ(g_released, 1);
    EXPECT_STREQ(r->text, "");
    GS_FreeResult(r);
    GS_FreeResult(nullptr);
}

TEST(GSResult, AppendingMovesToAnAllocationPastTheBufferAndKeepsTheText) {
    GS_Result* r = GS_NewResult();
    GS_AppendResult(r, "abc", static_cast<const char*>(nullptr));
    EXPECT_EQ(r->text, r->buffer);
    EXPECT_STREQ(r->text, "abc");
    std::string expected = "abc";
    for (int i = 0; i < 30; ++i) {
        GS_AppendResult(r, "0123456789", "-", static_cast<const char*>(nullptr));
        expected += "0123456789-";
    }
    EXPECT_EQ(r->freeProc, GS_DYNAMIC);
    EXPECT_EQ(r->text, expected);
    EXPECT_EQ(r->length, static_cast<int32_t>(expected.size()));
    GS_ApfResult(r, "%d", 42);
    EXPECT_EQ(r->text, expected + "42");
    GS_SpfResult(r, "%s=%d", "x", 7);
    EXPECT_STREQ(r->text, "x=7");
    GS_FreeResult(r);
}

TEST(GSSpf, CutsToTheBufferAndRefusesAnIndexForABuffer) {
    char buffer[GS_SPFL];
    std::string big(300, 'z');
    GS_Spf(buffer, "%s", big.c_str());
    EXPECT_EQ(strlen(buffer), 255u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DBCatchPanic([] { GS_Spf(reinterpret_cast<char*>(9), "x"); return 0; }, -1), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("buffer index as first argument"), std::string::npos);
}

}  // namespace
