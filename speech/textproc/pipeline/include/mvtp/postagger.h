// The part-of-speech tagger module: gives every token a part-of-speech item (tag "_" set)
// from the database's model and set map. While a text comes in pieces, the last token of
// a piece waits for the next one, which gives it its context.
#pragma once

#include <mvtp/pos.h>
#include <mvtp/tpc.h>

struct MVTP_postagger {
    const char *name;         // "postagger"
    MVTP_tpc *owner;
    int context;              // 1: nothing held back; 0: pending token 0 was tagged by the last call
    MVTP_dystr *scratch;      // context keys
    MVTP_array *pending;      // token pointers: the held-back token, then the incoming ones
    MVTP_array *out;          // token pointers released by the last call
    MVTP_dystr *log;          // only with module logging on
    MVTP_pos *pos;            // TPOBJ_POSTAGS:DEFAULT, or null
    MVTP_hashstrarray *sets;  // TPOBJ_POSSETS:DEFAULT, or null
    MVTP_dystr *previous;     // the previous word's context-free tag
    MVTP_dystr *context_free; // the current word's
};

MVTP_postagger *MVTP_postagger_new(MVTP_tpc *c);
int MVTP_postagger_reset(MVTP_postagger *p, MVTP_tpc *c);
int MVTP_postagger_reset_tpdb(MVTP_postagger *p, MVTP_tpc *c);
void MVTP_postagger_delete(MVTP_postagger *p);
// mode 0: more text follows (the last token is held back); nonzero: the end of the input.
MVTP_array *MVTP_postagger_process(MVTP_postagger *p, MVTP_array *tokens, int mode);
// The set of a tag, or "" without a set map or an entry.
const char *MVTP_postagger_posset(MVTP_postagger *p, const char *tag);
