// The entity passes of one utterance, the searches on hypotheses and select lists, and
// the English build's forms of the shared dictionary code.
#include <dialogue/ne_pass.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/nlu_sentence.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ne_pass_fixture.h"

namespace {

using Passes = EntityPasses;

PosWord Word(const char* text, const char* tag, int start, int end) {
    PosWord w = {};
    strcpy(w.text, text);
    strcpy(w.tag, tag);
    w.start = start;
    w.end = end;
    return w;
}

TEST_F(Passes, FullMatchTakesEveryValueOfASpaceFreeKey) {
    NluSentence& s = Sentence("sevilla/NNP");
    EXPECT_EQ(DictList_FullMatch_Eng(&s), 2);
    EXPECT_STREQ(s.full_match[0].name, "vc_contact");
    EXPECT_STREQ(s.full_match[1].name, "lc_city");
    EXPECT_EQ(s.full_match[1].start, 0);
    EXPECT_EQ(s.full_match[1].end, 6);
    // The space-free text of "maria lopez" is no key.
    EXPECT_EQ(DictList_FullMatch_Eng(&Sentence("maria/NNP lopez/NNP")), 0);
}

TEST_F(Passes, TaggedTextAndItsMap) {
    const PosWord words[] = {Word("llamar", "VB", 0, 5), Word("a", "IN", 7, 7), Word("vc_contact", "NE", 9, 18)};
    char text[NE_TEXT_MAX], pattern[NE_TEXT_MAX];
    int32_t maps[2 * NE_TEXT_MAX] = {};
    EXPECT_STREQ(makeTaggedNeSentence(words, 3, text, pattern, maps, "vc_call_dial"), "llamar a NE_vc_contact");
    for (int j = 0; j < 6; ++j) EXPECT_EQ(maps[j], j);
    EXPECT_EQ(maps[6], 6);   // the space before "a": its start - 1
    EXPECT_EQ(maps[7], 7);
    EXPECT_EQ(maps[8], 8);   // the space before the entity
    for (int j = 9; j < 22; ++j) EXPECT_EQ(maps[j], 9) << j;

    // A dropped word leaves neither a double nor a trailing space.
    const PosWord dropped[] = {Word("llama", "VB", 0, 4), Word("por", "IN", 6, 8), Word("ana", "NNP", 10, 12),
                               Word("por", "IN", 14, 16)};
    EXPECT_STREQ(makeTaggedNeSentence(dropped, 4, text, pattern, maps, "none"), "llama ana");
    EXPECT_EQ(maps[5], 5);  // the space went in before the word was dropped

    // A word whose form is itself dropped: the Spanish build drops it, the English
    // build keeps the form.
    const PosWord twice[] = {Word("hola", "UH", 0, 3), Word("porfa", "RB", 5, 9)};
#if defined(DIALOG_BUILD_EN)
    EXPECT_STREQ(makeTaggedNeSentence(twice, 2, text, pattern, maps, "none"), "hola por");
    EXPECT_EQ(maps[5], 5);  // a replaced word maps to its start, its last byte to its end
    EXPECT_EQ(maps[7], 9);
#else
    EXPECT_STREQ(makeTaggedNeSentence(twice, 2, text, pattern, maps, "none"), "hola");
#endif
}

TEST_F(Passes, PreCandidatesMoveRuleFindsBackFromNumberWords) {
    NluSentence& s = Sentence("avisame/VB en/IN tres/CD minutos/NN");
    EXPECT_EQ(Search_DictPreCand_Eng(&s), 1);
    EXPECT_EQ(Described(info().pre_cand), (std::vector<std::string>{"tm_minute:tres>+3@11-14"}));
    EXPECT_EQ(Search_DictPreCand_Eng(&Sentence("!/SYM")), -1);
}

TEST_F(Passes, QuestionModeTakesThePreviousMainAction) {
    NluSentence& s = Sentence("this/DT morning/NN");
    info().mode = 1;
    dialog_.previous.main_action = 1004;
    AddNe(&s, "tm_others", "this morning", "this morning", 0, 11);
    EXPECT_EQ(Annotation_NE_List_Eng(), 1);
    EXPECT_EQ(s.main_action, 1004);
    ASSERT_EQ(s.ne_count, 2);  // the alarm search's end hour
    EXPECT_STREQ(s.ne[1].annotation, "12");
}

TEST_F(Passes, OrdinalsOfASelectList) {
    ENTITY_CAND_LIST out = {};
    EXPECT_EQ(Find_Ordinal_NE_ENG("el segundo por favor", &out), 1);
    ASSERT_EQ(out.count, 1);
    EXPECT_STREQ(out.cand[0].txt_out, "2");
    EXPECT_EQ(Find_Ordinal_NE_ENG("the last one", &out), 1);
    EXPECT_STREQ(out.cand[1].txt_out, "-1");
    EXPECT_EQ(Find_Ordinal_NE_ENG("ninguno", &out), 0);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(Find_Ordinal_NE_ENG("", &out), 0);
    EXPECT_EQ(Find_Ordinal_NE_ENG("first", nullptr), -1);
    out.count = ENTITY_CAND_MAX;
    EXPECT_EQ(Find_Ordinal_NE_ENG("first", &out), -1);
}

TEST_F(Passes, EntitySearchForScoringFindsDictionaryAndRuleEntities) {
    ENTITY_CAND_LIST list = {};
    EXPECT_EQ(Search_Entity_Eng("valencia en cinco minutos", &list), 2);
    EXPECT_EQ(Described(list),
              (std::vector<std::string>{"lc_city:valencia>valencia@0-7", "tm_minute:cinco>+5@12-16"}));
    EXPECT_EQ(Search_Entity_Eng("?", &list), 0);
}

TEST_F(Passes, EnglishDictionaryFormsFoldNoAccents) {
    addNEToDictHash("mary", "vc_contact");
    addNEToDictHash("john doe:Mary Smith", "vc_contact");
    struct Case {
        const char* key;
        const char* annotation;  // null: not found
    } cases[] = {
        {"mary", "mary"},
        {"john doe", "Mary Smith"},
#if defined(DIALOG_BUILD_EN)
        {"marys", "mary"}, {"john does", "Mary Smith"}, {"camion", nullptr},
#else
        {"marys", nullptr}, {"john does", nullptr}, {"camion", "camion"}, {"camión", "camion"},
#endif
    };
    for (const Case& c : cases) {
        neHTnode* node = neHT_lookup(c.key, DictHash);
        if (!c.annotation) {
            EXPECT_EQ(node, nullptr) << c.key;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.key;
        EXPECT_STREQ(node->values[0].annotation, c.annotation) << c.key;
    }
}

TEST_F(Passes, LongConstraintRunsWholeInTheEnglishBuild) {
    const std::string text = std::string(510, 'a') + "y";
    const std::string expression = std::string(510, 'a') + "z";
#if defined(DIALOG_BUILD_EN)
    EXPECT_EQ(checkConstraintRule(text.c_str(), expression.c_str(), '+'), 1);
    EXPECT_EQ(checkConstraintRule(text.c_str(), (std::string(510, 'a') + "y$").c_str(), '-'), 2);
#else
    // The shared form matches within its 499-byte copies.
    EXPECT_EQ(checkConstraintRule(text.c_str(), expression.c_str(), '+'), 0);
#endif
}

}  // namespace

namespace {

TEST_F(Passes, TaggedTextsWriteEachPlacedEntity) {
    NluSentence& s = Sentence("llama/VB a/IN maria/NNP mañana/NN");
    AddNe(&s, "vc_contact", "maria", "maria", 8, 12);
    AddNe(&s, "dt_day", "mañana", "+1", 14, 20);
    AddNe(&s, "tm_hour", "12", "12", 0, 0);  // appended without a place in the text
    EXPECT_EQ(Make_Tagged_Text(), 1);
    EXPECT_STREQ(s.tagged_text, "llama a <maria:vc_contact> <mañana:dt_day>");
    EXPECT_STREQ(s.pattern_text, "llama a <vc_contact> <dt_day>");

    // An entity of one byte at the start is written once, not followed by the text again.
    NluSentence& hour = Sentence("5/CD pm/NN");
    AddNe(&hour, "tm_hour", "5", "17", 0, 0);
    Make_Tagged_Text();
    EXPECT_STREQ(hour.tagged_text, "<5:tm_hour> pm");
}

TEST(WordInclusion, TaggedWordsAndAccentsByBuild) {
    EXPECT_EQ(Check_Include_Word("llama a <vc_contact>", "llamaamaria", "vc_contact"), 1);
    EXPECT_EQ(Check_Include_Word("llama a <vc_contact>", "llamaamaria", "maria"), 1);
    EXPECT_EQ(Check_Include_Word("llama a <vc_contact>", "llamaamaria", "vc_number"), 0);
#if defined(DIALOG_BUILD_ES)
    EXPECT_EQ(Check_Include_Word("", "llamaajosé", "jose"), 1);
#else
    EXPECT_EQ(Check_Include_Word("", "llamaajosé", "jose"), 0);
#endif
}

}  // namespace
