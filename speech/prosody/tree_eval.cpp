// Prosody decision trees: parses a tree's text form into outcome nodes once and walks it
// per phone. The tree entry points feed it their data files and the phone's vector; the
// passes to synthesis store what it returns as pitch and duration targets.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tree_format.h"

namespace prosody {

namespace {

// A number in a parse message. (std::to_string would bring a standard-library table that
// the linker exports from every deliverable carrying the trees.)
std::string Number(long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// Parses "{a..b, c, ...}" at p into set; false when malformed.
bool ParseSet(const char*& p, std::bitset<256>& set) {
    if (*p != '{') return false;
    ++p;
    for (;;) {
        while (*p == ' ') ++p;
        char* end;
        long lo = std::strtol(p, &end, 10);
        if (end == p) return false;
        p = end;
        long hi = lo;
        if (p[0] == '.' && p[1] == '.') {
            p += 2;
            hi = std::strtol(p, &end, 10);
            if (end == p) return false;
            p = end;
        }
        if (lo < -128 || hi > 127 || lo > hi) return false;
        for (long v = lo; v <= hi; ++v) set.set(static_cast<uint8_t>(static_cast<int8_t>(v)));
        while (*p == ' ') ++p;
        if (*p == '}') {
            ++p;
            return true;
        }
        if (*p != ',') return false;
        ++p;
    }
}

}  // namespace

Tree::Tree(const char* text, int vector_size) {
    std::vector<int> last_at_depth;  // last outcome seen at each depth
    int line_no = 0;
    for (const char* line = text; *line;) {
        const char* eol = std::strchr(line, '\n');
        std::string s(line, eol ? static_cast<size_t>(eol - line) : std::strlen(line));
        line = eol ? eol + 1 : line + s.size();
        ++line_no;
        size_t indent = s.find_first_not_of(' ');
        if (indent == std::string::npos || s.compare(indent, 2, "//") == 0 || s.compare(indent, 2, "R\"") == 0 ||
            s.compare(indent, 6, ")TREE\"") == 0)
            continue;
        auto fail = [&](const char* why) { error_ = "line " + Number(line_no) + ": " + why; };
        const char* p = s.c_str() + indent;
        if (*p == '=') {
            constant_ = std::atoi(p + 1);
            if (constant_ < 0 || constant_ > 127) { fail("constant outside 0..127"); return; }
            continue;
        }
        if (indent % 2 != 0 || std::strncmp(p, "- byte ", 7) != 0) { fail("expected an outcome"); return; }
        size_t depth = indent / 2;
        if (depth > last_at_depth.size()) { fail("outcome below nothing"); return; }
        TreeNode node;
        char* end;
        node.byte = static_cast<int>(std::strtol(p + 7, &end, 10));
        if (end == p + 7 || node.byte < 0 || node.byte >= vector_size) { fail("byte outside the vector"); return; }
        p = end;
        if (std::strncmp(p, " in ", 4) != 0) { fail("expected \"in\""); return; }
        p += 4;
        if (!ParseSet(p, node.values)) { fail("malformed set"); return; }
        if (*p != ':') { fail("expected \":\""); return; }
        ++p;
        while (*p == ' ') ++p;
        if (std::strncmp(p, "output ", 7) == 0) {
            node.output = std::atoi(p + 7);
            if (node.output < 0 || node.output > 127) { fail("output outside 0..127"); return; }
        } else if (*p != '\0') {
            { fail("unexpected text after the set"); return; }
        }
        int index = static_cast<int>(nodes_.size());
        last_at_depth.resize(depth);  // deeper questions are closed
        if (depth > 0) {
            TreeNode& parent = nodes_[static_cast<size_t>(last_at_depth[depth - 1])];
            if (parent.output >= 0) { fail("outcome below a leaf"); return; }
            int child = parent.firstChild;
            if (child < 0) {
                parent.firstChild = index;
            } else {
                while (nodes_[static_cast<size_t>(child)].nextSibling >= 0) child = nodes_[static_cast<size_t>(child)].nextSibling;
                if (nodes_[static_cast<size_t>(child)].byte != node.byte) { fail("siblings ask different bytes"); return; }
                nodes_[static_cast<size_t>(child)].nextSibling = index;
            }
        } else if (!nodes_.empty()) {
            int child = 0;
            while (nodes_[static_cast<size_t>(child)].nextSibling >= 0) child = nodes_[static_cast<size_t>(child)].nextSibling;
            if (nodes_[static_cast<size_t>(child)].byte != node.byte) { fail("siblings ask different bytes"); return; }
            nodes_[static_cast<size_t>(child)].nextSibling = index;
        }
        nodes_.push_back(node);
        last_at_depth.push_back(index);
    }
    if (constant_ >= 0) {
        if (!nodes_.empty()) error_ = "a constant tree has no questions";
        return;
    }
    if (nodes_.empty()) {
        error_ = "empty tree";
        return;
    }
    std::vector<std::bitset<256>> reachable(static_cast<size_t>(vector_size));
    for (auto& r : reachable) r.set();
    CheckCover(0, reachable);
}

// The outcomes of a question cover every value that can reach it (a byte asked again on
// one path only needs to cover what the earlier answers let through), without overlap.
void Tree::CheckCover(int first, std::vector<std::bitset<256>>& reachable) {
    if (!error_.empty()) return;
    const int byte = nodes_[static_cast<size_t>(first)].byte;
    const std::bitset<256> before = reachable[static_cast<size_t>(byte)];
    std::bitset<256> covered;
    for (int k = first; k >= 0; k = nodes_[static_cast<size_t>(k)].nextSibling) {
        const TreeNode& n = nodes_[static_cast<size_t>(k)];
        if ((covered & n.values & before).any()) {
            error_ = "overlapping outcomes (outcome " + Number(k + 1) + ")";
            return;
        }
        covered |= n.values;
        if (n.output < 0) {
            if (n.firstChild < 0) {
                error_ = "inner outcome without a question (outcome " + Number(k + 1) + ")";
                return;
            }
            reachable[static_cast<size_t>(byte)] = before & n.values;
            CheckCover(n.firstChild, reachable);
            reachable[static_cast<size_t>(byte)] = before;
            if (!error_.empty()) return;
        }
    }
    if ((before & ~covered).any())
        error_ = "outcomes do not cover every value (outcome " + Number(first + 1) + ")";
}

int8_t Tree::Evaluate(const int8_t* features) const {
    if (constant_ >= 0) return static_cast<int8_t>(constant_);
    if (nodes_.empty()) return 0;
    int k = 0;
    for (;;) {
        const TreeNode& n = nodes_[static_cast<size_t>(k)];
        if (n.values.test(static_cast<uint8_t>(features[n.byte]))) {
            if (n.output >= 0) return static_cast<int8_t>(n.output);
            k = n.firstChild;
        } else {
            k = n.nextSibling;
            if (k < 0) return 0;  // not reached: a valid tree's outcomes cover every value
        }
    }
}

}  // namespace prosody
