// The English hooks: cancel words, yes/no answers, the task manager's remapping and the
// score of a recogniser hypothesis over an entity dictionary built from the English lines.
#include "en_fixture.h"

#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_turn.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_process.h>
#include <dialogue/qzn_db.h>
#include <dialogue/task_manager.h>

#include <filesystem>
#include <string>

namespace {

// Clears the whole record first, because callers reuse one across their cases. The space-free
// field starts as a copy and is squeezed in place, so "go ahead" is there as "goahead" while
// norm_text keeps its space.
NluSentence& Sentence(NluSentence& s, const std::string& text) {
    s = {};
    xstrncpy(s.norm_text, text.c_str(), sizeof(s.norm_text));
    xstrncpy(s.nospace_text, text.c_str(), sizeof(s.nospace_text));
    Remove_Space(s.nospace_text);
    return s;
}

// Joins the slots in list order, so a comparison with the result checks the order in which they
// were added as well as their names and texts.
std::string Slots(const SentenceInfo& s) {
    std::string out;
    for (int i = 0; i < s.ne_count; ++i) out += (out.empty() ? "" : " ") + std::string(s.ne[i].name) + "=" + s.ne[i].text;
    return out;
}

}  // namespace

// The whole text has to be a cancel phrase, in either case: "Stop" cancels but "stop now" does
// not. Empty, blank and null texts are no cancel.
TEST(Hooks, CancelWords) {
    const struct {
        const char* text;
        int cancel;
    } cases[] = {{"Stop", 1}, {"CANCEL", 1}, {"give up", 1}, {"Give Up", 1}, {"stop now", 0}, {"stop it", 0},
                 {"", 0}, {" ", 0}};
    for (const auto& c : cases) EXPECT_EQ(Check_Cancel_Text_ENG(c.text), c.cancel) << c.text;
    EXPECT_EQ(Check_Cancel_Text_ENG(nullptr), 0);
}

TEST(Hooks, YesNoAnswers) {
    const struct {
        const char* text;
        int answer;
    } cases[] = {
        {"yes", 1}, {"please don't", 0},  // the exact lists come before the patterns
        {"no thank you", 0},              // the no pattern is tried first
        {"go ahead", 1}, {"maybe", -1}, {"I DO NOT", 0}, {"sure thing", 1}, {"", -1},
    };
    // Static, so the record stays off the stack; Sentence resets it for each row.
    static NluSentence s;
    for (const auto& c : cases) EXPECT_EQ(Search_YesNo_ENG(&Sentence(s, c.text)), c.answer) << c.text;
}

class Remap : public ::testing::Test {
protected:
    // Resets the turn and returns a reference into info_, so a second call overwrites what the
    // first reference shows. Check one turn's results before starting the next. Each named slot
    // gets the text "x", and time_not_past starts at 1.
    SentenceInfo& Turn(int domain, int main_action, std::initializer_list<const char*> slots = {}) {
        info_ = {};
        SentenceInfo& s = info_.current;
        s.domain = domain;
        s.main_action = main_action;
        s.time_not_past = 1;
        for (const char* name : slots) addNEname(&s, name, "x");
        return s;
    }
    DialogInfo info_ = {};
};

TEST_F(Remap, DirectionsAndCallLogs) {
    SentenceInfo& s = Turn(3, 1089);
    EXPECT_EQ(TM_Change_MainAction_ENG(&info_), 1);
    EXPECT_EQ(s.main_action, 1082);
    EXPECT_EQ(Slots(s), "vc_in=<empty>");
    Turn(3, 1017);
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(info_.current.main_action, 1501);
    EXPECT_EQ(Slots(info_.current), "vc_apps=Call logs");
    Turn(2, 12004);
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(Slots(info_.current), "web_contents=Movie web_category=web");  // then the shared rules
}

// The return value is 1 here although nothing was remapped, so it does not tell whether the action
// changed; the domain, action and slot count are compared for that.
TEST_F(Remap, StockWithoutACompanyIsLeftAlone) {
    SentenceInfo& s = Turn(15, 14002);
    Update_Slot(&info_);
    EXPECT_EQ(TM_Change_MainAction_ENG(&info_), 1);
    EXPECT_EQ(s.domain, 15);
    EXPECT_EQ(s.main_action, 14002);
    EXPECT_EQ(s.ne_count, 0);
}

// Both conditions are needed for 1001 to become 1071: a dt_day slot and time_not_past at 2. The
// second turn has the 2 but only a dt_week_day slot, the third has dt_day but keeps the 1, and
// both stay 1001.
TEST_F(Remap, AnAlarmWithADateBecomesASchedule) {
    SentenceInfo& s = Turn(3, 1001, {"dt_day"});
    s.time_not_past = 2;
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(s.main_action, 1071);
    EXPECT_EQ(Slots(s), "dt_day=x vc_contents=Alarm vc_notify=Notify");
    EXPECT_EQ(s.tm.tm_change_action, 1);
    SentenceInfo& week = Turn(3, 1001, {"dt_week_day"});
    week.time_not_past = 2;
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(week.main_action, 1001);
    SentenceInfo& undated = Turn(3, 1001, {"dt_day"});
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(undated.main_action, 1001);
}

// With all DM_NE_MAX slots taken, the action still changes to 1082, but the count must not grow
// and the last slot must keep its name.
TEST_F(Remap, AFullSlotListTakesNoMore) {
    SentenceInfo& s = Turn(3, 1088);
    for (int i = 0; i < DM_NE_MAX; ++i) addNEname(&s, "vc_contact", "x");
    ASSERT_EQ(s.ne_count, DM_NE_MAX);
    TM_Change_MainAction_ENG(&info_);
    EXPECT_EQ(s.main_action, 1082);
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
    EXPECT_STREQ(s.ne[DM_NE_MAX - 1].name, "vc_contact");
}

// The hypothesis score over the English entity lines and the user's contacts.
class Score : public EnglishPack {
protected:
    // The order matters: the base sets root_, the entity lines must be in the root before the
    // build command reads them, and the built file must exist before the load. The contact is
    // added last, to the loaded dictionary.
    void SetUp() override {
        EnglishPack::SetUp();
        std::filesystem::create_directories(root_ + "list/en_US");
        std::filesystem::copy_file(std::string(SOURCE_DATA) + "/ne_lines_en.txt", root_ + "list/en_US/ne_lines_en.txt");
        ASSERT_EQ(testsupport::RunCommand(std::string(QZN_BUILD) + " " + root_ + " ne_lines_en.txt QZN.db"), 0);
        ASSERT_GT(DictHash_Load(), 0);
        addTxtToDictHash("john smith", "vc_contact", 3);
    }
    void TearDown() override {
        // Unloaded while the record still exists; the base TearDown then frees it.
        DictHash_UnLoad();
        EnglishPack::TearDown();
    }
    int ScoreOf(const std::string& text, int mode = 0) {
        // Set on each call, so a row run in yes/no mode does not affect the next one.
        new_nlu_info->mode = mode;
        xstrncpy(slot_, text.c_str(), sizeof(slot_));
        return NBest_Calcurate_Score_ENG(slot_);
    }
    char slot_[DM_TEXT_SIZE];
};

// The rows fix the ranking as well as the values: a whole entity gives 81, a ten-digit number 40,
// a contact inside a longer text 21 and another entity 14. "Yes" scores 18 in mode 3 and nothing
// in mode 0.
TEST_F(Score, EntitiesMakeTheScore) {
    const struct {
        int mode;
        const char* text;
        int score;
    } cases[] = {
        {3, "Yes", 18}, {3, "call paris", 0},   // yes/no mode: 18 or nothing
        {0, "Yes", 0},  {0, "", 0},
        {0, "john smith", 9 * 9},               // the whole hypothesis one entity
        {0, "call john smith", 7 * 3},          // a user's contact
        {0, "weather in paris", 7 * 2},         // any other entity
        {0, "weather tomorrow", 0},             // dates do not count
        {0, "5551234567", 4 * 10},              // a whole ten-digit number
    };
    for (const auto& c : cases) EXPECT_EQ(ScoreOf(c.text, c.mode), c.score) << c.text;
}
