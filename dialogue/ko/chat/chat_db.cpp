// The QZC.db access layer. The statement texts keep their '%s' and %d slots; each slot
// becomes a bound parameter, so no text or number can change what a statement does.
// Table and column names come only from the schema's own names.
#include <dialogue/chat_db.h>

#include <dialogue/codepage.h>

#include <android/log.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

extern "C" {

// Duplicates are kept out by the UNIQUE column of key_temp, since an FTS3 table does not enforce
// column constraints. Texts are gathered there first and moved to chatting_key by
// QZC_MOVE_KEY_TEMP.
const char* const QZC_CREATE_CHATTING_KEY =
    "DROP TABLE IF EXISTS key_temp; DROP TABLE IF EXISTS chatting_key; CREATE TABLE key_temp (USR varchar(512) "
    "UNIQUE);CREATE VIRTUAL TABLE chatting_key USING FTS3(USR);";
// The key covers the pair, so one USR_ID may have many SYS_ID values, but the same pair inserted
// twice is a constraint error.
const char* const QZC_CREATE_DECISION =
    "DROP TABLE IF EXISTS decision; CREATE TABLE decision (USR_ID INTEGER, SYS_ID INTEGER, FOREIGN KEY(USR_ID) "
    "REFERENCES chatting_key(rowid), FOREIGN KEY(SYS_ID) REFERENCES chatting_res(rowid), PRIMARY KEY(USR_ID,SYS_ID));";
// Same two-step scheme as for the keys: res_temp rejects duplicates and chatting_res is the
// searchable table.
const char* const QZC_CREATE_CHATTING_RES =
    "DROP TABLE IF EXISTS res_temp; DROP TABLE IF EXISTS chatting_res; CREATE TABLE res_temp (SYS varchar(1024) "
    "UNIQUE);CREATE VIRTUAL TABLE chatting_res USING fts3(SYS);";
const char* const QZC_DROP_DIALCHAT = "DROP TABLE IF EXISTS dialchat;";
// Has no DROP of its own, unlike the texts above, so it fails while the table exists; run
// QZC_DROP_DIALCHAT first or go through create_table.
const char* const QZC_CREATE_DIALCHAT =
    "CREATE TABLE dialchat (psysid INTEGER, cusrid INTEGER, csysid INTEGER, FOREIGN KEY(psysid) REFERENCES "
    "chatting_res(rowid), FOREIGN KEY(cusrid) REFERENCES chatting_key(rowid), FOREIGN KEY(csysid) REFERENCES "
    "chatting_res(rowid), PRIMARY KEY(psysid, cusrid, csysid));";
const char* const QZC_DROP_CHATINDEX = "DROP TABLE IF EXISTS chatindex;";
const char* const QZC_CREATE_CHATINDEX = "CREATE VIRTUAL TABLE chatindex USING fts3(mor TEXT, dids TEXT);";
const char* const QZC_INSERT_RES_TEMP = "INSERT INTO res_temp (SYS) VALUES ('%s');";
const char* const QZC_INSERT_KEY_TEMP = "INSERT INTO key_temp (USR) VALUES ('%s');";
// Holds two statements, so it has to go through execute_sql; sqlite3_prepare_v2 compiles only the
// first one of a text.
const char* const QZC_MOVE_KEY_TEMP = "INSERT INTO chatting_key SELECT USR FROM key_temp; DROP TABLE IF EXISTS key_temp;";
const char* const QZC_MOVE_RES_TEMP = "INSERT INTO chatting_res SELECT SYS FROM res_temp; DROP TABLE IF EXISTS res_temp;";
const char* const QZC_INSERT_DECISION = "INSERT INTO decision (USR_ID, SYS_ID) VALUES (%d,%d);";
const char* const QZC_INSERT_DIALCHAT = "INSERT INTO dialchat (psysid, cusrid, csysid) VALUES (%d,%d,%d);";
const char* const QZC_INSERT_CHATINDEX = "INSERT INTO chatindex (mor,dids) VALUES ('%s', '%s');";
const char* const QZC_SELECT_KEY_ID = "SELECT rowid FROM chatting_key WHERE USR MATCH '%s';";
// MATCH alone also finds longer texts that contain the words. For "hi" it would accept "hi there",
// but the lengths 2 and 8 differ, so that row is dropped. Both slots take the same text.
const char* const QZC_SELECT_RES_ID = "SELECT rowid FROM chatting_res WHERE SYS MATCH '%s' AND LENGTH('%s') = LENGTH(SYS);";
const char* const QZC_SELECT_DIALCHAT = "SELECT csysid FROM dialchat WHERE psysid=%d and cusrid=%d;";
const char* const QZC_SELECT_DECISION = "SELECT SYS_ID FROM decision WHERE USR_ID=%d;";
const char* const QZC_SELECT_RES_TEXT = "SELECT SYS FROM chatting_res WHERE rowid=%d;";
const char* const QZC_SELECT_CHATINDEX = "SELECT dids FROM chatindex WHERE mor MATCH '%s';";

}  // extern "C"

namespace {

constexpr const char* kTag = "Doreroda";
// Limit in bytes, terminator included, for a statement text and separately for each text bound to
// it.
constexpr size_t kStatementMax = 4096;
// Bounds query and key together in DB_get_str. The query text has 51 characters, so a key may have
// up to 972 bytes after conversion.
constexpr size_t kDictQueryMax = 1024;
constexpr const char* kDictQuery = "SELECT value FROM virtual_dict WHERE key MATCH '%s'";

#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, kTag, __VA_ARGS__)

// SQLite cannot bind a table or column name as a parameter, so such names are pasted into the
// statement. Only names listed here get that far; a new table must be added before drop_table,
// create_table, optimize or get_max_value accept it.
const char* const kTables[] = {"chatting_key", "chatting_res", "decision", "dialchat", "chatindex",
                               "key_temp",     "res_temp",     "virtual_dict"};
const char* const kColumns[] = {"rowid", "USR", "SYS", "USR_ID", "SYS_ID", "psysid",
                                "cusrid", "csysid", "mor", "dids", "key", "value"};

// Compares exactly, including case, although SQLite itself ignores case in names.
template <size_t N>
bool OneOf(const char* name, const char* const (&names)[N]) {
    if (name == nullptr) return false;
    for (const char* n : names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// A statement text with each '%s', %s and %d slot turned into a parameter; the slots'
// kinds in order ('s' or 'd'). False for a text too long or with another % directive.
bool Parameterise(const char* format, std::string* sql, std::string* kinds) {
    if (format == nullptr || std::strlen(format) >= kStatementMax) return false;
    for (const char* p = format; *p != '\0'; ++p) {
        // The quotes have to go together with the slot, because '?' in quotes would be a
        // one-character text and not a parameter.
        if (p[0] == '\'' && p[1] == '%' && p[2] == 's' && p[3] == '\'') {
            *sql += '?';
            *kinds += 's';
            p += 3;
        } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            *sql += '?';
            *kinds += p[1];
            ++p;
        } else if (p[0] == '%') {
            return false;
        } else {
            *sql += *p;
        }
    }
    return true;
}

// The CP949 text converted to UTF-8; false when it does not fit a statement.
bool Utf8(const char* text, std::string* out) {
    const size_t n = std::strlen(text);
    if (n >= kStatementMax) return false;
    // A two-byte CP949 character needs at most three bytes in UTF-8 and an ASCII byte stays one,
    // hence the factor 3/2. Four bytes of input get 7 bytes of buffer, the last for the
    // terminator.
    std::vector<char> utf8(n * 3 / 2 + 1);
    cp949_to_utf8(text, utf8.data());
    out->assign(utf8.data());
    // Checked again because the text may have grown: 4000 bytes can become 6000.
    return out->size() < kStatementMax;
}

// The same for a cleaned copy of the text.
bool CleanUtf8(const char* text, std::string* out) {
    if (std::strlen(text) >= kStatementMax) return false;
    std::string copy(text);
    cleanDBentity(copy.data());
    return Utf8(copy.c_str(), out);
}

// A constraint error gets its own code, which lets a caller tell a duplicate row from a real
// failure.
int StepResult(int rc) {
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return 0;
    return rc == SQLITE_CONSTRAINT ? CHAT_DB_CONSTRAINT : -3;
}

// Prepares the parameterised statement and binds texts (every text slot gets `text`, or
// `second` from the second slot on when it is given) and integers in order.
sqlite3_stmt* Prepare(sqlite3* db, const char* format, const std::string* text, std::initializer_list<int> ints,
                      const std::string* second = nullptr) {
    std::string sql, kinds;
    if (!Parameterise(format, &sql, &kinds)) return nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        LOGD("SQL error : %s\n", sqlite3_errmsg(db));
        // Finalizing a null statement does nothing, so this needs no check.
        sqlite3_finalize(st);
        return nullptr;
    }
    auto next = ints.begin();
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Preset to an error, so a slot for which the caller gave no text or number fails the
        // whole call and is not left as NULL.
        int rc = SQLITE_MISUSE;
        const std::string* t = second != nullptr && i > 0 ? second : text;
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so the
        // statement does not depend on the strings' lifetime.
        if (kinds[i] == 's' && t != nullptr) rc = sqlite3_bind_text(st, int(i + 1), t->c_str(), -1, SQLITE_TRANSIENT);
        if (kinds[i] == 'd' && next != ints.end()) rc = sqlite3_bind_int(st, int(i + 1), *next++);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
    }
    // The caller owns the statement and has to finalize it.
    return st;
}

// Runs a query into a result table: a header row, then the rows, each cell a copy.
int Table(sqlite3_stmt* st, int* rows, int* columns, char*** result) {
    const int c = sqlite3_column_count(st);
    std::vector<char*> cells;
    // An SQL NULL becomes an empty string, so a null cell can only mean that memory ran out.
    // free_db_table needs this, as it stops at the first null pointer.
    auto copy = [](const char* s) {
        const size_t n = s != nullptr ? std::strlen(s) : 0;
        char* d = static_cast<char*>(std::malloc(n + 1));
        if (d != nullptr) {
            if (n > 0) std::memcpy(d, s, n);
            d[n] = '\0';
        }
        return d;
    };
    bool copied = true;
    for (int i = 0; i < c; ++i) cells.push_back(copy(sqlite3_column_name(st, i)));
    int r = 0, rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The text SQLite returns is valid only until the next step, so it is copied at once.
        for (int i = 0; i < c; ++i) cells.push_back(copy(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        ++r;
    }
    // Failed copies are looked for after the loop, in one place; free accepts the null cells among
    // the others.
    for (const char* cell : cells) copied = copied && cell != nullptr;
    if (rc != SQLITE_DONE || !copied) {
        for (char* cell : cells) std::free(cell);
        return -3;
    }
    // One pointer more than there are cells; calloc leaves it null as the end mark.
    auto** table = static_cast<char**>(std::calloc(cells.size() + 1, sizeof(char*)));
    if (table == nullptr) {
        for (char* cell : cells) std::free(cell);
        return -3;
    }
    std::memcpy(table, cells.data(), cells.size() * sizeof(char*));
    *rows = r;
    *columns = c;
    *result = table;
    return 0;
}

int Missing() {
    LOGD("Null pointer of inputs\n");
    return -3;
}

// Changes the one-byte characters of a CP949 text in place; a byte with its high bit set
// and the byte after it are one character and stay as they are.
template <class Map>
char* MapSingleBytes(char* text, Map map) {
    if (text == nullptr) {
        LOGD("Null pointer of inputs\n");
        return nullptr;
    }
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
        if (*p & 0x80) {
            // A lead byte with nothing after it ends the walk, since stepping over its partner
            // would jump past the terminator.
            if (p[1] == 0) break;
            ++p;
            continue;
        }
        *p = map(*p);
    }
    return text;
}

}  // namespace

extern "C" {

// sqlite3_close refuses while statements are still open, and the handle then stays usable and
// still has to be closed. A null handle counts as closed.
int close_db(sqlite3* handle) { return sqlite3_close(handle) == SQLITE_OK ? 0 : -3; }

int create_chat_db(sqlite3** handle, const char* path) {
    if (handle == nullptr || path == nullptr) return Missing();
    *handle = nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which must be closed to free its memory.
        sqlite3_close(db);
        return -3;
    }
    *handle = db;
    return 0;
}

// Runs several statements in a row and stops at the first that fails. Those before it keep their
// effect unless the caller has opened a transaction.
int execute_sql(sqlite3* handle, const char* statements) {
    if (handle == nullptr || statements == nullptr) return -3;
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, statements, nullptr, nullptr, &error);
    // The message is not used, but SQLite allocated it and it has to be returned; null is
    // accepted.
    sqlite3_free(error);
    if (rc == SQLITE_OK) return 0;
    return rc == SQLITE_CONSTRAINT ? CHAT_DB_CONSTRAINT : -3;
}

int drop_table(sqlite3* handle, const char* table) {
    if (handle == nullptr || table == nullptr || table[0] == '\0') {
        LOGD("Null pointer of strings\n");
        return -3;
    }
    if (!OneOf(table, kTables)) return -3;
    // IF EXISTS makes dropping a table that is not there a success.
    return execute_sql(handle, ("DROP TABLE IF EXISTS " + std::string(table) + ";").c_str());
}

int create_table(sqlite3* handle, const char* statements, const char* table) {
    if (statements == nullptr || statements[0] == '\0' || table == nullptr || table[0] == '\0') {
        LOGD("Null pointer of strings\n");
        return -3;
    }
    // The old table and its rows are gone before the new statements run, so if those fail no table
    // is left. This call also catches a null handle.
    if (drop_table(handle, table) != 0) return -3;
    return execute_sql(handle, statements);
}

int optimize(sqlite3* handle, const char* table) {
    if (handle == nullptr || table == nullptr) return Missing();
    if (!OneOf(table, kTables)) return -3;
    const std::string t(table);
    // The special FTS insert into the column named like the table merges the index into one
    // structure, which makes searches faster. On an ordinary table no such column exists and the
    // call returns -3.
    return execute_sql(handle, ("INSERT INTO " + t + "(" + t + ") VALUES ('optimize');").c_str());
}

// Returns 1 when a maximum other than 0 was found, with the value in out. An empty table gives a
// row holding NULL, which reads as 0, so it returns -3 just like a true maximum of 0.
int get_max_value(sqlite3* handle, const char* table, const char* column, int* out) {
    if (handle == nullptr || table == nullptr || column == nullptr || out == nullptr) return Missing();
    if (!OneOf(table, kTables) || !OneOf(column, kColumns)) return -3;
    const std::string sql = "SELECT max(" + std::string(column) + ") FROM " + table + ";";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
        sqlite3_finalize(st);
        return -3;
    }
    const int rc = sqlite3_step(st);
    int result = -5;
    if (rc == SQLITE_ROW) {
        *out = sqlite3_column_int(st, 0);
        result = *out != 0 ? 1 : -3;
    } else if (rc != SQLITE_DONE) {
        LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
        result = -3;
    }
    sqlite3_finalize(st);
    return result;
}

int begin_transaction(sqlite3* handle) {
    if (handle == nullptr) return Missing();
    return execute_sql(handle, "PRAGMA foreign_keys=OFF;BEGIN TRANSACTION;");
}

int end_transaction(sqlite3* handle) {
    if (handle == nullptr) return Missing();
    return execute_sql(handle, "COMMIT;");
}

// The numbers fill the %d slots from left to right; with QZC_INSERT_DECISION a is USR_ID and b is
// SYS_ID. A repeated pair returns CHAT_DB_CONSTRAINT.
int table_insert_int2int(sqlite3* handle, const char* format, int a, int b) {
    if (handle == nullptr) return Missing();
    sqlite3_stmt* st = Prepare(handle, format, nullptr, {a, b});
    if (st == nullptr) return -3;
    const int r = StepResult(sqlite3_step(st));
    sqlite3_finalize(st);
    return r;
}

int table_insert_int3(sqlite3* handle, const char* format, int a, int b, int c) {
    if (handle == nullptr) return Missing();
    // A format with more than three %d slots fails in Prepare, while one with fewer leaves the
    // last numbers unused.
    sqlite3_stmt* st = Prepare(handle, format, nullptr, {a, b, c});
    if (st == nullptr) return -3;
    const int r = StepResult(sqlite3_step(st));
    sqlite3_finalize(st);
    return r;
}

int table_insert_str(sqlite3* handle, const char* format, const char* text) {
    return table_insert_str2(handle, format, text, nullptr);
}

// With QZC_INSERT_CHATINDEX text goes to mor and second to dids. When second is null, each text
// slot receives text.
int table_insert_str2(sqlite3* handle, const char* format, const char* text, const char* second) {
    if (handle == nullptr || text == nullptr) return Missing();
    // The caller has cleaned the texts; they are only converted here.
    std::string a, b;
    if (!Utf8(text, &a) || (second != nullptr && !Utf8(second, &b))) return -3;
    sqlite3_stmt* st = Prepare(handle, format, &a, {}, second != nullptr ? &b : nullptr);
    if (st == nullptr) return -3;
    const int r = StepResult(sqlite3_step(st));
    sqlite3_finalize(st);
    return r;
}

// The slots may stand in either order, since Prepare picks the text or the number by the kind of
// each slot.
int table_insert_str_int(sqlite3* handle, const char* format, const char* text, int n) {
    if (handle == nullptr || text == nullptr) return Missing();
    std::string utf8;
    if (!Utf8(text, &utf8)) return -3;
    sqlite3_stmt* st = Prepare(handle, format, &utf8, {n});
    if (st == nullptr) return -3;
    const int r = StepResult(sqlite3_step(st));
    sqlite3_finalize(st);
    return r;
}

// Having no matching row is still a success: rows is 0 and result holds just the header. On
// success the caller releases result with free_db_table; on failure the three outputs are
// untouched.
int searchDB_byInt(sqlite3* handle, const char* format, int n, int* rows, int* columns, char*** result) {
    if (handle == nullptr || format == nullptr || n < 0 || rows == nullptr || columns == nullptr || result == nullptr)
        return Missing();
    sqlite3_stmt* st = Prepare(handle, format, nullptr, {n});
    if (st == nullptr) return -3;
    const int r = Table(st, rows, columns, result);
    if (r != 0) LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
    sqlite3_finalize(st);
    return r;
}

// With QZC_SELECT_DIALCHAT a is psysid and b is cusrid. Negative numbers, such as the error codes
// of getID_byStr, are refused before a query is made.
int searchDB_byInt2(sqlite3* handle, const char* format, int a, int b, int* rows, int* columns, char*** result) {
    if (handle == nullptr || format == nullptr || a < 0 || b < 0 || rows == nullptr || columns == nullptr ||
        result == nullptr)
        return Missing();
    sqlite3_stmt* st = Prepare(handle, format, nullptr, {a, b});
    if (st == nullptr) return -3;
    const int r = Table(st, rows, columns, result);
    if (r != 0) LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
    sqlite3_finalize(st);
    return r;
}

int searchDB_byStr(sqlite3* handle, const char* format, const char* text, int* rows, int* columns, char*** result) {
    if (handle == nullptr || format == nullptr || text == nullptr || rows == nullptr || columns == nullptr ||
        result == nullptr)
        return Missing();
    std::string utf8;
    // Search texts are cleaned here, whereas the inserts expect it to have been done, so stored
    // texts need the same cleaning for the two to match.
    if (!CleanUtf8(text, &utf8)) return -3;
    sqlite3_stmt* st = Prepare(handle, format, &utf8, {});
    if (st == nullptr) return -3;
    const int r = Table(st, rows, columns, result);
    if (r != 0) LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
    sqlite3_finalize(st);
    return r;
}

// Returns the first column of the first row, -1 when nothing matches and -3 on an error. Further
// rows are not looked at.
int getID_byStr(sqlite3* handle, const char* format, const char* text) {
    if (handle == nullptr || format == nullptr || text == nullptr) return Missing();
    std::string utf8;
    if (!CleanUtf8(text, &utf8)) return -3;
    sqlite3_stmt* st = Prepare(handle, format, &utf8, {});
    if (st == nullptr) return -3;
    const int rc = sqlite3_step(st);
    int id = -1;
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int(st, 0);
    } else if (rc != SQLITE_DONE) {
        LOGD("SQL error : %s\n", sqlite3_errmsg(handle));
        id = -3;
    }
    sqlite3_finalize(st);
    return id;
}

int getID_byStr2(sqlite3* handle, const char* format, const char* text) { return getID_byStr(handle, format, text); }

// Returns the number of rows, so 0 stands for no match as well as for a failed search. After a
// search without a match result still holds a header table to be freed, while a failure leaves it
// as it was; set it to null before the call to tell them apart.
int DB_get_str(sqlite3* handle, const char* key, char*** result) {
    if (handle == nullptr || key == nullptr || key[0] == '\0' || result == nullptr) return -1;
    std::string utf8;
    if (!CleanUtf8(key, &utf8) || utf8.size() + std::strlen(kDictQuery) >= kDictQueryMax) return 0;
    sqlite3_stmt* st = Prepare(handle, kDictQuery, &utf8, {});
    if (st == nullptr) return 0;
    int rows = 0, columns = 0;
    const int r = Table(st, &rows, &columns, result);
    sqlite3_finalize(st);
    return r == 0 ? rows : 0;
}

// last_column is the index of the last column, one less than the count the searches report. Row 0
// is the header: with two columns, last_column 1, column 0 and row 2 read cell 4, the first cell
// of the second data row. Row and column must lie inside the table, and the text stays owned by
// it.
char* get_entity(char** table, int last_column, int column, int row) {
    if (table == nullptr || table[0] == nullptr) return nullptr;
    return table[row * (last_column + 1) + column];
}

void free_db_table(char** table) {
    if (table == nullptr) return;
    for (char** cell = table; *cell != nullptr; ++cell) std::free(*cell);
    std::free(table);
}

// Works in place and keeps the length: "a-b:c" becomes "a_b,c".
char* cleanDBentity(char* text) {
    return MapSingleBytes(text, [](unsigned char c) -> unsigned char {
        if (c == '"' || c == '\'' || c == ':') return ',';
        return c == '-' ? '_' : c;
    });
}

// Undoes only the change of "-" to "_": "a_b,c" becomes "a-b,c". Quotes and colons stay commas,
// and an underscore that was in the text from the start also turns into a minus sign.
char* recoverDBentity(char* text) {
    return MapSingleBytes(text, [](unsigned char c) -> unsigned char { return c == '_' ? '-' : c; });
}

}  // extern "C"
