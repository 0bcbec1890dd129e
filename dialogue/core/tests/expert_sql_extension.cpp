// A loadable SQLite extension with the engine's two SQL functions, built from the same
// text, so that the sqlite3 program can run the engine's pattern query.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "../expert_sql_functions.inc"

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**,
                                                                              const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return expert_sql::Register(db) ? SQLITE_OK : SQLITE_ERROR;
}
