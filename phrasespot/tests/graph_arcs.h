// How the graph tests see a search graph: every arc by the texts of its ends, from both
// lists ("a>b" on a's successor list, "b<a" on b's predecessor list), S and E for the
// boundaries; a node without a text is "#" and its index.
#pragma once

#include <set>
#include <string>

#include "search/search_graph.h"

namespace grapharcs {

inline std::string Name(const SearchGraph* g, uint32_t v) {
    if (v == GRAPH_START) return "S";
    if (v == GRAPH_END) return "E";
    if (v < g->nodeCount && g->nodes[v].key < g->poolLen) return reinterpret_cast<const char*>(g->pool + g->nodes[v].key);
    return "#" + std::to_string(v);
}

inline std::set<std::string> Arcs(const SearchGraph* g) {
    std::set<std::string> out;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) out.insert(Name(g, i) + ">" + Name(g, g->nodes[i].succ[k]));
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k) out.insert(Name(g, i) + "<" + Name(g, g->nodes[i].pred[k]));
    }
    return out;
}

}  // namespace grapharcs
