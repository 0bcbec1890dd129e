// The part-of-speech tagger module: each token's tag comes from its lexical markup or from
// the model with the previous word's context-free tag; its set from the set map ("3" when
// the map has none). Fed by the normaliser, feeds phrasing and the output module.
#include <mvtp/postagger.h>

#include <mvtp/strutil.h>

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kContextLost = 2;
constexpr const char *kNoSet = "3";

MVTP_toxtoken *Token(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }

}  // namespace

MVTP_postagger *MVTP_postagger_new(MVTP_tpc *c) {
    auto *p = static_cast<MVTP_postagger *>(MVTP_calloc(1, sizeof(MVTP_postagger)));
    if (!p) return nullptr;
    p->name = "postagger";
    p->owner = c;
    p->context = 1;
    p->scratch = MVTP_dystr_newcustom("", 0, 64, 1024);
    p->pending = MVTP_voidparray_new();
    p->out = MVTP_voidparray_new();
    p->previous = MVTP_dystr_new("", 0);
    p->context_free = MVTP_dystr_new("", 0);
    if (c && MVTP_logger_modulelogging(c->logger)) p->log = MVTP_dystr_new("", 0);
    if (!p->scratch || !p->pending || !p->out || !p->previous || !p->context_free) {
        MVTP_postagger_delete(p);
        return nullptr;
    }
    MVTP_postagger_reset(p, c);
    MVTP_postagger_reset_tpdb(p, c);
    return p;
}

int MVTP_postagger_reset(MVTP_postagger *p, MVTP_tpc *c) {
    if (!p) return 0;
    if (!p->context && c) MVTP_logger_set_error(c->logger, kContextLost, "Postagger context lost", nullptr);
    p->context = 1;
    MVTP_dystr_clear(p->scratch);
    if (p->log) MVTP_dystr_clear(p->log);
    MVTP_voidparray_clear(p->pending);
    return 1;
}

int MVTP_postagger_reset_tpdb(MVTP_postagger *p, MVTP_tpc *c) {
    if (!p) return 0;
    MVTP_tpdb *db = c ? c->tpdb : nullptr;
    p->pos = static_cast<MVTP_pos *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_POSTAGS:DEFAULT"));
    p->sets = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_POSSETS:DEFAULT"));
    return 1;
}

void MVTP_postagger_delete(MVTP_postagger *p) {
    if (!p) return;
    for (MVTP_dystr *d : {p->scratch, p->log, p->previous, p->context_free})
        if (d) MVTP_dystr_delete(d);
    if (p->pending) MVTP_voidparray_delete(p->pending);
    if (p->out) MVTP_voidparray_delete(p->out);
    MVTP_free(p);
}

const char *MVTP_postagger_posset(MVTP_postagger *p, const char *tag) {
    if (!p || !p->sets || !tag) return MVTP_EMPTY_STRING;
    const char *set = MVTP_hashstrarray_lookup(p->sets, tag, static_cast<int>(std::strlen(tag)));
    return set ? set : MVTP_EMPTY_STRING;
}

MVTP_array *MVTP_postagger_process(MVTP_postagger *p, MVTP_array *tokens, int mode) {
    if (!p) return nullptr;
    MVTP_voidparray_clear(p->out);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) MVTP_voidparray_add(p->pending, Token(tokens, i));
    MVTP_dystr_clear(p->previous);
    int n = MVTP_voidparray_sz(p->pending);
    for (int i = 0; i < n; ++i) {
        MVTP_toxtoken *t = Token(p->pending, i);
        const char *tag = MVTP_toxtoken_tagval(t, "lex", "pos");
        if (!tag || !*tag) {
            tag = MVTP_pos_getpos(p->scratch, p->pos, MVTP_dystr_cstr(p->previous), MVTP_toxtoken_getnorm(t),
                                  p->context_free);
            MVTP_dystr_replace(p->previous, MVTP_dystr_cstr(p->context_free), MVTP_dystr_sz(p->context_free));
        }
        // The held-back token was given its item by the last call; it is tagged again only
        // to give the next token its context.
        if (i == 0 && !p->context) continue;
        const char *set = MVTP_postagger_posset(p, tag);
        MVTP_toxtoken_setpos(t, tag, -1, *set ? set : kNoSet, -1);
    }
    int release = mode == 0 && n > 0 ? n - 1 : n;
    if (p->log) MVTP_dystr_clear(p->log);
    for (int i = 0; i < release; ++i) {
        MVTP_voidparray_add(p->out, Token(p->pending, i));
        if (p->log) MVTP_toxtoken_print(Token(p->pending, i), p->log);
    }
    MVTP_voidparray_delete_range(p->pending, 0, release);
    if (p->log && p->owner) MVTP_logger_logmodule(p->owner->logger, "tpc", p->name, 0, MVTP_dystr_cstr(p->log));
    // Only a token actually held back was tagged by this call: after an empty piece the
    // next piece's first token is new.
    p->context = mode != 0 || MVTP_voidparray_sz(p->pending) == 0 ? 1 : 0;
    return p->out;
}
