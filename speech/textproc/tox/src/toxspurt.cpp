// Spurts, the pool that recycles spurts, tokens and tags, and the stream helpers.
#include <mvtp/tox.h>

#include <mvtp/io.h>

#include "released.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

MVTP_toxtoken *Token(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }

bool Real(const MVTP_toxtoken *t) { return t && *MVTP_toxtoken_getnorm(t); }

template <typename Obj>
bool Free(const MVTP_toxring &ring, int at) {
    return !static_cast<Obj *>(MVTP_voidparray_idx(ring.objects, at))->parent;
}

// The first free object after the cursor, in ring order, or -1. While no object has been
// released since the ring last found all in use, only the objects it did not see then can
// be free.
template <typename Obj>
int NextFree(const MVTP_toxring &ring, int n) {
    int c = ring.cursor;
    if (ring.full_n > 0 && ring.full_n <= n && ring.full_released == mvtp_tox::Released()) {
        int best = -1, best_step = n;
        auto consider = [&](int at) {
            int step = (at - c + n) % n;
            if (at != c && step < best_step && Free<Obj>(ring, at)) {
                best = at;
                best_step = step;
            }
        };
        if (ring.full_except >= 0 && ring.full_except < n) consider(ring.full_except);
        for (int at = ring.full_n; at < n; ++at) consider(at);
        return best;
    }
    for (int k = 1; k < n; ++k) {
        int at = (c + k) % n;
        if (Free<Obj>(ring, at)) return at;
    }
    return -1;
}

// The ring's object at the cursor; the cursor moves on to the next free object, or to a new
// one when every object is in use. A ring at its limit parks the cursor past its end, so the
// object just handed out is never handed out again while in use; the next request looks for
// a released object from the start and gets null when there is none.
template <typename Obj, typename NewFn, typename DeleteFn>
Obj *HandOut(MVTP_toxring &ring, int limit, NewFn make, DeleteFn drop) {
    int n = MVTP_voidparray_sz(ring.objects);
    if (ring.cursor < 0) return nullptr;
    if (ring.cursor >= n) {
        if (n == 0 || ring.full_released == mvtp_tox::Released()) return nullptr;
        int at = 0;
        while (at < n && !Free<Obj>(ring, at)) ++at;
        ring.full_released = mvtp_tox::Released();
        if (at == n) return nullptr;
        ring.cursor = at;
        ring.full_n = 0;
    }
    Obj *result = static_cast<Obj *>(MVTP_voidparray_idx(ring.objects, ring.cursor));
    ring.settled = std::max(ring.settled, ring.cursor + 1);
    int next = NextFree<Obj>(ring, n);
    if (next >= 0) {
        ring.cursor = next;
        return result;
    }
    ring.full_n = n;
    ring.full_except = ring.cursor;
    ring.full_released = mvtp_tox::Released();
    // The array grows by a fixed step; doubling its room keeps a growing ring linear.
    if (n < limit && n >= ring.objects->capacity) MVTP_array_extend(ring.objects, n < 8 ? 8 : std::min(n, limit - n));
    Obj *fresh = n < limit ? make() : nullptr;
    if (fresh && MVTP_voidparray_add(ring.objects, fresh)) {
        ring.cursor = n;
        ring.settled = n + 1;  // a new object is not yet as a clear leaves it
    } else {
        drop(fresh);
        ring.cursor = n;  // parked: the result is in use from now on
        ring.full_n = 0;
    }
    return result;
}

template <typename Obj, typename NewFn, typename DeleteFn>
bool FillRing(MVTP_toxring &ring, int n, NewFn make, DeleteFn drop) {
    ring.objects = MVTP_voidparray_newcustom(n > 0 ? n : 1, 8, 1 << 20);
    if (!ring.objects) return false;
    for (int i = 0; i < n; ++i) {
        Obj *o = make();
        if (!o) return false;
        if (!MVTP_voidparray_add(ring.objects, o)) {
            drop(o);
            return false;
        }
        ring.settled = i + 1;
    }
    return true;
}

template <typename Obj, typename Fn>
void EachObject(MVTP_toxring &ring, Fn fn, int upto = INT32_MAX) {
    for (int i = 0; ring.objects && i < std::min(upto, MVTP_voidparray_sz(ring.objects)); ++i)
        fn(static_cast<Obj *>(MVTP_voidparray_idx(ring.objects, i)));
}

}  // namespace

// ---- Spurts ----------------------------------------------------------------------------

MVTP_toxspurt *MVTP_toxspurt_new(void) {
    auto *s = static_cast<MVTP_toxspurt *>(MVTP_calloc(1, sizeof(MVTP_toxspurt)));
    if (!s) return nullptr;
    s->tokens = MVTP_voidparray_newcustom(128, 64, 1024);
    if (!s->tokens) {
        MVTP_free(s);
        return nullptr;
    }
    return s;
}

void MVTP_toxspurt_delete(MVTP_toxspurt *s) {
    if (!s) return;
    MVTP_voidparray_delete(s->tokens);
    MVTP_free(s);
}

int MVTP_toxspurt_clear(MVTP_toxspurt *s) {
    if (!s) return 0;
    MVTP_toxstream_release_tox(s->tokens);
    MVTP_voidparray_clear(s->tokens);
    if (s->parent) mvtp_tox::NoteRelease();
    s->parent = nullptr;
    s->id = 0;
    std::memset(s->counters, 0, sizeof s->counters);
    return 1;
}

int MVTP_toxspurt_add(MVTP_toxspurt *s, MVTP_toxtoken *t) { return s && t ? MVTP_voidparray_add(s->tokens, t) : 0; }

int MVTP_toxspurt_set_jobid(MVTP_toxspurt *s, const char *jobid) {
    if (!s) return 0;
    s->jobid = jobid;
    return 1;
}

int MVTP_toxspurt_setid(MVTP_toxspurt *s, int id) {
    if (!s) return 0;
    s->id = id;
    return 1;
}

int MVTP_toxspurt_setparent(MVTP_toxspurt *s, void *parent) {
    if (!s) return 0;
    if (s->parent && !parent) mvtp_tox::NoteRelease();
    s->parent = parent;
    return 1;
}

int MVTP_toxspurt_getid(const MVTP_toxspurt *s) { return s ? s->id : 0; }
const char *MVTP_toxspurt_get_jobid(const MVTP_toxspurt *s) { return s ? s->jobid : nullptr; }
MVTP_array *MVTP_toxspurt_tokens(const MVTP_toxspurt *s) { return s ? s->tokens : nullptr; }

// ---- Pool ------------------------------------------------------------------------------

MVTP_toxpool *MVTP_toxpool_new(int spurts, int tokens, int tags) {
    auto *p = static_cast<MVTP_toxpool *>(MVTP_calloc(1, sizeof(MVTP_toxpool)));
    if (!p) return nullptr;
    if (!FillRing<MVTP_toxspurt>(p->spurts, spurts, MVTP_toxspurt_new, MVTP_toxspurt_delete) ||
        !FillRing<MVTP_toxtoken>(p->tokens, tokens, MVTP_toxtoken_new, MVTP_toxtoken_delete) ||
        !FillRing<MVTP_toxtag>(p->tags, tags, MVTP_toxtag_new, MVTP_toxtag_delete)) {
        MVTP_toxpool_delete(p);
        return nullptr;
    }
    return p;
}

MVTP_toxspurt *MVTP_toxpool_spurt(MVTP_toxpool *p) {
    return p ? HandOut<MVTP_toxspurt>(p->spurts, MVTP_TOXPOOL_MAX_SPURTS, MVTP_toxspurt_new, MVTP_toxspurt_delete) : nullptr;
}
MVTP_toxtoken *MVTP_toxpool_token(MVTP_toxpool *p) {
    return p ? HandOut<MVTP_toxtoken>(p->tokens, MVTP_TOXPOOL_MAX_TOKENS, MVTP_toxtoken_new, MVTP_toxtoken_delete) : nullptr;
}
MVTP_toxtag *MVTP_toxpool_tag(MVTP_toxpool *p) { return p ? HandOut<MVTP_toxtag>(p->tags, MVTP_TOXPOOL_MAX_TAGS, MVTP_toxtag_new, MVTP_toxtag_delete) : nullptr; }

int MVTP_toxpool_clear(MVTP_toxpool *p) {
    if (!p) return 0;
    // Only what was handed out or made since the last clear: a pool holds hundreds of
    // objects, a sentence uses a few, and the pipeline clears it at every reset. An object
    // nobody took is still as the clear left it, so clearing it again changes nothing.
    EachObject<MVTP_toxspurt>(p->spurts, MVTP_toxspurt_clear, p->spurts.settled);
    EachObject<MVTP_toxtoken>(p->tokens, MVTP_toxtoken_clear, p->tokens.settled);
    EachObject<MVTP_toxtag>(p->tags, MVTP_toxtag_clear, p->tags.settled);
    for (MVTP_toxring *r : {&p->spurts, &p->tokens, &p->tags}) {
        r->cursor = 0;
        r->full_n = 0;
        r->settled = 0;
    }
    return 1;
}

void MVTP_toxpool_delete(MVTP_toxpool *p) {
    if (!p) return;
    // Tokens clear their tags when deleted, so the tags go last.
    EachObject<MVTP_toxspurt>(p->spurts, MVTP_toxspurt_delete);
    EachObject<MVTP_toxtoken>(p->tokens, MVTP_toxtoken_delete);
    EachObject<MVTP_toxtag>(p->tags, MVTP_toxtag_delete);
    for (MVTP_toxring *r : {&p->spurts, &p->tokens, &p->tags})
        if (r->objects) MVTP_voidparray_delete(r->objects);
    MVTP_free(p);
}

// ---- Streams -----------------------------------------------------------------------------

int MVTP_toxstream_printf(const MVTP_array *stream, MVTP_dystr *out) {
    if (!stream || !out) return 0;
    for (int i = 0; i < MVTP_voidparray_sz(stream); ++i) MVTP_toxtoken_print(Token(stream, i), out);
    return 1;
}

int MVTP_toxstream_last_realtk(const MVTP_array *stream) {
    for (int i = stream ? MVTP_voidparray_sz(stream) - 1 : 0; i >= 1; --i)
        if (Real(Token(stream, i))) return i;
    return 0;
}

int MVTP_toxstream_next_realtkidx(const MVTP_array *stream, int i) {
    for (int k = i < 0 ? 0 : i; stream && k < MVTP_voidparray_sz(stream); ++k)
        if (Real(Token(stream, k))) return k;
    return -1;
}

MVTP_toxtoken *MVTP_toxstream_next_realtk(const MVTP_array *stream, int i) {
    int k = MVTP_toxstream_next_realtkidx(stream, i);
    return k < 0 ? nullptr : Token(stream, k);
}

MVTP_toxtoken *MVTP_toxstream_prev_realtk(const MVTP_array *stream, int i) {
    if (!stream) return nullptr;
    if (i >= MVTP_voidparray_sz(stream)) i = MVTP_voidparray_sz(stream) - 1;
    for (int k = i; k >= 0; --k)
        if (Real(Token(stream, k))) return Token(stream, k);
    return nullptr;
}

int MVTP_toxstream_release_tox(MVTP_array *stream) {
    if (!stream) return 0;
    for (int i = 0; i < MVTP_voidparray_sz(stream); ++i) MVTP_toxtoken_clear(Token(stream, i));
    return 1;
}

int MVTP_toxspstream_printf(const MVTP_array *spurts, MVTP_dystr *out) {
    if (!spurts || !out) return 0;
    for (int i = 0; i < MVTP_voidparray_sz(spurts); ++i) {
        auto *s = static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, i));
        if (!s) continue;
        MVTP_toxstream_printf(s->tokens, out);
        if (s->counters[MVTP_SPURT_PHRASES] != 0) {
            char line[48];
            int n = std::snprintf(line, sizeof line, "PHRASE %d of %d\n", s->counters[MVTP_SPURT_PHRASE],
                                  s->counters[MVTP_SPURT_PHRASES]);
            MVTP_dystr_append(out, line, n);
        } else {
            MVTP_dystr_append(out, "PHRASE\n", 7);
        }
    }
    return 1;
}

int MVTP_toxspstream_release_tox(MVTP_array *spurts) {
    if (!spurts) return 0;
    for (int i = 0; i < MVTP_voidparray_sz(spurts); ++i)
        MVTP_toxspurt_clear(static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, i)));
    return 1;
}
