// Search graphs: the growable lists, the editing operations and their refusals, splicing
// one graph over a node, the relabelled copy, topological ordering on random graphs, the
// UTF-8 routines, and the records as the container stores them.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "graph_arcs.h"
#include "search/search_graph.h"
#include "support/ps_support.h"

namespace {

constexpr uint32_t S = GRAPH_START, E = GRAPH_END;

struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using GraphPtr = std::unique_ptr<SearchGraph, GraphDeleter>;

// A graph of label nodes (or nodes of `flags`, named by their keys' texts all the same)
// with the given texts and arcs (S and E for the boundaries).
GraphPtr Labels(const std::vector<std::string>& texts, const std::vector<std::pair<uint32_t, uint32_t>>& arcs,
                uint16_t flags = NODE_LABEL) {
    GraphPtr g(newGraph());
    for (const std::string& t : texts) {
        const uint32_t at = graphAddText(g.get(), t.data(), static_cast<uint32_t>(t.size()));
        const uint32_t i = findOrAddNode(g.get(), at, 0, g->nodeCount);
        g->nodes[i].flags = flags;
    }
    for (auto [a, b] : arcs) addConnection(g.get(), a, b, 3);
    return g;
}

using grapharcs::Arcs;
using grapharcs::Name;

std::vector<uint32_t> List(const uint32_t* l, uint32_t n) { return std::vector<uint32_t>(l, l + n); }

TEST(SearchGraphLists, GrowSortAndDedupe) {
    uint32_t n = 0;
    uint32_t* l = nullptr;
    for (uint32_t v : {5u, 2u, S, 9u, 2u, E}) l = listAddUnique(l, &n, v);
    EXPECT_EQ(List(l, n), (std::vector<uint32_t>{S, 2, 5, 9, E}));
    l = listRemoveAt(l, n, 1), --n;
    EXPECT_EQ(List(l, n), (std::vector<uint32_t>{S, 5, 9, E}));
    l = listSet(l, n, n, 7), ++n;
    l = listSet(l, n, 0, 1);
    listSort(l, n, 0);
    EXPECT_EQ(List(l, n), (std::vector<uint32_t>{1, 5, 7, 9, E}));
    const uint32_t withStart[] = {E, 3, S, 1};
    std::vector<uint32_t> v(withStart, withStart + 4);
    listSort(v.data(), 4, 1);
    EXPECT_EQ(v, (std::vector<uint32_t>{S, 1, 3, E}));
    for (uint32_t k = 0; k < 4; ++k) l = listRemoveAt(l, n, 0), --n;
    EXPECT_NE(l, nullptr);
    l = listRemoveAt(l, n, 0);  // the last one frees the list
    EXPECT_EQ(l, nullptr);

    uint32_t runs[] = {1, 1, 2, 3, 3, 3};
    auto* d = DBDup(runs, 6);
    uint32_t dn = 6;
    d = listDedupe(d, &dn);
    EXPECT_EQ(List(d, dn), (std::vector<uint32_t>{1, 2, 3, 3}));  // a run of three keeps two
    DBFree(d);
}

TEST(SearchGraphEditing, ConnectionsStayOnBothEndsAndInconsistencyIsReported) {
    // State nodes: removeAllConnections leaves the lists of label nodes alone.
    GraphPtr g = Labels({"a", "b", "c", "d"}, {{S, 0}, {0, 1}, {0, 1}, {1, 2}, {2, E}}, 0);
    EXPECT_EQ(g->nodes[0].succCount, 1u);  // the same pair twice: one entry each side
    EXPECT_EQ(g->nodes[1].predCount, 1u);

    EXPECT_EQ(moveConnection(g.get(), 0, 1, 0, 3), 0);  // a>b becomes a>d
    EXPECT_EQ(moveConnection(g.get(), 1, 2, 3, 2), 0);  // b>c becomes d>c
    EXPECT_EQ(Arcs(g.get()), (std::set<std::string>{"a<S", "a>d", "d<a", "d>c", "c<d", "c>E"}));
    EXPECT_EQ(moveConnection(g.get(), 1, 2, 0, 2), -1);  // b>c no longer exists

    EXPECT_EQ(deleteNode(g.get(), 3), -1);  // d is still referenced
    EXPECT_EQ(removeAllConnections(g.get(), 3), 0);
    EXPECT_EQ(Arcs(g.get()), (std::set<std::string>{"a<S", "c>E"}));
    EXPECT_EQ(deleteNode(g.get(), 1), 0);
    ASSERT_EQ(g->nodeCount, 3u);
    EXPECT_EQ(Name(g.get(), 2), "d");

    GraphPtr h = Labels({"a", "b", "c"}, {{S, 0}, {0, 1}, {1, 2}, {2, E}, {2, 0}}, 0);
    const auto before = Arcs(h.get());
    exchangeNodes(h.get(), 0, 2);
    EXPECT_EQ(Name(h.get(), 0), "c");
    EXPECT_EQ(Arcs(h.get()), before);
    // A list that names a node which does not name it back.
    h->nodes[1].succ[0] = 2;
    EXPECT_EQ(removeAllConnections(h.get(), 0), -1);

    const uint32_t c = cloneNode(h.get(), 1);
    EXPECT_EQ(h->nodes[c].succCount + h->nodes[c].predCount, 0u);
    EXPECT_EQ(h->nodes[c].key, h->nodes[1].key);
    EXPECT_EQ(findOrAddNode(h.get(), h->nodes[1].key, 0, 0), 1u);
    EXPECT_EQ(findOrAddNode(h.get(), h->nodes[1].key, 0, 2), c);
    EXPECT_EQ(findOrAddNode(h.get(), 12345, 3, 0), c + 1);
}

TEST(SearchGraphEditing, SplicingReplacesANodeByAGraph) {
    // One node over a label: the count stays, the old text leaves the pool.
    GraphPtr g = Labels({"x", "$ref", "y"}, {{S, 0}, {0, 1}, {1, 2}, {2, E}});
    EXPECT_EQ(spliceGraph(g.get(), 1, Labels({"p"}, {{S, 0}, {0, E}}).release()), 1u);
    EXPECT_EQ(g->nodeCount, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g->pool), g->poolLen), std::string("x\0y\0p\0", 6));
    EXPECT_EQ(Arcs(g.get()), (std::set<std::string>{"x<S", "x>p", "p<x", "p>y", "y<p", "y>E"}));

    // Two parallel entries, a chain, and a self-loop on the replaced node (a "<...>" group)
    // that must become a loop from the exits back to the entries.
    GraphPtr h = Labels({"x", "group", "y"}, {{S, 0}, {0, 1}, {1, 1}, {1, 2}, {2, E}});
    EXPECT_EQ(spliceGraph(h.get(), 1, Labels({"p", "q", "r"}, {{S, 0}, {S, 1}, {0, 2}, {1, 2}, {2, E}}).release()), 3u);
    ASSERT_EQ(h->nodeCount, 5u);
    EXPECT_EQ(Name(h.get(), 4), "y");
    EXPECT_EQ(Arcs(h.get()), (std::set<std::string>{"x<S", "x>p", "x>q", "p<x", "p<r", "q<x", "q<r", "p>r", "q>r",
                                                     "r<p", "r<q", "r>p", "r>q", "r>y", "y<r", "y>E"}));
    EXPECT_EQ(spliceGraph(h.get(), 9, Labels({"z"}, {}).release()), 0u);  // out of range: freed
}

TEST(SearchGraphEditing, RelabelledCopies) {
    GraphPtr g = Labels({"p", "q%1", "r,b"}, {{S, 0}, {0, 1}, {1, 2}, {2, E}});
    struct Case { const char* name; const char* tag; std::vector<std::string> texts; };
    const Case cases[] = {{"b", "2", {"p%2,b", "q%2,b", "r,b%2,b"}},
                          {nullptr, "", {"p%%", "q%%", "r,b%%"}},
                          {"a", nullptr, {"p,a", "q%1,a", "r,b,a"}},
                          {nullptr, nullptr, {"p", "q%1", "r,b"}}};
    for (const Case& c : cases) {
        GraphPtr copy(copyGraphRelabelled(g.get(), c.name, c.tag));
        ASSERT_NE(copy, nullptr);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Name(copy.get(), i), c.texts[i]);
        EXPECT_EQ(Arcs(copy.get()).size(), Arcs(g.get()).size());
    }
    EXPECT_EQ(copyGraphRelabelled(nullptr, "a", "b"), nullptr);
}

// Random graphs of state nodes keep their arcs through the ordering and a graph without
// cycles runs forward only; one cycle costs one backward arc, into its breaker, which
// stands first.
TEST(SearchGraphEditing, TopologicalOrderOnRandomGraphs) {
    {
        GraphPtr g(newGraph());
        for (uint32_t i = 0; i < 5; ++i) findOrAddNode(g.get(), i, 0, g->nodeCount);
        for (auto [a, b] : std::vector<std::pair<uint32_t, uint32_t>>{{S, 4}, {4, 3}, {3, 2}, {2, 1}, {1, 3}, {1, 0}})
            addConnection(g.get(), a, b, 3);
        sortTopologically(g.get(), 0);
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < 5; ++i) keys.push_back(g->nodes[i].key);
        // Each node of the cycle frees all three: the first, 1, breaks it; the rest follow
        // in index order as they become free.
        EXPECT_EQ(keys, (std::vector<uint32_t>{1, 0, 4, 3, 2}));
    }
    std::mt19937 rng(17);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const uint32_t n = 3 + rng() % 12;
        const bool acyclic = round % 2 == 0;
        GraphPtr g(newGraph());
        for (uint32_t i = 0; i < n; ++i) findOrAddNode(g.get(), i, 0, g->nodeCount);
        std::vector<uint32_t> rank(n);
        for (uint32_t i = 0; i < n; ++i) rank[i] = i;
        std::shuffle(rank.begin(), rank.end(), rng);
        for (uint32_t k = 0; k < 2 * n; ++k) {
            uint32_t a = rng() % n, b = rng() % n;
            if (acyclic && rank[a] >= rank[b]) continue;
            addConnection(g.get(), a, b, 3);
        }
        addConnection(g.get(), S, 0, 3);
        const auto before = [&] {
            std::set<std::pair<uint32_t, uint32_t>> arcs;
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) arcs.insert({g->nodes[i].key, g->nodes[g->nodes[i].succ[k]].key});
            return arcs;
        }();
        sortTopologically(g.get(), 0);
        std::set<std::pair<uint32_t, uint32_t>> after;
        uint32_t backward = 0;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
                const uint32_t j = g->nodes[i].succ[k];
                after.insert({g->nodes[i].key, g->nodes[j].key});
                backward += j <= i;
            }
        EXPECT_EQ(after, before);
        if (acyclic) {
            EXPECT_EQ(backward, 0u);
        }
        for (uint32_t i = 0; i < n; ++i) {
            std::vector<uint32_t> p = List(g->nodes[i].pred, g->nodes[i].predCount);
            EXPECT_TRUE(std::is_sorted(p.begin(), p.end(), [](uint32_t a, uint32_t b) {
                return a == S ? b != S : b == S ? false : a < b;
            }));
        }
    }
}

TEST(SearchGraphText, Utf8) {
    char out[8] = {};
    struct Case { uint32_t cp; std::string bytes; };
    const Case cases[] = {{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
                          {0x1FFFFF, "\xF7\xBF\xBF\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        ASSERT_EQ(utf8_putChar(c.cp, out), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
        uint32_t back = 0;
        EXPECT_EQ(utf8_getChar(c.bytes.c_str(), &back, nullptr), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(back, c.cp);
    }
    EXPECT_EQ(utf8_putChar(0x200000, out), 0);
    uint32_t cp = 0;
    EXPECT_EQ(utf8_getChar("\xFC\x84\x80\x80\x80\x80", &cp, nullptr), 6);
    EXPECT_EQ(cp, 0x4000000u);

    CompileError e{};
    for (const char* bad : {"\x80rest", "\xC3", "\xE2\x82", "\xFEx"}) {
        clearError(&e);
        EXPECT_EQ(utf8_getChar(bad, &cp, &e), 0) << bad;
        EXPECT_EQ(e.code, 2);
        EXPECT_STREQ(e.text, bad);
    }
    EXPECT_TRUE(isGrammarSpace(' ') && isGrammarSpace('\t') && isGrammarSpace('\n') && isGrammarSpace('\r'));
    EXPECT_FALSE(isGrammarSpace(0x0B) || isGrammarSpace(0xA0) || isGrammarSpace(0x3000));
}

TEST(SearchGraphText, ErrorTextsAreCut) {
    CompileError e{};
    const std::string longText(3000, 'x');
    setError(&e, 3, "%s", longText.c_str());
    EXPECT_EQ(strlen(e.text), 1023u);
    EXPECT_EQ(e.code, 3);
}

// The records are the container's "usearch/graph5" and "usearch/node5", so a graph
// written and read back through the store is the same graph.
TEST(SearchGraphRecords, TheContainerStoresThem) {
    zqvSession* s = zqvSessionCreate();
    zqvTypeSchema *graphType = nullptr, *nodeType = nullptr;
    ASSERT_EQ(Cntr_FindType(s, "usearch/graph5", &graphType), CNTR_OK);
    ASSERT_EQ(Cntr_FindType(s, "usearch/node5", &nodeType), CNTR_OK);
    EXPECT_EQ(graphType->recordSize, sizeof(SearchGraph));
    EXPECT_EQ(nodeType->recordSize, sizeof(GraphNode));
    const std::vector<size_t> nodeOffsets = {offsetof(GraphNode, key), offsetof(GraphNode, minDur),
                                             offsetof(GraphNode, user), offsetof(GraphNode, model),
                                             offsetof(GraphNode, flags), offsetof(GraphNode, work),
                                             offsetof(GraphNode, succCount), offsetof(GraphNode, predCount),
                                             offsetof(GraphNode, succ), offsetof(GraphNode, pred)};
    ASSERT_EQ(nodeType->numFields, nodeOffsets.size());
    for (uint32_t f = 0; f < nodeType->numFields; ++f) EXPECT_EQ(nodeType->fields[f].offset, nodeOffsets[f]) << f;

    GraphPtr g = Labels({"qz", "mobile"}, {{S, 0}, {0, 1}, {1, E}});
    g->nodes[1].durW = 7;
    g->nodes[0].user[5] = 0xDEADBEEF;
    g->nameOffset = graphAddText(g.get(), "top", 3);
    zqvObject* o = Cntr_ObjectNew(s, graphType, Cntr_CopyRecord(s, graphType, g.get()));
    ASSERT_NE(o, nullptr);
    size_t size = 0;
    ASSERT_EQ(Cntr_ObjectSize(s, o, &size), CNTR_OK);
    std::vector<uint8_t> bytes(size + 16);
    size_t pos = 0;
    ASSERT_EQ(Cntr_ObjectWrite(s, o, bytes.data(), &pos), CNTR_OK);
    Cntr_Input in{bytes.data(), pos};
    size_t at = 0;
    zqvObject* back = Cntr_ObjectRead(s, nullptr, &in, &at);
    ASSERT_NE(back, nullptr) << zqvGetLastError(s);
    auto* r = static_cast<SearchGraph*>(back->record);
    EXPECT_EQ(Arcs(r), Arcs(g.get()));
    EXPECT_EQ(r->nodes[1].durW, 7);
    EXPECT_EQ(r->nodes[0].user[5], 0xDEADBEEFu);
    EXPECT_STREQ(reinterpret_cast<char*>(r->pool + r->nameOffset), "top");
    Cntr_ObjectFree(s, back);
    Cntr_ObjectFree(s, o);
    zqvSessionDestroy(s);
}

}  // namespace
