// The lexicon manager: an ordered list of named lexicons (plain-text hash lexicons and
// compressed ones) that answers how a word is pronounced. The database loads the lexicons
// and its default manager; the pronounce module, the compact letter-to-sound runner and
// word segmentation look words up through a manager and a lookup state of their own.
//
// An entry is one line of fields: the pronunciation (phones joined by "_"), then
// "key_value" fields; "entry_<variant>" names the entry's variant.
//
// Ownership: every lexicon object counts its holders (the database's object list, each
// manager listing it). A manager's copy shares the lexicons and holds a reference on each,
// so a lexicon the database replaces stays readable until the last copy lets go.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>

#include <cstdint>
#include <cstdio>

// Lexicon kinds in a manager's type list.
enum {
    MVTP_LEX_HASH = 0,      // hash lexicon registered with the database
    MVTP_LEX_COMP = 1,      // compressed lexicon registered with the database
    MVTP_LEX_DETECT = 3,    // an add request: detect the kind from the file
    MVTP_LEX_HASH_OWN = 4,  // hash lexicon added to one manager only
    MVTP_LEX_COMP_OWN = 5,  // compressed lexicon added to one manager only
};

struct MVTP_lexhash {
    MVTP_dict *words;     // word (exact bytes) -> 1-based word number
    MVTP_array *entries;  // per word number - 1: a string array of its entries, in read order
    int32_t refs;         // holders; the last release frees it
    char *text;           // the database text its read entries point into, owned, or null
    MVTP_array *read;     // the read words' lists, one block with their pointers, or null
    int32_t nread;        // lists in that block (word numbers 1 to nread)
};

struct MVTP_lexcomp {
    MVTP_complkp *lkp;    // words -> entry strings, homographs one after another
    int32_t refs;
};

struct MVTP_lexmgr {
    int32_t bufsize;      // lookup-state size its compressed lexicons need (0 without one)
    MVTP_array *names;    // string array, search order
    MVTP_array *lexicons; // MVTP_lexhash / MVTP_lexcomp pointers, parallel to names
    MVTP_array *types;    // int array, parallel: MVTP_LEX_* kinds
    char *text;           // the text the manager was read from, owned, or null
};

// ---- Hash lexicons ------------------------------------------------------------------
MVTP_lexhash *MVTP_lexhash_new(int n);
// Releases one reference; frees the lexicon with the last.
void MVTP_lexhash_delete(MVTP_lexhash *h);
// From the database text form: a header line, "#" comments, "word<sep>entry" lines.
MVTP_lexhash *MVTP_deserialise_lexhash(const char *text, int len = -1);
// The same from a heap text of len bytes and one more, which the lexicon takes (also when it
// fails): its lines' ends become terminators, and the entries read are those lines' tails.
MVTP_lexhash *MVTP_deserialise_lexhash_adopt(char *text, int len);
// A custom lexicon file already opened: "word entry..." lines of at most 254 bytes (longer
// lines are read in pieces), empty and "#" lines skipped. flag 0 reads nothing.
MVTP_lexhash *MVTP_lexhash_loadcustom(FILE *file, int flag);
int MVTP_lexhash_add(MVTP_lexhash *h, const char *word, int wlen, const char *entry, int elen);
// The word's first entry, or its first whose variant name is the start of entryname.
const char *MVTP_lexhash_lookup(const MVTP_lexhash *h, const char *word, const char *entryname);
const char *MVTP_lexhash_longestword_lookup(const MVTP_lexhash *h, const char *text, int *inout_len);

// ---- Compressed lexicons ---------------------------------------------------------------
// Adopts lkp (null gives null).
MVTP_lexcomp *MVTP_lexcomp_new(MVTP_complkp *lkp);
void MVTP_lexcomp_delete(MVTP_lexcomp *c);
// A compact lookup image of limit bytes at the stream's position; null when the image is
// too short for its header or anything in it is out of bounds.
MVTP_lexcomp *MVTP_lexcomp_read(FILE *file, int swap, int limit);

// ---- Entries ----------------------------------------------------------------------------
// The variant name of an entry (after "entry_"), or null; *len its length.
const char *MVTP_lex_entry_variant(const char *entry, int *len);
// Bytes of the entry's first field.
int MVTP_lex_entry_pronlen(const char *entry);

// ---- Manager ---------------------------------------------------------------------------
MVTP_lexmgr *MVTP_lexmgr_new(void);
// Same names, lexicons, types and buffer size, no text; takes a reference on each lexicon.
MVTP_lexmgr *MVTP_lexmgr_clone(const MVTP_lexmgr *m);
void MVTP_lexmgr_delete(MVTP_lexmgr *m);
// Names and types 0/1 from "name:type" fields; the lexicons are bound later. A field
// without ":" is skipped.
MVTP_lexmgr *MVTP_deserialise_lexmgr(const char *text, int len = -1);
// The text form "name:0 name:1 ..." into dst (no terminator), or its size when dst is null.
int MVTP_lexmgr_text(const MVTP_lexmgr *m, char *dst);
// Inserts a lexicon at position (-1 appends) and takes a reference on it. 1 or 0.
int MVTP_lexmgr_insert(MVTP_lexmgr *m, const char *name, int type, void *lexicon, int position);
int MVTP_lexmgr_remove_lexicon(MVTP_lexmgr *m, const char *name);
int MVTP_lexmgr_size(const MVTP_lexmgr *m);
// Takes or releases one reference on a lexicon of the given kind (null is ignored).
void MVTP_lex_retain(void *lexicon, int type);
void MVTP_lex_release(void *lexicon, int type);
// A lookup state sized for the manager as it is now.
MVTP_complkp_lkp *MVTP_lexmgr_lkp_new(const MVTP_lexmgr *m);

// Lookups (see the header comment). state is a MVTP_complkp_lkp made with at least the
// manager's buffer size; it carries a search between calls. A null or empty word continues
// the previous search. out_len receives the length of the entry's pronunciation field.
const char *MVTP_lexmgr_lookup(MVTP_lexmgr *m, const char *word, const char *lexname, const char *entryname,
                               MVTP_complkp_lkp *state, int *out_len);
const char *MVTP_lexmgr_longestword_lookup(MVTP_lexmgr *m, const char *text, MVTP_complkp_lkp *state,
                                           int *inout_len);
const char *MVTP_lexhashlkp_lookup(const MVTP_lexhash *h, MVTP_complkp_lkp *state, const char *word,
                                   const char *entryname);
const char *MVTP_lexcomp_lookup(const MVTP_lexcomp *c, MVTP_complkp_lkp *state, const char *word,
                                const char *entryname);
const char *MVTP_lexcomp_longestword_lookup(const MVTP_lexcomp *c, MVTP_complkp_lkp *state, const char *text,
                                            int *inout_len);

// ---- Lexicon files ------------------------------------------------------------------------
// The kind of a lexicon file: MVTP_LEX_COMP when its first 64 bytes hold more than two NUL
// bytes, MVTP_LEX_HASH otherwise (also when empty), MVTP_LEX_DETECT when it cannot be read.
int MVTP_lex_detect_type(const char *path);
// A lexicon object read from a file of the given kind (0 text, 1 compressed), or null when
// the file does not exist, cannot be read or yields nothing.
void *MVTP_lex_read_file(const char *path, int type, int swap);
// The kind an add request resolves to (0 or 1), or -1 when the request must fail; an
// unknown explicit kind is warned about on standard error.
int MVTP_lex_resolve_type(const char *path, int type);
// "TPOBJ_LEXHASH:" (type 0) or "TPOBJ_LEXCOMP:" and the first 64 characters of name in
// ASCII upper case into dst; 0 when it does not fit.
int MVTP_lex_object_name(const char *name, int type, char *dst, int size);

// ---- Word segmentation (older library version) --------------------------------------------
// Cuts up to three lexicon words off text and returns the character length of the best
// cut's first word, 0 when no lexicon word starts the text. words needs three entries,
// cand and best three int32 each.
int MVTP_lexmgr_word_disam_n(MVTP_lexmgr *m, MVTP_complkp_lkp *state, const char *text, MVTP_array *words,
                             int32_t *cand, int32_t *best);
void MVTP_word_disam_search(MVTP_lexmgr *m, MVTP_complkp_lkp *state, const char *text, MVTP_array *words,
                            int32_t *cand, int32_t *best, int depth, int *best_count);
void MVTP_word_disam_score(const int32_t *cand, int32_t *best, int count, int *best_count);
