/* Normalisation dictionaries: string hash tables of word sequences (utterance, pattern,
 * number and part-of-speech dictionaries) filled from the lines of QZN.db, and the
 * phrase search that replaces every dictionary phrase of a text. */
#ifndef DIALOGUE_NORM_DICT_H
#define DIALOGUE_NORM_DICT_H

#include <cstddef>
#include <cstdint>

enum {
    NORM_BUCKETS = 1000,
    NORM_FIELD_SIZE = 50,    /* key text and value: at most 49 bytes */
    NORM_MATCH_MAX = 50,     /* matches one search records */
    NORM_MERGED = 999,       /* state of a match merged into an earlier one */
};

/* A stored value, and the record of one match of the phrase search. */
struct NormValue {
    char text[NORM_FIELD_SIZE];   /* the key as added (lower-cased) */
    char value[NORM_FIELD_SIZE];  /* normal form; "none"/"NONE" deletes the phrase */
    int32_t type;                 /* 0..255; 4 multiplying number word, 1..3 number words by rank */
    int32_t start;                /* match: first byte in the searched text */
    int32_t end;                  /* match: last byte */
    int32_t state;                /* match: NORM_MERGED once merged by combine, else 0 */
};

struct NormHashNode {
    char* key;                    /* lower-cased */
    int32_t count;                /* values */
    NormValue* values;
    uint8_t active;               /* 0 once deleted; lookups skip it */
    NormHashNode* next;
};

struct NormHashTable {
    int32_t count;                          /* values stored */
    NormHashNode* buckets[NORM_BUCKETS];
};

struct NormMatchList {
    int32_t count;
    NormValue items[NORM_MATCH_MAX];
};

extern NormHashTable* NormHash;
extern NormHashTable* NumNormHash;
extern NormHashTable* PatternNormHash;
extern NormHashTable* PosNormHash;
extern NormHashTable* UttNormHash;

/* Bucket of a key: h = (h << 7) ^ byte over the bytes, modulo NORM_BUCKETS; the
 * named-entity tables use the same function. */
unsigned neHT_hash(const char* key);

NormHashTable* HT_init();
NormHashNode* HT_lookup(const char* key, NormHashTable* table);
/* New copy of the key's values (joined with ", "), or null; the caller frees it. */
char* HT_get(const char* key, NormHashTable* table);
/* 0, or -1 when the key is absent. */
int HT_del(const char* key, NormHashTable* table);
void HT_display(NormHashTable* table);
void HT_cleanup(NormHashTable* table);
/* Adds one "key:value:type:..." line; the first line of a key wins. */
void parseFromLine(NormHashTable* table, const char* line);

/* Creates the five tables: 1, or -1. Norm_UnLoad frees them. */
int initNormHash();
void Norm_UnLoad();

/* Records every dictionary phrase of text (at most NORM_MATCH_MAX): 0, or -1 for a
 * missing or empty text, table or list. */
int searchWithSuffixArrayForNorm(const char* text, NormMatchList* list, NormHashTable* table);
void sortByStartPos(NormMatchList* list);
/* Merges adjacent number words into one value. */
void combine(NormMatchList* list);
/* Replaces every unmerged match of list in text (a NE_TEXT_MAX buffer). */
void replaceToNormEntity(char* text, NormMatchList* list);
/* The same, and path[k] = position in the original text of byte k of the new text, with
 * one more entry holding the original length (path holds NE_TEXT_MAX entries). */
void replaceToNormEntityWithPath(char* text, NormMatchList* list, int32_t* path);

int replaceByNormDict(char* text);
int replaceByPatternNormDict(char* text);
int replaceByUttNormDict(char* text);
int replaceByNumNormDict(char* text, int32_t* path);
/* 1 and tag (tag_size bytes) set to the word's dictionary tag, else 0 with tag
 * unchanged. */
int replaceByPosDict(const char* word, char* tag, size_t tag_size);
void displayWithSuffixArrayForNorm(const char* text, NormHashTable* table);

#endif
