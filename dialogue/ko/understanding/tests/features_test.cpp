// The Korean classifier inputs over the tagger's tokens: entity-tagged words copied by
// span, the features with their verb and unit compounds, and the pattern-flag test.
#include <dialogue/crf_entity.h>
#include <dialogue/ko_pos.h>
#include <dialogue/nlu_classify.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ko_understanding_fixture.h"

namespace {

using Words = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> Features(const NluSentence& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.feature_count; ++i) out.push_back(s.features[i].text);
    return out;
}

void SetNePosWords(NluSentence* s, const Words& words) {
    s->ne_pos_word_count = 0;
    for (const auto& [text, tag] : words) {
        PosWord& w = s->ne_pos_words[s->ne_pos_word_count++];
        w = {};
        strcpy(w.text, text.c_str());
        strcpy(w.tag, tag.c_str());
    }
}

// The analyser reads QZP.db from the engine's resource root.
class KoTaggedFeatures : public KoRootFiles {};

TEST_F(KoTaggedFeatures, TaggedSentenceGivesItsWordsAndTheNounVerbCompound) {
    NluSentence s{};
    strcpy(s.norm_text, "사과를 먹어요");
    ASSERT_EQ(LanguageProcessing(s.norm_text, &s), 4);
    POS_Aligne(&s);
    ASSERT_EQ(Copy_PosTag_KOR(&s, 0, static_cast<int>(strlen(s.norm_text))), 1);
    ASSERT_EQ(s.ne_pos_word_count, 4);
    EXPECT_EQ(Extract_Feature_KOR(&s), 1);
    // The particle and the ending make no feature; the noun joins the verb after it.
    EXPECT_EQ(Features(s), (std::vector<std::string>{"사과/NC", "먹/PV", "사과/NC+먹/PV"}));
    for (int i = 0; i < s.feature_count; ++i) EXPECT_EQ(s.features[i].pool_index, -1);

    // Only whole, non-empty tokens inside the span are copied.
    s.ne_pos_word_count = 0;
    EXPECT_EQ(Copy_PosTag_KOR(&s, 0, s.pos_words[1].end), 1);
    EXPECT_EQ(s.ne_pos_word_count, 2);
    EXPECT_EQ(Copy_PosTag_KOR(&s, 5, 5), 0);
    s.pos_words[0].end = s.pos_words[0].start;
    s.ne_pos_word_count = 0;
    Copy_PosTag_KOR(&s, 0, 100);
    EXPECT_EQ(s.ne_pos_word_count, 3);
}

TEST(KoFeatures, CompoundsOfTheWordList) {
    struct Case {
        Words words;
        std::vector<std::string> features;
    } cases[] = {
        // the leftmost predicate after the last noun is kept
        {{{"xx", "NC"}, {"yy", "NCA"}, {"zz", "PV"}}, {"xx/NC", "yy/NCA", "zz/PV", "xx/NC+yy/NCA"}},
        // no noun before the predicate: no compound
        {{{"yy", "PA"}, {"xx", "NC"}}, {"yy/PA", "xx/NC"}},
        // number and unit, beside the entity word
        {{{"세", "NN"}, {"시", "NBU"}, {"vc_contact", "NE"}}, {"세/NN", "시/NBU", "vc_contact/NE", "세/NN+시/NBU"}},
    };
    for (const Case& c : cases) {
        NluSentence s{};
        SetNePosWords(&s, c.words);
        EXPECT_EQ(Extract_Feature_KOR(&s), 1);
        EXPECT_EQ(Features(s), c.features) << c.words.front().first;
    }

    // Forty-nine single features leave no room for a compound.
    NluSentence s{};
    Words many(47, {"밥", "NC"});
    many.push_back({"먹", "PV"});
    many.push_back({"세", "NN"});
    many.push_back({"시", "NBU"});
    SetNePosWords(&s, many);
    EXPECT_EQ(Extract_Feature_KOR(&s), 0);
    EXPECT_EQ(s.feature_count, 50) << "the single features fill the list";
}

TEST(KoFeatures, FeatureTags) {
    const std::pair<const char*, int> tags[] = {
        {"NC", 1}, {"NCA", 1}, {"PV", 1}, {"NE", 1}, {"NUM", 1}, {"ENG", 1}, {"EF", 0}, {"JCO", 0},
        {"XSV", 0}, {"xp", 0}, {"SYM", 0}, {"CO", 0}, {"AUXV", 0}, {"NB", 0}, {"NBU", 1}, {"PREF", 0},
    };
    for (const auto& [tag, expected] : tags) EXPECT_EQ(Is_Feature_POS_KOR(tag), expected) << tag;
}

TEST(KoFeatures, PatternFlagReadsTheTokenTextsRunTogether) {
    NluSentence s{};
    s.main_action = 1011;
    s.pattern_flag = 7;
    s.pos_word_count = 2;
    strcpy(s.pos_words[0].text, "엄마");
    strcpy(s.pos_words[1].text, "전화");
    // A call request of the corpus ("{contact} 전화").
    EXPECT_EQ(Check_Vopal_Flag_KOR(&s), 1);
    EXPECT_STREQ(s.pattern_text, "엄마전화");

    // The shared matcher sets the row's flag over that text.
    const VopalPattern table[] = {{1024, 2, "엄마"}, {1011, 3, "^엄마전화$"}, {0, 0, ""}};
    EXPECT_EQ(Match_Vopal_Table(&s, table), 3);

    // Not a message's request; a message's is.
    s.main_action = 1083;
    EXPECT_EQ(Check_Vopal_Flag_KOR(&s), 0);
    s.pos_word_count = 4;
    strcpy(s.pos_words[1].text, "에게");
    strcpy(s.pos_words[2].text, "문자");
    strcpy(s.pos_words[3].text, "보내줘");
    EXPECT_EQ(Check_Vopal_Flag_KOR(&s), 1);
    EXPECT_STREQ(s.pattern_text, "엄마에게문자보내줘");

    // A contact search of the corpus ("{contact} 전화번호 알려줘"), and not a call's words.
    s.main_action = 1024;
    s.pos_word_count = 3;
    strcpy(s.pos_words[1].text, "전화번호");
    strcpy(s.pos_words[2].text, "알려줘");
    EXPECT_EQ(Check_Vopal_Flag_KOR(&s), 1);
    strcpy(s.pos_words[1].text, "에게");
    strcpy(s.pos_words[2].text, "전화해줘");
    EXPECT_EQ(Check_Vopal_Flag_KOR(&s), 0);
}

}  // namespace
