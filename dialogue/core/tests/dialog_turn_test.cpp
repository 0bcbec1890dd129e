// The discourse step, carried entities, the next mode and the application's entity
// edits, on a dialogue state without an understanding core.
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_turn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(DIALOG_BUILD_EN)
const char kCancel[] = "cancel";
#else
// Only the utterance test uses this text, where it must be recognised as a cancel so that the edit
// is refused.
const char kCancel[] = "No lo haga";
#endif

// The slot is cleared before it is filled, so nothing of an earlier entity remains, and text and
// annotation start out equal. ne_count is not checked against DM_NE_MAX; callers must stay within
// it.
void Add(SentenceInfo& s, const char* name, const char* text = "x") {
    NeItem& item = s.ne[s.ne_count++];
    item = {};
    std::strcpy(item.name, name);
    std::strcpy(item.text, text);
    std::strcpy(item.annotation, text);
}

// Keeps the list order, so a comparison also checks where carried entities were placed.
std::vector<std::string> Names(const SentenceInfo& s) {
    std::vector<std::string> names;
    for (int i = 0; i < s.ne_count; ++i) names.push_back(s.ne[i].name);
    return names;
}

// Builds the expected slot string, one character per position: Slots({0, 2}) starts with "101" and
// is zero from there on. Positions must be below DM_SLOT_POSITIONS.
std::string Slots(std::vector<int> positions) {
    std::string slots(DM_SLOT_POSITIONS, '0');
    for (int p : positions) slots[p] = '1';
    return slots;
}

// Tests set up previous and current by hand and call DM_Discourse_Manage, which changes current in
// place. The mode decides beforehand how the two turns are related.
class DialogTurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
        // A conversation under way, so that the discourse step compares two turns.
        info_->dialog_count = 1;
    }
    void TearDown() override { DM_Memory_Free(); }

    DialogInfo* info_ = nullptr;
};

TEST_F(DialogTurnTest, FirstTurnStartsTheConversation) {
    // With no conversation yet there is no turn to compare with, and the step returns 0; the later
    // turns tested below return 1.
    info_->dialog_count = 0;
    info_->current.domain = 12;
    Add(info_->current, "tm_hour");
    EXPECT_EQ(DM_Discourse_Manage(info_), 0);
    EXPECT_EQ(info_->current.domain, 1) << "a common request alone is unknown";
    EXPECT_EQ(info_->sentence_count, 1);
    // A single tm_hour marks two positions, 0 and 1.
    EXPECT_EQ(std::string(info_->current.slot), Slots({0, 1}));
}

TEST_F(DialogTurnTest, AnswerToAQuestionContinuesThePreviousTurn) {
    // Mode 1 says that the system asked something, so the turn is an answer whatever its own
    // domain says: 1 and 9001 give way to 4 and 1071, and the task fields come along.
    info_->mode = 1;
    SentenceInfo& previous = info_->previous;
    previous.domain = 4;
    previous.main_action = 1071;
    previous.tm.tm_change_action = 3;
    previous.tm.tm_error = 21;
    Add(previous, "dt_day");
    Add(previous, "tm_hour");
    Add(previous, "vc_contents", "comprar pan");
    Add(previous, "sns_engine");
    SentenceInfo& current = info_->current;
    current.domain = 1;
    current.main_action = 9001;
    Add(current, "dt_month");
    Add(current, "tm_minute");
    Add(current, "lc_city");

    EXPECT_EQ(DM_Discourse_Manage(info_), 1);
    EXPECT_EQ(info_->successive, 1);
    EXPECT_EQ(info_->sentence_count, 1);
    EXPECT_EQ((std::vector<int>{current.domain, current.main_action, current.tm.tm_change_action, current.tm.tm_error}),
              (std::vector<int>{4, 1071, 3, 21}));
    // A new date replaces the old one; a new minute does not replace the hour; an
    // entity without a slot is not carried when the turn has one of its own (lc_city
    // has slot 2, so sns_engine finds no own entity without a slot and is carried).
    EXPECT_EQ(Names(current), (std::vector<std::string>{"dt_month", "tm_minute", "lc_city", "tm_hour", "vc_contents",
                                                        "sns_engine"}));
    // slot_temp describes the turn's own three entities, before anything is carried.
    EXPECT_EQ(std::string(current.slot_temp), Slots({0, 1, 2}));
    // slot describes the turn after carrying. Only vc_contents adds a position, 23: the hour's
    // positions are already marked, and sns_engine has none.
    EXPECT_EQ(std::string(current.slot), Slots({0, 1, 2, 23}));
}

TEST_F(DialogTurnTest, QuestionAnswerCarryOverDependsOnTheAction) {
    struct Case {
        int main_action;
        const char* kept;
        const char* own;
        bool carried;
    };
    // The kept entity is dropped when the turn's own one answers the same thing. The pair
    // vc_contact and vc_number counts as such for 1011 and 1022 but not for 1001. A route may hold
    // two locations, so equal names do not replace each other there.
    const std::vector<Case> cases = {
        {1011, "vc_contact", "vc_number", false},   // dial: a number answers the contact question
        {1022, "vc_contact", "vc_number", false},
        {1001, "vc_contact", "vc_number", true},
        {1011, "vc_number", "vc_number", false},
        {4001, "vc_location", "vc_location", true},  // a route keeps both ends
        {4001, "dt_day", "dt_month", false},         // but two dates still replace
        {1001, "sns_engine", "web_category", false}, // both without a slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.main_action) + " " + c.kept + " / " + c.own);
        info_->mode = 1;
        // Add appends, so both records are cleared, or entities of earlier cases would be counted
        // too.
        info_->previous = {};
        info_->current = {};
        info_->previous.main_action = c.main_action;
        Add(info_->previous, c.kept);
        Add(info_->current, c.own);
        ASSERT_EQ(DM_Discourse_Manage(info_), 1);
        EXPECT_EQ(info_->current.ne_count, c.carried ? 2 : 1);
    }
}

// In mode 0 no question links the turns, so utterance and entities decide whether weather goes on.
// A successive turn may inherit the day and the city; otherwise nothing is carried and a new
// dialogue is counted.
TEST_F(DialogTurnTest, WeatherFollowUpIsSuccessiveByRule) {
    struct Case {
        const char* what;
        const char* utterance;
        std::vector<std::pair<const char*, const char*>> own;
        bool successive;
        std::vector<std::string> names;
    };
    // A new city drops the old one and keeps dt_day, unless the utterance also has the bytes of
    // the second row. Repeating madrid carries no day either. A temperature alone takes both day
    // and city, in the order of the previous turn, while humidity alone starts a new dialogue with
    // only its own entity.
    const std::vector<Case> cases = {
        {"another city, same day", "y en sevilla", {{"lc_city", "sevilla"}}, true, {"lc_city", "dt_day"}},
        {"another city, now", "y en sevilla \xC1\xF6\xB1\xDD", {{"lc_city", "sevilla"}}, true, {"lc_city"}},
        {"the same city again", "y en madrid", {{"lc_city", "madrid"}}, true, {"lc_city"}},
        {"a temperature only", "y la temperatura", {{"wt_temperature", "x"}}, true,
         {"wt_temperature", "dt_day", "lc_city"}},
        {"humidity only: no rule", "y la humedad", {{"wt_humidity", "x"}}, false, {"wt_humidity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->mode = 0;
        info_->previous = {};
        info_->current = {};
        info_->previous.domain = 5;
        info_->previous.main_action = 5001;
        Add(info_->previous, "dt_day", "mañana");
        Add(info_->previous, "lc_city", "madrid");
        // Add does not touch the slot strings, so those of the previous turn are written here: 0
        // for the day and 2 for the city.
        std::strcpy(info_->previous.slot_temp, Slots({0, 2}).c_str());
        info_->current.domain = 5;
        info_->current.main_action = 5001;
        std::strcpy(info_->current.user_utterence, c.utterance);
        for (const auto& [name, text] : c.own) Add(info_->current, name, text);
        // Read before the call, because the counter keeps growing from case to case.
        const int dialogs = info_->dialog_count;

        // The step returns 1 in both outcomes, so successive is the field to look at, not the
        // result.
        EXPECT_EQ(DM_Discourse_Manage(info_), 1);
        EXPECT_EQ(info_->successive, c.successive ? 1 : 0);
        EXPECT_EQ(info_->dialog_count, c.successive ? dialogs : dialogs + 1);
        EXPECT_EQ(Names(info_->current), c.names);
    }
}

TEST_F(DialogTurnTest, CommonRequestStaysInAWeatherDialogue) {
    // Domain 12 takes over domain 5 only from a weather turn. After domain 4 it becomes 1, even
    // though main_action is 5001 in both runs.
    for (const int previous_domain : {5, 4}) {
        info_->mode = 0;
        info_->previous = {};
        info_->current = {};
        info_->previous.domain = previous_domain;
        info_->previous.main_action = 5001;
        info_->current.domain = 12;
        DM_Discourse_Manage(info_);
        EXPECT_EQ(info_->current.domain, previous_domain == 5 ? 5 : 1);
    }
}

TEST_F(DialogTurnTest, ReplyWhileReadingMessagesIsAMobileRequest) {
    // In mode 4 the turn gets its domain from the context but keeps its own main action, unlike
    // mode 1, which replaces both.
    info_->mode = 4;
    info_->previous.domain = 4;
    info_->current.domain = 1;
    info_->current.main_action = 1084;
    EXPECT_EQ(DM_Discourse_Manage(info_), 1);
    EXPECT_EQ(info_->current.domain, 4);
    EXPECT_EQ(info_->current.main_action, 1084) << "not an answer: the action stays";
}

TEST_F(DialogTurnTest, ChosenSnsEngineBecomesAnEntity) {
#if defined(DIALOG_BUILD_KO)
    // The entry that stands for all engines has a different text in each build, and the step
    // recognises it by that text.
    const char* all = "\xB8\xF0\xB5\xCE";
#else
    const char* all = "Both";
#endif
    struct Case {
        int index;
        std::vector<std::string> texts;
    };
    // The index counts from 0. Index 1 adds twitter; index 2 is the entry for all, which adds the
    // other two and not itself. Index 3 equals select_count and -1 is no choice, so neither may
    // add an entity or read outside the list.
    for (const Case& c : {Case{1, {"twitter"}}, Case{2, {"facebook", "twitter"}}, Case{3, {}}, Case{-1, {}}}) {
        SCOPED_TRACE(c.index);
        info_->mode = 2;
        info_->previous = {};
        info_->current = {};
        info_->previous.main_action = 22001;
        SentenceInfo& current = info_->current;
        current.select_type = 9;
        current.select_count = 3;
        std::strcpy(current.select[0].text, "facebook");
        std::strcpy(current.select[1].text, "twitter");
        std::strcpy(current.select[2].text, all);
        current.select_index = c.index;
        DM_Discourse_Manage(info_);
        std::vector<std::string> texts;
        for (int i = 0; i < current.ne_count; ++i) {
            EXPECT_STREQ(current.ne[i].name, "sns_engine");
            texts.push_back(current.ne[i].text);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(DialogTurnTest, CarryingStopsAtAFullList) {
    info_->mode = 1;
    // The previous turn is full and the new one brings 20 of its own. No contact is replaced by an
    // hour, so only DM_NE_MAX - 20 of them find room and the rest are left out.
    for (int i = 0; i < DM_NE_MAX; ++i) Add(info_->previous, "vc_contact");
    for (int i = 0; i < 20; ++i) Add(info_->current, "tm_hour");
    EXPECT_EQ(DM_Discourse_Manage(info_), 1);
    EXPECT_EQ(info_->current.ne_count, DM_NE_MAX);
}

TEST_F(DialogTurnTest, NextModeFollowsTheSystemAction) {
    const std::vector<std::pair<int, int>> cases = {{2, 1}, {3, 2}, {4, 3}, {8, 4}, {5, 0}, {7, 0}, {0, 0}};
    for (const auto& [action, mode] : cases) {
        // Starting from mode 3 proves that 0 is really written for actions without a follow-up,
        // such as 5 and 7.
        info_->mode = 3;
        info_->current.system_action = action;
        EXPECT_EQ(DM_Set_Next_Mode(info_), 1);
        EXPECT_EQ(info_->mode, mode) << "system action " << action;
    }
}

TEST_F(DialogTurnTest, EntityEditsKeepOrderAndSlots) {
    SentenceInfo& current = info_->current;
    EXPECT_EQ(DM_Add_NE("vc_contact", "Juan Pérez", 12), 0);
    EXPECT_EQ(DM_Add_NE("vc_contents", "hola", 0), 0);
    // Adding does not look for an existing name: a second vc_contact is appended, and both share
    // position 21.
    EXPECT_EQ(DM_Add_NE("vc_contact", "Ana", 12), 0);
    EXPECT_STREQ(current.ne[0].text, "Juan Pérez") << "an added entity keeps its text";
    EXPECT_EQ(current.ne[0].attr, 12);
    EXPECT_EQ(std::string(current.slot), Slots({21, 23}));

    // Changing works on an entity that exists, trims and lower-cases the new text, and copies it
    // to the annotation. A name that is not in the list gives -1.
    EXPECT_EQ(DM_Change_NE("vc_contents", "  Hola  ", 3), 0);
    EXPECT_STREQ(current.ne[1].text, "hola") << "a changed entity is normalised";
    EXPECT_STREQ(current.ne[1].annotation, "hola");
    EXPECT_EQ(current.ne[1].attr, 3);
    EXPECT_EQ(DM_Change_NE("vc_number", "555", 0), -1);

    // One call removes both contacts, closes the gap and frees position 21.
    EXPECT_EQ(DM_Delete_NE("vc_contact"), 0);
    EXPECT_EQ(Names(current), (std::vector<std::string>{"vc_contents"}));
    EXPECT_EQ(std::string(current.slot), Slots({23}));

    while (current.ne_count < DM_NE_MAX) ASSERT_EQ(DM_Add_NE("tm_hour", "9", 0), 0);
    // A full list refuses the entity and keeps its count, so callers have to look at the result.
    EXPECT_EQ(DM_Add_NE("vc_number", "555", 0), -1);
    EXPECT_EQ(current.ne_count, DM_NE_MAX);

    EXPECT_EQ(DM_Reset_NE(), 0);
    EXPECT_EQ(current.ne_count, 0);
    EXPECT_EQ(std::string(current.slot), Slots({}));
}

TEST_F(DialogTurnTest, UserUtteranceTakesTheEditedEntity) {
    struct Case {
        const char* what;
        const char* utterance;
        const char* pattern;
        const char* name;
        std::string text;
        int result;
        std::string expected;
    };
    const std::string long_contact(481, 'j');  // the pattern adds 17 bytes
    // The utterance is rebuilt from the pattern: a bracketed piece whose name matches takes the
    // new text, and another piece leaves its bare name, as in "llama a vc_contact". ALL ignores
    // the pattern and replaces everything. Each row with -1 expects the old utterance unchanged.
    const std::vector<Case> cases = {
        {"contact", "llama a juan", "llama a <vc_contact>", "vc_contact", "Juan Pérez", 0, "llama a Juan Pérez"},
        {"number between words", "llama al 55 ya", "llama al <vc_number> ya", "vc_number", "5551234", 0,
         "llama al 5551234 ya"},
        {"another entity's piece stays", "llama a juan", "llama a <vc_contact>", "vc_number", "555", 0,
         "llama a vc_contact"},
        {"whole utterance", "llama a juan", "llama a <vc_contact>", "ALL", "llama a ana", 0, "llama a ana"},
        {"no piece", "llama", "<>", "vc_contact", "ana", 0, "llama"},
        {"other name", "llama a juan", "llama a <vc_contact>", "vc_apps", "ana", -1, "llama a juan"},
        {"empty name", "llama a juan", "llama a <vc_contact>", "", "ana", -1, "llama a juan"},
        {"empty text", "llama a juan", "llama a <vc_contact>", "vc_contact", "", -1, "llama a juan"},
        {"cancel utterance", kCancel, "<vc_contact>", "vc_contact", "ana", -1, kCancel},
        {"500 bytes", "llama a juan", "llama a juan y a <vc_contact>", "vc_contact", long_contact + "12", -1,
         "llama a juan"},
        {"499 bytes", "llama a juan", "llama a juan y a <vc_contact>", "vc_contact", long_contact + "1", 0,
         "llama a juan y a " + long_contact + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful edit overwrites the utterance, so text and pattern are set again for each
        // case.
        std::strcpy(info_->current.user_utterence, c.utterance);
        std::strcpy(info_->current.ne_pattern, c.pattern);
        EXPECT_EQ(DM_Change_UserUtterance(c.name, c.text.c_str()), c.result);
        EXPECT_EQ(std::string(info_->current.user_utterence), c.expected);
    }
    EXPECT_EQ(DM_Change_UserUtterance(nullptr, "ana"), -1);
    EXPECT_EQ(DM_Change_UserUtterance("vc_contact", nullptr), -1);
}

#if defined(DIALOG_BUILD_ES)
TEST(CancelWordsTest, SpacesAreDroppedAndCapitalsFolded) {
    // The whole text has to be a cancel phrase: "no gracias" and "pare." are refused. A trailing
    // space does no harm, but two spaces between the words do. Empty text and a lone space are no
    // cancel.
    const std::vector<std::pair<const char*, int>> cases = {
        {"No lo haga", 1}, {"no gracias", 0}, {"PARAR", 1},   {"cancelar", 1}, {"noo", 1},
        {"no  lo haga", 0}, {"", 0},        {" ", 0},       {"para ", 1},    {"pare.", 0},
        {"No Lo Haga", 1},  {"NO LO HAGA", 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Check_Cancel_Text_ES(text), expected) << '"' << text << '"';
    // A null pointer counts as no cancel word, so callers may pass one.
    EXPECT_EQ(Check_Cancel_Text_ES(nullptr), 0);
}
#endif

}  // namespace
