// The pronounce module: gives every spoken token its phones in the "lex" tag's "phonemes"
// attribute, from an earlier module's pronunciation, the lexicon, spelling letter by letter
// or letter-to-sound, in that order of preference. It runs on the spurts the phrasing
// module makes; the syllabify module and the output modules read what it writes.
#pragma once

#include <mvtp/lexmgr.h>
#include <mvtp/lts.h>
#include <mvtp/nrules.h>
#include <mvtp/tox.h>

struct MVTP_tpc;
struct MVTP_ccart;
struct MVTP_tpdb;

struct MVTP_pronounce {
    const char *name;          // "pronounce"
    MVTP_tpc *tpc;             // owning pipeline: logger, configuration, database, tag pool
    int job;                   // last job argument, 1 after a reset
    MVTP_dystr *pron;          // the pronunciation being built
    MVTP_dystr *word;          // the text being pronounced
    MVTP_dystr *letter;        // one character while spelling
    MVTP_array *out;           // the spurts processed
    MVTP_dystr *padded;        // letter-to-sound work strings
    MVTP_dystr *ltsout;
    MVTP_lexmgr *lexmgr;       // own copy of TPOBJ_LEXMGR:DEFAULT
    MVTP_ltsmgr *ltsmgr;       // own copy of TPOBJ_LTSMGR:DEFAULT, or null
    MVTP_ccart *ccart;         // TPOBJ_CCART:DEFAULT (the database's) without a manager
    MVTP_complkp_lkp *state;   // lookup state sized for lexmgr
    MVTP_dystr *log;           // module log text, only while the logger logs module output
    MVTP_nrules *rules;        // TPOBJ_NRULES:DEFAULT (the database's), for "novowel"
    int novowel_spell;         // pronounce/novowel_spell is "True"
    char *slang;               // syllabify/slang, owned ("" by default)
};

MVTP_pronounce *MVTP_pronounce_new(MVTP_tpc *c);
int MVTP_pronounce_reset(MVTP_pronounce *m, MVTP_tpc *c);
// Fresh copies of the database's managers: lexicons added to one pipeline go with them.
int MVTP_pronounce_reset_tpdb(MVTP_pronounce *m, MVTP_tpc *c);
MVTP_array *MVTP_pronounce_process(MVTP_pronounce *m, MVTP_array *spurts, int job);
void MVTP_pronounce_delete(MVTP_pronounce *m);
void *TEMP_get_lts(MVTP_tpdb *db);
void *TEMP_get_ccart(MVTP_tpdb *db);

// Japanese accent type and mora count of a "lex" phonemes text (phones separated by white
// space, each ending in its mark).
int MVTP_pronounce_atype(const char *phonemes);
int MVTP_pronounce_mora(const char *phonemes);

// Adds a lexicon file to manager m only (m owns it; the database is unchanged): type 0
// text, 1 compressed. The pipeline-wide forms add to the pronounce module's manager, type 3
// detecting the kind. All 1 on success, 0 with nothing changed.
int MVTP_tpc_lexmgr_add_lexicon(MVTP_tpc *c, MVTP_lexmgr *m, const char *path, const char *name, int position,
                                int type);
int MVTP_tpc_add_lexicon_type(MVTP_tpc *c, const char *path, const char *name, int position, int type);
int MVTP_tpc_add_lexicon(MVTP_tpc *c, const char *path, const char *name, int position);
