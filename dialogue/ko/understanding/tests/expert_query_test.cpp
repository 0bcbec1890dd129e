// The Korean domain-expert query: the pattern input without its particle and ending
// items becomes the full-text expression and the filtered text, which the engine binds
// to the shared statement; its rows equal what the sqlite3 program returns for the same
// values with the test extension's functions. Experts are re-ranked the Korean way.
#include <dialogue/ko_understanding.h>

#include <dialogue/DB_manager.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expert_program.h"
#include "ko_understanding_fixture.h"

namespace {

// Runs one pattern text down two routes and expects the same rows: the engine's search on the
// opened QZE.db, and generate_query's values handed to the sqlite3 program on the same file. Both
// results are lists of domain, action, dialog act, keyword and pattern joined by bars. String
// literals here are in the engine's CP949, so text is converted to UTF-8 before it is compared
// with the query. The ranking test uses no query and sets its experts by hand.
class KoExpert : public KoRootFiles {
protected:
    // Calls KoHooks::SetUp and not KoRootFiles::SetUp, since QZE.db is the one database these
    // tests read; the inherited TearDown then unloads the classifier because classifier_db is set.
    void SetUp() override {
        KoHooks::SetUp();
        BuildClassifierDb(DataText("sentence_state_rule.list"), DataText("sentence_state_except.list"));
        ASSERT_EQ(open_db(&info().classifier_db, root_.DbPath("QZE.db").c_str()), DB_OK);
        ASSERT_EQ(domain_expert_db_init(info().classifier_db), 1);
    }
    // The engine's rows in UTF-8, as the program prints them.
    static std::vector<std::string> Rows(const NluSentence& s) {
        std::vector<std::string> rows;
        for (int i = 0; i < s.pattern_count; ++i) {
            const PatternRow& r = s.patterns[i];
            rows.push_back(Utf8(std::string(r.domain) + "|" + r.action + "|" + r.dialog_act + "|" + r.keyword + "|" +
                                r.pattern));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The query is handed back through q so that a test can also check the filtered sentence it
    // carries.
    std::vector<std::string> Program(const std::string& expert, const std::string& input, PatternQuery* q) {
        EXPECT_EQ(generate_query("LSP", expert.c_str(), Utf8(input).c_str(), q), 1);
        return ProgramRows(root_.DbPath("QZE.db"), *q, tmp_);
    }
    testsupport::ScratchDir tmp_;
};

TEST_F(KoExpert, FilteredQueryRowsEqualTheSqlite3Program) {
    const struct {
        const char* expert;
        const char* input;
        const char* filtered;
        size_t rows;
    } cases[] = {
        {"call", "엄마 @j 전화 해 @e", "엄마 전화 해", 2},
        {"call", "vc_contact @j 전화 @e", "vc_contact 전화", 2},
        {"call", "통화 기록 @j 보여 @e", "통화 기록 보여", 1},
        {"sms", "vc_contact @j 문자 보내 @e", "vc_contact 문자 보내", 1},
        {"sms", "vc_contact @j 전화 @e", "vc_contact 전화", 0},
        {"multi", "전화 @e", "전화", 1},
    };
    for (const auto& c : cases) {
        NluSentence& s = Sentence(c.input);
        // The search takes its words from pattern_text, markers included, and filters them itself.
        xstrncpy(s.pattern_text, c.input, sizeof(s.pattern_text));
        EXPECT_EQ(Remove_Pattern_Items_KOR(c.input), c.filtered);
        PatternQuery q;
        const std::vector<std::string> expected = Program(c.expert, c.input, &q);
        EXPECT_EQ(q.sentence, Utf8(c.filtered));
        // A search without a match still returns 1: the sms case with 전화 expects 1 and zero rows.
        // The fixed row counts keep the comparison from passing on two empty lists.
        ASSERT_EQ(LSP_Table_Search_CP949(info().classifier_db, "LSP", c.expert, &s), 1) << c.input;
        EXPECT_EQ(static_cast<size_t>(s.pattern_count), c.rows) << c.input;
        EXPECT_EQ(Rows(s), expected) << c.input;
    }
}

TEST_F(KoExpert, QuotesInTheWordsChangeNothing) {
    NluSentence& s = Sentence("");
    PatternQuery plain;
    const std::vector<std::string> expected = Program("call", "전화 @e", &plain);
    ASSERT_EQ(expected.size(), 2u);
    for (const char* input : {"\"전화\" @e", "전화\" @e", "전화'); DROP TABLE LIST; -- @e"}) {
        xstrncpy(s.pattern_text, input, sizeof(s.pattern_text));
        PatternQuery q;
        const std::vector<std::string> program = Program("call", input, &q);
        ASSERT_EQ(LSP_Table_Search_CP949(info().classifier_db, "LSP", "call", &s), 1) << input;
        EXPECT_EQ(Rows(s), program) << input;
        // The input with the apostrophe brings further words, so it is held to the program's rows
        // alone; the two with double quotes must also equal the plain 전화 query.
        if (std::string(input).find('\'') == std::string::npos) EXPECT_EQ(program, expected) << input;
    }
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(info().classifier_db, "SELECT count(*) FROM LIST", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 6) << "the list table is untouched";
    sqlite3_finalize(st);
    // Only the particle and ending markers are items; other "@" words are words.
    EXPECT_EQ(Remove_Pattern_Items_KOR("@jx @e 메일 @x @j"), "메일 @x");
    EXPECT_EQ(Remove_Pattern_Items_KOR(nullptr), "");
}

TEST_F(KoExpert, MobileExpertKeepsItsScore) {
    NluSentence& s = Sentence("카톡 보내");
    const struct {
        int type;
        float score;
    } experts[] = {{13, 2.0f}, {27, 1.5f}, {1, 3.0f}, {4, 1.0f}, {5, 0.5f}};
    for (int i = 0; i < 5; ++i) {
        s.experts[i].type = experts[i].type;
        s.experts[i].score = experts[i].score;
    }
    EXPECT_EQ(Reranking_Expert_Candidate(&s, 5), 1);
    // Types 13 and 4 keep their 2.0 and 1.0; 27 rises from 1.5 to 3.0, 5 from 0.5 to 2.0, and 1
    // falls from 3.0 to 0.4. At the tie on 2.0, 13 stays before 5 as in the input.
    const int order[] = {27, 13, 5, 4, 1};
    const float scores[] = {3.0f, 2.0f, 2.0f, 1.0f, 0.4f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.experts[i].type, order[i]) << i;
        EXPECT_FLOAT_EQ(s.experts[i].score, scores[i]) << i;
    }
}

}  // namespace
