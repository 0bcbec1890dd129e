// Letter-to-sound trees of the text-processing library: one decision tree per letter that
// looks at the letters around it and selects the phones the letter produces, the tree
// file and text form they are read from, the reference walk over a word, and the manager
// through which the pronounce module reaches its trees by name.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>
#include <mvtp/logger.h>

#include <cstdint>
#include <cstdio>

// One field of a tree's node records.
struct MVTP_ltsfield {
    int32_t kind;           // 1 string (the stored number indexes strings), 0 numeric
    int32_t width;          // bytes in a record: 1, 2 or 4
    MVTP_array *strings;    // string array (kind 1), else null
    int32_t offset;         // kind 0: subtracted from the stored number
};

struct MVTP_ltstree {
    int32_t leafsize;       // bytes of a leaf record
    int32_t innersize;      // bytes of an inner record
    int32_t nleaves;        // T: nodes 0 .. T - 1
    int32_t ninner;         // N: nodes T .. T + N - 1
    MVTP_array *leaffields;   // MVTP_ltsfield pointers, in record order
    MVTP_array *innerfields;
    unsigned char *leaves;  // T x leafsize, owned
    unsigned char *inner;   // N x innersize, owned
    char *letter;           // owned
    int32_t swap;           // multi-byte values stored in the other byte order
};

// A node as the compact-tree builder and the walks see it.
struct MVTP_ltsnode {
    const char *question;  // "#" for a leaf
    const char *value;     // "#" for a leaf
    int32_t yes;           // -1 for a leaf
    int32_t no;            // -1 for a leaf
    const char *result;    // the leaf's output, "#" for an inner node
};

struct MVTP_lts {
    MVTP_dict *letters;     // letter -> 1-based tree number
    MVTP_array *trees;      // MVTP_ltstree pointers in tree-number order
    int32_t width;          // padding characters on each side of a word
    MVTP_dystr *padded;     // work string: the padded word
    MVTP_dystr *out;        // work string: the output
};

// Fields.
MVTP_ltsfield *MVTP_ltsfield_new(int kind, int width);
void MVTP_ltsfield_delete(MVTP_ltsfield *f);
int MVTP_ltsfield_addlookup(MVTP_ltsfield *f, const char *text, int len);
MVTP_ltsfield *MVTP_ltsfield_setoffset(MVTP_ltsfield *f, int offset);

// Trees.
MVTP_ltstree *MVTP_ltstree_new(void);
void MVTP_ltstree_delete(MVTP_ltstree *t);
const char *MVTP_ltstree_addterminalnodes(MVTP_ltstree *t, int count, int size, const char *bytes);
const char *MVTP_ltstree_addnonterminalnodes(MVTP_ltstree *t, int count, int size, const char *bytes);
int MVTP_ltstree_addltr(MVTP_ltstree *t, const char *line);
int MVTP_ltstree_addterminalfield(MVTP_ltstree *t, MVTP_ltsfield *f);
int MVTP_ltstree_addnonterminalfield(MVTP_ltstree *t, MVTP_ltsfield *f);
// One tree from its text block of len bytes, its multi-byte values in the other byte
// order when swap is set; null when the block is malformed or any count, record size,
// field width, string number or node number does not fit it.
MVTP_ltstree *MVTP_deserialise_ltstree(const char *text, int len, int swap = 0);
// Fills out for node (see MVTP_ltsnode); returns the no node of an inner node, -1 for a
// leaf (its result is in out). A node outside the tree reads as a "#" leaf.
int MVTP_ltstree_get_record(const MVTP_ltstree *t, int node, MVTP_ltsnode *out);

// Sets.
MVTP_lts *MVTP_lts_new(void);
void MVTP_lts_delete(MVTP_lts *s);
int MVTP_lts_addtree(MVTP_lts *s, MVTP_ltstree *t);
// Context width of a set: the furthest reach of the questions of its trees after the first.
int MVTP_lts_context_width(const MVTP_lts *s);
// Contexts a feature name reaches: each "p" before its last four characters one letter
// back (negative), each "n" one forward.
int MVTP_lts_feature_reach(const char *name, int *back, int *forward);

// Loading: a tree count, then per tree an int32 block length and the block. limit bounds
// the bytes read (-1: the source's end). Null on any short or inconsistent read.
MVTP_lts *MVTP_lts_load(FILE *file, int swap);
MVTP_lts *MVTP_lts_load_limit(FILE *file, int swap, long limit, int maxtrees);
// Reads count trees into s; 1 on success.
int MVTP_lts_read_trees(MVTP_lts *s, FILE *file, int swap, int count, long limit);
MVTP_lts *MVTPPy_lts_load(const char *path);

// The character k characters after from (k may be negative) in the padded word that starts
// at begin, and its byte length; the padding "#" when it lies outside the word.
const char *MVTP_lts_context_char(const char *begin, const char *from, int k, int *len);
// Starts a walk: both work strings cleared, padded = width x "#", the word, width x "#".
// 0 (nothing to walk) when word is null.
int MVTP_lts_pad_word(MVTP_dystr *padded, MVTP_dystr *out, const char *word, int width);
// r (of n bytes) differs from prev (also n bytes) only in a last stress digit.
bool MVTP_lts_stress_twin(const char *r, const char *prev, size_t n);

// Running. MVTP_runlts: phones of a word separated by single spaces, in out (valid until
// its next use); a letter without a tree is reported (code 10) to logger when given.
const char *MVTP_runlts(MVTP_lts *s, const char *word, MVTP_logger *logger, int trace, MVTP_dystr *padded,
                        MVTP_dystr *out);
// The walk shared by every caller: stress_twins drops a result that differs from the
// previous one only in a last stress digit.
const char *MVTP_lts_walk(const MVTP_lts *s, const char *word, MVTP_logger *logger, int trace, int stress_twins,
                          MVTP_dystr *padded, MVTP_dystr *out);

// ---- Manager ---------------------------------------------------------------------------
struct MVTP_ltsmgr_entry {
    char *name;      // owned
    void *object;    // the database object, not owned
    int32_t type;    // 1 compact CART, 0 anything else
    int32_t refs;
};

struct MVTP_ltsmgr {
    MVTP_array *entries;  // MVTP_ltsmgr_entry pointers
    char *text;           // serialised text, owned, or null
};

MVTP_ltsmgr *MVTP_ltsmgr_new(void);
MVTP_ltsmgr *MVTP_ltsmgr_clone(const MVTP_ltsmgr *m);
void MVTP_ltsmgr_delete(MVTP_ltsmgr *m);
MVTP_ltsmgr_entry *MVTP_ltsmgr_entry_new(void);
MVTP_ltsmgr_entry *MVTP_ltsmgr_entry_clone(MVTP_ltsmgr_entry *e);
int MVTP_ltsmgr_entry_delete(MVTP_ltsmgr_entry *e);
MVTP_ltsmgr *MVTP_deserialise_ltsmgr(const char *text, int len);
// The object name an entry refers to: "TPOBJ_CCART:" and the upper-cased name for a
// compact CART, the upper-cased name alone otherwise (names cut at 64 characters).
int MVTP_ltsmgr_object_name(const MVTP_ltsmgr_entry *e, char *dst, int size);
