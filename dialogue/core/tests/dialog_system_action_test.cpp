// The system's next action per domain and main action, from the slots and the
// application's search results, and the cancel of a dialogue that repeats itself.
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/name_tables.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(DIALOG_BUILD_EN)
// CancelWordsEndAnAnswer uses this as the whole utterance, so it has to be a word that this build
// accepts as a cancel.
const char kCancel[] = "cancel";
#else
const char kCancel[] = "cancelar";
#endif

// Calls DM_Set_System_Action directly, without the steps that come before it in a turn. The
// helpers therefore have to leave the current turn, its slots and the search result as those steps
// would.
class SystemActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
        info_->dialConfirm = 1;
    }
    void TearDown() override { DM_Memory_Free(); }

    // A new turn of the domain and main action with entities of the given names.
    SentenceInfo& Turn(int domain, int main_action, std::vector<const char*> names = {}) {
        SentenceInfo& s = info_->current;
        s = {};
        s.domain = domain;
        s.main_action = main_action;
        for (const char* name : names) {
            NeItem& item = s.ne[s.ne_count++];
            std::strcpy(item.name, name);
            std::strcpy(item.text, "x");
        }
        // The slots are derived from the entities, so they are rebuilt once all names are in.
        // Without this the decision would see an empty turn.
        Update_Slot(info_);
        return s;
    }

    // A count of -1 stands for a failed search and fills no names; the second loop condition keeps
    // a large count inside the array.
    void Search(int count, int type) {
        SearchResult& r = info_->search_result;
        r = {};
        r.count = count;
        r.type = type;
        for (int i = 0; i < count && i < DM_SEARCH_MAX; ++i) std::snprintf(r.names[i], DM_NAME_SIZE, "Juan %d", i);
    }

    static std::vector<int> Questions(const SentenceInfo& s) {
        return std::vector<int>(s.question, s.question + s.question_count);
    }

    DialogInfo* info_ = nullptr;
};

TEST_F(SystemActionTest, CallingAContactConfirmsListsOrRuns) {
    // n and t are the count and type of the search result. previous_action is the system action of
    // the turn before, where 3 means that a list was offered.
    struct Case {
        const char* what;
        std::vector<const char*> names;
        int n, t, dial_confirm, previous_action;
        int action;
        std::vector<int> questions;
        int select_count, select_type;
    };
    // With one result of type 2, dialConfirm chooses between dialling (5) and confirming (4), but
    // a number just picked from a list is dialled without a second confirmation. Type 8 is
    // confirmed even with dialConfirm 0. No entity and no result both ask questions 6 and 8,
    // whereas a failed search, -1, goes to confirmation.
    const std::vector<Case> cases = {
        {"three namesakes", {"vc_contact"}, 3, 8, 1, 0, 3, {}, 3, 1},
        {"one number, no confirmation", {"vc_contact"}, 1, 2, 0, 0, 5, {}, 0, 0},
        {"one number, confirmed", {"vc_contact"}, 1, 2, 1, 0, 4, {}, 0, 0},
        {"one number chosen from the list", {"vc_contact"}, 1, 2, 1, 3, 5, {}, 0, 0},
        {"one contact of type 8", {"vc_number"}, 1, 8, 0, 0, 4, {}, 0, 0},
        {"nobody named", {}, 2, 2, 0, 0, 2, {6, 8}, 0, 0},
        {"nobody found", {"vc_contact"}, 0, 2, 0, 0, 2, {6, 8}, 0, 0},
        {"search failed", {"vc_contact"}, -1, 2, 0, 0, 4, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->mode = 0;
        info_->dialConfirm = c.dial_confirm;
        info_->previous.system_action = c.previous_action;
        // In all rows the previous turn was a call too, so the row with previous action 3 reads as
        // a choice made within the same request.
        info_->previous.main_action = 1011;
        SentenceInfo& s = Turn(4, 1011, c.names);
        Search(c.n, c.t);
        EXPECT_EQ(DM_Set_System_Action(info_), 1);
        EXPECT_EQ(s.system_action, c.action);
        EXPECT_EQ(Questions(s), c.questions);
        EXPECT_EQ(s.select_count, c.select_count);
        if (c.select_count > 0) {
            EXPECT_EQ(s.select_type, c.select_type);
            // Index 2 exists because the only row that expects a list expects three entries.
            EXPECT_STREQ(s.select[2].text, "Juan 2");
        }
    }
}

TEST_F(SystemActionTest, DecidersByDomainAndMainAction) {
    struct Case {
        const char* what;
        int domain, main_action;
        std::vector<const char*> names;
        int n, t;
        int action;
        std::vector<int> questions;
    };
    // The order of the questions counts, since the vectors are compared as they stand: an alarm
    // without time asks 2 and then 1. The action numbers are 1 report, 2 ask, 3 list, 4 confirm, 5
    // run and 8 read messages. A message to one contact asks for the contents (9), with contents
    // it goes to confirmation, and with two contacts found it lists them first.
    const std::vector<Case> cases = {
        {"message to one contact, no contents", 4, 1083, {"vc_contact"}, 1, 2, 2, {9}},
        {"message with contents", 4, 1083, {"vc_contact", "vc_contents"}, 1, 2, 4, {}},
        {"message to several", 4, 1083, {"vc_contact"}, 2, 2, 3, {}},
        {"alarm without time", 4, 1001, {}, 0, 0, 2, {2, 1}},
        {"alarm search failed", 4, 1001, {"tm_hour"}, -1, 5, 1, {}},
        {"e-mail search failed", 4, 1702, {"vc_contact"}, -1, 0, 1, {}},
        {"e-mail without subject", 4, 1702, {"vc_contact"}, 1, 0, 2, {14}},
        {"e-mail to nobody", 4, 1702, {}, 1, 0, 2, {6, 13}},
        {"contact add without number", 4, 1021, {"vc_contact"}, 0, 0, 2, {8}},
        {"messages read", 4, 1082, {}, 3, 4, 8, {}},
        {"no messages", 4, 1082, {}, 0, 4, 1, {}},
        {"sent messages", 4, 1082, {"vc_out"}, 3, 4, 1, {}},
        {"app without name", 4, 1501, {}, 1, 0, 2, {10}},
        {"world clock without city", 4, 1101, {}, 0, 0, 2, {3}},
        {"setting without device", 4, 1301, {}, 0, 0, 1, {}},
        {"timer", 4, 1091, {}, 0, 0, 5, {}},
        {"web search category web", 2, 12001, {"web_category"}, 0, 0, 2, {12}},
        {"route without destination", 13, 4001, {"lc_poi"}, 0, 0, 2, {5}},
        {"music not found", 14, 13001, {"music_title"}, 0, 10, 1, {}},
        {"music", 14, 13001, {"music_title"}, 2, 10, 5, {}},
        {"stock without name", 15, 14002, {}, 0, 0, 2, {11}},
        {"weather", 5, 5001, {"lc_city"}, 0, 13, 1, {}},
        {"domain without decider", 7, 0, {}, 0, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->mode = 0;
        SentenceInfo& s = Turn(c.domain, c.main_action, c.names);
        // Turn gives every entity the text "x", but this row depends on the category's text, so it
        // is replaced before the decision.
        if (c.main_action == 12001) std::strcpy(s.ne[0].text, "web");
        Search(c.n, c.t);
        DM_Set_System_Action(info_);
        EXPECT_EQ(s.system_action, c.action);
        EXPECT_EQ(Questions(s), c.questions);
    }
}

// The same lc_poi leads to question 5 in the table above; attribute 3 marks it as the destination
// and the route runs. It is set after Turn has built the slots and still takes effect.
TEST_F(SystemActionTest, RouteWithADestinationRuns) {
    SentenceInfo& s = Turn(13, 4001, {"lc_poi"});
    s.ne[0].attr = 3;  // "to"
    DM_Set_System_Action(info_);
    EXPECT_EQ(s.system_action, 5);
    EXPECT_EQ(s.question_count, 0);
}

TEST_F(SystemActionTest, ListsOfEnginesAndActions) {
    SentenceInfo& s = Turn(24, 22001, {});
    DM_Set_System_Action(info_);
    EXPECT_EQ(s.system_action, 3);
    EXPECT_EQ(s.select_type, 9);
    ASSERT_GE(s.select_count, 1);
    // The first entry stands for all engines together, so the list is never empty.
    EXPECT_STREQ(s.select[0].text, DIALOG_ALL_SNS_ENGINES);

    // Turn clears and returns the same record, so s and multi are one object and the checks on s
    // have to come before this line.
    SentenceInfo& multi = Turn(20, 0, {});
    multi.ambiguity = 1;
    multi.action_candidate_count = 2;
    multi.action_candidate[0].main_action = 1011;
    multi.action_candidate[1].main_action = 1083;
    DM_Set_System_Action(info_);
    EXPECT_EQ(multi.system_action, 3);
    EXPECT_EQ(multi.select_type, 7);
    ASSERT_EQ(multi.select_count, 2);
    // Each candidate becomes a list entry: the description of its main action is the text to show,
    // and the icon name goes into name.
    EXPECT_STREQ(multi.select[1].text, DM_Get_MainAction_Description(1083));
    EXPECT_STREQ(multi.select[1].name, DM_Get_Icon_Name(1083));
}

TEST_F(SystemActionTest, TaskErrorAndConfirmMode) {
    SentenceInfo& s = Turn(4, 1011, {"vc_contact"});
    s.tm.tm_error = 21;
    // Three namesakes would normally give a list (3), so the expected 1 proves that the task error
    // is looked at first.
    Search(3, 8);
    DM_Set_System_Action(info_);
    EXPECT_EQ(s.system_action, 1) << "an error is only reported";

    info_->mode = 3;
    // The new turn clears tm and with it the error, while the three search results remain. Action
    // 4 therefore comes from the mode and not from the search.
    SentenceInfo& confirm = Turn(4, 1011, {"vc_contact"});
    DM_Set_System_Action(info_);
    EXPECT_EQ(confirm.system_action, 4) << "no decider in confirm mode";
    // A cancel that is already set survives confirm mode, but the list and the entities are
    // emptied. The return value is still 1, unlike a cancel decided inside the call, which returns
    // 0.
    confirm.system_action = 7;
    confirm.select_count = 2;
    EXPECT_EQ(DM_Set_System_Action(info_), 1);
    EXPECT_EQ((std::vector<int>{confirm.system_action, confirm.select_count, confirm.ne_count}),
              (std::vector<int>{7, 0, 0}));
}

TEST_F(SystemActionTest, SameQuestionAThirdTimeCancels) {
    // The state is that of an answer to question 9. That earlier question is the first asking, the
    // two turns of the loop are the second and third, and same_question_count goes from 0 to 1 to
    // 2, where the dialogue is cancelled.
    info_->mode = 1;
    info_->successive = 1;
    info_->previous.question_count = 1;
    info_->previous.question[0] = 9;
    const std::vector<int> results = {1, 0};
    for (size_t turn = 0; turn < results.size(); ++turn) {
        SentenceInfo& s = Turn(4, 1083, {"vc_contact"});
        Search(1, 2);
        EXPECT_EQ(DM_Set_System_Action(info_), results[turn]) << "turn " << turn;
        if (results[turn] == 1) {
            EXPECT_EQ(Questions(s), (std::vector<int>{9}));
        }
    }
    const SentenceInfo& s = info_->current;
    EXPECT_EQ(info_->same_question_count, 2);
    // The cancel replaces the turn: only action 7 is left, with no question, list, entity or
    // ambiguity that a later step could act on.
    EXPECT_EQ((std::vector<int>{s.system_action, s.question_count, s.select_count, s.ne_count, s.ambiguity}),
              (std::vector<int>{7, 0, 0, 0, 0}));

    // Another question starts the count again.
    info_->same_question_count = 1;
    Turn(4, 1083, {"vc_contents"});
    Search(0, 2);
    EXPECT_EQ(DM_Set_System_Action(info_), 1);
    EXPECT_EQ(info_->same_question_count, 0);
}

TEST_F(SystemActionTest, CancelWordsEndAnAnswer) {
    struct Case {
        int mode, previous_ambiguity, result;
    };
    // A result of 0 means cancelled. The word counts while a question (1), a list (2) or message
    // reading (4) is open, or when the previous turn was ambiguous. In mode 0 without ambiguity,
    // and in mode 3, it is handled as an ordinary turn.
    for (const Case c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{4, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{3, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.previous_ambiguity));
        info_->mode = c.mode;
        info_->successive = 0;
        info_->previous.ambiguity = c.previous_ambiguity;
        SentenceInfo& s = Turn(1, 0, {});
        std::strcpy(s.user_utterence, kCancel);
        EXPECT_EQ(DM_Set_System_Action(info_), c.result);
    }
}

TEST_F(SystemActionTest, AFourthQuestionIsDropped) {
    // Set_Question needs only a turn record, not the dialogue state. It returns 1 when the
    // question was stored and 0 when the list is full, and it also sets action 2, so callers need
    // not do so.
    SentenceInfo s{};
    for (int q : {1, 2, 3}) EXPECT_EQ(Set_Question(&s, q), 1);
    EXPECT_EQ(Set_Question(&s, 4), 0);
    EXPECT_EQ(Questions(s), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.system_action, 2);
}

TEST_F(SystemActionTest, CutInPreparesTheContentsAnswer) {
    // Both calls return 0, so the result does not tell whether anything was prepared; only the
    // state does.
    EXPECT_EQ(DM_CutIn_Mode(1084, 1), 0);
    EXPECT_EQ(info_->mode, 0) << "only a message being written";
    EXPECT_EQ(DM_CutIn_Mode(1083, 1), 0);
    const SentenceInfo& p = info_->previous;
    // The previous turn is made to look as if a message request had just asked for its contents:
    // question 9 with action 2 and mode 1. That is the state in which the next utterance is taken
    // as an answer.
    EXPECT_EQ((std::vector<int>{p.domain, p.main_action, p.system_action, p.ne_count, p.question_count, p.question[0],
                                info_->dialog_count, info_->sentence_count, info_->mode}),
              (std::vector<int>{4, 1083, 2, 1, 1, 9, 0, 1, 1}));
    EXPECT_STREQ(p.ne[0].text, "<dummy>");
}

}  // namespace
