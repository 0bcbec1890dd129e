// Normalisation dictionaries: resource lines into the tables, the phrase search, the
// merging of number words and the replacement with its position path.
#include <dialogue/norm_dict.h>

#include <dialogue/ne_strings.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the tables that map phrases to replacements, from parsing a resource line to rewriting a
// text in place. The tables are globals shared by the parser and the replace functions, so each
// test starts with initNormHash and ends with Norm_UnLoad. Number words go through search, sorting
// by position, combining and replacing, and the last test calls these steps one by one.
class NormDict : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initNormHash(), 1); }
    void TearDown() override { Norm_UnLoad(); }

    static void Lines(NormHashTable* table, const std::vector<const char*>& lines) {
        for (const char* line : lines) parseFromLine(table, line);
    }
    static std::string Get(const char* key, NormHashTable* table) {
        // HT_get hands over a heap string that the caller frees, so it is copied first; free
        // accepts the null of an absent key.
        char* v = HT_get(key, table);
        std::string s = v ? v : "(absent)";
        free(v);
        return s;
    }
};

TEST_F(NormDict, LinesFillTheTablesAndTheFirstLineOfAKeyWins) {
    // Keys are folded to lower case, so Hola and hola are one key. The line without a key adds
    // nothing, which leaves hola, gonna, wanna and big: 4. The type keeps its low 8 bits, so 300
    // is stored as 44.
    Lines(UttNormHash, {"Hola:hello:0", "hola:hi:0", "gonna : going to", "  :empty key", "wanna:want to:7:unused:more",
                        "big:large:300"});
    EXPECT_EQ(UttNormHash->count, 4);
    NormHashNode* hola = HT_lookup("hola", UttNormHash);
    ASSERT_NE(hola, nullptr);
    ASSERT_EQ(hola->count, 1);
    EXPECT_STREQ(hola->values[0].value, "hello");
    NormHashNode* gonna = HT_lookup("gonna", UttNormHash);
    ASSERT_NE(gonna, nullptr);
    EXPECT_STREQ(gonna->values[0].value, "going to");
    EXPECT_EQ(gonna->values[0].type, 0);
    EXPECT_EQ(HT_lookup("wanna", UttNormHash)->values[0].type, 7);
    EXPECT_EQ(HT_lookup("big", UttNormHash)->values[0].type, 300 & 0xff);
    // HT_get answers with the key text, not with "going to"; the replacement has to be read from
    // the node's values.
    EXPECT_EQ(Get("gonna", UttNormHash), "gonna");
    EXPECT_EQ(Get("nothing", UttNormHash), "(absent)");

    // Deleting hides the node from lookup but leaves it linked in its bucket, which is why the
    // pointer gonna can still be compared with again->next below.
    EXPECT_EQ(HT_del("gonna", UttNormHash), 0);
    EXPECT_EQ(HT_lookup("gonna", UttNormHash), nullptr);
    EXPECT_EQ(HT_del("gonna", UttNormHash), -1);
    parseFromLine(UttNormHash, "gonna:about to");
    NormHashNode* again = HT_lookup("gonna", UttNormHash);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->values[0].value, "about to");
    EXPECT_EQ(UttNormHash->buckets[neHT_hash("gonna")], again);  // in front of the deleted node
    EXPECT_EQ(again->next, gonna);

    // Keys and values have 49 bytes of room.
    const std::string long_key(80, 'k');
    parseFromLine(UttNormHash, (long_key + ":" + std::string(80, 'v')).c_str());
    // The full 80-byte key must reach the entry whose own key was cut, so lookup has to cut in the
    // same way.
    NormHashNode* cut = HT_lookup(long_key.c_str(), UttNormHash);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(strlen(cut->values[0].value), 49u);
}

TEST_F(NormDict, NumberWordsCombineWithTheirPath) {
    Lines(NumNormHash, {"dos:2:1", "mil:1000:4", "trescientos:300:3", "cinco:5:1", "tres:3:1"});
    struct Case {
        const char* text;
        const char* result;
    };
    // In the first case 2 x 1000 + 300 gives 2300. The distance counts from the previous word's
    // last byte: mil ends at byte 2, and cinco starts at byte 6 in "mil y cinco" (distance 4) but
    // at byte 7 in "mil un cinco" (distance 5).
    const Case cases[] = {
        {"son dos mil trescientos pesos", "son 2300 pesos"},
        {"mil y cinco", "1005"},           // four bytes from the previous word's end: merged
        {"mil un cinco", "1000 un 5"},     // five bytes: not merged
        {"dos mil tres mil", "5000"},       // 2000 + 3 x 1000
    };
    for (const Case& c : cases) {
        char text[NE_TEXT_MAX];
        strcpy(text, c.text);
        int32_t path[NE_TEXT_MAX];
        EXPECT_EQ(replaceByNumNormDict(text, path), 0);
        EXPECT_STREQ(text, c.result);
    }
    char text[NE_TEXT_MAX] = "son dos mil trescientos pesos";
    int32_t path[NE_TEXT_MAX];
    replaceByNumNormDict(text, path);
    // path[i] is the source offset of output byte i. The four digits of 2300 share offset 4, where
    // dos begins, and the blank after trescientos resumes at 23. Fifteen entries are compared: 14
    // output bytes and the terminator, which maps to 29.
    const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 4, 4, 4, 23, 24, 25, 26, 27, 28, 29, 29};
    EXPECT_EQ(std::vector<int32_t>(path, path + 15), std::vector<int32_t>(expected.begin(), expected.begin() + 15));
}

TEST_F(NormDict, ValueNoneDeletesThePhrase) {
    Lines(UttNormHash, {"um:none", "you know:NONE", "gimme:give me"});
    char text[NE_TEXT_MAX] = "um gimme you know the song";
    EXPECT_EQ(replaceByUttNormDict(text), 0);
    // The blanks around a deleted phrase stay, hence the leading blank and the double one before
    // "the".
    EXPECT_STREQ(text, " give me  the song");
    char empty[NE_TEXT_MAX] = "";
    EXPECT_EQ(replaceByUttNormDict(empty), -1);
    EXPECT_EQ(replaceByUttNormDict(nullptr), -1);
    // TearDown unloads once more, so Norm_UnLoad has to accept a second call.
    Norm_UnLoad();
    char untouched[NE_TEXT_MAX] = "um gimme";
    EXPECT_EQ(replaceByUttNormDict(untouched), -1);  // no table: nothing changes
    EXPECT_STREQ(untouched, "um gimme");
}

TEST_F(NormDict, PosDictionary) {
    Lines(PosNormHash, {"run:VB", "blank:"});
    char tag[10] = "NN";
    EXPECT_EQ(replaceByPosDict("walk", tag, sizeof(tag)), 0);
    EXPECT_STREQ(tag, "NN");
    // An entry with an empty value returns 0, just as a missing word does.
    EXPECT_EQ(replaceByPosDict("blank", tag, sizeof(tag)), 0);
    EXPECT_EQ(replaceByPosDict("run", tag, sizeof(tag)), 1);
    EXPECT_STREQ(tag, "VB");
    parseFromLine(PosNormHash, "long:ABCDEFGHIJKLMNOP");
    EXPECT_EQ(replaceByPosDict("long", tag, sizeof(tag)), 1);
    EXPECT_STREQ(tag, "ABCDEFGHI");  // cut to the caller's tag buffer
}

// A text with more phrases than the match list holds, all of them number words whose
// product passes 64 bits: the list stops at its size and no merge overflows.
TEST_F(NormDict, ManyMatchesStayInsideTheListAndTheFields) {
    Lines(NumNormHash, {"mil:1000:4", "m:1000000:4"});
    std::string text;
    // This gives 35 times mil and 35 times m. Multiplied in turn, the first four words reach 10^18
    // and the fifth would make 10^21, beyond 64 bits.
    for (int i = 0; i < 70; ++i) text += i % 2 ? "m " : "mil ";
    text.pop_back();
    NormMatchList list;
    ASSERT_EQ(searchWithSuffixArrayForNorm(text.c_str(), &list, NumNormHash), 0);
    EXPECT_EQ(list.count, NORM_MATCH_MAX);
    // Sorting comes before combine so that neighbours in the list are neighbours in the text.
    sortByStartPos(&list);
    combine(&list);
    for (int i = 0; i < list.count; ++i) EXPECT_LT(strlen(list.items[i].text), sizeof(list.items[i].text));
    char buf[NE_TEXT_MAX];
    strcpy(buf, text.c_str());
    replaceToNormEntity(buf, &list);
    EXPECT_LT(strlen(buf), static_cast<size_t>(NE_TEXT_MAX));
}

}  // namespace
