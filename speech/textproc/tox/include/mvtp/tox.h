// The objects every pipeline module passes on: tokens (a word or symbol with its
// punctuation, normalised text, part of speech, feature flags and ordered tags), tags
// (named annotations with attributes), spurts (chunks of tokens with their counters) and
// the pool that recycles all three, plus the helpers over token and spurt streams. An
// object is in use while its parent is set; clearing it returns it to its pool.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dystr.h>

#include <cstdint>

// Tag kinds, indices into MVTP_TAGTYPE_NAME.
enum { MVTP_TAG_START, MVTP_TAG_END, MVTP_TAG_MID, MVTP_TAG_STARTEND, MVTP_TAG_CLOSED };
extern const char *const MVTP_TAGTYPE_NAME[6];  // ..., "closed", ""

// Token strings.
enum { MVTP_TOX_TEXT, MVTP_TOX_PREPUNC, MVTP_TOX_PSTPUNC, MVTP_TOX_MARK, MVTP_TOX_POS, MVTP_TOX_NSTRINGS };

// Spurt counters, in their order.
enum {
    MVTP_SPURT_MODULE0, MVTP_SPURT_MODULE1, MVTP_SPURT_PHRASES, MVTP_SPURT_PHRASE, MVTP_SPURT_UTT_WORDS,
    MVTP_SPURT_UTT_SYLS, MVTP_SPURT_PRE_SYLS, MVTP_SPURT_PRE_WORDS, MVTP_SPURT_PST_SYLS, MVTP_SPURT_PST_WORDS,
    MVTP_SPURT_NCOUNTERS
};

struct MVTP_toxtoken;
struct MVTP_nrules;

struct MVTP_toxtag {
    MVTP_toxtoken *parent;  // null while free
    int32_t kind;
    MVTP_array *strings;    // string array: name, then attribute name, value, ...
};

struct MVTP_toxtoken {
    void *parent;            // null while free
    int32_t id;              // input order; -1 when cleared
    int32_t slot;            // the modules'; -1 when cleared
    MVTP_array *strings;     // the five token strings
    MVTP_array *tags;        // MVTP_toxtag pointers, in order
    char features[8];        // 't' or 0
    MVTP_dystr *norm;
    void *data;              // the modules'; null when cleared
};

struct MVTP_toxspurt {
    void *parent;            // null while free
    int32_t id;
    const char *jobid;       // borrowed
    int32_t counters[MVTP_SPURT_NCOUNTERS];
    MVTP_array *tokens;      // MVTP_toxtoken pointers
};

struct MVTP_toxring {
    MVTP_array *objects;
    int32_t cursor;
    // The last time every object was found in use: the ring's size then, the one object not
    // looked at (the cursor's) and the release count (toxspurt.cpp).
    int32_t full_n;
    int32_t full_except;
    uint32_t full_released;
    // Objects from this index on are as a clear leaves them: none has been handed out, nor
    // made, since the pool was last cleared.
    int32_t settled;
};

// A ring grows up to this many objects; past it a request gets null, so no text can use up
// the memory (tags are several per token).
enum { MVTP_TOXPOOL_MAX_SPURTS = 1 << 14, MVTP_TOXPOOL_MAX_TOKENS = 1 << 16, MVTP_TOXPOOL_MAX_TAGS = 1 << 18 };

struct MVTP_toxpool {
    MVTP_toxring spurts, tokens, tags;
};

// ---- Tags ----------------------------------------------------------------------------
MVTP_toxtag *MVTP_toxtag_new(void);
void MVTP_toxtag_delete(MVTP_toxtag *t);
int MVTP_toxtag_clear(MVTP_toxtag *t);
int MVTP_toxtag_clear_attribs(MVTP_toxtag *t);
int MVTP_toxtag_init(MVTP_toxtag *t, MVTP_toxtoken *parent, const char *name, int len, int kind);
int MVTP_toxtag_copy(const MVTP_toxtag *src, MVTP_toxtag *dst);
const char *MVTP_toxtag_name(const MVTP_toxtag *t);
int MVTP_toxtag_set_name(MVTP_toxtag *t, const char *name, int len);
int MVTP_toxtag_settype(MVTP_toxtag *t, int kind);
int MVTP_toxtag_setparent(MVTP_toxtag *t, MVTP_toxtoken *parent);
int MVTP_toxtag_type(const MVTP_toxtag *t);
const char *MVTP_toxtag_typename(int kind);
const char *MVTP_toxtag_val(const MVTP_toxtag *t, const char *attribute);
int MVTP_toxtag_add_attrib(MVTP_toxtag *t, const char *name, int nlen, const char *val, int vlen);
int MVTP_toxtag_set_attrib(MVTP_toxtag *t, const char *name, int nlen, const char *val, int vlen);
int MVTP_toxtag_set_attrib_int(MVTP_toxtag *t, const char *name, int nlen, int value);
int MVTP_toxtag_set_attrib_float(MVTP_toxtag *t, const char *name, int nlen, float value);
int MVTP_toxtag_set_attrib_fixedpoint(MVTP_toxtag *t, const char *name, int nlen, int value, int decimals);
int MVTP_toxtag_no_attribs(const MVTP_toxtag *t);  // strings after the name
// Attribute i's name and value (i counted in attributes), or null.
const char *MVTP_toxtag_attrib_name(const MVTP_toxtag *t, int i);
const char *MVTP_toxtag_attrib_val(const MVTP_toxtag *t, int i);
int MVTP_toxtag_newbreak(MVTP_toxtag *t, MVTP_toxtoken *parent, int type, int thousandths);
int MVTP_toxtag_print(const MVTP_toxtag *t, MVTP_dystr *out);

// ---- Tokens --------------------------------------------------------------------------
MVTP_toxtoken *MVTP_toxtoken_new(void);
void MVTP_toxtoken_delete(MVTP_toxtoken *t);
int MVTP_toxtoken_clear(MVTP_toxtoken *t);
int MVTP_toxtoken_set(MVTP_toxtoken *t, const char *text, int len);
int MVTP_toxtoken_append(MVTP_toxtoken *t, const char *text, int len);
int MVTP_toxtoken_setprepunc(MVTP_toxtoken *t, const char *text, int len);
int MVTP_toxtoken_setpstpunc(MVTP_toxtoken *t, const char *text, int len);
int MVTP_toxtoken_setpos(MVTP_toxtoken *t, const char *pos, int len, const char *suffix, int slen);
const char *MVTP_toxtoken_get(const MVTP_toxtoken *t);
const char *MVTP_toxtoken_getprepunc(const MVTP_toxtoken *t);
const char *MVTP_toxtoken_getpstpunc(const MVTP_toxtoken *t);
const char *MVTP_toxtoken_getpos(const MVTP_toxtoken *t);
int MVTP_toxtoken_setfeat(MVTP_toxtoken *t, int i, int flag);
int MVTP_toxtoken_getfeat(const MVTP_toxtoken *t, int i);
int MVTP_toxtoken_set_norm(MVTP_toxtoken *t, const char *text, int len);
const char *MVTP_toxtoken_getnorm(const MVTP_toxtoken *t);
int MVTP_toxtoken_norm_truncate(MVTP_toxtoken *t, int len);
int MVTP_toxtoken_addtag(MVTP_toxtoken *t, MVTP_toxtag *tag);
int MVTP_toxtoken_addtag_front(MVTP_toxtoken *t, MVTP_toxtag *tag);
int MVTP_toxtoken_notags(const MVTP_toxtoken *t);
MVTP_toxtag *MVTP_toxtoken_tagidx(const MVTP_toxtoken *t, int i);
int MVTP_toxtoken_move_tag(MVTP_toxtoken *t, MVTP_toxtag *tag, int i);
int MVTP_toxtoken_removetag(MVTP_toxtoken *t, const char *name);
int MVTP_toxtoken_replacetag(MVTP_toxtoken *t, MVTP_toxtag *tag);
MVTP_toxtag *MVTP_toxtoken_gettag(const MVTP_toxtoken *t, const char *name);
const char *MVTP_toxtoken_tagval(const MVTP_toxtoken *t, const char *name, const char *attribute);
MVTP_toxtag *MVTP_toxtoken_gettag_attrib(const MVTP_toxtoken *t, const char *name, const char *attribute,
                                         const char *value);
MVTP_toxtag *MVTP_toxtoken_gettag_match(const MVTP_toxtoken *t, const MVTP_toxtag *pattern);
int MVTP_toxtoken_setdefault_tagval(MVTP_toxtoken *t, const char *name, const char *attribute, const char *value);
int MVTP_toxtoken_replace_tags(MVTP_toxtoken *t, const MVTP_array *tags);
int MVTP_toxtoken_getcharpos(const MVTP_toxtoken *t, int *a, int *b, int *c, int *d);
int MVTP_toxtoken_issilent(const MVTP_toxtoken *t);
int MVTP_toxtoken_nsyl(const MVTP_toxtoken *t);
MVTP_toxtoken *MVTP_toxtoken_split(MVTP_toxpool *pool, MVTP_toxtoken *t);
// The mark string: "1" once the token entered normalisation, "m" when a rule made it.
int MVTP_toxtoken_setmark(MVTP_toxtoken *t, const char *mark, int len);
const char *MVTP_toxtoken_getmark(const MVTP_toxtoken *t);
// First normalisation of the normalised text by the rule set's "alpha" class and its
// "convertillegal" and "downcase" tables; sets features 2 to 6. work is scratch space.
int MVTP_toxtoken_prenorm(const MVTP_nrules *rules, MVTP_dystr *work, MVTP_toxtoken *t);
int MVTP_toxtoken_print(const MVTP_toxtoken *t, MVTP_dystr *out);
int MVTP_toxtoken_printf(const MVTP_toxtoken *t);

// ---- Spurts --------------------------------------------------------------------------
MVTP_toxspurt *MVTP_toxspurt_new(void);
void MVTP_toxspurt_delete(MVTP_toxspurt *s);
int MVTP_toxspurt_clear(MVTP_toxspurt *s);
int MVTP_toxspurt_add(MVTP_toxspurt *s, MVTP_toxtoken *t);
int MVTP_toxspurt_set_jobid(MVTP_toxspurt *s, const char *jobid);
int MVTP_toxspurt_setid(MVTP_toxspurt *s, int id);
int MVTP_toxspurt_setparent(MVTP_toxspurt *s, void *parent);
int MVTP_toxspurt_getid(const MVTP_toxspurt *s);
const char *MVTP_toxspurt_get_jobid(const MVTP_toxspurt *s);
MVTP_array *MVTP_toxspurt_tokens(const MVTP_toxspurt *s);

// ---- Pool ----------------------------------------------------------------------------
MVTP_toxpool *MVTP_toxpool_new(int spurts, int tokens, int tags);
MVTP_toxspurt *MVTP_toxpool_spurt(MVTP_toxpool *p);
MVTP_toxtoken *MVTP_toxpool_token(MVTP_toxpool *p);
MVTP_toxtag *MVTP_toxpool_tag(MVTP_toxpool *p);
int MVTP_toxpool_clear(MVTP_toxpool *p);
void MVTP_toxpool_delete(MVTP_toxpool *p);

// ---- Streams: arrays of token (or spurt) pointers; "real" tokens have a normalised text.
int MVTP_toxstream_printf(const MVTP_array *stream, MVTP_dystr *out);
int MVTP_toxstream_last_realtk(const MVTP_array *stream);
MVTP_toxtoken *MVTP_toxstream_next_realtk(const MVTP_array *stream, int i);
int MVTP_toxstream_next_realtkidx(const MVTP_array *stream, int i);
MVTP_toxtoken *MVTP_toxstream_prev_realtk(const MVTP_array *stream, int i);
int MVTP_toxstream_release_tox(MVTP_array *stream);
int MVTP_toxspstream_printf(const MVTP_array *spurts, MVTP_dystr *out);
int MVTP_toxspstream_release_tox(MVTP_array *spurts);
