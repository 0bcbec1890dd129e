// The break tree's rules as data, shared by the tree and its tests: each rule is up to
// eight tests on fields of the break feature record, all of which must hold.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "phrasing.h"

namespace fr {

// Fields of the break feature record that the rules read.
enum BreakField : uint8_t {
    kPrev2 = 0, kPrev1 = 1, kCurr = 2, kNext1 = 3, kNext2 = 4,   // codes of words i-2 .. i+2
    kDist = 7,                                                     // words to the next punctuation
    kSyll = 10, kWords = 11,                                       // since the last phrase break
};

struct BreakTest {
    enum Kind : uint8_t { kNone, In, NotIn, AtMost, AtLeast };
    uint8_t field;
    Kind kind;
    uint64_t value;   // a set of codes 0..63 as bits, or a threshold
};
using enum BreakTest::Kind;

struct BreakRule {
    int8_t tree_class;
    BreakTest tests[8];
};

constexpr int kBreakRuleCount = 60;
extern const BreakRule kBreakRules[kBreakRuleCount];
bool BreakRuleHolds(const BreakRule& rule, const int32_t* record);

}  // namespace fr
