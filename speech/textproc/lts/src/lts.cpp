// Letter-to-sound sets: the trees of a set by letter, the tree file, the context width
// and the walk that turns a word into phones. The walk allocates nothing beyond the
// growth of its two work strings, and a question that reaches past the padding reads the
// padding character.
#include <mvtp/lts.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kBadLetter = 10;
const char kPad[] = "#";

// i counts from 0, while the letter dictionary numbers trees from 1.
MVTP_ltstree *Tree(const MVTP_lts *s, int i) {
    return static_cast<MVTP_ltstree *>(MVTP_voidparray_idx(s->trees, i));
}

// Byte length of the UTF-8 character at s (0 at the end).
int CharLen(const char *s) {
    if (!*s) return 0;
    int i = 0;
    MVTP_u8_inc(s, &i);
    return i;
}

}  // namespace

// Steps whole UTF-8 characters, never bytes. The padding result points to a constant outside the
// padded word, so callers must not do pointer arithmetic between the two.
const char *MVTP_lts_context_char(const char *begin, const char *from, int k, int *len) {
    const char *p = from;
    if (k < 0) {
        int back = -k;
        while (back > 0 && p > begin) {
            --p;
            // Continuation bytes have the form 10xxxxxx; only a byte that starts a character
            // counts as a step.
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) --back;
        }
        // Steps left over mean the start of the padded word was reached too early.
        if (back > 0) p = nullptr;
    } else {
        for (; k > 0 && *p; --k) p += CharLen(p);
        if (!*p) p = nullptr;
    }
    if (!p) {
        *len = 1;
        return kPad;
    }
    *len = CharLen(p);
    return p;
}

namespace {

const char *WalkTree(const MVTP_ltstree *t, const char *begin, const char *window, int width, int trace) {
    // Inner nodes are numbered after the leaves, so the root of a tree with five leaves is node 5.
    // A tree with a single leaf starts at that leaf.
    int node = t->nleaves == 1 ? 0 : t->nleaves;
    MVTP_ltsnode rec;
    // A path visits each inner node at most once; a longer one is a loop in the tree.
    for (int steps = 0; steps <= t->ninner; ++steps) {
        if (MVTP_ltstree_get_record(t, node, &rec) < 0) {
            if (trace) std::printf("SELECTED: %d %s\n", node, rec.result);
            return rec.result;
        }
        if (std::strcmp(rec.question, "#") == 0) return kPad;
        int back = 0, forward = 0;
        MVTP_lts_feature_reach(rec.question, &back, &forward);
        int len = 0;
        // window lies width characters before the current letter, hence the added width. With
        // width 3, "p.p.name" reaches two back, and 3 - 2 = 1 step from window lands two letters
        // before the current one.
        const char *ch = MVTP_lts_context_char(begin, window, width + forward - back, &len);
        // Compares only as many bytes as the character in the word has.
        bool yes = std::strncmp(rec.value, ch, static_cast<size_t>(len)) == 0;
        node = yes ? rec.yes : rec.no;
        if (trace) std::printf("%s: %d %s %s %s\n", yes ? "YES" : "NO", node, rec.question, rec.value, window);
    }
    // A looping path yields the padding mark, which the walk drops, so the letter produces no
    // phone.
    return kPad;
}

}  // namespace

// word must not lie in either work string, as both are cleared before it is copied.
int MVTP_lts_pad_word(MVTP_dystr *padded, MVTP_dystr *out, const char *word, int width) {
    MVTP_dystr_clear(padded);
    MVTP_dystr_clear(out);
    if (!word) return 0;
    for (int i = 0; i < width; ++i) MVTP_dystr_append(padded, kPad, 1);
    MVTP_dystr_append(padded, word, -1);
    for (int i = 0; i < width; ++i) MVTP_dystr_append(padded, kPad, 1);
    return 1;
}

// "ah0" and "ah1" are twins: the first two bytes agree and r ends in a stress digit. Only r's last
// byte is tested for being one.
bool MVTP_lts_stress_twin(const char *r, const char *prev, size_t n) {
    if (n == 0 || std::memcmp(r, prev, n - 1) != 0) return false;
    char last = r[n - 1];
    return last == '0' || last == '1' || last == '2';
}

MVTP_lts *MVTP_lts_new(void) {
    auto *s = static_cast<MVTP_lts *>(MVTP_calloc(1, sizeof(MVTP_lts)));
    if (!s) return nullptr;
    s->letters = MVTP_dict_new_empty(64);
    s->trees = MVTP_voidparray_new();
    s->padded = MVTP_dystr_new("", 0);
    s->out = MVTP_dystr_new("", 0);
    if (!s->letters || !s->trees || !s->padded || !s->out) {
        MVTP_lts_delete(s);
        return nullptr;
    }
    return s;
}

// Deletes the trees too, since the set owns those added to it. The null tests let it clean up a
// set that MVTP_lts_new could not complete.
void MVTP_lts_delete(MVTP_lts *s) {
    if (!s) return;
    if (s->letters) MVTP_dict_delete(s->letters);
    if (s->trees) {
        for (int i = 0; i < MVTP_voidparray_sz(s->trees); ++i) MVTP_ltstree_delete(Tree(s, i));
        MVTP_voidparray_delete(s->trees);
    }
    MVTP_dystr_delete(s->padded);
    MVTP_dystr_delete(s->out);
    MVTP_free(s);
}

// The set takes ownership of t only on success; after 0 the caller must still delete it.
int MVTP_lts_addtree(MVTP_lts *s, MVTP_ltstree *t) {
    if (!s || !t || !t->letter) return 0;
    int len = static_cast<int>(std::strlen(t->letter));
    // The n-th distinct letter is the n-th tree: a second tree for a letter would shift
    // every later letter onto its neighbour's tree.
    if (MVTP_dict_lookup_word(s->letters, t->letter, len) != 0) return 0;
    // The new dictionary number must equal the tree's coming place: with two trees stored, the
    // next letter must get 3.
    if (MVTP_dict_add_entry(s->letters, t->letter, len) != MVTP_voidparray_sz(s->trees) + 1) return 0;
    return MVTP_voidparray_add(s->trees, t) ? 1 : 0;
}

int MVTP_lts_feature_reach(const char *name, int *back, int *forward) {
    *back = *forward = 0;
    if (!name) return 0;
    int n = static_cast<int>(std::strlen(name));
    // The last four characters are the feature's own name, whose letters must not count as steps:
    // "n.name" reaches one forward. Names under four characters are scanned whole.
    int upto = n < 4 ? n : n - 4;
    for (int i = 0; i < upto; ++i) {
        if (name[i] == 'p') ++*back;
        if (name[i] == 'n') ++*forward;
    }
    return *back + *forward;
}

int MVTP_lts_context_width(const MVTP_lts *s) {
    int width = 0;
    if (!s) return 0;
    for (int i = 1; i < MVTP_voidparray_sz(s->trees); ++i) {
        const MVTP_ltstree *t = Tree(s, i);
        if (t->ninner == 0) continue;
        auto *f = static_cast<const MVTP_ltsfield *>(MVTP_voidparray_idx(t->innerfields, 0));
        // The first inner field is taken as the question field, so its strings are the feature
        // names the trees ask about.
        for (int k = 0; k < MVTP_strarray_sz(f->strings); ++k) {
            int back, forward;
            int reach = MVTP_lts_feature_reach(MVTP_strarray_idx(f->strings, k), &back, &forward);
            if (reach > width) width = reach;
        }
    }
    return width;
}

// On failure the trees read so far stay in s, so the caller has to delete the set.
int MVTP_lts_read_trees(MVTP_lts *s, FILE *file, int swap, int count, long limit) {
    if (!s || !file || count < 0) return 0;
    for (int i = 0; i < count; ++i) {
        int32_t len = 0;
        if ((limit >= 0 && limit < 4) || MVTP_int_read(file, &len, 1, swap) != 1) return 0;
        if (limit >= 0) limit -= 4;
        long left = limit >= 0 ? limit : MVTP_fremaining(file);
        // The length is checked against the bytes left before anything is allocated, so a damaged
        // length cannot ask for a huge block. A negative remainder leaves this bound out.
        if (len <= 0 || (left >= 0 && len > left) || (limit < 0 && left == 0)) return 0;
        // The extra zeroed byte ends the block as a C string.
        auto *block = static_cast<char *>(MVTP_calloc(static_cast<size_t>(len) + 1, 1));
        if (!block) return 0;
        MVTP_ltstree *t = nullptr;
        if (MVTP_fread(block, 1, len, file) == len) t = MVTP_deserialise_ltstree(block, len, swap);
        MVTP_free(block);
        if (!t) return 0;
        if (!MVTP_lts_addtree(s, t)) {
            MVTP_ltstree_delete(t);
            return 0;
        }
        // Each tree uses up its length field and its block: a limit of 100 and a block of 20 leave
        // 76.
        if (limit >= 0) limit -= len;
    }
    return 1;
}

// A negative maxtrees sets no bound on the count.
MVTP_lts *MVTP_lts_load_limit(FILE *file, int swap, long limit, int maxtrees) {
    int32_t count = 0;
    if (!file || (limit >= 0 && limit < 4) || MVTP_int_read(file, &count, 1, swap) != 1 || count < 0 ||
        (maxtrees >= 0 && count > maxtrees))
        return nullptr;
    if (limit >= 0) limit -= 4;
    MVTP_lts *s = MVTP_lts_new();
    if (!s || !MVTP_lts_read_trees(s, file, swap, count, limit)) {
        MVTP_lts_delete(s);
        return nullptr;
    }
    // The width depends on the questions of the loaded trees, so it can only be set once they are
    // all in.
    s->width = MVTP_lts_context_width(s);
    return s;
}

MVTP_lts *MVTP_lts_load(FILE *file, int swap) { return MVTP_lts_load_limit(file, swap, -1, -1); }

MVTP_lts *MVTPPy_lts_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_lts *s = MVTP_lts_load(f, 0);
    std::fclose(f);
    return s;
}

// Moves through the word and its padded copy together, one character at a time, and adds each
// letter's result to out unless it is padding or repeats the previous one.
const char *MVTP_lts_walk(const MVTP_lts *s, const char *word, MVTP_logger *logger, int trace, int stress_twins,
                          MVTP_dystr *padded, MVTP_dystr *out) {
    if (!s || !padded || !out) return "";
    if (!MVTP_lts_pad_word(padded, out, word, s->width)) return MVTP_dystr_cstr(out);
    const char *begin = MVTP_dystr_cstr(padded);
    const char *window = begin;
    // The previous result lies in the output already, so it is kept as a range of it.
    int prev_at = 0, prev_len = 0;
    for (const char *w = word; *w;) {
        int len = CharLen(w);
        int k = MVTP_dict_lookup_word(s->letters, w, len);
        // A letter without a tree adds nothing, but both positions still advance, so later letters
        // keep their right context.
        if (k <= 0 || k > MVTP_voidparray_sz(s->trees)) {
            if (logger) MVTP_logger_set_error(logger, kBadLetter, "Bad LTS starting", w);
        } else {
            const char *r = WalkTree(Tree(s, k - 1), begin, window, s->width, trace);
            const char *prev = MVTP_dystr_cstr(out) + prev_at;
            size_t rlen = std::strlen(r);
            bool fits = rlen == static_cast<size_t>(prev_len);
            bool same = fits && std::memcmp(r, prev, rlen) == 0;
            bool twin = stress_twins && fits && MVTP_lts_stress_twin(r, prev, rlen);
            // A dropped result leaves the remembered one in place: "ah0", "#", "ah0" gives a
            // single "ah0".
            if (std::strcmp(r, kPad) != 0 && !same && !twin) {
                if (MVTP_dystr_sz(out) > 0) MVTP_dystr_append(out, " ", 1);
                prev_at = MVTP_dystr_sz(out);
                prev_len = static_cast<int>(rlen);
                MVTP_dystr_append(out, r, static_cast<int>(rlen));
            }
        }
        w += len;
        window += CharLen(window);
    }
    // Underscores join several phones in one result, so "k_s" ends up as "k s". Replacing them
    // earlier would break the comparison with the previous result, which reads it back from out.
    MVTP_dystr_asciireplace(out, '_', ' ');
    return MVTP_dystr_cstr(out);
}

const char *MVTP_runlts(MVTP_lts *s, const char *word, MVTP_logger *logger, int trace, MVTP_dystr *padded,
                        MVTP_dystr *out) {
    return MVTP_lts_walk(s, word, logger, trace, 1, padded, out);
}
