// The phrasing tables: the break table (per key an "after" pair of level and pause for a
// key that follows a token, and a "before" pair for one that opens the next token) and
// the phrase-rule table (a score per "left_right" key, which says where a long phrase is
// best cut). Times are integer milliseconds; scores fixed-point with three decimals.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/io.h>

#include <cstdio>

struct MVTP_pbreak {
    MVTP_dict *dict;  // keys, numbered from 1
    MVTP_array *t1;   // int array: before pause (ms) of key k at k - 1
    MVTP_array *t0;   // after pause (ms)
    MVTP_array *l1;   // before level
    MVTP_array *l0;   // after level
};

struct MVTP_prules {
    MVTP_dict *dict;
    MVTP_array *scores;  // int array: thousandths, of key k at k - 1
};

MVTP_pbreak *MVTP_pbreak_new(int size);
void MVTP_pbreak_delete(MVTP_pbreak *b);
// Text lines "key L0 T0 L1 T1" (times in seconds); "#" lines and lines of at most one
// character are skipped; "newline" also defines "\n", "newlineX2" also "\n\n". Rules for
// a key already present replace its values. 1, or 0 without a table.
int MVTP_pbreak_add_rules(MVTP_pbreak *b, const char *text);
MVTP_pbreak *MVTP_deserialise_pbreak(const char *text);
MVTP_pbreak *MVTP_pbreak_readtxt(const char *path);
// Serialised: the dictionary, then the int arrays T1, T0, L1, L0.
MVTP_pbreak *MVTP_pbreak_load(FILE *file, int swap);
MVTP_pbreak *MVTP_pbreak_load_sz(FILE *file, int swap, int *bytes_read);
int MVTP_pbreak_write_sz(const MVTP_pbreak *b);
char *MVTP_pbreak_write(const MVTP_pbreak *b, char *dst, const void *swap);
MVTP_pbreak *MVTPPy_pbreak_load(const char *path);
int MVTPPy_pbreak_write(const MVTP_pbreak *b, MVTP_fixedbuf *out);  // size, -1 too small, 1

void MVTP_prules_delete(MVTP_prules *r);
MVTP_prules *MVTP_deserialise_prules(const char *text);
MVTP_prules *MVTP_prules_readtxt(const char *path);
// Serialised: the dictionary, then the int array of scores.
MVTP_prules *MVTP_prules_load(FILE *file, int swap);
MVTP_prules *MVTP_prules_load_sz(FILE *file, int swap, int *bytes_read);
int MVTP_prules_write_sz(const MVTP_prules *r);
char *MVTP_prules_write(const MVTP_prules *r, char *dst, const void *swap);
MVTP_prules *MVTPPy_prules_load(const char *path);
int MVTPPy_prules_write(const MVTP_prules *r, MVTP_fixedbuf *out);

// Raises *level_out / *time_out (first set to the inputs) to the key's before pair (before
// non-zero) or after pair. 1 when the key exists.
int MVTP_prules_get_break(const MVTP_pbreak *b, const char *key, int len, int before, int level_in, int time_in,
                          int *level_out, int *time_out);
// The score of a key, 0 when it is missing.
int MVTP_prules_get_prule(const MVTP_prules *r, const char *key);
// Every substring of the next token's pre-punctuation (before pairs) and of this token's
// post-punctuation (after pairs) raises *level and *time. 1 when any key was found.
int MVTP_prules_punc_break(const MVTP_pbreak *b, const char *pstpunc, const char *next_prepunc, int *level,
                           int *time);
