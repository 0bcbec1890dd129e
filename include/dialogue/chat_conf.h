// Line-oriented configuration files of the sentence-structure analyser: a section a line,
// its name then key=value pairs, or free text for names beginning with "$". Section names
// and keys match without regard to ASCII case; values keep theirs.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ConfPair {
    char* key;
    char* value;
} ConfPair;

typedef struct ConfEntry {
    int pair_capacity;
    int pair_count;
    char name[128];
    char rest[1024];
    ConfPair* pairs;
} ConfEntry;

typedef struct ConfTable {
    int capacity;
    int count;
    ConfEntry* sections;
} ConfTable;

/* 0 with *table; -1000 no path, -1001 unopenable, -1002/-1003/-1004 no memory for the
 * table, its first sections or growing, -3001 no memory for a line's pairs. */
int Conf_load(ConfTable** table, const char* path);
/* 0; -2001 no table; -2002 an empty table (not released). */
int Conf_remove(ConfTable* table);
const char* Conf_getValue(const ConfTable* table, const char* name, const char* key);
/* 1 found, 0 not; -4001 no table, -4002 no name. */
int Conf_IDcheck(const ConfTable* table, const char* name);
/* 0 done (or an argument missing), 1 no such section, 2 no such key. */
int Conf_changeValue(ConfTable* table, const char* name, const char* key, const char* value);
int Conf_getSize(const ConfTable* table);
const char* Conf_getIDname(const ConfTable* table, int index);
void TOUPPER_STR(char* text);

#ifdef __cplusplus
}
#endif
