// The byte trie a dictionary is compiled from, and the compact read-only BBT form the
// sentence-structure analyser loads and searches. All values of one trie have one fixed
// length and begin with a non-zero byte.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ByteTrieNode {
    unsigned char byte;
    unsigned char* value;
    int label_len;
    char* label;
    struct ByteTrieNode* child;
    struct ByteTrieNode* sibling;
} ByteTrieNode;

/* What searchByteTrie found: the value when the key is present. */
typedef struct ByteTrieResult {
    unsigned char* value;
    int present;
} ByteTrieResult;

typedef struct BBT {
    int* sibling;
    int* child;
    int* key_offset;
    unsigned char* pool;
    int node_count;      /* N */
    int pool_size;       /* P */
    void* block;         /* the one allocation of a loaded record */
} BBT;

extern int bbt_node_count;
extern int bbt_key_bytes;
extern int bbt_value_bytes;

ByteTrieNode* mkStr2Lst(const char* key, unsigned char* value);
ByteTrieNode* searchSiblingBT(ByteTrieNode* level, const char* key);
/* The node under which the rest of the key belongs (null when there is none at this
 * level), or null with result->present set when the key already has a value. */
ByteTrieNode* searchByteTrie(ByteTrieNode* level, const char* key, ByteTrieResult* result, int* matched);
/* 0 stored; 1 the key had a value (the larger value is kept) or the copy failed. */
int addByteTrie(ByteTrieNode** trie, const char* key, const unsigned char* value, int value_len);
int compare_trie_value(const unsigned char* new_value, const unsigned char* stored, int value_len);
void optimizeBT(ByteTrieNode* trie);
void optimizeBTNode(ByteTrieNode* node, ByteTrieNode* child);
void freeByteTrie(ByteTrieNode** trie);
void prtByteTrie(const ByteTrieNode* trie, char* key, int key_len);
/* Splits at the first separator; 0, or -1 (nothing allocated) without one. */
int KDsplit(const char* line, char** first, char** second, char separator);

void cntForStore(const ByteTrieNode* trie, int value_len);
int initBBT(BBT** out);
void makeBT2BBT(const ByteTrieNode* trie, BBT* bbt, int value_len);
/* 0, or -1 when the file cannot be written whole. */
int storeBBT(const BBT* bbt, const char* path);
/* Frees the record and ends the compilation (the counters start again at 0). */
void finishBBT(BBT* bbt);
void prtBByteTrie(const BBT* bbt, int index, char* key, int key_len);

int initloadBBT(BBT** slot);
/* 0 loaded; 1 unreadable, short, or inconsistent (an index, offset or key outside the
 * file), checked before any search. */
int loadBBT(BBT* bbt, const char* path);
void freeloadBBT(BBT* bbt);

/* The value (in the pool), BBT_PREFIX_ONLY, or null. */
extern const unsigned char BBT_PREFIX_ONLY[1];
const unsigned char* searchBBT(const BBT* bbt, const char* text, int mode, int* matched, int* cursor);

#ifdef __cplusplus
}
#endif
