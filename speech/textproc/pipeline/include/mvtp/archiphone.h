// The archiphone module: resolves the sounds at word edges that depend on the neighbouring
// word. A pronunciation may begin or end with an archiphoneme (a phone written with an
// upper-case letter); pattern rules replace it, composed context keys resolve what the
// rules leave (or delete it), and composed keys at both edges of every word may rewrite
// the phones where two words meet.
#pragma once

#include <mvtp/tox.h>

struct MVTP_tpc;

struct MVTP_archiphone {
    const char *name;           // "archiphone"
    MVTP_tpc *tpc;
    int job;                    // last job argument; 1 after a reset
    MVTP_dystr *work;           // the word being resolved
    MVTP_dystr *key;            // composed keys
    MVTP_array *in;
    MVTP_array *out;            // spurt pointers
    char prev_pos[32];          // the previous word, carried from token to token
    char prev_text[32];
    char prev_phonemes[256];
    char result[256];
    MVTP_dystr *log;            // only while the controller logs module output
    MVTP_hashstrarray *table;   // rule -> replacement, the database's, or null
    int match_all;              // configuration archiphone / match_all_phones is "True"
};

MVTP_archiphone *MVTP_archiphone_new(MVTP_tpc *c);
int MVTP_archiphone_reset(MVTP_archiphone *m, MVTP_tpc *c);
int MVTP_archiphone_reset_tpdb(MVTP_archiphone *m, MVTP_tpc *c);
MVTP_array *MVTP_archiphone_process(MVTP_archiphone *m, MVTP_array *spurts, int job);
void MVTP_archiphone_delete(MVTP_archiphone *m);
