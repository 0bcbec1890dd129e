// Search graphs written as OpenFst acceptors for the checks against OpenFst's tools: arcs
// into a node carry the node's key paired with the key of the node they leave (so nodes
// of different keys never merge), label nodes keyed by their text so that graphs with
// different pools compare.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "graph/state_sets.h"
#include "platform/test_support.h"
#include "search/grammar.h"
#include "search/search_graph.h"

namespace fstacceptor {

struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using GraphPtr = std::unique_ptr<SearchGraph, GraphDeleter>;

inline GraphPtr Grammar(const std::string& text) {
    CompileError e{};
    GraphPtr g(compileGrammar(text.c_str(), 0, nullptr, nullptr, &e));
    EXPECT_NE(g, nullptr) << text << ": " << e.text;
    return g;
}

// A random grammar expression over the first `words` of a, b, c, d, nested `depth` deep.
inline std::string RandomExpression(std::mt19937& rng, int depth, int words = 4) {
    static const char* const kWords[] = {"a", "b", "c", "d"};
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    std::string out;
    const int alternatives = 1 + pick(depth > 0 ? 3 : 2);
    for (int a = 0; a < alternatives; ++a) {
        if (a) out += " | ";
        const int items = 1 + pick(3);
        for (int i = 0; i < items; ++i) {
            if (i) out += " ";
            if (depth > 0 && pick(3) == 0) {
                static const char* const kOpen = "([<{", *const kClose = ")]>}";
                const int kind = pick(4);
                out += std::string(1, kOpen[kind]) + RandomExpression(rng, depth - 1, words) + kClose[kind];
            } else {
                out += kWords[pick(words)];
            }
        }
    }
    return out;
}

// Numbers node keys (as the passes compare them) the same way for every graph.
struct Labels {
    std::map<std::tuple<std::string, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint16_t>, int> ids;
    std::map<std::pair<int, int>, int> pairs;
    int Id(const SearchGraph* g, uint32_t i) {
        const NodeKey k = nodeKeyOf(g, i, annotationMask(g));
        const char* text = (g->nodes[i].flags & NODE_LABEL) ? graphLabel(g, i) : nullptr;
        const std::string key = text != nullptr ? std::string("t:") + text : std::to_string(k.key);
        auto t = std::make_tuple(key, k.model, k.flags, k.minDur, k.maxDur, k.score, k.garbage, k.prior, k.durW);
        return ids.emplace(t, static_cast<int>(ids.size()) + 2).first->second;
    }
    int Pair(int from, int to) { return pairs.emplace(std::make_pair(from, to), static_cast<int>(pairs.size()) + 1).first->second; }
};

// AT&T text: state 0 the start, 1 the final state, node i state i + 2.
inline std::string Acceptor(const SearchGraph* g, Labels& labels) {
    std::string out;
    auto arc = [&](uint32_t a, uint32_t b, int label) {
        out += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(label) + "\n";
    };
    // The start's arcs come first: fstcompile takes the first line's source as the start.
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
            if (g->nodes[i].pred[k] >= g->nodeCount) {
                arc(0, i + 2, labels.Pair(0, labels.Id(g, i)));
                break;
            }
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        bool end = false;
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
            const uint32_t s = g->nodes[i].succ[k];
            if (s >= g->nodeCount) end = true;
            else arc(i + 2, s + 2, labels.Pair(labels.Id(g, i), labels.Id(g, s)));
        }
        if (end) arc(i + 2, 1, labels.Pair(labels.Id(g, i), 1));
    }
    if (out.empty()) out = "0 1 1\n";
    return out + "1\n";
}

inline void WriteText(const testsupport::ScratchDir& dir, const std::string& name, const std::string& text) {
    testsupport::WriteFile(dir.Path(name), testsupport::Bytes(text.begin(), text.end()));
}

}  // namespace fstacceptor
