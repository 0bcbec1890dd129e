// The store's entity expressions and the ordinal choice of a select list.
#include "ko_fixture.h"

#include <dialogue/ko_ne.h>

#include <gtest/gtest.h>
#include <pcre.h>

#include <cstring>
#include <string>

namespace {

const NeRegexItem* Item(const NeRegexListRecord& list, const char* name) {
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(list.items[i].name, name) == 0) return &list.items[i];
    return nullptr;
}

class KoRegex : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(root_.BuildStore(), 0);
        ASSERT_GT(DictList_Load_KOR(), 0);
    }
    void TearDown() override { DictList_Unload_KOR(); }
    KoStoreRoot root_;
    ENTITY_CAND_LIST list_{};
};

}  // namespace

TEST_F(KoRegex, MatchesInOrderWithTheirAnnotationAndGroup) {
    const NeRegexItem* number = Item(NeRegexList, "vc_number");
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(number->annotation, "");  // "null" in the list
    ASSERT_EQ(Find_RegexCand(Cp("1번 22번").c_str(), number, &list_), 1);
    ASSERT_EQ(list_.count, 2);
    EXPECT_EQ(Utf8(list_.cand[0].txt_out), "1번");
    EXPECT_EQ(list_.cand[0].start, 0);
    EXPECT_EQ(list_.cand[0].end, 3);
    EXPECT_EQ(Utf8(list_.cand[1].txt), "22번");
    EXPECT_EQ(list_.cand[1].start, 4);
    EXPECT_EQ(list_.cand[1].kind, 4);

    const NeRegexItem* floor = Item(NeRegexList, "vc_floor");
    ASSERT_NE(floor, nullptr);
    list_.count = 0;
    ASSERT_EQ(Find_RegexCand(Cp("12층").c_str(), floor, &list_), 1);
    ASSERT_EQ(list_.count, 1);
    EXPECT_STREQ(list_.cand[0].txt, "12");
    EXPECT_STREQ(list_.cand[0].txt_out, "floor");
    EXPECT_EQ(list_.cand[0].end, 2);

    NeRegexItem beyond = *floor;
    beyond.group = 10;
    list_.count = 0;
    EXPECT_EQ(Find_RegexCand(Cp("12층").c_str(), &beyond, &list_), 0);
    EXPECT_EQ(list_.count, 0);
    beyond.group = 2;  // past the pattern's one group: nothing, never stale offsets
    EXPECT_EQ(Find_RegexCand(Cp("12층").c_str(), &beyond, &list_), 1);
    EXPECT_EQ(list_.count, 0);
}

TEST_F(KoRegex, APatternThatDoesNotCompileIsLeftOut) {
    EXPECT_EQ(ExceptNeRegexList.count, 13);
    EXPECT_EQ(Item(ExceptNeRegexList, "broken"), nullptr);
}

TEST_F(KoRegex, OrdinalChoice) {
    struct Case {
        const char* utf8;
        int found;
        const char* annotation;
        const char* text;
    } cases[] = {
        {"다음 거", 1, "+1", "다음"},               // a direction alone is the first that way
        {"이전", 1, "-1", "이전"},
        {"뒤에서 두번째", 1, "-2", "두번째"},       // the direction gives the sign only
        {"두번째 거", 1, "+2", "두번째"},           // 두번 inside 두번째 is dropped
        {"첫 번째 말고 세번째", 2, "+1", "첫 번째"},
        {"네 번째 거", 1, "+4", "네 번째"},         // not read as 세 번째
        {"열번째", 1, "+10", "열번째"},
        {"뒤에서 일곱 번째", 1, "-7", "일곱 번째"},
        {"아무거나", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ENTITY_CAND_LIST list{};
        EXPECT_EQ(Find_Ordinal_NE_KOR(Cp(c.utf8).c_str(), &list), c.found) << c.utf8;
        if (!c.found) continue;
        EXPECT_STREQ(list.cand[0].ne_name, "ordinal_keyword") << c.utf8;
        EXPECT_STREQ(list.cand[0].txt_out, c.annotation) << c.utf8;
        EXPECT_EQ(Utf8(list.cand[0].txt), c.text) << c.utf8;
    }
    EXPECT_EQ(Find_Ordinal_NE_KOR(nullptr, &list_), -1);
}

// The store's expressions come from its lists and run under the entity rules' limits: an
// expression whose first branch backtracks through half a million paths before the
// second one matches finds nothing, where unlimited it would take the second.
TEST_F(KoRegex, ExpressionsRunUnderTheEntityRulesLimits) {
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pcre_compile("(a|aa)*b|a{28}X", 0, &error, &offset, nullptr);
    ASSERT_NE(re, nullptr) << error;
    NeRegexItem item{};
    item.compiled = reinterpret_cast<real_pcre*>(re);
    std::strcpy(item.name, "test");
    const std::string text = std::string(28, 'a') + "X";
    EXPECT_EQ(Find_RegexCand(text.c_str(), &item, &list_), 1);
    EXPECT_EQ(list_.count, 0);
    list_.count = 0;
    EXPECT_EQ(Find_RegexCand("aab", &item, &list_), 1);  // a light case still matches
    EXPECT_EQ(list_.count, 1);
    pcre_free(re);
}
