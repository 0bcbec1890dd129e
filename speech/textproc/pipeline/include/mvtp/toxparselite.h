// The light token parser of plain text (the sentence pipeline's front end): words split at
// white space and separators, over-long words cut, tokens numbered, each word marked with
// its position in the input, and the text's span kept in "parent" tags.
#pragma once

#include <mvtp/tpc.h>

extern const char *const MVTPL_SEPARATORS[6];        // "-", "+", "=", "/", "@", then null
extern const char *const MVTPL_WHITESPACE_CHARS[6];  // " ", "\n", "\r", "\t", no-break space, null

struct MVTP_toxparselite {
    const char *name;  // "toxparselite"
    MVTP_tpc *owner;
    int newcall;
    int max_token_length;
    void *rules;        // the rule set with "separators", or null (built-in separators)
    MVTP_dystr *word;
    MVTP_array *stream;  // tokens; the first is always empty
    MVTP_toxpool *pool;
    int next;            // the next token number
    MVTP_dystr *log;     // only with module logging on
};

MVTP_toxparselite *MVTP_toxparselite_new(MVTP_tpc *c);
int MVTP_toxparselite_reset(MVTP_toxparselite *p, MVTP_tpc *c);
int MVTP_toxparselite_reset_tpdb(MVTP_toxparselite *p, MVTP_tpc *c);
// 1 when a rule set with separators is in use (the given one, else the database's).
int MVTP_toxparselite_set_separators(MVTP_toxparselite *p, MVTP_tpc *c, void *rules);
MVTP_array *MVTP_toxparselite_process(MVTP_toxparselite *p, const char *text, int len);
void MVTP_toxparselite_delete(MVTP_toxparselite *p);
