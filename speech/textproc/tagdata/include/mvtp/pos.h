// The part-of-speech model: a default tag, affix patterns with their tags, and a lexicon of
// words and context keys ("previous tag" "_" "word") with a tag each. Built from its text
// form by the database builder, read back from a database record, applied by the tagger.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>

#include <cstdio>

struct MVTP_pos {
    char *deftag;           // owned; the tag when no affix pattern matches
    MVTP_array *affixes;    // string array: kind letter ("W", "P", "S") and pattern
    MVTP_array *affixtags;  // string array, parallel to affixes
    MVTP_array *unused;     // string array, kept empty
    MVTP_dict *lexicon;     // words and context keys, numbered from 1
    MVTP_array *lextags;    // string array: the tag of lexicon key k at k - 1
    MVTP_dystr *scratch;
};

MVTP_pos *MVTP_pos_new(int affixes, int lexicon);
void MVTP_pos_delete(MVTP_pos *p);

// The tag of word after a word tagged previous; *context_free (cleared first) receives the
// word's tag without context, the previous tag of the next word. The result points into
// the model. An empty word gives "" for both.
const char *MVTP_pos_getpos(MVTP_dystr *scratch, const MVTP_pos *p, const char *previous, const char *word,
                            MVTP_dystr *context_free);

// The serialised form: default tag (short string), affixes, affix tags, lexicon, lexicon
// tags. Reading gives null when a member is damaged or the tag lists do not match.
MVTP_pos *MVTP_pos_read(FILE *file, int swap);
// Bytes of the serialised form; *bytes_read set by MVTP_pos_read_sz.
MVTP_pos *MVTP_pos_read_sz(FILE *file, int swap, int *bytes_read);
int MVTP_pos_write_sz(const MVTP_pos *p);
char *MVTP_pos_write(const MVTP_pos *p, char *dst, const void *swap);
MVTP_pos *MVTPPy_pos_load(const char *path);
// The size when out is null; else 1 after writing into out, -1 when it is too small.
int MVTPPy_postags_write(const MVTP_pos *p, MVTP_fixedbuf *out);

// The text form: sections separated by one empty or "#" line each (default tag line,
// affixes "K pattern tag", an ignored section, lexicon lines "word item ...").
MVTP_pos *MVTP_deserialise_pos(const char *text);
MVTP_pos *MVTP_postags_readtxt(const char *path);

// Kind 0 prefix, 1 suffix (the word longer than it), 2 whole word: the tag of the first
// pattern that matches, or "".
const char *MVTP_regexpostagger_match(const char *word, const MVTP_array *patterns, const MVTP_array *kinds,
                                      const MVTP_array *tags);
