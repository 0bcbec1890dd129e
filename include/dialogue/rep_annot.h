/* Representative annotations: the engine's annotation of a thing a user may pick from a
 * list, with its local and foreign names. Loaded from QZRA.db (db/ + locale under the
 * resource root); the builder and writer produce that file from a "$"-separated list. */
#ifndef DIALOGUE_REP_ANNOT_H
#define DIALOGUE_REP_ANNOT_H

#include <cstdint>

enum {
    RA_FIELD_SIZE = 81,          /* each string: at most 80 bytes */
    RA_RECORD_BYTES = 3 * RA_FIELD_SIZE,
    RA_LOCAL = 0,
    RA_FOREIGN = 1,
};

struct RepAnnot {
    char annotation[RA_FIELD_SIZE];  /* sort and search key */
    char local[RA_FIELD_SIZE];
    char foreign[RA_FIELD_SIZE];
};

struct RepAnnotList {
    RepAnnot* records;   /* sorted by annotation, byte order */
    int32_t count;
    int32_t capacity;
};

extern RepAnnotList rep_annot_list;

/* 1, or 0 when QZRA.db is missing or damaged. */
int Representative_Annot_Load();
int Representative_Annot_Unload();

const char* Get_Representative_Annot(const char* annotation, int kind);
const char* Get_Local_Representative_Annot(const char* annotation);
const char* Get_Foreign_Representative_Annot(const char* annotation);
/* Copies the form into output (RA_FIELD_SIZE bytes): 1, or 0. */
int Put_Representative_Annot(const char* annotation, int kind, char* output);
int Put_Local_Representative_Annot(const char* annotation, char* output);
int Put_Foreign_Representative_Annot(const char* annotation, char* output);
int Get_Rep_Annot_Idx(const char* annotation);
const char* Get_Representative_Annot_At_Idx(int index);
/* The first record whose local or foreign form equals text ignoring case, as a pointer
 * to its annotation; null if none. */
const char* Get_Matched_Representative_Annot_List(const char* text);
/* record: a pointer returned by the two functions above. */
const char* Get_Annot_RA(const char* record, int kind);
const char* Get_Local_Annot_RA(const char* record);
const char* Get_Foreign_Annot_RA(const char* record);
int Get_Representative_Annot_RA(int kind);
const char* Get_Local_Representative(const char* text);
const char* Get_Foreign_Representative(const char* text);
const char* Get_Annot_Representative(const char* text);
void Representative_Annot_Dump();

/* Reads list/<locale>/list_name ("annotation$local$foreign" lines) into the list;
 * 1, or 0. Representative_Annot_Write stores the list as db/<locale>/db_name. */
int Representative_Annot_Build(const char* list_name);
int Representative_Annot_Write(const char* db_name);

#endif
