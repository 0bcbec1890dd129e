// String containers of the text-processing library, all on the generic array: the dynamic
// string, the packed string array (token and tag attributes), the string array with its
// compact and key/value forms, the string list, and the string map. Lengths are bytes; a
// length below 0 means up to the terminating NUL where a function says so.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/io.h>

#include <cstdio>

// ---- Dynamic string ------------------------------------------------------------------
// Invariant: the byte array's count is the length + 1 and the byte at the length is 0.
struct MVTP_dystr {
    MVTP_array *a;  // bytes, element size 1
};

MVTP_dystr *MVTP_dystr_newcustom(const char *str, int len, int step, int threshold);
MVTP_dystr *MVTP_dystr_new(const char *str, int len);  // step 8, threshold 256
void MVTP_dystr_delete(MVTP_dystr *d);
int MVTP_dystr_sz(const MVTP_dystr *d);
const char *MVTP_dystr_cstr(const MVTP_dystr *d);  // valid until the next change
int MVTP_dystr_clear(MVTP_dystr *d);
int MVTP_dystr_replace(MVTP_dystr *d, const char *str, int len);
int MVTP_dystr_truncate(MVTP_dystr *d, int n);
int MVTP_dystr_append(MVTP_dystr *d, const char *str, int len);
int MVTP_dystr_append2(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2);
int MVTP_dystr_append3(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2, const char *s3, int l3);
int MVTP_dystr_append4(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2, const char *s3, int l3,
                       const char *s4, int l4);
int MVTP_dystr_appendint(MVTP_dystr *d, int n);
int MVTP_dystr_append2intCR(MVTP_dystr *d, const char *str, int len, int n);
int MVTP_dystr_delete_upto(MVTP_dystr *d, int n);
int MVTP_dystr_delete_range(MVTP_dystr *d, int start, int n);
int MVTP_dystr_insert_range(MVTP_dystr *d, const char *str, int n, int pos);
const char *MVTP_dystr_readline(MVTP_dystr *d, const char *text);  // position after the line
int MVTP_dystr_asciilower(MVTP_dystr *d);
int MVTP_dystr_asciiupper(MVTP_dystr *d);
int MVTP_dystr_asciireplace(MVTP_dystr *d, int from, int to);

// ---- Packed string array ---------------------------------------------------------------
// Entries back to back: a length byte L, the string, its NUL, zero padding to L bytes.
// L 255 marks a long entry that ends at the next non-zero byte after its string (or at the
// block's end). A length byte of 0 is never valid.
typedef MVTP_array MVTP_dystrarray;

MVTP_array *MVTP_dystrarray_newcustom(int n, int reserve, int step, int growth, int threshold);
MVTP_array *MVTP_dystrarray_new(int n);  // n slots of step 2, growth 64, threshold 512
MVTP_array *MVTP_dystrarray_newprealloc(int bytes);
int MVTP_dystrarray_clearcustom(MVTP_array *a, int n, int step);
int MVTP_dystrarray_clear(MVTP_array *a, int n);
int MVTP_dystrarray_sz(const MVTP_array *a);
const char *MVTP_dystrarray_idx(const MVTP_array *a, int i);
const char *MVTP_dystrarray_next(const MVTP_array *a, const char *str);
int MVTP_dystrarray_add(MVTP_array *a, const char *str, int len);
int MVTP_dystrarray_add_delim(MVTP_array *a, const char *str, int len, int delim);
int MVTP_dystrarray_replace(MVTP_array *a, int i, const char *str, int len);
int MVTP_dystrarray_append(MVTP_array *a, int i, const char *str, int len);
int MVTP_dystrarray_remove(MVTP_array *a, int i);
int MVTP_dystrarray_copy(const MVTP_array *src, MVTP_array *dst);
int MVTP_dystrarray_delete(MVTP_array *a);
// Serialised: int32 block size, then the block.
int MVTP_dystrarray_write_sz(const MVTP_array *a);
char *MVTP_dystrarray_write(const MVTP_array *a, char *dst, const void *swap);
int MVTP_dystrarray_read(FILE *file, MVTP_array **out, int swap);  // bytes read; 0 and null on failure

// ---- String array ----------------------------------------------------------------------
// Elements are owned heap copies; a constant array (owns clear) points into one block of
// consecutive strings that it owns through its first element.
typedef MVTP_array MVTP_strarray;

MVTP_array *MVTP_strarray_new(void);  // growth 1, threshold 256
MVTP_array *MVTP_strarray_new_custom(int step, int threshold);
MVTP_array *MVTP_strarray_newcustom(int n, int step, int threshold);
MVTP_array *MVTP_strarray_new_const(char *block, int n);  // adopts block
int MVTP_strarray_sz(const MVTP_array *a);
const char *MVTP_strarray_idx(const MVTP_array *a, int i);
int MVTP_strarray_clear(MVTP_array *a);
int MVTP_strarray_add_nocopy(MVTP_array *a, char *str);  // adopts str
int MVTP_strarray_add(MVTP_array *a, const char *str, int len);
int MVTP_strarray_insert_item(MVTP_array *a, const char *str, int len, int pos);
int MVTP_strarray_replace(MVTP_array *a, int i, const char *str, int len);
int MVTP_strarray_remove_item(MVTP_array *a, int i);
int MVTP_strarray_delete(MVTP_array *a);
MVTP_array *MVTP_strarray_split(const char *text, int len, const char *delim, int dlen);
MVTP_array *MVTP_strarray_split_ws(const char *text, int len);
// Serialised: int32 count, int32 block bytes, then the strings with their NULs.
int MVTP_strarray_write_sz(const MVTP_array *a);
char *MVTP_strarray_write(const MVTP_array *a, char *dst, const void *swap);
int MVTP_strarray_read(FILE *file, MVTP_array **out, int swap);

// Compact string array: pointers into one owned block, in the string array's serialised form.
MVTP_carray *MVTP_strcarray_new_const(char *block, int n);  // adopts block; null when n <= 0
int MVTP_strcarray_sz(const MVTP_carray *c);
const char *MVTP_strcarray_idx(const MVTP_carray *c, int i);
void MVTP_strcarray_delete(MVTP_carray *c);
int MVTP_strcarray_write_sz(const MVTP_carray *c);
char *MVTP_strcarray_write(const MVTP_carray *c, char *dst, const void *swap);
int MVTP_strcarray_read(FILE *file, MVTP_carray **out, int swap);

// Key/value pairs on a string array: pair i is elements 2i and 2i + 1.
int MVTP_str2str_add(MVTP_array *a, const char *key, int klen, const char *val, int vlen);
const char *MVTP_str2str_key(const MVTP_array *a, int i);
const char *MVTP_str2str_val(const MVTP_array *a, int i);
const char *MVTP_str2str_lookup(const MVTP_array *a, const char *key, int len);  // the last pair wins
int MVTP_str2str_replace_val(MVTP_array *a, const char *key, int len, const char *val, int vlen);

// ---- String list -----------------------------------------------------------------------
MVTP_list *MVTP_strlist_new(void);
void MVTP_strlist_delete(MVTP_list *l);
MVTP_list *MVTP_strlist_pop(MVTP_list *l, MVTP_list **node);
void MVTP_strlist_clear(MVTP_list *l);
const char *MVTP_strlist_val(const MVTP_list *node);
int MVTP_strlist_sz(const MVTP_list *l);
const char *MVTP_strlist_idx(const MVTP_list *l, int i);
int MVTP_strlist_append(MVTP_list *l, const char *str, int len);
MVTP_list *MVTP_strlist_push(MVTP_list *l, const char *str, int len);
MVTP_list *MVTP_strlist_popdelete(MVTP_list *l);

// ---- String map ------------------------------------------------------------------------
struct MVTP_hashstrarray {
    MVTP_dict *dict;     // key -> 1-based insertion number
    MVTP_array *values;  // string array; value k - 1 belongs to key number k
};

MVTP_hashstrarray *MVTP_hashstrarray_new(int n);
int MVTP_hashstrarray_add(MVTP_hashstrarray *m, const char *key, int klen, const char *val, int vlen);
const char *MVTP_hashstrarray_lookup(const MVTP_hashstrarray *m, const char *key, int len);
int MVTP_hashstrarray_sz(const MVTP_hashstrarray *m);
const char *MVTP_hashstrarray_key(const MVTP_hashstrarray *m, int i);
const char *MVTP_hashstrarray_entry(const MVTP_hashstrarray *m, int i);
void MVTP_hashstrarray_delete(MVTP_hashstrarray *m);
// Serialised: the compact dictionary, then the string array.
int MVTP_hashstrarray_write_sz(const MVTP_hashstrarray *m);
char *MVTP_hashstrarray_write(const MVTP_hashstrarray *m, char *dst, const void *swap);
int MVTP_hashstrarray_read(FILE *file, MVTP_hashstrarray **out, int swap);
// Text form: "key value" lines; "#" lines and lines of at most one byte are skipped.
MVTP_hashstrarray *MVTP_deserialise_hashstrarray(const char *text);
MVTP_hashstrarray *MVTP_hashstrarray_readtxt(const char *path);
MVTP_hashstrarray *MVTPPy_hashstrarray_load(const char *path);
// The serialised size when out is null; else 1 after writing into out, -1 when it is too small.
int MVTPPy_hashstrarray_write(const MVTP_hashstrarray *m, MVTP_fixedbuf *out);
