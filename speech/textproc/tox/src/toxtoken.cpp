// Tokens: five strings, the ordered tag list (lookups from the last tag back, so the most
// recent tag of a name wins), feature flags and the normalised text.
#include <mvtp/tox.h>

#include <mvtp/io.h>
#include <mvtp/nrules.h>
#include <mvtp/strutil.h>

#include "released.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Holds one token's text, punctuation, part of speech, mark and normalised form, together with a
// list of pointers to its tags. The tags are borrowed: clearing or deleting a token clears them,
// which frees them for the pool's rings, but does not release their memory. As with tags, a
// non-null parent marks a pooled token as in use. MVTP_toxtoken_prenorm rewrites the normalised
// text and derives flags 2 to 6 from it, and MVTP_toxtoken_split hands part of a token's state to
// a fresh one from the pool. A flag byte holds the value below when set and 0 otherwise.
constexpr char kSet = 't';

int Len(const char *s, int len) { return len < 0 ? static_cast<int>(std::strlen(s)) : len; }

const char *Str(const MVTP_toxtoken *t, int i) { return t ? MVTP_strarray_idx(t->strings, i) : nullptr; }

// Replaces a slot and never adds one, which works because MVTP_toxtoken_new creates every slot.
// Null text is refused with 0 and leaves the slot alone; to empty a slot, pass "".
int SetStr(MVTP_toxtoken *t, int i, const char *text, int len) {
    return t && text ? MVTP_strarray_replace(t->strings, i, text, Len(text, len)) : 0;
}

// Makes no checks of its own: t must not be null and i must lie within the list.
// MVTP_toxtoken_tagidx is the checked form.
MVTP_toxtag *Tag(const MVTP_toxtoken *t, int i) { return static_cast<MVTP_toxtag *>(MVTP_voidparray_idx(t->tags, i)); }

// A null name matches any tag, which lets the lookups below search without regard to name.
bool Named(const MVTP_toxtag *tag, const char *name) {
    return tag && (!name || std::strcmp(MVTP_toxtag_name(tag), name) == 0);
}

}  // namespace

MVTP_toxtoken *MVTP_toxtoken_new(void) {
    auto *t = static_cast<MVTP_toxtoken *>(MVTP_calloc(1, sizeof(MVTP_toxtoken)));
    if (!t) return nullptr;
    t->strings = MVTP_strarray_newcustom(MVTP_TOX_NSTRINGS, 1, 64);
    t->tags = MVTP_voidparray_newcustom(8, 8, 64);
    t->norm = MVTP_dystr_newcustom("", 0, 64, 256);
    bool ok = t->strings && t->tags && t->norm;
    for (int i = 0; ok && i < MVTP_TOX_NSTRINGS; ++i) ok = MVTP_strarray_add(t->strings, "", 0);
    if (!ok) {
        // Deleting a half-built token works because calloc left the unset members null and the
        // delete tests each of them.
        MVTP_toxtoken_delete(t);
        return nullptr;
    }
    // The same values a clear leaves, so a new token and a cleared one look alike to the pool.
    t->id = t->slot = -1;
    return t;
}

void MVTP_toxtoken_delete(MVTP_toxtoken *t) {
    if (!t) return;
    if (t->tags) {
        // Touches the tags, so they must still exist: a pool has to delete its tokens before its
        // tags.
        for (int i = 0; i < MVTP_voidparray_sz(t->tags); ++i) MVTP_toxtag_clear(Tag(t, i));
        MVTP_voidparray_delete(t->tags);
    }
    if (t->strings) MVTP_strarray_delete(t->strings);
    if (t->norm) MVTP_dystr_delete(t->norm);
    MVTP_free(t);
}

int MVTP_toxtoken_clear(MVTP_toxtoken *t) {
    if (!t) return 0;
    for (int i = 0; i < MVTP_TOX_NSTRINGS; ++i) MVTP_strarray_replace(t->strings, i, "", 0);
    // Must come before the list is emptied, since the list is the way to reach the tags that have
    // to be freed for reuse.
    for (int i = 0; i < MVTP_voidparray_sz(t->tags); ++i) MVTP_toxtag_clear(Tag(t, i));
    MVTP_voidparray_clear(t->tags);
    std::memset(t->features, 0, sizeof t->features);
    MVTP_dystr_clear(t->norm);
    if (t->parent) mvtp_tox::NoteRelease();
    t->parent = nullptr;
    t->data = nullptr;
    t->id = t->slot = -1;
    return 1;
}

int MVTP_toxtoken_set(MVTP_toxtoken *t, const char *text, int len) { return SetStr(t, MVTP_TOX_TEXT, text, len); }

// Joins the two parts in a separate string and then replaces the slot, so text may even point into
// the token's own text. If the joining fails, SetStr is not reached and the old text stays.
int MVTP_toxtoken_append(MVTP_toxtoken *t, const char *text, int len) {
    if (!t || !text) return 0;
    MVTP_dystr *d = MVTP_dystr_new(Str(t, MVTP_TOX_TEXT), -1);
    int ok = d && MVTP_dystr_append(d, text, Len(text, len)) &&
             SetStr(t, MVTP_TOX_TEXT, MVTP_dystr_cstr(d), MVTP_dystr_sz(d));
    if (d) MVTP_dystr_delete(d);
    return ok;
}

int MVTP_toxtoken_setprepunc(MVTP_toxtoken *t, const char *text, int len) {
    return SetStr(t, MVTP_TOX_PREPUNC, text, len);
}
int MVTP_toxtoken_setpstpunc(MVTP_toxtoken *t, const char *text, int len) {
    return SetStr(t, MVTP_TOX_PSTPUNC, text, len);
}

int MVTP_toxtoken_setpos(MVTP_toxtoken *t, const char *pos, int len, const char *suffix, int slen) {
    if (!t || !pos) return 0;
    len = Len(pos, len);
    // A pos that already holds '_' keeps its own suffix: "nn" with suffix "x" becomes "nn_x",
    // while "nn_y" stays as it is. The length is resolved first because memchr needs the real
    // count.
    if (!suffix || std::memchr(pos, '_', static_cast<size_t>(len))) return SetStr(t, MVTP_TOX_POS, pos, len);
    MVTP_dystr *d = MVTP_dystr_new(pos, len);
    int ok = d && MVTP_dystr_append2(d, "_", 1, suffix, Len(suffix, slen)) &&
             SetStr(t, MVTP_TOX_POS, MVTP_dystr_cstr(d), MVTP_dystr_sz(d));
    if (d) MVTP_dystr_delete(d);
    return ok;
}

const char *MVTP_toxtoken_get(const MVTP_toxtoken *t) { return Str(t, MVTP_TOX_TEXT); }
const char *MVTP_toxtoken_getprepunc(const MVTP_toxtoken *t) { return Str(t, MVTP_TOX_PREPUNC); }
const char *MVTP_toxtoken_getpstpunc(const MVTP_toxtoken *t) { return Str(t, MVTP_TOX_PSTPUNC); }
const char *MVTP_toxtoken_getpos(const MVTP_toxtoken *t) { return Str(t, MVTP_TOX_POS); }

int MVTP_toxtoken_setfeat(MVTP_toxtoken *t, int i, int flag) {
    if (!t || i < 0 || i >= 8) return 0;
    // Any non-zero flag is stored as the same byte, the only one MVTP_toxtoken_getfeat takes as
    // set.
    t->features[i] = flag ? kSet : 0;
    return 1;
}

int MVTP_toxtoken_getfeat(const MVTP_toxtoken *t, int i) {
    return t && i >= 0 && i < 8 && t->features[i] == kSet ? 1 : 0;
}

int MVTP_toxtoken_set_norm(MVTP_toxtoken *t, const char *text, int len) {
    return t && text ? MVTP_dystr_replace(t->norm, text, Len(text, len)) : 0;
}
const char *MVTP_toxtoken_getnorm(const MVTP_toxtoken *t) { return t ? MVTP_dystr_cstr(t->norm) : nullptr; }
int MVTP_toxtoken_norm_truncate(MVTP_toxtoken *t, int len) { return t ? MVTP_dystr_truncate(t->norm, len) : 0; }

// The parent changes only once the tag is in the list, so a failed add leaves the tag as it was. A
// tag that sits in another token's list is not taken out of it; the caller does that first, as
// MVTP_toxtoken_split does.
int MVTP_toxtoken_addtag(MVTP_toxtoken *t, MVTP_toxtag *tag) {
    if (!t || !tag || !MVTP_voidparray_add(t->tags, tag)) return 0;
    tag->parent = t;
    return 1;
}

// A tag at the front is the last one a lookup by name reaches, so it does not hide a later tag of
// the same name.
int MVTP_toxtoken_addtag_front(MVTP_toxtoken *t, MVTP_toxtag *tag) {
    if (!t || !tag || !MVTP_voidparray_insert_item(t->tags, tag, 0)) return 0;
    tag->parent = t;
    return 1;
}

int MVTP_toxtoken_notags(const MVTP_toxtoken *t) { return t ? MVTP_voidparray_sz(t->tags) : 0; }

MVTP_toxtag *MVTP_toxtoken_tagidx(const MVTP_toxtoken *t, int i) {
    return t && i >= 0 && i < MVTP_voidparray_sz(t->tags) ? Tag(t, i) : nullptr;
}

int MVTP_toxtoken_move_tag(MVTP_toxtoken *t, MVTP_toxtag *tag, int i) {
    if (!t || !tag) return 0;
    for (int k = 0; k < MVTP_voidparray_sz(t->tags); ++k) {
        if (Tag(t, k) != tag) continue;
        MVTP_voidparray_remove_item(t->tags, k);
        break;
    }
    // The target index counts after the removal: in A, B, C, moving A to 1 gives B, A, C, and
    // moving it to 2 finds i equal to the remaining size and appends, giving B, C, A. A negative
    // index appends too.
    int n = MVTP_voidparray_sz(t->tags);
    return i < 0 || i >= n ? MVTP_voidparray_add(t->tags, tag) : MVTP_voidparray_insert_item(t->tags, tag, i);
}

// Walks backwards so that a removal does not shift tags still to be visited. Each match is cleared
// before it leaves the list, so name must not point into one of those tags. Returns how many were
// removed.
int MVTP_toxtoken_removetag(MVTP_toxtoken *t, const char *name) {
    if (!t || !name) return 0;
    int removed = 0;
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i) {
        if (!Named(Tag(t, i), name)) continue;
        MVTP_toxtag_clear(Tag(t, i));
        MVTP_voidparray_remove_item(t->tags, i);
        ++removed;
    }
    return removed;
}

int MVTP_toxtoken_replacetag(MVTP_toxtoken *t, MVTP_toxtag *tag) {
    if (!t || !tag) return 0;
    // Removing clears the tags, so the name is copied first (the new tag may be one of them).
    MVTP_dystr *name = MVTP_dystr_new(MVTP_toxtag_name(tag), -1);
    if (!name) return 0;
    // Takes the new tag itself out without clearing it; otherwise the removal by name below would
    // wipe it before it is added again at the end.
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i) {
        if (Tag(t, i) == tag) MVTP_voidparray_remove_item(t->tags, i);
    }
    MVTP_toxtoken_removetag(t, MVTP_dystr_cstr(name));
    MVTP_dystr_delete(name);
    return MVTP_toxtoken_addtag(t, tag);
}

MVTP_toxtag *MVTP_toxtoken_gettag(const MVTP_toxtoken *t, const char *name) {
    if (!t) return nullptr;
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i)
        if (Named(Tag(t, i), name)) return Tag(t, i);
    return nullptr;
}

const char *MVTP_toxtoken_tagval(const MVTP_toxtoken *t, const char *name, const char *attribute) {
    if (!t || (!name && !attribute)) return nullptr;
    // With no attribute this is a yes or no question, answered with the caller's own name pointer
    // or null.
    if (!attribute) return MVTP_toxtoken_gettag(t, name) ? name : nullptr;
    // Goes on past tags that lack the attribute: if the last lex has no spron but an earlier one
    // does, the earlier value is returned. MVTP_toxtoken_issilent looks at the last lex alone.
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i) {
        const char *v = Named(Tag(t, i), name) ? MVTP_toxtag_val(Tag(t, i), attribute) : nullptr;
        if (v) return v;
    }
    return nullptr;
}

// With an attribute, it must be present and, if value is given, equal to it. With only a value,
// any attribute holding it will do. With neither, the name decides.
MVTP_toxtag *MVTP_toxtoken_gettag_attrib(const MVTP_toxtoken *t, const char *name, const char *attribute,
                                         const char *value) {
    if (!t) return nullptr;
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i) {
        MVTP_toxtag *tag = Tag(t, i);
        if (!Named(tag, name)) continue;
        if (attribute) {
            const char *v = MVTP_toxtag_val(tag, attribute);
            if (v && (!value || std::strcmp(v, value) == 0)) return tag;
        } else if (value) {
            for (int a = 0; a < MVTP_toxtag_no_attribs(tag) / 2; ++a)
                if (std::strcmp(MVTP_toxtag_attrib_val(tag, a), value) == 0) return tag;
        } else {
            return tag;
        }
    }
    return nullptr;
}

// The pattern's attributes must all be present with equal values; extra attributes on the tag do
// not matter and the kind is not compared. A pattern without attributes matches on name alone.
MVTP_toxtag *MVTP_toxtoken_gettag_match(const MVTP_toxtoken *t, const MVTP_toxtag *pattern) {
    if (!t || !pattern) return nullptr;
    for (int i = MVTP_voidparray_sz(t->tags) - 1; i >= 0; --i) {
        MVTP_toxtag *tag = Tag(t, i);
        if (!Named(tag, MVTP_toxtag_name(pattern))) continue;
        bool all = true;
        for (int a = 0; all && a < MVTP_toxtag_no_attribs(pattern) / 2; ++a) {
            const char *v = MVTP_toxtag_val(tag, MVTP_toxtag_attrib_name(pattern, a));
            all = v && std::strcmp(v, MVTP_toxtag_attrib_val(pattern, a)) == 0;
        }
        if (all) return tag;
    }
    return nullptr;
}

// Fills the gap in every tag of that name and leaves existing values alone. The result is 1 even
// if no tag matched.
int MVTP_toxtoken_setdefault_tagval(MVTP_toxtoken *t, const char *name, const char *attribute, const char *value) {
    if (!t || !name || !attribute || !value) return 0;
    for (int i = 0; i < MVTP_voidparray_sz(t->tags); ++i)
        if (Named(Tag(t, i), name) && !MVTP_toxtag_val(Tag(t, i), attribute))
            MVTP_toxtag_add_attrib(Tag(t, i), attribute, -1, value, -1);
    return 1;
}

// Swaps the list only: old tags are not cleared and the parents of the new ones are not set. The
// array passed in must not be the token's own, which is emptied first.
int MVTP_toxtoken_replace_tags(MVTP_toxtoken *t, const MVTP_array *tags) {
    if (!t) return 0;
    MVTP_voidparray_clear(t->tags);
    for (int i = 0; tags && i < MVTP_voidparray_sz(tags); ++i)
        if (MVTP_voidparray_idx(tags, i)) MVTP_voidparray_add(t->tags, MVTP_voidparray_idx(tags, i));
    return 1;
}

int MVTP_toxtoken_getcharpos(const MVTP_toxtoken *t, int *a, int *b, int *c, int *d) {
    int *out[4] = {a, b, c, d};
    int v[4] = {-1, -1, -1, -1};
    const char *p = MVTP_toxtoken_tagval(t, "mark", "name");
    bool ok = p != nullptr;
    for (int i = 0; ok && i < 4; ++i) {
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        // The first three numbers must end in '_' and the fourth at the end of the text:
        // "12_15_0_3" gives 12, 15, 0 and 3, while "12_15_3" fails at its third number. The range
        // test matters where long is wider than int.
        ok = end != p && *end == (i < 3 ? '_' : '\0') && n >= -2147483647L && n <= 2147483647L;
        v[i] = static_cast<int>(n);
        p = end + (i < 3);
    }
    // All or nothing: one bad part sets every output to -1, and null outputs are skipped.
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = ok ? v[i] : -1;
    return ok ? 1 : 0;
}

// Silent covers three cases: no lex tag, no spron on it, or an empty spron. A missing tag needs no
// test, as MVTP_toxtag_val returns null for it.
int MVTP_toxtoken_issilent(const MVTP_toxtoken *t) {
    const char *spron = MVTP_toxtag_val(MVTP_toxtoken_gettag(t, "lex"), "spron");
    return !spron || !*spron ? 1 : 0;
}

int MVTP_toxtoken_nsyl(const MVTP_toxtoken *t) {
    const char *spron = MVTP_toxtag_val(MVTP_toxtoken_gettag(t, "lex"), "spron");
    int n = 0;
    // Counts the bars: "a|b|" gives 2, and a pronunciation without bars, or none at all, gives 1.
    for (const char *p = spron; p && *p; ++p) n += *p == '|';
    return n > 0 ? n : 1;
}

// The new token becomes the later half: it takes over the trailing punctuation, flags 0 and 1 and
// the closed tags, and shares the parent. Its text is left to the caller, as is putting it into a
// stream.
MVTP_toxtoken *MVTP_toxtoken_split(MVTP_toxpool *pool, MVTP_toxtoken *t) {
    if (!pool || !t) return nullptr;
    MVTP_toxtoken *n = MVTP_toxpool_token(pool);
    if (!n) return nullptr;
    n->parent = t->parent;
    MVTP_toxtoken_setpstpunc(n, MVTP_toxtoken_getpstpunc(t), -1);
    MVTP_toxtoken_setpstpunc(t, "", 0);
    for (int f = 0; f < 2; ++f) {
        n->features[f] = t->features[f];
        t->features[f] = 0;
    }
    n->data = nullptr;
    for (int i = 0; i < MVTP_voidparray_sz(t->tags);) {
        MVTP_toxtag *tag = Tag(t, i);
        if (tag->kind == MVTP_TAG_CLOSED) {
            MVTP_voidparray_remove_item(t->tags, i);
            MVTP_toxtoken_addtag(n, tag);
            // No step forward here: the removal has moved the next tag to index i.
            continue;
        }
        // Divides a span between the halves: start becomes start and mid, startend becomes start
        // and end, end becomes mid and end, and mid stays mid in both. The copy's kind is worked
        // out before the original's is changed below.
        int copy_kind = tag->kind == MVTP_TAG_START ? MVTP_TAG_MID
                        : tag->kind == MVTP_TAG_STARTEND ? MVTP_TAG_END
                                                         : tag->kind;
        if (tag->kind == MVTP_TAG_END) tag->kind = MVTP_TAG_MID;
        if (tag->kind == MVTP_TAG_STARTEND) tag->kind = MVTP_TAG_START;
        MVTP_toxtag *copy = MVTP_toxpool_tag(pool);
        if (copy && MVTP_toxtag_copy(tag, copy)) {
            copy->kind = copy_kind;
            // The copy still names t as its parent at this point; adding it sets the new token
            // instead.
            MVTP_toxtoken_addtag(n, copy);
        }
        ++i;
    }
    return n;
}

int MVTP_toxtoken_setmark(MVTP_toxtoken *t, const char *mark, int len) { return SetStr(t, MVTP_TOX_MARK, mark, len); }
const char *MVTP_toxtoken_getmark(const MVTP_toxtoken *t) { return Str(t, MVTP_TOX_MARK); }

// Walks the normalised text one character at a time and builds the result in work, because s
// points into the very string that is replaced at the end.
int MVTP_toxtoken_prenorm(const MVTP_nrules *rules, MVTP_dystr *work, MVTP_toxtoken *t) {
    if (!rules || !work || !t) return 0;
    MVTP_dystr_clear(work);
    const char *s = MVTP_toxtoken_getnorm(t);
    int len = static_cast<int>(std::strlen(s));
    bool upper = false, alpha = false, other = false, replaced = false, capitalised = true;
    for (int i = 0, k = 0; i < len; ++k) {
        int n = MVTP_u8_seqlen(s + i);
        // A malformed or cut-off sequence is taken as a single byte, so the loop still advances
        // and does not read past the end.
        if (n <= 0 || i + n > len) n = 1;
        bool is_alpha = MVTP_nrules_rgx(rules, "alpha", 5, s + i, n, nullptr) > 0;
        const char *text = s + i;
        int tlen = n;
        bool was_replaced = false, was_upper = false;
        // An empty result means there is no replacement. The downcase lookup comes second and sees
        // the replaced text, so a replacement can itself be lowered.
        const char *r = MVTP_nrules_lkp(rules, "convertillegal", 14, text, tlen);
        if (*r) {
            text = r;
            tlen = static_cast<int>(std::strlen(r));
            was_replaced = is_alpha = true;
        }
        const char *d = MVTP_nrules_lkp(rules, "downcase", 8, text, tlen);
        if (*d) {
            text = d;
            tlen = static_cast<int>(std::strlen(d));
            was_upper = true;
        }
        MVTP_dystr_append(work, text, tlen);
        upper |= was_upper;
        alpha |= is_alpha;
        replaced |= was_replaced;
        if (!was_upper && !is_alpha && !was_replaced) other = true;
        // Capitalised means a first character that was downcased, followed only by alphabetic ones
        // that were not: "Paris" can qualify, "PARIS" cannot.
        if (k == 0 ? !was_upper : (was_upper || !is_alpha)) capitalised = false;
        i += n;
    }
    // The loop never ran for empty text, so the initial true has to be taken back.
    if (len == 0) capitalised = false;
    MVTP_toxtoken_set_norm(t, MVTP_dystr_cstr(work), MVTP_dystr_sz(work));
    MVTP_toxtoken_setfeat(t, 2, upper);
    MVTP_toxtoken_setfeat(t, 3, alpha);
    MVTP_toxtoken_setfeat(t, 4, other);
    MVTP_toxtoken_setfeat(t, 5, replaced);
    MVTP_toxtoken_setfeat(t, 6, capitalised);
    return 1;
}

// Writes one line: text, id, normalised text, slot, mark, both punctuations, flags 2 to 6 as T or
// F, pos and the tags. The number buffer serves both id and slot, so the id must be appended
// before the slot is formatted.
int MVTP_toxtoken_print(const MVTP_toxtoken *t, MVTP_dystr *out) {
    if (!t || !out) return 0;
    char num[16];
    std::snprintf(num, sizeof num, "%d", t->id);
    MVTP_dystr_append4(out, MVTP_toxtoken_get(t), -1, " ", 1, num, -1, " {[", 3);
    std::snprintf(num, sizeof num, "%d", t->slot);
    MVTP_dystr_append4(out, MVTP_toxtoken_getnorm(t), -1, "] ", 2, num, -1, " ", 1);
    MVTP_dystr_append4(out, Str(t, MVTP_TOX_MARK), -1, " [", 2, MVTP_toxtoken_getprepunc(t), -1, "][", 2);
    char flags[6] = {0};
    for (int i = 2; i <= 6; ++i) flags[i - 2] = MVTP_toxtoken_getfeat(t, i) ? 'T' : 'F';
    MVTP_dystr_append4(out, MVTP_toxtoken_getpstpunc(t), -1, "][", 2, flags, 5, "]} p", 4);
    MVTP_dystr_append2(out, MVTP_toxtoken_getpos(t), -1, " ", 1);
    for (int i = 0; i < MVTP_voidparray_sz(t->tags); ++i) {
        if (i > 0) MVTP_dystr_append(out, ",", 1);
        MVTP_toxtag_print(Tag(t, i), out);
    }
    return MVTP_dystr_append(out, "\n", 1);
}

int MVTP_toxtoken_printf(const MVTP_toxtoken *t) {
    MVTP_dystr *d = MVTP_dystr_new("", 0);
    int ok = d && MVTP_toxtoken_print(t, d);
    if (ok) std::fputs(MVTP_dystr_cstr(d), stdout);
    if (d) MVTP_dystr_delete(d);
    return ok;
}
