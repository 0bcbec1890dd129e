// Compact letter-to-sound trees: every tree of a language packed into one node block whose
// fields take the fewest bytes that hold their values, with shared string tables. This is
// the form the pronounce module runs; it also assigns lexical stress through a separate
// stress tree and per-letter scores, and spells letters without a tree from the lexicon.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/logger.h>
#include <mvtp/lts.h>

#include <cstdint>
#include <cstdio>

struct MVTP_ccart_tree {
    int32_t offset;   // of the tree's first leaf in the node block
    int32_t nleaves;  // T: nodes 0 .. T - 1
    int32_t ninner;   // N: nodes T .. T + N - 1
};

struct MVTP_ccart {
    int32_t ntrees;
    int32_t width;   // W: padding characters on each side of a word
    int32_t qwidth;  // bytes of an inner node's question
    int32_t vwidth;
    int32_t ywidth;
    int32_t nwidth;
    int32_t lwidth;  // bytes of a leaf
    MVTP_ccart_tree *trees;
    MVTP_dict *letters;     // letter -> 1-based tree number; "0" is the stress tree
    MVTP_array *leaves;     // distinct leaf outputs
    MVTP_array *questions;  // feature names; empty when questions hold window positions
    MVTP_dict *values;      // compared letters -> 1-based value number
    int32_t datalen;
    unsigned char *data;    // the node block, owned
    int32_t innersize;      // question + value + yes + no widths
    MVTP_dystr *padded;     // work strings of the tests' runs
    MVTP_dystr *out;
    int32_t *scores;        // one per tree, or null
};

// An inner node as the builders and tests see it.
struct MVTP_ccart_node {
    const char *question;  // feature name, or "" when the question holds a position
    int32_t position;      // window position asked
    const char *value;
    int32_t yes;
    int32_t no;
};

// How a letter without a tree is spelled: the lexicon manager's first entry for the letter
// as a word, and the length of its pronunciation field. A test may put its own lexicon in
// its place; while it is null, such letters are only reported.
typedef const char *(*MVTP_ccart_lexicon_fn)(void *lexmgr, const char *word, void *state, int *pronlen);
extern MVTP_ccart_lexicon_fn MVTP_ccart_lexicon_lookup;

// Reading and writing. MVTP_ccart_read: the layout after the object length; the number of
// items read (0 and null in out when the object does not hold together). limit bounds the
// bytes read (-1: the source's end).
int MVTP_ccart_read(FILE *file, MVTP_ccart **out, int swap);
int MVTP_ccart_read_limit(FILE *file, MVTP_ccart **out, int swap, long limit);
MVTP_ccart *MVTPPy_ccart_load(const char *path);
void MVTP_ccart_delete(MVTP_ccart *c);
int MVTP_ccart_write_sz(const MVTP_ccart *c);
char *MVTP_ccart_write(const MVTP_ccart *c, char *buffer, const void *swap);
int MVTPPy_ccart_write(const MVTP_ccart *c, MVTP_fixedbuf *out);
// Swaps every node field and score of a node block in place; the position after the last node.
unsigned char *MVTP_ccart_byteswap_data(const MVTP_ccart *c, unsigned char *data);

// Building: from a text description (null when a count or the node order does not hold),
// from a file of one, and from a general tree set.
MVTP_ccart *MVTP_deserialise_ccart(const char *text);
MVTP_ccart *MVTP_ccart_readtxt(const char *path);
MVTP_ccart *MVTP_ccart_new(const MVTP_lts *s);

// Running. The phones of a word with stress, in out (valid until its next use). lexmgr and
// state may be null: letters without a tree are then only reported (code 10).
const char *MVTP_runccart(const MVTP_ccart *c, const char *word, MVTP_logger *logger, int trace,
                          MVTP_dystr *padded, MVTP_dystr *out, void *lexmgr, void *state);
// A leaf's output, or "" after filling view for an inner node (null outside the trees).
const char *MVTP_ccart_get_record(const MVTP_ccart *c, int tree, int node, MVTP_ccart_node *view);
const char *MVTP_ccart_internal_test(MVTP_ccart *c, const char *word, int trace);

// Phones of a word through the manager's entry named ltsname (entry 0 when ltsname is null
// or unknown): a compact-tree entry runs its trees, any other entry gives the empty string.
const char *MVTP_ltsmgr_lookup(MVTP_ltsmgr *m, const char *word, const char *ltsname, MVTP_logger *logger,
                               MVTP_dystr *padded, MVTP_dystr *out, void *lexmgr, void *state);
