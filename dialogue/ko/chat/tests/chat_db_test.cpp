// QZC.db made through the access layer from the schema's own statements: the sqlite3
// program reads it (schema, integrity) and answers each look-up as the layer does; the
// cleaning, the same-length reply match, the error codes, and names and texts that try
// to change a statement.
#include <dialogue/DB_manager.h>
#include <dialogue/chat_db.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::CommandOutput;

// The text reaches iconv through a file and not the command line, so apostrophes, as in "a-b's:c",
// need no shell quoting. The result is held in a string and outlasts the scratch directory.
std::string Cp949(const std::string& utf8) {
    testsupport::ScratchDir dir;
    EXPECT_TRUE(testsupport::WriteFile(dir.Path("u"), testsupport::Bytes(utf8.begin(), utf8.end())));
    return CommandOutput("iconv -f UTF-8 -t CP949 '" + dir.Path("u") + "'");
}

// Removes line ends from the end only; those between the rows of a longer answer stay.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The directory is declared before the path because members are initialised in order and the path
// is built from it. A non-null handle means the database is open and TearDown has to close it.
struct ChatDb : testing::Test {
    testsupport::ScratchDir dir;
    std::string path = dir.Path("QZC.db");
    sqlite3* db = nullptr;

    // The query stands in double quotes on a shell command line, so it must hold no double quote,
    // dollar sign or backquote.
    std::string Sql(const std::string& query) {
        return Trim(CommandOutput("sqlite3 '" + path + "' \"" + query + "\""));
    }
    // Cleaning edits the text in place, so it works on a writable copy with its own terminator.
    // The wanted code is a parameter so that a refused duplicate can be tested the same way.
    void InsertText(const char* format, std::string cp949, int want = 0) {
        std::vector<char> text(cp949.begin(), cp949.end());
        text.push_back('\0');
        cleanDBentity(text.data());
        EXPECT_EQ(table_insert_str(db, format, text.data()), want) << cp949;
    }
    // Texts go into the temporary tables first and are then moved; the decision and dialchat rows
    // refer to them by number. A failed ASSERT here ends Build alone, and the test that called it
    // goes on.
    void Build() {
        ASSERT_EQ(create_chat_db(&db, path.c_str()), 0);
        ASSERT_EQ(create_table(db, QZC_CREATE_CHATTING_KEY, "chatting_key"), 0);
        ASSERT_EQ(create_table(db, QZC_CREATE_CHATTING_RES, "chatting_res"), 0);
        ASSERT_EQ(create_table(db, QZC_CREATE_DECISION, "decision"), 0);
        ASSERT_EQ(execute_sql(db, QZC_DROP_DIALCHAT), 0);
        ASSERT_EQ(execute_sql(db, QZC_CREATE_DIALCHAT), 0);
        ASSERT_EQ(execute_sql(db, QZC_DROP_CHATINDEX), 0);
        ASSERT_EQ(execute_sql(db, QZC_CREATE_CHATINDEX), 0);
        ASSERT_EQ(begin_transaction(db), 0);
        for (const char* key : {"안녕", "날씨 어때", "배고파", "심심해", "a-b's:c", "노래 틀어줘"})
            InsertText(QZC_INSERT_KEY_TEMP, Cp949(key));
        // The duplicate has to be refused at this stage: the full-text tables the rows move to
        // have no uniqueness rule of their own.
        InsertText(QZC_INSERT_KEY_TEMP, Cp949("안녕"), CHAT_DB_CONSTRAINT);
        for (const char* reply : {"안녕하세요", "맑아요", "밥 먹어요", "좋아요", "정말 좋아요", "x-y"})
            InsertText(QZC_INSERT_RES_TEMP, Cp949(reply));
        ASSERT_EQ(execute_sql(db, QZC_MOVE_KEY_TEMP), 0);
        ASSERT_EQ(execute_sql(db, QZC_MOVE_RES_TEMP), 0);
        // Key 4 gets two replies and the sixth key none, so the look-up of 4 gives two rows and
        // the largest USR_ID is 5.
        for (auto [k, r] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 5}, {5, 6}})
            ASSERT_EQ(table_insert_int2int(db, QZC_INSERT_DECISION, k, r), 0);
        // A pair already stored is refused, which keeps the table at six rows.
        EXPECT_EQ(table_insert_int2int(db, QZC_INSERT_DECISION, 4, 5), CHAT_DB_CONSTRAINT);
        // Both rows share their first two numbers and differ in the third, so a search for 1 and 2
        // finds both.
        ASSERT_EQ(table_insert_int3(db, QZC_INSERT_DIALCHAT, 1, 2, 2), 0);
        ASSERT_EQ(table_insert_int3(db, QZC_INSERT_DIALCHAT, 1, 2, 4), 0);
        ASSERT_EQ(end_transaction(db), 0);
        ASSERT_EQ(optimize(db, "chatting_key"), 0);
        // The sqlite3 program writes to the same file next, so the layer lets go of it first.
        // Clearing the handle keeps TearDown from closing it twice if the reopening fails.
        ASSERT_EQ(close_db(db), 0);
        db = nullptr;
        // The morpheme index has two text slots of their own; its builder comes later, so
        // the fixture writes its rows with the sqlite3 program.
        Sql("INSERT INTO chatindex (mor,dids) VALUES ('날씨,NNG', '2:2,7:2');");
        ASSERT_EQ(open_db(&db, path.c_str()), 0);
    }
    void TearDown() override {
        if (db != nullptr) close_db(db);
    }
};

TEST_F(ChatDb, LookUpsAnswerAsTheSqliteProgramDoes) {
    Build();
    const std::string schema = Sql(".schema");
    for (const char* t : {"CREATE VIRTUAL TABLE chatting_key USING FTS3(USR)", "CREATE VIRTUAL TABLE chatting_res USING fts3(SYS)",
                          "CREATE TABLE decision", "CREATE TABLE dialchat", "CREATE VIRTUAL TABLE chatindex"})
        EXPECT_NE(schema.find(t), std::string::npos) << t;
    // The moves must also have removed the temporary key table.
    EXPECT_EQ(schema.find("key_temp"), std::string::npos);
    EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok");

    for (const char* key : {"안녕", "날씨 어때", "노래 틀어줘"}) {
        // The layer is asked in CP949 and the program in UTF-8, so equal numbers also show that
        // the layer converts its text before it searches.
        const int id = getID_byStr(db, QZC_SELECT_KEY_ID, Cp949(key).c_str());
        EXPECT_GT(id, 0) << key;
        EXPECT_EQ(std::to_string(id), Sql("SELECT rowid FROM chatting_key WHERE USR MATCH '" + std::string(key) + "';"));
    }
    // Stored cleaned: a-b's:c is found as a_b,s,c by the same cleaning.
    EXPECT_EQ(std::to_string(getID_byStr(db, QZC_SELECT_KEY_ID, "a-b's:c")),
              Sql("SELECT rowid FROM chatting_key WHERE USR MATCH 'a_b,s,c';"));
    EXPECT_EQ(getID_byStr(db, QZC_SELECT_KEY_ID, Cp949("없는말").c_str()), -1);
    // Cleaning turns the apostrophe into a comma, so the text cannot close the quoted string and
    // is merely a key that is not found.
    EXPECT_EQ(getID_byStr(db, QZC_SELECT_KEY_ID, "x' OR 1=1 --"), -1);

    // The reply look-up matches a reply of the same length only.
    const int good = getID_byStr2(db, QZC_SELECT_RES_ID, Cp949("좋아요").c_str());
    // "정말 좋아요" contains the same word, so MATCH alone would find two replies; the length condition
    // leaves the exact one.
    EXPECT_EQ(std::to_string(good), Sql("SELECT rowid FROM chatting_res WHERE SYS MATCH '좋아요' AND LENGTH('좋아요') = LENGTH(SYS);"));
    EXPECT_EQ(Sql("SELECT SYS FROM chatting_res WHERE rowid=" + std::to_string(good) + ";"), "좋아요");

    int rows = 0, columns = 0;
    char** table = nullptr;
    ASSERT_EQ(searchDB_byInt(db, QZC_SELECT_DECISION, 4, &rows, &columns, &table), 0);
    EXPECT_EQ(rows, 2);
    std::string ids;
    // Row 0 holds the column names, so data runs from 1 to rows. The second argument is the index
    // of the last column, not the number of columns.
    for (int r = 1; r <= rows; ++r) ids += std::string(get_entity(table, columns - 1, 0, r)) + "\n";
    EXPECT_EQ(Trim(ids), Sql("SELECT SYS_ID FROM decision WHERE USR_ID=4;"));
    EXPECT_STREQ(get_entity(table, columns - 1, 0, 0), "SYS_ID");
    // Each result is freed before the next search reuses the pointer.
    free_db_table(table);
    ASSERT_EQ(searchDB_byInt2(db, QZC_SELECT_DIALCHAT, 1, 2, &rows, &columns, &table), 0);
    EXPECT_EQ(rows, 2);
    free_db_table(table);
    ASSERT_EQ(searchDB_byInt(db, QZC_SELECT_RES_TEXT, 6, &rows, &columns, &table), 0);
    // The entry belongs to the result table and recovery edits in place, so it is copied first,
    // with one byte more for the terminator.
    std::vector<char> reply(std::strlen(get_entity(table, 0, 0, 1)) + 1);
    std::memcpy(reply.data(), get_entity(table, 0, 0, 1), reply.size());
    EXPECT_STREQ(recoverDBentity(reply.data()), "x-y");
    free_db_table(table);
    // A negative id is refused with -3, which is not the same as a search that finds no rows.
    EXPECT_EQ(searchDB_byInt(db, QZC_SELECT_DECISION, -1, &rows, &columns, &table), -3);
    // The colon is cleaned to the comma used in the stored row. The list "2:2,7:2" is read as a
    // number that ends at the first colon, 2, so one character of the program's answer is enough
    // to compare.
    EXPECT_EQ(std::to_string(getID_byStr(db, QZC_SELECT_CHATINDEX, Cp949("날씨:NNG").c_str())),
              Trim(Sql("SELECT dids FROM chatindex WHERE mor MATCH '날씨,NNG';")).substr(0, 1));

    int max = 0;
    // Here 1 means success, and the value itself comes back through the pointer.
    EXPECT_EQ(get_max_value(db, "decision", "USR_ID", &max), 1);
    EXPECT_EQ(max, 5);
    // Table names are checked before they enter a statement, as a name cannot be bound like a
    // value. The two counts below show that neither table was dropped.
    EXPECT_EQ(get_max_value(db, "decision; DROP TABLE decision", "USR_ID", &max), -3);
    EXPECT_EQ(drop_table(db, "decision; DROP TABLE dialchat"), -3);
    EXPECT_EQ(Sql("SELECT count(*) FROM decision;"), "6");
    EXPECT_EQ(Sql("SELECT count(*) FROM dialchat;"), "2");
}

TEST_F(ChatDb, CleaningAndErrorCodes) {
    // The hyphen becomes an underscore; the apostrophe, the colon and the double quote all become
    // commas.
    char text[] = "a-b's:c\"d";
    EXPECT_STREQ(cleanDBentity(text), "a_b,s,c,d");
    char twoByte[] = "\x81\x2D-\x81\x27";  // trail bytes from the cleaning set stay
    EXPECT_STREQ(cleanDBentity(twoByte), "\x81\x2D_\x81\x27");
    // Recovery turns every underscore into a hyphen, so a text that had an underscore of its own
    // does not come back as it was.
    char stored[] = "x_y";
    EXPECT_STREQ(recoverDBentity(stored), "x-y");
    EXPECT_EQ(cleanDBentity(nullptr), nullptr);

    ASSERT_EQ(create_chat_db(&db, path.c_str()), 0);
    ASSERT_EQ(create_table(db, QZC_CREATE_DECISION, "decision"), 0);
    int max = -9;
    // An empty table has no maximum and gives -3; after one row the same call gives 1 and the
    // value 7.
    EXPECT_EQ(get_max_value(db, "decision", "USR_ID", &max), -3);
    ASSERT_EQ(table_insert_int2int(db, QZC_INSERT_DECISION, 7, 1), 0);
    EXPECT_EQ(get_max_value(db, "decision", "USR_ID", &max), 1);
    EXPECT_EQ(max, 7);
    EXPECT_EQ(create_table(db, "", "decision"), -3);
    EXPECT_EQ(execute_sql(db, "NOT SQL;"), -3);
    EXPECT_EQ(getID_byStr(db, QZC_SELECT_KEY_ID, std::string(5000, 'a').c_str()), -3);
    EXPECT_EQ(table_insert_str(nullptr, QZC_INSERT_KEY_TEMP, "a"), -3);
    char** result = nullptr;
    // An empty word gives -1, while a real word gives 0 even though there is no table to look in.
    EXPECT_EQ(DB_get_str(db, "", &result), -1);
    EXPECT_EQ(DB_get_str(db, "key", &result), 0);  // no virtual_dict here
}

}  // namespace
