// The phrasing module: decides the prosodic break after every token from punctuation, line
// ends and markup through the break table, cuts phrases that are too long where the
// phrase-rule table scores best, builds one spurt per phrase with the pauses shared
// between neighbours, and groups the spurts into utterances. Fed by the tagger, feeds the
// homograph tagger and the output module.
#pragma once

#include <mvtp/pbreak.h>
#include <mvtp/tpc.h>

struct MVTP_phrasing {
    const char *name;          // "phrasing"
    MVTP_tpc *owner;
    int context;               // 1: nothing pending from an earlier call; else the last mode
    MVTP_array *pending;       // token pointers: the carrier, the tokens after it, the held-back one
    MVTP_array *built;         // spurt pointers: built and not yet released
    MVTP_array *released;      // spurt pointers handed out by the last call (grouping by utterance)
    MVTP_dystr *scratch;       // phrase-rule keys
    MVTP_dystr *log;           // only with module logging on
    MVTP_pbreak *pbreak;       // TPOBJ_PBREAK:DEFAULT, or the module's own
    MVTP_prules *prules;       // TPOBJ_PRULES:DEFAULT, or null
    MVTP_array *ranges;        // int array: start, end pairs of pending indices; -1 an open end
    MVTP_array *kept;          // tag pointers: scratch
    int max_phrase_length;     // tokens; 0 turns cutting off
    int max_utterance_length;  // spurts
    int phrase_length_window;  // cut candidates before the limit
    int ignore_newline;        // 1: line ends carry no break
    MVTP_array *scores;        // int array: candidate scores
    int by_utterance;          // 1: spurts are released by utterance
    int owns_pbreak;           // 1: the break table was made by MVTP_phrasing_add_pbreak
};

MVTP_phrasing *MVTP_phrasing_new(MVTP_tpc *c);
int MVTP_phrasing_reset(MVTP_phrasing *p, MVTP_tpc *c);
int MVTP_phrasing_reset_tpdb(MVTP_phrasing *p, MVTP_tpc *c);
void MVTP_phrasing_delete(MVTP_phrasing *p);
// Merges the rules of a break table text file into the bound table (a new one when none is
// bound). Returns 1; an unreadable file prints "Can't open file: %s\n".
int MVTP_phrasing_add_pbreak(MVTP_phrasing *p, const char *path);
int MVTP_phrasing_set_by_utt(MVTP_tpc *c);
int MVTP_phrasing_unset_by_utt(MVTP_tpc *c);
int MVTP_phrasing_get_by_utt(MVTP_tpc *c);
// mode 0: more input follows; 1 or 2: the end of the input. The spurts of complete
// utterances (all of them at the end) when grouping, else the spurts built by this call.
MVTP_array *MVTP_phrasing_process(MVTP_phrasing *p, MVTP_array *tokens, int mode);
