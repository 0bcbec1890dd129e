// The rule layer after the support-vector classifiers: reject rules, change rules and
// the fixed bypasses.
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <gtest/gtest.h>

#include <string>

#include "classify_fixture.h"

namespace {

using Rules = Understanding;

struct Case {
    const char* text;
    int main_action;
    float domain_score;
    int result;           // of Change_Classification_Result
    int domain;           // afterwards
    int main_action_after;
    int classify_type;
};

void CheckRules(NluSentence& s, const Case& c) {
    s.domain = 4;
    xstrncpy(s.domain_name, "mobile", sizeof(s.domain_name));
    s.main_action = c.main_action;
    s.domain_score = c.domain_score;
    s.main_action_score = 0.9f;
    xstrncpy(s.tagged_text, "<ana:vc_contact>", sizeof(s.tagged_text));
    s.ne_count = 1;
    EXPECT_EQ(Change_Classification_Result(&s), c.result) << c.text;
    EXPECT_EQ(s.domain, c.domain) << c.text;
    EXPECT_STREQ(s.domain_name, DM_Get_Domain_Name(c.domain)) << c.text;
    EXPECT_EQ(s.main_action, c.main_action_after) << c.text;
    EXPECT_EQ(s.classify_type, c.classify_type) << c.text;
    if (c.domain == 1) {  // an unknown sentence keeps no entities
        EXPECT_STREQ(s.tagged_text, s.norm_text) << c.text;
        EXPECT_EQ(s.ne_count, 0) << c.text;
    } else {
        EXPECT_EQ(s.ne_count, 1) << c.text;
    }
}

TEST_F(Rules, ActionsWithoutARecordKeepTheirResult) {
    NluSentence& s = Sentence("cualquier cosa");
    CheckRules(s, {"no record", 99999, 0.1f, 0, 4, 99999, 2});
    EXPECT_EQ(Get_Action_Id(99999), -1);
}

#if defined(DIALOG_BUILD_ES)
TEST_F(Rules, SpanishRecordsRejectKeepOrChange) {
    const Case cases[] = {
        // an exception word beats an accept word; "llamada" then makes the call rule match
        {"borrar la llamada de la canción", 1016, 0.9f, 1, 4, 1011, 3},
        {"borrar la llamada", 1016, 0.9f, 0, 4, 1016, 2},
        // rejected and no change rule: unknown, main action left as it was
        {"hola amigo", 1016, 0.9f, 0, 1, 1016, 0},
        {"pausar la canción", 13004, 0.9f, 0, 4, 13004, 2},
        {"pausar la ruta de la canción", 13004, 0.9f, 1, 14, 13003, 3},
        {"busca en google", 12001, 0.1f, 0, 4, 12001, 2},
        // a search or news request needs no engine name; other words still reject
        {"dime las noticias", 12001, 0.9f, 0, 4, 12001, 2},
        {"búscame vuelos a lima", 12001, 0.9f, 0, 4, 12001, 2},
        {"qué pasa en el mundo", 12001, 0.9f, 0, 4, 12001, 2},
        {"pon una alarma", 12001, 0.9f, 0, 1, 12001, 0},
        // id 0 finds the first unused record, whose four lists are empty: the domain score
        // decides, exactly 0.6 rejects
        {"algo", 0, 0.6f, 0, 1, 0, 0},
        {"algo", 0, 0.61f, 0, 4, 0, 2},
        {"algo", 0, 0.7f, 0, 4, 0, 2},
        // the remote's verbs alone do not keep its action; a change rule may take the turn
        {"mira la foto", 24005, 0.9f, 1, 21, 19002, 3},
        {"sube todo", 24005, 0.9f, 0, 1, 24005, 0},
        {"sube el volumen de la tele", 24005, 0.9f, 0, 4, 24005, 2},
    };
    for (const Case& c : cases) {
        NluSentence& s = Sentence(c.text);
        CheckRules(s, c);
    }
    EXPECT_EQ(Get_Action_Id(24005), 0);
    EXPECT_EQ(Get_Action_Id(1014), 74);
    EXPECT_EQ(Get_Action_Id(0), 75);
}
#endif

TEST_F(Rules, BypassesCompareTheFloatScoresWithDoubleConstants) {
    const struct {
        int domain, main_action;
        float score;
        int domain_after;
    } cases[] = {
        {4, 1001, 0.2f, 4},    // the float nearest 0.2 lies above 0.2
        {4, 1001, 0.19f, 1},
        {30, 1001, 0.9f, 1},   // the float nearest 0.9 lies below 0.9
        {30, 1001, 0.91f, 30},
        {4, 16001, 0.99f, 1},  // help and battery go to the application
        {4, 1201, 0.99f, 1},
    };
    for (const auto& c : cases) {
        NluSentence& s = Sentence("texto");
        s.domain = c.domain;
        s.main_action = c.main_action;
        s.main_action_score = c.score;
        s.ne_count = 1;
        Domain_Bypass(&s);
        EXPECT_EQ(s.domain, c.domain_after) << c.domain << " " << c.main_action << " " << c.score;
        // Domain 30 falls to unknown after the entity reset and keeps its texts.
        EXPECT_EQ(s.ne_count, c.domain_after == 1 && c.domain != 30 ? 0 : 1);
    }
}

TEST(RuleWords, EndWordAndActionBypass) {
    EXPECT_EQ(Check_EndWord_Matching("ponlaalarma", "alarma"), 1);
    EXPECT_EQ(Check_EndWord_Matching("alarmapon", "alarma"), 0);
    EXPECT_EQ(Check_EndWord_Matching("ma", "alarma"), 0);
    NluSentence s = {};
    s.main_action = 1023;
    Main_Action_Bypass(&s);
    EXPECT_EQ(s.main_action, 1024);
    EXPECT_STREQ(s.main_action_name, "vc_contact_search");
    s.main_action = 1011;
    Main_Action_Bypass(&s);
    EXPECT_EQ(s.main_action, 1011);
}

}  // namespace
