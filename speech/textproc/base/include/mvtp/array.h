// Base containers of the text-processing library: the generic array with its typed views,
// the read-only compact array, the singly linked list and the chained hash table with the
// library's string hash. Built on the allocation wrappers; every other module builds on it.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- Generic array -----------------------------------------------------------------
// Pointers returned by the index functions stay valid until the next change that can grow,
// insert into or delete from the array.
struct MVTP_array {
    int32_t step;       // least number of elements added when growing
    int32_t threshold;  // capacity (elements) above which clearing releases the storage
    int32_t capacity;   // elements allocated
    int32_t count;      // elements in use
    int32_t elsize;     // bytes per element
    uint8_t owns;       // 1: every element is a heap pointer (or null) released with it
    uint8_t mapped;     // a constant string array's block is a file mapping (strarray.cpp)
    char *data;         // capacity * elsize bytes, zero-filled
};

MVTP_array *MVTP_array_new(int step, int threshold, int elsize, int owns);
int MVTP_array_extend(MVTP_array *a, int n);    // room for n more elements
int MVTP_array_extendsz(MVTP_array *a, int n);  // count += n when it fits the capacity
int MVTP_array_append(MVTP_array *a, const void *src, int n);
int MVTP_array_fill(MVTP_array *a, const void *element, int n);
// Byte arrays ending in a zero element: n elements over the last one, then a new zero.
int MVTP_array_append_null(MVTP_array *a, const void *src, int n);
int MVTP_array_insert_range(MVTP_array *a, const void *src, int n, int pos);  // src null: zeros
int MVTP_array_replace(MVTP_array *a, const void *src, int n);                // byte arrays
int MVTP_array_delete_range(MVTP_array *a, int start, int n);
int MVTP_array_delete_upto(MVTP_array *a, int n);
void *MVTP_array_idx(const MVTP_array *a, int i);
int MVTP_array_clear(MVTP_array *a);
int MVTP_array_delete(MVTP_array *a);

// ---- Typed views -------------------------------------------------------------------
// Pointer elements are pointer-sized on this host; int and float elements are 4 bytes.
typedef MVTP_array MVTP_voidparray;
typedef MVTP_array MVTP_intarray;
typedef MVTP_array MVTP_floatarray;

MVTP_array *MVTP_voidparray_new(void);  // step 8, threshold 64
MVTP_array *MVTP_intarray_new(void);
MVTP_array *MVTP_floatarray_new(void);
MVTP_array *MVTP_voidparray_newcustom(int n, int step, int threshold);
MVTP_array *MVTP_intarray_newcustom(int n, int step, int threshold);

int MVTP_voidparray_sz(const MVTP_array *a);
int MVTP_intarray_sz(const MVTP_array *a);
int MVTP_floatarray_sz(const MVTP_array *a);

int MVTP_voidparray_add(MVTP_array *a, void *v);
int MVTP_intarray_add(MVTP_array *a, int v);
int MVTP_floatarray_add(MVTP_array *a, float v);

int MVTP_voidparray_insert_item(MVTP_array *a, void *v, int pos);
int MVTP_intarray_insert_item(MVTP_array *a, int v, int pos);
int MVTP_floatarray_insert_item(MVTP_array *a, float v, int pos);

void *MVTP_voidparray_idx(const MVTP_array *a, int i);
int MVTP_intarray_idx(const MVTP_array *a, int i);
float MVTP_floatarray_idx(const MVTP_array *a, int i);

int MVTP_intarray_replace(MVTP_array *a, int i, int v);
int MVTP_floatarray_replace(MVTP_array *a, int i, float v);
int MVTP_voidparray_replace(MVTP_array *a, void *v, int i);

void *MVTP_voidparray_end(const MVTP_array *a);
void *MVTP_voidparray_remove_item(MVTP_array *a, int i);
int MVTP_intarray_remove_item(MVTP_array *a, int i);

int MVTP_voidparray_delete_range(MVTP_array *a, int start, int n);
int MVTP_intarray_delete_range(MVTP_array *a, int start, int n);
int MVTP_floatarray_delete_range(MVTP_array *a, int start, int n);
int MVTP_intarray_insert_range(MVTP_array *a, const int *src, int n, int pos);

int MVTP_voidparray_extend(MVTP_array *a, int n);
int MVTP_floatarray_extend(MVTP_array *a, int n);
int MVTP_floatarray_extendsz(MVTP_array *a, int n);
float *MVTP_floatarray_idxptr(const MVTP_array *a, int i);
int MVTP_intarray_fill(MVTP_array *a, int v, int n);

int MVTP_voidparray_clear(MVTP_array *a);
int MVTP_intarray_clear(MVTP_array *a);
int MVTP_floatarray_clear(MVTP_array *a);
int MVTP_voidparray_delete(MVTP_array *a);
int MVTP_intarray_delete(MVTP_array *a);
int MVTP_floatarray_delete(MVTP_array *a);

// Serialised: int32 count, count int32 (each byte-reversed when swap is set / non-null).
int MVTP_intarray_write_sz(const MVTP_array *a);
char *MVTP_intarray_write(const MVTP_array *a, char *dst, const void *swap);
int MVTP_intarray_read(FILE *file, MVTP_array **out, int swap);  // bytes read; 0 and null on failure

// ---- Compact array -----------------------------------------------------------------
// Flags: bits 6-7 width code of the element size, bits 4-5 of the count (0: 1 byte,
// 1: 2 bytes, 2: 4 bytes), bit 0 owns. Block: size, count (little-endian), elements.
// Elements lie unaligned in the block: read them with memcpy.
struct MVTP_carray {
    uint8_t flags;
    unsigned char *data;
};

MVTP_carray *MVTP_carray_new(int elsize, int owns, const void *src, int n);
int MVTP_carray_sz(const MVTP_carray *c);
int MVTP_carray_szof(const MVTP_carray *c);
int MVTP_carray_info(const MVTP_carray *c, int *size, int *count, int *header);
void *MVTP_carray_idx(const MVTP_carray *c, int i);
void MVTP_carray_delete(MVTP_carray *c);

// ---- List --------------------------------------------------------------------------
// A list is its head node; an empty list is a head whose value is null. Values are heap
// blocks owned by the list.
struct MVTP_list {
    void *val;
    MVTP_list *next;
};

MVTP_list *MVTP_list_new(void);
int MVTP_list_append(MVTP_list *l, void *v);
MVTP_list *MVTP_list_push(MVTP_list *l, void *v);  // the new head
MVTP_list *MVTP_list_pop(MVTP_list *l, MVTP_list **node);
MVTP_list *MVTP_list_last(MVTP_list *l);
void *MVTP_list_val(const MVTP_list *node);
int MVTP_list_sz(const MVTP_list *l);
void *MVTP_list_idx(const MVTP_list *l, int i);
void MVTP_list_clear(MVTP_list *l);
void MVTP_list_delete(MVTP_list *l);

// ---- Hash table --------------------------------------------------------------------
struct MVTP_hashentry {
    MVTP_hashentry *next;
    char *key;    // NUL-terminated when the table made the copy
    int32_t len;  // key bytes
    int32_t value;
};

struct MVTP_hash {
    int32_t owns;              // 1: the table allocates entries and key copies
    MVTP_hashentry **buckets;  // chain heads
    int32_t nbuckets;          // a power of two, at least 2
    int32_t count;             // entries
    // An owning table's entries are cut from blocks it keeps in a chain (each block's first
    // word the one before) and frees whole: no entry ever leaves a table before it goes.
    void *blocks;
    char *next;                // the free room of the newest block
    size_t room;
};

MVTP_hash *MVTP_hash_new(int hint, int owns);
MVTP_hashentry *MVTP_hash_match(const MVTP_hash *h, const char *key, int len);
char *MVTP_hash_insert_uniq(MVTP_hash *h, const char *key, int len, int value);  // the key copy
int MVTP_hash_insert_uniq_const(MVTP_hash *h, MVTP_hashentry *entry);
// The key's entry; an owning table without one makes it with value and sets *added.
MVTP_hashentry *MVTP_hash_find_or_insert(MVTP_hash *h, const char *key, int len, int value, int *added);
// The same without a copy: a new entry points at the caller's key, which must be
// NUL-terminated and outlive the table.
MVTP_hashentry *MVTP_hash_find_or_insert_kept(MVTP_hash *h, const char *key, int len, int value, int *added);
void MVTP_hash_delete(MVTP_hash *h);
// The library's string hash (len <= 0: NUL-terminated key); also the compact
// dictionary's bucket function.
uint32_t MVTP_hash_key(const char *key, int len);
// The key's hash as ceil(bits / 8) bytes without zero bytes; returns their weighted sum.
uint32_t MVTP_hash_function(const char *key, int len, unsigned char *out, int bits);
