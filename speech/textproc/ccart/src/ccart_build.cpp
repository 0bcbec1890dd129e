// Building compact trees: from their text description (two passes: collect the tables and
// widths, then write the nodes) with the per-letter stress scores, and from a general tree
// set. A description whose counts or node order do not hold is refused rather than built
// into nodes that sit where another tree's should.
#include <mvtp/ccart.h>

#include "ccart_layout.h"

#include <mvtp/strutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The weight a score walk starts with, and the score of every letter when the stress tree has a
// single leaf.
constexpr int kFullScore = 100000;
constexpr int kWalkBudget = 1 << 20;  // nodes a score walk may visit: more means loops

// Distinct strings in first-appearance order, numbered from 1.
struct Table {
    MVTP_dict *index = MVTP_dict_new_empty(64);
    MVTP_array *strings = MVTP_strarray_new();
    ~Table() {
        if (index) MVTP_dict_delete(index);
        if (strings) MVTP_strarray_delete(strings);
    }
    // A string already seen returns its existing number, so the second build pass calls this again
    // just to look numbers up. New strings go into both containers, which keeps number n at array
    // position n - 1; callers store the result minus one.
    int Add(const std::string &s) {
        int len = static_cast<int>(s.size());
        int k = MVTP_dict_lookup_word(index, s.c_str(), len);
        if (k > 0) return k;
        MVTP_strarray_add(strings, s.c_str(), len);
        return MVTP_dict_add_entry(index, s.c_str(), len);
    }
    int Size() const { return MVTP_dict_size(index); }
    // Hands ownership to the caller and clears the member so the destructor skips it. Take only
    // after the last Add; on an early return nothing has been taken and the destructor frees both.
    MVTP_array *TakeStrings() {
        MVTP_array *a = strings;
        strings = nullptr;
        return a;
    }
    MVTP_dict *TakeIndex() {
        MVTP_dict *d = index;
        index = nullptr;
        return d;
    }
};

// Appends at p with no bounds test, so the counts given to Allocate have to cover every node
// written.
struct Writer {
    MVTP_ccart *c;
    char *p;
    void Leaf(uint32_t k) { p = MVTP_write_bytes(p, k, c->lwidth); }
    // ReadInner and SwapTree step through the fields in this same order.
    void Inner(uint32_t q, uint32_t v, uint32_t yes, uint32_t no) {
        p = MVTP_write_bytes(p, q, c->qwidth);
        p = MVTP_write_bytes(p, v, c->vwidth);
        p = MVTP_write_bytes(p, yes, c->ywidth);
        p = MVTP_write_bytes(p, no, c->nwidth);
    }
};

// The widths, ntrees and scores must be set beforehand, as all enter the size. One tree with three
// 1-byte leaves and two 4-byte inner nodes takes 3 + 8 = 11 bytes, or 15 with its score. On
// failure the caller deletes c, which frees whichever block was obtained.
bool Allocate(MVTP_ccart *c, int leaves, int inner) {
    c->innersize = c->qwidth + c->vwidth + c->ywidth + c->nwidth;
    c->datalen = leaves * c->lwidth + inner * c->innersize + (c->scores ? 4 * c->ntrees : 0);
    c->data = static_cast<unsigned char *>(MVTP_calloc(static_cast<size_t>(c->datalen) + 1, 1));
    c->trees = static_cast<MVTP_ccart_tree *>(MVTP_calloc(static_cast<size_t>(c->ntrees) + 1, sizeof(MVTP_ccart_tree)));
    return c->data && c->trees;
}

// ---- Text description -------------------------------------------------------------------

struct Node {
    std::vector<std::string> f;  // the line's fields
};

struct TextTree {
    std::string letter;
    int nleaves = 0, ninner = 0;  // as the "Letter:" line states them
    std::vector<std::string> leaves;
    std::vector<Node> inner;
};

std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> f;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && MVTP_is_whitespace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !MVTP_is_whitespace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing whitespace leaves i equal to start and would otherwise add an empty field.
        if (i > start) f.push_back(line.substr(start, i - start));
    }
    return f;
}

bool ToInt(const std::string &s, int *v) {
    // With nine digits at most, the largest value, 999999999, fits an int. Signs are refused
    // below, so a parsed number is never negative.
    if (s.empty() || s.size() > 9) return false;
    int n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    *v = n;
    return true;
}

// The trees of a description, or false when its counts or order do not hold.
bool ParseText(const char *text, int *count, std::vector<TextTree> *trees) {
    const char *sep = std::strstr(text, "\r\n") ? "\r\n" : "\n";
    size_t seplen = std::strlen(sep);
    std::string all(text);
    *count = -1;
    // at may equal the size, which yields one last empty line; the step past it ends the loop.
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(sep, at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + seplen;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Fields(line);
        if (f.empty()) continue;
        if (f[0] == "Number_Trees:") {
            if (f.size() < 2 || !ToInt(f[1], count)) return false;
        } else if (f[0] == "Letter:") {
            TextTree t;
            // The letter is field 1 and the counts are fields 3 and 5; fields 2 and 4 are not
            // looked at.
            if (f.size() < 6 || !ToInt(f[3], &t.nleaves) || !ToInt(f[5], &t.ninner)) return false;
            t.letter = f[1];
            trees->push_back(t);
        } else if (f[0] == "T") {
            // Leaves are numbered from 0 and inner nodes follow them, so a leaf line after an
            // inner one is refused.
            if (trees->empty() || f.size() < 2 || !trees->back().inner.empty()) return false;
            trees->back().leaves.push_back(f[1]);
        } else if (f[0] == "N") {
            if (trees->empty() || f.size() < 5) return false;
            trees->back().inner.push_back({f});
        }
    }
    // count starts at -1, so a text without a "Number_Trees:" line fails here even if it holds no
    // trees.
    if (*count != static_cast<int>(trees->size())) return false;
    for (const TextTree &t : *trees) {
        if (static_cast<int>(t.leaves.size()) != t.nleaves || static_cast<int>(t.inner.size()) != t.ninner) return false;
        if (t.nleaves == 0) return false;
        for (const Node &n : t.inner) {
            // Targets number leaves and inner nodes together: with 3 leaves and 2 inner nodes, 0
            // to 4 pass and 5 is refused. Loops between nodes do pass, which is why the walks
            // limit their steps.
            int yes, no;
            if (!ToInt(n.f[3], &yes) || !ToInt(n.f[4], &no) || yes >= t.nleaves + t.ninner || no >= t.nleaves + t.ninner)
                return false;
        }
    }
    return true;
}

// rel receives the signed offset of the letter asked about, negative for letters before the
// current one; the return value is the reach that sets the window width.
int Reach(const std::string &name, int *rel) {
    int back = 0, forward = 0;
    int r = MVTP_lts_feature_reach(name.c_str(), &back, &forward);
    *rel = forward - back;
    return r;
}

// The score of letter j: how strongly the stress tree's paths that ask about the letter
// itself lead to a primary stress.
int64_t ScoreWalk(const MVTP_ccart *c, int st, int node, int64_t d, int flag, uint32_t letter_value, int target,
                  int *budget) {
    const MVTP_ccart_tree &t = c->trees[st];
    int64_t sum = 0;
    int values = MVTP_dict_size(c->values);
    MVTP_ccart_node view;
    // The whole recursion shares one budget, so nodes that point back at each other cannot keep
    // the walk going.
    while (node >= t.nleaves && --*budget > 0) {
        if (!MVTP_ccart_get_record(c, st, node, &view)) return sum;
        int newflag = flag;
        // A position equal to the width is the current letter. A letter that is not among the
        // values has letter_value 0, which wraps to the largest uint32 and matches no value index.
        if (view.position - c->width == 0 && flag == 0)
            newflag = letter_value - 1 == static_cast<uint32_t>(MVTP_dict_lookup_word(c->values, view.value, static_cast<int>(std::strlen(view.value))) - 1) ? 1 : 0;
        sum += ScoreWalk(c, st, view.no, d, flag, letter_value, target, budget);
        node = view.yes;
        flag = newflag;
        d = values > 0 ? d / values : 0;
    }
    if (flag == 1) sum += node == target ? values * d : -values * d;
    return sum;
}

void Scores(MVTP_ccart *c, int st) {
    const MVTP_ccart_tree &s = c->trees[st];
    int target = -1;
    // The target is the first leaf reading "1". Without one, letters score 0 unless the tree is a
    // single leaf.
    for (int k = 0; k < s.nleaves && target < 0; ++k) {
        const char *r = MVTP_ccart_get_record(c, st, k, nullptr);
        if (r && std::strcmp(r, "1") == 0) target = k;
    }
    for (int j = 0; j < c->ntrees; ++j) {
        const char *letter = MVTP_dict_lookup_index(c->letters, j + 1);
        int64_t score = 0;
        if (s.nleaves == 1) {
            score = kFullScore;
        } else if (target >= 0) {
            int value = letter ? MVTP_dict_lookup_word(c->values, letter, static_cast<int>(std::strlen(letter))) : 0;
            int budget = kWalkBudget;
            // The walk starts at the root, the first node after the leaves, and each letter gets a
            // fresh budget.
            score = ScoreWalk(c, st, s.nleaves, kFullScore, 0, static_cast<uint32_t>(value), target, &budget);
        }
        c->scores[j] = static_cast<int32_t>(score);
        std::fprintf(stderr, "ctx: %s, score: %d\n", letter ? letter : "", c->scores[j]);
    }
}

// The node view of node k. An inner node that the general walk reads as a "#" leaf (a
// negative no node) points both ways past the tree, where the compact walk reads "#" too.
bool InnerRecord(const MVTP_ltstree *t, int k, MVTP_ltsnode *rec) {
    bool leaf = MVTP_ltstree_get_record(t, k, rec) < 0;
    if (k < t->nleaves) return false;
    if (leaf) {
        // With 3 leaves and 2 inner nodes both become 5, which the caller counts in maxyes and
        // maxno so that the field widths can hold it.
        rec->yes = rec->no = t->nleaves + t->ninner;
        rec->question = rec->value = "#";
    }
    return true;
}

}  // namespace

// Null means null text, a refused description or a failed allocation; otherwise the caller owns
// the result. The first loop must see every tree before a node is written, because the widths
// depend on the largest numbers in the whole set.
MVTP_ccart *MVTP_deserialise_ccart(const char *text) {
    if (!text) return nullptr;
    int count = 0;
    std::vector<TextTree> trees;
    if (!ParseText(text, &count, &trees)) return nullptr;
    MVTP_ccart *c = ccart_layout::New();
    if (!c) return nullptr;
    Table leaves, values;
    c->letters = MVTP_dict_new_empty(64);
    int nleaves = 0, ninner = 0, maxyes = 0, maxno = 0, width = 0;
    bool stress = false;
    for (const TextTree &t : trees) {
        if (MVTP_dict_lookup_word(c->letters, t.letter.c_str(), static_cast<int>(t.letter.size())) > 0) {
            MVTP_ccart_delete(c);  // a second tree for a letter would never be reached
            return nullptr;
        }
        MVTP_dict_add_entry(c->letters, t.letter.c_str(), static_cast<int>(t.letter.size()));
        // A tree for the letter "0" is the stress tree, and its presence makes the object carry
        // scores.
        stress = stress || t.letter == "0";
        for (const std::string &l : t.leaves) leaves.Add(l);
        nleaves += t.nleaves;
        for (const Node &n : t.inner) {
            int rel;
            int reach = Reach(n.f[1], &rel);
            if (reach > width) width = reach;
            values.Add(n.f[2]);
            int yes = 0, no = 0;
            // ParseText has already accepted both numbers, so these conversions do not fail.
            ToInt(n.f[3], &yes);
            ToInt(n.f[4], &no);
            if (yes > maxyes) maxyes = yes;
            if (no > maxno) maxno = no;
        }
        ninner += t.ninner;
    }
    c->ntrees = count;
    c->width = width;
    // A question stores a window position up to twice the width.
    c->qwidth = MVTP_nobytes(static_cast<uint32_t>(2 * width));
    c->vwidth = MVTP_nobytes(static_cast<uint32_t>(values.Size()));
    c->ywidth = MVTP_nobytes(static_cast<uint32_t>(maxyes));
    c->nwidth = MVTP_nobytes(static_cast<uint32_t>(maxno));
    c->lwidth = MVTP_nobytes(static_cast<uint32_t>(leaves.Size()));
    // scores comes before Allocate, which adds its four bytes per tree only when the array is set.
    if (stress && count > 0) c->scores = static_cast<int32_t *>(MVTP_calloc(static_cast<size_t>(count), sizeof(int32_t)));
    if ((stress && !c->scores) || !Allocate(c, nleaves, ninner)) {
        MVTP_ccart_delete(c);
        return nullptr;
    }
    Writer w{c, reinterpret_cast<char *>(c->data)};
    for (int i = 0; i < count; ++i) {
        const TextTree &t = trees[static_cast<size_t>(i)];
        // Offsets follow the write position, so trees are packed from 0 and the scores can start
        // at NodeBytes.
        c->trees[i] = {static_cast<int32_t>(w.p - reinterpret_cast<char *>(c->data)), t.nleaves, t.ninner};
        for (const std::string &l : t.leaves) w.Leaf(static_cast<uint32_t>(leaves.Add(l) - 1));
        for (const Node &n : t.inner) {
            int rel;
            int yes = 0, no = 0;
            Reach(n.f[1], &rel);
            ToInt(n.f[3], &yes);
            ToInt(n.f[4], &no);
            // Adding the width keeps the stored position from going negative: with a width of 3, a
            // question two letters back is stored as 1 and one on the letter itself as 3.
            w.Inner(static_cast<uint32_t>(width + rel), static_cast<uint32_t>(values.Add(n.f[2]) - 1),
                    static_cast<uint32_t>(yes), static_cast<uint32_t>(no));
        }
    }
    // The tables move into c before Scores runs, since it reads nodes through
    // MVTP_ccart_get_record.
    c->leaves = leaves.TakeStrings();
    c->values = values.TakeIndex();
    // An empty question list tells Position that nodes hold positions rather than question
    // numbers.
    c->questions = MVTP_strarray_new();
    if (stress) {
        // Letters were added in tree order, so the dictionary number minus one is the tree index.
        Scores(c, MVTP_dict_lookup_word(c->letters, "0", 1) - 1);
        ccart_layout::StoreScores(c);
    }
    return c;
}

MVTP_ccart *MVTP_ccart_readtxt(const char *path) {
    char *text = MVTP_file_text(path);
    if (!text) return nullptr;
    MVTP_ccart *t = MVTP_deserialise_ccart(text);
    // ParseText worked on its own copy, so the text can go once the tree is built.
    MVTP_free(text);
    return t;
}

// ---- General tree set -------------------------------------------------------------------

MVTP_ccart *MVTP_ccart_new(const MVTP_lts *s) {
    if (!s) return nullptr;
    MVTP_ccart *c = ccart_layout::New();
    if (!c) return nullptr;
    // Nodes built here store question numbers, with the strings kept in c->questions. scores stays
    // null, so a run uses 0 for each letter's score.
    Table leaves, questions, values;
    int ntrees = MVTP_voidparray_sz(s->trees);
    int nleaves = 0, ninner = 0;
    uint32_t maxyes = 0, maxno = 0;
    MVTP_ltsnode rec;
    c->letters = MVTP_dict_new_empty(64);
    for (int i = 0; i < ntrees; ++i) {
        auto *t = static_cast<const MVTP_ltstree *>(MVTP_voidparray_idx(s->trees, i));
        MVTP_dict_add_entry(c->letters, t->letter, static_cast<int>(std::strlen(t->letter)));
        for (int k = 0; k < t->nleaves + t->ninner; ++k) {
            if (!InnerRecord(t, k, &rec)) {
                leaves.Add(rec.result);
                continue;
            }
            questions.Add(rec.question);
            values.Add(rec.value);
            if (static_cast<uint32_t>(rec.yes) > maxyes) maxyes = static_cast<uint32_t>(rec.yes);
            if (static_cast<uint32_t>(rec.no) > maxno) maxno = static_cast<uint32_t>(rec.no);
        }
        nleaves += t->nleaves;
        ninner += t->ninner;
    }
    c->ntrees = ntrees;
    c->width = s->width;
    c->qwidth = MVTP_nobytes(static_cast<uint32_t>(questions.Size()));
    c->vwidth = MVTP_nobytes(static_cast<uint32_t>(values.Size()));
    c->ywidth = MVTP_nobytes(maxyes);
    c->nwidth = MVTP_nobytes(maxno);
    c->lwidth = MVTP_nobytes(static_cast<uint32_t>(leaves.Size()));
    if (!Allocate(c, nleaves, ninner)) {
        MVTP_ccart_delete(c);
        return nullptr;
    }
    Writer w{c, reinterpret_cast<char *>(c->data)};
    for (int i = 0; i < ntrees; ++i) {
        auto *t = static_cast<const MVTP_ltstree *>(MVTP_voidparray_idx(s->trees, i));
        c->trees[i] = {static_cast<int32_t>(w.p - reinterpret_cast<char *>(c->data)), t->nleaves, t->ninner};
        for (int k = 0; k < t->nleaves + t->ninner; ++k) {
            // The records match those of the first loop, so each Add finds an existing entry and
            // the tables cannot outgrow the chosen widths.
            if (!InnerRecord(t, k, &rec)) {
                w.Leaf(static_cast<uint32_t>(leaves.Add(rec.result) - 1));
            } else {
                w.Inner(static_cast<uint32_t>(questions.Add(rec.question) - 1), static_cast<uint32_t>(values.Add(rec.value) - 1),
                        static_cast<uint32_t>(rec.yes), static_cast<uint32_t>(rec.no));
            }
        }
    }
    c->leaves = leaves.TakeStrings();
    c->questions = questions.TakeStrings();
    c->values = values.TakeIndex();
    return c;
}
