// Answers to questions, select lists and yes/no questions.
#include <dialogue/core_hooks.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_sentence.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nlu_fixture.h"

namespace {

using Lists = Understanding;

std::vector<std::string> QuestionNames() {
    std::vector<std::string> out;
    for (int i = 0; i < new_nlu_info->question_ne_count; ++i) out.push_back(new_nlu_info->question_ne[i]);
    return out;
}

// The list holds entity names in the order of the questions, so date before time makes it run from
// dt_year to tm_allday.
TEST_F(Lists, QuestionsGiveTheNamesAnAnswerMayCarry) {
    const int32_t date_time[] = {1, 2};
    EXPECT_EQ(NLU_Set_QuestionList(date_time, 2), 0);
    ASSERT_EQ(QuestionNames().size(), 15u);
    EXPECT_EQ(QuestionNames().front(), "dt_year");
    EXPECT_EQ(QuestionNames().back(), "tm_allday");
    EXPECT_EQ(Check_Question_List("tm_minute"), 1);
    EXPECT_EQ(Check_Question_List("vc_contact"), 0);

    const int32_t location[] = {5};
    // The names for question 5 depend on the previous turn's action, which the core reaches
    // through new_dialog_info, set by the fixture to dialog_: 1071 gives only vc_location, 1001
    // gives five names.
    dialog_.previous.main_action = 1071;
    Make_Question_List(location, 1);
    EXPECT_EQ(QuestionNames(), (std::vector<std::string>{"vc_location"}));
    dialog_.previous.main_action = 1001;
    EXPECT_EQ(Make_Question_List(location, 1), 5);

    const int32_t number[] = {8, 7, 99};
    dialog_.previous.main_action = 1021;
    EXPECT_EQ(Make_Question_List(number, 3), 1);
    // A count beyond the turn's three questions reads no further.
    const int32_t many[] = {6, 6, 6, 1, 1};
    // Reading the two trailing 1s would add date names and give more than 3. A negative count is
    // taken as an empty list.
    EXPECT_EQ(Make_Question_List(many, 5), 3);
    EXPECT_EQ(Make_Question_List(many, -2), 0);
}

// Results are zero-based indexes into the list, with -1 for no match. In "juan el segundo" the
// text matches item 0 but the ordinal names the second, so 1 wins. In "ana quinto" there is no
// fifth item, and the match on Ana stands.
TEST_F(Lists, SelectListPicksExactContainedAndOrdinalItems) {
    NeItem items[3] = {};
    const char* texts[] = {"Juan Pérez", "Ana", "Luis"};
    for (int i = 0; i < 3; ++i) {
        strcpy(items[i].name, "vc_contact");
        strcpy(items[i].text, texts[i]);
    }
    EXPECT_EQ(NLU_Set_SelectList(items, 3), 0);
    EXPECT_EQ(info().select_count, 3);
    struct Case {
        const char* answer;
        int index;
    } cases[] = {
        {"ana", 1},              // exact
        {"juan", 0},             // contained
        {"juan el segundo", 1},  // an ordinal overrides
        {"ana quinto", 1},       // the fifth of three is no item
        {"the last one", 2},     // counted from the last item
        {"ana the last one", 2},
        {"pedro", -1},
    };
    // Sentence refills the one shared record on each call, so an answer is valid only until the
    // next.
    for (const Case& c : cases) EXPECT_EQ(Search_Select_List(&Sentence(c.answer)), c.index) << c.answer;
    NeItem many[DM_SELECT_MAX + 5] = {};
    EXPECT_EQ(Make_Select_List(many, DM_SELECT_MAX + 5), DM_SELECT_MAX);
}

// The stored text is cut to 80 bytes, but the span still covers all 120 bytes of the answer.
TEST_F(Lists, NewEntityTakesTheWholeAnswer) {
    NluSentence& s = Sentence(std::string(120, 'x'));
    EXPECT_EQ(Get_New_Entity(&s, "vc_contents"), 1);
    ASSERT_EQ(info().cand.count, 1);
    EXPECT_EQ(strlen(info().cand.cand[0].txt), 80u);
    EXPECT_STREQ(info().cand.cand[0].txt_out, info().cand.cand[0].txt);
    EXPECT_EQ(info().cand.cand[0].start, 0);
    EXPECT_EQ(info().cand.cand[0].end, 120);

    // The first two bytes are one non-ASCII letter in UTF-8 and must pass through unchanged; only
    // the ASCII B and C are lowered, in place.
    char text[] = "\xc3\x80 BC";
    EXPECT_EQ(Lower_Ascii_Text(text), 0);
    EXPECT_STREQ(text, "\xc3\x80 bc");
    EXPECT_EQ(Lower_Ascii_Text(nullptr), 1);
}

// The yes/no expressions decide as pcregrep -i decides over the same bytes.
TEST_F(Lists, YesNoWordsThenExpressionsAsPcregrepSees) {
    EXPECT_EQ(Search_YesNo_ES(&Sentence("sí")), 1);
    EXPECT_EQ(Search_YesNo_ES(&Sentence("no gracias")), 0);  // the no expression is tried first
    EXPECT_EQ(Search_YesNo_ES(&Sentence("no por favor")), 0);
    const char* samples[] = {"claro que si", "vale", "quiero enviar", "sí claro", "parar ahora", "Espera un momento",
                             "OK entonces", "nada", "la parada", "sí, añadir", "muy bien gracias", "enviarlo"};
    testsupport::ScratchDir tmp;
    for (const char* sample : samples) {
        const std::string file = tmp.Path("sample");
        testsupport::WriteFile(file, testsupport::Bytes(sample, sample + strlen(sample)));
        // pcregrep exits with 0 when it finds a match, so hit is true for a matching sample.
        auto hit = [&](const char* expression) {
            return testsupport::RunCommand(std::string(PCREGREP_PROGRAM) + " -i -q " + Quote(expression) + " " +
                                           Quote(file)) == 0;
        };
        // Same order as the search itself: a text that matches both expressions counts as no, and
        // one that matches neither gives -1.
        const int expected = hit(search_yesno_no_expression) ? 0 : hit(search_yesno_yes_expression) ? 1 : -1;
        EXPECT_EQ(Search_YesNo_ES(&Sentence(sample)), expected) << sample;
    }
}

}  // namespace
