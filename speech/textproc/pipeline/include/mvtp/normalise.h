// The normalise module: turns the raw tokens of a sentence into tokens whose normalised
// text can be pronounced: typographic punctuation to ASCII, leading and trailing
// punctuation split off, abbreviations expanded (also across glued tokens), tokens
// prepared, the language's rewrite rules applied group by group, and Chinese and
// Japanese runs divided into words.
#pragma once

#include <mvtp/abbrev.h>
#include <mvtp/lexmgr.h>
#include <mvtp/nrules.h>
#include <mvtp/rinterp.h>
#include <mvtp/tox.h>

struct MVTP_tpc;
struct MVTP_disambiguation;

struct MVTP_normalise {
    const char *name;          // "normalise"
    MVTP_tpc *tpc;             // gives the logger, the configuration and the token pool
    int newcall;
    int active;
    int trace;
    char *language;
    char *region;
    MVTP_dystr *scratch;
    MVTP_array *work;          // token pointers
    MVTP_array *out;           // token pointers
    MVTP_dystr *log;           // only while the controller logs module output
    MVTP_nrules *rules;        // in use
    MVTP_rinterp *rinterp;
    MVTP_abbdict *abbrev;      // default dictionary in use
    MVTP_abbdict *custom;
    MVTP_abbmgr *channels;
    int open_quote;
    MVTP_nrules *saved_rules;  // the database's while an override is active
    MVTP_abbdict *saved_abbrev;
    MVTP_disambiguation *disam;  // word disambiguation of Chinese and Japanese; owned; null in
                                 // the older version
    int rules_overridden;      // the rules in use are the module's own
    int abbrev_overridden;     // the default dictionary in use is the module's own
    // Word segmentation of Chinese runs (older version): the database's manager and the
    // module's buffers for it.
    MVTP_lexmgr *lexmgr;       // TPOBJ_LEXMGR:DEFAULT, the database's, or null
    MVTP_complkp_lkp *lexstate;
    MVTP_array *segwords;      // three word texts
    int32_t segcand[3];
    int32_t segbest[3];
};

MVTP_normalise *MVTP_normalise_new(MVTP_tpc *c);
int MVTP_normalise_reset(MVTP_normalise *n, MVTP_tpc *c);
int MVTP_normalise_reset_tpdb(MVTP_normalise *n, MVTP_tpc *c);
MVTP_nrules *MVTP_normalise_override_rules(MVTP_normalise *n, const char *rules, const char *abbrev);
int MVTP_normalise_reset_rules(MVTP_normalise *n);
// Puts a dictionary the module then owns in place of the default one: the database's is
// kept aside on the first call, an earlier override deleted on later ones.
int MVTP_normalise_override_abbrev(MVTP_normalise *n, MVTP_abbdict *d);
void MVTP_normalise_delete(MVTP_normalise *n);
MVTP_array *MVTP_normalise_process(MVTP_normalise *n, MVTP_array *tokens, int final);
MVTP_toxpool *MVTP_normalise_get_toxpool(MVTP_normalise *n);
MVTP_nrules *MVTP_normalise_get_nrules(MVTP_normalise *n);
MVTP_dystr *MVTP_normalise_get_scratch(MVTP_normalise *n);
