// Byte-pair compression of short strings (lexicon keys and entries): a table of terminal
// and pair codes, built from a string set, used to encode and decode strings, and
// serialised with the database. Code 0 is reserved, so coded strings stay NUL-terminated.
#pragma once

#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstdint>
#include <cstdio>

// Serialised (524 bytes, integers in the writer's byte order): int32 longest, int32 T,
// int32 P, 256 bytes first table, 256 bytes second table.
struct MVTP_bpcomp {
    int32_t longest;           // longest string seen when building; sizes the work buffer
    int32_t nterm;             // T: codes 0..T-1 are single characters (0 reserved)
    int32_t npair;             // P: codes T..T+P-1 are pairs
    unsigned char first[256];  // terminal: its character; pair: its first code
    unsigned char second[256]; // pair: its second code
    int32_t *counts;           // 65,536 pair counts, while building only
    char *work;                // longest + 1 bytes, made on first use
};

MVTP_bpcomp *MVTP_bpcomp_new(int with_counts);
void MVTP_bpcomp_delete(MVTP_bpcomp *t);
MVTP_bpcomp *MVTP_bpcomp_read(FILE *file, int swap);  // null when the table is not sound
MVTP_bpcomp *MVTPPy_bpcomp_load(const char *path);
int MVTP_bpcomp_write_sz(void);
char *MVTP_bpcomp_write(const MVTP_bpcomp *t, char *buffer, const void *swap);
// 524 when out is null; else 0 after writing into out, -1 when it is too small.
int MVTPPy_bpcomp_write(const MVTP_bpcomp *t, MVTP_fixedbuf *out);

MVTP_list *MVTP_bpcomp_load_strings(MVTP_list *list, const char *text);
int MVTP_bpcomp_strings_sz(const MVTP_list *list);
void MVTP_bpcomp_strings_delete(MVTP_list *list);

// Builds a table from the strings, rewriting them in place into codes; null when more than
// 255 distinct characters occur.
MVTP_bpcomp *MVTP_bpcomp_create_table(MVTP_list *list);
int MVTP_bpcomp_add_termchar(MVTP_bpcomp *t, const char *text);
void MVTP_bpcomp_replace_termchar(const MVTP_bpcomp *t, char *text);
void MVTP_bpcomp_count_bytepairs(MVTP_bpcomp *t, const char *codes);
int MVTP_bpcomp_add_bytepair(MVTP_bpcomp *t);  // the new code, or 0 when all 256 are used
void MVTP_bpcomp_replace_bytepair(const MVTP_bpcomp *t, char *codes);

// Results lie in buffer, or in the table's work buffer when buffer is null (valid until the
// next call). A caller's buffer holds strlen(text) + 1 bytes for encoding and longest + 1
// for decoding. Null when the work buffer cannot hold the text.
char *MVTP_bpcomp_encode(MVTP_bpcomp *t, const char *text, char *buffer);
char *MVTP_bpcomp_decode(MVTP_bpcomp *t, const char *codes, char *buffer);
