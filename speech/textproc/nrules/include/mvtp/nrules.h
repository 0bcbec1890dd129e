// Normalisation rule sets: named patterns (PCRE, kept compiled), named lookup tables,
// parameter sets of the built-in expansion routines, named groups of rewrite rules and
// their orderings. A set is built from the XML rule language or read from its serialised
// form, and is read-only afterwards.
#pragma once

#include <mvtp/array.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>
#include <mvtp/logger.h>
#include <mvtp/tpxml.h>

#include <pcre.h>

#include <cstdint>
#include <cstdio>

struct MVTP_nrule {
    char *name;
    char *type;          // the group the rule belongs to
    int32_t match_len;   // bytes of match data
    char *match;         // components: key\0value\0 ... \0, then \0 ending the list
    int32_t replace_len;
    char *replace;
};

struct MVTP_nrules {
    MVTP_logger *logger;       // set by the creator; reading and checking report here
    pcre *rule_rgx;            // one rule element (kept with the set, used by nothing)
    pcre *lkp_rgx;             // one lookup entry
    pcre *comma_rgx;           // (kept with the set, used by nothing)
    MVTP_dict *rgx_names;      // name k -> pattern k - 1
    MVTP_array *rgx;           // pcre pointers, in definition order
    MVTP_hashstrarray *lookups;  // "table" -> "LKPTABLE", "table:key" -> value
    MVTP_tpxml *xml;
    MVTP_dystr *cdata;
    MVTP_dystr *scratch;
    int collecting;
    int nlkp;
    int nrgx;
    int nrules;
    MVTP_dystr *element_name;  // name of the current regex or lookup element
    int in_lookup;
    int max_components;
    int components;            // in the current rule
    int min_offset;
    int max_offset;
    MVTP_nrule *current;
    int in_match;
    MVTP_array *orderings;     // per ordering a string array of group names
    MVTP_dict *ordering_names;
    MVTP_array *groups;        // per group a pointer array of rules
    MVTP_dict *group_names;
    MVTP_array *hrule_params;  // per set a string array of key/value pairs
    MVTP_dict *hrule_names;
    struct MVTP_nrule_firsts *firsts;  // the first tests of the groups' rules, made once the set is read
};

// The first match component of a rule when it is a pattern or a lookup on a window token:
// a test of that token's text alone, which nothing a failing rule does can change. Rules
// of a group that share such a test share its key, so the test is run once per window.
struct MVTP_nrule_first {
    int key;            // -1: the first component is another kind, the rule is always tried
    char kind;          // 'R' or 'L'
    int has_in;
    int offset;         // window offset of the token tested (with has_in)
    int raw;            // the token's text as written rather than its normalised text
    const char *target; // the pattern or table name, in the rule's match data
    int target_len;
};

// The context that expansion routines and components run in: the rule interpreter
// supplies it (its rule set, its logger and the number category that the Russian number
// routine leaves for the Russian noun-form routine).
struct MVTP_hrule_ctx {
    MVTP_nrules *rules;
    MVTP_logger *logger;
    int number_category;  // -1 until a Russian number was read
};

// Output words and attributes are string arrays; attributes hold name/value pairs.
typedef int (*MVTP_hrule_fn)(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                             const MVTP_array *params);
extern const char *const MVTP_HRULE_NAMES[12];  // ended by ""
extern const MVTP_hrule_fn MVTP_HRULES[11];

MVTP_nrules *MVTP_nrules_newcustom(int nrgx, int nlkp, int norderings, int ngroups, int nhrules, int max_components,
                                   int min_offset, int max_offset, int build);
MVTP_nrules *MVTP_nrules_new(void);
void MVTP_nrules_delete(MVTP_nrules *set);
MVTP_nrule *MVTP_nrule_new(void);
void MVTP_nrule_delete(MVTP_nrule *rule);

MVTP_nrules *MVTP_deserialise_nrules(MVTP_logger *logger, const char *xml);
// The first tests of a group's rules, one per rule in order, and how many keys they use;
// null for a list that is not a group of the set as it was read.
const MVTP_nrule_first *MVTP_nrules_firsts(const MVTP_nrules *set, const MVTP_array *group, int *keys);
MVTP_nrules *MVTP_nrules_readxml(const char *path);
// Reads the serialised form from the stream's position; null when it is damaged or does
// not fit in the bytes that remain (limit, or what the stream holds when limit < 0).
MVTP_nrules *MVTP_nrules_read_limit(FILE *file, int swap, long limit);
MVTP_nrules *MVTP_nrules_read(FILE *file, int swap);
MVTP_nrules *MVTPPy_nrules_load(const char *path);
// dst null: the serialised size; else writes it and returns 1 (0 on failure). A non-null
// options asks for swapped integers.
int MVTP_tpobj_nrules_write(void *set, char *dst, const void *options);
int MVTPPy_nrules_write(MVTP_nrules *set, MVTP_fixedbuf *out);
int MVTP_nrule_write_sz(const MVTP_nrule *rule);
char *MVTP_nrule_write(const MVTP_nrule *rule, char *dst, const void *swap);

pcre *MVTP_nrules_getrgx(const MVTP_nrules *set, const char *name, int len);
// 0 when the pattern is missing or does not match, else PCRE's match count. Texts must be
// valid UTF-8 (the matcher skips the check): a caller outside the pipeline checks them.
int MVTP_nrules_rgx(const MVTP_nrules *set, const char *name, int nlen, const char *text, int tlen, int *offsets);
// Like MVTP_nrules_rgx from a start offset into the text.
int MVTP_nrules_rgx_from(const MVTP_nrules *set, const char *name, int nlen, const char *text, int tlen, int start,
                         int *offsets);
const char *MVTP_nrules_lkp(const MVTP_nrules *set, const char *table, int tlen, const char *key, int klen);
int MVTP_nrules_has_lkp(const MVTP_nrules *set, const char *table, int tlen);
int MVTP_nrules_update_buffersz(const MVTP_nrules *set, int *components, int *minimum, int *maximum);
// The ordering's group names, a group's rules, an hrule parameter set; null when absent.
const MVTP_array *MVTP_nrules_ordering(const MVTP_nrules *set, const char *name);
const MVTP_array *MVTP_nrules_group(const MVTP_nrules *set, const char *name, int len);
const MVTP_array *MVTP_nrules_hrule_params(const MVTP_nrules *set, const char *name, int len);
// Runs one "R:", "L:" or "H:" component on text into out; out null only checks that the
// target exists. Other kinds succeed with nothing added.
int MVTP_nrules_apply_component(MVTP_nrules *set, MVTP_hrule_ctx *ctx, const char *name, int *offsets,
                                MVTP_array *out, const MVTP_array *attrs, const char *text);
int MVTP_nrule_print(const MVTP_nrule *rule, MVTP_dystr *out);
int MVTP_nrules_print(const MVTP_nrules *set, MVTP_dystr *out);
int MVTP_nrules_tpxml_regex(const MVTP_nrules *set, int size);
int MVTP_nrules_extract_strings(void);
char *_extend_dat(char *data, int len, int extra);

// ---- Expansion routines --------------------------------------------------------------
int MVTP_hrule_numbers(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                       const MVTP_array *params);
int MVTP_hrule_aschars(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                       const MVTP_array *params);
int MVTP_hrule_asdigits(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                        const MVTP_array *params);
int MVTP_hrule_none(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                    const MVTP_array *params);
int MVTP_hrule_numbers_pt(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params);
int MVTP_hrule_roman(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                     const MVTP_array *params);
int MVTP_hrule_filter(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                      const MVTP_array *params);
int MVTP_hrule_numbers_ru(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params);
int MVTP_hrule_types_ru(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                        const MVTP_array *params);
int MVTP_hrule_numbers_zh(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params);
int MVTP_hrule_extdchars_it(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                            const MVTP_array *params);
int MVTP_hrule_word(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                    const MVTP_array *params);
