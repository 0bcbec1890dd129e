// Creation and termination of the understanding core over a resource root built with
// the project's writers, the entity edits and the user-data hooks.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ne_dict.h>
#include <dialogue/nlu_create.h>
#include <dialogue/norm_regex.h>
#include <dialogue/qzn_db.h>
#include <dialogue/rep_annot.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../ne/tests/ne_fixture.h"

namespace {

// The steps later parts of the core supply, as doubles that record their calls.
std::vector<std::string> g_calls;
// 1 is success for these steps, and 0 makes the core treat them as failed.
int g_classifier = 1, g_classifier_unload = 1, g_mvtp = 1;

}  // namespace

int Classifier_Resource_Load() {
    g_calls.push_back("classifier");
    return g_classifier;
}
int Classifier_Resource_UnLoad() {
    g_calls.push_back("classifier unload");
    return g_classifier_unload;
}
int Cache_Resource_Load() {
    g_calls.push_back("cache");
    return 0;  // its result is not looked at
}
int Cache_Resource_UnLoad() {
    g_calls.push_back("cache unload");
    return 1;
}
#if defined(DIALOG_BUILD_ES)
int Load_MVTP() {
    g_calls.push_back("mvtp");
    return g_mvtp;
}
int Unload_MVTP() {
    g_calls.push_back("mvtp unload");
    return 1;
}
#endif

namespace {

// Builds the three databases with the project's own tools, so creation reads real files and only
// the classifier, cache and text processor steps are doubles.
class Creation : public ::testing::Test {
protected:
    // Also called by hand from FirstFailingStepStopsCreation, so it must restore everything a case
    // changes: the call log, the doubles' results and a deleted database file.
    void SetUp() override {
        g_calls.clear();
        g_classifier = g_classifier_unload = g_mvtp = 1;
        root_.PutList("norm_rules.txt", "norm_rules.txt");
        ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "norm_rules.txt", "QZNZ.db"), 0);
        root_.PutList("ne_pass_lines.txt", "ne_pass_lines.txt");
        ASSERT_EQ(root_.RunTool(QZN_BUILD, "ne_pass_lines.txt", "QZN.db"), 0);
        root_.PutList("rep_annot.txt", "rep_annot.txt");
        ASSERT_EQ(root_.RunTool(QZRA_BUILD, "rep_annot.txt", "QZRA.db"), 0);
    }
    // Runs after a finished termination as well as after a creation that stopped halfway, so these
    // calls have to accept resources that are not loaded.
    void TearDown() override {
        Norm_Regex_Unload();
        DictHash_UnLoad();
        Representative_Annot_Unload();
        Free_Memory();
    }
    int Create() { return NLU_Create(g_test_root.c_str()); }
    ResourceRoot root_;
};

#if defined(DIALOG_BUILD_ES)
const std::vector<std::string> kAllSteps = {"classifier", "mvtp", "cache"};
#else
const std::vector<std::string> kAllSteps = {"classifier", "cache"};
#endif

// The database loads leave no entry in g_calls, so the dictionary is checked through a lookup
// instead. The log is cleared before termination so that its calls are compared alone.
TEST_F(Creation, LoadsEveryResourceInOrderAndTerminatesInOrder) {
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(g_calls, kAllSteps);
    ASSERT_NE(new_nlu_info, nullptr);
    EXPECT_EQ(std::string(NLU_Get_Resource_Root()), g_test_root);
    EXPECT_NE(neHT_lookup("valencia", DictHash), nullptr);
    g_calls.clear();
    EXPECT_EQ(NLU_Terminate(), 0);
#if defined(DIALOG_BUILD_ES)
    EXPECT_EQ(g_calls, (std::vector<std::string>{"classifier unload", "mvtp unload", "cache unload"}));
#else
    EXPECT_EQ(g_calls, (std::vector<std::string>{"classifier unload", "cache unload"}));
#endif
    EXPECT_EQ(new_nlu_info, nullptr);
    EXPECT_EQ(DictHash, nullptr);
}

// The number of doubles called tells where creation stopped. With QZN.db removed it is 1: the
// classifier ran, and neither the text processor nor the cache was reached. A failing text
// processor gives 2, as the cache comes after it.
TEST_F(Creation, FirstFailingStepStopsCreation) {
    struct Case {
        const char* what;
        const char* remove;  // a database file to delete
        int classifier, mvtp;
        size_t steps;        // doubles called before it stopped
    } cases[] = {
        {"classifier", nullptr, 0, 1, 1},
        {"normalisation", "QZNZ.db", 1, 1, 1},
        {"dictionary", "QZN.db", 1, 1, 1},
        {"annotations", "QZRA.db", 1, 1, 1},
#if defined(DIALOG_BUILD_ES)
        {"text processor", nullptr, 1, 0, 2},
#endif
    };
    for (const Case& c : cases) {
        // Rebuilds the file that the case before deleted. Each pass ends with TearDown, since a
        // failed creation leaves its record allocated.
        SetUp();
        if (c.remove) std::remove(root_.DbPath(c.remove).c_str());
        g_classifier = c.classifier;
        g_mvtp = c.mvtp;
        EXPECT_EQ(Create(), DM_ERR_RESOURCE) << c.what;
        EXPECT_EQ(g_calls.size(), c.steps) << c.what;
        EXPECT_NE(new_nlu_info, nullptr) << c.what;  // stays allocated
        TearDown();
    }
    // A dictionary file without records loads no value: that fails creation too.
    SetUp();
    ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZN.db"), {}));
    EXPECT_EQ(Create(), DM_ERR_RESOURCE);
}

// The first unload that fails ends termination: the cache is not unloaded and the record stays,
// which leaves the release to TearDown.
TEST_F(Creation, FailingUnloadStopsTermination) {
    ASSERT_EQ(Create(), 0);
    g_classifier_unload = 0;
    g_calls.clear();
    EXPECT_EQ(NLU_Terminate(), DM_ERR_FAILURE);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"classifier unload"}));
    EXPECT_NE(new_nlu_info, nullptr);
}

// The edits work on the current sentence's entity array. They return 0 when done, and -1 when the
// name to change is not there or the array is full.
TEST_F(Creation, EntityEdits) {
    ASSERT_EQ(Create(), 0);
    NluSentence& s = new_nlu_info->sentence;
    EXPECT_EQ(NLU_Add_NE("lc_city", "Valencia", 1), 0);
    EXPECT_STREQ(s.ne[0].text, "Valencia");
    EXPECT_STREQ(s.ne[0].annotation, "valencia");  // the dictionary's annotation
    // The array is now lc_city, vc_contact, dt_day, vc_contact, tm_hour, vc_contact. Deleting by
    // name takes out all three contacts and closes the gaps, so the other three keep their order.
    for (const char* name : {"vc_contact", "dt_day", "vc_contact", "tm_hour", "vc_contact"}) NLU_Add_NE(name, "x", 0);
    EXPECT_EQ(NLU_Delete_NE("vc_contact"), 0);
    ASSERT_EQ(s.ne_count, 3);
    EXPECT_STREQ(s.ne[0].name, "lc_city");
    EXPECT_STREQ(s.ne[1].name, "dt_day");
    EXPECT_STREQ(s.ne[2].name, "tm_hour");
    EXPECT_EQ(NLU_Change_NE("dt_day", "MAÑANA", 4), 0);
    EXPECT_EQ(s.ne[1].attr, 4);
    EXPECT_EQ(NLU_Change_NE("vc_contact", "ana", 0), -1);

    while (s.ne_count < DM_NE_MAX) NLU_Add_NE("dt_day", "x", 0);
    // A copy of the last slot, so that the comparison after the refused addition can show that a
    // full array is not written over.
    const NeSpan last = s.ne[DM_NE_MAX - 1];
    EXPECT_EQ(NLU_Add_NE("vc_apps", "camara", 0), -1);
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
    EXPECT_STREQ(s.ne[DM_NE_MAX - 1].name, last.name);
    EXPECT_EQ(NLU_Reset_NE(), 0);
    EXPECT_EQ(s.ne_count, 0);
}

TEST_F(Creation, UserDataLinesFilesAndTypes) {
    ASSERT_EQ(Create(), 0);
    char name[DM_NAME_SIZE];
    EXPECT_EQ(DataType2NeName(name, 7), 1);
    EXPECT_STREQ(name, "vc_groupname");
    // Type 9 has no entity name, and both loaders below refuse it.
    EXPECT_EQ(DataType2NeName(name, 9), 0);
    EXPECT_EQ(NLU_UserData_String_Load_ENG("ana", 9), -1);
    EXPECT_EQ(NLU_UserData_Load_ENG("contacts.txt", 9), -1);

    const std::string long_line(60, 'z');
    // Four pieces go in and two keys come out: rosa maria, and the run of z cut to 49 bytes. The
    // empty line and the one-byte q are dropped.
    const int before = DictHash->total;
    // An empty line adds no empty key.
    EXPECT_EQ(NLU_UserData_String_Load_ENG(("rosa maria\n\n" + long_line + "\nq").c_str(), 0), 0);
    EXPECT_NE(neHT_lookup("rosa maria", DictHash), nullptr);
    EXPECT_NE(neHT_lookup(std::string(49, 'z').c_str(), DictHash), nullptr);
    EXPECT_EQ(neHT_lookup("q", DictHash), nullptr);  // a last piece under 2 bytes
    EXPECT_EQ(DictHash->total - before, 2);

    root_.PutListText("pilar\n", "contacts.txt");
    EXPECT_EQ(NLU_UserData_Load_ENG("contacts.txt", 0), 0);
    EXPECT_EQ(neHT_lookup("pilar", DictHash)->values[0].kind, 3);
    EXPECT_EQ(NLU_UserData_Load_ENG("missing.txt", 0), -1);
    EXPECT_EQ(NLU_UserData_Load_ENG("../db/" DIALOG_LOCALE_DIR "QZN.db", 0), -1);  // no path from outside
    EXPECT_EQ(NLU_UserData_Unload_ENG(), -1);
    EXPECT_EQ(IsExist_Call_Dial_Word_ENG("send a message"), 1);
    EXPECT_EQ(IsExist_Call_Dial_Word_ENG("open the door"), 0);
}

TEST_F(Creation, ResourceNamesFollowTheBuildsLocale) {
    ASSERT_EQ(Create(), 0);
    Set_NE_Configuration("mobile");
    // The root is joined to db/ without a separator, so it has to end in one itself.
    EXPECT_EQ(std::string(new_nlu_info->model_dir), g_test_root + "db/" DIALOG_LOCALE_DIR);
    EXPECT_STREQ(new_nlu_info->model_file, "QZNM.db");
    // A second configuration replaces the model file that the first one set.
    Set_NE_Configuration("server");
    EXPECT_STREQ(new_nlu_info->model_file, "QZXXXXXXX.db");
    Set_Action_Configuration("read");
    EXPECT_STREQ(new_nlu_info->resource_names[NLU_ACTION_MODEL], "read.action.model");
    Set_Common_Classifier_Configuration();
    EXPECT_STREQ(new_nlu_info->resource_names[NLU_CLASSIFIER_DB], "QZE.db");
}

}  // namespace
