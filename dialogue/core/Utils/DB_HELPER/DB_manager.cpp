// SQLite access of the dialogue engine: opening resource databases, handing a named
// resource of the classifier database to its loader as a stdio stream read in place
// from the statement, and the two full-text lookups. Fed by the resource root's
// databases; feeds the list, pool, weight and model loaders and the Korean pack.
#include <dialogue/DB_manager.h>

#include <android/log.h>
#include <dialogue/codepage.h>
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char kUnitPath[] = "dialogue/core/Utils/DB_HELPER/DB_manager.cpp";

// Failure points of DB_GetDataByFile, as its log line reports them.
enum FailurePoint {
    kPrepareFailed = 379,
    kNoRow = 386,
    kNoStream = 392,
    kOtherStepResult = 402,
};

// Every failed resource read passes here, so one breakpoint catches them all.
void ReportResourceFailure(FailurePoint point) {
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "Error at %s:%d\n", kUnitPath,
                        static_cast<int>(point));
}

struct ResourceTable {
    const char* table;
    const char* column;
};

// Indexed by DbResourceKind; only these names ever reach the SQL text.
const ResourceTable kResourceTables[] = {
    {"LIST", "list"}, {"POOL", "pool"}, {"WEIGHT", "weight"},
    {"SVM", "model"}, {"TEXT", "text"}, {"BINARY", "binary"},
};

// The stream's context: the value of one column of the statement's current row.
struct BlobStream {
    sqlite3_stmt* statement;    // owned; finalised on close
    uint32_t position;          // read position, 0..size
    int32_t size;               // bytes of the value
    const unsigned char* data;  // the value in place, valid until the statement moves
};

ssize_t BlobRead(void* cookie, char* buffer, size_t wanted) {
    auto* stream = static_cast<BlobStream*>(cookie);
    const size_t left = static_cast<size_t>(stream->size) - stream->position;
    const size_t count = wanted < left ? wanted : left;
    if (count > 0) std::memcpy(buffer, stream->data + stream->position, count);
    stream->position += static_cast<uint32_t>(count);
    return static_cast<ssize_t>(count);
}

int BlobSeek(void* cookie, off64_t* offset, int whence) {
    auto* stream = static_cast<BlobStream*>(cookie);
    int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = stream->position; break;
        case SEEK_END: base = stream->size; break;
        default: return -1;
    }
    // Before the start or past the end is refused; the end itself is a position.
    if (*offset < -base || *offset > stream->size - base) return -1;
    stream->position = static_cast<uint32_t>(base + *offset);
    *offset = stream->position;
    return 0;
}

int BlobClose(void* cookie) {
    auto* stream = static_cast<BlobStream*>(cookie);
    sqlite3_finalize(stream->statement);
    std::free(stream);
    return 0;
}

bool IsPlainIdentifier(const char* name) {
    if (name[0] == '\0') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(p != name && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// A caller's table name reaches the SQL text only when it is a plain identifier that
// names a table of the database, so it can never change what the query does.
bool IsKnownTable(sqlite3* db, const char* name) {
    if (!IsPlainIdentifier(name)) return false;
    sqlite3_stmt* statement = DB_Lease_Statement(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (statement == nullptr) return false;
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_TRANSIENT);
    const bool known = sqlite3_step(statement) == SQLITE_ROW;
    DB_Return_Statement(statement);
    return known;
}

// Longest prefix of at most limit bytes that does not split a UTF-8 character.
size_t Utf8Prefix(const unsigned char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t end = limit;
    while (end > 0 && (text[end] & 0xC0) == 0x80) --end;
    return end;
}

int ReportSqlError(sqlite3* db, sqlite3_stmt* statement) {
    std::fprintf(stderr, "SQL error : %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return DB_ERR_SQL;
}

// Shared body of the two lookups: `sql` selects the candidate rows with the keyword as
// parameter 1, and `column` is the result column whose value is returned.
int LookupRandomRow(sqlite3* db, const std::string& sql, const char* keyword, int column,
                    char* out) {
    enum { kKeywordMax = DB_LOOKUP_TEXT_SIZE - 1 };
    char cp949_keyword[DB_LOOKUP_TEXT_SIZE];
    std::strncpy(cp949_keyword, keyword, kKeywordMax);
    cp949_keyword[kKeywordMax] = '\0';
    // A two-byte CP949 code grows to three UTF-8 bytes.
    char utf8_keyword[kKeywordMax * 3 / 2 + 1];
    cp949_to_utf8(cp949_keyword, utf8_keyword);

    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return ReportSqlError(db, statement);
    }
    sqlite3_bind_text(statement, 1, utf8_keyword, -1, SQLITE_TRANSIENT);
    if (sqlite3_column_count(statement) <= column) {
        std::fprintf(stderr, "SQL error : %s\n", "result has too few columns");
        sqlite3_finalize(statement);
        return DB_ERR_SQL;
    }

    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) ++rows;
    if (rc != SQLITE_DONE) return ReportSqlError(db, statement);
    if (rows == 0) {
        sqlite3_finalize(statement);
        return DB_ERR_NO_ROW;
    }

    // Reseeded on every call: two lookups within one second pick the same row.
    srand48(static_cast<long>(std::time(nullptr)));
    const long pick = lrand48() % rows;
    sqlite3_reset(statement);
    for (long row = 0; row <= pick; ++row) {
        if (sqlite3_step(statement) != SQLITE_ROW) return ReportSqlError(db, statement);
    }
    const auto* value = sqlite3_column_text(statement, column);
    const size_t value_length = value ? static_cast<size_t>(sqlite3_column_bytes(statement, column)) : 0;
    char utf8_value[DB_LOOKUP_TEXT_SIZE];
    const size_t kept = Utf8Prefix(value, value_length, DB_LOOKUP_TEXT_SIZE - 1);
    if (kept > 0) std::memcpy(utf8_value, value, kept);
    utf8_value[kept] = '\0';
    char cp949_value[DB_LOOKUP_TEXT_SIZE];
    utf8_to_cp949(utf8_value, cp949_value);
    sqlite3_finalize(statement);
    std::strcpy(out, cp949_value);
    return DB_FOUND;
}

int RefuseArguments() {
    std::fputs("Null pointer of inputs\n", stderr);
    return DB_ERR_SQL;
}

int RefuseTable() {
    std::fprintf(stderr, "SQL error : %s\n", "no such table");
    return DB_ERR_SQL;
}

std::string Quoted(const char* identifier) { return std::string("\"") + identifier + "\""; }

// Statements kept per connection and SQL text. Preparing a statement parses its text and
// resolves its tables every time, which for the pattern search's few statements was a
// fifth of a turn.
struct KeptStatement {
    sqlite3* db;
    std::string sql;
    sqlite3_stmt* statement;
    bool leased;
};

struct KeptStatements {
    std::mutex mutex;
    std::vector<KeptStatement> kept;
};

KeptStatements& Kept() {
    static KeptStatements* kept = new KeptStatements;  // outlives every connection's close
    return *kept;
}

void FinalizeKept(sqlite3* db) {
    KeptStatements& k = Kept();
    std::lock_guard<std::mutex> guard(k.mutex);
    for (auto it = k.kept.begin(); it != k.kept.end();) {
        if (it->db != db) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->statement);
        it = k.kept.erase(it);
    }
}

}  // namespace

sqlite3_stmt* DB_Lease_Statement(sqlite3* handle, const char* sql) {
    if (handle == nullptr || sql == nullptr) return nullptr;
    KeptStatements& k = Kept();
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        for (KeptStatement& s : k.kept) {
            if (s.db == handle && !s.leased && s.sql == sql) {
                s.leased = true;
                return s.statement;
            }
        }
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(k.mutex);
    bool held = false;
    for (const KeptStatement& s : k.kept) held = held || (s.db == handle && s.sql == sql);
    // A second copy is only lent while the kept one is busy, and finalised on return.
    if (!held) k.kept.push_back(KeptStatement{handle, sql, statement, true});
    return statement;
}

void DB_Return_Statement(sqlite3_stmt* statement) {
    if (statement == nullptr) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    KeptStatements& k = Kept();
    {
        std::lock_guard<std::mutex> guard(k.mutex);
        for (KeptStatement& s : k.kept) {
            if (s.statement == statement) {
                s.leased = false;
                return;
            }
        }
    }
    sqlite3_finalize(statement);
}

int DB_Is_Known_Table(sqlite3* handle, const char* name) {
    return handle != nullptr && name != nullptr && IsKnownTable(handle, name) ? 1 : 0;
}

int open_db(sqlite3** handle, const char* path) {
    if (handle == nullptr || path == nullptr) {
        std::fputs("Null pointer of strings\n", stderr);
        return DB_ERR_SQL;
    }
    *handle = nullptr;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing resource is an error instead of a new empty
    // database; read-write because the classifier attaches a writable in-memory result
    // database, which a read-only connection would refuse.
    const int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "Can't open database : %s\n", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return DB_ERR_SQL;
    }
    *handle = db;
    return DB_OK;
}

int unload_db(sqlite3* handle) {
    FinalizeKept(handle);
    return sqlite3_close(handle) == SQLITE_OK ? DB_OK : DB_ERR_SQL;
}

FILE* sqlite3_fmemopen(sqlite3_stmt* statement, int column) {
    auto* stream = static_cast<BlobStream*>(std::calloc(1, sizeof(BlobStream)));
    if (stream == nullptr) return nullptr;
    stream->statement = statement;
    stream->data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    stream->size = sqlite3_column_bytes(statement, column);
    stream->position = 0;
    const cookie_io_functions_t operations = {BlobRead, nullptr, BlobSeek, BlobClose};
    FILE* file = fopencookie(stream, "r", operations);
    if (file == nullptr) std::free(stream);
    return file;
}

FILE* DB_GetDataByFile(const char* name, int kind) {
    if (kind < DB_KIND_LIST || kind > DB_KIND_BINARY || name == nullptr) return nullptr;
    const ResourceTable& resource = kResourceTables[kind];
    const std::string sql = std::string("SELECT ") + resource.column + " FROM " + resource.table +
                            " WHERE name = ?1";
    sqlite3* db = NLU_Classifier_DB();
    sqlite3_stmt* statement = nullptr;
    if (db == nullptr || sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        ReportResourceFailure(kPrepareFailed);
        return nullptr;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        FILE* stream = sqlite3_fmemopen(statement, 0);
        if (stream != nullptr) return stream;
        sqlite3_finalize(statement);
        ReportResourceFailure(kNoStream);
        return nullptr;
    }
    sqlite3_finalize(statement);
    ReportResourceFailure(rc == SQLITE_DONE ? kNoRow : kOtherStepResult);
    return nullptr;
}

int search_db(sqlite3* handle, const char* table, const char* keyword, char* out) {
    if (!handle || !table || !keyword || !out) return RefuseArguments();
    if (!IsKnownTable(handle, table)) return RefuseTable();
    const std::string quoted = Quoted(table);
    const std::string sql = "SELECT * FROM " + quoted + " WHERE " + quoted + ".KEY MATCH ?1";
    return LookupRandomRow(handle, sql, keyword, 1, out);
}

int search_joinable_table(sqlite3* handle, const char* table, const char* joined_table,
                          const char* keyword, char* out) {
    if (!handle || !table || !joined_table || !keyword || !out) return RefuseArguments();
    if (!IsKnownTable(handle, table) || !IsKnownTable(handle, joined_table)) return RefuseTable();
    const std::string first = Quoted(table);
    const std::string second = Quoted(joined_table);
    const std::string sql = "SELECT * FROM " + first + " INNER JOIN " + second + " ON " + first +
                            ".RES_ID = " + second + ".RES_ID WHERE " + first + ".KEY MATCH ?1";
    return LookupRandomRow(handle, sql, keyword, 4, out);
}
