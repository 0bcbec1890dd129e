// Entity extraction by the rule store's expressions.
#include <dialogue/ne_extract.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_rule.h>

#include <gtest/gtest.h>

#include <string>

#include "ne_pass_fixture.h"

namespace {

using Rules = EntityPasses;

int Extract(const char* text, const char* key, ENTITY_CAND_LIST* list) {
    return extractNEbyRule(text, text, key, list, RuleArray, neNormHash, nullptr);
}

TEST_F(Rules, OutputsAttributesModesAndRejects) {
    ENTITY_CAND_LIST list = {};
    EXPECT_EQ(Extract("avisame en 3 minutos", "*", &list), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.cand[0].txt, "3");
    EXPECT_STREQ(list.cand[0].txt_out, "+3");
    EXPECT_EQ(list.cand[0].attr, 5);
    EXPECT_EQ(list.cand[0].kind, 4);
    EXPECT_EQ(list.cand[0].start, 11);
    EXPECT_EQ(list.cand[0].end, 11);

    // A reject rule ends the extraction; the later rules of the key do not run.
    list = {};
    EXPECT_EQ(Extract("no me llames en 3 minutos", "*", &list), -1);
    EXPECT_EQ(list.count, 0);

    // A rule of mode 1 fires only in mode 1.
    EXPECT_EQ(Extract("pregunta algo", "*", &list), 0);
    EXPECT_EQ(list.count, 0);
    g_test_mode = 1;
    EXPECT_EQ(Extract("pregunta algo", "*", &list), 0);
    EXPECT_EQ(list.count, 1);
    g_test_mode = 0;

    // A digit string in a reject context of "vc_number" is no number.
    list = {};
    EXPECT_EQ(Extract("codigo 12345", "*", &list), 0);
    EXPECT_EQ(list.count, 0);

    EXPECT_EQ(Extract("", "*", &list), -1);
    EXPECT_EQ(Extract("texto", "", &list), -2);
}

TEST_F(Rules, HolidayTagIsTheOnlyTagAGroupMayCover) {
    ENTITY_CAND_LIST list = {};
#if defined(DIALOG_BUILD_EN)
    EXPECT_EQ(Extract("alarm for NE_dt_holiday", "vc_alarm_add", &list), 1);
#else
    EXPECT_EQ(Extract("alarm for NE_dt_holiday", "vc_alarm_add", &list), 0);
#endif
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.cand[0].ne_name, "dt_holiday");
    EXPECT_STREQ(list.cand[0].txt_out, "christmas");  // a whole output text is used as it is
    list = {};
    EXPECT_EQ(Extract("alarm for NE_vc_contact", "vc_alarm_add", &list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(Rules, ContactCapturesByBuild) {
    struct Case {
        const char* text;
        int count;
        const char* word;
        int end;
    } cases[] = {
        {"call john s", 1, "john", 8},
#if defined(DIALOG_BUILD_EN)
        {"call j", 0, "", 0},           // one character is no English contact
        {"llama a todos", 1, "todos", 12},  // the name filter is skipped for dialling
#else
        {"call j", 1, "j", 5},
        {"llama a todos", 0, "", 0},
#endif
    };
    for (const Case& c : cases) {
        ENTITY_CAND_LIST list = {};
        Extract(c.text, "vc_call_dial", &list);
        ASSERT_EQ(list.count, c.count) << c.text;
        if (c.count == 0) continue;
        EXPECT_STREQ(list.cand[0].txt, c.word) << c.text;
        EXPECT_EQ(list.cand[0].end, c.end) << c.text;
    }
}

TEST_F(Rules, StoppingAfterAHitDependsOnTheKey) {
    ENTITY_CAND_LIST list = {};
    const int result = Extract("mensaje a ana que diga hola", "vc_sms_write", &list);
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.cand[0].txt, "ana");
    EXPECT_STREQ(list.cand[1].ne_name, "vc_contents");
    EXPECT_STREQ(list.cand[1].txt, "hola");
#if defined(DIALOG_BUILD_EN)
    EXPECT_EQ(result, 1);
#else
    EXPECT_EQ(result, 0);  // vc_sms_write goes on through its rules
#endif
}

#if defined(DIALOG_BUILD_ES)
TEST_F(Rules, SpanishMatchFoldsAccentsAndTakesTheWordBackWithThem) {
    NluSentence& s = Sentence("reunión/NN con/IN josé/NNP");
    strcpy(s.main_action_name, "vc_schedule_add");
    EXPECT_EQ(Get_NE_CandList_By_Rule_Eng(&s, &info()), 1);
    ASSERT_EQ(info().cand.count, 1);
    EXPECT_STREQ(info().cand.cand[0].txt, "josé");
    EXPECT_EQ(info().cand.cand[0].start, 13);
    EXPECT_EQ(info().cand.cand[0].end, 17);
}
#endif

TEST_F(Rules, PathologicalPatternIsCutByTheMatchLimit) {
    ASSERT_EQ(parseNERuleFromLine(RuleArray, "slow:\t(a+)+$:\tvc_contents=1"), 0);
    ENTITY_CAND_LIST list = {};
    EXPECT_EQ(Extract((std::string(40, 'a') + " b").c_str(), "slow", &list), 0);
    EXPECT_EQ(list.count, 0);
}

}  // namespace
