// Keyed structures of the text-processing library: the dictionary that numbers byte-string
// keys in insertion order (editable while a database is built, compact once written or
// read), and the compact lookup of byte-pair and Huffman coded key/value pairs that the
// lexicon manager keeps compressed lexicons in.
#pragma once

#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstdint>
#include <cstdio>

// ---- Compact dictionary --------------------------------------------------------------
// Serialised: the six header int32 below, then datasz block bytes. Block (numbers
// little-endian, of the given widths):
//   lookup table  size x bszlkp   offset in the entry area of key k's text (k - 1)
//   bucket table  bctsz x bszbct  offset in the entry area of each bucket's first entry
//   entry area    per bucket: entries (length byte 1..254, key, 0, number of bszdat
//                 bytes), then a 0 byte
struct MVTP_cdict {
    int32_t size;    // keys
    int32_t bszdat;  // width of a stored key number
    int32_t bszbct;  // width of a bucket offset
    int32_t bszlkp;  // width of a lookup offset
    int32_t bctsz;   // buckets, a power of two
    int32_t datasz;  // bytes in the block
    unsigned char *block;    // owned
    unsigned char *lookup;   // into block
    unsigned char *buckets;  // into block
    unsigned char *entries;  // into block
    MVTP_fview stored;       // holds a block read in the file's byte order; else block is owned
};

struct MVTP_dict;
MVTP_cdict *MVTP_cdict_new(const MVTP_dict *d);  // null when a key is longer than 254 bytes
int MVTP_cdict_word(const MVTP_cdict *c, const char *key, int len);  // number or 0
const char *MVTP_cdict_idx(const MVTP_cdict *c, int k);              // "" out of range
int MVTP_cdict_sz(const MVTP_cdict *c);
void MVTP_cdict_delete(MVTP_cdict *c);
int MVTP_cdict_write_sz(const MVTP_cdict *c);
char *MVTP_cdict_write(const MVTP_cdict *c, char *dst, const void *swap);
int MVTP_cdict_read(FILE *file, MVTP_cdict **out, int swap);  // bytes read; 0 and null on failure
MVTP_cdict *MVTPPy_cdict_load(const char *path);
// The serialised size when out is null; else 0 after writing into out, -1 when it is too small.
int MVTPPy_cdict_write(const MVTP_cdict *c, MVTP_fixedbuf *out);
void TEMP_cdict_print(const MVTP_cdict *c);

// ---- Dictionary ------------------------------------------------------------------------
struct MVTP_dict {
    MVTP_hash *hash;      // owning; entry value = key number
    char **keys;          // key k at k - 1 (the hash table's copies)
    int32_t mode;         // 1 editable, 0 compact
    int32_t stride;       // location stride, 0 unless set
    int32_t keycap;       // places in keys
    int32_t count;        // keys
    int32_t keybytes;     // sum of key length + 1
    MVTP_cdict *compact;  // compact mode only
};

MVTP_dict *MVTP_dict_new_empty(int n);
int MVTP_dict_add_entry(MVTP_dict *d, const char *key, int len);
// The same for a NUL-terminated key that outlives the dictionary: it is kept, not copied.
int MVTP_dict_add_kept(MVTP_dict *d, const char *key, int len);
int MVTP_dict_lookup_word(const MVTP_dict *d, const char *key, int len);
const char *MVTP_dict_lookup_index(const MVTP_dict *d, int k);
int MVTP_dict_size(const MVTP_dict *d);
int MVTP_dict_set_loc(MVTP_dict *d, int stride);
int MVTP_dict_delete(MVTP_dict *d);
// Always the compact form; 0 / null when it cannot be built.
int MVTP_dict_write_sz(const MVTP_dict *d);
char *MVTP_dict_write(const MVTP_dict *d, char *dst, const void *swap);
int MVTP_dict_read(FILE *file, MVTP_dict **out, int swap, void *extra);

// ---- Compact lookup --------------------------------------------------------------------
// Entry area: entries back to back, sorted by key within each block; an entry is the
// length of its rest (1 byte), the key length (1 byte), then the coded bits, most
// significant bit first. A tree node whose right child is 0 is a leaf; node 0 is the root.
struct MVTP_complkp_node {
    int32_t left;
    int32_t right;
    int32_t symbol;
};

struct MVTP_complkp {
    unsigned char *data;   // entry area, owned
    int32_t datalen;
    int32_t idxspec;       // <= 256: index keys are that many key bytes; else hashes of spec - 256 bits
    int32_t nidx;          // index entries (blocks)
    MVTP_dict *index;      // index key -> block number
    int32_t *offsets;      // nidx block offsets in the entry area
    int32_t klit;          // key literal count
    unsigned char kleft[256], kright[256];
    int32_t vlit;          // value literal count
    unsigned char vleft[256], vright[256];
    int32_t knodes;
    MVTP_complkp_node *ktree;
    int32_t vnodes;
    MVTP_complkp_node *vtree;
    int32_t maxkey;
    int32_t maxval;
    int32_t nset;          // block offsets stored so far by MVTP_complkp_setidx
    MVTP_fview stored;     // holds data when it was read from a source; else data is owned
    struct MVTP_complkp_tables *tables;  // decoding shortcuts of a read lookup, or null
    uint64_t serial;       // this lookup's number among all made in the process, from 1
};

// A lookup's buffer and position; belongs to its caller.
struct MVTP_complkp_lkp {
    int32_t size;
    char *buf;     // owned
    char *key;     // into buf
    char *value;   // into buf, behind the key's NUL
    int32_t pos;   // offset of the next entry to decode, or -1; a hash lexicon's word number
    // What the lexicon manager carries from one lookup to the next.
    char *word;      // owned: the word of the current search, or null
    const char *entry;  // the entry last returned, or null
    int32_t entryidx;   // its place in a hash lexicon's entry list
    int32_t lexidx;     // the manager's lexicon of the last match
    struct MVTP_complkp_memo *memo;  // owned: the blocks keyed searches of a read lookup last walked
};

MVTP_complkp *MVTP_complkp_new(void);
void MVTP_complkp_delete(MVTP_complkp *c);
// limit: bytes the object may occupy, or -1. Null when anything is out of bounds.
MVTP_complkp *MVTP_complkp_read_check(FILE *file, int swap, void *extra, int limit);
MVTP_complkp *MVTP_complkp_read(FILE *file, int swap, void *extra);
MVTP_complkp *MVTPPy_complkp_load(const char *path);
MVTP_complkp_lkp *MVTP_complkp_lkp_new(int size);
void MVTP_complkp_lkp_delete(MVTP_complkp_lkp *l);
int MVTP_complkp_bufsz(const MVTP_complkp *c);
// 1 when an entry was produced (l->key and l->value point at its texts), else 0.
int MVTP_complkp_lookup(const MVTP_complkp *c, const char *key, int len, MVTP_complkp_lkp *l);
// Decodes the entry at entry (inside c's entry area) into out, which holds
// MVTP_complkp_bufsz(c) bytes. 1 match, 0 no match, -2 the key sorts before, -1 corrupt.
int MVTP_complkp_decode(const MVTP_complkp *c, const unsigned char *entry, const char *key, int len, char *out,
                        char **value);
int MVTP_complkp_writetxt(const MVTP_complkp *c, const char *path);
// dst null: the object size; else writes and returns 1 (0 on failure).
int MVTP_tpobj_complkp_write(const MVTP_complkp *c, char *dst, const void *swap);
int MVTPPy_complkp_write(const MVTP_complkp *c, MVTP_fixedbuf *out);

int MVTP_complkp_init(MVTP_complkp *c, unsigned char *data, int len, int klit, int vlit, int knodes,
                      int vnodes, int maxkey, int maxval, int nidx, int copy);
int MVTP_complkp_setbpdeck(MVTP_complkp *c, int symbol, int left, int right);
int MVTP_complkp_setbpdecv(MVTP_complkp *c, int symbol, int left, int right);
int MVTP_complkp_sethdeck(MVTP_complkp *c, int node, int left, int right, int symbol);
int MVTP_complkp_sethdecv(MVTP_complkp *c, int node, int left, int right, int symbol);
int MVTP_complkp_setidx(MVTP_complkp *c, const char *idxkey, int spec, int offset);
