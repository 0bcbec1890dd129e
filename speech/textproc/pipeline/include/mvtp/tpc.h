// The pipeline controller: one chain of modules over a loaded database, chosen by the
// controller's type, that runs text through it and hands out phrases through a callback,
// token dumps, spurt XML or the tokeniser's text. Modules that are not part of the
// library yet are absent from a chain; a controller runs the modules it has.
#pragma once

#include <mvtp/config.h>
#include <mvtp/dystr.h>
#include <mvtp/logger.h>
#include <mvtp/tox.h>
#include <mvtp/tpdb.h>

#include <cstdint>

struct MVTP_cbout;
struct MVTP_normalise;
struct MVTP_tokenise;
struct MVTP_toxparse;
struct MVTP_toxparselite;

// The phrase callback: (output module, user data, spurt, the two registered pointers).
typedef int (*MVTP_phrase_cb)(MVTP_cbout *cbout, void *userdata, MVTP_toxspurt *spurt, int32_t *a, uint32_t *b);
typedef void (*MVTP_text_cb)(void *userdata, const char *text, int len);
typedef void (*MVTP_app_cb)(void *userdata, const char *tag, int len);

enum {
    MVTP_TPC_FULL, MVTP_TPC_SENTENCE, MVTP_TPC_SERVER, MVTP_TPC_TK, MVTP_TPC_NORM, MVTP_TPC_SPURT,
    MVTP_TPC_ABOOK, MVTP_TPC_BUILD, MVTP_TPC_NTYPES
};

// Pieces of the controller's default configuration, ending with an empty string.
extern const char *const TPC_DEFAULT_CONFIG[];

struct MVTP_tpc {
    uint32_t type;
    char *jobid;
    int reset_flag;  // the tokeniser's input kind: 0 plain text, 1 XML
    MVTP_configsettings *settings;
    MVTP_logger *logger;
    MVTP_tpdb *tpdb;  // borrowed
    int ready;
    MVTP_dystr *work;
    MVTP_dystr *out;
    MVTP_tokenise *tokenise;
    MVTP_toxparse *toxparse;
    MVTP_toxparselite *toxparselite;
    MVTP_normalise *normalise;
    void *postagger, *homtagger, *phrasing, *reduction, *pronounce, *jpaccent, *archiphone, *syllabify;
    MVTP_cbout *cbout;
    MVTP_toxpool *pool;  // created by the parser module
    void *userdata;      // shared by the three callbacks
    MVTP_phrase_cb phrase_cb;
    int32_t *phrase_a;
    uint32_t *phrase_b;
    MVTP_text_cb text_cb;
    MVTP_app_cb app_cb;
    int counter;
    int spurt_id;  // the next spurt number
    MVTP_dystr *unfinished;  // the sentence type: text of the non-final calls since the last final one
};

MVTP_configsettings *MVTP_tpc_config_settings(const char *path, int *missing);
MVTP_tpc *MVTP_tpc_newtype(MVTP_tpdb *db, const char *config_path, int reset_flag, const char *jobid, int type);
MVTP_tpc *MVTP_tpc_new(MVTP_tpdb *db, const char *config_path, int reset_flag, const char *jobid);
const char *MVTP_tpc_process(MVTP_tpc *c, const char *text, int len, int final);
int MVTP_tpc_reset(MVTP_tpc *c, int reset_flag, const char *jobid);
int MVTP_tpc_set_jobid(MVTP_tpc *c, const char *jobid);
int MVTP_tpc_reset_tpdb(MVTP_tpc *c, MVTP_tpdb *db);
void MVTP_tpc_delete(MVTP_tpc *c);
const char *MVTP_tpc_norm_pos(MVTP_tpc *c, const char *text, int with_tags);
const char *MVTP_tpc_norm(MVTP_tpc *c, const char *text);
int MVTP_tpc_set_phrase_callback(MVTP_tpc *c, MVTP_phrase_cb cb, void *userdata, int32_t *a, uint32_t *b);
int MVTP_tpc_set_text_callback(MVTP_tpc *c, MVTP_text_cb cb, void *userdata);
int MVTP_tpc_set_application_callback(MVTP_tpc *c, MVTP_app_cb cb, void *userdata);
// The defaults without callbacks: the filter answers 1 when the text before a pending
// closing metadata tag is to be dropped; the application default appends the text to the
// output unless the filter drops it.
int MVTP_tpc_builtin_cb_app_filter(MVTP_tpc *c, int pending, const char *tag, const char *text);
int MVTP_tpc_builtin_cb_app(MVTP_tpc *c, int pending, const char *tag, const char *text);
MVTP_logger *MVTP_tpc_get_logger(MVTP_tpc *c);
// Run-time changes of the normaliser: rules and abbreviations from files (the database's
// again after MVTP_tpc_reset_rules), a dictionary in place of the default one, and a named
// channel dictionary at a position (-1: last). 1 on success; a missing file is logged
// (code 11) and changes nothing.
int MVTP_tpc_override_normaliser(MVTP_tpc *c, const char *rule_file, const char *abbrev_file);
int MVTP_tpc_reset_rules(MVTP_tpc *c);
int MVTP_tpc_override_abbrev(MVTP_tpc *c, const char *abbrev_file);
int MVTP_tpc_add_abbreviation(MVTP_tpc *c, const char *path, const char *name, int position);
#if !MVTP_OLDER_VERSION
// Merges a break table text file into the phrasing module's table; 0 without phrasing.
int MVTP_tpc_add_pbreak(MVTP_tpc *c, const char *path);
#endif
// The set of a part-of-speech tag ("" without an entry); null without a tagger.
const char *MVTP_tpc_posset(MVTP_tpc *c, const char *tag);
