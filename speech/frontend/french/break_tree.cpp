// The French break tree: a generated decision tree over the part-of-speech codes of five
// words and three counts, held as the 60 disjoint rules it is equivalent to (every
// record meets exactly one). Break prediction asks it for every boundary that neither
// punctuation nor an expression list settles.
#include "break_tree.h"

namespace fr {
namespace {

// Packs a list of codes into one 64-bit word, bit c for code c, so that a membership test takes
// one shift instead of a walk through the list. Codes({17, 18}) is 131072 + 262144 = 393216. The
// order of the codes and repeated codes make no difference, since each just sets its bit, and an
// empty list gives 0, a set without members.
constexpr uint64_t Codes(std::initializer_list<int> codes) {
    uint64_t mask = 0;
    // The 1 has to be 64 bits wide before it is shifted: the codes in the rules go up to 33, past
    // the width of a 32-bit int. A code must lie in 0 to 63; a shift outside that range is
    // undefined and is rejected when the mask is computed at compile time.
    for (int c : codes) mask |= uint64_t{1} << c;
    return mask;
}

}  // namespace

// A row is the class it gives, then its tests as field, kind and value; it holds when its tests
// all pass. For In and NotIn the value is a mask from Codes, for AtMost and AtLeast a plain
// number. Rows 1 to 27 give class 1, 28 to 52 class 2, 53 to 60 class 3. Some are halves of one
// case and must be edited together: rows 23 and 46 have the same sets and differ in kSyll, at most
// 2 or at least 3, so moving one bound alone opens a gap or an overlap.
const BreakRule kBreakRules[kBreakRuleCount] = {
    {1, {{kCurr, NotIn, Codes({5, 6, 8, 12, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, NotIn, Codes({2, 9, 13, 14, 17, 18, 19, 20, 21, 22, 24, 27})}}},  // 1
    {1, {{kCurr, NotIn, Codes({3, 4, 5, 6, 15, 16, 17, 18, 21, 24, 25, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({17, 18})}}},  // 2
    {1, {{kCurr, In, Codes({0, 1, 2, 7, 9, 10, 11, 12, 13, 14, 19, 20, 22, 23, 27, 30, 32})},
         {kNext1, In, Codes({13, 20, 24})}}},  // 3
    {1, {{kCurr, In, Codes({0, 1, 2, 7, 9, 10, 11, 13, 14, 19, 20, 22, 23, 27, 30, 32})},
         {kNext1, In, Codes({2, 9, 14, 19, 21, 22, 27})}}},  // 4
    {1, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, NotIn, Codes({1, 2, 3, 4, 9, 12, 13, 14, 15, 18, 19, 20, 23, 24, 27, 33})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})},
         {kSyll, AtMost, 2}}},  // 5
    {1, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({0, 5, 6, 16, 17, 22, 26, 28, 29, 30, 32})},
         {kNext2, In, Codes({8, 12, 18, 21, 23, 25, 26, 31, 33})},
         {kSyll, AtLeast, 3}}},  // 6
    {1, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 12, 13, 14, 18, 19, 23, 27, 33})},
         {kSyll, AtMost, 1}}},  // 7
    {1, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({16, 20, 22, 24, 25, 28, 29, 30})},
         {kNext2, NotIn, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})}}},  // 8
    {1, {{kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, NotIn, Codes({1, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 28, 29, 33})}}},  // 9
    {1, {{kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({1, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 28, 29, 33})},
         {kSyll, AtMost, 1}}},  // 10
    {1, {{kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({5, 6, 12, 23, 25, 26, 28, 29, 30, 31, 33})}}},  // 11
    {1, {{kCurr, In, Codes({12})},
         {kNext1, In, Codes({15})}}},  // 12
    {1, {{kPrev1, In, Codes({0, 1, 3, 4, 5, 8, 9, 11, 13, 16, 31})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({0, 5, 6, 16, 17, 22, 26, 28, 29, 30, 32})},
         {kNext2, In, Codes({3, 6, 16, 28, 29})},
         {kSyll, AtLeast, 3}}},  // 13
    {1, {{kPrev1, NotIn, Codes({2, 3, 8, 13, 19, 20, 27, 31, 33})},
         {kCurr, In, Codes({3, 4, 24, 25})},
         {kNext1, In, Codes({2, 9, 13, 14, 17, 18, 19, 20, 21, 22, 24, 27})}}},  // 14
    {1, {{kPrev1, In, Codes({0, 6, 8, 13, 14, 15, 20, 22, 28, 29})},
         {kCurr, In, Codes({31, 33})},
         {kNext1, In, Codes({15, 20, 24})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})}}},  // 15
    {1, {{kPrev1, In, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 26, 29})},
         {kNext1, In, Codes({0, 5, 6, 7, 8, 10, 11, 15, 17, 21, 26, 31, 32})},
         {kNext2, In, Codes({0, 1, 4, 24})}}},  // 16
    {1, {{kPrev1, In, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({18, 21, 28, 31, 33})},
         {kNext1, In, Codes({0, 5, 6, 7, 8, 10, 11, 15, 17, 21, 26, 31, 32})},
         {kNext2, NotIn, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})}}},  // 17
    {1, {{kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({0, 5, 6, 7, 8, 10, 11, 15, 17, 21, 26, 31, 32})},
         {kNext2, In, Codes({0, 1, 2, 13, 14, 20, 27})}}},  // 18
    {1, {{kPrev1, NotIn, Codes({0, 2, 4, 5, 8, 9, 13, 18, 22, 23, 24, 25, 33})},
         {kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({5, 6, 8, 9, 19, 20, 21, 28, 29, 33})},
         {kSyll, AtLeast, 2}}},  // 19
    {1, {{kPrev1, In, Codes({3, 5, 6, 8, 9, 15, 16, 17, 21, 28, 29})},
         {kCurr, In, Codes({15, 18, 31, 33})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})},
         {kSyll, AtLeast, 3}}},  // 20
    {1, {{kPrev1, In, Codes({9, 12, 14, 17, 23, 24, 27, 31})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({5, 17})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})}}},  // 21
    {1, {{kPrev2, NotIn, Codes({2, 4, 6, 9, 10, 16, 18, 20, 25, 27, 29})},
         {kPrev1, In, Codes({3, 6, 8, 9, 14, 16, 20, 26, 28, 29})},
         {kCurr, In, Codes({21, 28, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, In, Codes({0, 8, 13, 14, 16, 17, 26, 27, 28, 30, 32, 33})},
         {kSyll, AtLeast, 2}}},  // 22
    {1, {{kPrev2, In, Codes({0, 12, 16, 17, 20, 23, 24, 30, 31, 33})},
         {kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({17, 18, 21, 31, 33})},
         {kNext1, In, Codes({0, 6, 7, 8, 10, 11, 15, 21, 26, 31, 32})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})},
         {kSyll, AtMost, 2}}},  // 23
    {1, {{kPrev2, NotIn, Codes({0, 12, 16, 17, 20, 23, 24, 30, 31, 33})},
         {kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({17, 18, 21, 31, 33})},
         {kNext1, In, Codes({0, 6, 7, 8, 10, 11, 15, 21, 26, 31, 32})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})},
         {kDist, AtLeast, 4}}},  // 24
    {1, {{kPrev2, NotIn, Codes({0, 5, 14, 16, 17, 19, 20, 25, 27, 33})},
         {kPrev1, In, Codes({0, 2, 4, 5, 8, 9, 13, 18, 22, 23, 24, 25, 33})},
         {kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({5, 8, 11, 22, 28, 33})},
         {kSyll, AtLeast, 2}}},  // 25
    {1, {{kPrev2, In, Codes({2, 4, 6, 9, 10, 16, 18, 20, 25, 27, 29})},
         {kPrev1, In, Codes({3, 6, 8, 9, 14, 16, 20, 26, 28, 29})},
         {kCurr, In, Codes({21, 28, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, NotIn, Codes({1, 3, 4, 6, 9, 10, 11, 12, 15, 18, 19, 20, 21, 22, 24})},
         {kSyll, AtLeast, 2}}},  // 26
    {1, {{kPrev2, In, Codes({5, 6, 8, 11, 16, 17, 25, 31})},
         {kPrev1, NotIn, Codes({0, 8, 9, 12, 13, 14, 16, 17, 20, 22, 23, 24, 27, 28, 29, 31})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({5, 17})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})}}},  // 27
    {2, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, In, Codes({1, 3, 4, 6, 9, 10, 11, 12, 15, 18, 19, 20, 21, 22, 24})},
         {kSyll, AtLeast, 2}}},  // 28
    {2, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({12, 13, 18, 27, 33})},
         {kDist, AtMost, 4},
         {kSyll, AtLeast, 2},
         {kWords, AtLeast, 5}}},  // 29
    {2, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({12, 13, 18, 27, 33})},
         {kSyll, AtLeast, 2},
         {kWords, AtMost, 4}}},  // 30
    {2, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 26, 29})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, NotIn, Codes({1, 3, 4, 6, 9, 10, 11, 12, 15, 18, 19, 20, 21, 22, 24})},
         {kSyll, AtLeast, 2}}},  // 31
    {2, {{kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({1, 4, 7, 10})},
         {kSyll, AtLeast, 2}}},  // 32
    {2, {{kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({1, 4, 7, 14, 27})}}},  // 33
    {2, {{kPrev1, NotIn, Codes({3, 6, 8, 9, 14, 16, 20, 26, 28, 29})},
         {kCurr, In, Codes({21, 28, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, NotIn, Codes({1, 3, 4, 6, 9, 10, 11, 12, 15, 18, 19, 20, 21, 22, 24})},
         {kSyll, AtLeast, 2}}},  // 34
    {2, {{kPrev1, NotIn, Codes({3, 5, 6, 8, 9, 15, 16, 17, 21, 28, 29})},
         {kCurr, In, Codes({15, 18, 31, 33})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})},
         {kSyll, AtLeast, 3}}},  // 35
    {2, {{kPrev1, In, Codes({0, 2, 4, 5, 8, 9, 13, 18, 22, 23, 24, 25, 33})},
         {kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({6, 9, 19, 20, 21, 29})},
         {kSyll, AtLeast, 2}}},  // 36
    {2, {{kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({5, 6, 15, 16, 26, 28, 29})},
         {kNext1, In, Codes({0, 6, 7, 8, 10, 11, 15, 21, 26, 31, 32})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})}}},  // 37
    {2, {{kPrev1, NotIn, Codes({0, 2, 4, 5, 8, 9, 13, 18, 22, 23, 24, 25, 33})},
         {kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({11, 22})},
         {kSyll, AtLeast, 2}}},  // 38
    {2, {{kPrev1, In, Codes({2, 3, 8, 13, 19, 20, 27, 31, 33})},
         {kCurr, In, Codes({3, 4, 24, 25})},
         {kNext1, In, Codes({2, 9, 13, 14, 17, 18, 19, 20, 21, 22, 24, 27})}}},  // 39
    {2, {{kPrev1, NotIn, Codes({0, 1, 3, 4, 5, 8, 9, 11, 13, 16, 31})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({0, 5, 6, 16, 17, 22, 26, 28, 29, 30, 32})},
         {kNext2, In, Codes({3, 6, 16, 28, 29})},
         {kSyll, AtLeast, 3}}},  // 40
    {2, {{kPrev2, NotIn, Codes({5, 6, 8, 11, 16, 17, 25, 31})},
         {kPrev1, NotIn, Codes({0, 8, 9, 12, 13, 14, 16, 17, 20, 22, 23, 24, 27, 28, 29, 31})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({5, 17})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})}}},  // 41
    {2, {{kPrev2, NotIn, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})},
         {kSyll, AtLeast, 3}}},  // 42
    {2, {{kPrev2, NotIn, Codes({2, 4, 6, 9, 10, 16, 18, 20, 25, 27, 29})},
         {kPrev1, In, Codes({3, 6, 8, 9, 14, 16, 20, 26, 28, 29})},
         {kCurr, In, Codes({21, 28, 31, 33})},
         {kNext1, In, Codes({1, 2, 3, 4, 9, 14, 19, 23})},
         {kNext2, In, Codes({2, 5, 7, 23, 25, 29, 31})},
         {kSyll, AtLeast, 2}}},  // 43
    {2, {{kPrev2, NotIn, Codes({1, 8, 10, 14, 16, 17, 18, 25, 27, 31, 33})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({12, 18, 27, 33})},
         {kNext2, NotIn, Codes({2, 5, 6, 10, 16, 17, 20, 27, 30, 31, 33})},
         {kDist, AtLeast, 5},
         {kSyll, AtLeast, 2},
         {kWords, AtLeast, 5}}},  // 44
    {2, {{kPrev2, In, Codes({0, 5, 14, 16, 17, 19, 20, 25, 27, 33})},
         {kPrev1, In, Codes({0, 2, 4, 5, 8, 9, 13, 18, 22, 23, 24, 25, 33})},
         {kCurr, In, Codes({8, 12})},
         {kNext1, In, Codes({0, 2, 3, 8, 9, 10, 11, 16, 19, 21, 22, 32})},
         {kNext2, In, Codes({5, 8, 11, 22, 28, 33})},
         {kSyll, AtLeast, 2}}},  // 45
    {2, {{kPrev2, In, Codes({0, 12, 16, 17, 20, 23, 24, 30, 31, 33})},
         {kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({17, 18, 21, 31, 33})},
         {kNext1, In, Codes({0, 6, 7, 8, 10, 11, 15, 21, 26, 31, 32})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})},
         {kSyll, AtLeast, 3}}},  // 46
    {2, {{kPrev2, NotIn, Codes({0, 12, 16, 17, 20, 23, 24, 30, 31, 33})},
         {kPrev1, NotIn, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({17, 18, 21, 31, 33})},
         {kNext1, In, Codes({0, 6, 7, 8, 10, 11, 15, 21, 26, 31, 32})},
         {kNext2, In, Codes({4, 5, 7, 9, 10, 11, 15, 17, 19, 22, 24, 30, 32})},
         {kDist, AtMost, 3}}},  // 47
    {2, {{kPrev2, In, Codes({1, 8, 10, 14, 16, 17, 18, 25, 27, 31, 33})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({12, 18, 27, 33})},
         {kDist, AtLeast, 5},
         {kSyll, AtLeast, 2},
         {kWords, AtLeast, 5}}},  // 48
    {2, {{kPrev2, In, Codes({3, 4, 6, 10, 11, 12, 16, 29})},
         {kPrev1, In, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 26, 29})},
         {kNext1, In, Codes({0, 5, 6, 7, 8, 10, 11, 15, 17, 21, 26, 31, 32})},
         {kNext2, In, Codes({2, 5, 7, 9, 10, 11, 13, 14, 15, 17, 19, 20, 22, 27, 30, 32})}}},  // 49
    {2, {{kPrev2, In, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})},
         {kDist, AtMost, 3},
         {kSyll, AtLeast, 3}}},  // 50
    {2, {{kPrev2, In, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kPrev1, NotIn, Codes({1, 2, 4, 8, 11, 25, 33})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 18, 23, 25, 31, 33})},
         {kDist, AtLeast, 4},
         {kSyll, AtLeast, 3}}},  // 51
    {2, {{kPrev2, In, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kPrev1, In, Codes({6, 7, 12, 14, 24})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({16, 21, 26, 28, 29})},
         {kDist, AtLeast, 4},
         {kSyll, AtLeast, 3}}},  // 52
    {3, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29})},
         {kNext1, In, Codes({15, 20, 24})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})}}},  // 53
    {3, {{kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({13})},
         {kDist, AtLeast, 5},
         {kSyll, AtLeast, 2},
         {kWords, AtLeast, 5}}},  // 54
    {3, {{kCurr, In, Codes({8})},
         {kNext1, In, Codes({13, 15, 20, 24})}}},  // 55
    {3, {{kPrev1, NotIn, Codes({0, 6, 8, 13, 14, 15, 20, 22, 28, 29})},
         {kCurr, In, Codes({31, 33})},
         {kNext1, In, Codes({15, 20, 24})},
         {kNext2, In, Codes({3, 6, 8, 12, 16, 18, 21, 23, 25, 26, 28, 29, 31, 33})}}},  // 56
    {3, {{kPrev2, NotIn, Codes({3, 4, 6, 10, 11, 12, 16, 29})},
         {kPrev1, In, Codes({0, 8, 13, 16, 20, 22, 28, 29})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 26, 29})},
         {kNext1, In, Codes({0, 5, 6, 7, 8, 10, 11, 15, 17, 21, 26, 31, 32})},
         {kNext2, In, Codes({2, 5, 7, 9, 10, 11, 13, 14, 15, 17, 19, 20, 22, 27, 30, 32})}}},  // 57
    {3, {{kPrev2, NotIn, Codes({1, 8, 10, 14, 16, 17, 18, 25, 27, 31, 33})},
         {kCurr, In, Codes({5, 6, 15, 16, 17, 18, 21, 26, 28, 29, 31, 33})},
         {kNext1, In, Codes({12, 18, 27, 33})},
         {kNext2, In, Codes({2, 5, 6, 10, 16, 17, 20, 27, 30, 31, 33})},
         {kDist, AtLeast, 5},
         {kSyll, AtLeast, 2},
         {kWords, AtLeast, 5}}},  // 58
    {3, {{kPrev2, In, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kPrev1, NotIn, Codes({6, 7, 12, 14, 24})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({16, 21, 26, 28, 29})},
         {kDist, AtLeast, 4},
         {kSyll, AtLeast, 3}}},  // 59
    {3, {{kPrev2, In, Codes({4, 5, 6, 9, 10, 11, 19, 20, 21, 22, 28, 31, 33})},
         {kPrev1, In, Codes({1, 2, 4, 8, 11, 25, 33})},
         {kCurr, In, Codes({5, 6, 16, 17, 21, 26, 28, 29})},
         {kNext1, In, Codes({7, 8, 10, 11, 21, 25, 31})},
         {kNext2, In, Codes({3, 6, 8, 12, 18, 23, 25, 31, 33})},
         {kDist, AtLeast, 4},
         {kSyll, AtLeast, 3}}},  // 60
};

// Tells whether the record passes the tests of one rule. The record is indexed by the field
// constants, so whoever fills it must put each value in the slot of its constant. For a current
// code of 7 and a next code of 17, rule 2 holds: 7 is absent from its first set and 17 is in {17,
// 18}. Rule 1 fails on the same record, because its second set excludes 17.
bool BreakRuleHolds(const BreakRule& rule, const int32_t* record) {
    // The tests are joined by "and": the first that fails ends the walk with false. Their order
    // within a rule affects speed alone, because a test reads the record without changing it.
    for (const BreakTest& t : rule.tests) {
        // Rules use from two to seven slots, rule 1 two and rule 44 seven, and the first kNone
        // marks the end. A test placed after an unused slot would be ignored, so a new rule must
        // fill its slots from the front. A rule that starts with kNone would hold for every
        // record.
        if (t.kind == BreakTest::kNone) break;
        const int32_t v = record[t.field];
        // The range check comes first because shifting a 64-bit value by a negative amount or by
        // 64 or more is undefined. Such a v counts as no member, so it fails In and passes NotIn.
        // For v = 17 and the set {17, 18}, 393216 >> 17 is 3, whose lowest bit is 1; for v = 16
        // the shift gives 6, whose lowest bit is 0. The result is worked out for the bound tests
        // too, where t.value is no mask, and is ignored there.
        const bool member = v >= 0 && v < 64 && (t.value >> v & 1) != 0;
        // A case that does not return means that the test passed: break leaves the switch only,
        // and the loop goes on to the next test.
        switch (t.kind) {
        case BreakTest::In: if (!member) return false; break;
        // NotIn is the exact complement of In, also for values outside 0 to 63, which lets two
        // rules split a case without a gap. Rules 14 and 39 share their kCurr and kNext1 sets and
        // want the previous code outside or inside the same set: with current code 3 and next code
        // 2, a previous code of 0 gives class 1 and one of 2 gives class 2.
        case BreakTest::NotIn: if (member) return false; break;
        // The bound sits in the same field as the masks, and the cast makes the comparison signed:
        // v = -1 passes AtMost 2, where an unsigned 64-bit comparison would read it as
        // 18446744073709551615 and fail the test.
        case BreakTest::AtMost: if (v > static_cast<int64_t>(t.value)) return false; break;
        // Both bounds are inclusive, so AtMost 3 and AtLeast 4 meet without gap or overlap. Rules
        // 24 and 47 use this on kDist: with their other tests passed, a value of 3 goes to rule 47
        // and class 2, a value of 4 to rule 24 and class 1.
        case BreakTest::AtLeast: if (v < static_cast<int64_t>(t.value)) return false; break;
        // kNone has left the loop before the switch, so the rules end up in the four cases above.
        // A kind added without a case of its own would land here and count as passed.
        default: break;
        }
    }
    return true;
}

}  // namespace fr

// Finds the rule that the record meets and hands back its class through result: 1, 2 or 3.
// nVen_Predict_BreakIndex_French passes the class to PostProcessBI_French, where 1 leaves a plain
// word boundary, 2 makes a minor break and 3 goes on to the French rules. A current code of 8
// followed by a code of 13, for example, gives class 3 through rule 55, whatever the other fields
// hold.
extern "C" void mk_ipd(const BreakFeatureFrRecord* record, int32_t* result) {
    // The rules are tried one after another, at most 60 per call. As they do not overlap, their
    // order has no effect on the class. If an edit made two of them overlap, the earlier one would
    // win without notice, so a changed set has to be checked against the other rules that share
    // its kCurr codes.
    for (const fr::BreakRule& rule : fr::kBreakRules) {
        // The rule test gets the bare value array, the same one that GetBIFeature_French is given
        // to fill.
        if (fr::BreakRuleHolds(rule, record->value)) {
            *result = rule.tree_class;
            // The class is final once a rule has held; without this return, the assignment after
            // the loop would replace it with 1.
            return;
        }
    }
    *result = 1;   // unreachable for the rules as given: they cover every record
}
