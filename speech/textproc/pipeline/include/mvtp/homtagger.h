// The homograph tagger module: for each word of the database's homograph table it chooses
// the lexical entry from the neighbouring words and tags, may join the word to a
// neighbour, and may split it into several tokens. Runs on the phrasing module's spurts.
#pragma once

#include <mvtp/tpc.h>

struct MVTP_homtagger {
    const char *name;     // "homtagger"
    MVTP_tpc *owner;
    int context;          // the mode of the last call; 1 after a reset
    char prevtag[32];     // "^" at a spurt's start and after a break of type 3 or 4
    char prevword[32];
    int nsplits;          // split points of the last parsed value
    int splits[9];        // UTF-8 character positions in the word
    MVTP_dystr *key;
    MVTP_array *out;      // spurt pointers
    MVTP_dystr *log;      // only with module logging on
    MVTP_hashstrarray *table;  // TPOBJ_HOMTAGS:DEFAULT, or null
};

MVTP_homtagger *MVTP_homtagger_new(MVTP_tpc *c);
int MVTP_homtagger_reset(MVTP_homtagger *h, MVTP_tpc *c);
int MVTP_homtagger_reset_tpdb(MVTP_homtagger *h, MVTP_tpc *c);
void MVTP_homtagger_delete(MVTP_homtagger *h);
// The spurts, changed in place; without a table the input itself.
MVTP_array *MVTP_homtagger_process(MVTP_homtagger *h, MVTP_array *spurts, int mode);
