// The break and phrase-rule tables: their text forms, serialised forms and lookups. The
// database builder compiles the texts, the database reads the records, the phrasing
// module looks keys up and merges extra break rules into a loaded table.
#include <mvtp/pbreak.h>

#include <mvtp/dystr.h>
#include <mvtp/strutil.h>

#include "text_file.h"

#include <cstring>
#include <string>

namespace {

// A loaded dictionary is compact and takes no new keys: merging rebuilds it editable with
// the same numbering.
bool MakeEditable(MVTP_dict **d) {
    // A dictionary in mode 1 already takes new keys, so repeated merges into one table rebuild it
    // at most once.
    if (*d && (*d)->mode == 1) return true;
    int n = MVTP_dict_size(*d);
    MVTP_dict *e = MVTP_dict_new_empty(n + 16);
    if (!e) return false;
    for (int k = 1; k <= n; ++k) {
        const char *key = MVTP_dict_lookup_index(*d, k);
        // The arrays beside the dictionary are indexed by key number minus one, so key k has to
        // come back as number k. Any other number abandons the copy, and the caller still holds
        // its old dictionary unchanged.
        if (MVTP_dict_add_entry(e, key, static_cast<int>(std::strlen(key))) != k) {
            MVTP_dict_delete(e);
            return false;
        }
    }
    // The old dictionary goes only after the whole copy succeeded, since its strings are the
    // source of the keys.
    if (*d) MVTP_dict_delete(*d);
    *d = e;
    return true;
}

// The key's number, added at the end of every parallel array when it is new; 0 on failure.
int KeyNumber(MVTP_dict *d, const char *key, int len, std::initializer_list<MVTP_array *> arrays) {
    int k = MVTP_dict_lookup_word(d, key, len);
    if (k > 0) return k;
    k = MVTP_dict_add_entry(d, key, len);
    if (k <= 0) return 0;
    // Zeros fill each array up to k entries, so entry k - 1 exists before a caller replaces it.
    // With three keys stored, a new key gets number 4 and each array grows from 3 entries to 4.
    for (MVTP_array *a : arrays)
        while (MVTP_intarray_sz(a) < k) MVTP_intarray_add(a, 0);
    return k;
}

// Values 0 and 1 are the level and time that lookups use when before is 0, values 2 and 3 those
// for any other before. A key that is already present has its four values overwritten, so the last
// rule for a key wins.
void SetRule(MVTP_pbreak *b, const std::string &key, const int v[4]) {
    int k = KeyNumber(b->dict, key.data(), static_cast<int>(key.size()), {b->t1, b->t0, b->l1, b->l0});
    // A key the dictionary refuses is dropped without a word to the caller.
    if (k <= 0) return;
    MVTP_intarray_replace(b->l0, k - 1, v[0]);
    MVTP_intarray_replace(b->t0, k - 1, v[1]);
    MVTP_intarray_replace(b->l1, k - 1, v[2]);
    MVTP_intarray_replace(b->t1, k - 1, v[3]);
}

// Calls fn(line, length) for each line of a text, without its line end.
template <typename Fn>
void EachLine(const char *text, Fn fn) {
    for (const char *line = text; line && *line;) {
        int len = MVTP_strlen_eol(line, -1);
        int content = len;
        while (content > 0 && line[content - 1] == '\r') --content;
        fn(line, content);
        // The step uses the untrimmed length, so dropped carriage returns are still passed over.
        // The newline is skipped only when there is one; a last line without it stops on the
        // terminator, which ends the loop.
        line += len + (line[len] == '\n' ? 1 : 0);
    }
}

// Key numbers start at 1 and array positions at 0, so key 1 reads entry 0. A failed lookup, number
// 0, gives the value 0, as does a number past the end.
int Value(const MVTP_array *a, int k) { return k > 0 && k <= MVTP_intarray_sz(a) ? MVTP_intarray_idx(a, k - 1) : 0; }

// The dictionary and the int arrays that follow it, each parallel to its keys.
int ReadTable(FILE *file, int swap, MVTP_dict **dict, std::initializer_list<MVTP_array **> arrays) {
    // Returns the bytes read in total, or 0 on failure. What was loaded before a failure stays in
    // the caller's pointers, and the caller has to delete it.
    int total = MVTP_dict_read(file, dict, swap, nullptr);
    if (!total) return 0;
    for (MVTP_array **a : arrays) {
        int n = MVTP_intarray_read(file, a, swap);
        // An array of another length than the dictionary would pair keys with the wrong values or
        // with none, so the whole table is refused.
        if (!n || MVTP_intarray_sz(*a) != MVTP_dict_size(*dict)) return 0;
        total += n;
    }
    return total;
}

}  // namespace

MVTP_pbreak *MVTP_pbreak_new(int size) {
    // Zeroed memory leaves the pointers null, which lets MVTP_pbreak_delete clean up a table that
    // is only partly built.
    auto *b = static_cast<MVTP_pbreak *>(MVTP_calloc(1, sizeof(MVTP_pbreak)));
    if (!b) return nullptr;
    b->dict = MVTP_dict_new_empty(size > 0 ? size : 16);
    b->t1 = MVTP_intarray_new();
    b->t0 = MVTP_intarray_new();
    b->l1 = MVTP_intarray_new();
    b->l0 = MVTP_intarray_new();
    if (!b->dict || !b->t1 || !b->t0 || !b->l1 || !b->l0) {
        MVTP_pbreak_delete(b);
        return nullptr;
    }
    return b;
}

void MVTP_pbreak_delete(MVTP_pbreak *b) {
    if (!b) return;
    if (b->dict) MVTP_dict_delete(b->dict);
    for (MVTP_array *a : {b->t1, b->t0, b->l1, b->l0})
        if (a) MVTP_intarray_delete(a);
    MVTP_free(b);
}

// Returns 0 only when there is no table or it cannot be made editable; skipped lines and a null
// text still give 1. Keys already in the table take the new values, the others are added.
int MVTP_pbreak_add_rules(MVTP_pbreak *b, const char *text) {
    if (!b || !MakeEditable(&b->dict)) return 0;
    EachLine(text, [b](const char *line, int len) {
        // A rule needs a key and four values, so comments and lines with fewer fields are passed
        // over.
        if (len <= 1 || line[0] == '#' || MVTP_no_strings(line, len) < 5) return;
        int klen = 0, flen = 0;
        const char *key = MVTP_strfield(line, len, 0, &klen);
        int v[4];
        for (int i = 0; i < 4; ++i) {
            const char *f = MVTP_strfield(line, len, i + 1, &flen);
            // Columns 1 and 3 are levels, read as integers; columns 2 and 4 are times, read by
            // MVTP_atoifp. From "comma 2 0.3 1 0.1" the levels are 2 for before = 0 and 1
            // otherwise.
            v[i] = i % 2 == 0 ? MVTP_atoi(f, flen) : MVTP_atoifp(f, flen, 3);
        }
        std::string k(key, static_cast<size_t>(klen));
        SetRule(b, k, v);
        // A line break cannot stand as a key inside a line of text, so two names stand in for it.
        // The rule is stored under the name as well as under the real characters, which is what a
        // lookup with raw text finds.
        if (k == "newline") SetRule(b, "\n", v);
        if (k == "newlineX2") SetRule(b, "\n\n", v);
    });
    return 1;
}

MVTP_pbreak *MVTP_deserialise_pbreak(const char *text) {
    if (!text) return nullptr;
    MVTP_pbreak *b = MVTP_pbreak_new(64);
    if (b) MVTP_pbreak_add_rules(b, text);
    return b;
}

MVTP_pbreak *MVTP_pbreak_readtxt(const char *path) {
    return mvtp_tagdata::FromTextFile(path, MVTP_deserialise_pbreak);
}

MVTP_pbreak *MVTP_pbreak_load_sz(FILE *file, int swap, int *bytes_read) {
    if (bytes_read) *bytes_read = 0;
    auto *b = static_cast<MVTP_pbreak *>(MVTP_calloc(1, sizeof(MVTP_pbreak)));
    if (!b) return nullptr;
    // The order t1, t0, l1, l0 has to match MVTP_pbreak_write. All four arrays have the same
    // length, so the length check in ReadTable would not notice two of them exchanged.
    int n = ReadTable(file, swap, &b->dict, {&b->t1, &b->t0, &b->l1, &b->l0});
    if (!n) {
        MVTP_pbreak_delete(b);
        return nullptr;
    }
    if (bytes_read) *bytes_read = n;
    return b;
}

MVTP_pbreak *MVTP_pbreak_load(FILE *file, int swap) { return MVTP_pbreak_load_sz(file, swap, nullptr); }

int MVTP_pbreak_write_sz(const MVTP_pbreak *b) {
    // Without a table, or when the dictionary reports no size, the result is 0, which
    // MVTP_pbreak_write takes as a refusal.
    int d = b ? MVTP_dict_write_sz(b->dict) : 0;
    if (d <= 0) return 0;
    return d + MVTP_intarray_write_sz(b->t1) + MVTP_intarray_write_sz(b->t0) + MVTP_intarray_write_sz(b->l1) +
           MVTP_intarray_write_sz(b->l0);
}

// The buffer must hold MVTP_pbreak_write_sz bytes. Each writer returns the place where the next
// one goes on, and a null from one of them skips the rest and becomes the result.
char *MVTP_pbreak_write(const MVTP_pbreak *b, char *dst, const void *swap) {
    if (!dst || MVTP_pbreak_write_sz(b) <= 0) return nullptr;
    dst = MVTP_dict_write(b->dict, dst, swap);
    for (const MVTP_array *a : {b->t1, b->t0, b->l1, b->l0})
        if (dst) dst = MVTP_intarray_write(a, dst, swap);
    return dst;
}

MVTP_pbreak *MVTPPy_pbreak_load(const char *path) {
    return mvtp_tagdata::LoadFile(path, MVTP_pbreak_load);
}

int MVTPPy_pbreak_write(const MVTP_pbreak *b, MVTP_fixedbuf *out) {
    return mvtp_tagdata::WriteInto(b, out, MVTP_pbreak_write_sz, MVTP_pbreak_write);
}

void MVTP_prules_delete(MVTP_prules *r) {
    if (!r) return;
    if (r->dict) MVTP_dict_delete(r->dict);
    if (r->scores) MVTP_intarray_delete(r->scores);
    MVTP_free(r);
}

MVTP_prules *MVTP_deserialise_prules(const char *text) {
    if (!text) return nullptr;
    auto *r = static_cast<MVTP_prules *>(MVTP_calloc(1, sizeof(MVTP_prules)));
    if (!r) return nullptr;
    r->dict = MVTP_dict_new_empty(64);
    r->scores = MVTP_intarray_new();
    if (!r->dict || !r->scores) {
        MVTP_prules_delete(r);
        return nullptr;
    }
    EachLine(text, [r](const char *line, int len) {
        if (len < 2 || line[0] == '#') return;
        int klen = 0, slen = 0;
        const char *key = MVTP_strfield(line, len, 0, &klen);
        const char *score = MVTP_strfield(line, len, 1, &slen);
        if (!key || !score || (slen == 1 && score + 1 == line + len)) return;
        int k = KeyNumber(r->dict, key, klen, {r->scores});
        // A repeated key keeps its number and takes the later score.
        if (k > 0) MVTP_intarray_replace(r->scores, k - 1, MVTP_atoifp(score, slen, 3));
    });
    return r;
}

MVTP_prules *MVTP_prules_readtxt(const char *path) {
    return mvtp_tagdata::FromTextFile(path, MVTP_deserialise_prules);
}

MVTP_prules *MVTP_prules_load_sz(FILE *file, int swap, int *bytes_read) {
    if (bytes_read) *bytes_read = 0;
    auto *r = static_cast<MVTP_prules *>(MVTP_calloc(1, sizeof(MVTP_prules)));
    if (!r) return nullptr;
    int n = ReadTable(file, swap, &r->dict, {&r->scores});
    if (!n) {
        MVTP_prules_delete(r);
        return nullptr;
    }
    if (bytes_read) *bytes_read = n;
    return r;
}

MVTP_prules *MVTP_prules_load(FILE *file, int swap) { return MVTP_prules_load_sz(file, swap, nullptr); }

int MVTP_prules_write_sz(const MVTP_prules *r) {
    int d = r ? MVTP_dict_write_sz(r->dict) : 0;
    return d <= 0 ? 0 : d + MVTP_intarray_write_sz(r->scores);
}

char *MVTP_prules_write(const MVTP_prules *r, char *dst, const void *swap) {
    if (!dst || MVTP_prules_write_sz(r) <= 0) return nullptr;
    dst = MVTP_dict_write(r->dict, dst, swap);
    return dst ? MVTP_intarray_write(r->scores, dst, swap) : nullptr;
}

MVTP_prules *MVTPPy_prules_load(const char *path) {
    return mvtp_tagdata::LoadFile(path, MVTP_prules_load);
}

int MVTPPy_prules_write(const MVTP_prules *r, MVTP_fixedbuf *out) {
    return mvtp_tagdata::WriteInto(r, out, MVTP_prules_write_sz, MVTP_prules_write);
}

// Raises a level and a time to those of a key's rule and never lowers them. Each is compared by
// itself: level 1 and time 300 meeting a rule of 2 and 200 become 2 and 300. The result tells
// whether the key exists, even when nothing was raised.
int MVTP_prules_get_break(const MVTP_pbreak *b, const char *key, int len, int before, int level_in, int time_in,
                          int *level_out, int *time_out) {
    // The outputs are set before the early returns, so a caller gets its own values back when the
    // key is missing.
    if (level_out) *level_out = level_in;
    if (time_out) *time_out = time_in;
    if (!b || !key) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(key));
    int k = MVTP_dict_lookup_word(b->dict, key, len);
    if (k <= 0) return 0;
    int level = Value(before ? b->l1 : b->l0, k), time = Value(before ? b->t1 : b->t0, k);
    if (level_out && level > *level_out) *level_out = level;
    if (time_out && time > *time_out) *time_out = time;
    return 1;
}

// An unknown key and a stored score of 0 give the same result.
int MVTP_prules_get_prule(const MVTP_prules *r, const char *key) {
    if (!r || !key) return 0;
    return Value(r->scores, MVTP_dict_lookup_word(r->dict, key, static_cast<int>(std::strlen(key))));
}

// Both level and time are read as well as written: the caller sets their starting values, and the
// strongest rule found on either side of the gap remains.
int MVTP_prules_punc_break(const MVTP_pbreak *b, const char *pstpunc, const char *next_prepunc, int *level,
                           int *time) {
    int found = 0;
    auto scan = [&](const char *s, int before) {
        int n = s ? static_cast<int>(std::strlen(s)) : 0;
        // Looks up every run of bytes in the string, so "?!" is tried as "?", "?!" and "!". A
        // string of n bytes costs n(n + 1) / 2 lookups.
        for (int i = 0; i < n; ++i)
            for (int len = 1; i + len <= n; ++len)
                found |= MVTP_prules_get_break(b, s + i, len, before, *level, *time, level, time);
    };
    // Punctuation in front of the next word uses the values for before, punctuation behind the
    // current word the other pair.
    scan(next_prepunc, 1);
    scan(pstpunc, 0);
    return found;
}
