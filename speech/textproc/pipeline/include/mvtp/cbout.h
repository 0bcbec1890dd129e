// The callback output module: each spurt of a processed stream goes to the controller's
// phrase callback, and accessors turn a token's pronunciation, part of speech, break and
// position into the engine's fixed-width codes through the database's two code maps.
#pragma once

#include <mvtp/tpc.h>

#include <cstdint>

struct MVTP_cbout {
    const char *name;  // "cbout"
    MVTP_tpc *owner;
    int stop;
    MVTP_hashstrarray *phonemap;  // TPOBJ_QZPHONEMAP:DEFAULT, or null
    MVTP_hashstrarray *posmap;    // TPOBJ_QZPOSMAP:DEFAULT, or null
    MVTP_dystr *log;              // only with module logging on
};

MVTP_cbout *MVTP_cbout_new(MVTP_tpc *c);
int MVTP_cbout_reset(MVTP_cbout *o, MVTP_tpc *c);
int MVTP_cbout_reset_tpdb(MVTP_cbout *o, MVTP_tpc *c);
void MVTP_cbout_delete(MVTP_cbout *o);
int MVTP_cbout_process(MVTP_cbout *o, MVTP_array *spurts, int mode);

MVTP_array *MVTP_cbout_tokens(MVTP_toxspurt *s);
int MVTP_cbout_isempty(const MVTP_toxtoken *t);
int MVTP_cbout_nsyl(const MVTP_toxtoken *t);
int MVTP_cbout_pos(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity);
int MVTP_cbout_bidx(const MVTP_toxtoken *t);
int MVTP_cbout_phones(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity);
int MVTP_cbout_phtype(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity);
int MVTP_cbout_stress(MVTP_cbout *o, const MVTP_toxtoken *t, char *buf, int capacity);
// One syllable from cursor (null: the start); *count its separators; the next cursor.
const char *MVTP_cbout_syl(const MVTP_toxtoken *t, int *count, const char *cursor);
int MVTP_cbout_wordpos(const MVTP_toxtoken *t, int16_t *start, int16_t *end);
const char *MVTP_cbout_tpc_jobid(const MVTP_cbout *o);
int MVTP_cbout_sptid(const MVTP_toxspurt *s);
