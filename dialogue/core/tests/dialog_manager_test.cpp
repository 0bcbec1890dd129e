// The dialogue manager's creation, reset, termination, input and output against doubles
// of the understanding core, the slot steps and the chat hooks, in each build.
#include "hook_doubles.h"

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(DIALOG_BUILD_KO)
// The doubles record the chat hooks under a name that depends on the build, so the expected call
// lists use these constants instead of spelling one build's name out.
const char kChatLoad[] = "load_chat_resource_KOR";
const char kChatUnload[] = "unload_chat_resource_KOR";
#else
const char kChatLoad[] = "load_chat_resource_ENG";
const char kChatUnload[] = "unload_chat_resource_ENG";
#endif

// The 15 bytes are well below the 90 a root may have, so tests that use this root never meet the
// length check.
const char kRoot[] = "/sdcard/dialog/";

// Fixture for tests that share two globals: g_hooks, which holds the doubles' chosen results and
// recorded calls, and new_dialog_info, the manager's one state. A test sets results in g_hooks,
// runs a DM_ function, then reads both the recorded calls and the state. Each test starts with
// fresh doubles and must leave no state behind.
class DialogManagerTest : public ::testing::Test {
protected:
    // Fresh doubles drop the results and calls of the test before; with these defaults a creation
    // succeeds.
    void SetUp() override { g_hooks = HookDoubles(); }
    void TearDown() override {
        // Some tests end with the state already released, hence the null check.
        // EveryOperationNeedsACreatedManager begins by asserting a null pointer, so a state left
        // over from an earlier test would break it.
        if (new_dialog_info != nullptr) DM_Memory_Free();
    }

    // Gives a test a created manager and forgets the calls of the creation, so later call lists
    // hold only what the test itself caused. EXPECT is used because gtest's ASSERT macros need a
    // function that returns void.
    DialogInfo& Created() {
        EXPECT_EQ(DM_Dialog_Create(kRoot), 0);
        g_hooks.calls.clear();
        return *new_dialog_info;
    }

    // Builds an input of kind 0 with one hypothesis per text. The struct starts zeroed, so unused
    // entries are empty strings. The copy has no length check: each text must fit its 500-byte
    // entry with its terminator, and there must be no more texts than entries.
    static SpeechInput Hypotheses(std::vector<std::string> texts) {
        SpeechInput input{};
        input.input_kind = 0;
        // No item is chosen yet; a test that later finds another index in the turn knows that it
        // did not come from the input.
        input.selected_index = -1;
        input.nbest_count = static_cast<int32_t>(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            std::strcpy(input.nbest_text[i], texts[i].c_str());
        }
        return input;
    }
};

TEST_F(DialogManagerTest, CreateRunsItsStepsInOrderWithTheStoredRoot) {
    ASSERT_EQ(DM_Dialog_Create(kRoot), 0);
    ASSERT_NE(new_dialog_info, nullptr);
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"NLU_Create", kChatLoad}));
    // Entering the slot table calls no hook and so leaves no trace in the call list; its first row
    // is checked instead.
    EXPECT_EQ(mainact2slot[0].main_action, 1071) << "the slot table is entered";
    EXPECT_STREQ(new_dialog_info->resource_root, kRoot);
    // The core and the chat resources must load from the same root that the state keeps, so all
    // the recorded roots are compared with it.
    EXPECT_EQ(g_hooks.create_root, kRoot);
    EXPECT_EQ(g_hooks.chat_root, kRoot);
    EXPECT_EQ(g_hooks.chat_root_again, kRoot);
    // This flag starts at 1, not 0, and DM_Dialog_Initialize must bring it back to 1 as well.
    EXPECT_EQ(new_dialog_info->dialConfirm, 1);
    EXPECT_EQ(new_dialog_info->error, 0);
}

// Creation stops at the first step that fails, so the call list ends with that step. The core's
// codes -100 and -101 are passed on unchanged, while a nonzero result of the chat load, here 3,
// becomes -1.
TEST_F(DialogManagerTest, CreateReportsTheFirstFailingStep) {
    struct Case {
        const char* what;
        // A pointer to member lets each row name which double's result it overrides.
        int HookDoubles::*hook;
        int hook_result;
        int expected;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"resource load failed", &HookDoubles::nlu_create, -100, -100, {"NLU_Create"}},
        {"core out of memory", &HookDoubles::nlu_create, -101, -101, {"NLU_Create"}},
        {"chat load failed", &HookDoubles::chat_load, 3, -1, {"NLU_Create", kChatLoad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_hooks = HookDoubles();
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // g_hooks.*(c.hook).
        g_hooks.*c.hook = c.hook_result;
        EXPECT_EQ(DM_Dialog_Create(kRoot), c.expected);
        EXPECT_EQ(g_hooks.calls, c.calls);
        // The next case must create its own state and not find the one of this case.
        DM_Memory_Free();
    }
}

TEST_F(DialogManagerTest, CreateFailsWhenTheSlotTableIsFull) {
    // A row is free while its main_action is 0. Nonzero numbers in all DM_SLOT_ROWS rows leave no
    // room for the rows that creation wants to enter.
    for (int i = 0; i < DM_SLOT_ROWS; ++i) mainact2slot[i].main_action = 90000 + i;
    EXPECT_EQ(DM_Dialog_Create(kRoot), -1);
    // This fixes the order: the slot table comes before both loads, so its failure has no loaded
    // resources to undo.
    EXPECT_TRUE(g_hooks.calls.empty()) << "nothing is loaded after the slot table failed";
}

// With a root of 90 bytes the path is 90 + 3 + 6 = 99 bytes; with 91 it would be 100. The test
// tries the setter alone first, then checks that creation passes the refusal on.
TEST_F(DialogManagerTest, ResourceRootMustLeaveRoomForTheDatabaseDirectory) {
    // Every build's locale directory has six bytes, so root + "db/" + locale fits 99 bytes
    // exactly when the root has at most 90.
    ASSERT_EQ(DIALOG_ROOT_MAX, 90);
    // Only the state is allocated, which succeeds with 1, so the setter runs without the loading
    // steps.
    ASSERT_EQ(DM_Memory_Alloc(), 1);
    struct Case {
        size_t length;
        int expected;
    };
    // 90 and 91 sit on either side of the limit. 99 and 100 would expose a check that compares the
    // root alone with the size of the whole path, and 5000 is far beyond any buffer here.
    for (const Case c : {Case{1, 0}, Case{90, 0}, Case{91, -100}, Case{99, -100}, Case{100, -100},
                         Case{5000, -100}}) {
        SCOPED_TRACE(c.length);
        const std::string root(c.length, 'r');
        std::vector<std::string> errors;
        // The callback is a plain function pointer, so the lambda cannot capture; the vector
        // reaches it through the user pointer.
        android_log_set_capture(
            [](int prio, const char*, const char* text, void* user) {
                if (prio == ANDROID_LOG_ERROR) static_cast<std::vector<std::string>*>(user)->push_back(text);
            },
            &errors);
        EXPECT_EQ(DM_Set_DBPath(root.c_str()), c.expected);
        // The capture has to end before errors goes out of scope, or the next log line would be
        // pushed into a destroyed vector.
        android_log_set_capture(nullptr, nullptr);
        if (c.expected == 0) {
            EXPECT_EQ(std::string(new_dialog_info->resource_root), root);
            EXPECT_TRUE(errors.empty());
        } else {
            // The application sees the resource code; the log says it was the root's length.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("at most 90"), std::string::npos) << errors[0];
        }
    }
    EXPECT_EQ(DM_Set_DBPath(""), -100);
    EXPECT_EQ(DM_Set_DBPath(nullptr), -100);
    // A refused root leaves the stored one alone: after the four long roots, the empty one and the
    // null, the 90 bytes accepted earlier are still there.
    EXPECT_EQ(std::string(new_dialog_info->resource_root), std::string(90, 'r'));

    g_hooks.calls.clear();
    DM_Memory_Free();
    EXPECT_EQ(DM_Dialog_Create(std::string(91, 'r').c_str()), -100);
    EXPECT_TRUE(g_hooks.calls.empty()) << "nothing is loaded from a refused root";
}

TEST_F(DialogManagerTest, EveryOperationNeedsACreatedManager) {
    ASSERT_EQ(new_dialog_info, nullptr);
    // The input is a valid one, so the missing state is the only reason left for the refusal.
    SpeechInput input = Hypotheses({"hola"});
    DialogOutput out;
    // The nonzero fill shows that the output is cleared even when the call fails; a zeroed struct
    // would pass without any clearing.
    std::memset(&out, 0x5A, sizeof(out));
    EXPECT_EQ(DM_Dialog_Initialize(), -101);
    EXPECT_EQ(DM_Set_DBPath(kRoot), -101);
    EXPECT_EQ(DM_Dialog_Set_Input(&input), -101);
    EXPECT_EQ(DM_Dialog_Get_Output(&out), -101);
    EXPECT_EQ(out.user_utterance[0], '\0');
    EXPECT_EQ(out.slot_count, 0);
    EXPECT_EQ(DM_Dialog_Terminate(), -101);
    EXPECT_TRUE(g_hooks.calls.empty());
}

// Every field is given a value that differs from its reset value, then the test checks two groups:
// what belongs to the conversation goes back to its start, and what belongs to the user, the
// device, the caches or the last input stays.
TEST_F(DialogManagerTest, InitializeClearsTheConversationAndKeepsSettings) {
    DialogInfo& info = Created();
    info.mode = 3;
    info.domain = 5;
    info.main_action = 2011;
    // Set to 0 because the reset value is 1; left at 1, the check below would prove nothing.
    info.dialConfirm = 0;
    info.error = -102;
    info.dialog_count = info.sentence_count = info.successive = info.same_question_count = 4;
    std::strcpy(info.current.user_utterence, "now");
    std::strcpy(info.previous.user_utterence, "before");
    info.search_result.count = 2;
    std::strcpy(info.search_result.names[1], "Ana");
    std::strcpy(info.user_name, "Carla");
    info.user_sex = 1;
    std::strcpy(info.agent_name, "Agent");
    std::strcpy(info.aal_code, "DEV1");
    info.aal_actions[0] = 1001;
    info.cache_nlu_done = 1;
    std::strcpy(info.cache_table, "CACHING");
    info.speech_input.nbest_count = 2;

    ASSERT_EQ(DM_Dialog_Initialize(), 0);
    // Comparing the whole struct with an empty one also covers the fields that the test did not
    // fill.
    const SentenceInfo empty{};
    EXPECT_EQ(std::memcmp(&info.current, &empty, sizeof(empty)), 0);
    EXPECT_EQ(std::memcmp(&info.previous, &empty, sizeof(empty)), 0);
    const SearchResult no_search{};
    EXPECT_EQ(std::memcmp(&info.search_result, &no_search, sizeof(no_search)), 0);
    EXPECT_EQ(info.mode, 0);
    EXPECT_EQ(info.domain, 0);
    EXPECT_EQ(info.main_action, 0);
    EXPECT_EQ(info.dialConfirm, 1);
    EXPECT_EQ(info.error, 0);
    // The four counters were set to 4, so the sum would be 16 if none were cleared and 4 if one
    // were missed.
    EXPECT_EQ(info.dialog_count + info.sentence_count + info.successive + info.same_question_count, 0);

    // From here on the values must have survived the reset.
    EXPECT_STREQ(info.user_name, "Carla");
    EXPECT_EQ(info.user_sex, 1);
    EXPECT_STREQ(info.agent_name, "Agent");
    EXPECT_STREQ(info.aal_code, "DEV1");
    EXPECT_EQ(info.aal_actions[0], 1001);
    EXPECT_EQ(info.cache_nlu_done, 1);
    EXPECT_STREQ(info.cache_table, "CACHING");
    EXPECT_EQ(info.speech_input.nbest_count, 2);
    EXPECT_STREQ(info.resource_root, kRoot);
}

// A failing step does not stop the termination: the remaining steps still run, and the failure
// shows only in the result.
TEST_F(DialogManagerTest, TerminateReleasesCoreThenStateThenChat) {
    Created();
    g_hooks.nlu_terminate = -1;
    EXPECT_EQ(DM_Dialog_Terminate(), -1);
    EXPECT_EQ(new_dialog_info, nullptr);
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"NLU_Terminate", kChatUnload}));
    // Releasing the state calls no hook, so the call list cannot place it. The double notes
    // whether the state still existed when the chat resources were unloaded; it must be gone by
    // then.
    EXPECT_FALSE(g_hooks.state_alive_at_chat_unload);

    g_hooks = HookDoubles();
    ASSERT_EQ(DM_Dialog_Create(kRoot), 0) << "a terminated engine can be created again";
    // A failure of the last step is reported as -1 too, whatever nonzero number the hook returned.
    g_hooks.chat_unload = 7;
    EXPECT_EQ(DM_Dialog_Terminate(), -1);

    g_hooks = HookDoubles();
    ASSERT_EQ(DM_Dialog_Create(kRoot), 0);
    // With no failing hook the result is 0, so the -1 results above came from the hooks.
    EXPECT_EQ(DM_Dialog_Terminate(), 0);
}

TEST_F(DialogManagerTest, HypothesisListIsSelectedIntoANewTurn) {
    DialogInfo& info = Created();
    // These leftovers of an older turn must be gone once the new input has been taken in.
    std::strcpy(info.current.system_utterance, "left over");
    info.current.ne_count = 3;
    info.mode = 0;
    info.domain = 21;
    info.main_action = 19003;

    // None of the three texts equals the one expected below, so the turn's text can only come from
    // the selection and not from copying a hypothesis.
    SpeechInput input = Hypotheses({"turn on alarm", "turn of alarm", "turn on a llama"});
    input.double_click_time = 40;
    EXPECT_EQ(DM_Dialog_Set_Input(&input), 0);
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"NLU_NBest_Select"}));
    EXPECT_EQ(g_hooks.nbest_count_seen, 3);
    // The selection is given the mode, domain and main action of the conversation so far.
    EXPECT_EQ((std::vector<int>{g_hooks.mode, g_hooks.domain, g_hooks.main_action}),
              (std::vector<int>{0, 21, 19003}));

    const SentenceInfo& current = info.current;
    EXPECT_STREQ(current.user_utterence, "turn on the alarm");
    EXPECT_EQ(current.input_kind, 0);
    // The input carried -1, so this 0 was set by the selection.
    EXPECT_EQ(current.selected_index, 0);
    EXPECT_EQ(current.system_utterance[0], '\0');
    EXPECT_EQ(current.ne_count, 0);
    // A new turn is not all zeros: both time flags start at 1.
    EXPECT_EQ(current.time_not_past, 1);
    EXPECT_EQ(current.time_valid, 1);
    // The whole input is kept, including the hypotheses that were not selected.
    EXPECT_STREQ(info.speech_input.nbest_text[2], "turn on a llama");
    EXPECT_EQ(info.speech_input.double_click_time, 40);
}

// An empty list and an unknown kind are refused before the core is asked, while the codes of the
// selection itself are passed on. Either way the result is also stored in info.error, where
// DM_Dialog_Get_Output finds it.
TEST_F(DialogManagerTest, InputResultCodes) {
    struct Case {
        const char* what;
        int32_t kind;
        int32_t count;
        int nbest_result;
        int expected;
        // Tells whether the selection hook may be reached at all.
        bool selects;
    };
    const Case cases[] = {
        {"empty list", 0, 0, 0, -102, false},
        {"negative count", 0, -4, 0, -102, false},
        {"selected text empty", 0, 2, -102, -102, true},
        {"selected text too long", 0, 2, -103, -103, true},
        {"unknown input kind", 7, 2, 0, -104, false},
    };
    DialogInfo& info = Created();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_hooks.calls.clear();
        g_hooks.nbest = c.nbest_result;
        SpeechInput input = Hypotheses({"a", "b"});
        input.input_kind = c.kind;
        // The two texts stay in place, so a refusal in the first two cases is caused by the count
        // alone.
        input.nbest_count = c.count;
        EXPECT_EQ(DM_Dialog_Set_Input(&input), c.expected);
        EXPECT_EQ(info.error, c.expected);
        EXPECT_EQ(!g_hooks.calls.empty(), c.selects);
    }
    EXPECT_EQ(DM_Dialog_Set_Input(nullptr), -104);
}

// An input of kind 1 carries a tapped index and no speech, so the core is not called and a fixed
// text stands in for the utterance.
TEST_F(DialogManagerTest, IndexInputNamesTheChosenItem) {
    DialogInfo& info = Created();
    SpeechInput input{};
    input.input_kind = 1;
    input.selected_index = 4;
    EXPECT_EQ(DM_Dialog_Set_Input(&input), 0);
    EXPECT_STREQ(info.current.user_utterence, "index mode");
    EXPECT_EQ(info.current.selected_index, 4);
    EXPECT_EQ(info.current.input_kind, 1);
    EXPECT_TRUE(g_hooks.calls.empty());

    // A tap must name an entry that was shown: in list mode one of the three entries
    // (or of the two actions offered when the turn was ambiguous), never a negative one.
    info.previous.select_count = 3;
    // In list mode the index must be below 3, or below 2 when the previous turn was ambiguous: 2
    // passes in the first case and fails in the second. Mode 3 checks here only that the index is
    // not negative.
    info.previous.action_candidate_count = 2;
    struct Case {
        int mode, ambiguity, index, expected;
    } cases[] = {
        {2, 0, 2, 0}, {2, 0, 3, -104}, {2, 0, 99, -104}, {2, 0, -1, -104},
        {2, 1, 1, 0}, {2, 1, 2, -104}, {3, 0, 1, 0},     {3, 0, -1, -104},
    };
    for (const Case& c : cases) {
        info.mode = c.mode;
        info.previous.ambiguity = c.ambiguity;
        input.selected_index = c.index;
        EXPECT_EQ(DM_Dialog_Set_Input(&input), c.expected) << c.mode << " " << c.index;
        EXPECT_EQ(info.error, c.expected);
    }
}

// Which list of the previous turn reaches the core depends on the mode: the questions in mode 1,
// the selectable entries in mode 2.
TEST_F(DialogManagerTest, AnswerModesHandThePreviousTurnsListsToTheCore) {
    DialogInfo& info = Created();
    info.previous.question[0] = 6;
    info.previous.question[1] = 8;
    info.previous.question_count = 2;
    info.previous.select_type = 9;
    std::strcpy(info.previous.select[0].text, "Facebook");
    std::strcpy(info.previous.select[1].text, "Both");
    info.previous.select_count = 2;
    SpeechInput input = Hypotheses({"the second"});

    info.mode = 1;
    ASSERT_EQ(DM_Dialog_Set_Input(&input), 0);
    EXPECT_EQ(g_hooks.questions, (std::vector<int32_t>{6, 8}));
    EXPECT_EQ(g_hooks.mode, 1);
    // The select type is carried into the new turn in mode 2 only; the same previous value 9 is
    // ignored here.
    EXPECT_EQ(info.current.select_type, 0);

    info.mode = 2;
    g_hooks.calls.clear();
    ASSERT_EQ(DM_Dialog_Set_Input(&input), 0);
    // The list has to be set before the selection starts, since the selection is made against it.
    EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"NLU_Set_SelectList", "NLU_NBest_Select"}));
    EXPECT_EQ(g_hooks.select_texts, (std::vector<std::string>{"Facebook", "Both"}));
    EXPECT_EQ(info.current.select_type, 9);

    // Counts restored from a state text are limited to their arrays.
    info.previous.select_count = 5000;
    info.previous.question_count = -3;
    ASSERT_EQ(DM_Dialog_Set_Input(&input), 0);
    // 5000 entries are cut to the 50 that the array holds, and the question count of -3 below
    // becomes an empty list.
    EXPECT_EQ(g_hooks.select_texts.size(), 50u);
    info.mode = 1;
    ASSERT_EQ(DM_Dialog_Set_Input(&input), 0);
    EXPECT_TRUE(g_hooks.questions.empty());
}

TEST_F(DialogManagerTest, UnterminatedHypothesesAreEndedInTheStoredCopy) {
    DialogInfo& info = Created();
    SpeechInput input = Hypotheses({"x"});
    // All 500 bytes are filled, so no terminator is left; the stored copy gives up its last byte
    // for one and keeps 499.
    std::memset(input.nbest_text[0], 'x', sizeof(input.nbest_text[0]));
    ASSERT_EQ(DM_Dialog_Set_Input(&input), 0);
    EXPECT_EQ(std::strlen(info.speech_input.nbest_text[0]), 499u);
}

// Adds one filled turn for the tests of DM_Dialog_Get_Output. The output draws on both the current
// turn and the conversation around it, so FillTurn sets values in both places.
class DialogOutputTest : public DialogManagerTest {
protected:
    static void FillTurn(DialogInfo& info) {
        SentenceInfo& s = info.current;
        std::strcpy(s.user_utterence, "send a message to Ana");
        std::strcpy(s.changed_utterance, "send a message");
        std::strcpy(s.system_utterance, "What should it say?");
        std::strcpy(s.postag, "send/VB a/DT message/NN");
        // These five numbers all differ, so two fields swapped in the copy would show.
        s.dialog_mode = 1;
        s.system_action = 2;
        s.domain = 4;
        s.main_action = 1083;
        s.dialog_act = 13;
        s.ne_count = 2;
        // Only the second entity is filled, which shows that the copy goes beyond the first entry.
        std::strcpy(s.ne[1].name, "vc_contact");
        std::strcpy(s.ne[1].text, "Ana");
        std::strcpy(s.ne[1].annotation, "ana");
        s.ne[1].attr = 12;
        s.question_count = 1;
        s.question[0] = 9;
        s.select_count = 1;
        std::strcpy(s.select[0].text, "Ana Lopez");
        // The values follow the declaration order of the struct's fields; reordering those fields
        // would silently change what each number means.
        s.tm = {1, 5, 1, 1001, 3, 11, 21};
        s.select_index = 0;
        s.pattern_flag = 2;
        s.classify_type = 3;
        s.ambiguity = 1;
        // The output's select_type is taken from this search type and not from the turn.
        info.search_result.type = 8;
        info.cache_nlg_done = 1;
        // This conversation domain comes out as inapp_domain, while the output's domain is the
        // turn's 4.
        info.domain = 22;
        info.same_question_count = 2;
        info.error = -103;
        // Contact and contents of the three slots a message needs.
        std::strcpy(s.slot, "0000000000000000000001010000000");
    }
};

// The stored error is returned as the result but does not hold back the data: the whole turn is
// still copied.
TEST_F(DialogOutputTest, OutputCopiesTheCurrentTurn) {
    DialogInfo& info = Created();
    FillTurn(info);
    DialogOutput out;
    std::memset(&out, 0x5A, sizeof(out));
    EXPECT_EQ(DM_Dialog_Get_Output(&out), -103) << "the code of the last step";

    EXPECT_STREQ(out.user_utterance, "send a message to Ana");
    EXPECT_STREQ(out.system_utterance, "What should it say?");
    EXPECT_STREQ(out.user_postag, "send/VB a/DT message/NN");
    EXPECT_EQ((std::vector<int>{out.dialog_mode, out.system_action, out.domain, out.main_action, out.dialog_act}),
              (std::vector<int>{1, 2, 4, 1083, 13}));
    ASSERT_EQ(out.ne_count, 2);
    EXPECT_STREQ(out.ne[1].name, "vc_contact");
    EXPECT_STREQ(out.ne[1].text, "Ana");
    EXPECT_STREQ(out.ne[1].annotation, "ana");
    EXPECT_EQ(out.ne[1].attr, 12);
    EXPECT_EQ(out.question_count, 1);
    EXPECT_EQ(out.question[0], 9);
    EXPECT_EQ(out.question[1], 0) << "the output was cleared first";
    EXPECT_EQ(out.select_count, 1);
    EXPECT_STREQ(out.select[0].text, "Ana Lopez");
    EXPECT_EQ(out.select[1].text[0], '\0');
    EXPECT_EQ((std::vector<int>{out.tm.tm_change_domain, out.tm.tm_before_domain, out.tm.tm_change_main_action,
                                out.tm.tm_before_main_action, out.tm.tm_change_action, out.tm.tm_duplication,
                                out.tm.tm_error}),
              (std::vector<int>{1, 5, 1, 1001, 3, 11, 21}));
    EXPECT_EQ((std::vector<int>{out.select_type, out.select_index, out.pattern_flag, out.classify_type,
                                out.ambiguity, out.generation_flag, out.inapp_domain}),
              (std::vector<int>{8, 0, 2, 3, 1, 1, 22}));
    EXPECT_EQ((std::vector<int>{out.slot_count, out.filled_count, out.slot_info, out.one_shot,
                                out.same_question_count}),
              (std::vector<int>{3, 2, 1, 0, 2}));
}

// With the changed flag set, the output shows changed_utterance in place of user_utterence. A turn
// mode of 0 is then reported as 2, while 1 and 3 are passed on as they are.
TEST_F(DialogOutputTest, MultiActionChoiceShowsTheUtteranceAsSpoken) {
    DialogInfo& info = Created();
    FillTurn(info);
    info.current.changed = 1;
    DialogOutput out;
    for (const auto& [mode, shown] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{3, 3}}) {
        info.current.dialog_mode = mode;
        DM_Dialog_Get_Output(&out);
        EXPECT_STREQ(out.user_utterance, "send a message");
        EXPECT_EQ(out.dialog_mode, shown) << "turn mode " << mode;
    }
}

// Counts beyond the arrays are cut without an error: 31 entities become 30, 4 questions become 3
// and 1048576 entries become 50. Without the limits the copy would run past both structs.
TEST_F(DialogOutputTest, OutOfRangeCountsAreLimitedToTheOutputArrays) {
    DialogInfo& info = Created();
    info.current.ne_count = 31;
    info.current.question_count = 4;
    info.current.select_count = 1 << 20;
    std::memset(info.current.user_utterence, 'u', sizeof(info.current.user_utterence));
    DialogOutput out;
    EXPECT_EQ(DM_Dialog_Get_Output(&out), 0);
    EXPECT_EQ(out.ne_count, 30);
    EXPECT_EQ(out.question_count, 3);
    EXPECT_EQ(out.select_count, 50);
    EXPECT_EQ(std::strlen(out.user_utterance), 499u);
    EXPECT_EQ(DM_Dialog_Get_Output(nullptr), -104);
}

}  // namespace
