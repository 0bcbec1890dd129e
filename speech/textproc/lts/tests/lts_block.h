// Writes letter-to-sound tree blocks and tree files for tests: a tree is given as its
// leaves' outputs and its questions (feature, value, yes node, no node), and written with
// the fewest bytes per field unless a width is forced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ltstest {

struct Question {
    std::string feature, value;
    int yes, no;
};

struct Tree {
    std::string letter;
    std::vector<std::string> leaves;
    std::vector<Question> questions;  // node leaves.size() + i
    int width = 0;                    // 0: fewest bytes; else every field's width
    bool swap = false;                // multi-byte values in the other byte order
    int node_offset = 0;              // stored yes/no numbers carry this offset
};

inline void PutValue(std::string* out, uint32_t v, int width, bool swap) {
    for (int i = 0; i < width; ++i) {
        int shift = swap ? (width - 1 - i) * 8 : i * 8;
        out->push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

inline int Width(size_t max, int forced) {
    if (forced) return forced;
    return max < 256 ? 1 : max < 65536 ? 2 : 4;
}

inline int Index(std::vector<std::string>* list, const std::string& s) {
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i] == s) return static_cast<int>(i);
    list->push_back(s);
    return static_cast<int>(list->size() - 1);
}

inline std::string Join(const std::vector<std::string>& list) {
    std::string s;
    for (const auto& x : list) s += (s.empty() ? "" : " ") + x;
    return s;
}

inline std::string Block(const Tree& t) {
    std::vector<std::string> outputs;
    std::vector<int> leaf_ix;
    for (const auto& l : t.leaves) leaf_ix.push_back(Index(&outputs, l));
    int lw = Width(outputs.size(), t.width);
    std::string b = std::to_string(t.leaves.size()) + "\n" + std::to_string(lw) + "\n1\n";
    for (int ix : leaf_ix) PutValue(&b, static_cast<uint32_t>(ix), lw, t.swap);
    b += "S\n" + std::to_string(lw) + "\n" + Join(outputs) + "\n";
    b += std::to_string(t.questions.size()) + "\n";
    if (!t.questions.empty()) {
        std::vector<std::string> features, values;
        std::vector<std::pair<int, int>> ix;
        size_t maxnode = 0;
        for (const auto& q : t.questions) {
            ix.push_back({Index(&features, q.feature), Index(&values, q.value)});
            maxnode = std::max<size_t>(maxnode, static_cast<size_t>(std::max(q.yes, q.no) + t.node_offset));
        }
        int fw = Width(features.size(), t.width), vw = Width(values.size(), t.width);
        int nw = Width(maxnode, t.width);
        b += std::to_string(fw + vw + 2 * nw) + "\n4\n";
        for (size_t i = 0; i < t.questions.size(); ++i) {
            PutValue(&b, static_cast<uint32_t>(ix[i].first), fw, t.swap);
            PutValue(&b, static_cast<uint32_t>(ix[i].second), vw, t.swap);
            PutValue(&b, static_cast<uint32_t>(t.questions[i].yes + t.node_offset), nw, t.swap);
            PutValue(&b, static_cast<uint32_t>(t.questions[i].no + t.node_offset), nw, t.swap);
        }
        b += "S\n" + std::to_string(fw) + "\n" + Join(features) + "\n";
        b += "S\n" + std::to_string(vw) + "\n" + Join(values) + "\n";
        for (int k = 0; k < 2; ++k) b += "N\n" + std::to_string(nw) + "\n" + std::to_string(t.node_offset) + "\n";
    }
    b += t.letter + "\n";
    return b;
}

// A tree file: the tree count, then per tree its block length and block (little-endian).
inline std::string File(const std::vector<Tree>& trees, int count = -1) {
    std::string f;
    PutValue(&f, static_cast<uint32_t>(count < 0 ? trees.size() : count), 4, false);
    for (const auto& t : trees) {
        std::string b = Block(t);
        PutValue(&f, static_cast<uint32_t>(b.size()), 4, false);
        f += b;
    }
    return f;
}

inline bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace ltstest
