// The chat engine's containers: CN_HT, a chained hash table from texts to texts that is
// also a counter table; CN_HH, outer keys leading to a CN_HT each; CN_VLA, a growable
// array of int32 with a head and a tail; and the string utilities around them.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Both tables embed the whole bucket array, so with 8-byte pointers even an empty CN_HT takes 1024
// * 8 = 8192 bytes.
#define CN_BUCKETS 1024

typedef struct CN_HTnode {
    char* key;
    // A counter is held in this same text field, so reading it as a number means converting it.
    char* value;
    uint8_t active;
    struct CN_HTnode* next;
} CN_HTnode;

typedef struct CN_HT {
    CN_HTnode* buckets[CN_BUCKETS];
} CN_HT;

typedef struct CN_HHnode {
    char* key;
    // Each inner table brings its own full bucket array: 100 outer keys cost 819,200 bytes before
    // any inner node is stored.
    CN_HT* inner;
    uint8_t active;
    struct CN_HHnode* next;
} CN_HHnode;

typedef struct CN_HH {
    CN_HHnode* buckets[CN_BUCKETS];
} CN_HH;

typedef struct CN_VLA {
    // Growing may move this block, so keep an index across a push, not a pointer to an element.
    int32_t* items;
    int32_t head;
    int32_t tail;
    int32_t nodesize;
    int32_t allocsize;
} CN_VLA;

/* One entry of CN_HT_topnValue's list. */
typedef struct CN_HTtopn {
    // Refers to the table's own node, not a copy, so the entry must not outlive that node.
    const CN_HTnode* node;
    char* value;
    struct CN_HTtopn* next;
} CN_HTtopn;

unsigned CN_HT_hash(const char* key);
CN_HT* CN_HT_init(void);
CN_HTnode* CN_HT_lookup(const char* key, CN_HT* table);
char* CN_HT_get(const char* key, CN_HT* table);
// The number is the only result; a caller that must tell a missing key from a stored number needs
// CN_HT_lookup.
int CN_HT_get_int(const char* key, CN_HT* table);
int CN_HT_put(const char* key, const char* value, CN_HT* table);
int CN_HT_put_valuep(const char* key, int n, CN_HT* table);
int CN_HT_del(const char* key, CN_HT* table);
int CN_HT_maxValue(CN_HT* table);
int CN_HT_topnValue(CN_HT* table, const CN_HTnode** out, int n);
CN_HTtopn* get_HT_node(const CN_HTnode* node, const char* value);
// The caller holds the walk's state, the cursor and the node returned last, so separate walks need
// separate cursors.
CN_HTnode* CN_HT_foreach(int32_t* cursor, CN_HTnode* previous, CN_HT* table);
void CN_HT_display(CN_HT* table);
void CN_HT_cleanup(CN_HT* table);
char* CN_HT_strdup(const char* text);
char* CN_HT_strdupcat(const char* a, const char* b);
CN_HT* load_file2hash(const char* path);
int attach_value_HT(CN_HT* table, char* key, const char* value);
int push_newUtt_HT(CN_HT* table, char* text, int* counter);

CN_HH* CN_HH_init(void);
CN_HHnode* CN_HH_lookup(const char* key, CN_HH* table);
char* CN_HH_get(const char* outer, const char* inner, CN_HH* table);
int CN_HH_put(const char* outer, const char* inner, const char* value, CN_HH* table);
int CN_HH_put_valuep(const char* outer, const char* inner, int n, CN_HH* table);
int CN_HH_del_val(const char* outer, const char* inner, CN_HH* table);
int CN_HH_del(const char* outer, CN_HH* table);
CN_HHnode* CN_HH_foreach(int32_t* cursor, CN_HHnode* previous, CN_HH* table);
void CN_HH_cleanup(CN_HH* table);

CN_VLA* CN_VLA_init(void);
int CN_VLA_push(int32_t value, CN_VLA* array);
int CN_VLA_pop(int32_t* value, CN_VLA* array);
int CN_VLA_shift(int32_t* value, CN_VLA* array);
int CN_VLA_get(int i, int32_t* value, CN_VLA* array);
int CN_VLA_display(CN_VLA* array);
void CN_VLA_cleanup(CN_VLA* array);

char* QZCN_strdup(const char* text);
// No size is passed: out needs 12 bytes for the longest 32-bit value, the 11 characters of
// -2147483648 and the NUL.
int QZCN_itoa(char* out, int value);
// The copy belongs to the caller, who frees it.
char* StrDup(const char* text);
char* CHOMP(char* text);
char* clear_eojInfo(char* item);
int StrCaseCmp(const char* a, const char* b);
char* StrStr(const char* text, const char* pattern);
char* ReplaceStr(const char* text, const char* pattern, const char* replacement);

#ifdef __cplusplus
}
#endif
