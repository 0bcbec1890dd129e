// The reduction module and its rules. A rule only says whether it applies; the variant it
// stands for comes with it in the rule table, so columns of the database table name rules
// by (a prefix of) their names.
#include <mvtp/reduction.h>

#include <mvtp/tpc.h>

#include "spurt_module.h"

#include <cstring>

namespace {

constexpr int kContextLost = 2;
constexpr int kRuleProblem = 14;
constexpr int kNoFields = 17;
// Indexed by rule number like MVTP_RRULES and MVTP_RRULE_NAMES, so a new or moved rule must change
// all three alike. Rule 2, for example, is reduce_start and gives "reduced".
const char *const kVariant[MVTP_RRULE_COUNT] = {"full", "full", "reduced", "reduced", "full", "full", "full", "reduced"};

MVTP_array *Tokens(MVTP_toxspurt *s) { return MVTP_toxspurt_tokens(s); }
MVTP_toxtoken *Tok(MVTP_array *tokens, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); }

int FirstReal(MVTP_toxspurt *s) { return MVTP_toxstream_next_realtkidx(Tokens(s), 0); }
// Never less than FirstReal, so a first and last test on the same spurt cannot cross.
int LastReal(MVTP_toxspurt *s) {
    int first = FirstReal(s);
    int last = MVTP_toxstream_last_realtk(Tokens(s));
    return last > first ? last : first;
}
// The search starts at i + 1, so the token itself is never the answer.
MVTP_toxtoken *NextReal(MVTP_toxspurt *s, int i) { return MVTP_toxstream_next_realtk(Tokens(s), i + 1); }

// Asks only whether the word has an entry in the table; its flags are not looked at. No token or
// an empty norm gives false.
bool Listed(const MVTP_reduction *m, const MVTP_toxtoken *t) {
    const char *norm = t ? MVTP_toxtoken_getnorm(t) : nullptr;
    return norm && *norm && MVTP_hashstrarray_lookup(m->table, norm, static_cast<int>(std::strlen(norm)));
}

// The variant into the token's "lex" tag, unless an earlier module chose an entry.
void SetEntry(MVTP_reduction *m, MVTP_toxtoken *t, const char *variant) {
    MVTP_toxtag *lex = MVTP_toxtoken_gettag(t, "lex");
    if (lex && MVTP_toxtag_val(lex, "entry")) return;
    // A "lex" tag that is already there but has no entry is kept and only gains the attribute. A
    // new one is taken from the pool, and a failure in any of the steps leaves the token without
    // an entry and reports the variant.
    if (!lex) {
        lex = m->tpc->pool ? MVTP_toxpool_tag(m->tpc->pool) : nullptr;
        if (!lex || !MVTP_toxtag_init(lex, t, "lex", 3, MVTP_TAG_STARTEND) || !MVTP_toxtoken_addtag(t, lex)) {
            MVTP_logger_set_error(m->tpc->logger, kRuleProblem, "No tags available homograph lexical entry not set",
                                  variant);
            return;
        }
    }
    MVTP_toxtag_set_attrib(lex, "entry", 5, variant, static_cast<int>(std::strlen(variant)));
}

// Turns the comma list under "FIELDS" into rule numbers, one per column, so that column k matches
// character k of a word's flags.
void Columns(MVTP_reduction *m) {
    const char *fields = MVTP_hashstrarray_lookup(m->table, "FIELDS", 6);
    for (const char *p = fields; p && *p;) {
        const char *comma = std::strchr(p, ',');
        size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        int rule = -1;
        // Compares only the length of the field, and the first name in table order wins: "reduce"
        // gives rule 2, reduce_start, while "reduce_m" gives rule 3. An empty field matches
        // nothing.
        for (int r = 0; r < MVTP_RRULE_COUNT && rule < 0 && len > 0; ++r)
            if (std::strncmp(MVTP_RRULE_NAMES[r], p, len) == 0) rule = r;
        if (rule < 0) MVTP_logger_set_error(m->tpc->logger, kRuleProblem, "reduction rule not implemented", p);
        // An unknown name is stored as -1 and not left out; otherwise the later columns would
        // slide onto the wrong flags.
        MVTP_intarray_add(m->columns, rule);
        if (!comma) break;
        p = comma + 1;
    }
}

// Looks up each word's flags and tries its columns from left to right. With the fields
// "mono_full,reduce_mid" and the flags "ft", column 0 is passed over and column 1 gives "reduced"
// to a word inside the spurt.
void Reduce(MVTP_reduction *m, MVTP_toxspurt *s) {
    MVTP_array *tokens = Tokens(s);
    for (int i = 0; tokens && i < MVTP_voidparray_sz(tokens); ++i) {
        const char *norm = MVTP_toxtoken_getnorm(Tok(tokens, i));
        if (!norm || !*norm) continue;
        const char *flags = MVTP_hashstrarray_lookup(m->table, norm, static_cast<int>(std::strlen(norm)));
        int columns = MVTP_intarray_sz(m->columns);
        // Stops at the shorter of the flags and the columns, so a short flag string simply leaves
        // the later rules off.
        for (int k = 0; flags && flags[k] && k < columns; ++k) {
            int rule = MVTP_intarray_idx(m->columns, k);
            if (flags[k] != 't' || rule < 0) continue;
            if (MVTP_RRULES[rule](m, s, i)) {
                SetEntry(m, Tok(tokens, i), kVariant[rule]);
                // The first rule that applies decides, even if SetEntry then keeps an older entry.
                // The order of the columns is therefore the order of priority.
                break;
            }
        }
    }
}

}  // namespace

const MVTP_rrule_fn MVTP_RRULES[MVTP_RRULE_COUNT] = {
    MVTP_rrule_mono_full,  MVTP_rrule_pre_red_full, MVTP_rrule_reduce_start,       MVTP_rrule_reduce_mid,
    MVTP_rrule_full_start, MVTP_rrule_full_end,     MVTP_rrule_full_before_vowel, MVTP_rrule_it_reduce_numbers};
// Order matters beyond the indexing: Columns takes the first name that begins with the field.
const char *const MVTP_RRULE_NAMES[MVTP_RRULE_COUNT] = {
    "mono_full",  "pre_red_full", "reduce_start",      "reduce_mid",
    "full_start", "full_end",     "full_before_vowel", "it_reduce_numbers"};

// Holds only when the word is the sole real token of the spurt.
int MVTP_rrule_mono_full(MVTP_reduction *, MVTP_toxspurt *s, int i) { return i == FirstReal(s) && i == LastReal(s); }
// Holds when the next real token is itself a word of the table.
int MVTP_rrule_pre_red_full(MVTP_reduction *m, MVTP_toxspurt *s, int i) { return Listed(m, NextReal(s, i)) ? 1 : 0; }
// The same test as full_start; only the variant in kVariant differs, so the column chosen in the
// table decides the outcome.
int MVTP_rrule_reduce_start(MVTP_reduction *, MVTP_toxspurt *s, int i) { return i == FirstReal(s); }
// In a spurt with one or two real tokens this holds for none of them.
int MVTP_rrule_reduce_mid(MVTP_reduction *, MVTP_toxspurt *s, int i) { return i != FirstReal(s) && i != LastReal(s); }
int MVTP_rrule_full_start(MVTP_reduction *, MVTP_toxspurt *s, int i) { return i == FirstReal(s); }
int MVTP_rrule_full_end(MVTP_reduction *, MVTP_toxspurt *s, int i) { return i == LastReal(s); }

int MVTP_rrule_full_before_vowel(MVTP_reduction *m, MVTP_toxspurt *s, int i) {
    // Without the "reduction_vowels" expression in the rules the answer is no, before any token is
    // looked at.
    if (!MVTP_nrules_getrgx(m->rules, "reduction_vowels", 16)) return 0;
    // The expression is matched against the next real token's norm, not this word's; at the end of
    // the spurt there is none and the rule does not apply.
    MVTP_toxtoken *next = NextReal(s, i);
    if (!next) return 0;
    const char *norm = MVTP_toxtoken_getnorm(next);
    int ov[30];
    return MVTP_nrules_rgx(m->rules, "reduction_vowels", 16, norm, static_cast<int>(std::strlen(norm)), ov) > 0;
}

int MVTP_rrule_it_reduce_numbers(MVTP_reduction *, MVTP_toxspurt *s, int i) {
    MVTP_toxtag *sayas = MVTP_toxtoken_gettag(Tok(Tokens(s), i), "say-as");
    const char *internal = MVTP_toxtag_val(sayas, "internal");
    if (!internal || std::strcmp(internal, "number") != 0) return 0;
    int kind = MVTP_toxtag_type(sayas);
    // Tags of another type, such as END or STARTEND, do not qualify, so the token that closes a
    // number keeps its form.
    return kind == MVTP_TAG_START || kind == MVTP_TAG_MID;
}

MVTP_reduction *MVTP_reduction_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *m = static_cast<MVTP_reduction *>(MVTP_calloc(1, sizeof(MVTP_reduction)));
    if (!m) return nullptr;
    m->name = "reduction";
    m->tpc = c;
    m->columns = MVTP_intarray_newcustom(8, 8, 64);
    m->out = MVTP_voidparray_newcustom(128, 32, 256);
    // The log is optional: it exists only when module logging was on at this point, and failing to
    // get it does not stop construction.
    if (MVTP_logger_modulelogging(c->logger)) m->log = MVTP_dystr_new("", 0);
    if (!m->columns || !m->out) {
        MVTP_reduction_delete(m);
        return nullptr;
    }
    // Set before the reset, which would otherwise take the 0 left by calloc for a lost context and
    // report it.
    m->job = 1;
    MVTP_reduction_reset(m, c);
    MVTP_reduction_reset_tpdb(m, c);
    return m;
}

// Clears only the state of the running job. The table, the columns and the rules are renewed by
// MVTP_reduction_reset_tpdb.
int MVTP_reduction_reset(MVTP_reduction *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    if (m->job == 0) MVTP_logger_set_error(m->tpc->logger, kContextLost, "Reduction context lost", nullptr);
    m->job = 1;
    if (m->log) MVTP_dystr_clear(m->log);
    MVTP_voidparray_clear(m->out);
    return 1;
}

int MVTP_reduction_reset_tpdb(MVTP_reduction *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    m->table = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(m->tpc->tpdb, "TPOBJ_RRULES:DEFAULT"));
    // Columns appends, so the old columns must go first, or the new flags would be read against
    // the old list.
    MVTP_intarray_clear(m->columns);
    if (m->table && !MVTP_hashstrarray_lookup(m->table, "FIELDS", 6)) {
        MVTP_logger_set_error(m->tpc->logger, kNoFields, "No field names set: reduction module will not run", nullptr);
        // A null table is what switches the module off: MVTP_reduction_process then hands its
        // input back.
        m->table = nullptr;
    }
    if (m->table) Columns(m);
    m->rules = static_cast<MVTP_nrules *>(MVTP_tpdb_get_tpdata(m->tpc->tpdb, "TPOBJ_NRULES:DEFAULT"));
    return 1;
}

// With a table, Each runs Reduce on the spurts and the result comes from Done; without one the
// caller gets the same array back untouched.
MVTP_array *MVTP_reduction_process(MVTP_reduction *m, MVTP_array *spurts, int job) {
    if (!m || !m->table) return spurts;
    spurt_module::Each(m, spurts, [m](MVTP_toxspurt *s) { Reduce(m, s); });
    return spurt_module::Done(m, job);
}

// Frees what MVTP_reduction_new allocated. The table and the rules came from the tpdb and are not
// freed here.
void MVTP_reduction_delete(MVTP_reduction *m) {
    if (!m) return;
    if (m->columns) MVTP_intarray_delete(m->columns);
    if (m->out) MVTP_voidparray_delete(m->out);
    MVTP_dystr_delete(m->log);
    MVTP_free(m);
}
