// The analysis of a turn in each understanding mode, its copy into the turn's record,
// and the re-reading of a turn as an answer or as a multi-action choice; the tagger and
// the classifiers are doubles.
#include <dialogue/core_hooks.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_process.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nlu_fixture.h"
#include "nlu_process_doubles.h"

namespace {

// Runs the turn analysis against scripted classifier results and checks what ends up in the turn's
// record. A test sets the doubles in g_process, puts an utterance and a mode into the shared
// dialogue state through Turn, adds a pick, a question or a previous turn where the case needs
// one, and then calls NLU_Process or one of its helpers on current(). Results are read back from
// that same record and from g_process, which also keeps the calls made. Both outlive a single
// analysis, so tests that loop over cases reset the parts whose old values could satisfy a later
// check.
class Process : public Understanding {
protected:
    // The base fixture comes first because the dialogue state is its work. Assigning {} brings
    // back the member initialisers of the doubles, not zeros: the tagger succeeds, the domain is 3
    // and the score 0.9 until a test says otherwise.
    void SetUp() override {
        Understanding::SetUp();
        g_process = {};
    }
    // Of the turn's record only the utterance is written here. input_kind and selected_index are
    // left alone, so a test that simulates a pick sets both itself before calling NLU_Process.
    void Turn(const std::string& utterance, int mode) {
        xstrncpy(dialog_.current.user_utterence, utterance.c_str(), DM_TEXT_SIZE);
        NLU_Set_Mode(mode);
    }
    // Stages the question that the next answer belongs to. The count restarts at 0 so names of an
    // earlier case drop out, and an empty list leaves it at 0, which makes the previous action the
    // only clue.
    void Ask(std::initializer_list<const char*> names, int previous_action) {
        info().question_ne_count = 0;
        for (const char* n : names) xstrncpy(info().question_ne[info().question_ne_count++], n, DM_NAME_SIZE);
        dialog_.previous.main_action = previous_action;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < dialog_.current.ne_count; ++i) out.push_back(dialog_.current.ne[i].name);
        return out;
    }
    // A reference into the shared state: assigning {} to it clears the very record that
    // NLU_Process(&current()) fills.
    SentenceInfo& current() { return dialog_.current; }
};

// The exact call list shows that domain 1 ends the analysis right after tagging and
// classification. The part-of-speech text is still written, while the entity count stays 0 and the
// pattern empty.
TEST_F(Process, NormalModeStopsAtDomainOneAndOtherwiseTagsEntities) {
    g_process.domain = 1;
    Turn("llamar a sevilla", 0);
    EXPECT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(g_process.calls, (std::vector<std::string>{"tag", "classify"}));
    EXPECT_EQ(current().domain, 1);
    EXPECT_EQ(current().ne_count, 0);
    EXPECT_STREQ(current().ne_pattern, "");
    EXPECT_STREQ(current().postag, "llamar a sevilla");

    g_process = {};
    g_process.domain = 5;
    g_process.main_action = 1031;
    Turn("agenda el lunes", 0);
    EXPECT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().main_action, 1031);
    // Only "lunes" becomes an entity, with annotation "1". The article before it stays in the
    // pattern as plain text.
    ASSERT_EQ(current().ne_count, 1);
    EXPECT_STREQ(current().ne[0].name, "dt_week_day");
    EXPECT_STREQ(current().ne[0].annotation, "1");
    EXPECT_STREQ(current().ne_pattern, "agenda el <dt_week_day>");

    // A classifier failure ends the mode with its code; the record still gets the turn.
    g_process.classification = DM_ERR_RESOURCE;
    Turn("abre la puerta", 0);
    EXPECT_EQ(NLU_Process(&current()), DM_ERR_RESOURCE);
    EXPECT_STREQ(current().user_utterence, "abre la puerta");
}

// A tagger result of 0 does not say what went wrong, so the code is chosen by the number of words:
// one word gives DM_ERR_EMPTY_INPUT, fifty give DM_ERR_TOO_LONG. Modes 0 and 4 agree on this.
TEST_F(Process, FailedTaggerGivesItsCodeByWordCount) {
    std::string fifty;
    // Each round adds seven letters and a space, so the text has 50 words in 400 bytes.
    for (int i = 0; i < 50; ++i) fifty += "palabra ";
    struct Case {
        int mode;
        std::string text;
        int result;
    } cases[] = {{0, "hola", DM_ERR_EMPTY_INPUT}, {0, fifty, DM_ERR_TOO_LONG}, {4, "hola", DM_ERR_EMPTY_INPUT},
                 {4, fifty, DM_ERR_TOO_LONG}};
    for (const Case& c : cases) {
        g_process = {};
        g_process.tagged = 0;
        Turn(c.text, c.mode);
        EXPECT_EQ(NLU_Process(&current()), c.result) << c.mode << " " << c.text.size();
        EXPECT_EQ(current().ne_count, 0);
        // Only the normal mode is held to domain 1 after the failure; for mode 4 the domain is
        // left unchecked.
        if (c.mode == 0) {
            EXPECT_EQ(current().domain, 1);
        }
    }
    g_process = {};
    g_process.tagged = 0;
    // This entry point takes the text itself and no turn record, yet reports the same code for a
    // one-word failure.
    EXPECT_EQ(NLU_Process_CA("hola"), DM_ERR_EMPTY_INPUT);
}

// Action 12001 without any tagged entity must still have something to search for, so one
// web_contents entity is made from the whole utterance, with the same string as text and
// annotation.
TEST_F(Process, WebSearchWithoutEntitySearchesTheWholeText) {
    g_process.main_action = 12001;
    g_process.domain = 2;
    Turn("qué es la fotosíntesis", 0);
    ASSERT_EQ(NLU_Process(&current()), 0);
    ASSERT_EQ(current().ne_count, 1);
    EXPECT_STREQ(current().ne[0].name, "web_contents");
    EXPECT_STREQ(current().ne[0].text, "qué es la fotosíntesis");
    EXPECT_STREQ(current().ne[0].annotation, "qué es la fotosíntesis");
    // Offsets count bytes and the end is inclusive: the two accented letters take two bytes each,
    // so the 22 characters are 24 bytes and the end is 23.
    EXPECT_EQ(info().sentence.ne[0].end, static_cast<int>(strlen("qué es la fotosíntesis")) - 1);

    // A long text is cut to the entity field at a whole character: byte 80 would split
    // the "é" that starts at byte 79.
    const std::string long_text = std::string(79, 'a') + "é" + std::string(30, 'b');
    Turn(long_text, 0);
    ASSERT_EQ(NLU_Process(&current()), 0);
    ASSERT_EQ(current().ne_count, 1);
    EXPECT_EQ(std::string(current().ne[0].text), std::string(79, 'a'));
}

// Input kind 1 answers by the picked index, where 0 means yes and 3 means no; kind 0 answers by
// the words. Yes becomes action 11001 with system action 5, no becomes 11002 with 7, and any other
// text gives 0 for both.
TEST_F(Process, YesNoByIndexAndByWords) {
    struct Case {
        int kind, index;
        const char* text;
        int yes_no;  // the English hook's answer
        int main_action, system_action;
    } cases[] = {
        {1, 0, "", -1, 11001, 5},
        {1, 3, "", -1, 11002, 7},
#if defined(DIALOG_BUILD_ES)
        {0, -1, "sí", -1, 11001, 5},
        {0, -1, "no gracias", -1, 11002, 7},
        {0, -1, "el martes", -1, 0, 0},
#else
        {0, -1, "yes", 1, 11001, 5},
        {0, -1, "no thanks", 0, 11002, 7},
        {0, -1, "on tuesday", -1, 0, 0},
#endif
    };
    for (const Case& c : cases) {
        // In the Spanish rows the hook stays at -1, so a yes or no found there has to come from
        // the words themselves. In the other build the hook's 1, 0 or -1 matches the expected
        // answer.
        g_process.yes_no = c.yes_no;
        Turn(c.text, 3);
        current().input_kind = c.kind;
        current().selected_index = c.index;
        ASSERT_EQ(NLU_Process(&current()), 0);
        // The last row expects zeros although the row before it ended with 11002 and 7 in the same
        // record.
        EXPECT_EQ(current().main_action, c.main_action) << c.text << c.index;
        EXPECT_EQ(current().system_action, c.system_action) << c.text << c.index;
    }
}

// The classifier gives a general answer that the previous action turns into a concrete one: 1801
// at score 0.9 becomes 1084 after 1082, and 1802 becomes 1706 after 1701. At 0.5 the same 1801
// after 1082 is not believed and gives 1085 with system action 7. After 1001 no message is being
// read and the action is 0.
TEST_F(Process, MessageReadingGoesOnReplyOrFails) {
    struct Case {
        int previous, classified;
        float score;
        int svm;
        int result, main_action, system_action;
    } cases[] = {
        {1082, 1801, 0.5f, 0, 0, 1085, 7},  // unsure: read on
        {1082, 1801, 0.9f, 0, 0, 1084, 0},  // reply
        {1701, 1802, 0.9f, 0, 0, 1706, 0},  // next e-mail
        {1001, 1801, 0.9f, 0, 0, 0, 0},     // nothing being read
        {1082, 1801, 0.9f, -1, DM_ERR_RESOURCE, 1801, 0},
    };
    for (const Case& c : cases) {
        // The full reset also empties svm_model and puts svm_mode back to -1, so the checks at the
        // end of the loop cannot pass on a call recorded for an earlier row.
        g_process = {};
        g_process.main_action = c.classified;
        g_process.main_action_score = c.score;
        g_process.svm = c.svm;
        dialog_.previous.main_action = c.previous;
        Turn("dile que llego tarde", 4);
        EXPECT_EQ(NLU_Process(&current()), c.result) << c.previous << " " << c.score;
        // When the classifier fails, its raw 1801 stays in the record untranslated, next to the
        // error code.
        EXPECT_EQ(current().main_action, c.main_action) << c.previous << " " << c.score;
        EXPECT_EQ(current().system_action, c.system_action) << c.previous << " " << c.score;
        EXPECT_EQ(g_process.svm_model, "read.action.model");
        EXPECT_EQ(g_process.svm_mode, 1);  // the action classifier, which fills the main action
    }
    // The user's pick: 0 reads on, any other item replies.
    dialog_.previous.main_action = 1706;
    // The doubles still hold the -1 that made the last row fail, so a result of 0 here shows that
    // a pick does not depend on that classifier. After 1706 the reply is 1703, not the 1084 that
    // follows 1082.
    Turn("", 4);
    current().input_kind = 1;
    current().selected_index = 1;
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().main_action, 1703);
    EXPECT_EQ(current().select_index, 1);
}

// In mode 2 the answer is looked up in the list given to NLU_Set_SelectList, and select_index is
// the position in that list. A text without a match gives -1 and not an error, so callers have to
// test the index and not the return value.
TEST_F(Process, SelectionByIndexOrByText) {
    const NeItem items[] = {{"vc_contact", "ana", "", 0}, {"vc_contact", "juan perez", "", 0}};
    NLU_Set_SelectList(items, 2);
    Turn("juan perez", 2);
    dialog_.previous.main_action = 1011;
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().select_index, 1);
    // A match by text after action 1011 sets the flag to 2. The later turns, with no match or with
    // a pick, leave it at 0.
    EXPECT_EQ(current().pattern_flag, 2);
    // The offered list is copied into the turn's record as well, so the index can be resolved from
    // the record alone.
    ASSERT_EQ(current().select_count, 2);
    EXPECT_STREQ(current().select[1].text, "juan perez");

    dialog_.previous.main_action = 18001;
    Turn("nadie", 2);
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().select_index, -1);
    EXPECT_EQ(current().pattern_flag, 0);

    Turn("", 2);
    current().input_kind = 1;
    current().selected_index = 0;
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().select_index, 0);
    EXPECT_EQ(current().pattern_flag, 0);  // a pick needs no confirmation
}

// The asked entities and the previous action together choose the row. The pair vc_contact and
// vc_number gives flag 2 after 1011 but 0 after 1013, and vc_contents with vc_subject goes to the
// dictionary after 1041 but becomes sns_contents after 22001. With no question the previous action
// decides alone.
TEST_F(Process, QuestionAnswersByTheirRow) {
    struct Case {
        std::initializer_list<const char*> questions;
        int previous;
        const char* entity;  // the whole answer as this entity; null: the dictionary decides
        int pattern_flag;
    } cases[] = {
        {{"vc_contents"}, 1041, "vc_contents", 0},
        {{"vc_contents", "vc_subject"}, 1041, nullptr, 0},
        {{"vc_subject"}, 1702, "vc_subject", 0},
        {{"vc_contents", "vc_subject"}, 22001, "sns_contents", 0},
        {{"vc_contact"}, 1021, "vc_contact", 0},
        {{"vc_contact", "vc_number"}, 1011, "vc_contact", 2},
        {{"vc_contact", "vc_number"}, 1013, "vc_contact", 0},
        {{"vc_number"}, 1021, nullptr, 0},
        {{}, 4001, "lc_poi", 0},
        {{}, 1501, "vc_apps", 0},
        {{}, 14002, "stock_name", 0},
        {{}, 12001, "web_contents", 0},
        {{}, 1001, nullptr, 0},
    };
    for (const Case& c : cases) {
        Ask(c.questions, c.previous);
        Turn("pedro gomez", 1);
        ASSERT_EQ(NLU_Process(&current()), 0);
        // The null entity is replaced by "-" before joining, because appending a null pointer to a
        // std::string is undefined.
        const std::string where = std::to_string(c.previous) + " " + (c.entity ? c.entity : "-");
        if (c.entity) {
            ASSERT_EQ(current().ne_count, 1) << where;
            EXPECT_STREQ(current().ne[0].name, c.entity) << where;
            EXPECT_STREQ(current().ne[0].text, "pedro gomez") << where;
        } else {
            // Left to the dictionary, "pedro gomez" yields nothing; it is not forced into the
            // asked entity.
            EXPECT_EQ(current().ne_count, 0) << where;
        }
        EXPECT_EQ(current().pattern_flag, c.pattern_flag) << where;
    }
    // With a telephone number the contact answer is read from the dictionary instead.
    ASSERT_EQ(addTxtToDictHash("12345", "vc_number", 0), 0);
    // The same question and previous action took "pedro gomez" whole as vc_contact with flag 2.
    // Here the dictionary knows the digits, so just they become an entity and "codigo" is dropped.
    Ask({"vc_contact", "vc_number"}, 1011);
    Turn("codigo 12345", 1);
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().pattern_flag, 0);
    ASSERT_EQ(current().ne_count, 1);
    EXPECT_STREQ(current().ne[0].name, "vc_number");
    EXPECT_STREQ(current().ne[0].text, "12345");
}

// The marked text keeps the words beside the entity name, while the pattern keeps the name alone,
// so different contacts share one pattern.
TEST_F(Process, TaggedTextMarksTheContact) {
    NluSentence& s = Sentence("llamar a juan");
    s.ne_count = 1;
    xstrncpy(s.ne[0].name, "vc_contact", DM_NAME_SIZE);
    xstrncpy(s.ne[0].text, "juan", DM_NE_TEXT_SIZE);
    xstrncpy(s.ne[0].annotation, "juan", DM_NE_TEXT_SIZE);
    // Inclusive byte offsets: "llamar a " fills bytes 0 to 8, so "juan" covers 9 to 12. Offsets
    // that disagree with the text would cut the sentence in the wrong place.
    s.ne[0].start = 9;
    s.ne[0].end = 12;
    // Takes no argument and works on the sentence held in the shared state, the one that
    // Sentence() returned as s.
    Make_Tagged_Text();
    EXPECT_STREQ(s.tagged_text, "llamar a <juan:vc_contact>");
    EXPECT_STREQ(s.pattern_text, "llamar a <vc_contact>");
}

// The counts are set beyond the arrays of the turn's record, and the copy must cap each one at its
// own maximum instead of trusting the source.
TEST_F(Process, CopyLimitsWordsAndCounts) {
    NluSentence& s = Sentence("x");
    // Joined by spaces, the words would need 50 * 9 + 49 = 499 bytes. The copy stops at 449, which
    // is 45 * 9 + 44: the first 45 words, with no word split.
    s.pos_word_count = 50;
    for (int i = 0; i < 50; ++i) xstrncpy(s.pos_words[i].text, "abcdefghi", DM_NAME_SIZE);
    s.ne_count = 99;                     // more than the turn holds
    s.action_candidate_count = 100;
    s.action_candidates[9].main_action = 1011;
    // With this flag set, the sentence's text is also kept in user_multiact, from which a later
    // turn can take the utterance up again.
    s.multi_action = 1;
    // The selection count comes from the shared state and not from the sentence passed in, and is
    // capped in the same way.
    info().select_count = 77;
    dialog_.mode = 2;
    EXPECT_EQ(Copy_CurrentSentence(&current(), &s), 9);
    EXPECT_EQ(strlen(current().postag), 449u);
    EXPECT_EQ(current().ne_count, DM_NE_MAX);
    EXPECT_EQ(current().select_count, DM_SELECT_MAX);
    EXPECT_EQ(current().action_candidate_count, DM_TURN_CANDIDATES_MAX);
    EXPECT_EQ(current().action_candidate[9].main_action, 1011);
    EXPECT_STREQ(current().user_multiact, "x");
    EXPECT_EQ(current().dialog_mode, 2);
}

// An entity needs both a text and an annotation to survive. The survivors move down in order, so
// "d" goes from index 3 to index 1.
TEST_F(Process, EmptyEntitiesAndMatchedCandidates) {
    NluSentence& s = Sentence("x");
    const char* rows[][2] = {{"a", "1"}, {"", "2"}, {"c", ""}, {"d", "4"}};
    for (auto& r : rows) {
        NeSpan& ne = s.ne[s.ne_count++];
        xstrncpy(ne.text, r[0], DM_NE_TEXT_SIZE);
        xstrncpy(ne.annotation, r[1], DM_NE_TEXT_SIZE);
    }
    Remove_Empty_NE(&s);
    ASSERT_EQ(s.ne_count, 2);
    EXPECT_STREQ(s.ne[0].text, "a");
    EXPECT_STREQ(s.ne[1].text, "d");

    ENTITY_CAND_LIST& pre = info().pre_cand;
    const char* names[] = {"vc_contact", "lc_city", "vc_contact"};
    for (const char* n : names) xstrncpy(pre.cand[pre.count++].ne_name, n, DM_NAME_SIZE);
    // The result holds pointers into pre_cand, not copies: its second entry is the address of the
    // third candidate. It is therefore good only as long as pre_cand is left unchanged.
    ENTITY_CAND_PTR_LIST* found = Get_Matched_NE_List("vc_contact");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->count, 2);
    EXPECT_EQ(found->cand[1], &pre.cand[2]);
    // No match gives a null pointer and not an empty list, so callers must test it before reading
    // the count.
    EXPECT_EQ(Get_Matched_NE_List("vc_apps"), nullptr);
    pre.count = 1000;  // a damaged count reads no further than the list
    EXPECT_EQ(Get_Matched_NE_List("vc_contact")->count, 2);
}

// A finished normal analysis can be taken back and the turn read as the answer to the previous
// question. System action 2 leads to dialogue mode 1 if the text fits what was asked, and system
// action 8 leads to mode 4, the reading of messages. Rows one and three differ just in the normal
// result: domain 5 with action 1001 keeps the turn a new request.
TEST_F(Process, ModeChangeTakesTheTurnAsAnAnswerByClass) {
    struct Case {
        int system_action, question;  // the previous turn
        int previous_action;
        int domain, main_action;      // the normal analysis
        int double_click;
        const char* text;
        int changed, dialog_mode;
    } cases[] = {
        {2, 6, 1011, 1, 0, 1, "pedro gomez", 1, 1},    // contact asked, plain name
        {2, 6, 1011, 1, 0, 1, "call pedro", 0, -1},    // a call word is a new request
        {2, 6, 1011, 5, 1001, 1, "pedro gomez", 0, -1},
        {2, 9, 1041, 3, 0, 1, "hola mundo", 0, -1},    // contents need the double click 2
        {2, 9, 1041, 3, 0, 2, "hola mundo", 1, 1},
        {2, 1, 1001, 1, 0, 1, "pedro gomez", 0, -1},   // a date asked: no date in the answer
        {8, 0, 1082, 3, 0, 2, "dile hola", 1, 4},
        {8, 0, 1082, 3, 0, 1, "dile hola", 0, -1},
        {0, 0, 1082, 1, 0, 2, "dile hola", 0, -1},
    };
    for (const Case& c : cases) {
        // Puts dialog_mode back to -1, which is how an unchanged row shows that DM_Set_Mode was
        // not called.
        g_process = {};
        g_process.domain = c.domain;
        g_process.main_action = c.main_action;
        dialog_.previous = {};
        dialog_.previous.system_action = c.system_action;
        dialog_.previous.question[0] = c.question;
        // A question of 0 means none was asked, so the count must be 0 too, or the 0 in the first
        // slot would count as a question.
        dialog_.previous.question_count = c.question ? 1 : 0;
        dialog_.previous.main_action = c.previous_action;
        dialog_.speech_input.double_click_time = c.double_click;
        if (c.system_action == 8) {
            g_process.main_action = 1801;  // the reading classifier's answer
            g_process.main_action_score = 0.9f;
        }
        Turn(c.text, 0);
        const std::string where = std::to_string(c.question) + " " + c.text + " " + std::to_string(c.double_click);
        // The normal analysis has to run first, since the mode change weighs the domain and action
        // it leaves in the state.
        ASSERT_EQ(NLU_Process_Normal(c.text), 0) << where;
        EXPECT_EQ(NLU_Process_ModeChange(&current()), c.changed) << where;
        EXPECT_EQ(g_process.dialog_mode, c.dialog_mode) << where;
        if (c.changed && c.dialog_mode == 4) {
            // After 1082 the classifier's 1801 ends as 1084, the same reply as in reading mode, so
            // the change analyses the turn again and does more than switch the mode.
            EXPECT_EQ(current().main_action, 1084) << where;
        }
    }
    // The application can forbid it.
    dialog_.speech_input.no_mode_change = 1;
    EXPECT_EQ(NLU_Process_ModeChange(&current()), 0);
}

// The previous turn offered two actions for one utterance. Picking index 1 selects candidate 1,
// brings back the stored utterance and analyses it again in the normal mode. The list items stand
// in the order of the candidates, because the index is used for both.
TEST_F(Process, MultiActionChoiceReplacesTheUtterance) {
    SentenceInfo& previous = dialog_.previous;
    previous.ambiguity = 1;
    xstrncpy(previous.user_multiact, "pon musica de rock", DM_TEXT_SIZE);
    previous.action_candidate_count = 2;
    previous.action_candidate[0] = {14, 13001, 13, 0.5};
    previous.action_candidate[1] = {2, 12001, 13, 0.4};
    const NeItem items[] = {{"i1", "musica", "", 0}, {"i2", "buscar en la web", "", 0}};
    NLU_Set_SelectList(items, 2);
    // The doubles return the domain and action of the second candidate, so the repeated analysis
    // agrees with the choice.
    g_process.domain = 2;
    g_process.main_action = 12001;

    Turn("", 2);
    current().input_kind = 1;
    current().selected_index = 1;
    ASSERT_EQ(NLU_Process(&current()), 0);
    EXPECT_EQ(current().changed, 1);
    EXPECT_STREQ(current().changed_utterance, "");
    EXPECT_STREQ(current().user_utterence, "pon musica de rock");
    // Turn had set mode 2. The restored utterance is a request and not a selection, so both the
    // understanding and the dialogue mode go to 0.
    EXPECT_EQ(NLU_Get_Mode(), 0);
    EXPECT_EQ(g_process.dialog_mode, 0);
    EXPECT_EQ(NLU_Get_Domain(), 2);
    EXPECT_EQ(NLU_Get_MainAction(), 12001);
    EXPECT_EQ(current().main_action, 12001);  // analysed again in the normal mode

    // No choice, or an index past the offered actions: the offer stands.
    for (int index : {-1, 5}) {
        // Clears what the successful pick left behind. The offer found in the record afterwards
        // must then have been carried over from the previous turn, and the next turn can still
        // choose from it.
        current() = {};
        Turn("", 2);
        current().input_kind = 1;
        current().selected_index = index;
        // The successful pick set this to 0, so it has to be reset before the check that no mode
        // was set.
        g_process.dialog_mode = -1;
        ASSERT_EQ(NLU_Process(&current()), 0);
        EXPECT_EQ(current().changed, 0) << index;
        EXPECT_EQ(current().ambiguity, 1) << index;
        ASSERT_EQ(current().action_candidate_count, 2) << index;
        EXPECT_EQ(current().action_candidate[1].main_action, 12001) << index;
        EXPECT_STREQ(current().user_multiact, "pon musica de rock") << index;
        EXPECT_EQ(g_process.dialog_mode, -1) << index;
    }
}

}  // namespace

namespace {

// The analysis report carries the utterance and the contacts: debug priority only.
TEST_F(Process, ResultReportIsPersonalLog) {
    NluSentence& s = Sentence("llamar a maria lopez");
    s.domain = 4;
    s.domain_score = 0.5f;
    xstrncpy(s.domain_name, "mobile", DM_NAME_SIZE);
    s.ne_count = 2;
    xstrncpy(s.ne[0].name, "vc_contact", DM_NAME_SIZE);
    xstrncpy(s.ne[0].text, "maria lopez", DM_NE_TEXT_SIZE);
    xstrncpy(s.ne[0].annotation, "maria lopez", DM_NE_TEXT_SIZE);
    xstrncpy(s.ne[1].name, "vc_number", DM_NAME_SIZE);
    xstrncpy(s.ne[1].text, "5551234", DM_NE_TEXT_SIZE);
    struct Seen {
        std::vector<int> priorities;
        std::string text;
    } seen;
    // A lambda without captures converts to a plain function pointer, so the collected output
    // travels through the user pointer. seen has to stay alive until the capture is removed.
    android_log_set_capture([](int prio, const char*, const char* text, void* user) {
        auto* out = static_cast<Seen*>(user);
        out->priorities.push_back(prio);
        out->text += text;
    }, &seen);
    // The threshold is lowered to verbose so that a line logged at any priority reaches the
    // capture, and the old value is kept to be put back for later tests.
    const int min_priority = android_log_min_priority();
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    Print_Result();
    android_log_set_min_priority(min_priority);
    // Removed before the checks, since the callback points at a local variable of this test.
    android_log_set_capture(nullptr, nullptr);
#ifndef NDEBUG
    for (int prio : seen.priorities) EXPECT_EQ(prio, ANDROID_LOG_DEBUG);
    EXPECT_NE(seen.text.find("  llamar a maria lopez \n"), std::string::npos) << seen.text;
    // The score is printed as a percentage: 0.5 becomes 50.00.
    EXPECT_NE(seen.text.find(" Domain -----> mobile (50.00% id=4) \n"), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("   [vc_contact] maria lopez --> maria lopez  ("), std::string::npos) << seen.text;
    // This entity has no annotation, so its line ends after the text, without the arrow and second
    // value of the contact's line.
    EXPECT_NE(seen.text.find("   [vc_number] 5551234 \n"), std::string::npos) << seen.text;
#else
    // With NDEBUG defined the report must write nothing at all, not even at debug priority.
    EXPECT_TRUE(seen.priorities.empty());
#endif
}

}  // namespace
