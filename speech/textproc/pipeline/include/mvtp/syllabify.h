// The syllabify module: the last linguistic step of the sentence pipeline. It lays the
// phones of a spurt end to end, splits them into syllables by maximum onset, writes each
// word's syllabified pronunciation ("spron" of its "lex" tag), lets the language games
// rework it, and counts the words and syllables of spurts and utterances.
#pragma once

#include <mvtp/maxonset.h>
#include <mvtp/tox.h>

struct MVTP_tpc;

// The language-game step run on each word after its "spron" is written (accent, game
// name, token); 1 when it rewrote the word. The slang rules unless a test puts its own in
// their place; while it is null words are left as syllabified.
typedef int (*MVTP_syllabify_slang_fn)(const char *accent, const char *slang, MVTP_toxtoken *token);
extern MVTP_syllabify_slang_fn MVTP_syllabify_slang;

struct MVTP_syllabify {
    const char *name;       // "syllabify"
    MVTP_tpc *tpc;
    int job;                // last job argument; 1 after a reset
    MVTP_dystr *work;       // key buffer
    MVTP_dystr *spron;      // each token's syllabified pronunciation
    MVTP_array *out;        // spurt pointers
    const char *accent;     // the database header's "ACCENT", or null
    const char *slang;      // configuration syllabify / slang
    MVTP_maxonset *table;   // the database's, or null
    MVTP_array *phones;
    MVTP_dystr *log;        // only while the controller logs module output
};

MVTP_syllabify *MVTP_syllabify_new(MVTP_tpc *c);
int MVTP_syllabify_reset(MVTP_syllabify *m, MVTP_tpc *c);
int MVTP_syllabify_reset_tpdb(MVTP_syllabify *m, MVTP_tpc *c);
MVTP_array *MVTP_syllabify_process(MVTP_syllabify *m, MVTP_array *spurts, int job);
void MVTP_syllabify_delete(MVTP_syllabify *m);
