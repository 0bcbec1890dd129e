// The text form of a prosody decision tree, as its data file holds it, and the one
// evaluator that walks it. Every tree of every language is such a file (trees/*.inc,
// built into the program); the tree entry points evaluate them.
//
// One outcome per line, indented two spaces per level under the outcome it refines:
//
//   - byte <k> in {<set>}:               an outcome whose next question is on the lines below
//   - byte <k> in {<set>}: output <v>    a leaf: the tree writes v
//   = <v>                                the whole tree is the constant v (reads nothing)
//
// <set> is a comma-separated list of signed values and ranges a..b (-128..127). The
// sibling outcomes of one question ask about the same byte and together cover all the
// values that can reach them; evaluation takes the first sibling whose set holds the
// byte's value. Lines
// starting with "//" are comments.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prosody {

struct TreeNode {
    int byte = 0;                // vector byte the outcome is about
    std::bitset<256> values;     // values (as unsigned bytes) that take this outcome
    int output = -1;             // leaf output 0..127, -1 for an inner outcome
    int firstChild = -1;         // first outcome of the next question
    int nextSibling = -1;        // next outcome of the same question
};

class Tree {
public:
    // Parses the text; a malformed text leaves the tree invalid (its error says where).
    Tree(const char* text, int vector_size);
    // Walks from the root to a leaf; reads only the bytes the path asks about.
    int8_t Evaluate(const int8_t* features) const;

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::vector<TreeNode>& nodes() const { return nodes_; }
    int constant() const { return constant_; }

private:
    void CheckCover(int first, std::vector<std::bitset<256>>& reachable);

    std::vector<TreeNode> nodes_;
    int constant_ = -1;
    std::string error_;
};

}  // namespace prosody
