// The syllabify module. A spurt is syllabified as one run of phones, so that a consonant
// may start the next word's syllable where the table allows it; each word then reads its
// own stretch of the run back.
#include <mvtp/syllabify.h>

#include <mvtp/slang.h>
#include <mvtp/tpc.h>

#include "spurt_module.h"

#include <cstring>

// Turns the phones of whole spurts into syllabified words and counts them. MVTP_syllabify_process
// hands each spurt to Spurt1, which gathers the "phonemes" of its tokens into m->phones, runs the
// onset table over them, stores each word's part as "spron" and offers the token to the hook set
// here. Spurt1 leaves word and syllable counts in the spurt's counters, and Utterances adds them
// up, so it may run only after the last spurt is counted. The table and accent come from the tpdb
// through MVTP_syllabify_reset_tpdb.
MVTP_syllabify_slang_fn MVTP_syllabify_slang = MVTP_slang;

namespace {

MVTP_toxtoken *Tok(MVTP_array *tokens, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); }
MVTP_toxspurt *Spurt(MVTP_array *spurts, int i) {
    return static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, i));
}

// A token that takes part: a "lex" tag and non-empty normalised text.
MVTP_toxtag *Lex(const MVTP_toxtoken *t) {
    const char *norm = MVTP_toxtoken_getnorm(t);
    return norm && *norm ? MVTP_toxtoken_gettag(t, "lex") : nullptr;
}

// Only "_" and blanks count as no sound, so "_ _" gives false and "_ a" true; a null pointer ends
// the loop at once and gives false.
bool Pronounced(const char *phonemes) {
    for (const char *p = phonemes; p && *p; ++p)
        if (*p != '_' && *p != ' ') return true;
    return false;
}

void Spurt1(MVTP_syllabify *m, MVTP_toxspurt *s) {
    MVTP_array *tokens = MVTP_toxspurt_tokens(s);
    int n = tokens ? MVTP_voidparray_sz(tokens) : 0;
    MVTP_phonearray_clear(m->phones);
    for (int i = 0; i < n; ++i)
        if (MVTP_toxtag *lex = Lex(Tok(tokens, i))) MVTP_phone_add_pron(m->phones, MVTP_toxtag_val(lex, "phonemes"));
    // Has to sit between the two loops: the first has filled m->phones for the whole spurt, the
    // second reads the words back from it.
    MVTP_maxonset_syllabify(m->table, m->work, m->phones);
    int at = 0;
    s->counters[MVTP_SPURT_MODULE0] = s->counters[MVTP_SPURT_MODULE1] = 0;
    for (int i = 0; i < n; ++i) {
        MVTP_toxtoken *t = Tok(tokens, i);
        MVTP_toxtag *lex = Lex(t);
        // at is the reading position in m->phones, moved on by each word read. A token without
        // sounding phones is passed over without moving it, and once it turns negative the
        // remaining words keep the attributes they had.
        if (lex && Pronounced(MVTP_toxtag_val(lex, "phonemes")) && at >= 0) {
            at = MVTP_phone_get_pron(m->phones, at, m->spron);
            MVTP_toxtag_set_attrib(lex, "spron", 5, MVTP_dystr_cstr(m->spron), MVTP_dystr_sz(m->spron));
            // Follows the storing of "spron" because MVTP_slang reads that attribute, then
            // rewrites it and "phonemes". The positions of later words are unaffected, since
            // m->phones was filled before.
            if (MVTP_syllabify_slang) MVTP_syllabify_slang(m->accent, m->slang, t);
        }
        // The count asks for a "lex" tag on a token that is not silent; unlike Lex it does not
        // look at the normalised text.
        if (MVTP_toxtoken_gettag(t, "lex") && !MVTP_toxtoken_issilent(t)) {
            ++s->counters[MVTP_SPURT_MODULE0];
            s->counters[MVTP_SPURT_MODULE1] += MVTP_toxtoken_nsyl(t);
        }
    }
}

// Utterances: runs of spurts as long as their first spurt's phrase count says.
void Utterances(MVTP_array *spurts) {
    int n = spurts ? MVTP_voidparray_sz(spurts) : 0;
    for (int i = 0; i < n;) {
        int b = Spurt(spurts, i)->counters[MVTP_SPURT_PHRASES];
        // A count of zero or less would keep i from advancing, so the walk ends here and the
        // remaining spurts keep their utterance counters as they are.
        if (b <= 0) return;
        // Clips an utterance to the list: with i = 4, b = 3 and n = 5 it covers spurt 4 alone.
        int end = i + b < n ? i + b : n;
        int words = 0, syls = 0;
        for (int k = i; k < end; ++k) {
            words += Spurt(spurts, k)->counters[MVTP_SPURT_MODULE0];
            syls += Spurt(spurts, k)->counters[MVTP_SPURT_MODULE1];
        }
        for (int k = i; k < end; ++k) {
            int32_t *c = Spurt(spurts, k)->counters;
            c[MVTP_SPURT_UTT_WORDS] = words;
            c[MVTP_SPURT_UTT_SYLS] = syls;
            // Neighbours count only inside the same utterance. For spurts of 3, 5 and 2 words each
            // gets a total of 10; the middle one gets 3 before and 2 after, the first gets 0
            // before.
            const int32_t *prev = k > i ? Spurt(spurts, k - 1)->counters : nullptr;
            const int32_t *next = k + 1 < end ? Spurt(spurts, k + 1)->counters : nullptr;
            c[MVTP_SPURT_PRE_WORDS] = prev ? prev[MVTP_SPURT_MODULE0] : 0;
            c[MVTP_SPURT_PRE_SYLS] = prev ? prev[MVTP_SPURT_MODULE1] : 0;
            c[MVTP_SPURT_PST_WORDS] = next ? next[MVTP_SPURT_MODULE0] : 0;
            c[MVTP_SPURT_PST_SYLS] = next ? next[MVTP_SPURT_MODULE1] : 0;
        }
        i = end;
    }
}

}  // namespace

MVTP_syllabify *MVTP_syllabify_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *m = static_cast<MVTP_syllabify *>(MVTP_calloc(1, sizeof(MVTP_syllabify)));
    if (!m) return nullptr;
    m->name = "syllabify";
    m->tpc = c;
    m->work = MVTP_dystr_newcustom("", 0, 128, 256);
    m->spron = MVTP_dystr_newcustom("", 0, 128, 256);
    m->out = MVTP_voidparray_newcustom(128, 32, 256);
    m->phones = MVTP_phonearray_new();
    if (MVTP_logger_modulelogging(c->logger)) m->log = MVTP_dystr_new("", 0);
    // The log is not tested here because it exists only when module logging is on;
    // spurt_module::Done checks for it.
    if (!m->work || !m->spron || !m->out || !m->phones) {
        MVTP_syllabify_delete(m);
        return nullptr;
    }
    const char *slang = MVTP_configsettings_lookup(c->settings, "syllabify", 9, "slang", -1);
    // An empty name makes MVTP_slang look for the "slang" value of the token's "voice" tag
    // instead.
    m->slang = slang ? slang : "";
    MVTP_syllabify_reset(m, c);
    MVTP_syllabify_reset_tpdb(m, c);
    return m;
}

int MVTP_syllabify_reset(MVTP_syllabify *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    m->job = 1;
    if (m->log) MVTP_dystr_clear(m->log);
    return 1;
}

// To be called again when the tpdb changes, as table and accent are looked up only here.
// MVTP_syllabify_delete does not free either of them.
int MVTP_syllabify_reset_tpdb(MVTP_syllabify *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    m->table = static_cast<MVTP_maxonset *>(MVTP_tpdb_get_tpdata(m->tpc->tpdb, "TPOBJ_SYLMAX:DEFAULT"));
    m->accent = MVTP_tpdb_header_val(m->tpc->tpdb, "ACCENT", 6);
    return 1;
}

// The result is m->out, which the next call clears, so spurts must not be that same array. Without
// a module the input list is passed through unchanged.
MVTP_array *MVTP_syllabify_process(MVTP_syllabify *m, MVTP_array *spurts, int job) {
    if (!m) return spurts;
    spurt_module::Each(m, spurts, [m](MVTP_toxspurt *s) { Spurt1(m, s); });
    Utterances(m->out);
    return spurt_module::Done(m, job);
}

void MVTP_syllabify_delete(MVTP_syllabify *m) {
    if (!m) return;
    MVTP_dystr_delete(m->work);
    MVTP_dystr_delete(m->spron);
    if (m->out) MVTP_voidparray_delete(m->out);
    if (m->phones) MVTP_phonearray_delete(m->phones);
    MVTP_dystr_delete(m->log);
    MVTP_free(m);
}
