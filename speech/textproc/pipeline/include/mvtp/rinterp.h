// The rule interpreter: applies a rule group's rules to a window of tokens around the
// current token; the first rule whose match components all succeed rewrites, splits,
// extends or tags tokens of the window through its replace components.
#pragma once

#include <mvtp/logger.h>
#include <mvtp/nrules.h>
#include <mvtp/tox.h>

struct MVTP_normalise;

struct MVTP_rinterp {
    MVTP_hrule_ctx hctx;      // the rule set being applied, the logger, the number category
    MVTP_normalise *owner;    // supplies the token pool, its rule set and a scratch text
    int slots;                // result slots: the most components a rule has
    int width;                // window width
    int origin;               // the slot of offset 0
    MVTP_array **results;     // per slot a string array
    MVTP_toxtoken **window;   // filled by the caller; null outside the token array
    int *marks;               // per window slot: -1 or the component that replaced it
    MVTP_array *params;       // name/value pairs of the current component
    int ov[30];
    MVTP_dystr *trace;        // only when tracing was asked for
    MVTP_dystr *text;         // scratch
    int failed;
    int component;
    signed char *first_holds; // per first-test key of the group being applied: 0 not run, 1 holds, 2 fails
    int first_keys;           // room in first_holds
};

MVTP_rinterp *MVTP_rinterp_new(MVTP_normalise *owner, int slots, int minimum, int maximum, int trace, MVTP_logger *logger);
void MVTP_rinterp_delete(MVTP_rinterp *r);
int MVTP_rinterp_clear(MVTP_rinterp *r);
int MVTP_rinterp_apply_rules(MVTP_rinterp *r, MVTP_nrules *rules, const MVTP_array *rule_list);
int MVTP_nrule_apply_match(MVTP_rinterp *r, const MVTP_nrule *rule);
int MVTP_nrule_apply_replace(MVTP_rinterp *r, const MVTP_nrule *rule);
// buffer holds 256 bytes; returns the length written.
int MVTP_rinterp_convert_relative(const char *value, char *buffer, int size);
int MVTP_rinterp_trace_rule(MVTP_rinterp *r, const MVTP_nrule *rule);
int MVTP_rinterp_trace_com_match(MVTP_rinterp *r, const char *text, const char *name, int matched, int slot);
int MVTP_rinterp_trace_com_replace(MVTP_rinterp *r, const char *text, const char *name, int slot, MVTP_toxtoken *target);
