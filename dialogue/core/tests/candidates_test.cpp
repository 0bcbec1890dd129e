// Action candidates from pattern rows: the length measure, the row filters, the final
// ranking and the language's domain filter.
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classify_fixture.h"

namespace {

// Tests fill the sentence's candidates and the core's pre-candidates by hand, so each filter sees
// a known state. Both are arrays with a counter, and the helpers append at the counter, so a test
// must stay within the arrays' size.
class Candidates : public Understanding {
protected:
    // Gives back the slot inside the array, so a test can go on editing it, as the measure test
    // does with the pattern. Name and priority are looked up from the id, which keeps the three
    // consistent for whatever the tested function compares.
    ActionCandidate& Add(NluSentence& s, int main_action, int domain = 4) {
        ActionCandidate& c = s.action_candidates[s.action_candidate_count++];
        // Tests empty the list by setting only the count to 0, so a reused slot still holds the
        // former candidate until it is cleared here.
        c = {};
        c.main_action = main_action;
        c.domain = domain;
        xstrncpy(c.main_action_name, DM_Get_MainAction_Name(main_action), sizeof(c.main_action_name));
        c.priority = DM_Get_MainAction_Priority(main_action);
        return c;
    }
    void AddPreCandidate(const char* ne_name, const char* text) {
        ENTITY_CAND& c = info().pre_cand.cand[info().pre_cand.count++];
        c = {};
        xstrncpy(c.ne_name, ne_name, sizeof(c.ne_name));
        xstrncpy(c.txt, text, sizeof(c.txt));
    }
    static PatternRow Row(const char* domain, const char* action, const char* pattern) {
        PatternRow row = {};
        xstrncpy(row.domain, domain, sizeof(row.domain));
        xstrncpy(row.action, action, sizeof(row.action));
        xstrncpy(row.dialog_act, "request", sizeof(row.dialog_act));
        xstrncpy(row.pattern, pattern, sizeof(row.pattern));
        return row;
    }
    // Sets the first feature alone, in the word/TAG form that the English domain filter is tested
    // with.
    static void SetFeaturesOf(NluSentence& s, const char* first) {
        s.feature_count = 1;
        xstrncpy(s.features[0].text, first, sizeof(s.features[0].text));
    }
    // The ids come out in list order, so one comparison checks both which candidates are left and
    // how they are sorted.
    static std::vector<int> Actions(const NluSentence& s) {
        std::vector<int> out;
        for (int i = 0; i < s.action_candidate_count; ++i) out.push_back(s.action_candidates[i].main_action);
        return out;
    }
};

// A word is matched by its kind or its text: "NE" as the word turns an entity mark such as
// vc_contact or lc_ into NE, while ".*?" and "dt_" are cut out together with one blank.
TEST(PatternWords, RemoveWordAndMeasure) {
    const struct {
        const char* text;
        const char* word;
        const char* result;
    } cases[] = {
        {"^pon .*? alarma", ".*?", "^pon alarma"},
        {"llama a vc_contact ya$", "NE", "llama a NE ya$"},
        {"hora en lc_ $ resto", "NE", "hora en NE$"},  // " $" ends the text
        {"dt_ tm_ agenda", "dt_", "tm_ agenda"},
    };
    for (const auto& c : cases) {
        char text[NLU_PATTERN_SIZE];
        xstrncpy(text, c.text, sizeof(text));
        EXPECT_STREQ(Remove_Word(text, c.word), c.result) << c.text;
    }
}

// The measure counts the pattern without its ".*?" gaps: "^pon .*?alarma" becomes "^pon alarma",
// 11 characters. The rows here measure 4 ("^pon"), 11 ("poncontacto") and 14 ("^pon alarma ya"). A
// result of -1 refuses the row, 1 accepts it beside the present candidates, and 0 accepts it after
// emptying the list.
TEST_F(Candidates, LongerMeasureClearsEqualAddsShorterDrops) {
    NluSentence& s = Sentence("pon una alarma");
    Add(s, 1011).pattern[0] = '\0';
    xstrncpy(s.action_candidates[0].pattern, "^pon .*?alarma", NLU_PATTERN_SIZE);  // measures 11
    PatternRow shorter = Row("call", "vc_call_dial", "^pon");
    PatternRow equal = Row("contact", "vc_contact_add", "pon.*?contacto");
    PatternRow longer = Row("alarm", "vc_alarm_add", "^pon .*?alarma ya");
    PatternRow no_id = Row("alarm", "vc_nothing", "^pon .*?alarma ya");
    EXPECT_EQ(LSP_MaximumLength_Match(&s, &shorter), -1);
    EXPECT_EQ(LSP_MaximumLength_Match(&s, &equal), 1);
    // This row measures 14 and would win, but its action name has no id. It must be refused before
    // the list is emptied, which the count of 1 below confirms.
    EXPECT_EQ(LSP_MaximumLength_Match(&s, &no_id), -1);
    EXPECT_EQ(s.action_candidate_count, 1);
    EXPECT_EQ(LSP_MaximumLength_Match(&s, &longer), 0);
    EXPECT_EQ(s.action_candidate_count, 0);
    // Slot 0 itself is reset as well, not just the count: the name is empty and the priority is
    // the one the table gives to action 0.
    EXPECT_EQ(s.action_candidates[0].main_action_name[0], '\0');
    EXPECT_EQ(s.action_candidates[0].priority, DM_Get_MainAction_Priority(0));
}

TEST_F(Candidates, SpanishRowFilters) {
    NluSentence& s = Sentence("agenda");
    const PatternRow short_schedule = Row("schedule", "vc_schedule_search", "agenda .*? dt_ tm_");
    const PatternRow long_schedule = Row("schedule", "vc_schedule_search", "ver la agenda de hoy");
    // With no clue present, the row whose only plain word is "agenda" is refused, while the one
    // with more plain words passes. The clue_schedule entry then lets the first one through.
    EXPECT_EQ(LSP_Filtering(&s, &short_schedule), -1);
    EXPECT_EQ(LSP_Filtering(&s, &long_schedule), 0);
    AddPreCandidate("clue_schedule", "agenda");
    EXPECT_EQ(LSP_Filtering(&s, &short_schedule), 0);

    const PatternRow web = Row("websearch", "web_search", "busca");
    const PatternRow contact = Row("contact", "vc_contact_search", "busca.*?contacto");
    EXPECT_EQ(LSP_Filtering(&s, &web), 0);
    EXPECT_EQ(LSP_Filtering(&s, &contact), 0);
    Add(s, 1001);
    EXPECT_EQ(LSP_Filtering(&s, &web), -1);      // web search only alone
    EXPECT_EQ(LSP_Filtering(&s, &contact), -1);  // contact only first
    // The contact row passed above with an empty list, so after this reset only the weather clue
    // can be the reason for its refusal.
    s.action_candidate_count = 0;
    AddPreCandidate("clue_weather", "clima");
    EXPECT_EQ(LSP_Filtering(&s, &contact), -1);
}

// A result of 1 means that the new candidate is to be left out, 0 that it may join the list.
TEST_F(Candidates, EnglishPairsAndWebSearchAgainstApps) {
    NluSentence& s = Sentence("open it");
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_apps_run", "request"), 0);
    // A name without an id is refused even when the list is empty and there is nothing to pair it
    // with.
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_nothing", "request"), 1);
    Add(s, 12001);
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_apps_run", "request"), 1);
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_contact_search", "request"), 1);  // (1024, 12001, 0)
    // The list still holds 12001, so this shows that the particular pair decides and not merely a
    // list that is already filled.
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_alarm_add", "request"), 0);
    s.action_candidate_count = 0;
    Add(s, 1031);
    // The last number of the triple is the dialog act: the same two actions clash for ask_dday but
    // not for request.
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_schedule_search", "ask_dday"), 1);  // (1074, 1031, 6)
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_ENG(&s, "vc_schedule_search", "request"), 0);
}

TEST_F(Candidates, RerankDemotesAndCuts) {
    // web_search against vc_apps_run: with a web clue the apps candidate goes.
    NluSentence& s = Sentence("abre google");
    Add(s, 1501);
    Add(s, 12001, 2);
    AddPreCandidate("clue_web", "google");
    Rerank_Action_Candidate(&s);
    EXPECT_EQ(Actions(s), std::vector<int>({12001}));
    // Without the clue the web search goes.
    info().pre_cand.count = 0;
    s.action_candidate_count = 0;
    Add(s, 1501);
    Add(s, 12001, 2);
    Rerank_Action_Candidate(&s);
    EXPECT_EQ(Actions(s), std::vector<int>({1501}));

    // A device code that enables none of three actions: the first two go.
    xstrncpy(dialog_.aal_code, "K1", sizeof(dialog_.aal_code));
    // None of the three candidates is 1701, so all are inactive, yet 1024 stays: demotion does not
    // leave the list empty.
    dialog_.aal_actions[0] = 1701;
    s.action_candidate_count = 0;
    Add(s, 1011);
    Add(s, 1001);
    Add(s, 1024);
    Rerank_Action_Candidate(&s);
    EXPECT_EQ(Actions(s), std::vector<int>({1024}));
    EXPECT_EQ(isActiveAction(&dialog_, 1701), 1);
    EXPECT_EQ(isActiveAction(&dialog_, 0), 0);
    // The code restricts actions only while it is set, so 1011 becomes active again although it is
    // not in aal_actions. Without this reset the parts below would be judged under the restriction
    // too.
    dialog_.aal_code[0] = '\0';
    EXPECT_EQ(isActiveAction(&dialog_, 1011), 1);

    // Nine good candidates: the eight best by priority stay, sorted.
    s.action_candidate_count = 0;
    const int nine[] = {1071, 1011, 1083, 1001, 1024, 1041, 1031, 1074, 1004};
    for (int a : nine) Add(s, a);
    Rerank_Action_Candidate(&s);
    ASSERT_EQ(s.action_candidate_count, 8);
    // A smaller number means a better priority and comes first; equal neighbours are allowed.
    for (int i = 0; i + 1 < 8; ++i) EXPECT_LE(s.action_candidates[i].priority, s.action_candidates[i + 1].priority);

    // Gallery without its clue is demoted; the guide keeps only itself.
    s.action_candidate_count = 0;
    // No clue has been present since the pre-candidate count was set to 0 above, so gallery is
    // judged without one.
    Add(s, 19002, 21);
    Add(s, 1502);
    Add(s, 1011);
    Rerank_Action_Candidate(&s);
    EXPECT_EQ(Actions(s), std::vector<int>({1502}));
}

// Several rows differ in one respect to show what decides: "call me later" falls and "call ana"
// stays with the same action and feature, and "next one" falls for classify type 2 but not for 1.
TEST_F(Candidates, EnglishDomainFilterDropsTellingSentences) {
    const struct {
        const char* text;
        int main_action, dialog_act;
        const char* first_feature;
        int classify_type;
        int dropped;
    } cases[] = {
        {"call me later", 1011, 13, "call/VB", 1, 1},
        {"call ana", 1011, 13, "call/VB", 1, 0},
        {"what is your number", 1024, 2, "number/NN", 1, 1},
        {"add a route", 1071, 13, "route/NN", 1, 1},
        {"when is it", 1074, 6, "when/WRB", 1, 1},    // no vc_contents
        {"which day", 1031, 6, "day/NN", 1, 1},       // no entity at all
        {"could it be", 1021, 13, "it/PRP", 1, 1},
        {"post on my wall", 22001, 13, "wall/NN", 1, 1},
        {"some music", 13001, 13, "music/NN", 2, 1},  // the SVM's play without "play"
        {"play music", 13001, 13, "play/VB", 2, 0},
        {"next one", 13006, 13, "next/JJ", 2, 1},
        {"next one", 13006, 13, "next/JJ", 1, 0},
    };
    for (const auto& c : cases) {
        NluSentence& s = Sentence(c.text);
        // Starts from a domain other than 1, so that the change to 1 on dropping can be seen.
        s.domain = 4;
        s.main_action = c.main_action;
        s.dialog_act = c.dialog_act;
        s.classify_type = c.classify_type;
        SetFeaturesOf(s, c.first_feature);
        // Only the count is set, as the check is just that dropping brings it back to 0.
        s.action_candidate_count = 1;
        EXPECT_EQ(Domain_Filtering_ENG(&s), c.dropped) << c.text;
        if (c.dropped) {
            EXPECT_EQ(s.domain, 1) << c.text;
            EXPECT_EQ(s.action_candidate_count, 0);
        }
    }
    NluSentence& s = Sentence("hola");
    EXPECT_EQ(Domain_Filtering_ES(&s), 0);
}

// Here 1 means accepted, the reverse of the filters above. Four words, "juan de la cruz", pass and
// leave the domain alone; a fifth word, "santa", gives 0 and moves the sentence to domain 1.
TEST_F(Candidates, ContactOfFiveWordsIsNotAccepted) {
    NluSentence& s = Sentence("llama a alguien");
    s.domain = 4;
    s.ne_count = 1;
    xstrncpy(s.ne[0].name, "vc_contact", sizeof(s.ne[0].name));
    xstrncpy(s.ne[0].text, "juan de la cruz", sizeof(s.ne[0].text));
    EXPECT_EQ(Check_NE_Acceptance(&s), 1);
    EXPECT_EQ(s.domain, 4);
    xstrncpy(s.ne[0].text, "juan de la santa cruz", sizeof(s.ne[0].text));
    EXPECT_EQ(Check_NE_Acceptance(&s), 0);
    EXPECT_EQ(s.domain, 1);
}

}  // namespace
