// The chat engine's database QZC.db: the schema's statement texts and the access layer
// every statement runs through. Texts placed into a statement are cleaned in place
// (quotes and ':' to ',', '-' to '_', CP949 two-byte characters untouched) and converted
// to UTF-8; they, and the integers, are bound as statement parameters.
#pragma once

struct sqlite3;

#ifdef __cplusplus
extern "C" {
#endif

/* Results: 0 done, 1 found, -1 no row (id look-ups), -3 failure, -5 no row, -7 a
 * constraint was violated (the row is there already). */
enum { CHAT_DB_CONSTRAINT = -7 };

extern const char* const QZC_CREATE_CHATTING_KEY;
extern const char* const QZC_CREATE_DECISION;
extern const char* const QZC_CREATE_CHATTING_RES;
extern const char* const QZC_DROP_DIALCHAT;
extern const char* const QZC_CREATE_DIALCHAT;
extern const char* const QZC_DROP_CHATINDEX;
extern const char* const QZC_CREATE_CHATINDEX;
extern const char* const QZC_INSERT_RES_TEMP;
extern const char* const QZC_INSERT_KEY_TEMP;
extern const char* const QZC_MOVE_KEY_TEMP;
extern const char* const QZC_MOVE_RES_TEMP;
extern const char* const QZC_INSERT_DECISION;
extern const char* const QZC_INSERT_DIALCHAT;
extern const char* const QZC_INSERT_CHATINDEX;
extern const char* const QZC_SELECT_KEY_ID;
extern const char* const QZC_SELECT_RES_ID;
extern const char* const QZC_SELECT_DIALCHAT;
extern const char* const QZC_SELECT_DECISION;
extern const char* const QZC_SELECT_RES_TEXT;
extern const char* const QZC_SELECT_CHATINDEX;

int close_db(sqlite3* handle);
/* For the offline builders only (the engine opens with open_db, which never creates):
 * opens path read-write, creating the file when missing; 0 or -3. */
int create_chat_db(sqlite3** handle, const char* path);
int execute_sql(sqlite3* handle, const char* statements);
int create_table(sqlite3* handle, const char* statements, const char* table);
int drop_table(sqlite3* handle, const char* table);
int optimize(sqlite3* handle, const char* table);
int get_max_value(sqlite3* handle, const char* table, const char* column, int* out);
int begin_transaction(sqlite3* handle);
int end_transaction(sqlite3* handle);
int table_insert_int2int(sqlite3* handle, const char* format, int a, int b);
int table_insert_int3(sqlite3* handle, const char* format, int a, int b, int c);
/* text: CP949, cleaned by the caller. */
int table_insert_str(sqlite3* handle, const char* format, const char* text);
/* The same with a text of its own for the second slot (a statement of two texts). */
int table_insert_str2(sqlite3* handle, const char* format, const char* text, const char* second);
/* A statement of one text slot and one integer slot. */
int table_insert_str_int(sqlite3* handle, const char* format, const char* text, int n);
/* The result table: a header row, then *rows rows of *columns cells; free_db_table. */
int searchDB_byInt(sqlite3* handle, const char* format, int n, int* rows, int* columns, char*** result);
int searchDB_byInt2(sqlite3* handle, const char* format, int a, int b, int* rows, int* columns, char*** result);
/* A query of text slots over a cleaned and converted copy of the text, as searchDB_byInt. */
int searchDB_byStr(sqlite3* handle, const char* format, const char* text, int* rows, int* columns, char*** result);
int getID_byStr(sqlite3* handle, const char* format, const char* text);
int getID_byStr2(sqlite3* handle, const char* format, const char* text);
int DB_get_str(sqlite3* handle, const char* key, char*** result);
char* get_entity(char** table, int last_column, int column, int row);
/* Releases a result table of searchDB_byInt, searchDB_byInt2 or DB_get_str. */
void free_db_table(char** table);
char* cleanDBentity(char* text);
char* recoverDBentity(char* text);

#ifdef __cplusplus
}
#endif
