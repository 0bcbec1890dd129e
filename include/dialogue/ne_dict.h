/* The named-entity dictionary of the Spanish and English builds: a chained hash from a
 * normalised text to its entity values (name, annotation, attribute, constraint), filled
 * from QZN.db and from the user's lists and data; and the entity-name bit values that
 * the attribute table uses. */
#ifndef DIALOGUE_NE_DICT_H
#define DIALOGUE_NE_DICT_H

#include <dialogue/nlu_records.h>

#include <cstdint>

enum {
    NEHT_BUCKETS = 1000,
    NE_NAME_BUFFER = 1024,       /* the entity name in force while resource lines are read */
    NE_CONSTRAINT_MAX = 700,     /* constraint text read from an entry */
    NE_LIST_LINE_MAX = 1022,     /* characters of a list-file line */
    NE_NAME_TABLE_MAX = 30,
    /* PCRE limits for constraints from the user's data; a hit counts as no match. */
    NE_CONSTRAINT_MATCH_LIMIT = 100000,
    NE_CONSTRAINT_RECURSION_LIMIT = 2000,
};

struct neHTnode {
    char* key;            /* normalised text of the first value (accents kept) */
    int32_t count;
    NeSpan* values;       /* vc_contact values first */
    char** constraints;   /* one per value, null where there is none */
    uint8_t active;       /* 0 after neHT_del: every lookup skips it */
    neHTnode* next;
};

struct neHT {
    int32_t total;        /* values added */
    neHTnode* buckets[NEHT_BUCKETS];
};

extern neHT* DictHash;
extern char neName[NE_NAME_BUFFER];

neHT* neHT_init();
neHTnode* neHTnode_init();
/* The active node whose key equals text with accents folded on both sides. */
neHTnode* neHT_lookup(const char* text, neHT* table);
/* Adds one value (text normalised for the table first); the node, or null when the
 * table or name is missing or memory runs out. */
neHTnode* neHT_add_value(neHT* table, const char* ne_name, const char* text, const char* annotation, int kind,
                         int attribute, const char* constraint);
int neHT_put_node(neHTnode* node, neHT* table);
/* New string of the key's entity names joined by ", "; the caller frees it. */
char* neHT_get(const char* text, neHT* table);
int neHT_del(const char* text, neHT* table);
void neHT_display(neHT* table);
void neHT_cleanup(neHT* table);
char* neHT_strdup(const char* text);
char* neHT_strdupcat(const char* first, const char* second);

/* One line of a QZN.db dictionary resource: a "<ne>" header or an entry of kind 0. */
void loadDictNe(neHT* table, const char* line);
int ner_load_sysfile2hash(neHT* table, const char* path);
int ner_load_userfile2hash(neHT* table, const char* path, const char* ne_name);
int ner_load_file2hash(neHT* table, const char* path, const char* ne_name, int kind);
void ner_add_dict_line(neHT* table, const char* line, const char* ne_name, int kind);
int isExceptNeName(const char* ne_name);
int addNE(neHT* table, const char* line, const char* ne_name);
int addNEToDictHash(const char* line, const char* ne_name);
int addTxtToDictHash(const char* text, const char* ne_name, int kind);
/* Loads list/<locale>/file_name of the resource root as user data; the table's value
 * total, or -1 (no table, a name that is not a plain file name, no such file). */
int addNEFileToDictHash(const char* file_name, const char* ne_name);

/* Copies the values of the whole text's node that its constraints allow (up to
 * DM_NE_MAX entries in all); 0, or -1 for a missing argument. */
int neHT_FullMatch(const char* text, NeSpan* out_list, int32_t* out_count, neHT* table);
int searchAnnot(const char* ne_name, const char* text, char* out_annotation, neHT* table);
/* Words of text (cut up in place) that are keys; -1 for a missing text or table. */
int numOfWordMatched(char* text, neHT* table);
int getNumOfWordMatched(char* text);
/* 2 rejected, 1 allowed, 0 no rule applied. */
int checkConstraint(const char* text, const char* constraint);
int checkConstraintRule(const char* text, const char* expression, char sign);

/* Entity-name bit values: the first seven names get 2, 4 ... 128, later ones 0. */
struct NeNameEntry {
    char name[DM_NAME_SIZE];
    uint8_t value;
};
struct NeNameTable {
    int32_t count;
    NeNameEntry entries[NE_NAME_TABLE_MAX];
};
extern NeNameTable NeName;

void NeNameInitialize();
int AddNeName(const char* name);
uint8_t FindNeNameValue(const char* name);
/* The name up to and including its first "_"; empty when it has none. */
void GetNeNamePrefix(const char* name, char* out);
uint8_t GetNeNameValue(const char* name);

#endif
