// The homograph tagger module. Context keys are tried from the most specific to the least
// ("[W]next", "prev[W]", "[W]NEXTTAG", "PREVTAG[W]", "[W TAG]"), then the word's own
// default "[W]". The chosen value names the lexicon entry that pronunciation looks up.
#include <mvtp/homtagger.h>

#include <mvtp/strutil.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kContextLost = 2;
constexpr int kNoObjects = 14;
constexpr int kJoined = 7;  // the token's word goes on into the next token
// Parse stops storing split points after nine, so this must not exceed the length of the record's
// splits array.
constexpr int kMaxSplits = 9;

MVTP_toxtoken *Token(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }

// Cuts the part of speech at its first underscore, so "AB_cd" gives "AB"; without an underscore
// find returns npos and the whole string is kept.
std::string Tag(const MVTP_toxtoken *t) {
    std::string pos = MVTP_toxtoken_getpos(t);
    return pos.substr(0, pos.find('_'));
}

// A break of type 3 or 4 ends the context on either side.
bool StrongBreak(const MVTP_toxtoken *t) {
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(t, i);
        const char *type = std::strcmp(MVTP_toxtag_name(tag), "break") == 0 ? MVTP_toxtag_val(tag, "type") : nullptr;
        if (type && (type[0] == '3' || type[0] == '4')) return true;
    }
    return false;
}

// Cuts the value to 31 bytes and always writes the terminator, whatever the field held before.
void SetField(char (&field)[32], const std::string &value) {
    size_t n = value.size() < sizeof field - 1 ? value.size() : sizeof field - 1;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

struct Value {
    bool join_previous = false, join_next = false;
    std::string entry;
};

// "+"? entry "+"? ("," n)*: the split points go into the module record.
Value Parse(MVTP_homtagger *h, const char *v) {
    Value out;
    // The count lives in the record, so without this reset a value with no split points would
    // reuse those of the value before it.
    h->nsplits = 0;
    if (*v == '+') {
        out.join_previous = true;
        ++v;
    }
    const char *end = v + std::strcspn(v, "+,");
    out.entry.assign(v, end);
    v = end;
    if (*v == '+') {
        out.join_next = true;
        ++v;
    }
    while (*v == ',' && h->nsplits < kMaxSplits) {
        ++v;
        h->splits[h->nsplits++] = std::atoi(v);
        v += std::strcspn(v, ",");
    }
    return out;
}

const char *Lookup(const MVTP_homtagger *h, const std::string &key) {
    return MVTP_hashstrarray_lookup(h->table, key.data(), static_cast<int>(key.size()));
}

void Report(MVTP_homtagger *h, const char *message, const char *detail) {
    if (h->owner) MVTP_logger_set_error(h->owner->logger, kNoObjects, message, detail);
}

// Splits token i of the spurt at the record's split points; returns the parts added.
int Split(MVTP_homtagger *h, MVTP_array *tokens, int i, const std::string &word) {
    MVTP_toxpool *pool = h->owner ? h->owner->pool : nullptr;
    MVTP_toxtoken *first = Token(tokens, i), *part = first;
    int chars = MVTP_u8_strlen(word.c_str());
    // Turns a character position into a byte offset; a point past the end of the word is held at
    // its last character.
    auto byte_at = [&](int k) { return MVTP_u8_bytelen(word.c_str(), k < chars ? k : chars); };
    int added = 0;
    for (int s = 0; s < h->nsplits; ++s) {
        MVTP_toxtoken *next = MVTP_toxtoken_split(pool, part);
        if (!next) {
            Report(h, "No tokens available homograph split failed on:", word.c_str());
            break;
        }
        int from = byte_at(h->splits[s]);
        int to = s + 1 < h->nsplits ? byte_at(h->splits[s + 1]) : static_cast<int>(word.size());
        // Split points that run backwards give an empty part instead of a negative length.
        if (to < from) to = from;
        MVTP_toxtoken_set_norm(next, word.data() + from, to - from);
        MVTP_voidparray_insert_item(tokens, next, i + added + 1);
        part = next;
        ++added;
    }
    // The first token is cut only after a part exists, so it keeps the whole word when no token
    // could be split off.
    if (added > 0) {
        MVTP_toxtoken_norm_truncate(first, byte_at(h->splits[0]));
        // The last part is now the one that touches the following token, so the joined feature
        // moves there.
        if (MVTP_toxtoken_getfeat(first, kJoined)) {
            MVTP_toxtoken_setfeat(first, kJoined, 0);
            MVTP_toxtoken_setfeat(part, kJoined, 1);
        }
    }
    return added;
}

// Applies a value to homograph token i; returns the parts its split added.
int Apply(MVTP_homtagger *h, MVTP_array *tokens, int i, const std::string &word, const char *text) {
    MVTP_toxtoken *t = Token(tokens, i);
    const char *entry = MVTP_toxtoken_tagval(t, "lex", "entry");
    // An entry already on the token wins: the value is then ignored completely, with its joins and
    // splits.
    if (entry) return 0;
    Value v = Parse(h, text);
    MVTP_toxtag *lex = MVTP_toxtoken_gettag(t, "lex");
    if (!lex) {
        lex = h->owner ? MVTP_toxpool_tag(h->owner->pool) : nullptr;
        if (!lex || !MVTP_toxtag_init(lex, t, "lex", 3, MVTP_TAG_STARTEND) || !MVTP_toxtoken_addtag(t, lex)) {
            Report(h, "No tags available homograph lexical entry not set", text);
            return 0;
        }
    }
    MVTP_toxtag_set_attrib(lex, "entry", 5, v.entry.data(), static_cast<int>(v.entry.size()));
    // Joining to the previous word is recorded on that word, because the feature says that its
    // bearer runs on into the next token.
    if (v.join_previous)
        if (MVTP_toxtoken *prev = i > 0 ? MVTP_toxstream_prev_realtk(tokens, i - 1) : nullptr)
            MVTP_toxtoken_setfeat(prev, kJoined, 1);
    // This has to come before Split, which hands the feature on from the first token to the last
    // part.
    if (v.join_next) MVTP_toxtoken_setfeat(t, kJoined, 1);
    return h->nsplits > 0 ? Split(h, tokens, i, word) : 0;
}

// Walks one spurt from left to right, carrying the previous word and tag in the record; "^" stands
// for no left context and "$" for no right context.
void TagSpurt(MVTP_homtagger *h, MVTP_toxspurt *s) {
    MVTP_array *tokens = s->tokens;
    SetField(h->prevtag, "^");
    SetField(h->prevword, "^");
    // The size is read again on each turn because Split inserts tokens into this same array.
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
        MVTP_toxtoken *t = Token(tokens, i);
        std::string w = MVTP_toxtoken_getnorm(t);
        if (w.empty()) continue;
        const std::string bare = "[" + w + "]";
        const char *value = Lookup(h, bare);
        // The default gates the search: a word without a "[W]" entry is left alone even if the
        // table has context keys for it.
        if (value) {
            bool cut = StrongBreak(t);
            MVTP_toxtoken *next = cut ? nullptr : MVTP_toxstream_next_realtk(tokens, i + 1);
            std::string nword = next ? MVTP_toxtoken_getnorm(next) : "$";
            std::string ntag = next ? Tag(next) : "$";
            // With "a" before and "b" after the word "w", the first two keys are "[w]b" and
            // "a[w]"; the first key found replaces the default.
            const std::string keys[5] = {bare + nword, h->prevword + bare, bare + ntag, h->prevtag + bare,
                                         "[" + w + Tag(t) + "]"};
            for (const std::string &k : keys)
                if (const char *found = Lookup(h, k)) {
                    value = found;
                    break;
                }
        }
        // The context for the next word is stored before Apply can shorten the token, so it holds
        // the whole word and not its first part.
        if (StrongBreak(t)) {
            SetField(h->prevtag, "^");
            SetField(h->prevword, "^");
        } else {
            SetField(h->prevtag, Tag(t));
            SetField(h->prevword, w);
        }
        // Steps over the parts just added, so they are not looked up as homographs themselves.
        if (value) i += Apply(h, tokens, i, w, value);
    }
}

}  // namespace

MVTP_homtagger *MVTP_homtagger_new(MVTP_tpc *c) {
    auto *h = static_cast<MVTP_homtagger *>(MVTP_calloc(1, sizeof(MVTP_homtagger)));
    if (!h) return nullptr;
    h->name = "homtagger";
    h->owner = c;
    // Set before the first reset, which would otherwise report a lost context.
    h->context = 1;
    h->key = MVTP_dystr_new("", 0);
    h->out = MVTP_voidparray_new();
    if (c && MVTP_logger_modulelogging(c->logger)) h->log = MVTP_dystr_new("", 0);
    if (!h->key || !h->out) {
        MVTP_homtagger_delete(h);
        return nullptr;
    }
    MVTP_homtagger_reset(h, c);
    MVTP_homtagger_reset_tpdb(h, c);
    return h;
}

// The context flag holds the mode of the last process call, so a reset after a call with mode 0 is
// logged as a loss.
int MVTP_homtagger_reset(MVTP_homtagger *h, MVTP_tpc *c) {
    if (!h) return 0;
    if (!h->context && c) MVTP_logger_set_error(c->logger, kContextLost, "Homtagger context lost", nullptr);
    h->context = 1;
    SetField(h->prevtag, "^");
    SetField(h->prevword, "^");
    MVTP_dystr_clear(h->key);
    if (h->log) MVTP_dystr_clear(h->log);
    return 1;
}

int MVTP_homtagger_reset_tpdb(MVTP_homtagger *h, MVTP_tpc *c) {
    if (!h) return 0;
    // The table is borrowed from the database: delete does not free it, and process hands its
    // input back untouched while it is null.
    h->table = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(c ? c->tpdb : nullptr, "TPOBJ_HOMTAGS:DEFAULT"));
    return 1;
}

void MVTP_homtagger_delete(MVTP_homtagger *h) {
    if (!h) return;
    if (h->key) MVTP_dystr_delete(h->key);
    if (h->out) MVTP_voidparray_delete(h->out);
    if (h->log) MVTP_dystr_delete(h->log);
    MVTP_free(h);
}

// Tokens are changed in place and the spurts are passed on by pointer. The returned array belongs
// to the module and is emptied by the next call, so callers must not delete it.
MVTP_array *MVTP_homtagger_process(MVTP_homtagger *h, MVTP_array *spurts, int mode) {
    if (!h) return spurts;
    if (!h->table) return spurts;
    MVTP_voidparray_clear(h->out);
    for (int k = 0; k < MVTP_voidparray_sz(spurts); ++k) {
        auto *s = static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, k));
        TagSpurt(h, s);
        MVTP_voidparray_add(h->out, s);
    }
    if (h->log && h->owner) {
        MVTP_dystr_clear(h->log);
        MVTP_toxspstream_printf(h->out, h->log);
        MVTP_logger_logmodule(h->owner->logger, "tpc", h->name, 0, MVTP_dystr_cstr(h->log));
    }
    h->context = mode;
    return h->out;
}
