// Prosody trees: the Italian pitch tree on hand-traced vectors of both root branches, and
// for every tree its member-table contract (bytes asked, root question, output range),
// determinism, indifference to bytes it does not ask, and no read past its vector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "speech/prosody_trees.h"
#include "tree_registry.h"

namespace {

// Checks the prosody trees in three ways: exact outputs for one tree, limits that every registered
// tree must keep, and texts the parser must refuse. Members() holds the expected limits and kTrees
// the trees themselves, joined by name. Inputs are written out or come from a seeded generator, so
// a failure repeats on the next run. Calls to the entry points go through Evaluate, which gives
// them a buffer of exactly the vector's size.
struct Member {
    const char* name;
    std::set<int> bytes;  // bytes any question may ask
    int root;             // byte of the root question
    int lo, hi;           // output range
};

// Both ends of a pair are included: {{1, 1}, {3, 8}} gives 1, 3, 4, 5, 6, 7 and 8, and a single
// byte is written with equal ends.
std::set<int> Bytes(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> out;
    for (auto [a, b] : ranges)
        for (int k = a; k <= b; ++k) out.insert(k);
    return out;
}

// Eighteen rows, three trees for each of six language sets. A tree that starts asking another byte
// or writes outside lo..hi fails until its row is changed as well. The vector is static and is not
// altered after construction, so the pointers MemberOf returns stay valid.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"PitCART", Bytes({{1, 10}, {14, 15}, {18, 20}}), 14, 46, 81},
        {"LDurCART", Bytes({{2, 9}, {13, 13}, {16, 16}, {18, 18}}), 7, 17, 127},
        {"RDurCART", Bytes({{1, 9}, {11, 12}, {14, 14}, {16, 18}}), 6, 11, 127},
        {"PitCART_GER", Bytes({{1, 1}, {3, 8}, {10, 10}, {13, 13}, {16, 17}, {19, 20}}), 10, 45, 85},
        {"LDurCART_GER", Bytes({{1, 9}, {14, 14}, {17, 18}}), 2, 9, 101},
        {"RDurCART_GER", Bytes({{0, 9}, {11, 14}, {16, 18}}), 6, 5, 127},
        {"PitCART_ITA", Bytes({{1, 8}, {10, 10}, {19, 20}}), 10, 40, 67},
        {"LDurCART_ITA", Bytes({{1, 9}, {11, 11}, {13, 14}, {16, 16}, {18, 18}}), 7, 13, 123},
        {"RDurCART_ITA", Bytes({{0, 10}, {14, 14}, {16, 16}, {18, 18}}), 6, 6, 127},
        {"PitCART_POR", Bytes({{0, 10}, {14, 15}, {17, 20}}), 14, 48, 91},
        {"LDurCART_POR", Bytes({{0, 11}, {13, 18}}), 7, 5, 127},
        {"RDurCART_POR", Bytes({{0, 9}, {11, 14}, {16, 18}}), 6, 4, 109},
        {"PitCART_BRA", Bytes({{0, 10}, {14, 15}, {17, 20}}), 14, 48, 91},
        {"LDurCART_BRA", Bytes({{0, 11}, {13, 18}}), 7, 5, 127},
        {"RDurCART_BRA", Bytes({{0, 9}, {11, 14}, {16, 18}}), 6, 4, 109},
        {"PitCART_RUS", Bytes({{1, 8}, {10, 10}, {17, 17}, {19, 20}}), 10, 36, 74},
        {"LDurCART_RUS", Bytes({{1, 9}, {16, 16}, {18, 18}}), 2, 13, 101},
        {"RDurCART_RUS", Bytes({{1, 9}, {11, 11}, {14, 14}, {16, 18}}), 6, 5, 90},
    };
    return members;
}

const Member* MemberOf(const std::string& name) {
    for (const Member& m : Members())
        if (name == m.name) return &m;
    return nullptr;  // a constant placeholder
}

// Vectors as the passes build them (bytes 0..127), and some with high bytes.
std::vector<std::vector<int8_t>> Vectors(int size, unsigned seed) {
    // The standard fixes mt19937's sequence, and plain remainders are used instead of a library
    // distribution, so a seed gives the same vectors with every standard library.
    std::mt19937 rng(seed);
    std::vector<std::vector<int8_t>> out;
    for (int n = 0; n < 400; ++n) {
        std::vector<int8_t> v(static_cast<size_t>(size));
        // Of the 400 vectors, the 200 even ones hold 0..44, 100 hold 0..7 to favour questions
        // about small values, and 100 hold any byte. In the last kind a draw of 200 becomes -56,
        // which exercises the negative side of the sets.
        for (int8_t& b : v) b = static_cast<int8_t>(n % 4 == 3 ? rng() % 256 : rng() % (n % 2 ? 8 : 45));
        out.push_back(v);
    }
    return out;
}

int8_t Evaluate(void (*tree)(const int8_t*, int8_t*), const std::vector<int8_t>& v) {
    // Exactly the vector's size on the heap: a read past it is an ASan report.
    std::unique_ptr<int8_t[]> exact(new int8_t[v.size()]);
    std::copy(v.begin(), v.end(), exact.get());
    // No valid tree outputs -1, and it lies below every lo in Members(), so an entry point that
    // failed to write its result would show up in the range check.
    int8_t out = -1;
    tree(exact.get(), &out);
    return out;
}

}  // namespace

TEST(ProsodyTrees, ItalianPitchHandTracedOnBothRootBranches) {
    // path lists the questions met on the way with the byte's value at each, and serves as the
    // failure message; bytes holds what is set in the vector. A path may ask the same byte twice,
    // as the first case does with byte 6.
    struct Case { const char* path; std::vector<std::pair<int, int>> bytes; int out; } cases[] = {
        {"b10 0, b6 0, b19 0, b6 0, b5 0", {}, 42},
        {"... b5 4", {{5, 4}}, 40},
        {"... b6 1, b1 2", {{6, 1}, {1, 2}}, 47},
        {"b6 0, b19 4, b20 0, b6 0, b2 0", {{19, 4}, {2, 0}}, 45},
        {"b6 0, b19 4, b20 6, b5 1, b4 1", {{19, 4}, {20, 6}, {5, 1}, {4, 1}}, 49},
        {"b6 3, b5 0, b19 0, b1 0", {{6, 3}}, 51},
        {"b6 3, b5 0, b19 5, b4 0, b6 27", {{6, 27}, {19, 5}}, 61},
        {"b6 3, b5 8, b19 5", {{6, 3}, {5, 8}, {19, 5}}, 50},
        {"b10 4, b8 0, b19 0, b6 0", {{10, 4}}, 65},
        {"b10 5, b8 0, b19 0, b6 1", {{10, 5}, {6, 1}}, 61},
        {"b10 4, b8 0, b19 0, b6 3", {{10, 4}, {6, 3}}, 57},
        {"b10 4, b8 3, b6 0, b1 5", {{10, 4}, {8, 3}, {1, 5}}, 64},
        {"b10 4, b8 3, b6 11, b3 0", {{10, 4}, {8, 3}, {6, 11}}, 54},
        {"b10 4, b8 3, b6 11, b3 1", {{10, 4}, {8, 3}, {6, 11}, {3, 1}}, 46},
        {"b10 4, b8 0, b19 11, b20 0", {{10, 4}, {19, 11}}, 65},
        {"b10 4, b8 0, b19 11, b20 1, b1 0, b6 1", {{10, 4}, {19, 11}, {20, 1}, {6, 1}}, 62},
        {"b10 4, b8 0, b19 11, b20 1, b1 0, b6 0, b7 7", {{10, 4}, {19, 11}, {20, 1}, {7, 7}}, 52},
        {"b10 -1 (signed)", {{10, -1}}, 42},
        {"b10 -128 (signed), b6 -5", {{10, -128}, {6, -5}}, 42},
    };
    for (const Case& c : cases) {
        // Bytes a case does not list stay 0, so the first case, with an empty list, evaluates a
        // vector of zeros.
        std::vector<int8_t> v(PIT_FEATURES, 0);
        for (auto [byte, value] : c.bytes) v[static_cast<size_t>(byte)] = static_cast<int8_t>(value);
        EXPECT_EQ(Evaluate(PitCART_ITA, v), c.out) << c.path;
    }
}

TEST(ProsodyTrees, EveryTreeKeepsItsContract) {
    ASSERT_EQ(prosody::kTreeCount, 27);
    for (int t = 0; t < prosody::kTreeCount; ++t) {
        const prosody::TreeEntry& e = prosody::kTrees[t];
        const prosody::Tree& tree = e.tree();
        // An assertion that ends the test, because parsing stops at the first error and may leave
        // only part of the nodes to look at.
        ASSERT_TRUE(tree.valid()) << e.name << ": " << tree.error();
        const Member* m = MemberOf(e.name);
        if (m == nullptr) {  // constant placeholders ask nothing
            EXPECT_TRUE(tree.nodes().empty()) << e.name;
            EXPECT_GE(tree.constant(), 0) << e.name;
        } else {
            // The parser appends nodes in line order, so the front node is the first outcome of
            // the root question.
            EXPECT_EQ(tree.nodes().front().byte, m->root) << e.name;
            for (const prosody::TreeNode& n : tree.nodes()) {
                EXPECT_TRUE(m->bytes.count(n.byte)) << e.name << " asks byte " << n.byte;
                // Checks every leaf in the tree, including those that no random vector reaches;
                // inner outcomes hold -1 and are skipped.
                if (n.output >= 0) {
                    EXPECT_GE(n.output, m->lo) << e.name;
                    EXPECT_LE(n.output, m->hi) << e.name;
                }
            }
        }
        for (const std::vector<int8_t>& v : Vectors(e.vectorSize, static_cast<unsigned>(t))) {
            int8_t out = Evaluate(e.evaluate, v);
            EXPECT_EQ(Evaluate(e.evaluate, v), out) << e.name;  // same input, same output
            if (m) {
                EXPECT_GE(out, m->lo) << e.name;
                EXPECT_LE(out, m->hi) << e.name;
            }
            // Bytes the tree does not ask change nothing.
            for (int k = 0; k < e.vectorSize; ++k) {
                // For a tree without a Members row nothing is skipped, so each byte in turn is
                // shown to have no effect.
                if (m && m->bytes.count(k)) continue;
                std::vector<int8_t> w = v;
                // XOR with a nonzero mask always changes the byte: 0 becomes 90 and 5 becomes 95.
                w[static_cast<size_t>(k)] = static_cast<int8_t>(w[static_cast<size_t>(k)] ^ 0x5A);
                EXPECT_EQ(Evaluate(e.evaluate, w), out) << e.name << " byte " << k;
            }
        }
    }
}

TEST(ProsodyTrees, MalformedTreeTextsAreRefused) {
    // Each text breaks one rule. The gap leaves out value 4, the overlap has 3 in both sets, and
    // these two and the unfinished inner outcome are found by CheckCover after parsing. The wrong
    // byte, the mixed siblings and the output of 200 are refused at their own line, and the empty
    // text once no line is left.
    struct Case { const char* why; const char* text; } cases[] = {
        {"gap in the cover", "- byte 1 in {-128..3}: output 5\n- byte 1 in {5..127}: output 6\n"},
        {"overlap", "- byte 1 in {-128..3}: output 5\n- byte 1 in {3..127}: output 6\n"},
        {"byte past the vector", "- byte 21 in {-128..127}: output 5\n"},
        {"siblings on different bytes", "- byte 1 in {-128..0}: output 5\n- byte 2 in {1..127}: output 6\n"},
        {"inner outcome without a question", "- byte 1 in {-128..127}:\n"},
        {"output out of range", "- byte 1 in {-128..127}: output 200\n"},
        {"empty", ""},
    };
    for (Case c : cases) EXPECT_FALSE(prosody::Tree(c.text, PIT_FEATURES).valid()) << c.why;
    // The counterpart of the byte 21 case: 20 is accepted and 21 refused, which pins PIT_FEATURES
    // at 21.
    EXPECT_TRUE(prosody::Tree("- byte 20 in {-128..127}: output 5\n", PIT_FEATURES).valid());
}
