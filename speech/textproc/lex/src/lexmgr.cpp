// The manager's list of lexicons and its lookups: first entry, named variant and a walk
// through every entry across the lexicons, and the longest known prefix of a text. The
// lookup state is the caller's and carries the search from one call to the next.
#include <mvtp/lexmgr.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

namespace {

// Each lexicon is held as a name, a pointer and a type at the same index of three parallel arrays,
// and the type picks the hash or the compressed code for every lookup. Inserting takes a reference
// to a lexicon; removing it or deleting the manager gives that reference back. A non-empty word
// starts a search, and a null or empty one continues it from the state, where lexidx is the
// lexicon reached, pos the place within it and word the text searched. Entries from compressed
// lexicons lie in the state's buffer, so a later lookup with the same state may overwrite them.
constexpr int kRoom = 16;

int Type(const MVTP_lexmgr *m, int i) { return MVTP_intarray_idx(m->types, i); }
void *Lexicon(const MVTP_lexmgr *m, int i) { return MVTP_voidparray_idx(m->lexicons, i); }
bool IsHash(int type) { return type == MVTP_LEX_HASH || type == MVTP_LEX_HASH_OWN; }
bool IsComp(int type) { return type == MVTP_LEX_COMP || type == MVTP_LEX_COMP_OWN; }

// The variant is a slice of the entry without its own terminator, so lengths are compared before
// bytes: "full" (4) does not match "fullish" (7), nor the reverse. With MVTP_OLDER_VERSION both
// callers compile out, hence the attribute.
[[maybe_unused]] bool VariantIs(const char *entry, const char *name) {
    int vlen = 0;
    const char *v = MVTP_lex_entry_variant(entry, &vlen);
    return v && static_cast<size_t>(vlen) == std::strlen(name) && std::strncmp(v, name, static_cast<size_t>(vlen)) == 0;
}

// A compressed lexicon added after the state was made may need a larger buffer.
bool FitState(MVTP_complkp_lkp *state, const MVTP_complkp *c) {
    int need = MVTP_complkp_bufsz(c);
    if (state->size >= need) return true;
    char *buf = static_cast<char *>(MVTP_malloc(static_cast<size_t>(need)));
    if (!buf) return false;
    // The old buffer goes only once the new one exists, so a failed allocation leaves the state
    // usable. An entry taken from the old buffer is invalid from here on.
    MVTP_free(state->buf);
    state->buf = state->key = state->value = buf;
    state->size = need;
    state->entry = nullptr;
    return true;
}

bool Remember(MVTP_complkp_lkp *state, const char *word) {
    // Compares pointers, not text: the state's own word needs no second copy.
    if (word == state->word) return true;
    char *copy = MVTP_strndup(word, static_cast<int>(std::strlen(word)));
    if (!copy) return false;
    MVTP_free(state->word);
    state->word = copy;
    return true;
}

const char *LookupIn(const MVTP_lexmgr *m, int i, const char *word, const char *entryname, MVTP_complkp_lkp *state) {
    void *lex = Lexicon(m, i);
    int type = Type(m, i);
    // A manager read from its text form holds null pointers until lexicons are bound; such a slot
    // counts as having no entry.
    if (!lex) return nullptr;
    if (IsHash(type)) return MVTP_lexhashlkp_lookup(static_cast<MVTP_lexhash *>(lex), state, word, entryname);
    if (IsComp(type)) return MVTP_lexcomp_lookup(static_cast<MVTP_lexcomp *>(lex), state, word, entryname);
    return nullptr;
}

}  // namespace

MVTP_lexmgr *MVTP_lexmgr_new(void) {
    // Zeroed memory lets MVTP_lexmgr_delete clean up a half-built manager, since it skips the
    // arrays that are still null.
    auto *m = static_cast<MVTP_lexmgr *>(MVTP_calloc(1, sizeof(MVTP_lexmgr)));
    if (!m) return nullptr;
    m->names = MVTP_strarray_newcustom(kRoom, 8, 64);
    m->lexicons = MVTP_voidparray_newcustom(kRoom, 8, 64);
    m->types = MVTP_intarray_newcustom(kRoom, 8, 64);
    if (!m->names || !m->lexicons || !m->types) {
        MVTP_lexmgr_delete(m);
        return nullptr;
    }
    return m;
}

MVTP_lexmgr *MVTP_lexmgr_clone(const MVTP_lexmgr *m) {
    if (!m) return nullptr;
    MVTP_lexmgr *c = MVTP_lexmgr_new();
    if (!c) return nullptr;
    for (int i = 0; i < MVTP_lexmgr_size(m); ++i) {
        // The insert takes a reference to each lexicon, so the copy shares them, and deleting a
        // half-filled copy gives back only what it took.
        if (!MVTP_lexmgr_insert(c, MVTP_strarray_idx(m->names, i), Type(m, i), Lexicon(m, i), -1)) {
            MVTP_lexmgr_delete(c);
            return nullptr;
        }
    }
    // Inserting has already raised bufsize to what the present lexicons need; the original's may
    // be larger, because removing a lexicon does not lower it.
    c->bufsize = m->bufsize;
    return c;
}

void MVTP_lex_retain(void *lexicon, int type) {
    if (!lexicon) return;
    if (IsHash(type)) ++static_cast<MVTP_lexhash *>(lexicon)->refs;
    else if (IsComp(type)) ++static_cast<MVTP_lexcomp *>(lexicon)->refs;
}

MVTP_complkp_lkp *MVTP_lexmgr_lkp_new(const MVTP_lexmgr *m) {
    // A manager that is null or records no buffer need gets one byte; FitState enlarges it when a
    // compressed lexicon is searched.
    return MVTP_complkp_lkp_new(m && m->bufsize > 0 ? m->bufsize : 1);
}

// Gives back one reference. The type must be of the same kind as when the lexicon was retained,
// because it decides which structure the pointer is cast to.
void MVTP_lex_release(void *lexicon, int type) {
    if (IsHash(type)) MVTP_lexhash_delete(static_cast<MVTP_lexhash *>(lexicon));
    else if (IsComp(type)) MVTP_lexcomp_delete(static_cast<MVTP_lexcomp *>(lexicon));
}

void MVTP_lexmgr_delete(MVTP_lexmgr *m) {
    if (!m) return;
    // Runs before the arrays are freed, since both the pointer and its type are read from them.
    for (int i = 0; m->lexicons && m->types && i < MVTP_voidparray_sz(m->lexicons); ++i)
        MVTP_lex_release(Lexicon(m, i), Type(m, i));
    if (m->names) MVTP_strarray_delete(m->names);
    if (m->lexicons) MVTP_voidparray_delete(m->lexicons);
    if (m->types) MVTP_intarray_delete(m->types);
    MVTP_free(m->text);
    MVTP_free(m);
}

int MVTP_lexmgr_size(const MVTP_lexmgr *m) { return m ? MVTP_voidparray_sz(m->lexicons) : 0; }

// Reads fields such as "main:1 extra:0", where 0 means hash and anything else compressed. The
// lexicon pointers stay null for the caller to bind. A negative len means the text is terminated.
MVTP_lexmgr *MVTP_deserialise_lexmgr(const char *text, int len) {
    if (!text) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    MVTP_lexmgr *m = MVTP_lexmgr_new();
    if (!m) return nullptr;
    int flen = 0;
    for (const char *f = MVTP_strfield(text, len, 0, &flen); f; f = MVTP_strfield_next(text, len, f + flen, &flen)) {
        const char *colon = static_cast<const char *>(std::memchr(f, ':', static_cast<size_t>(flen)));
        // A field without a kind names nothing the manager could look in.
        if (!colon || colon == f) continue;
        // The bound check keeps a field that ends at its colon, such as "main:", from being read
        // past its end; it becomes compressed.
        int type = colon + 1 < f + flen && colon[1] == '0' ? MVTP_LEX_HASH : MVTP_LEX_COMP;
        if (!MVTP_strarray_add(m->names, f, static_cast<int>(colon - f)) || !MVTP_voidparray_add(m->lexicons, nullptr) ||
            !MVTP_intarray_add(m->types, type)) {
            MVTP_lexmgr_delete(m);
            return nullptr;
        }
    }
    return m;
}

// With a null dst this only measures. Each lexicon counts its name plus three bytes for colon,
// kind and separator, and the last separator is dropped: "main:1 extra:0" gives 7 + 8 - 1 = 14. No
// terminator is written.
int MVTP_lexmgr_text(const MVTP_lexmgr *m, char *dst) {
    if (!m) return 0;
    int n = 0;
    for (int i = 0; i < MVTP_lexmgr_size(m); ++i) {
        const char *name = MVTP_strarray_idx(m->names, i);
        int k = static_cast<int>(std::strlen(name));
        if (dst) {
            if (i > 0) dst[n - 1] = ' ';
            std::memcpy(dst + n, name, static_cast<size_t>(k));
            dst[n + k] = ':';
            dst[n + k + 1] = Type(m, i) == MVTP_LEX_HASH ? '0' : '1';
        }
        n += k + 3;
    }
    return n > 0 ? n - 1 : 0;
}

int MVTP_lexmgr_insert(MVTP_lexmgr *m, const char *name, int type, void *lexicon, int position) {
    if (!m || !name) return 0;
    int size = MVTP_lexmgr_size(m);
    // Any position outside the list, such as -1, appends.
    if (position < 0 || position > size) position = size;
    if (!MVTP_strarray_insert_item(m->names, name, -1, position)) return 0;
    if (!MVTP_voidparray_insert_item(m->lexicons, lexicon, position)) {
        // Undoes the earlier insert so that the three arrays keep equal lengths and matching
        // indexes.
        MVTP_strarray_remove_item(m->names, position);
        return 0;
    }
    if (!MVTP_intarray_insert_item(m->types, type, position)) {
        MVTP_strarray_remove_item(m->names, position);
        MVTP_voidparray_delete_range(m->lexicons, position, 1);
        return 0;
    }
    // Taken only after all three inserts succeeded, so a failure leaves the count alone. The
    // caller keeps its own reference and must still release it.
    MVTP_lex_retain(lexicon, type);
    if (IsComp(type) && lexicon) {
        int need = MVTP_complkp_bufsz(static_cast<MVTP_lexcomp *>(lexicon)->lkp);
        if (need > m->bufsize) m->bufsize = need;
    }
    return 1;
}

int MVTP_lexmgr_remove_lexicon(MVTP_lexmgr *m, const char *name) {
    if (!m || !name) return 0;
    for (int i = 0; i < MVTP_lexmgr_size(m); ++i) {
        if (std::strcmp(MVTP_strarray_idx(m->names, i), name) != 0) continue;
        // Must precede the removals below, which shift other lexicons into index i.
        MVTP_lex_release(Lexicon(m, i), Type(m, i));
        MVTP_strarray_remove_item(m->names, i);
        MVTP_voidparray_delete_range(m->lexicons, i, 1);  // also an unbound (null) entry
        MVTP_intarray_remove_item(m->types, i);
        return 1;
    }
    return 0;
}

// ---- Lookups ------------------------------------------------------------------------------

const char *MVTP_lexhashlkp_lookup(const MVTP_lexhash *h, MVTP_complkp_lkp *state, const char *word,
                                   const char *entryname) {
    if (!h || !state) return nullptr;
#if MVTP_OLDER_VERSION
    // This version keeps no search in the state for hash lexicons.
    (void)state;
    return word && *word ? MVTP_lexhash_lookup(h, word, entryname) : nullptr;
#else
    bool given = word && *word;
    // A pos below 0 means this lexicon has not yet been searched for the word, as after the
    // manager moves on from another one; the stored word is then looked up here.
    if (given || state->pos < 0) {
        const char *w = given ? word : state->word;
        state->entry = nullptr;
        int number = w ? MVTP_dict_lookup_word(h->words, w, static_cast<int>(std::strlen(w))) : 0;
        if (number <= 0) return nullptr;
        state->pos = number;
    }
    // Dictionary numbers start at 1 and the entry lists at 0, so word 3 has its list at index 2.
    auto *list = static_cast<MVTP_array *>(MVTP_voidparray_idx(h->entries, state->pos - 1));
    if (!list) return nullptr;
    if (entryname) {
        for (int i = 0; i < MVTP_strarray_sz(list); ++i)
            if (VariantIs(MVTP_strarray_idx(list, i), entryname)) {
                // Remembered so that a later call without a name goes on behind this variant.
                state->entryidx = i;
                return state->entry = MVTP_strarray_idx(list, i);
            }
        return nullptr;
    }
    // A null entry means nothing has been given yet, so the walk begins at 0. With four entries,
    // the call after index 3 computes 4 and ends. Ending clears entry, so a further direct call
    // would begin again; the manager prevents that by advancing lexidx.
    int next = state->entry ? state->entryidx + 1 : 0;
    if (next >= MVTP_strarray_sz(list)) return state->entry = nullptr;
    state->entryidx = next;
    return state->entry = MVTP_strarray_idx(list, next);
#endif
}

const char *MVTP_lexcomp_lookup(const MVTP_lexcomp *c, MVTP_complkp_lkp *state, const char *word,
                                const char *entryname) {
    if (!c || !c->lkp || !state || !FitState(state, c->lkp)) return nullptr;
    if (word && *word) state->pos = -1;
    else word = state->word;
    if (!word) return nullptr;
    int len = static_cast<int>(std::strlen(word));
    // Each hit puts one entry in state->value, and those of other variants are passed over. A pos
    // below 0 after a hit must end the loop, because the next call would start the word afresh.
    while (MVTP_complkp_lookup(c->lkp, word, len, state)) {
#if MVTP_OLDER_VERSION
        int vlen = 0;
        const char *v = entryname ? MVTP_lex_entry_variant(state->value, &vlen) : nullptr;
        // Here the variant need only be a prefix of the wanted name: "fullish" accepts an entry
        // marked "full", but "full" does not accept "fullish".
        bool match = !entryname || (v && std::strlen(entryname) >= static_cast<size_t>(vlen) &&
                                    std::strncmp(v, entryname, static_cast<size_t>(vlen)) == 0);
#else
        bool match = !entryname || VariantIs(state->value, entryname);
#endif
        if (match) return state->entry = state->value;
        if (state->pos < 0) break;
    }
    return state->entry = nullptr;
}

const char *MVTP_lexmgr_lookup(MVTP_lexmgr *m, const char *word, const char *lexname, const char *entryname,
                               MVTP_complkp_lkp *state, int *out_len) {
    if (out_len) *out_len = 0;
    if (!m || !state || MVTP_lexmgr_size(m) == 0) return nullptr;
    bool given = word && *word;
#if MVTP_OLDER_VERSION
    int start = 0;
#else
    int start = given ? 0 : state->lexidx;
#endif
    const char *w = given ? word : nullptr;
    const char *result = nullptr;
    int at = -1;
    if (lexname) {
        // An unknown lexicon name falls back to the first lexicon.
        at = 0;
        for (int i = 0; i < MVTP_lexmgr_size(m); ++i)
            if (std::strcmp(MVTP_strarray_idx(m->names, i), lexname) == 0) {
                at = i;
                break;
            }
        result = LookupIn(m, at, w, entryname, state);
    } else {
        // If "ba" has one entry in the first lexicon and two in the second, the third continuation
        // exhausts the second and leaves lexidx at 2, so further ones skip this loop.
        for (int i = start < 0 ? 0 : start; i < MVTP_lexmgr_size(m); ++i) {
            result = LookupIn(m, i, w, entryname, state);
            if (result) {
                at = i;
                break;
            }
            // The following lexicons start the stored word's search afresh.
            if (!given) w = state->word;
            // The position belongs to the lexicon just left and would select an unrelated word in
            // the next.
            state->pos = -1;
            state->entry = nullptr;
        }
    }
    if (!result) {
        // A search that ran through the last lexicon stays ended until a new word.
        if (!lexname) state->lexidx = MVTP_lexmgr_size(m);
        return nullptr;
    }
    state->lexidx = at;
    if (given) Remember(state, word);
    // The length covers the pronunciation only: 5 for "b_aa1 entry_full pos_N".
    if (out_len) *out_len = MVTP_lex_entry_pronlen(result);
    return result;
}

const char *MVTP_lexcomp_longestword_lookup(const MVTP_lexcomp *c, MVTP_complkp_lkp *state, const char *text,
                                            int *inout_len) {
    if (!c || !c->lkp || !state || !text || !inout_len || !FitState(state, c->lkp)) return nullptr;
    int n = *inout_len < 0 ? static_cast<int>(std::strlen(text)) : *inout_len;
    // Goes from long to short, so the first hit is the longest. Lengths are bytes, and each one is
    // a new search, hence the reset of pos.
    for (int k = n; k >= 1; --k) {
        state->pos = -1;
        if (MVTP_complkp_lookup(c->lkp, text, k, state)) {
            *inout_len = k;
            return state->entry = state->value;
        }
    }
    return nullptr;
}

const char *MVTP_lexmgr_longestword_lookup(MVTP_lexmgr *m, const char *text, MVTP_complkp_lkp *state,
                                           int *inout_len) {
    if (!inout_len) return nullptr;
    int asked = *inout_len;
    int best = 0, best_lex = -1;
    const char *best_entry = nullptr;
    for (int i = 0; m && text && i < MVTP_lexmgr_size(m); ++i) {
        // Each lexicon gets a fresh copy, because its lookup overwrites the length with that of
        // its match.
        int len = asked;
        const char *entry = nullptr;
        if (IsHash(Type(m, i)))
            entry = MVTP_lexhash_longestword_lookup(static_cast<MVTP_lexhash *>(Lexicon(m, i)), text, &len);
        else if (IsComp(Type(m, i)) && state)
            entry = MVTP_lexcomp_longestword_lookup(static_cast<MVTP_lexcomp *>(Lexicon(m, i)), state, text, &len);
        // Strictly longer, so on a tie the earlier lexicon wins.
        if (entry && len > best) {
            best = len;
            best_lex = i;
            best_entry = entry;
        }
    }
    // A compressed winner's entry lives in the state's buffer, which later tries reused.
    if (best_lex >= 0 && IsComp(Type(m, best_lex))) {
        // Starting from the winning length makes the first try hit.
        int len = best;
        best_entry = MVTP_lexcomp_longestword_lookup(static_cast<MVTP_lexcomp *>(Lexicon(m, best_lex)), state, text, &len);
    }
    // With no match a positive request reports length 1, while zero or a negative one reports 0.
    if (!best_entry) {
        *inout_len = asked > 0 ? 1 : 0;
        return nullptr;
    }
    if (state) state->lexidx = best_lex;
    *inout_len = best;
    return best_entry;
}
