/* Access to the dialogue engine's SQLite resource databases: open and close, one named
 * resource of the classifier database as a read-only FILE stream (read in place from
 * SQLite), and two full-text lookups. Loaders of lists, pools and models read the
 * streams; the Korean pack and the cache open their databases here. */
#ifndef DIALOGUE_DB_MANAGER_H
#define DIALOGUE_DB_MANAGER_H

#include <cstdio>

struct sqlite3;
struct sqlite3_stmt;

/* Results of the database operations. */
enum {
    DB_OK = 0,
    DB_FOUND = 1,
    DB_ERR_SQL = -3,      /* open, close or SQL failure, or a missing argument */
    DB_ERR_NO_ROW = -5,   /* a lookup matched nothing */
    DB_LOOKUP_TEXT_SIZE = 4096, /* the lookups' out buffer */
};

/* Resource kinds of the classifier database (tables LIST, POOL, WEIGHT, SVM, TEXT, BINARY). */
enum DbResourceKind {
    DB_KIND_LIST = 0,
    DB_KIND_POOL = 1,
    DB_KIND_WEIGHT = 2,
    DB_KIND_SVM = 3,
    DB_KIND_TEXT = 4,
    DB_KIND_BINARY = 5,
};

/* Opens an existing database file read-only into *handle: 0, or -3 (a missing file is an
 * error, never created). */
int open_db(sqlite3** handle, const char* path);
/* 1 when name is a plain identifier naming a table (or virtual table) of the database:
 * the only table names allowed into SQL text. */
int DB_Is_Known_Table(sqlite3* handle, const char* name);
/* Closes the connection: 0, or -3 (for instance while a resource stream is open). The
 * connection's kept statements (DB_Lease_Statement) are finalised first. */
int unload_db(sqlite3* handle);

/* The statement of `sql` on the connection, prepared the first time and kept until
 * unload_db, for statements a turn runs again and again; null when it cannot be
 * prepared. A statement already leased (another caller is inside it) is prepared anew
 * for this lease. Give it back with DB_Return_Statement, which resets it and clears its
 * bindings (or finalises a statement that was not kept). */
sqlite3_stmt* DB_Lease_Statement(sqlite3* handle, const char* sql);
void DB_Return_Statement(sqlite3_stmt* statement);

/* A stream over the payload of row `name` of the table of `kind` in the classifier
 * database, or null (unknown kind, no such row, SQL failure). The caller reads it with
 * stdio and fclose()s it, which releases the statement. */
FILE* DB_GetDataByFile(const char* name, int kind);
/* A stream over column `column` of the statement's current row; the stream owns the
 * statement from now on and finalises it when closed. Null when it cannot be made. */
FILE* sqlite3_fmemopen(sqlite3_stmt* statement, int column);

/* Full-text lookups: `keyword` (CP949) is matched against column KEY of the FTS table
 * `table` (joined with `joined_table` on RES_ID); the CP949 text of column 1 (joined:
 * column 4) of a randomly chosen matching row goes to out, which holds
 * DB_LOOKUP_TEXT_SIZE bytes. 1 found, -5 no match, -3 bad argument, unknown table or
 * SQL error; out is untouched unless 1. */
int search_db(sqlite3* handle, const char* table, const char* keyword, char* out);
int search_joinable_table(sqlite3* handle, const char* table, const char* joined_table,
                          const char* keyword, char* out);

#endif
