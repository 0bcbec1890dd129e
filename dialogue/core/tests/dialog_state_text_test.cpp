// The dialogue state as text: what the writer emits, the round trip, and a reader that
// stays inside its records whatever counts and lengths the text claims.
#include "state_fixture.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_state_text.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The base fixture supplies info_, the state that the writer and the reader both work on without
// taking it as an argument. A test fills info_->previous, writes it out, and reads a text back
// into the same record.
class StateTextTest : public DialogStateTest {
protected:
    // The buffer starts full of 'z', so the returned string ends in the right place only if the
    // writer sets the terminating zero itself.
    std::string Written() {
        std::vector<char> out(DM_STATE_TEXT_SIZE, 'z');
        EXPECT_EQ(DM_Get_PrevSentenceInfo(out.data()), 0);
        return out.data();
    }

    // Fills the previous turn, which is the one the text carries, and the counters and settings
    // around it. Nearly all values are non-zero, so a field lost in the round trip stands out
    // against the cleared record; dialConfirm is 0 because that test sets it to 1 before reading.
    void FillState() {
        SentenceInfo& p = info_->previous;
        std::strcpy(p.user_utterence, "manda un mensaje a ana");
        p.domain = 4;
        p.main_action = 1083;
        p.dialog_act = 2;
        p.ne_count = 2;
        p.ne[0] = NeItem{"vc_contact", "Ana", "ana", 3};
        // A tab separates the fields of an entity line, so a tab inside the text would shift the
        // fields after it. The writer puts a space in its place, and the round trip gives back
        // "hola qué tal".
        p.ne[1] = NeItem{"vc_contents", "hola\tqué tal", "hola", 0};
        // slot_temp has a one at position 21 only, slot at 21 and 23, so exchanging the two keys
        // would be noticed.
        std::strcpy(p.slot_temp, "0000000000000000000001000000000");
        std::strcpy(p.slot, "0000000000000000000001010000000");
        p.system_action = 2;
        p.question_count = 1;
        p.question[0] = 9;
        p.select_count = 2;
        std::strcpy(p.select[0].text, "Ana López");
        std::strcpy(p.select[1].text, "Ana María");
        p.action_candidate_count = 1;
        // The text does not follow the member order: the third member goes first, giving 2, 4,
        // 1083 and then the score with six decimals.
        p.action_candidate[0] = {4, 1083, 2, 0.25};
        p.ambiguity = 1;
        p.chat_suttid = 77;
        p.select_type = 8;
        // The [tm] line starts with the last three members, 3, 0 and 21, and goes on with the
        // first four, 1, 5, 1 and 1001.
        p.tm = {1, 5, 1, 1001, 3, 0, 21};
        info_->dialog_count = 4;
        info_->sentence_count = 2;
        info_->successive = 1;
        info_->same_question_count = 1;
        info_->mode = 1;
        info_->domain = 22;
        info_->main_action = 1011;
        info_->dialConfirm = 0;
    }

};

TEST_F(StateTextTest, WriterEmitsTheKeysInOrder) {
    FillState();
    // Codes that have names are written as names (domain 4 as mobile, question 9 as contents),
    // while action candidates keep their numbers. The empty user_multiact has no line here, which
    // leaves the two [select_type] lines next to each other.
    EXPECT_EQ(Written(),
              "[user_utterence]\tmanda un mensaje a ana\n"
              "[domain]\tmobile\n"
              "[main_action]\tvc_sms_write\n"
              "[dialog_act]\task_what\n"
              "[ne]\t2\n"
              "vc_contact\tAna\tana\tto\n"
              "vc_contents\thola qué tal\thola\tnone\n"
              "[slot_temp]\t0000000000000000000001000000000\n"
              "[slot]\t0000000000000000000001010000000\n"
              "[system_action]\tquestion\n"
              "[question]\t1\n"
              "contents\n"
              "[select]\t2\n"
              "Ana López\n"
              "Ana María\n"
              "[action_candidate]\t1\n"
              "2\t4\t1083\t0.250000\n"
              "[ambiguity]\t1\n"
              "[chat_suttid]\t77\n"
              "[select_type]\t8\n"
              "[select_type]\t8\n"
              "[tm]\t3\t0\t21\t1\t5\t1\t1001\n"
              "[dialog_count]\t4\n"
              "[sentence_count]\t2\n"
              "[successive]\t1\n"
              "[same_question_count]\t1\n"
              "[config.mode]\t1\n"
              "[config.domain]\t22\n"
              "[config.main_action]\t1011\n"
              "[config.dialConfirm]\t0\n");
}

TEST_F(StateTextTest, RoundTripRestoresThePreviousTurnAndConfiguration) {
    FillState();
    std::strcpy(info_->previous.user_multiact, "llama a ana y manda un mensaje");
    const std::string text = Written();
    // A filled user_multiact gets its line between the two [select_type] lines, and the reader has
    // to accept the repeated key.
    EXPECT_NE(text.find("[select_type]\t8\n[user_multiact]\tllama a ana y manda un mensaje\n[select_type]\t8\n"),
              std::string::npos);
    const SentenceInfo kept = info_->previous;
    const DialogInfo before = *info_;

    // The copies are taken first and the state is wiped afterwards, so whatever matches them below
    // can only have come from the text.
    std::memset(&info_->previous, 0, sizeof(info_->previous));
    info_->dialog_count = info_->sentence_count = info_->successive = info_->same_question_count = 0;
    info_->mode = info_->domain = info_->main_action = 0;
    info_->dialConfirm = 1;
    std::strcpy(info_->current.user_utterence, "the current turn");
    ASSERT_EQ(DM_Set_PrevSentenceInfo(text.c_str()), 0);

    const SentenceInfo& p = info_->previous;
    EXPECT_STREQ(p.user_utterence, kept.user_utterence);
    EXPECT_STREQ(p.user_multiact, kept.user_multiact);
    EXPECT_EQ((std::vector<int>{p.domain, p.main_action, p.dialog_act, p.system_action, p.ne_count, p.question_count,
                                p.question[0], p.select_count, p.action_candidate_count, p.ambiguity, p.chat_suttid,
                                p.select_type}),
              (std::vector<int>{4, 1083, 2, 2, 2, 1, 9, 2, 1, 1, 77, 8}));
    EXPECT_STREQ(p.ne[0].name, "vc_contact");
    EXPECT_STREQ(p.ne[0].annotation, "ana");
    EXPECT_EQ(p.ne[0].attr, 3) << "the attribute travels by its name";
    EXPECT_STREQ(p.ne[1].text, "hola qué tal");
    EXPECT_STREQ(p.slot, kept.slot);
    EXPECT_STREQ(p.slot_temp, kept.slot_temp);
    EXPECT_STREQ(p.select[1].text, "Ana María");
    // 0.25 is exact in binary and fits the six decimals written, so the score can be compared
    // without a tolerance.
    EXPECT_EQ(p.action_candidate[0].score, 0.25);
    EXPECT_EQ(p.action_candidate[0].main_action, 1083);
    // Comparing the whole record proves that the reader undoes the changed order of the [tm]
    // numbers.
    EXPECT_EQ(std::memcmp(&p.tm, &kept.tm, sizeof(p.tm)), 0);
    EXPECT_EQ((std::vector<int>{info_->dialog_count, info_->sentence_count, info_->successive,
                                info_->same_question_count, info_->mode, info_->domain, info_->main_action,
                                info_->dialConfirm}),
              (std::vector<int>{before.dialog_count, before.sentence_count, before.successive,
                                before.same_question_count, before.mode, before.domain, before.main_action,
                                before.dialConfirm}));
    EXPECT_STREQ(info_->current.user_utterence, "the current turn") << "the current turn is not touched";
}

TEST_F(StateTextTest, EmptyUtteranceTravelsAsASpace) {
    const std::string text = Written();
    // rfind with position 0 tests for a prefix. The writer also changes the state it writes: the
    // empty utterance in the previous turn becomes the single space checked next.
    EXPECT_EQ(text.rfind("[user_utterence]\t \n[domain]\tnone\n", 0), 0u);
    EXPECT_STREQ(info_->previous.user_utterence, " ");
}

TEST_F(StateTextTest, ShortAndSpecialTexts) {
    struct Case {
        const char* text;
        int result;
        int domain;
    };
    info_->previous.domain = 9;
    info_->dialog_count = 3;
    // The cases run in order on one state. Both texts under 20 bytes are refused and leave the 9
    // alone, weather makes it 5, the unknown name makes it 0, and it is still 0 after the last
    // text.
    const std::vector<Case> cases = {
        {"", -1, 9},
        {"[domain]\tweather\n12", -1, 9},   // 19 bytes
        {"[domain]\tweather\n123", 0, 5},   // 20 bytes
        {"[domain]\tsunshine\n12", 0, 0},   // no such domain
        {"[domain]\n[dialog_act]\tx", 0, 0},  // a key without a value is skipped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DM_Set_PrevSentenceInfo(c.text), c.result) << c.text;
        EXPECT_EQ(info_->previous.domain, c.domain) << c.text;
    }
    EXPECT_EQ(DM_Set_PrevSentenceInfo(nullptr), -1);
    // Six bytes would be too short for a state, so this command is recognised in spite of the
    // length limit.
    EXPECT_EQ(DM_Set_PrevSentenceInfo("[init]"), 0);
    EXPECT_EQ(info_->dialog_count, 0) << "[init] starts a new conversation";
    EXPECT_EQ(info_->dialConfirm, 1);
}

TEST_F(StateTextTest, ListThatRunsOutStopsReading) {
    // The text claims two entities, holds one, and ends without a newline. The reader still takes
    // the last line, returns 0 and leaves the count at the claimed 2, so ne_count does not prove
    // that each entity was filled.
    const char text[] = "[ne]\t2\nvc_contact\tAna\tana\tto";
    ASSERT_EQ(DM_Set_PrevSentenceInfo(text), 0);
    EXPECT_EQ(info_->previous.ne_count, 2);
    EXPECT_STREQ(info_->previous.ne[0].text, "Ana");
    EXPECT_EQ(info_->previous.ne[0].attr, 3);
}

TEST_F(StateTextTest, CountsAndLengthsAreLimitedToTheRecords) {
    // Each list claims more than its array holds and also brings surplus lines, so both the stored
    // count and the copying must stop at the array's end. The keys that follow must still be found
    // after the surplus.
    std::string text = "[ne]\t1000\n";
    for (int i = 0; i < 40; ++i) text += "vc_contact\tAna\tana\tto\n";
    text += "[question]\t7\ncontents\ncontents\ncontents\ncontents\n";
    text += "[select]\t100000\n";
    for (int i = 0; i < 60; ++i) text += std::string(700, 's') + "\n";
    text += "[action_candidate]\t-4\n";
    text += "[user_utterence]\t" + std::string(3000, 'u') + "\n";
    text += "[slot]\t" + std::string(100, '1') + "\n";
    text += "[tm]\t1\n";
    text += "[config.mode]\t3\n";
    ASSERT_EQ(DM_Set_PrevSentenceInfo(text.c_str()), 0);

    const SentenceInfo& p = info_->previous;
    EXPECT_EQ(p.ne_count, DM_NE_MAX);
    EXPECT_EQ(p.question_count, DM_QUESTION_MAX);
    EXPECT_EQ(p.select_count, DM_SELECT_MAX);
    // Two limits apply in turn: the 700 bytes are first cut to the line length, then to the entity
    // text size less its terminating zero.
    EXPECT_EQ(std::strlen(p.select[49].text), DM_NE_TEXT_SIZE - 1u);
    EXPECT_EQ(p.action_candidate_count, 0);
    // A line is held to 499 bytes; the key and its tab take 17 of them.
    EXPECT_EQ(std::strlen(p.user_utterence), 499u - 17u);
    EXPECT_EQ(std::strlen(p.slot), DM_SLOT_SIZE - 1u);
    // The first number of the line goes to tm_change_action, as the writer's order has it.
    EXPECT_EQ(p.tm.tm_change_action, 1);
    EXPECT_EQ(p.tm.tm_before_main_action, 0) << "missing numbers read as 0";
    EXPECT_EQ(info_->mode, 3) << "reading goes on after the cut lines";
}

// Offsets for "ab\n\ncd": the first line ends at 2, the empty one at 3, and the last at 6, where
// the text's terminating zero stands. An empty line still returns 1, so it does not end the loop.
TEST(StateLineTest, LinesEndAtNewlinesOrTheText) {
    const char text[] = "ab\n\ncd";
    char line[DM_STATE_LINE_SIZE];
    int pos = 0, end = -1;
    std::vector<std::pair<std::string, int>> lines;
    while (get1line(text, line, &pos, &end) == 1) lines.emplace_back(line, end);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"ab", 2}, {"", 3}, {"cd", 6}}));
    // After the last line pos is one past the terminating zero. Reading must stop both there and,
    // as tried next, on the zero itself.
    EXPECT_EQ(pos, 7);
    pos = 6;
    EXPECT_EQ(get1line(text, line, &pos, &end), 0);
}

// The standard strtod takes its decimal sign from the locale; where that is a comma, "0.250000"
// would read as 0. Here the point counts, leading spaces are skipped, trailing letters end the
// number, and a text without a number gives 0.
TEST(StateLineTest, NumbersReadTheSameInEveryLocale) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"0.250000", 0.25}, {"-1.5e2", -150.0}, {"3", 3.0}, {" 2.5x", 2.5}, {"", 0.0}, {"abc", 0.0}, {"+1.25", 1.25},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(do_strtod(text), value) << text;
}

}  // namespace
