// The token parser of the tokeniser's well-formed XML: character data becomes word and
// separator tokens, markup elements become tags on the tokens they span (empty elements a
// closed tag on the token before them), entity references are resolved, words hyphenated at
// a line end inside the hyphen zone are joined, and tokens followed by white space or a
// line break are marked.
#pragma once

#include <mvtp/tpc.h>
#include <mvtp/tpxml.h>

extern const char *const MVTP_SEPARATORS[6];        // "-", "+", "=", "/", "@", then null
extern const char *const MVTP_WHITESPACE_CHARS[6];  // space, LF, CR, tab, no-break space, null
extern const char *const MVTP_LINEBREAK_CHARS[3];   // LF, CR, null

struct MVTP_toxparse {
    const char *name;  // "toxparse"
    MVTP_tpc *owner;
    int newcall;
    int hzone;
    int hzone_start;
    int hzone_end;
    int max_token_length;
    int column;
    void *rules;          // the rule set with "separators", or null
    MVTP_dystr *pending;  // a word left open at the end of a character-data piece
    MVTP_dystr *word;
    MVTP_array *path;     // the tokens being built
    MVTP_array *stream;   // the tokens handed out by the last call
    MVTP_tpxml *reader;
    MVTP_array *open;     // tags of the open elements, outermost first
    MVTP_toxpool *pool;
    int next;
    MVTP_dystr *log;
    int unopened;         // open elements that got no tag (pool or stack full); their ends are skipped
};

MVTP_toxparse *MVTP_toxparse_new(MVTP_tpc *c);
int MVTP_toxparse_reset(MVTP_toxparse *p, MVTP_tpc *c);
int MVTP_toxparse_reset_tpdb(MVTP_toxparse *p, MVTP_tpc *c);
int MVTP_toxparse_set_separators(MVTP_toxparse *p, MVTP_tpc *c, void *rules);
MVTP_array *MVTP_toxparse_process(MVTP_toxparse *p, const char *text, int len, int final);
void MVTP_toxparse_delete(MVTP_toxparse *p);
