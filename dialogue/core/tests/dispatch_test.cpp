// The classification dispatch: entity words, feature words, and the order in which the
// domain expert, the support-vector classifiers and the filters run.
#include <dialogue/DB_manager.h>
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/qzn_db.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/ne_dict.h>
#include <dialogue/norm_regex.h>
#include <dialogue/rep_annot.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classify_doubles.h"
#include "classify_fixture.h"

namespace {

class Dispatch : public WithExperts {
protected:
    void TearDown() override {
        g_tags.clear();
        WithExperts::TearDown();
    }
    static std::vector<std::string> Features(const NluSentence& s) {
        std::vector<std::string> out;
        for (int i = 0; i < s.feature_count; ++i) out.push_back(s.features[i].text);
        return out;
    }
    static std::vector<std::string> NeWords(const NluSentence& s) {
        std::vector<std::string> out;
        for (int i = 0; i < s.ne_pos_word_count; ++i) out.push_back(std::string(s.ne_pos_words[i].text) + "/" + s.ne_pos_words[i].tag);
        return out;
    }
};

TEST_F(Dispatch, EntitiesBecomeOneWordEach) {
    //                        0         1         2
    //                        0123456789012345678901234567
    NluSentence& s = Tagged("dile que a juana que abre waze ya");
    s.ne_count = 2;
    xstrncpy(s.ne[0].name, "vc_contact", sizeof(s.ne[0].name));
    s.ne[0].start = 11;
    s.ne[0].end = 15;
    xstrncpy(s.ne[1].name, "vc_apps", sizeof(s.ne[1].name));
    s.ne[1].start = 26;
    s.ne[1].end = 29;
    ASSERT_EQ(Make_PosTag_NE_ENG(&s), 1);
    EXPECT_EQ(NeWords(s), std::vector<std::string>({"dile/NN", "que/NN", "a/NN", "vc_contact/NE", "que/NN", "abre/NN",
                                                     "vc_apps/NE", "ya/NN"}));
}

TEST_F(Dispatch, FeatureWordsCarryTheirTags) {
    g_tags = {{"llama", "VBP"}, {"5", "CD"}, {"please", "VB"}, {"a", "DT"}};
    NluSentence& s = Tagged("please llama a 5 amigos");
#if defined(DIALOG_BUILD_ES)
    Extract_Feature_ES(&s);
#else
    Extract_Feature_ENG(&s);
#endif
    // "please" is always an adverb, a number gives no feature, tags fold to NN and VB.
    EXPECT_EQ(Features(s), std::vector<std::string>({"please/RB", "llama/VB", "a/DT", "amigos/NN"}));
}

TEST_F(Dispatch, TheExpertDecidesWhenItFindsACandidate) {
    NluSentence& s = Tagged("pon una alarma");
    g_tags = {{"pon", "VB"}};
    ASSERT_EQ(NLU_Classification(s.norm_text, &s, &info()), 0);
    EXPECT_EQ(s.main_action, 1001);
    EXPECT_EQ(s.classify_type, 1);
    EXPECT_EQ(s.domain_fixed, 0);
}

TEST_F(Dispatch, ApplicationDomains) {
    // Gallery and browser fix the domain but the expert still runs, knowing it.
    info().app_domain = 21;
    NluSentence& gallery = Tagged("pon una alarma");
    ASSERT_EQ(NLU_Classification(gallery.norm_text, &gallery, &info()), 0);
    EXPECT_EQ(gallery.domain_fixed, 1);
    EXPECT_EQ(gallery.main_action, 1001);

    // Any other fixed domain is taken with the application's action, no classifier runs.
    info().app_domain = 5;
    info().app_main_action = 2011;
    info().app_dialog_act = 2;
    NluSentence& weather = Tagged("pon una alarma");
    ASSERT_EQ(NLU_Classification(weather.norm_text, &weather, &info()), 0);
    EXPECT_EQ(weather.domain, 5);
    EXPECT_EQ(weather.main_action, 2011);
    EXPECT_EQ(weather.dialog_act, 2);
    EXPECT_STREQ(weather.main_action_name, "wt_search_weather");
    EXPECT_EQ(weather.action_candidate_count, 0);
    EXPECT_EQ(weather.domain_score, 0.0f);
}

TEST_F(Dispatch, UnknownToTheExpertRunsTheSupportVectorChain) {
    NluSentence& s = Tagged("despertar temprano");
    g_tags = {{"despertar", "VB"}};
    ASSERT_EQ(NLU_Classification(s.norm_text, &s, &info()), 0);
    // The domain classifier ran (its score) and so did the dialog-act classifier.
    EXPECT_GT(s.domain_score, 0.0f);
    EXPECT_GT(s.dialog_act_score, 0.0f);
    EXPECT_NE(s.dialog_act_name[0], '\0');
    EXPECT_GT(s.main_action_score, 0.0f);

    // A classifier that cannot load its resources fails the dispatch.
    NluSentence& again = Tagged("despertar temprano");
    xstrncpy(info().resource_names[NLU_DOMAIN_MODEL], "none.model", NLU_PATH_FIELD_SIZE);
    EXPECT_EQ(NLU_Classification(again.norm_text, &again, &info()), -100);
}

TEST_F(Dispatch, WebSearchNeedsAWebClue) {
    NluSentence& s = Tagged("busca algo");
    s.domain = 2;
    s.main_action = 12001;
    Check_Hybrid_Websearch(&s);
    EXPECT_EQ(s.domain, 1);
    EXPECT_STREQ(s.domain_name, "unknown");
    ENTITY_CAND& c = info().pre_cand.cand[info().pre_cand.count++];
    c = {};
    xstrncpy(c.ne_name, "clue_web", sizeof(c.ne_name));
    xstrncpy(c.txt, "internet", sizeof(c.txt));
    s.domain = 2;
    Check_Hybrid_Websearch(&s);
    EXPECT_EQ(s.domain, 2);
}

// The understanding core created over the resource root, its classifier database among
// the rest, analysing whole turns.
class Turns : public Classifying {
protected:
    void SetUp() override {
        Classifying::SetUp();
        root_.PutList("norm_rules.txt", "norm_rules.txt");
        ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "norm_rules.txt", "QZNZ.db"), 0);
        root_.PutList("rep_annot.txt", "rep_annot.txt");
        ASSERT_EQ(root_.RunTool(QZRA_BUILD, "rep_annot.txt", "QZRA.db"), 0);
#if defined(DIALOG_BUILD_ES)
        // The Spanish core tags through its text processor, and its expert keywords carry
        // that tagger's tags.
        ASSERT_EQ(testsupport::RunCommand(Quote(TPDB_BUILD) + " " + Quote(QZP_ES_SOURCE) + " " +
                                          Quote(root_.DbPath("QZP.db"))),
                  0);
        std::ifstream tags(std::string(getenv("SOURCE_DIR")) + "/dialogue/core/tests/data/qze_spanish_tags.sql");
        Exec(std::string(std::istreambuf_iterator<char>(tags), std::istreambuf_iterator<char>()));
#endif
        // Creation opens the database itself.
        ASSERT_EQ(unload_db(info().classifier_db), DB_OK);
        info().classifier_db = nullptr;
        DictHash_UnLoad();
    }
    int Analyse(const char* utterance) {
        xstrncpy(dialog_.current.user_utterence, utterance, DM_TEXT_SIZE);
        NLU_Set_Mode(0);
        return NLU_Process(&dialog_.current);
    }
};

TEST_F(Turns, CreatedCoreClassifiesATurn) {
    ASSERT_EQ(NLU_Create(g_test_root.c_str()), 0);
    EXPECT_EQ(info().expert_count, 9);
    ASSERT_EQ(Analyse("borra la alarma"), 0);
    EXPECT_EQ(dialog_.current.main_action, 1002);
    EXPECT_EQ(dialog_.current.domain, 4);
    ASSERT_EQ(Analyse("despertar temprano"), 0);  // unknown to the experts: the classifiers decide
    EXPECT_GT(info().sentence.domain_score, 0.0f);
    EXPECT_EQ(NLU_Terminate(), 0);
    EXPECT_EQ(new_nlu_info, nullptr);
}

TEST_F(Turns, CreationFailsWithoutTheClassifierDatabase) {
    std::remove(db_path_.c_str());
    EXPECT_EQ(NLU_Create(g_test_root.c_str()), -100);
    Free_Memory();
}

#if defined(DIALOG_BUILD_ES)
TEST_F(Turns, CreationFailsWithoutTheTextProcessingDatabase) {
    std::remove(root_.DbPath("QZP.db").c_str());
    EXPECT_EQ(NLU_Create(g_test_root.c_str()), -100);
    Norm_Regex_Unload();
    DictHash_UnLoad();
    Classifier_Resource_UnLoad();
    Representative_Annot_Unload();
    Free_Memory();
}
#endif

// The rows come from the corpora's training templates (one phrasing each), after the
// call request the table is known to start with.
TEST(PatternFlag, RequestsInTheCorpusPhrasingsSetTheFlag) {
    const struct {
        int main_action;
        const char* text;
        int flag;
    } cases[] = {
        {1011, "please give ana a call now", 1},
        {1011, "give ana a ring", 1},
        {1011, "could you call david lee now", 1},
        {1011, "ring david lee", 1},
        {1011, "what did ana say", 0},     // anchored: the whole text is a request
        {1083, "send a text to david lee", 1},
        {1083, "give ana a ring", 0},      // another action's phrasing
        {1702, "write an email to ana", 1},
        {1024, "find ana", 0},             // no template of the action: empty rows
    };
    for (const auto& c : cases) {
        NluSentence s = {};
        s.main_action = c.main_action;
        xstrncpy(s.norm_text, c.text, sizeof(s.norm_text));
        EXPECT_EQ(Check_Vopal_Flag_ENG(&s), c.flag) << c.text;
        EXPECT_EQ(s.pattern_flag, c.flag) << c.text;
    }
}

}  // namespace
