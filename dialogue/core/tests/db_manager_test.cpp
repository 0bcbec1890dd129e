// Resource database access over a QZE.db that the sqlite3 program builds from
// data/qze_fixture.sql: streams read back with stdio as the loaders read them, their
// bounds, the open rules and the two full-text lookups.
#include "hook_doubles.h"
#include "test_util.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <dialogue/DB_manager.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

// Upper-case digits, because the result is compared with the output of SQLite's hex().
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string ReadAll(FILE* stream) {
    std::string bytes;
    // An int, since a byte of FF stored in a char could not be told from EOF, and the "bytes"
    // payload contains one.
    int c;
    while ((c = std::fgetc(stream)) != EOF) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// Collects the core's own log lines by their tag. The callback is static, so the object to fill
// arrives through the user pointer.
struct LogLines {
    std::vector<std::string> lines;
    static void Record(int, const char* tag, const char* text, void* user) {
        if (std::strcmp(tag, "Doreroda") == 0) static_cast<LogLines*>(user)->lines.push_back(text);
    }
};

// Each test gets a fresh scratch directory, a database built there and its own log. Tests may
// close db_ themselves, but must then set it to null or reopen it.
class ResourceDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are global, so this undoes what an earlier test changed, such as the missing
        // connection.
        g_hooks = HookDoubles();
        db_path_ = dir_.File("QZE.db");
        const std::string fixture = std::string(std::getenv("SOURCE_DIR")) + "/dialogue/core/tests/data/qze_fixture.sql";
        ASSERT_EQ(RunFilter(ToolPath(SQLITE3_PROGRAM), "'" + db_path_ + "'", fixture, dir_.File("build.out")), 0);
        ASSERT_EQ(open_db(&db_, db_path_.c_str()), 0);
        // DB_GetDataByFile takes no handle and reads through this hook, whereas the lookups are
        // given the connection directly.
        g_hooks.classifier_db = db_;
        android_log_set_capture(LogLines::Record, &log_);
        android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    }
    void TearDown() override {
        // Capture ends before the fixture goes away, since the callback writes into log_, a member
        // of it.
        android_log_set_capture(nullptr, nullptr);
        if (db_ != nullptr) {
            EXPECT_EQ(unload_db(db_), 0) << "every stream was closed";
        }
    }

    // The payload as the sqlite3 program reports it.
    std::string Reference(const char* table, const char* column, const char* name) {
        const std::string query = dir_.File("query.sql");
        // Asks for hex so that binary and text columns compare alike and zero bytes survive the
        // text output. The name is pasted between quotes, so it must not contain one.
        WriteFile(query, std::string("SELECT hex(") + column + ") FROM " + table + " WHERE name = '" + name + "';\n");
        EXPECT_EQ(RunFilter(ToolPath(SQLITE3_PROGRAM), "'" + db_path_ + "'", query, dir_.File("query.out")), 0);
        std::string hex = ReadFile(dir_.File("query.out"));
        while (!hex.empty() && hex.back() == '\n') hex.pop_back();
        return hex;
    }

    ScratchDir dir_;
    std::string db_path_;
    sqlite3* db_ = nullptr;
    LogLines log_;
};

// Checks for each kind that the stream comes from the right table and column, byte for byte, that
// reading ends at end of file, and that success logs nothing.
TEST_F(ResourceDbTest, EveryKindStreamsThePayloadAsStored) {
    struct Case {
        int kind;
        const char* table;
        const char* column;
        const char* name;
    };
    const Case cases[] = {
        {DB_KIND_LIST, "LIST", "list", "total.list"},     {DB_KIND_LIST, "LIST", "list", "expert.list"},
        {DB_KIND_POOL, "POOL", "pool", "total.pool"},     {DB_KIND_WEIGHT, "WEIGHT", "weight", "expert.weight"},
        {DB_KIND_SVM, "SVM", "model", "total.domain.model"}, {DB_KIND_TEXT, "TEXT", "text", "greeting"},
        {DB_KIND_BINARY, "BINARY", "binary", "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* stream = DB_GetDataByFile(c.name, c.kind);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(Hex(ReadAll(stream)), Reference(c.table, c.column, c.name));
        EXPECT_TRUE(std::feof(stream));
        EXPECT_EQ(std::fclose(stream), 0);
    }
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ResourceDbTest, LoadersReadWordsNumbersAndLines) {
    FILE* list = DB_GetDataByFile("total.list", DB_KIND_LIST);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // Room for the 49 characters that the format allows plus the terminator.
    char word[50];
    while (std::fscanf(list, "%49s", word) == 1) names.push_back(word);
    std::fclose(list);
    EXPECT_EQ(names, (std::vector<std::string>{"mobile", "weather", "news", "music"}));

    FILE* weights = DB_GetDataByFile("expert.weight", DB_KIND_WEIGHT);
    ASSERT_NE(weights, nullptr);
    char keyword[52];
    int expert;
    float weight;
    ASSERT_EQ(std::fscanf(weights, "%51s %d %f", keyword, &expert, &weight), 3);
    EXPECT_STREQ(keyword, "alarm");
    EXPECT_EQ(expert, 12);
    EXPECT_FLOAT_EQ(weight, 0.75f);
    // The second read has no keyword: one keyword is followed by several pairs of expert and
    // weight, here 12 with 0.75 and 22 with 0.125.
    ASSERT_EQ(std::fscanf(weights, "%d %f", &expert, &weight), 2);
    EXPECT_EQ(expert, 22);
    EXPECT_FLOAT_EQ(weight, 0.125f);
    std::fclose(weights);

    // The model reader reads lines, remembers where the vectors start and comes back.
    FILE* model = DB_GetDataByFile("total.domain.model", DB_KIND_SVM);
    ASSERT_NE(model, nullptr);
    char line[128];
    long vectors = -1;
    int lines = 0;
    while (std::fgets(line, sizeof line, model) != nullptr) {
        ++lines;
        // The position is taken after the "SV" line has been read, so it points at the first
        // vector, which is read again below after the seek.
        if (std::strcmp(line, "SV\n") == 0) vectors = std::ftell(model);
    }
    EXPECT_EQ(lines, 10);
    ASSERT_GT(vectors, 0);
    ASSERT_EQ(std::fseek(model, vectors, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, model), nullptr);
    EXPECT_STREQ(line, "1 1:0.5 3:1\n");
    double rho = 0;
    ASSERT_EQ(std::fseek(model, 0, SEEK_SET), 0);
    // The rho entry is on the fifth line, so four are skipped. Reading it after going back to the
    // start shows that line and formatted reads can be mixed.
    for (int i = 0; i < 4; ++i) std::fgets(line, sizeof line, model);
    ASSERT_EQ(std::fscanf(model, "rho %lf", &rho), 1);
    EXPECT_DOUBLE_EQ(rho, -0.25);
    std::fclose(model);
}

TEST_F(ResourceDbTest, StreamPositionsStayWithinTheValue) {
    // An empty value is still a row: it gives a stream that ends at once, not null.
    FILE* empty = DB_GetDataByFile("empty", DB_KIND_TEXT);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::fgetc(empty), EOF);
    EXPECT_TRUE(std::feof(empty));
    EXPECT_EQ(std::fseek(empty, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(empty), 0);
    // One place past the end is refused and the position stays where it was.
    EXPECT_EQ(std::fseek(empty, 1, SEEK_END), -1);
    EXPECT_EQ(std::ftell(empty), 0);
    std::fclose(empty);

    FILE* bytes = DB_GetDataByFile("bytes", DB_KIND_BINARY);
    ASSERT_NE(bytes, nullptr);
    struct Seek {
        long offset;
        int whence;
        int result;
        long position;
    };
    // The rows build on each other, as each seek starts where the last one left the stream. After
    // 5, the end of the five bytes, 6 is refused and leaves 5; -3 from there gives 2; another -3
    // would give -1 and is refused, leaving 2.
    const Seek seeks[] = {
        {2, SEEK_SET, 0, 2},  {5, SEEK_SET, 0, 5},  {6, SEEK_SET, -1, 5}, {-3, SEEK_CUR, 0, 2},
        {-3, SEEK_CUR, -1, 2}, {-5, SEEK_END, 0, 0}, {-6, SEEK_END, -1, 0}, {0, SEEK_END, 0, 5},
        {-1, SEEK_SET, -1, 5}, {1L << 40, SEEK_CUR, -1, 5},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " whence " << s.whence);
        EXPECT_EQ(std::fseek(bytes, s.offset, s.whence), s.result);
        EXPECT_EQ(std::ftell(bytes), s.position);
    }

    // Two halves give the same bytes as one read; asking for more gives only the rest.
    ASSERT_EQ(std::fseek(bytes, 0, SEEK_SET), 0);
    char whole[16];
    // Sixteen bytes are asked for and only the five stored ones come; the seek that follows also
    // clears the end-of-file state.
    ASSERT_EQ(std::fread(whole, 1, sizeof whole, bytes), 5u);
    ASSERT_EQ(std::fseek(bytes, 0, SEEK_SET), 0);
    char halves[16];
    ASSERT_EQ(std::fread(halves, 1, 2, bytes), 2u);
    ASSERT_EQ(std::fread(halves + 2, 1, 10, bytes), 3u);
    // The length is passed explicitly because the payload begins with a zero byte, at which a
    // plain C string would end.
    EXPECT_EQ(std::string(whole, 5), std::string(halves, 5));
    EXPECT_EQ(Hex(std::string(whole, 5)), "00FF0A7F80");
    std::fclose(bytes);
}

TEST_F(ResourceDbTest, FailedReadsReturnNullAndReportWhere) {
    // Kinds outside the known range give null before any query, and so without a log line.
    EXPECT_EQ(DB_GetDataByFile("total.list", 6), nullptr);
    EXPECT_EQ(DB_GetDataByFile("total.list", -1), nullptr);
    EXPECT_TRUE(log_.lines.empty()) << "an unknown kind is not logged";

    EXPECT_EQ(DB_GetDataByFile("missing.list", DB_KIND_LIST), nullptr);
    // The name exists in LIST but not in POOL, so the kind really selects the table.
    EXPECT_EQ(DB_GetDataByFile("total.list", DB_KIND_POOL), nullptr) << "names are per table";
    EXPECT_EQ(DB_GetDataByFile("x' OR '1'='1", DB_KIND_LIST), nullptr) << "the name is a value";
    const std::string no_row = "Error at dialogue/core/Utils/DB_HELPER/DB_manager.cpp:386\n";
    // The three failed reads of a known kind log the same text once each. A missing row and a
    // missing connection end in different numbers, so the log tells them apart.
    EXPECT_EQ(log_.lines, (std::vector<std::string>(3, no_row)));

    log_.lines.clear();
    // Only the hook loses the connection; db_ keeps it, so TearDown can still close it.
    g_hooks.classifier_db = nullptr;
    EXPECT_EQ(DB_GetDataByFile("total.list", DB_KIND_LIST), nullptr);
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"Error at dialogue/core/Utils/DB_HELPER/DB_manager.cpp:379\n"}));
}

TEST_F(ResourceDbTest, AnOpenStreamKeepsTheDatabaseBusy) {
    FILE* stream = DB_GetDataByFile("total.pool", DB_KIND_POOL);
    ASSERT_NE(stream, nullptr);
    // The refused close leaves the connection intact, so the stream can be finished and the second
    // call succeeds.
    EXPECT_EQ(unload_db(db_), -3);
    std::fclose(stream);
    EXPECT_EQ(unload_db(db_), 0);
    // Tells TearDown that the connection is already closed.
    db_ = nullptr;
}

TEST_F(ResourceDbTest, KeptStatementsAreLentOnceAtATimeAndCloseWithTheConnection) {
    const char* sql = "SELECT count(*) FROM LIST WHERE name <> ?1";
    sqlite3_stmt* first = DB_Lease_Statement(db_, sql);
    ASSERT_NE(first, nullptr);
    sqlite3_bind_text(first, 1, "none", -1, SQLITE_STATIC);
    // The step stops at a row and not at the end, so the statement counts as in use until it is
    // returned.
    ASSERT_EQ(sqlite3_step(first), SQLITE_ROW);
    const int rows = sqlite3_column_int(first, 0);
    // While the kept statement is inside a step, a second caller gets its own copy.
    sqlite3_stmt* second = DB_Lease_Statement(db_, sql);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    sqlite3_bind_text(second, 1, "none", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(second), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(second, 0), rows);
    // The extra copy goes back first, while the kept statement is still out; the next lease must
    // nevertheless give the kept one.
    DB_Return_Statement(second);
    DB_Return_Statement(first);
    // Given back, the kept one is lent again, reset and without its old binding.
    sqlite3_stmt* again = DB_Lease_Statement(db_, sql);
    EXPECT_EQ(again, first);
    ASSERT_EQ(sqlite3_step(again), SQLITE_ROW);
    // Nothing is bound this time, and a comparison with NULL is never true, so the count is 0. A
    // binding left from the first use would give the same number as before.
    EXPECT_EQ(sqlite3_column_int(again, 0), 0) << "a NULL name matches no row";
    DB_Return_Statement(again);
    // A text that cannot be prepared gives null.
    EXPECT_EQ(DB_Lease_Statement(db_, "SELECT nothing FROM nowhere"), nullptr);
    // The connection closes with statements kept on it, and a new connection prepares its own.
    EXPECT_EQ(unload_db(db_), 0);
    ASSERT_EQ(open_db(&db_, db_path_.c_str()), 0);
    sqlite3_stmt* fresh = DB_Lease_Statement(db_, sql);
    ASSERT_NE(fresh, nullptr);
    // Statements belong to one connection, so one remembered by its text alone would still point
    // at the closed connection.
    EXPECT_EQ(sqlite3_db_handle(fresh), db_);
    DB_Return_Statement(fresh);
}

TEST_F(ResourceDbTest, OpenRefusesMissingFilesAndKeepsAttachedResultsWritable) {
    // A value that is not null and is never used as a connection, so the null found afterwards
    // must have been written by the failed open.
    sqlite3* db = reinterpret_cast<sqlite3*>(this);
    const std::string missing = dir_.File("QZD.db");
    EXPECT_EQ(open_db(&db, missing.c_str()), -3);
    EXPECT_EQ(db, nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing resource is never created";
    EXPECT_EQ(open_db(&db, nullptr), -3);
    EXPECT_EQ(open_db(nullptr, db_path_.c_str()), -3);

    // The domain expert collects its results in an attached in-memory database.
    char* error = nullptr;
    // Creating and filling the table must work, so the way the connection is opened may not make
    // attached databases read-only.
    EXPECT_EQ(sqlite3_exec(db_, "ATTACH DATABASE ':memory:' AS RESULT;"
                                "CREATE TABLE RESULT.Results (docid INTEGER, DOMAIN TEXT);"
                                "INSERT INTO RESULT.Results VALUES (1, 'weather');"
                                "DETACH DATABASE RESULT;",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    // Does nothing when error is null, so it needs no check.
    sqlite3_free(error);
}

TEST_F(ResourceDbTest, LookupReturnsOneOfTheMatchingRows) {
    char out[DB_LOOKUP_TEXT_SIZE] = "untouched";
    EXPECT_EQ(search_db(db_, "CHAT", "hola", out), 1);
    // Three rows match and any of them may be chosen, so membership in the set is tested instead
    // of one fixed text.
    EXPECT_TRUE((std::set<std::string>{"one", "two", "three"}).count(out)) << out;

    // Reseeded from the clock in whole seconds, so calls within a second agree.
    for (int attempt = 0; attempt < 5; ++attempt) {
        char first[DB_LOOKUP_TEXT_SIZE];
        char second[DB_LOOKUP_TEXT_SIZE];
        const time_t before = std::time(nullptr);
        ASSERT_EQ(search_db(db_, "CHAT", "hola", first), 1);
        ASSERT_EQ(search_db(db_, "CHAT", "hola", second), 1);
        // If the second changed between the two lookups, their seeds may differ, so that attempt
        // proves nothing and another is made.
        if (std::time(nullptr) != before) continue;
        EXPECT_STREQ(first, second);
        break;
    }

    EXPECT_EQ(search_joinable_table(db_, "REPLY", "ANSWER", "gracias", out), 1);
    EXPECT_STREQ(out, "de nada");

    // Keys and values are converted between CP949 and the stored UTF-8.
    EXPECT_EQ(search_db(db_, "CHAT", "\xBE\xC8\xB3\xE7", out), 1);
    EXPECT_STREQ(out, "\xB9\xDD\xB0\xA1\xBF\xF6\xBF\xE4");
}

// A search that works but finds nothing gives -5; null arguments and statements that cannot be
// prepared or run give -3. In each case the caller's buffer keeps its old text.
TEST_F(ResourceDbTest, LookupFailuresLeaveTheOutputAlone) {
    struct Case {
        const char* what;
        sqlite3* db;
        const char* table;
        const char* keyword;
        int expected;
    };
    // A table name cannot be bound as a value the way the keyword can, so names carrying SQL or a
    // quote have to be refused. The single quote mark as keyword is an unfinished phrase for the
    // full-text search, and this fails with -3 instead of counting as no match.
    const Case cases[] = {
        {"no match", db_, "CHAT", "zapato", -5},
        {"null handle", nullptr, "CHAT", "hola", -3},
        {"null table", db_, nullptr, "hola", -3},
        {"null keyword", db_, "CHAT", nullptr, -3},
        {"unknown table", db_, "NOTHERE", "hola", -3},
        {"statement in the name", db_, "CHAT WHERE 1; DROP TABLE LIST; --", "hola", -3},
        {"quoted name", db_, "CHAT\"", "hola", -3},
        {"bad full-text query", db_, "CHAT", "\"", -3},
        {"not a full-text table", db_, "ANSWER", "x", -3},
        {"too few columns", db_, "KEYS", "solo", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[DB_LOOKUP_TEXT_SIZE] = "untouched";
        EXPECT_EQ(search_db(c.db, c.table, c.keyword, out), c.expected);
        EXPECT_STREQ(out, "untouched");
    }
    char out[DB_LOOKUP_TEXT_SIZE] = "untouched";
    EXPECT_EQ(search_db(db_, "CHAT", "hola", nullptr), -3);
    EXPECT_EQ(search_joinable_table(db_, "REPLY", nullptr, "gracias", out), -3);
    EXPECT_EQ(search_joinable_table(db_, "REPLY", "ANSWER; DROP TABLE LIST", "gracias", out), -3);
    EXPECT_EQ(search_joinable_table(db_, "REPLY", "ANSWER", "nada", out), -5);
    EXPECT_STREQ(out, "untouched");
    // Two of the names above carried a DROP of LIST; reading from that table shows that neither
    // was run.
    FILE* still_there = DB_GetDataByFile("total.list", DB_KIND_LIST);
    ASSERT_NE(still_there, nullptr);
    std::fclose(still_there);
}

TEST_F(ResourceDbTest, LongKeysAndValuesStayWithinTheLookupBuffers) {
    // 6,000 UTF-8 Hangul syllables: the value is cut to whole characters within 4,095
    // bytes before conversion.
    char out[DB_LOOKUP_TEXT_SIZE];
    ASSERT_EQ(search_db(db_, "CHAT", "largo", out), 1);
    const size_t length = std::strlen(out);
    // 1,365 characters of three bytes fill the 4,095 bytes exactly and one more would need 4,098.
    // Converted, they take 2,730 bytes.
    EXPECT_EQ(length, 1365u * 2) << "1,365 three-byte characters fit, two CP949 bytes each";
    // Comparing pair by pair shows that the cut left no half character behind.
    for (size_t i = 0; i < length; i += 2) ASSERT_EQ(std::string(out + i, 2), "\xB0\xA1");

    // A CP949 key of 4,095 bytes grows to over 6,000 UTF-8 bytes.
    std::string key;
    while (key.size() < 5000) key += "\xB0\xA1";
    // The loop builds 2,500 syllables, which would take 7,500 bytes in UTF-8. Such a key must end
    // as a plain search without a match, not as an error.
    EXPECT_EQ(search_db(db_, "CHAT", key.c_str(), out), -5);
}

}  // namespace
