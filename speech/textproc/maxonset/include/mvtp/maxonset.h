// Maximum-onset syllabification: the language's legal nuclei and onsets, read from their
// text list or their database form, and the split of a run of phones into syllables that
// gives every nucleus the longest legal onset before it.
#pragma once

#include <mvtp/dict.h>
#include <mvtp/io.h>
#include <mvtp/phone.h>

#include <cstdint>
#include <cstdio>

// A key is phone symbols joined by "_" (nuclei with each phone's stress digit when the
// table is stress-marked), optionally followed by "_SB" (it crosses a syllable boundary)
// or "_WB" (a word boundary).
struct MVTP_maxonset {
    int32_t stressed;    // 1 when nucleus keys carry stress digits
    int32_t maxonset;    // longest onset, in phones
    MVTP_dict *onsets;
    int32_t maxnucleus;  // longest nucleus, in phones
    MVTP_dict *nuclei;
};

MVTP_maxonset *MVTP_maxonset_new(void);
void MVTP_maxonset_delete(MVTP_maxonset *t);
// Text lists: "N_" lines are nuclei, other lines onsets; "#" lines and empty lines skipped.
MVTP_maxonset *MVTP_deserialise_maxonset(const char *text);
MVTP_maxonset *MVTP_maxonset_readtxt(const char *path);
// The binary form after the object length; limit bounds the bytes read (-1: the source's end).
MVTP_maxonset *MVTP_maxonset_load(FILE *file, int swap);
MVTP_maxonset *MVTP_maxonset_load_limit(FILE *file, int swap, long limit);
MVTP_maxonset *MVTPPy_maxonset_load(const char *path);
int MVTP_maxonset_write_sz(const MVTP_maxonset *t);
char *MVTP_maxonset_write(const MVTP_maxonset *t, char *dst, const void *swap);
int MVTPPy_maxonset_write(const MVTP_maxonset *t, MVTP_fixedbuf *out);

// Sets roles, syllable boundaries and role changes of phones in place; 0 without a table.
// work is the key buffer.
int MVTP_maxonset_syllabify(const MVTP_maxonset *t, MVTP_dystr *work, MVTP_array *phones);
