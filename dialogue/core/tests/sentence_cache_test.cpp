// The sentence cache over a QZD.db that sqlite3 builds from qzd_cache.sql: hits fill
// the turn and set the skip flags, and the row found is the one sqlite3 finds for the
// same bound key.
#include "test_util.h"

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/nlu_create.h>
#include <dialogue/sentence_cache.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Looks utterances up in a real database and checks the turn that comes back. SetUp allocates the
// dialogue state, builds the database in a scratch directory, points the resource root there and
// loads it. Ask then sends one utterance through Cache_Sentence_Check, Flags reads which later
// stages may be skipped, and Reference fetches the same row with the sqlite3 tool for comparison.
// TearDown unloads the cache before freeing the state, because the state holds the database
// handle.
class SentenceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
        const std::string dir = dir_.File(std::string(DIALOG_DB_DIR) + DIALOG_LOCALE_DIR);
        std::filesystem::create_directories(dir);
        db_path_ = dir + "QZD.db";
        const std::string sql = std::string(std::getenv("SOURCE_DIR")) + "/dialogue/core/tests/data/qzd_cache.sql";
        ASSERT_EQ(RunFilter(ToolPath(SQLITE3_PROGRAM), "'" + db_path_ + "'", sql, dir_.File("build.out")), 0);
        // Must be set before the load, which finds the database through this root. The trailing
        // slash is added because the directory names are appended directly to it.
        std::strcpy(info_->resource_root, (dir_.path() + "/").c_str());
        ASSERT_EQ(Cache_Resource_Load(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(Cache_Resource_UnLoad(), 1);
        DM_Memory_Free();
    }

    // The check returns 1 for a miss as well as for a hit, so callers tell them apart by the flags
    // and the record. The reference is to the one current turn, and the next Ask overwrites what
    // it shows.
    SentenceInfo& Ask(const char* utterance, int mode = 0) {
        info_->mode = mode;
        info_->current = {};
        std::strcpy(info_->current.user_utterence, utterance);
        EXPECT_EQ(Cache_Sentence_Check(&info_->current), 1);
        return info_->current;
    }

    // In the order of the stages: understanding, dialogue management, generation.
    std::vector<int> Flags() const { return {info_->cache_nlu_done, info_->cache_dm_done, info_->cache_nlg_done}; }

    // The row sqlite3 returns for the key bound as a parameter, split into columns.
    std::vector<std::string> Reference(const std::string& key) {
        std::string quoted;
        // Doubles each single quote, so that o'brien becomes o''brien and stays one SQL literal.
        for (char c : key) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        const std::string query = dir_.File("query.sql");
        WriteFile(query, ".parameter init\n.parameter set ?1 \"'" + quoted + "'\"\n.separator \"\\t\"\n"
                         "SELECT * FROM CACHING WHERE USER_UTTER = ?1;\n");
        EXPECT_EQ(RunFilter(ToolPath(SQLITE3_PROGRAM), "'" + db_path_ + "'", query, dir_.File("query.out")), 0);
        std::string line = ReadFile(dir_.File("query.out"));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::vector<std::string> columns;
        std::stringstream in(line);
        // An empty column between two tabs is kept as an empty string, so the later columns keep
        // their index.
        for (std::string column; std::getline(in, column, '\t');) columns.push_back(column);
        return columns;
    }

    ScratchDir dir_;
    std::string db_path_;
    DialogInfo* info_ = nullptr;
};

TEST_F(SentenceCacheTest, HitsFillTheTurnAndSetTheSkipFlags) {
    SentenceInfo& chat = Ask("Hola");
    EXPECT_EQ(chat.domain, 3);
    EXPECT_STREQ(chat.system_utterance, "Hola, ¿en qué te ayudo?");
    EXPECT_EQ(Flags(), (std::vector<int>{1, 1, 1})) << "chatting needs no main action";

    SentenceInfo& alarm = Ask("Pon una alarma a las siete.");
    EXPECT_EQ((std::vector<int>{alarm.domain, alarm.main_action, alarm.system_action}),
              (std::vector<int>{4, 1001, 4}));
    ASSERT_EQ(alarm.ne_count, 2);
    EXPECT_EQ((std::vector<int>{alarm.ne[0].attr, alarm.ne[1].attr}), (std::vector<int>{1, 3}));
    // The annotation holds the value "7" for the spoken "siete".
    EXPECT_STREQ(alarm.ne[0].annotation, "7");
    EXPECT_EQ(alarm.system_utterance[0], '\0');
    EXPECT_EQ(Flags(), (std::vector<int>{1, 1, 0})) << "no utterance, no generation";

    SentenceInfo& broken = Ask("cuentame un chiste");
    EXPECT_EQ(broken.ne_count, 3) << "the count claimed by the row";
    EXPECT_STREQ(broken.ne[1].name, "dt_day");

    Ask("que tiempo hace");
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0})) << "a row naming no domain or action";

    SentenceInfo& miss = Ask("apaga la luz");
    EXPECT_EQ(miss.domain, 0);
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0}));

    // Set by hand to show that a check in answer mode clears a flag left from before. The
    // utterance has a row, found in mode 0 at the start of the test, so the mode alone explains
    // the miss.
    info_->cache_nlu_done = 1;
    SentenceInfo& answer = Ask("hola", 1);
    EXPECT_EQ(answer.domain, 0) << "answers are never looked up";
    EXPECT_EQ(Flags(), (std::vector<int>{0, 0, 0}));
}

// The reference key is in lower case while the utterance is not, so the lookup has to fold the
// case before it searches.
TEST_F(SentenceCacheTest, QuotedKeyFindsTheRowSqliteFinds) {
    SentenceInfo& s = Ask("Llama a O'Brien");
    const std::vector<std::string> row = Reference("llama a o'brien");
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(DM_Get_Domain_Name(s.domain), row[2]);
    EXPECT_EQ(DM_Get_MainAction_Name(s.main_action), row[3]);
    EXPECT_EQ(DM_Get_DialogAct_Name(s.dialog_act), row[4]);
    ASSERT_EQ(s.ne_count, 1);
    // Rebuilds the column in its stored form, count$name:text:annotation:attribute, which works
    // for this row because it has a single entity.
    EXPECT_EQ(std::to_string(s.ne_count) + "$" + s.ne[0].name + ":" + s.ne[0].text + ":" + s.ne[0].annotation + ":" +
                  DM_Get_Attr_Name(s.ne[0].attr),
              row[5]);
    EXPECT_EQ(DM_Get_SystemAction_Name(s.system_action), row[6]);
    EXPECT_EQ(Flags(), (std::vector<int>{1, 0, 0}));
}

// The number before the dollar sign becomes the count even if the pieces do not bear it out: "3$"
// with two pieces returns 0 but leaves 3. It is capped at 30, as "99$" shows. A result of 0
// therefore means that the entries up to the count may not all be filled.
TEST_F(SentenceCacheTest, EntityListsStopAtTheFirstBadPiece) {
    struct Case {
        const char* text;
        int result, count;
        int attr_of_first;
    };
    const std::vector<Case> cases = {
        {"2$a:b:c:to|d:e:f:at", 1, 2, 3},
        {"3$a:b:c:to|d:e:f:at", 0, 3, 3},
        {"1$a:b::to", 0, 1, 0},
        {"1$a:b:c", 0, 1, 0},
        {"0$", 1, 0, 0},
        {"no dollar", 0, 0, 0},
        {"99$a:b:c:to", 0, 30, 3},
    };
    for (const Case& c : cases) {
        // Starts from zeros, so an attribute of 0 afterwards means that the first piece was
        // refused before its attribute was stored.
        SentenceInfo s{};
        EXPECT_EQ(Cache_Copy_NE(&s, c.text), c.result) << c.text;
        EXPECT_EQ(s.ne_count, c.count) << c.text;
        EXPECT_EQ(s.ne[0].attr, c.attr_of_first) << c.text;
    }
}

// Without a database the check returns 0, unlike a plain miss, which returns 1. Unloading still
// succeeds with no handle open, and gives 0 only once the state itself has been freed.
TEST(SentenceCacheWithoutDbTest, EveryCheckMisses) {
    ASSERT_EQ(DM_Memory_Alloc(), 1);
    std::strcpy(new_dialog_info->resource_root, "/nonexistent/");
    EXPECT_EQ(Cache_Resource_Load(), 0);
    EXPECT_EQ(new_dialog_info->cache_db, nullptr);
    std::strcpy(new_dialog_info->current.user_utterence, "hola");
    EXPECT_EQ(Cache_Sentence_Check(&new_dialog_info->current), 0);
    EXPECT_EQ(new_dialog_info->cache_nlu_done, 0);
    EXPECT_EQ(Cache_Resource_UnLoad(), 1);
    DM_Memory_Free();
    EXPECT_EQ(Cache_Resource_UnLoad(), 0);
}

}  // namespace
