// The Korean hypothesis score: whole store words, yes/no answers in the yes/no mode,
// digit strings, syllables covered by store words (none from date, weather, place or
// time classes when the hypothesis is a call or message) and by keywords.
#include <dialogue/ko_understanding.h>

#include <dialogue/ko_ne.h>
#include <dialogue/nlu_core.h>

#include <gtest/gtest.h>

#include <cstring>

#include "ko_understanding_fixture.h"

namespace {

class KoNBest : public KoHooks {
protected:
    void SetUp() override {
        KoHooks::SetUp();
        std::memset(&DictList, 0, sizeof(DictList));
        std::memset(&DictClass, 0, sizeof(DictClass));
        AddStoreWord("엄마", "vc_contact");
        AddStoreWord("내일", "dt_day");
        AddStoreWord("서울", "lc_city");
        AddStoreWord("저녁", "tm_evening");
        AddStoreWord("소나기", "wt_weather");
        AddStoreWord("근처", "lc_near", 1);
    }
};

TEST_F(KoNBest, ScoresOfTheCases) {
    const struct {
        int mode;
        const char* hypothesis;
        int score;
    } cases[] = {
        {0, "엄마", 18},                // a store word of two syllables, whole
        {3, "네", 9},                   // a yes/no word in the yes/no mode
        {3, "네 네", 0},                // one text 네네: no yes/no word, no store word
        {0, "12345", 20},               // digits, 4 each
        {0, "내일 서울 저녁 소나기", 63},  // 9 syllables covered
        {0, "내일 서울 세시 소나기 전화", 0},  // a call: no date, place, time or weather cover
        {0, "엄마 전화", 14},           // the contact still covers
        {0, "전화 근처", 4},            // a keyword only: 2 a syllable
        {0, "", 0},
    };
    for (const auto& c : cases) {
        new_nlu_info->mode = c.mode;
        EXPECT_EQ(NBest_Calcurate_Score_KOR(c.hypothesis), c.score) << c.hypothesis;
    }
}

TEST_F(KoNBest, ShortStoreWordsCoverWholeWordsOnly) {
    AddStoreWord("밤", "tm_night");
    EXPECT_EQ(NBest_Calcurate_Score_KOR("오늘 밤"), 7);
    EXPECT_EQ(NBest_Calcurate_Score_KOR("오늘밤길"), 0);
    // Longer words cover their first occurrence anywhere in the space-free text.
    EXPECT_EQ(NBest_Calcurate_Score_KOR("서울사람 서울"), 14);
}

TEST_F(KoNBest, StoredUserDataCountsAtOnce) {
    ASSERT_EQ(Push_Dict("홍길동", "vc_contact", 3), 1);
    DictList.visible = 0;
    EXPECT_EQ(NBest_Calcurate_Score_KOR("홍길동"), 27);
    EXPECT_EQ(DictList.visible, DictList.stored);
}

TEST(KoNBestWords, SyllablesApplicationAndYesNoWords) {
    EXPECT_EQ(eumjeol_len("전화 abc"), 6);
    EXPECT_EQ(eumjeol_len(nullptr), 0);
    EXPECT_EQ(Decide_Application("엄마한테 문자"), 1);
    EXPECT_EQ(Decide_Application("내일 일정"), 2);
    EXPECT_EQ(Decide_Application("날씨"), 0);
    EXPECT_EQ(Is_Correct_YesNo_Word("중지"), 1);
    EXPECT_EQ(Is_Correct_YesNo_Word("yeah"), 0);
    const unsigned char mask[] = {1, 0xFF, 1, 0xFF, 0};
    EXPECT_EQ(get_match_length(mask), 2);
}

}  // namespace
