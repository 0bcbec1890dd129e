// Word disambiguation of Chinese and Japanese: the normaliser hands it the tokens of a
// sentence; it gathers runs of tokens into one text, finds the best division of that text
// into lexicon words by a bounded-depth search scored by word length, lexicon weight and
// the context table, and merges the tokens of the first word into its first token. For
// Japanese it also gives that token its part of speech, phonemes and accent connection,
// which the pronounce and accent modules read.
#pragma once

#include <mvtp/disamctxt.h>
#include <mvtp/dystr.h>
#include <mvtp/lexmgr.h>
#include <mvtp/nrules.h>
#include <mvtp/tox.h>

#include <cstdint>

#if !MVTP_OLDER_VERSION

struct MVTP_tpc;
struct MVTP_disamclasses;

enum {
    MVTP_DISAM_TEXT = 320,   // bytes of text one search takes
    MVTP_DISAM_POOL = 9600,  // candidate words one search can hold
    MVTP_DISAM_DEPTH = 4,    // words the search looks ahead
    MVTP_DISAM_PATH = 4,     // nodes of the best path copied out
    MVTP_DISAM_RUN = 80,     // tokens one run gathers
    MVTP_DISAM_PREFIX = 20,  // characters of the longest candidate word
};

// One candidate word at one position of the text.
struct MVTP_disamnode {
    uint16_t chars;     // characters of the word
    uint16_t bytes;     // bytes of the word
    int16_t cost;       // minus the lexicon weight
    int16_t ctxt;       // context class, -1 for none
    int16_t ctxtcost;   // table cell (preceding class, ctxt) of the latest visit
    int32_t cont;       // best score of the rest of the text after the word
    int32_t total;      // cont + 100 * chars + cost - ctxtcost
    int32_t next;       // next node on the best path, -1 for none
    int32_t reading;    // entry of the word's lexicon lookup, -1 for a fallback row
    const char *pos;    // a fallback row's part-of-speech code, or null
};

struct MVTP_disampos {
    int32_t first;      // first node of the position, -1 while not expanded
    int32_t count;      // its nodes
};

struct MVTP_disambiguation {
    const char *name;                          // "disambiguation"
    MVTP_tpc *owner;
    char *language, *region;                   // the database's "LANGUAGE" and "REGION"
    MVTP_lexmgr *lexmgr;                       // copy of the database's manager; owned
    MVTP_complkp_lkp *lkp;                     // its lookup state; owned
    char text[MVTP_DISAM_TEXT + 1];            // the run text
    MVTP_disamnode *nodes;                     // MVTP_DISAM_POOL nodes
    int nfree;                                 // next free node
    MVTP_disampos *positions;                  // one per character of the text, and its end
    MVTP_disamnode best[MVTP_DISAM_PATH];      // the best path of the last search
    int startclass;                            // context class before the next run
    int ncopied;                               // nodes in best
    MVTP_disamctxt *ctxt;                      // TPOBJ_DISAMCTXT:DEFAULT, database-owned, or null
    MVTP_nrules *rules;                        // character classes; not owned
    MVTP_disamclasses *classes;                // what the class expressions said of characters; owned
    MVTP_dystr *depth[MVTP_DISAM_DEPTH];       // the candidate word being looked up, per depth
    MVTP_dystr *scratch;                       // the previous word's part of speech
    // The search under way: byte offset of each character (and of the end), its count,
    // its mode, and whether the pool ran out.
    int32_t offsets[MVTP_DISAM_TEXT + 2];
    int nchars;
    int mode;
    int pool_full;
};

MVTP_disambiguation *MVTP_disambiguation_new(MVTP_tpc *c);
void MVTP_disambiguation_delete(MVTP_disambiguation *d);
int MVTP_disambiguation_reset(MVTP_disambiguation *d);
int MVTP_disambiguation_reset_tpdb(MVTP_disambiguation *d, MVTP_tpc *c);
// The rule set whose character classes the fallback rows use (not owned).
int MVTP_disambiguation_override_rules(MVTP_disambiguation *d, MVTP_nrules *rules);
// Segments the tokens in place and returns them. mode: low four bits 0 while more input
// follows (the last three tokens wait); bit 0x10 leaves out the Japanese part of speech
// and accent output.
MVTP_array *MVTP_disambiguation_process(MVTP_disambiguation *d, MVTP_array *tokens, int mode);
// The first of the rule set's class expressions (in the order of the fallback rows' class
// indices) that matches the whole of word's len bytes; -1 for none or for text that is not
// UTF-8.
int MVTP_disambiguation_character_class(MVTP_disambiguation *d, const char *word, int len);
// Characters of the first word of the best division of text (at most MVTP_DISAM_TEXT
// bytes are looked at), 0 for none; *startclass becomes that word's class. mode 1 uses
// every reading with its weight and class and the fallback rows, mode 0 the first reading.
int MVTP_disambiguation_word_disam_n(MVTP_disambiguation *d, const char *text, int *startclass, int endclass,
                                     int mode);
// The nodes of a path from index, and its first node's characters plus the nodes after it.
int _find_depth(const MVTP_disamnode *nodes, int index);
int _find_length(const MVTP_disamnode *nodes, int index);

#endif
