// Running compact trees over a word: the tree walk, the stress choice, the spelling of
// letters without a tree, and the manager lookup that reaches compact trees by name. A
// run allocates nothing beyond the growth of its two work strings.
#include <mvtp/ccart.h>

#include <mvtp/lexmgr.h>
#include <mvtp/strutil.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// A letter without a tree is said as the lexicon's first entry for it.
const char *LexiconFirstEntry(void *lexmgr, const char *letter, void *state, int *pronlen) {
    return MVTP_lexmgr_lookup(static_cast<MVTP_lexmgr *>(lexmgr), letter, nullptr, nullptr,
                              static_cast<MVTP_complkp_lkp *>(state), pronlen);
}

}  // namespace

// A replaceable hook; while it is null, MVTP_runccart has no pronunciation for a letter without a
// tree.
MVTP_ccart_lexicon_fn MVTP_ccart_lexicon_lookup = LexiconFirstEntry;

namespace {

constexpr int kBadLetter = 10;
// The starting value of Stress::best: a score must exceed it to place a primary or be remembered
// as a fallback.
constexpr int kNoScore = -200000;
constexpr int kNearPrimary = 10;  // bytes within which a demoted primary becomes unstressed
const char kPad[] = "#";

int CharLen(const char *s) {
    // Returning 0 at the terminator keeps a caller from stepping past the end.
    if (!*s) return 0;
    int i = 0;
    MVTP_u8_inc(s, &i);
    return i;
}

struct Inner {
    uint32_t question, value, yes, no;
};

Inner ReadInner(const MVTP_ccart *c, const unsigned char *p) {
    auto *b = reinterpret_cast<const char *>(p);
    Inner n;
    n.question = MVTP_read_bytes(b, c->qwidth);
    n.value = MVTP_read_bytes(b += c->qwidth, c->vwidth);
    n.yes = MVTP_read_bytes(b += c->vwidth, c->ywidth);
    n.no = MVTP_read_bytes(b += c->ywidth, c->nwidth);
    return n;
}

// The position an inner node asks, relative to the window start.
int Position(const MVTP_ccart *c, uint32_t question) {
    // Trees built from text store the position itself. Otherwise the question string is resolved:
    // with a width of 3, one asking two letters back gives 3 - 2 + 0 = 1. A number outside the
    // list falls back to the current letter.
    if (MVTP_strarray_sz(c->questions) == 0) return static_cast<int>(question);
    if (question >= static_cast<uint32_t>(MVTP_strarray_sz(c->questions))) return c->width;
    int back = 0, forward = 0;
    MVTP_lts_feature_reach(MVTP_strarray_idx(c->questions, static_cast<int>(question)), &back, &forward);
    return c->width - back + forward;
}

const char *ValueLetter(const MVTP_ccart *c, uint32_t value) {
    // Nodes count values from 0, the dictionary from 1.
    const char *v = MVTP_dict_lookup_index(c->values, static_cast<int>(value) + 1);
    return v ? v : "";
}

const char *Question(const MVTP_ccart *c, uint32_t question) {
    if (question >= static_cast<uint32_t>(MVTP_strarray_sz(c->questions))) return "";
    return MVTP_strarray_idx(c->questions, static_cast<int>(question));
}

// Walks tree index i at the window; "#" for a node or leaf outside the tables, and for a
// path longer than the tree (a loop).
const char *WalkTree(const MVTP_ccart *c, int i, const char *begin, const char *window, int trace) {
    const MVTP_ccart_tree &t = c->trees[i];
    const unsigned char *base = c->data + t.offset;
    // A single-leaf tree answers at once; otherwise the root is the first inner node, numbered
    // just after the leaves.
    uint32_t node = t.nleaves == 1 ? 0 : static_cast<uint32_t>(t.nleaves);
    uint32_t total = static_cast<uint32_t>(t.nleaves) + static_cast<uint32_t>(t.ninner);
    // A path without repeats visits at most ninner inner nodes and one leaf, hence ninner + 1
    // rounds. The test against total also ends the walk at the past-the-tree targets InnerRecord
    // sets.
    for (int steps = 0; steps <= t.ninner && node < total; ++steps) {
        if (node < static_cast<uint32_t>(t.nleaves)) {
            uint32_t k = MVTP_read_bytes(reinterpret_cast<const char *>(base + node * c->lwidth), c->lwidth);
            const char *r = k < static_cast<uint32_t>(MVTP_strarray_sz(c->leaves))
                                ? MVTP_strarray_idx(c->leaves, static_cast<int>(k))
                                : kPad;
            if (trace) std::printf("SELECTED: %u %s\n", node, r);
            return r;
        }
        Inner n = ReadInner(c, base + t.nleaves * c->lwidth + (node - t.nleaves) * c->innersize);
        int len = 0;
        const char *ch = MVTP_lts_context_char(begin, window, Position(c, n.question), &len);
        int number = MVTP_dict_lookup_word(c->values, ch, len);
        // A letter that is not among the values has number 0 and takes the no branch, whatever
        // n.value holds.
        bool yes = static_cast<uint32_t>(number - 1) == n.value && number > 0;
        uint32_t next = yes ? n.yes : n.no;
        if (trace)
            std::printf("%s: %u %u %s %s %s\n", yes ? "YES" : "NO", node, next, Question(c, n.question),
                        ValueLetter(c, n.value), window);
        node = next;
    }
    return kPad;
}

int TreeOf(const MVTP_ccart *c, const char *letter, int len) {
    int k = MVTP_dict_lookup_word(c->letters, letter, len);
    // The dictionary may come from a file and hold more entries than there are trees, so its
    // number is checked before it serves as an index.
    return k >= 1 && k <= c->ntrees ? k - 1 : -1;
}

// Every primary already in the output gives way: unstressed near the new one, secondary
// further away.
void Demote(MVTP_dystr *out, int f) {
    char *s = const_cast<char *>(MVTP_dystr_cstr(out));
    for (int i = 0; i < MVTP_dystr_sz(out); ++i)
        if (s[i] == '1') s[i] = f - i <= kNearPrimary ? '0' : '2';
}

// The stress decision for a result ending in "0"; the digit that replaces that "0".
struct Stress {
    int best = kNoScore;  // e
    int at = -1;          // f
    bool placed = false;

    // len is the output size before the result is appended. The first '1' scoring above kNoScore
    // is placed whatever fallback was recorded; a later one takes over only with a higher score.
    // When c has no scores, sc is 0 throughout and the first primary stays.
    char Decide(char s, int sc, int len, MVTP_dystr *out) {
        if (placed && s != '1') return s;
        if (s == '1' && !placed && sc >= kNoScore + 1) {
            at = len;
            Demote(out, at);
            best = sc;
            placed = true;
            return '1';
        }
        // Until a primary is placed, this only remembers the best-scoring position for the
        // fallback at the end of MVTP_runccart. Afterwards only a '1' gets this far, and it takes
        // the primary over.
        if (sc > best) {
            at = len;
            best = sc;
            if (placed) Demote(out, at);
            return s;
        }
        // A primary that lost is weakened by distance: with at 4, a result at 12 gets '0' and one
        // at 16 gets '2'.
        if (s == '1') return len - at <= kNearPrimary ? '0' : '2';
        return s;
    }
};

}  // namespace

// A leaf returns its result and leaves view untouched; an inner node returns "" and fills view if
// given. Null means a node out of range or a leaf entry outside the table. The strings belong to
// c.
const char *MVTP_ccart_get_record(const MVTP_ccart *c, int tree, int node, MVTP_ccart_node *view) {
    if (!c || tree < 0 || tree >= c->ntrees || node < 0) return nullptr;
    const MVTP_ccart_tree &t = c->trees[tree];
    if (node >= t.nleaves + t.ninner) return nullptr;
    const unsigned char *base = c->data + t.offset;
    if (node < t.nleaves) {
        uint32_t k = MVTP_read_bytes(reinterpret_cast<const char *>(base + node * c->lwidth), c->lwidth);
        return k < static_cast<uint32_t>(MVTP_strarray_sz(c->leaves)) ? MVTP_strarray_idx(c->leaves, static_cast<int>(k))
                                                                       : nullptr;
    }
    Inner n = ReadInner(c, base + t.nleaves * c->lwidth + (node - t.nleaves) * c->innersize);
    if (view) {
        view->question = Question(c, n.question);
        view->position = Position(c, n.question);
        view->value = ValueLetter(c, n.value);
        view->yes = static_cast<int32_t>(n.yes);
        view->no = static_cast<int32_t>(n.no);
    }
    return "";
}

const char *MVTP_runccart(const MVTP_ccart *c, const char *word, MVTP_logger *logger, int trace,
                          MVTP_dystr *padded, MVTP_dystr *out, void *lexmgr, void *state) {
    if (!c || !padded || !out) return "";
    if (!MVTP_lts_pad_word(padded, out, word, c->width)) return MVTP_dystr_cstr(out);
    const char *begin = MVTP_dystr_cstr(padded);
    // window moves one character for each character of the word, so the current letter stays at
    // position c->width within it.
    const char *window = begin;
    int stress_tree = TreeOf(c, "0", 1);
    Stress stress;
    const char *prev = "";  // leaf strings live as long as the trees
    for (const char *w = word; *w;) {
        int len = CharLen(w);
        int tree = TreeOf(c, w, len);
        if (tree < 0) {
            const char *entry = nullptr;
            int pronlen = 0;
            if (lexmgr && MVTP_ccart_lexicon_lookup) {
                // At most seven bytes are copied, so the zeroed last byte ends the string.
                char letter[8] = {0};
                std::memcpy(letter, w, static_cast<size_t>(len < 7 ? len : 7));
                entry = MVTP_ccart_lexicon_lookup(lexmgr, letter, state, &pronlen);
            }
            if (entry && pronlen > 0) {
                if (MVTP_dystr_sz(out) > 0) MVTP_dystr_append(out, " ", 1);
                MVTP_dystr_append(out, entry, pronlen);
            } else if (logger) {
                // The letter adds nothing to the output and the run continues with the next one.
                MVTP_logger_set_error(logger, kBadLetter, "Bad LTS starting", w);
            }
        } else {
            const char *r = WalkTree(c, tree, begin, window, trace);
            if (r[0] == '0') r = kPad;
            size_t rlen = std::strlen(r);
            char digit = 0;
            // Only a result ending in "0" is judged, by walking the stress tree at the same
            // window. The score is that of the letter's own tree.
            if (rlen > 0 && r[rlen - 1] == '0' && stress_tree >= 0) {
                const char *s = WalkTree(c, stress_tree, begin, window, trace);
                int sc = c->scores ? c->scores[tree] : 0;
                digit = stress.Decide(s[0], sc, MVTP_dystr_sz(out), out);
            }
            // A result equal to the last one appended, or its stress twin, is dropped. Silent
            // letters do not update prev, so a repeat across them is dropped too.
            bool same = rlen == std::strlen(prev) && (std::memcmp(r, prev, rlen) == 0 || MVTP_lts_stress_twin(r, prev, rlen));
            if (std::strcmp(r, kPad) != 0 && !same) {
                if (MVTP_dystr_sz(out) > 0) MVTP_dystr_append(out, " ", 1);
                MVTP_dystr_append(out, r, static_cast<int>(rlen));
                // The digit is written into the copy in out, because the leaf string is shared by
                // later words.
                if (digit) const_cast<char *>(MVTP_dystr_cstr(out))[MVTP_dystr_sz(out) - 1] = digit;
                prev = r;
            }
        }
        w += len;
        window += CharLen(window);
    }
    // No primary was chosen, so the first digit at or after the best-scoring position becomes '1'.
    if (!stress.placed && stress.at >= 0) {
        char *s = const_cast<char *>(MVTP_dystr_cstr(out));
        for (int i = stress.at; i < MVTP_dystr_sz(out); ++i)
            if (s[i] >= '0' && s[i] <= '9') {
                s[i] = '1';
                break;
            }
    }
    MVTP_dystr_asciireplace(out, '_', ' ');
    return MVTP_dystr_cstr(out);
}

const char *MVTP_ccart_internal_test(MVTP_ccart *c, const char *word, int trace) {
    if (!c) return nullptr;
    std::printf("WARNING: the trees run without the lexicon, not as the pronounce module runs them\n");
    // The result lives in c->out, so it lasts only until the next run on the same tree object, and
    // such runs must not overlap.
    return MVTP_runccart(c, word, nullptr, trace, c->padded, c->out, nullptr, nullptr);
}

const char *MVTP_ltsmgr_lookup(MVTP_ltsmgr *m, const char *word, const char *ltsname, MVTP_logger *logger,
                               MVTP_dystr *padded, MVTP_dystr *out, void *lexmgr, void *state) {
    // Both strings are cleared before the early returns, so a failed lookup does not show the
    // previous word's result.
    if (padded) MVTP_dystr_clear(padded);
    if (!out) return "";
    MVTP_dystr_clear(out);
    if (!m || !word || MVTP_voidparray_sz(m->entries) == 0) return MVTP_dystr_cstr(out);
    // The first entry is the default when ltsname is null or matches nothing; among equal names
    // the first wins.
    auto *e = static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, 0));
    for (int i = 0; ltsname && i < MVTP_voidparray_sz(m->entries); ++i) {
        auto *x = static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, i));
        if (std::strcmp(x->name, ltsname) == 0) {
            e = x;
            break;
        }
    }
    // type must be 1 before object may be cast to a compact tree; other entries give an empty
    // result.
    if (e->type != 1 || !e->object || !padded) return MVTP_dystr_cstr(out);
    return MVTP_runccart(static_cast<const MVTP_ccart *>(e->object), word, logger, 0, padded, out, lexmgr, state);
}
