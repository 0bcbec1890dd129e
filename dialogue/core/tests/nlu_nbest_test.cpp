// Choice among the recogniser's hypotheses: rank, duplicates and the build's score.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "nlu_fixture.h"

#if defined(DIALOG_BUILD_EN)
// The English pack's score: what the test set for a text, else 0.
std::map<std::string, int> g_scores;
int NBest_Calcurate_Score_ENG(const char* text) {
    auto it = g_scores.find(text);
    return it == g_scores.end() ? 0 : it->second;
}
#endif

namespace {

using NBest = Understanding;

// Slots beyond the given texts stay empty strings, which SelectionChecksCountAndText relies on
// when it sets a count that is too high.
SpeechInput Input(const std::vector<std::string>& texts) {
    SpeechInput in = {};
    for (const std::string& t : texts) strcpy(in.nbest_text[in.nbest_count++], t.c_str());
    return in;
}

TEST_F(NBest, RankBonusPlusScoreFirstBestWins) {
    SpeechInput in = Input({"hola que tal", "ir a valencia", "buenos dias"});
#if defined(DIALOG_BUILD_EN)
    g_scores = {{"ir a valencia", 14}};
#else
    EXPECT_EQ(NBest_Calcurate_Score_ES("ir a valencia"), 14);
#endif
    // Three hypotheses get rank bonuses of 12, 8 and 4, and the score of 14 lifts the second to
    // 22.
    EXPECT_EQ(NBest_Select(3, in.nbest_text), 1);  // 12, 22, 4
    char out[DM_TEXT_SIZE];
    EXPECT_EQ(NLU_NBest_Select(&in, out), 0);
    EXPECT_STREQ(out, "ir a valencia");

    // Ten hypotheses: 40, 36 ... 16 for the first seven, then 8, 0, -8.
    std::vector<std::string> ten;
    // The bonus starts at 4 times the list's length and falls by 4 per place. From the eighth
    // place on a growing penalty comes off as well: 12 - 4, 8 - 8 and 4 - 12 give 8, 0 and -8.
    for (int i = 0; i < 10; ++i) ten.push_back("frase " + std::to_string(i));
    SpeechInput ladder = Input(ten);
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 0);
#if defined(DIALOG_BUILD_EN)
    g_scores = {{"frase 7", 32}};  // 8 + 32 ties with 40: the earlier wins
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 0);
    g_scores = {{"frase 7", 33}};
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 7);
    g_scores = {{"frase 9", 48}, {"frase 8", 40}};  // -8 + 48 and 0 + 40 tie with 40
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 0);
    // Index 9 has the highest sum, -8, while index 0 stands at 40 - 100 = -60. A sum has to exceed
    // 0 to be chosen, so the answer falls back to the first hypothesis.
    g_scores = {{"frase 0", -100}, {"frase 1", -100}, {"frase 2", -100}, {"frase 3", -100}, {"frase 4", -100},
                {"frase 5", -100}, {"frase 6", -100}, {"frase 7", -100}, {"frase 8", -100}};
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 0);  // nothing above 0
#else
    strcpy(ladder.nbest_text[9], "valencia");  // -8 + 72: the whole text is one entity
    EXPECT_EQ(NBest_Select(10, ladder.nbest_text), 9);
#endif
}

// A list of 19 keeps its duplicate. One of 25 loses it and the later texts move down a slot, so
// numero 10 takes index 9. The comparison ignores case and spacing, and the earlier copy stays.
TEST_F(NBest, DuplicatesGoOnlyFromLongLists) {
    for (int n : {25, 19}) {
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) texts.push_back("llama a numero " + std::to_string(i));
        texts[9] = "Llama A  Numero 2";  // the 3rd again, in other case and spacing
        SpeechInput in = Input(texts);
        const int kept = Remove_Duplicate_NBest(n, in.nbest_text);
        EXPECT_EQ(kept, n == 25 ? 24 : 19);
        if (n == 25) {
            EXPECT_STREQ(in.nbest_text[9], "llama a numero 10");
        }
    }
}

TEST_F(NBest, SelectionChecksCountAndText) {
    char out[DM_TEXT_SIZE];
    SpeechInput one = Input({"uno"});
    EXPECT_EQ(NLU_NBest_Select(&one, out), 0);
    EXPECT_STREQ(out, "uno");
    SpeechInput none = Input({});
    EXPECT_EQ(NLU_NBest_Select(&none, out), DM_ERR_EMPTY_INPUT);
    SpeechInput empty = Input({""});
    EXPECT_EQ(NLU_NBest_Select(&empty, out), DM_ERR_EMPTY_INPUT);
    SpeechInput many = Input({"a", "b"});
    many.nbest_count = 1000;  // no more than its 30 slots are read
    EXPECT_EQ(NLU_NBest_Select(&many, out), 0);
    // The reduced count is written back to the caller's record, so a selection may shrink its
    // input.
    EXPECT_EQ(many.nbest_count, 3);  // a, b and one of the 28 empty slots, duplicates of each other
    EXPECT_STREQ(out, "a");
}

#if defined(DIALOG_BUILD_ES)
// Mode 3 scores yes/no words in place of entities: Yes is worth 18 there and nothing in mode 0,
// while "ir a valencia", worth 14 in mode 0, gets nothing in mode 3.
TEST_F(NBest, SpanishScoreOfRecognisedEntities) {
    // A name has to be in the dictionary to score: maria lopez is not added here and gets 0.
    addTxtToDictHash("santiago ruiz", "vc_contact", 3);
    struct Case {
        int mode;
        const char* text;
        int score;
    } cases[] = {
        {3, "Yes", 18},           {0, "Yes", 0},          {0, "santiago ruiz", 108}, {0, "5551234567", 40},
        {0, "camión a valencia", 17}, {0, "maria lopez", 0}, {3, "ir a valencia", 0},  {0, "", 0},
    };
    for (const Case& c : cases) {
        info().mode = c.mode;
        EXPECT_EQ(NBest_Calcurate_Score_ES(c.text), c.score) << c.text;
    }
    EXPECT_EQ(Is_Correct_YesNo_Word("ofcourse"), 1);
    EXPECT_EQ(Is_Correct_YesNo_Word("si"), 0);
}
#endif

// The candidate's place, 6 to 9, fits the text with single spaces, while the double space here
// makes the word start at byte 7. The replacement therefore has to look near the given place, and
// it leaves the spacing as it was.
TEST_F(NBest, NumberWordsAreRewrittenNearTheirPlace) {
    ENTITY_CAND_LIST list = {};
    Add_Entity_Cand_By_Value(&list, "tres", "norm_number", "3", 0, 0, 6, 9, 0);
    Add_Entity_Cand_By_Value(&list, "cinco", "vc_contact", "5", 0, 0, 0, 4, 0);
    char text[NE_TEXT_MAX] = "llama  tres veces";
    arrange_number(text, &list);
    EXPECT_STREQ(text, "llama  3 veces");
}

}  // namespace
