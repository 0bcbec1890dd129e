// The reduction module: chooses between the full and the reduced (weak) pronunciation of
// the function words its table lists, before the pronounce module looks words up. For each
// listed word it tries the rules the table marks for that word, and the first rule that
// applies writes its variant ("full" or "reduced") as the "entry" of the word's "lex" tag.
#pragma once

#include <mvtp/nrules.h>
#include <mvtp/tox.h>

struct MVTP_tpc;

struct MVTP_reduction {
    const char *name;            // "reduction"
    MVTP_tpc *tpc;
    int job;                     // last job argument; 1 after a reset
    MVTP_array *columns;         // rule number of each table column, or -1
    MVTP_array *out;             // spurt pointers
    MVTP_dystr *log;             // only while the controller logs module output
    MVTP_hashstrarray *table;    // the database's, or null (the module then passes spurts on)
    MVTP_nrules *rules;          // the database's normalisation rules
};

// A rule: (module, spurt, index of the token in the spurt) -> 1 when it applies.
typedef int (*MVTP_rrule_fn)(MVTP_reduction *m, MVTP_toxspurt *s, int i);
constexpr int MVTP_RRULE_COUNT = 8;
extern const MVTP_rrule_fn MVTP_RRULES[MVTP_RRULE_COUNT];
extern const char *const MVTP_RRULE_NAMES[MVTP_RRULE_COUNT];

int MVTP_rrule_mono_full(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_pre_red_full(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_reduce_start(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_reduce_mid(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_full_start(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_full_end(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_full_before_vowel(MVTP_reduction *m, MVTP_toxspurt *s, int i);
int MVTP_rrule_it_reduce_numbers(MVTP_reduction *m, MVTP_toxspurt *s, int i);

MVTP_reduction *MVTP_reduction_new(MVTP_tpc *c);
int MVTP_reduction_reset(MVTP_reduction *m, MVTP_tpc *c);
int MVTP_reduction_reset_tpdb(MVTP_reduction *m, MVTP_tpc *c);
MVTP_array *MVTP_reduction_process(MVTP_reduction *m, MVTP_array *spurts, int job);
void MVTP_reduction_delete(MVTP_reduction *m);
