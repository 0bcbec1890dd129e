// The second-pass break trees against their node tables, kept here as text in the form the
// tables are written: along every path, records that reach each node with every value of
// its field (so every branch, "other" included, and every code of every set) must get the
// answer the text gives.
#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_phrase.h"

namespace {

// Each line is a node: its name, the field it tests, then arms of values and a target, which is
// another node or the answer 1 or 2. With P0 9, P+1 8 and P+2 13 the path is K1, K5, K6, K7, where
// DIST 2 answers 1 and DIST 3 answers 2. Several nodes, such as K23, are reached from more than
// one parent.
const char* const kUKTreeText =
    "K1 P0 | 8 11 13 48 49 50: 1; 9 14 15 26 27: K5; 10 16 25 28 29 39 43: K8; 19 36: K14; 20 34: K42; 21 22: K45; 31 40: K46; other: K2\n"
    "K2 P+1 | 8 30 36 44 45 46 49: K3; other: 1\n"
    "K3 P-1 | 13 28 29 34 35 36 39 41 43 44: 1; other: K4\n"
    "K4 P+2 | 0 8 13 24 25 34 35 38 49 50: 1; other: 2\n"
    "K5 P+1 | 8 13 30 34 36 43 44 45 46 48 49: K6; other: 1\n"
    "K6 P+2 | 0 8 9 10 12 14 15 16 17 19 22 24 26 27 29 31 34 35 45: 1; other: K7\n"
    "K7 DIST | at most 2: 1; 3 or more: 2\n"
    "K8 P+1 | 8 36 43 46 49: K9; 13 30 34 44 45 48: K10; other: 1\n"
    "K9 P+2 | 0 8 9 10 12 14 15 16 17 19 22 24 26 27 29 31 34 35 45: 1; other: 2\n"
    "K10 P-1 | 13 18 26 31 35 36 41 42 44 46: 1; other: K11\n"
    "K11 P+2 | 0 8 9 10 12 14 15 16 17 19 22 24 26 27 29 31 34 35 45: 1; other: K12\n"
    "K12 P-2 | 0 8 9 15 20 21 22 26 31 41 42 48 49: K13; other: 1\n"
    "K13 ACC | at most 1: 1; 2 or more: 2\n"
    "K14 P+1 | 8: K29; 10 14 20 21 28 29 35: K32; 11 18 30 43 44 45 46 48 49: K35; 12 15 19 22 25 26 27 31 34 50: 1; 13 24 37 39 42: K36; other: K15\n"
    "K15 P-1 | 0 19 22 36 38 39 43 48 49: K16; 8 15 16 24 31 34 50: K26; 13 14 20 21 25 40: K28; other: K21\n"
    "K16 P+2 | 0 8 12 26 36 43: 1; 9 10 20 21 28 29 35 39 41 44 46: K19; other: K17\n"
    "K17 P-2 | 9 13 14 15 18 19 24 25 29 31 34 37 38 39 40 42 50: 2; other: K18\n"
    "K18 TSYL | at most 11: 2; 12 or more: 1\n"
    "K19 P-2 | 9 13 14 15 18 19 24 25 29 31 34 37 38 39 40 42 50: 2; other: K20\n"
    "K20 TSYL | at most 11, 16 or more: 2; 12 to 15: 1\n"
    "K21 P+2 | 0 8 12 26 36 43: 1; 9 10 20 21 41: K19; 15 22 25 31 37 40 42 50: K17; 28 29 35 39 44 46: K24; other: K22\n"
    "K22 P-2 | 9 14 15 18 19 25 29 34 37 39 42: K23; 10 26 27 35: K18; 13 24 31 38 40 50: 2; other: 1\n"
    "K23 TSYL | at most 11: 1; 12 or more: 2\n"
    "K24 P-2 | 9 14 15 18 19 25 29 34 37 39 42: K23; 10 26 27 35: K20; 13 24 31 38 40 50: 2; other: K25\n"
    "K25 TSYL | at most 15: 1; 16 or more: 2\n"
    "K26 P+2 | 0 8 12 26 36 43: 1; 9 10 15 20 21 22 25 31 37 40 41 42 50: 2; other: K27\n"
    "K27 P-2 | 10 13 24 26 27 31 35 38 40 50: 2; other: K23\n"
    "K28 P+2 | 0 8 12 26 36 43: 1; other: 2\n"
    "K29 P+2 | 0 8 12 26 36 43: 1; other: K30\n"
    "K30 P-2 | 9 10 13 14 15 19 20 21 22 24 25 26 29 40 42 46: K31; other: K23\n"
    "K31 DIST | at most 2: K23; 3 or more: 2\n"
    "K32 P-1 | 8 9 10 15 16 22 26 28 31 34 38 42 43 48 49: K34; other: K33\n"
    "K33 P+2 | 9 10 14 15 19 20 21 22 27 28 29 30 31 35 37 39 40 41 42 44 46 49: K25; other: 1\n"
    "K34 P+2 | 9 14 15 20 21 22 27 30 31 37 40 41 44: K25; other: 1\n"
    "K35 P-1 | 0 13 14 19 20 21 22 25 36 38 39 40 43 48 49: K28; other: K26\n"
    "K36 P-1 | 8 13 14 15 16 20 21 24 25 31 34 40 50: K29; other: K37\n"
    "K37 P+2 | 0 8 12 26 36 43: 1; 9 10 20 21 28 29 35 39 41 44 46: K40; other: K38\n"
    "K38 P-2 | 9 13 14 15 19 24 25 29 40 42: K31; 10 20 21 22 26 46: K39; 18 31 34 37 38 39 50: K23; other: 1\n"
    "K39 DIST | at most 2: 1; 3 or more: K18\n"
    "K40 P-2 | 9 13 14 15 19 24 25 29 40 42: K31; 10 20 21 22 26 46: K41; 18 31 34 37 38 39 50: K23; other: K25\n"
    "K41 DIST | at most 2: K25; 3 or more: K20\n"
    "K42 P+1 | 8 13 24 37 39 42: K43; 10 12 14 15 19 20 21 22 25 26 27 28 29 31 34 35 50: 1; other: K35\n"
    "K43 P-1 | 0 14 19 20 21 22 25 27 31 34 35 37 42: K28; other: K44\n"
    "K44 P+2 | 0 8 12 26 36 43: 1; other: K23\n"
    "K45 P+1 | 8 13 24 37 39 42: K43; 10 14 20 21 28 29 35: K32; 12 15 19 22 25 26 27 31 34 50: 1; other: K35\n"
    "K46 P+1 | 8: K29; 10 12 14 15 19 20 21 22 25 26 27 28 29 31 34 35 50: 1; 11 18 30 43 44 45 46 48 49: K35; 13 24 37 39 42: K36; other: K15\n"
;
// Same form, rooted at S1. With P0 19, P+1 8, P-1 0 and P+2 0 the path is S1, S12, S13, S14, S15.
// There DIST 3 answers 1 and DIST 10 answers 2, while DIST 11 goes on to S16, where ACC 6 answers
// 1 and ACC 7 answers 2.
const char* const kUSTreeText =
    "S1 P0 | 9 11 14 26 29 40: S4; 19 20 21 22 25 28 36: S12; other: S2\n"
    "S2 P+1 | 8 36: S3; other: 1\n"
    "S3 P+2 | 0 8 9 14 15 19 20 22 37 39 40 49: 1; other: 2\n"
    "S4 P+1 | 8 36: S3; 11 18 20 21 38 42 43 44 46 48 49: S5; other: 1\n"
    "S5 P-1 | 8 19 22 26 42 50: S9; 9 10 20 35 36 37: S10; 13 41: S11; other: S6\n"
    "S6 P+2 | 9 11 18 26 36 38 39 40 41 42: S8; other: S7\n"
    "S7 P-2 | 9 26 36 39 40 42 44: 2; other: 1\n"
    "S8 ACC | at most 4: 1; 5 or more: 2\n"
    "S9 P+2 | 9 11 18 26 36 38 39 40 41 42: S8; other: 1\n"
    "S10 P+2 | 9 11 18 26 36 38 39 40 41 42: 2; other: S7\n"
    "S11 P+2 | 9 11 18 26 36 38 39 40 41 42: 2; other: 1\n"
    "S12 P+1 | 8 27 36 48: S13; 9 10 18 41: S30; 11 13 15 24 28 29 38 39 42: S39; 43 44 45 46 49: S41; other: 1\n"
    "S13 P-1 | 0 21: S14; 9 13 18 25 30 36: S24; 14 27 28 38 49: S22; 15 48: S25; 19 20 22 39 41: S29; other: S19\n"
    "S14 P+2 | 0 21 22 35 46 50: S15; 8 9 27 37 40 41: 2; 18 42 48: S18; other: S17\n"
    "S15 DIST | at most 3: 1; 4 to 10: 2; 11 or more: S16\n"
    "S16 ACC | at most 6: 1; 7 or more: 2\n"
    "S17 DIST | at most 10: 2; 11 or more: S16\n"
    "S18 DIST | at most 3: 1; 4 or more: 2\n"
    "S19 P+2 | 9 13 18 27 31 36 37 39 42 48 50: S22; other: S20\n"
    "S20 P-2 | 10 11 13 15 19 21 27 31 37 38 39 41 49: S22; other: S21\n"
    "S21 DIST | at most 3: 1; 4 or more: S16\n"
    "S22 DIST | at most 3: 1; 4 or more: S23\n"
    "S23 ACC | at most 1: 1; 2 or more: 2\n"
    "S24 P+2 | 8 9 18 27 37 40 41 42 48: S18; other: S15\n"
    "S25 P+2 | 0 21 22 35 46: S20; 9 13 27 31 36 37 39: S28; 18 42 48 50: S22; other: S26\n"
    "S26 P-2 | 10 11 13 15 19 21 27 31 37 38 39 41 49: S28; other: S27\n"
    "S27 DIST | at most 3: 2; 4 or more: S16\n"
    "S28 DIST | at most 3: 2; 4 or more: S23\n"
    "S29 P+2 | 0 18 21 22 35 42 46 48 50: S22; other: S28\n"
    "S30 P-1 | 0 13 14 19 20 21 22 25 50: S31; other: 1\n"
    "S31 P+2 | 8 27 35 40: 1; 9 13 14 16 19 42 48 50: S34; 26 41: S36; other: S32\n"
    "S32 DIST | at most 2: 1; 3 or more: S33\n"
    "S33 ACC | at most 7: 1; 8 or more: 2\n"
    "S34 P-2 | 8 10 19 43 46: S32; other: S35\n"
    "S35 DIST | at most 2: 1; 3 or more: 2\n"
    "S36 P-2 | 8 10 19 43 46: 1; other: S37\n"
    "S37 DIST | at most 2: 1; 3 or more: S38\n"
    "S38 ACC | at most 7: 2; 8 or more: 1\n"
    "S39 P-1 | 0 13 14 19 20 21 22 25 50: S40; other: 1\n"
    "S40 P+2 | 8 26 27 35 40 41: 1; other: S32\n"
    "S41 P-1 | 0 21: S14; 9 13 18 25 30 36: S24; 14 27 28 38 49: S22; 15 48: S42; 19 20 22 39 41: S29; other: S20\n"
    "S42 P+2 | 0 18 21 22 35 42 46 48 50: S20; other: S26\n"
;

// A larger code in the text would make bitset's set throw, so this must grow with the tables. The
// highest count limit they test is 16, which leaves values on both sides of every limit.
constexpr int kDomain = 64;  // codes 0..50, counts 0..63 cover every test of the tables
using Values = std::bitset<kDomain>;

struct Arm {
    Values values;
    std::string to;  // a node name, or "1" / "2"
};
// The arms of a node never overlap, because Parse removes from each what earlier ones took; a
// value therefore picks at most one.
struct Node {
    int field = 0;
    std::vector<Arm> arms;  // "other" last, holding what no earlier arm takes
};

// Gives the field's index in the feature record that the trees read. The tables do not test
// indices 5, 6 and 9, so these have no name here; an unknown name makes at() throw instead of
// testing a wrong field.
int FieldOf(const std::string& name) {
    static const std::map<std::string, int> fields = {{"P-2", 0}, {"P-1", 1}, {"P0", 2},   {"P+1", 3},
                                                      {"P+2", 4}, {"DIST", 7}, {"TSYL", 8}, {"ACC", 10}};
    return fields.at(name);
}

// Turns the part of an arm before its colon into a set. Commas join separate pieces, so "at most
// 11, 16 or more" gives 0 to 11 together with 16 to 63.
Values Condition(const std::string& text) {
    Values v;
    std::istringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, ',');) {
        std::istringstream in(piece);
        std::vector<std::string> w;
        for (std::string t; in >> t;) w.push_back(t);
        // Three words alone do not show a range, since a list such as "18 42 48" has three as
        // well; the key words have to be matched before the piece is read as codes.
        if (w.size() == 3 && w[0] == "at" && w[1] == "most") {
            for (int x = 0; x <= std::stoi(w[2]); ++x) v.set(x);
        } else if (w.size() == 3 && w[1] == "or" && w[2] == "more") {
            for (int x = std::stoi(w[0]); x < kDomain; ++x) v.set(x);
        } else if (w.size() == 3 && w[1] == "to") {
            for (int x = std::stoi(w[0]); x <= std::stoi(w[2]); ++x) v.set(x);
        } else {
            for (const std::string& code : w) v.set(static_cast<size_t>(std::stoi(code)));
        }
    }
    return v;
}

std::map<std::string, Node> Parse(const char* text) {
    std::map<std::string, Node> tree;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream head(line.substr(0, line.find('|')));
        std::string name, field;
        head >> name >> field;
        Node& node = tree[name];
        node.field = FieldOf(field);
        // Collects what the arms read so far have claimed. It is what makes the first matching arm
        // win and gives "other" its meaning as everything left over, so the arms must be read in
        // the order written.
        Values taken;
        std::istringstream arms(line.substr(line.find('|') + 1));
        for (std::string arm; std::getline(arms, arm, ';');) {
            const size_t colon = arm.rfind(':');
            std::string cond = arm.substr(0, colon), to = arm.substr(colon + 1);
            // The text has a blank after each bar, semicolon and colon. Left in place, " other"
            // would be read as a list of codes and " K5" would not be found as a node name.
            cond.erase(0, cond.find_first_not_of(' '));
            to.erase(0, to.find_first_not_of(' '));
            Values v = cond == "other" ? ~taken : Condition(cond) & ~taken;
            taken |= v;
            node.arms.push_back({v, to});
        }
    }
    return tree;
}

// The answer of the text's table for a record.
int Interpret(const std::map<std::string, Node>& tree, const std::string& root, const int32_t* f) {
    // The loop ends only at an answer or an uncovered value, so the text must hold no cycle;
    // Walker::From does not stop at a node it has met before either.
    std::string name = root;
    for (;;) {
        const Node& node = tree.at(name);
        const Arm* taken = nullptr;
        // The range is tested first because indexing a bitset beyond its size is undefined.
        for (const Arm& arm : node.arms)
            if (f[node.field] >= 0 && f[node.field] < kDomain && arm.values[static_cast<size_t>(f[node.field])]) {
                taken = &arm;
                break;
            }
        // No arm of the tables answers 0, so a value that the text leaves uncovered shows up as a
        // mismatch with a tree that answers 1 or 2.
        if (taken == nullptr) return 0;
        if (taken->to == "1" || taken->to == "2") return std::stoi(taken->to);
        name = taken->to;
    }
}

// Walks every path of the table: at each node, every value the path still allows for the
// node's field gives a record (the other fields at their least allowed values), whose
// answer from the tree must equal the table's. Each branch must be taken by some record.
struct Walker {
    // Held by reference, so the parsed map has to outlive the walker, as it does in CheckTree.
    const std::map<std::string, Node>& tree;
    std::string root;
    void (*decide)(const int32_t*, int32_t*);
    int records = 0;
    // One flag per arm for each node visited, gathered over all paths. CheckTree reads it
    // afterwards to find nodes and arms that no path reached.
    std::map<std::string, std::vector<bool>> taken;

    // The sets in allowed, one per field, say which records can arrive here by the current path. A
    // node with several parents is walked again for each, since each path brings other sets.
    void From(const std::string& name, const std::vector<Values>& allowed) {
        const Node& node = tree.at(name);
        auto& seen = taken[name];
        if (seen.empty()) seen.assign(node.arms.size(), false);
        // At K7, reached through K5 and K6, this makes 64 records with P0 9, P+1 8 and P+2 1, the
        // least values those arms let through, and DIST from 0 to 63. Those up to 2 must answer 1,
        // the others 2.
        for (int x = 0; x < kDomain; ++x) {
            if (!allowed[node.field][x]) continue;
            std::vector<Values> one = allowed;
            one[node.field] = Values().set(x);
            Check(one, name);
        }
        for (size_t a = 0; a < node.arms.size(); ++a) {
            // Each arm gets its own narrowed copy, so what one branch rules out does not carry
            // over to its siblings.
            std::vector<Values> next = allowed;
            next[node.field] &= node.arms[a].values;
            // An arm that no value can enter on this path is skipped without being flagged. If
            // that holds on every path, CheckTree reports it as never taken.
            if (next[node.field].none()) continue;
            seen[a] = true;
            const std::string& to = node.arms[a].to;
            if (to != "1" && to != "2") From(to, next);
        }
    }
    void Check(const std::vector<Values>& allowed, const std::string& name) {
        int32_t f[TTS_BI_FEATURES] = {};
        // Takes the lowest allowed value of each field. Fields the path has not tested still allow
        // everything and so stay 0.
        for (int k = 0; k < TTS_BI_FEATURES; ++k)
            for (int x = 0; x < kDomain; ++x)
                if (allowed[k][x]) {
                    f[k] = x;
                    break;
                }
        // Starting from 0 means that a tree which sets no answer fails the comparison with 1 or 2.
        int32_t out = 0;
        decide(f, &out);
        ++records;
        // The trees may answer 3 where the text has 2, so 3 is counted as 2 before comparing. The
        // comparison starts from the root and not from the node being walked, so the whole path is
        // tested on each record.
        EXPECT_EQ(out == 3 ? 2 : out, Interpret(tree, root, f)) << "at " << name << " with P-2 " << f[0] << " P-1 " << f[1]
                                                               << " P0 " << f[2] << " P+1 " << f[3] << " P+2 " << f[4]
                                                               << " DIST " << f[7] << " TSYL " << f[8] << " ACC " << f[10];
    }
};

// The root is passed by name because the parsed map is ordered by name and does not keep the order
// of the lines.
void CheckTree(const char* text, void (*decide)(const int32_t*, int32_t*), const char* root) {
    const auto tree = Parse(text);
    Walker w{tree, root, decide};
    // At the root nothing is ruled out yet, so every field starts with all 64 values.
    w.From(root, std::vector<Values>(TTS_BI_FEATURES, ~Values()));
    // Flags exist only for nodes the walk entered, so a node that is written in the text but that
    // no arm leads to makes the sizes differ. A target with no line of its own makes at() throw
    // during the walk instead.
    EXPECT_EQ(w.taken.size(), tree.size()) << "nodes reached";
    for (const auto& [name, arms] : w.taken)
        for (size_t a = 0; a < arms.size(); ++a) EXPECT_TRUE(arms[a]) << name << " branch " << a + 1 << " is never taken";
    EXPECT_GT(w.records, 0);
}

TEST(SecondPassTrees, UkTreeAnswersAsItsTableOnEveryBranch) { CheckTree(kUKTreeText, mk_ipd_uk, "K1"); }
TEST(SecondPassTrees, UsTreeAnswersAsItsTableOnEveryBranch) { CheckTree(kUSTreeText, mk_ipd_us2, "S1"); }

}  // namespace
