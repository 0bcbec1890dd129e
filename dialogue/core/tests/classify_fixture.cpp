/*
 * Builds a classifier database with the sqlite3 program, opens it as the core's classifier
 * connection and sets the configurations for the loaders, then closes it after each test.
 * WithExperts loads the domain experts from that connection, so the base set-up has to run first.
 * Extra rows go in through the same connection, and tagged sentences come from the tagger double.
 */
#include "classify_fixture.h"

#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_sentence.h>

#include "classify_doubles.h"

#include <dialogue/DB_manager.h>
#include <dialogue/core_hooks.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <platform/test_support.h>
#include <sqlite3.h>

#include <fstream>

void Classifying::SetUp() {
    Understanding::SetUp();
    db_path_ = root_.DbPath("QZE.db");
    const std::string sql = std::string(getenv("SOURCE_DIR")) + "/dialogue/core/tests/data/qze_classify.sql";
    // The shell changes to SVM_DIR first, so relative file names inside the script resolve there.
    ASSERT_EQ(testsupport::RunCommand("cd " + Quote(SVM_DIR) + " && " + Quote(SQLITE3_PROGRAM) + " " +
                                      Quote(db_path_) + " < " + Quote(sql)),
              0);
    ASSERT_EQ(open_db(&info().classifier_db, db_path_.c_str()), DB_OK);
    // The loaders find the database under the core's own resource root and mode.
    ASSERT_STREQ(NLU_Get_Resource_Root(), g_test_root.c_str());
    ASSERT_EQ(NLU_Get_Mode(), 0);
    Set_Common_Classifier_Configuration();
    Set_Domain_Configuration();
    Set_DialAct_Configuration();
    Set_Domain_Expert_Configuration();
}

void Classifying::TearDown() {
    // An assertion can end SetUp before the connection is open, so there may be nothing to close.
    if (new_nlu_info && info().classifier_db) {
        EXPECT_EQ(unload_db(info().classifier_db), DB_OK);
        info().classifier_db = nullptr;
    }
    Understanding::TearDown();
}

void Classifying::Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(info().classifier_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << "\n" << sql;
}

void Classifying::SetFeatures(NluSentence& s, const std::vector<std::string>& features) {
    SetSentenceFeatures(s, features);
}

std::vector<std::string> PoolWords() {
    std::ifstream in(std::string(SVM_DIR) + "/pool.txt");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void WithExperts::SetUp() {
    Classifying::SetUp();
    ASSERT_EQ(domain_expert_db_init(info().classifier_db), 1);
    // Both counts follow the rows in the SQL data and must change with them.
    ASSERT_EQ(Load_Expert_List("expert.list"), 9);
    ASSERT_EQ(Load_KeywordPool("expert.weight"), 7);
    // The tag map is global and would otherwise carry tags over from an earlier test.
    g_tags.clear();
}

NluSentence& WithExperts::Tagged(const std::string& text) {
    NluSentence& s = Sentence(text);
    // Tagging reads the normalised text, so keys in g_tags must match the normalised words.
    Tag_By_Spaces(s.norm_text, &s);
    return s;
}
