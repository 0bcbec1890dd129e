// The domain expert over the full-text pattern table: the two SQL functions, the pattern
// query against the sqlite3 program running it with the same functions, follow-ups of
// the previous turn, the ranking of the experts and their candidates.
#include <dialogue/DB_manager.h>
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_create.h>
#include <dialogue/normalize_eng.h>
#include <dialogue/nlu_sentence.h>
#include <platform/test_support.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classify_doubles.h"
#include "classify_fixture.h"
#include "expert_program.h"

namespace {

class Expert : public WithExperts {
protected:
    // The sentence tagged, with its entity word list.
    NluSentence& Tagged(const std::string& text) {
        NluSentence& s = WithExperts::Tagged(text);
        Make_PosTag_NE_ENG(&s);
        return s;
    }
    int Int(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(info().classifier_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return value;
    }
    const ExpertCandidate* Find(const NluSentence& s, const char* name) {
        for (const ExpertCandidate& e : s.experts) {
            if (strcmp(e.name, name) == 0) return &e;
        }
        return nullptr;
    }
    void AddPreCandidate(const char* ne_name, const char* text) {
        ENTITY_CAND& c = info().pre_cand.cand[info().pre_cand.count++];
        c = {};
        xstrncpy(c.ne_name, ne_name, sizeof(c.ne_name));
        xstrncpy(c.txt, text, sizeof(c.txt));
    }
};


TEST_F(Expert, SqlFunctionsMatchWholeWordsInOrder) {
    const struct {
        const char* keywords;
        const char* sentence;
        int result;
    } cases[] = {
        {"pon alarma", "pon una alarma", 1},
        {"alarma pon", "pon una alarma", 0},
        {"alarm", "alarma", 0},
        {"alarma alarma", "alarma y alarma", 1},  // a repeated keyword must occur twice
        {"alarma alarma", "una alarma", 0},
        {"a b", "a b", 1},                        // neighbours share their blank
        {"", "algo", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Int(std::string("SELECT IS_ORDEREDSUBSET(") + SqlText(c.keywords) + ", " + SqlText(c.sentence) + ")"),
                  c.result)
            << c.keywords << " / " << c.sentence;
    }
    const std::string long_word(98, 'x');
    EXPECT_EQ(Int("SELECT IS_ORDEREDSUBSET('" + long_word + "', '" + long_word + "')"), 0);
    EXPECT_EQ(Int("SELECT IS_ORDEREDSUBSET('" + long_word.substr(1) + "', '" + long_word.substr(1) + "')"), 1);
    EXPECT_EQ(Int("SELECT COUNT_TERMS('a  b')"), 2);
    EXPECT_EQ(Int("SELECT COUNT_TERMS(' a ')"), 1);
    EXPECT_EQ(Int("SELECT COUNT_TERMS('')"), 0);
    // Beyond 4,095 bytes a text is not looked at: 2,048 of its 3,000 words.
    EXPECT_EQ(Int("SELECT COUNT_TERMS(replace(hex(zeroblob(3000)), '00', 'a '))"), 2048);
}

// The pattern rows (DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN) as one sorted list.
std::vector<std::string> Rows(const NluSentence& s) {
    std::vector<std::string> rows;
    for (int i = 0; i < s.pattern_count; ++i) {
        const PatternRow& r = s.patterns[i];
        rows.push_back(std::string(r.domain) + "|" + r.action + "|" + r.dialog_act + "|" + r.keyword + "|" + r.pattern);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(Expert, PatternQueryRowsEqualTheSqlite3Program) {
    testsupport::ScratchDir tmp;
    const struct {
        const char* expert;
        const char* text;
        size_t rows;
    } cases[] = {
        {"alarm", "pon una alarma", 3},
        {"alarm", "alarma y alarma", 2},
        {"contact", "busca el contacto", 1},
        {"weather", "pon una alarma", 0},
    };
    for (const auto& c : cases) {
        NluSentence& s = Tagged(c.text);
        xstrncpy(s.pattern_text, c.text, sizeof(s.pattern_text));
        char sentence[NE_TEXT_MAX];
#if defined(DIALOG_BUILD_ES)
        getNormalizedSentence_ES(sentence, &s);
#else
        getNormalizedSentence_ENG(sentence, &s);
#endif
        PatternQuery q;
        ASSERT_EQ(generate_query("LSP", c.expert, sentence, &q), 1);
        ASSERT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "LSP", c.expert, &s), 1) << c.text;
        EXPECT_EQ(Rows(s).size(), c.rows) << c.text << " -> " << sentence;
        EXPECT_EQ(Rows(s), ProgramRows(db_path_, q, tmp)) << c.text;
    }

    // A word holding a quote or a column filter finds what the word without it finds.
    PatternQuery plain;
    ASSERT_EQ(generate_query("LSP", "alarm", "pon una alarma", &plain), 1);
    const std::vector<std::string> expected = ProgramRows(db_path_, plain, tmp);
    ASSERT_EQ(expected.size(), 3u);
    for (const char* text : {"pon una \"alarma", "pon una DOMAIN:alarma", "\"pon\" una domain:alarma\""}) {
        PatternQuery q;
        ASSERT_EQ(generate_query("LSP", "alarm", text, &q), 1);
        EXPECT_EQ(ProgramRows(db_path_, q, tmp), expected) << text << " -> " << q.match;
    }
    // Quoted as it was, a word holding a quote makes the expression malformed.
    const std::string bad = ".load " + std::string(EXPERT_SQL_EXTENSION) +
                            "\nSELECT count(*) FROM LSP WHERE LSP MATCH 'DOMAIN:alarm (\"pon\" OR \"\"alarma\")';\n";
    const std::string script = tmp.Path("bad.sql");
    ASSERT_TRUE(testsupport::WriteFile(script, testsupport::Bytes(bad.begin(), bad.end())));
    EXPECT_NE(testsupport::RunCommand(Quote(SQLITE3_PROGRAM) + " -bail " + Quote(db_path_) + " < " + Quote(script) +
                                      " > /dev/null 2>&1"),
              0);
    // A sentence without words finds no row and needs no query.
    PatternQuery empty;
    ASSERT_EQ(generate_query("LSP", "alarm", " \" ", &empty), 1);
    EXPECT_TRUE(empty.match.empty());
    EXPECT_EQ(generate_query("LSP x", "alarm", "pon", &empty), 0);
}

TEST_F(Expert, FailedQueryKeepsThePreviousRows) {
    NluSentence& s = Tagged("pon una alarma");
    xstrncpy(s.pattern_text, "pon una alarma", sizeof(s.pattern_text));
    ASSERT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "LSP", "alarm", &s), 1);
    const int rows = s.pattern_count;
    EXPECT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "LSP", "al\"arm", &s), 0);
    EXPECT_EQ(s.pattern_count, rows);
    // A table name that is no table of the database never reaches the SQL text.
    EXPECT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "LSP; DROP TABLE LIST", "alarm", &s), 0);
    EXPECT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "NOPE", "alarm", &s), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM LIST"), 5);
    // The result table is empty again after each search.
    EXPECT_EQ(Int("SELECT count(*) FROM RESULT.Results"), 0);
    // A pattern longer than its field would be another expression once cut: the row is refused.
    Exec("INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'una', '" + std::string(1024, 'a') + "');"
         "INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'una', '" + std::string(1023, 'a') + "');");
    ASSERT_EQ(LSP_Table_Search_UTF8(info().classifier_db, "LSP", "alarm", &s), 1);
    EXPECT_EQ(s.pattern_count, rows + 1);
}

TEST_F(Expert, Cp949SearchMatchesThePatternTextItself) {
    NluSentence& s = Tagged("pon una alarma");
    xstrncpy(s.pattern_text, "pon  una alarma", sizeof(s.pattern_text));
    ASSERT_EQ(LSP_Table_Search_CP949(info().classifier_db, "LSP", "alarm", &s), 1);
    EXPECT_EQ(s.pattern_count, 3);
    EXPECT_STREQ(s.patterns[0].keyword, "pon alarma");  // the most keywords first
}

TEST_F(Expert, FollowUpsKeepThePreviousTurn) {
    const struct {
        int domain, main_action, dialog_act;
        const char* text;
        int result, main_action_after;
    } cases[] = {
        {5, 2011, 2, "y luego", 1, 2011},
        {4, 1102, 9, "y en paris", 1, 1101},
        {4, 1074, 2, "y el lunes", 1, 1074},
        {5, 2011, 2, "pon una alarma", 0, 0},  // no follow-up row matches
        {4, 1001, 13, "y luego", 0, 0},        // no follow-up after this action
    };
    for (const auto& c : cases) {
        dialog_.previous = {};
        dialog_.previous.domain = c.domain;
        dialog_.previous.main_action = c.main_action;
        dialog_.previous.dialog_act = c.dialog_act;
        NluSentence& s = Tagged(c.text);
        Init_Domain_Expert(&s);
        ASSERT_EQ(Check_Discourse(&s, nullptr), c.result) << c.text;
        if (c.result != 1) continue;
        EXPECT_EQ(s.domain, c.domain) << c.text;
        EXPECT_EQ(s.main_action, c.main_action_after) << c.text;
        EXPECT_EQ(s.dialog_act, c.dialog_act) << c.text;
        EXPECT_STREQ(s.main_action_name, DM_Get_MainAction_Name(c.main_action_after));
        EXPECT_EQ(s.classify_type, 1);
    }
}

TEST_F(Expert, RankingByKeywordWeights) {
    NluSentence& s = Tagged("pon una alarma");
    SetFeatures(s, {"alarma/NN", "pon/VB"});
    Init_Domain_Expert(&s);
    ASSERT_EQ(Get_Ranked_Domain_Expert_List(&s, nullptr), 1);
    EXPECT_STREQ(s.experts[0].name, "alarm");
    EXPECT_FLOAT_EQ(s.experts[0].score, 2.0f);
    EXPECT_EQ(s.features[1].pool_index, 1);
    // Without a web clue the web expert ends just below the lowest positive score.
    EXPECT_EQ(Find(s, "websearch")->score, static_cast<float>(0.25f - 0.1));
    // Apps just below the lowest, sns just above apps.
    EXPECT_EQ(Find(s, "apps")->score, static_cast<float>(0.25f - 0.1));
    EXPECT_EQ(Find(s, "sns")->score, Find(s, "apps")->score + 1);
    for (int i = 0; i + 1 < info().expert_count; ++i) EXPECT_GE(s.experts[i].score, s.experts[i + 1].score);

    // With one, it ends 100 above the best; an entity type weighs once however often found.
    AddPreCandidate("clue_web", "google");
    AddPreCandidate("vc_contact", "ana");
    AddPreCandidate("vc_contact", "luis");
    Init_Domain_Expert(&s);
    ASSERT_EQ(Get_Ranked_Domain_Expert_List(&s, nullptr), 1);
    EXPECT_STREQ(s.experts[0].name, "websearch");
    EXPECT_FLOAT_EQ(s.experts[0].score, 102.0f);
    EXPECT_FLOAT_EQ(Find(s, "call")->score, 1.25f);

    // The word pool missing: the ranking cannot be made.
    xstrncpy(info().resource_names[NLU_EXPERT_POOL], "missing.pool", NLU_PATH_FIELD_SIZE);
    EXPECT_EQ(NLU_Classification_By_Domain_Expert(&s, &info()), -1);
}

TEST_F(Expert, ExpertsInRankOrderGiveTheResult) {
    // One candidate: its domain, action and dialog act.
    NluSentence& one = Tagged("borra la alarma");
    SetFeatures(one, {"alarma/NN"});
    ASSERT_EQ(NLU_Classification_By_Domain_Expert(&one, &info()), 1);
    EXPECT_EQ(one.main_action, 1002);
    EXPECT_EQ(one.domain, 4);
    EXPECT_STREQ(one.dialog_act_name, "request");
    EXPECT_EQ(one.classify_type, 1);

    // Two candidates of equal measure from two experts: the multi-action result.
    NluSentence& two = Tagged("pon alarma tiempo");
    SetFeatures(two, {"alarma/NN", "pon/VB", "tiempo/NN"});
    ASSERT_EQ(NLU_Classification_By_Domain_Expert(&two, &info()), 1);
#if defined(DIALOG_BUILD_ES)
    EXPECT_EQ(two.action_candidate_count, 2);  // the call expert's shorter "^pon" is dropped
#else
    EXPECT_EQ(two.action_candidate_count, 3);  // each expert adds its first row
#endif
    EXPECT_EQ(two.domain, 20);
    EXPECT_EQ(two.main_action, 18001);
    EXPECT_EQ(two.dialog_act, 0);
    EXPECT_EQ(two.multi_action, 1);
    EXPECT_EQ(two.ambiguity, 1);

    // Nothing found: unknown.
    NluSentence& none = Tagged("hola que tal");
    SetFeatures(none, {"alarma/NN"});
    ASSERT_EQ(NLU_Classification_By_Domain_Expert(&none, &info()), 1);
    EXPECT_EQ(none.domain, 1);
    EXPECT_EQ(none.main_action, 0);
}

TEST_F(Expert, ScoresAllZeroStillRunTheMultiSearch) {
    Exec("UPDATE LIST SET list = 'alarm websearch weather' WHERE name = 'expert.list';");
    ASSERT_EQ(Load_Expert_List("expert.list"), 3);
    NluSentence& s = Tagged("busca en casa");
    SetFeatures(s, {"nada/NN"});
    ASSERT_EQ(NLU_Classification_By_Domain_Expert(&s, &info()), 1);
    ASSERT_EQ(s.main_action, 12001);
    // The web expert (score -0.1, after the zeros) was never asked: the row is multi's.
    EXPECT_STREQ(s.action_candidates[0].pattern_domain, "multi");
    EXPECT_EQ(s.action_candidates[0].score, 0.0);
}

TEST_F(Expert, ResourceLoadOpensTheDatabaseAndReadsTheExperts) {
    ASSERT_EQ(unload_db(info().classifier_db), DB_OK);
    info().classifier_db = nullptr;
    EXPECT_EQ(Classifier_Resource_UnLoad(), 0);
    ASSERT_EQ(Classifier_Resource_Load(), 1);
    EXPECT_EQ(info().expert_count, 9);
    EXPECT_EQ(info().keyword_pool.count, 7);
    EXPECT_EQ(Int("SELECT COUNT_TERMS('a b c')"), 3);
    EXPECT_EQ(Classifier_Resource_UnLoad(), 1);
    EXPECT_EQ(info().classifier_db, nullptr);

    // More experts than weight columns, or a database that is not there, fail the load.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path_.c_str(), &db), SQLITE_OK);
    std::string many;
    for (int i = 0; i < 51; ++i) many += "e" + std::to_string(i) + " ";
    ASSERT_EQ(sqlite3_exec(db, ("UPDATE LIST SET list = '" + many + "' WHERE name = 'expert.list';").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Classifier_Resource_Load(), 0);
    EXPECT_EQ(info().classifier_db, nullptr);  // closed again, nothing left open
    std::remove(db_path_.c_str());
    EXPECT_EQ(Classifier_Resource_Load(), 0);
    EXPECT_EQ(info().classifier_db, nullptr);
}

}  // namespace
