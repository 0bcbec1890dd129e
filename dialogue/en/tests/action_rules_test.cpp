// The English action rules as the core's classification check reads them.
#include <gtest/gtest.h>

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_records.h>

#include <string>

namespace {

struct Case {
    const char* text;    // space-free normalised text
    const char* tagged;  // tagged text with its entities
    int main_action;
    float score;
    int kept;            // Reject_Rule's answer
};

NluSentence& Sentence(const Case& c) {
    static NluSentence s;
    s = {};
    xstrncpy(s.nospace_text, c.text, sizeof(s.nospace_text));
    xstrncpy(s.tagged_text, c.tagged, sizeof(s.tagged_text));
    s.domain_score = c.score;
    s.main_action = c.main_action;
    return s;
}

}  // namespace

TEST(ActionRules, RulesConfirmOrRefuse) {
    const Case cases[] = {
        {"setanalarm", "set an alarm", 1001, 0.1f, 1},                        // "alarm" alone
        {"remindmeat<7:tm_hour>", "remind me at <7:tm_hour>", 1001, 0.1f, 1}, // subject and trigger
        {"remindme", "remind me", 1001, 0.9f, 0},                             // a trigger alone
        {"icannotwakeup", "i cannot wake up", 1001, 0.9f, 0},                 // exclusion first
        {"redialmissedcall", "redial missed call", 1014, 0.9f, 0},
        {"redial", "redial", 1014, 0.1f, 1},
        {"callbackthelastnumber", "call back the last number", 1014, 0.1f, 1},
        {"turntelevisionon", "turn television on", 24001, 0.1f, 1},
        {"tvmonitor", "tv monitor", 24001, 0.1f, 1},                          // "on" in "monitor"
        {"stopthetimer", "stop the timer", 1092, 0.1f, 1},
        {"theaircon", "the aircon", 25003, 0.1f, 1},
        // all lists empty: the score decides, exactly 0.6 refuses
        {"deletecalls", "delete calls", 1012, 0.6f, 0},
        {"deletecalls", "delete calls", 1012, 0.61f, 1},
        {"anything", "anything", 0, 0.7f, 1},
    };
    for (const Case& c : cases) {
        const int index = Get_Action_Id(c.main_action);
        ASSERT_GE(index, 0) << c.main_action;
        EXPECT_EQ(Reject_Rule(index, &Sentence(c)), c.kept) << c.text;
    }
}

TEST(ActionRules, TableKeys) {
    EXPECT_EQ(Get_Action_Id(26001), 0);
    EXPECT_EQ(Get_Action_Id(1015), 27);  // the first of its two rules
    EXPECT_EQ(Get_Action_Id(1011), 77);
    EXPECT_EQ(Get_Action_Id(0), 78);     // the first unused rule
    EXPECT_EQ(Get_Action_Id(6001), -1);  // no rule: kept without a test
}

TEST(ActionRules, UnconfirmedBecomesUnknown) {
    NluSentence& s = Sentence({"remindme", "remind me", 1001, 0.9f, 0});
    EXPECT_EQ(Change_Main_Action(&s), 0);
    EXPECT_EQ(s.domain, 1);
    Case kept = {"local", "local", 6001, 0.1f, 1};
    NluSentence& local = Sentence(kept);
    local.domain = 9;
    Change_Classification_Result(&local);
    EXPECT_EQ(local.classify_type, 2);
}

// A rule word past the first hundred bytes of the text is still found.
TEST(ActionRules, LongTextsAreSearchedWhole) {
    std::string text(150, 'x');
    text += "alarm";
    const Case c = {text.c_str(), text.c_str(), 1001, 0.1f, 1};
    EXPECT_EQ(Reject_Rule(Get_Action_Id(1001), &Sentence(c)), 1);
}
