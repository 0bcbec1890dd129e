// The steps of a turn after its analysis: discourse, task manager, system action,
// intention mapper and backup, and what a cached result makes them skip.
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_steps.h>
#include <dialogue/task_manager.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the real steps one after another on the shared state. A test writes into info_->current and
// info_->search_result what the understanding step and the application would deliver, then looks
// at what the steps decided.
class DialogStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // new_dialog_info is valid only after the allocation, so the pointer is taken afterwards
        // and anew for each test.
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
        ASSERT_EQ(DM_Dialog_Initialize(), 0);
        info_->dialog_count = 1;  // a conversation under way
    }
    void TearDown() override { DM_Memory_Free(); }

    // An analysed turn, as the understanding step leaves it.
    SentenceInfo& Understood(int domain, int main_action, std::vector<const char*> names) {
        SentenceInfo& s = info_->current;
        s = {};
        s.domain = domain;
        s.main_action = main_action;
        // Clearing the record also zeroed the two time flags, so they are set again here.
        s.time_not_past = s.time_valid = 1;
        for (const char* name : names) addNEname(&s, name, "x");
        return s;
    }

    // The names array sets the upper limit for count, which is not checked here; the tests pass at
    // most 3.
    void Search(int count, int type) {
        info_->search_result = {};
        info_->search_result.count = count;
        info_->search_result.type = type;
        for (int i = 0; i < count; ++i) std::snprintf(info_->search_result.names[i], DM_NAME_SIZE, "Juan %d", i);
    }

    // The steps after understanding, in the application's order; the last code.
    int RunDialogSteps() {
        int code = 0;
        for (int (*step)() : {DM_Dialog_Process_Discourse, DM_Dialog_Process_TM, DM_Dialog_Process_Search,
                              DM_Dialog_Process_SA, DM_Dialog_Process_IM, DM_Dialog_Process_NLG}) {
            // Each code overwrites the one before, so a caller sees only what the NLG step
            // returned.
            code = step();
        }
        return code;
    }

    DialogInfo* info_ = nullptr;
};

TEST_F(DialogStepsTest, DialAndMessageTurns) {
    info_->dialConfirm = 0;
    Understood(4, 1011, {"vc_contact"});
    Search(1, 2);
    EXPECT_EQ(RunDialogSteps(), 0);
    EXPECT_EQ(info_->current.system_action, 5) << "one number, no confirmation: dial";
    EXPECT_EQ(DM_Dialog_Process_BackupSentence(), 0);
    EXPECT_EQ(info_->mode, 0);
    EXPECT_EQ(info_->previous.system_action, 5);

    // Three results of type 8 cannot be dialled at once, so action 3 offers them as a list, and
    // the backup turns that into mode 2.
    Understood(4, 1011, {"vc_contact"});
    Search(3, 8);
    RunDialogSteps();
    EXPECT_EQ(info_->current.system_action, 3);
    EXPECT_EQ(info_->current.select_count, 3);
    DM_Dialog_Process_BackupSentence();
    EXPECT_EQ(info_->mode, 2) << "the next turn chooses from the list";

    // Without this reset the message request would be taken as a choice from the list.
    info_->mode = 0;
    Understood(4, 1083, {"vc_contact"});
    Search(1, 2);
    RunDialogSteps();
    EXPECT_EQ(info_->current.system_action, 2);
    EXPECT_EQ(info_->current.question[0], 9);
    DM_Dialog_Process_BackupSentence();
    EXPECT_EQ(info_->mode, 1);

    // The answer: the contents join the message request of the previous turn.
    Understood(1, 0, {"vc_contents"});
    // Mode 1 makes the discourse step take over main action 1083 and carry vc_contact, so two
    // entities are present and nothing is left to ask. The message gets action 4 even though
    // dialConfirm is 0.
    Search(1, 2);
    RunDialogSteps();
    EXPECT_EQ(info_->current.main_action, 1083);
    EXPECT_EQ(info_->current.system_action, 4);
    EXPECT_EQ(info_->current.ne_count, 2);
}

TEST_F(DialogStepsTest, TheSameQuestionThreeTimesCancels) {
    info_->mode = 0;
    std::vector<int> actions;
    // The first turn asks, the second repeats the question, and the third repeats it again, which
    // gives 2, 2, 7. The backup between turns matters, since it keeps the question for comparison
    // and sets mode 1.
    for (int turn = 0; turn < 3; ++turn) {
        Understood(4, 1083, {"vc_contact"});
        Search(1, 2);
        EXPECT_EQ(RunDialogSteps(), 0);
        actions.push_back(info_->current.system_action);
        // A cancelled turn gets no backup call here; the checks after the loop show that the steps
        // had already done that work.
        if (info_->current.system_action != 7) DM_Dialog_Process_BackupSentence();
    }
    EXPECT_EQ(actions, (std::vector<int>{2, 2, 7}));
    EXPECT_EQ(info_->mode, 0) << "the cancel already set the next mode";
    EXPECT_EQ(info_->previous.system_action, 7) << "and kept the turn";
}

TEST_F(DialogStepsTest, CachedResultsSkipTheirSteps) {
    SentenceInfo& s = Understood(12, 0, {});
    s.system_action = 1;
    std::strcpy(s.user_utterence, "hola");
    EXPECT_EQ(DM_Dialog_Process_Caching(), 0);
    // The flags are set by hand after the caching step, to stand for a turn whose understanding
    // and decisions both came from the cache.
    info_->cache_nlu_done = 1;
    info_->cache_dm_done = 1;
    // A distinct code shows who passes it on: the understanding and discourse steps return 0 when
    // skipped, while the last step returns the -103.
    info_->error = -103;
    EXPECT_EQ(DM_Dialog_Process_NLU(), 0);
    EXPECT_EQ(RunDialogSteps(), -103) << "the steps without work pass the code on";
    // The discourse step would have turned domain 12 into 1, because no weather dialogue precedes
    // it.
    EXPECT_EQ(s.domain, 12) << "no discourse on a cached result";
    EXPECT_EQ(s.system_action, 1);
    EXPECT_EQ(DM_Dialog_Process_Discourse(), 0);
}

}  // namespace
