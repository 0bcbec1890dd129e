// The second break pass: the weak boundaries of a US sentence for voices 1 and 5 and of
// every UK sentence are revisited by a generated tree over the part-of-speech codes around
// the boundary and a few counts, and the phrase records are rebuilt from the new marks
// for the label builder and the pass to synthesis.
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "english/break_words.h"
#include "english/eng_phrase.h"

extern "C" {
int32_t BreakFeatureUK[TTS_BI_FEATURES];
int32_t BreakFeatureUS2[TTS_BI_FEATURES];
}

using namespace nven::eng::brk;

namespace {

// Places of the tested features in the break feature record.
enum Field : int8_t { kP_2 = 0, kP_1 = 1, kP0 = 2, kP1 = 3, kP2 = 4, kDist = 7, kTSyl = 8, kAcc = 10 };

// A branch leads to a node (its number) or to an answer (A1, A2).
enum : int16_t { A1 = -1, A2 = -2, kNoOther = 0 };

struct TreeArm {
    uint64_t codes;   // part-of-speech codes that take the branch (a code field)
    int32_t lo, hi;   // inclusive range that takes it (a count field)
    int16_t to;       // 0: no branch
};

constexpr TreeArm Codes(std::initializer_list<int> codes, int16_t to) {
    uint64_t set = 0;
    for (int c : codes) set |= uint64_t{1} << c;
    return {set, 0, -1, to};
}
constexpr TreeArm UpTo(int32_t hi, int16_t to) { return {0, INT32_MIN, hi, to}; }
constexpr TreeArm From(int32_t lo, int16_t to) { return {0, lo, INT32_MAX, to}; }
constexpr TreeArm Span(int32_t lo, int32_t hi, int16_t to) { return {0, lo, hi, to}; }

// Branches are tried in order; a count node's ranges cover every value.
struct TreeNode {
    Field field;
    TreeArm arms[8];
    int16_t other;
};

// The UK tree: 1 a plain boundary, 2 a minor break. Node k sits at index k.
constexpr TreeNode kUKTree[] = {
    {},
    /* K1 */ {kP0, {Codes({8, 11, 13, 48, 49, 50}, A1), Codes({9, 14, 15, 26, 27}, 5), Codes({10, 16, 25, 28, 29, 39, 43}, 8), Codes({19, 36}, 14), Codes({20, 34}, 42), Codes({21, 22}, 45), Codes({31, 40}, 46)}, 2},
    /* K2 */ {kP1, {Codes({8, 30, 36, 44, 45, 46, 49}, 3)}, A1},
    /* K3 */ {kP_1, {Codes({13, 28, 29, 34, 35, 36, 39, 41, 43, 44}, A1)}, 4},
    /* K4 */ {kP2, {Codes({0, 8, 13, 24, 25, 34, 35, 38, 49, 50}, A1)}, A2},
    /* K5 */ {kP1, {Codes({8, 13, 30, 34, 36, 43, 44, 45, 46, 48, 49}, 6)}, A1},
    /* K6 */ {kP2, {Codes({0, 8, 9, 10, 12, 14, 15, 16, 17, 19, 22, 24, 26, 27, 29, 31, 34, 35, 45}, A1)}, 7},
    /* K7 */ {kDist, {UpTo(2, A1), From(3, A2)}, kNoOther},
    /* K8 */ {kP1, {Codes({8, 36, 43, 46, 49}, 9), Codes({13, 30, 34, 44, 45, 48}, 10)}, A1},
    /* K9 */ {kP2, {Codes({0, 8, 9, 10, 12, 14, 15, 16, 17, 19, 22, 24, 26, 27, 29, 31, 34, 35, 45}, A1)}, A2},
    /* K10 */ {kP_1, {Codes({13, 18, 26, 31, 35, 36, 41, 42, 44, 46}, A1)}, 11},
    /* K11 */ {kP2, {Codes({0, 8, 9, 10, 12, 14, 15, 16, 17, 19, 22, 24, 26, 27, 29, 31, 34, 35, 45}, A1)}, 12},
    /* K12 */ {kP_2, {Codes({0, 8, 9, 15, 20, 21, 22, 26, 31, 41, 42, 48, 49}, 13)}, A1},
    /* K13 */ {kAcc, {UpTo(1, A1), From(2, A2)}, kNoOther},
    /* K14 */ {kP1, {Codes({8}, 29), Codes({10, 14, 20, 21, 28, 29, 35}, 32), Codes({11, 18, 30, 43, 44, 45, 46, 48, 49}, 35), Codes({12, 15, 19, 22, 25, 26, 27, 31, 34, 50}, A1), Codes({13, 24, 37, 39, 42}, 36)}, 15},
    /* K15 */ {kP_1, {Codes({0, 19, 22, 36, 38, 39, 43, 48, 49}, 16), Codes({8, 15, 16, 24, 31, 34, 50}, 26), Codes({13, 14, 20, 21, 25, 40}, 28)}, 21},
    /* K16 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1), Codes({9, 10, 20, 21, 28, 29, 35, 39, 41, 44, 46}, 19)}, 17},
    /* K17 */ {kP_2, {Codes({9, 13, 14, 15, 18, 19, 24, 25, 29, 31, 34, 37, 38, 39, 40, 42, 50}, A2)}, 18},
    /* K18 */ {kTSyl, {UpTo(11, A2), From(12, A1)}, kNoOther},
    /* K19 */ {kP_2, {Codes({9, 13, 14, 15, 18, 19, 24, 25, 29, 31, 34, 37, 38, 39, 40, 42, 50}, A2)}, 20},
    /* K20 */ {kTSyl, {UpTo(11, A2), From(16, A2), Span(12, 15, A1)}, kNoOther},
    /* K21 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1), Codes({9, 10, 20, 21, 41}, 19), Codes({15, 22, 25, 31, 37, 40, 42, 50}, 17), Codes({28, 29, 35, 39, 44, 46}, 24)}, 22},
    /* K22 */ {kP_2, {Codes({9, 14, 15, 18, 19, 25, 29, 34, 37, 39, 42}, 23), Codes({10, 26, 27, 35}, 18), Codes({13, 24, 31, 38, 40, 50}, A2)}, A1},
    /* K23 */ {kTSyl, {UpTo(11, A1), From(12, A2)}, kNoOther},
    /* K24 */ {kP_2, {Codes({9, 14, 15, 18, 19, 25, 29, 34, 37, 39, 42}, 23), Codes({10, 26, 27, 35}, 20), Codes({13, 24, 31, 38, 40, 50}, A2)}, 25},
    /* K25 */ {kTSyl, {UpTo(15, A1), From(16, A2)}, kNoOther},
    /* K26 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1), Codes({9, 10, 15, 20, 21, 22, 25, 31, 37, 40, 41, 42, 50}, A2)}, 27},
    /* K27 */ {kP_2, {Codes({10, 13, 24, 26, 27, 31, 35, 38, 40, 50}, A2)}, 23},
    /* K28 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1)}, A2},
    /* K29 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1)}, 30},
    /* K30 */ {kP_2, {Codes({9, 10, 13, 14, 15, 19, 20, 21, 22, 24, 25, 26, 29, 40, 42, 46}, 31)}, 23},
    /* K31 */ {kDist, {UpTo(2, 23), From(3, A2)}, kNoOther},
    /* K32 */ {kP_1, {Codes({8, 9, 10, 15, 16, 22, 26, 28, 31, 34, 38, 42, 43, 48, 49}, 34)}, 33},
    /* K33 */ {kP2, {Codes({9, 10, 14, 15, 19, 20, 21, 22, 27, 28, 29, 30, 31, 35, 37, 39, 40, 41, 42, 44, 46, 49}, 25)}, A1},
    /* K34 */ {kP2, {Codes({9, 14, 15, 20, 21, 22, 27, 30, 31, 37, 40, 41, 44}, 25)}, A1},
    /* K35 */ {kP_1, {Codes({0, 13, 14, 19, 20, 21, 22, 25, 36, 38, 39, 40, 43, 48, 49}, 28)}, 26},
    /* K36 */ {kP_1, {Codes({8, 13, 14, 15, 16, 20, 21, 24, 25, 31, 34, 40, 50}, 29)}, 37},
    /* K37 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1), Codes({9, 10, 20, 21, 28, 29, 35, 39, 41, 44, 46}, 40)}, 38},
    /* K38 */ {kP_2, {Codes({9, 13, 14, 15, 19, 24, 25, 29, 40, 42}, 31), Codes({10, 20, 21, 22, 26, 46}, 39), Codes({18, 31, 34, 37, 38, 39, 50}, 23)}, A1},
    /* K39 */ {kDist, {UpTo(2, A1), From(3, 18)}, kNoOther},
    /* K40 */ {kP_2, {Codes({9, 13, 14, 15, 19, 24, 25, 29, 40, 42}, 31), Codes({10, 20, 21, 22, 26, 46}, 41), Codes({18, 31, 34, 37, 38, 39, 50}, 23)}, 25},
    /* K41 */ {kDist, {UpTo(2, 25), From(3, 20)}, kNoOther},
    /* K42 */ {kP1, {Codes({8, 13, 24, 37, 39, 42}, 43), Codes({10, 12, 14, 15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 31, 34, 35, 50}, A1)}, 35},
    /* K43 */ {kP_1, {Codes({0, 14, 19, 20, 21, 22, 25, 27, 31, 34, 35, 37, 42}, 28)}, 44},
    /* K44 */ {kP2, {Codes({0, 8, 12, 26, 36, 43}, A1)}, 23},
    /* K45 */ {kP1, {Codes({8, 13, 24, 37, 39, 42}, 43), Codes({10, 14, 20, 21, 28, 29, 35}, 32), Codes({12, 15, 19, 22, 25, 26, 27, 31, 34, 50}, A1)}, 35},
    /* K46 */ {kP1, {Codes({8}, 29), Codes({10, 12, 14, 15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 31, 34, 35, 50}, A1), Codes({11, 18, 30, 43, 44, 45, 46, 48, 49}, 35), Codes({13, 24, 37, 39, 42}, 36)}, 15},
};

// The US tree: 1 turns a minor break into a plain boundary, 2 keeps it.
constexpr TreeNode kUSTree[] = {
    {},
    /* S1 */ {kP0, {Codes({9, 11, 14, 26, 29, 40}, 4), Codes({19, 20, 21, 22, 25, 28, 36}, 12)}, 2},
    /* S2 */ {kP1, {Codes({8, 36}, 3)}, A1},
    /* S3 */ {kP2, {Codes({0, 8, 9, 14, 15, 19, 20, 22, 37, 39, 40, 49}, A1)}, A2},
    /* S4 */ {kP1, {Codes({8, 36}, 3), Codes({11, 18, 20, 21, 38, 42, 43, 44, 46, 48, 49}, 5)}, A1},
    /* S5 */ {kP_1, {Codes({8, 19, 22, 26, 42, 50}, 9), Codes({9, 10, 20, 35, 36, 37}, 10), Codes({13, 41}, 11)}, 6},
    /* S6 */ {kP2, {Codes({9, 11, 18, 26, 36, 38, 39, 40, 41, 42}, 8)}, 7},
    /* S7 */ {kP_2, {Codes({9, 26, 36, 39, 40, 42, 44}, A2)}, A1},
    /* S8 */ {kAcc, {UpTo(4, A1), From(5, A2)}, kNoOther},
    /* S9 */ {kP2, {Codes({9, 11, 18, 26, 36, 38, 39, 40, 41, 42}, 8)}, A1},
    /* S10 */ {kP2, {Codes({9, 11, 18, 26, 36, 38, 39, 40, 41, 42}, A2)}, 7},
    /* S11 */ {kP2, {Codes({9, 11, 18, 26, 36, 38, 39, 40, 41, 42}, A2)}, A1},
    /* S12 */ {kP1, {Codes({8, 27, 36, 48}, 13), Codes({9, 10, 18, 41}, 30), Codes({11, 13, 15, 24, 28, 29, 38, 39, 42}, 39), Codes({43, 44, 45, 46, 49}, 41)}, A1},
    /* S13 */ {kP_1, {Codes({0, 21}, 14), Codes({9, 13, 18, 25, 30, 36}, 24), Codes({14, 27, 28, 38, 49}, 22), Codes({15, 48}, 25), Codes({19, 20, 22, 39, 41}, 29)}, 19},
    /* S14 */ {kP2, {Codes({0, 21, 22, 35, 46, 50}, 15), Codes({8, 9, 27, 37, 40, 41}, A2), Codes({18, 42, 48}, 18)}, 17},
    /* S15 */ {kDist, {UpTo(3, A1), Span(4, 10, A2), From(11, 16)}, kNoOther},
    /* S16 */ {kAcc, {UpTo(6, A1), From(7, A2)}, kNoOther},
    /* S17 */ {kDist, {UpTo(10, A2), From(11, 16)}, kNoOther},
    /* S18 */ {kDist, {UpTo(3, A1), From(4, A2)}, kNoOther},
    /* S19 */ {kP2, {Codes({9, 13, 18, 27, 31, 36, 37, 39, 42, 48, 50}, 22)}, 20},
    /* S20 */ {kP_2, {Codes({10, 11, 13, 15, 19, 21, 27, 31, 37, 38, 39, 41, 49}, 22)}, 21},
    /* S21 */ {kDist, {UpTo(3, A1), From(4, 16)}, kNoOther},
    /* S22 */ {kDist, {UpTo(3, A1), From(4, 23)}, kNoOther},
    /* S23 */ {kAcc, {UpTo(1, A1), From(2, A2)}, kNoOther},
    /* S24 */ {kP2, {Codes({8, 9, 18, 27, 37, 40, 41, 42, 48}, 18)}, 15},
    /* S25 */ {kP2, {Codes({0, 21, 22, 35, 46}, 20), Codes({9, 13, 27, 31, 36, 37, 39}, 28), Codes({18, 42, 48, 50}, 22)}, 26},
    /* S26 */ {kP_2, {Codes({10, 11, 13, 15, 19, 21, 27, 31, 37, 38, 39, 41, 49}, 28)}, 27},
    /* S27 */ {kDist, {UpTo(3, A2), From(4, 16)}, kNoOther},
    /* S28 */ {kDist, {UpTo(3, A2), From(4, 23)}, kNoOther},
    /* S29 */ {kP2, {Codes({0, 18, 21, 22, 35, 42, 46, 48, 50}, 22)}, 28},
    /* S30 */ {kP_1, {Codes({0, 13, 14, 19, 20, 21, 22, 25, 50}, 31)}, A1},
    /* S31 */ {kP2, {Codes({8, 27, 35, 40}, A1), Codes({9, 13, 14, 16, 19, 42, 48, 50}, 34), Codes({26, 41}, 36)}, 32},
    /* S32 */ {kDist, {UpTo(2, A1), From(3, 33)}, kNoOther},
    /* S33 */ {kAcc, {UpTo(7, A1), From(8, A2)}, kNoOther},
    /* S34 */ {kP_2, {Codes({8, 10, 19, 43, 46}, 32)}, 35},
    /* S35 */ {kDist, {UpTo(2, A1), From(3, A2)}, kNoOther},
    /* S36 */ {kP_2, {Codes({8, 10, 19, 43, 46}, A1)}, 37},
    /* S37 */ {kDist, {UpTo(2, A1), From(3, 38)}, kNoOther},
    /* S38 */ {kAcc, {UpTo(7, A2), From(8, A1)}, kNoOther},
    /* S39 */ {kP_1, {Codes({0, 13, 14, 19, 20, 21, 22, 25, 50}, 40)}, A1},
    /* S40 */ {kP2, {Codes({8, 26, 27, 35, 40, 41}, A1)}, 32},
    /* S41 */ {kP_1, {Codes({0, 21}, 14), Codes({9, 13, 18, 25, 30, 36}, 24), Codes({14, 27, 28, 38, 49}, 22), Codes({15, 48}, 42), Codes({19, 20, 22, 39, 41}, 29)}, 20},
    /* S42 */ {kP2, {Codes({0, 18, 21, 22, 35, 42, 46, 48, 50}, 20)}, 26},
};

int Decide(const TreeNode* tree, int nodes, const int32_t* f) {
    int node = 1;
    for (int steps = 0; steps < nodes; ++steps) {
        const TreeNode& n = tree[node];
        const int32_t value = f[n.field];
        int16_t to = n.other;
        for (const TreeArm& arm : n.arms) {
            if (arm.to == 0) break;
            const bool code = n.field <= kP2;
            if (code ? value >= 0 && value < 64 && (arm.codes >> value & 1) : value >= arm.lo && value <= arm.hi) {
                to = arm.to;
                break;
            }
        }
        if (to < 0) return -to;
        if (to == kNoOther || to >= nodes) return 1;
        node = to;
    }
    return 1;
}

bool Strong(char mark) { return mark == kQuestion || mark == kFinal || mark == kIP; }

int Walk(bool uk) {
    stTTSVar* v = gTI_pVariable;
    const int n = Count(v);
    int32_t syllables = 0, words = 0;
    for (int i = 0; i + 1 < n; ++i) {
        stTTSWord& w = v->astWord[i];
        if (Strong(w.cBreak)) {
            syllables = words = 0;
            continue;
        }
        if (w.cSubClass == 1 || w.cSubClass == 10 || w.cBreak == kApostrophe) {
            w.cBreak = kPlain;
            ++words;
            syllables += w.nSylCount;
            continue;
        }
        int32_t answer = 1;
        if (uk) {
            GetBIFeature_UK(v, v->nSylTotal, &syllables, &words, i, BreakFeatureUK);
            mk_ipd_uk(BreakFeatureUK, &answer);
            w.cBreak = answer == 1 ? kPlain : kMinor;
        } else {
            GetBIFeature_US2(v, v->nSylTotal, &syllables, &words, i, BreakFeatureUS2);
            mk_ipd_us2(BreakFeatureUS2, &answer);
            if (w.cBreak != kPlain && w.cBreak != kMinor) {
                w.cBreak = kIP;
                syllables = words = 0;
            } else if (w.cBreak == kMinor && answer == 1) {
                w.cBreak = kPlain;
            }
        }
    }
    Build_PhraseStructure(v);
    return 1;
}

}  // namespace

extern "C" {

void mk_ipd_uk(const int32_t* features, int32_t* out) {
    *out = Decide(kUKTree, sizeof kUKTree / sizeof kUKTree[0], features);
}
void mk_ipd_us2(const int32_t* features, int32_t* out) {
    *out = Decide(kUSTree, sizeof kUSTree / sizeof kUSTree[0], features);
}

int nVen_Predict_BreakIndex_UK(void) { return Walk(true); }
int nVen_Predict_BreakIndex_US2(void) { return Walk(false); }

}  // extern "C"
