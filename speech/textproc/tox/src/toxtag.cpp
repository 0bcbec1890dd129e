// Tags: a name and attribute pairs in one string array, and the kind of markup span.
#include <mvtp/tox.h>

#include <mvtp/io.h>

#include "released.h"

#include <cstdio>
#include <cstring>
#include <string>

// Keeps a tag's text in a single string array: slot 0 holds the tag name, and attribute pair i has
// its name in slot 2i + 1 and its value in slot 2i + 2, so a complete tag has an odd number of
// strings. The setters and lookups depend on that layout. A non-null parent marks a pooled tag as
// in use, so a function that takes the parent away calls NoteRelease, which makes the pool's rings
// look for free objects again. The kind serves as index into the name table below.
const char *const MVTP_TAGTYPE_NAME[6] = {"start", "end", "mid", "startend", "closed", ""};

namespace {

// A negative length means the text ends at its NUL and is measured here.
int Len(const char *s, int len) { return len < 0 ? static_cast<int>(std::strlen(s)) : len; }

}  // namespace

MVTP_toxtag *MVTP_toxtag_new(void) {
    auto *t = static_cast<MVTP_toxtag *>(MVTP_calloc(1, sizeof(MVTP_toxtag)));
    if (!t) return nullptr;
    t->strings = MVTP_strarray_new_custom(8, 64);
    // Slot 0 must exist from the start, because init, clear and set_name replace it and never add
    // it.
    if (!t->strings || !MVTP_strarray_add(t->strings, "", 0)) {
        MVTP_toxtag_delete(t);
        return nullptr;
    }
    return t;
}

void MVTP_toxtag_delete(MVTP_toxtag *t) {
    if (!t) return;
    if (t->strings) MVTP_strarray_delete(t->strings);
    MVTP_free(t);
}

// Empties the tag for reuse without freeing it. A release is counted only if a parent was set, so
// clearing a free tag again counts nothing.
int MVTP_toxtag_clear(MVTP_toxtag *t) {
    if (!t) return 0;
    MVTP_toxtag_clear_attribs(t);
    MVTP_strarray_replace(t->strings, 0, "", 0);
    t->kind = MVTP_TAG_START;
    if (t->parent) mvtp_tox::NoteRelease();
    t->parent = nullptr;
    return 1;
}

int MVTP_toxtag_clear_attribs(MVTP_toxtag *t) {
    if (!t) return 0;
    while (MVTP_strarray_sz(t->strings) > 1) MVTP_strarray_remove_item(t->strings, MVTP_strarray_sz(t->strings) - 1);
    return 1;
}

// The tag is cleared before name is read, so name must not point into t's own strings. Only the
// parent pointer is set; the tag enters the token's list through MVTP_toxtoken_addtag.
int MVTP_toxtag_init(MVTP_toxtag *t, MVTP_toxtoken *parent, const char *name, int len, int kind) {
    if (!t || !name) return 0;
    MVTP_toxtag_clear(t);
    MVTP_strarray_replace(t->strings, 0, name, Len(name, len));
    t->parent = parent;
    t->kind = kind;
    return 1;
}

// The parent is copied as well, so a copy meant for another token needs its parent set afterwards,
// as MVTP_toxtoken_split does through MVTP_toxtoken_addtag.
int MVTP_toxtag_copy(const MVTP_toxtag *src, MVTP_toxtag *dst) {
    if (!src || !dst || src == dst) return src && dst;
    MVTP_strarray_clear(dst->strings);
    for (int i = 0; i < MVTP_strarray_sz(src->strings); ++i)
        MVTP_strarray_add(dst->strings, MVTP_strarray_idx(src->strings, i), -1);
    if (dst->parent && !src->parent) mvtp_tox::NoteRelease();
    dst->parent = src->parent;
    dst->kind = src->kind;
    return 1;
}

const char *MVTP_toxtag_name(const MVTP_toxtag *t) { return t ? MVTP_strarray_idx(t->strings, 0) : nullptr; }

int MVTP_toxtag_set_name(MVTP_toxtag *t, const char *name, int len) {
    return t && name ? MVTP_strarray_replace(t->strings, 0, name, Len(name, len)) : 0;
}

int MVTP_toxtag_settype(MVTP_toxtag *t, int kind) {
    if (!t) return 0;
    t->kind = kind;
    return 1;
}

int MVTP_toxtag_setparent(MVTP_toxtag *t, MVTP_toxtoken *parent) {
    if (!t) return 0;
    if (t->parent && !parent) mvtp_tox::NoteRelease();
    t->parent = parent;
    return 1;
}

int MVTP_toxtag_type(const MVTP_toxtag *t) { return t ? t->kind : 0; }

const char *MVTP_toxtag_typename(int kind) {
    return kind >= 0 && kind <= MVTP_TAG_CLOSED ? MVTP_TAGTYPE_NAME[kind] : MVTP_TAGTYPE_NAME[5];
}

// Counts strings, not pairs: two attributes give 4, so callers halve the result.
int MVTP_toxtag_no_attribs(const MVTP_toxtag *t) { return t ? MVTP_strarray_sz(t->strings) - 1 : 0; }

// Tests the value's slot too, so a name is returned only when its pair is complete: five strings
// allow i = 0 and i = 1.
const char *MVTP_toxtag_attrib_name(const MVTP_toxtag *t, int i) {
    return t && i >= 0 && 2 * i + 2 < MVTP_strarray_sz(t->strings) ? MVTP_strarray_idx(t->strings, 2 * i + 1) : nullptr;
}

const char *MVTP_toxtag_attrib_val(const MVTP_toxtag *t, int i) {
    return t && i >= 0 && 2 * i + 2 < MVTP_strarray_sz(t->strings) ? MVTP_strarray_idx(t->strings, 2 * i + 2) : nullptr;
}

const char *MVTP_toxtag_val(const MVTP_toxtag *t, const char *attribute) {
    if (!t || !attribute) return nullptr;
    for (int i = 1; i + 1 < MVTP_strarray_sz(t->strings); i += 2)
        if (std::strcmp(MVTP_strarray_idx(t->strings, i), attribute) == 0) return MVTP_strarray_idx(t->strings, i + 1);
    return nullptr;
}

int MVTP_toxtag_add_attrib(MVTP_toxtag *t, const char *name, int nlen, const char *val, int vlen) {
    if (!t || !name || !val) return 0;
    if (!MVTP_strarray_add(t->strings, name, Len(name, nlen))) return 0;
    if (!MVTP_strarray_add(t->strings, val, Len(val, vlen))) {
        // Takes the name back out, since a name without its value would shift the pairs added
        // later.
        MVTP_strarray_remove_item(t->strings, MVTP_strarray_sz(t->strings) - 1);
        return 0;
    }
    return 1;
}

// A matching beginning is enough here, so the name "t" on a tag with type before time changes
// type; MVTP_toxtag_val compares whole names.
int MVTP_toxtag_set_attrib(MVTP_toxtag *t, const char *name, int nlen, const char *val, int vlen) {
    if (!t || !name || !val) return 0;
    nlen = Len(name, nlen);
    // The first attribute that begins with the given name takes the value.
    for (int i = 1; i + 1 < MVTP_strarray_sz(t->strings); i += 2)
        if (std::strncmp(MVTP_strarray_idx(t->strings, i), name, static_cast<size_t>(nlen)) == 0)
            return MVTP_strarray_replace(t->strings, i + 1, val, Len(val, vlen));
    return MVTP_toxtag_add_attrib(t, name, nlen, val, vlen);
}

int MVTP_toxtag_set_attrib_int(MVTP_toxtag *t, const char *name, int nlen, int value) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", value);
    return MVTP_toxtag_set_attrib(t, name, nlen, buf, n);
}

int MVTP_toxtag_set_attrib_float(MVTP_toxtag *t, const char *name, int nlen, float value) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value));
    return MVTP_toxtag_set_attrib(t, name, nlen, buf, n < static_cast<int>(sizeof buf) ? n : -1);
}

int MVTP_toxtag_set_attrib_fixedpoint(MVTP_toxtag *t, const char *name, int nlen, int value, int decimals) {
    if (decimals <= 0) return MVTP_toxtag_set_attrib_int(t, name, nlen, value);
    if (decimals > 9) decimals = 9;
    long long s = 1;
    for (int i = 0; i < decimals; ++i) s *= 10;
    // Wider than int, so that negating the smallest int cannot overflow.
    long long v = value;
    bool negative = v < 0;
    if (negative) v = -v;
    long long rem = v % s;
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%s%lld", negative ? "-" : "", v / s);
    std::string text(buf, static_cast<size_t>(n));
    if (rem != 0) {
        text += '.';
        // Restores the leading zeros the remainder has lost: for 50 with 3 decimals s is 1000, 10
        // * 50 is below it and 100 * 50 is not, so one zero is added and the text is "0.050". A
        // zero remainder gets no point at all: 2000 gives "2".
        for (long long p = 10; p < s && p * rem < s; p *= 10) text += '0';
        n = std::snprintf(buf, sizeof buf, "%lld", rem);
        text.append(buf, static_cast<size_t>(n));
    }
    return MVTP_toxtag_set_attrib(t, name, nlen, text.c_str(), static_cast<int>(text.size()));
}

// The time is given in thousandths: 250 is stored as "0.250".
int MVTP_toxtag_newbreak(MVTP_toxtag *t, MVTP_toxtoken *parent, int type, int thousandths) {
    if (!MVTP_toxtag_init(t, parent, "break", 5, MVTP_TAG_CLOSED)) return 0;
    return MVTP_toxtag_set_attrib_int(t, "type", 4, type) &&
           MVTP_toxtag_set_attrib_fixedpoint(t, "time", 4, thousandths, 3);
}

int MVTP_toxtag_print(const MVTP_toxtag *t, MVTP_dystr *out) {
    if (!t || !out) return 0;
    MVTP_dystr_append4(out, MVTP_toxtag_name(t), -1, " ", 1, MVTP_toxtag_typename(t->kind), -1, " {", 2);
    for (int i = 0; i < MVTP_toxtag_no_attribs(t) / 2; ++i) {
        if (i > 0) MVTP_dystr_append(out, ",", 1);
        MVTP_dystr_append4(out, "'", 1, MVTP_toxtag_attrib_name(t, i), -1, "': '", 4, MVTP_toxtag_attrib_val(t, i), -1);
        MVTP_dystr_append(out, "'", 1);
    }
    return MVTP_dystr_append(out, "}", 1);
}
