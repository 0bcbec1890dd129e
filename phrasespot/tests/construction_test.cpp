// Search construction after the grammar: merging equivalent nodes, pronunciations and
// lexicon binding, acoustic expansion over a small names object with triphone tables,
// and search building with the numbering the decoders rely on.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graph_arcs.h"
#include "search/build_search.h"
#include "search/expand.h"
#include "search/grammar.h"
#include "search/graph_merge.h"
#include "search/pronunciation.h"
#include "search/search_graph.h"
#include "support/ps_support.h"

namespace {

struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using GraphPtr = std::unique_ptr<SearchGraph, GraphDeleter>;
struct NetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;
struct NamesDeleter {
    void operator()(Names3* n) const { namesFree(n); }
};
using NamesPtr = std::unique_ptr<Names3, NamesDeleter>;

// Phones .pau a b c z (z without default durations), three states each: state 0 by left
// neighbour, state 1 context-free, state 2 by right neighbour; units named
// "<phone>-S:<state>" with "/<neighbour>" for the context ones. Temporary phonemes: T
// for the pause without durations, X for a.
constexpr int N = 5, S = 3, kUnits = N * (2 * N + 1);
const char* const kPhones[N] = {".pau", "a", "b", "c", "z"};
uint32_t Unit(int p, int s, int context) { return p * (2 * N + 1) + (s == 0 ? context : s == 1 ? N : N + 1 + context); }

NamesPtr Names(bool triphones = true) {
    auto* n = static_cast<Names3*>(DBCalloc(sizeof(Names3)));
    std::string pool;
    auto text = [&](const std::string& t) {
        const int32_t at = static_cast<int32_t>(pool.size());
        pool.append(t).push_back('\0');
        return at;
    };
    n->phoneCount = N;
    n->phones = static_cast<NamesTriphone*>(DBCalloc(sizeof(NamesTriphone) * N));
    std::vector<int32_t> unitAt(kUnits);
    for (int p = 0; p < N; ++p) {
        NamesTriphone& t = n->phones[p];
        t.word = text(kPhones[p]);
        t.values[0] = p == 4 ? 0 : 30;
        t.values[1] = p == 4 ? 0 : 300;
        for (int c = 0; c < N; ++c) {
            unitAt[Unit(p, 0, c)] = text(std::string(kPhones[p]) + "-S:0/" + kPhones[c]);
            unitAt[Unit(p, 2, c)] = text(std::string(kPhones[p]) + "-S:2/" + kPhones[c]);
        }
        unitAt[Unit(p, 1, 0)] = text(std::string(kPhones[p]) + "-S:1");
        if (triphones) {
            t.stateKind = S;
            t.cLength = S * N * N;
            t.cList = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * t.cLength));
            for (int s = 0; s < S; ++s)
                for (int l = 0; l < N; ++l)
                    for (int r = 0; r < N; ++r) t.cList[r + N * (l + N * s)] = static_cast<int16_t>(Unit(p, s, s == 0 ? l : r));
            t.values[2] = -1;
        } else {
            t.aLength = t.bLength = N;
            t.aList = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * N));
            t.bList = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * N));
            for (int c = 0; c < N; ++c) {
                t.aList[c] = static_cast<int16_t>(Unit(p, 0, c));
                t.bList[c] = static_cast<int16_t>(Unit(p, 2, c));
            }
            t.values[2] = static_cast<int16_t>(Unit(p, 1, 0));
        }
    }
    n->mapCount = 2;
    n->maps = static_cast<NamesMap*>(DBCalloc(sizeof(NamesMap) * 2));
    n->maps[0] = {text("T"), {0, 0, 0}};
    n->maps[1] = {text("X"), {20, 200, 1}};
    n->value6 = 0;
    n->nameCount = kUnits;
    n->nameOffsets = DBDup(unitAt.data(), kUnits);
    n->textLength = static_cast<int32_t>(pool.size());
    n->text = reinterpret_cast<uint8_t*>(DBDup(pool.data(), static_cast<int64_t>(pool.size())));
    n->firstTiedId = kUnits;
    n->extraCount = 3;
    return NamesPtr(n);
}

// A node as the expansion tests see it: state nodes by unit name, phone nodes by "!" and
// the phone, labels by their text, the boundaries S and E.
std::string Name(const SearchGraph* g, const Names3* names, uint32_t v) {
    if (v == GRAPH_START) return "S";
    if (v >= g->nodeCount) return "E";
    const GraphNode& n = g->nodes[v];
    if (n.flags & NODE_LABEL) return graphLabel(g, v);
    const char* t = reinterpret_cast<const char*>(names->text);
    if (n.flags & NODE_PHONE) return std::string("!") + (t + (n.key < N ? names->phones[n.key].word : names->maps[n.key - N].word));
    return n.key < uint32_t(kUnits) ? t + names->nameOffsets[n.key] : "#" + std::to_string(n.key);
}

std::set<std::string> Succs(const SearchGraph* g, const Names3* names) {
    std::set<std::string> out;
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k)
            out.insert(Name(g, names, i) + ">" + Name(g, names, g->nodes[i].succ[k]));
    return out;
}

struct Word {
    const char* word;
    const char* pronunciation;
};

// Grammar, pronunciations and lexicon binding: the phone graph.
GraphPtr PhoneGraph(const char* grammar, const std::vector<Word>& words, const Names3* names, CompileError* e) {
    GraphPtr g(compileGrammar(grammar, 0, nullptr, nullptr, e));
    if (g == nullptr) return nullptr;
    std::vector<GraphPtr> held;
    std::vector<SearchGraph*> lexicon;
    for (const Word& w : words) {
        held.emplace_back(compilePronunciation(w.pronunciation, w.word, names, 0, e));
        if (held.back() == nullptr) return nullptr;
        lexicon.push_back(held.back().get());
    }
    return GraphPtr(applyLexicon(g.get(), lexicon.data(), static_cast<uint32_t>(lexicon.size()), 0, 0, e));
}

GraphPtr StateGraph(const char* grammar, const std::vector<Word>& words, Names3* names, CompileError* e) {
    GraphPtr g = PhoneGraph(grammar, words, names, e);
    if (g == nullptr) return nullptr;
    Names3* models[1] = {names};
    expandGraph(g.get(), models, 1, 0, e);
    return g;
}

uint32_t CountIf(const SearchGraph* g, uint16_t flag) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i) n += flag ? (g->nodes[i].flags & flag) != 0 : (g->nodes[i].flags & 0x000C) == 0;
    return n;
}

// Plain nodes of `flags` with the given keys and arcs.
GraphPtr Plain(const std::vector<uint32_t>& keys, const std::vector<std::pair<uint32_t, uint32_t>>& arcs,
               uint16_t flags = NODE_PHONE) {
    GraphPtr g(newGraph());
    for (uint32_t k : keys) {
        const uint32_t i = findOrAddNode(g.get(), k, 0, g->nodeCount);
        g->nodes[i].flags = flags;
        g->nodes[i].minDur = 10;
        g->nodes[i].maxDur = 100;
    }
    for (auto [a, b] : arcs) addConnection(g.get(), a, b, 3);
    return g;
}

uint32_t AddLabel(SearchGraph* g, const char* text) {
    const uint32_t i = findOrAddNode(g, graphAddText(g, text, static_cast<uint32_t>(strlen(text))), 0, g->nodeCount);
    g->nodes[i].flags = NODE_LABEL;
    return i;
}

TEST(GraphMerging, EquivalentNodesWordEndsAndMergedStates) {
    constexpr uint32_t Sg = GRAPH_START, E = GRAPH_END;
    // x -> p, p' -> y with p and p' equal: one node.
    GraphPtr g = Plain({1, 2, 2, 3}, {{Sg, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, E}});
    mergeEquivalentNodes(g.get(), 1, nullptr);
    EXPECT_EQ(g->nodeCount, 3u);
    // Different word ends keep them apart, in both directions.
    GraphPtr h = Plain({1, 2, 2, 3}, {{Sg, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, E}});
    addConnection(h.get(), 1, AddLabel(h.get(), "u"), 1);
    addConnection(h.get(), 2, AddLabel(h.get(), "v"), 1);
    mergeEquivalentNodes(h.get(), 3, nullptr);
    EXPECT_EQ(CountIf(h.get(), NODE_PHONE), 4u);
    // A loop does not send the comparison round for ever.
    GraphPtr loop = Plain({1, 1}, {{Sg, 0}, {Sg, 1}, {0, 0}, {1, 1}, {0, E}, {1, E}});
    EXPECT_EQ(sameFuture(loop.get(), 0, 1, GRAPH_START), 1);
    EXPECT_EQ(samePast(loop.get(), 0, 1, nullptr, 0), 0);

    // Merged word ends: yes and no become "(yes|no)"; yes again changes nothing.
    GraphPtr m = Plain({7, 7, 7}, {{Sg, 0}, {Sg, 1}, {Sg, 2}, {0, E}, {1, E}, {2, E}}, 0);
    addConnection(m.get(), 0, AddLabel(m.get(), "yes"), 1);
    addConnection(m.get(), 1, AddLabel(m.get(), "no"), 1);
    addConnection(m.get(), 2, 3, 1);  // yes again
    FreeList free{0, nullptr, 4};
    MergeMemo* memo = mergeMemoCreate(0);
    const uint32_t r = mergeState(m.get(), 0, 1, memo, 0, &free);
    const uint32_t w = wordEndOf(m.get(), r);
    ASSERT_NE(w, GRAPH_START);
    EXPECT_STREQ(graphLabel(m.get(), w), "(yes|no)");
    EXPECT_TRUE(m->nodes[r].flags & MERGED_ADDED_LABEL);
    const uint32_t again = mergeState(m.get(), r, 2, memo, 0, &free);
    EXPECT_EQ(wordEndOf(m.get(), again), w);
    EXPECT_EQ(mergeState(m.get(), 0, 1, memo, 0, &free), r);  // memoised
    mergeMemoFree(memo);
    DBFree(free.freeIndices);

    // An empty free list of capacity 4 grows the graph by 8 nodes.
    GraphPtr a = Plain({1}, {});
    FreeList list{0, nullptr, 4};
    GraphNode* keep = &a->nodes[0];
    allocNode(a.get(), &keep, nullptr, &list);
    EXPECT_EQ(a->nodeCount, 9u);
    EXPECT_EQ(list.count, 7u);
    EXPECT_EQ(keep, &a->nodes[0]);
    DBFree(list.freeIndices);
}

TEST(Pronunciations, PhoneGraphsAndTheirRefusals) {
    NamesPtr names = Names();
    struct Case {
        const char* text;
        int code;
        std::set<std::string> arcs;  // successor arcs
        uint32_t starts;
    } cases[] = {
        {"a b c", 0, {"!a>!b", "!b>!c", "!c>w"}, 1},
        {"a [b]", 0, {"!a>!b", "!a>w", "!b>w"}, 2},  // a and its copy that only ends
        {"a,5,30", 0, {"!a>w"}, 1},
        {"X", 0, {"!X>w"}, 1},
        {"a,5", 5, {}, 0},
        {"q", 5, {}, 0},
        {"a,0,0", 5, {}, 0},
        {"a,5,40000", 5, {}, 0},  // beyond the 16-bit duration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompileError e{};
        GraphPtr g(compilePronunciation(c.text, "w", names.get(), 0, &e));
        EXPECT_EQ(e.code, c.code) << e.text;
        if (c.code != 0) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        const uint32_t last = g->nodeCount - 1;
        EXPECT_STREQ(graphLabel(g.get(), last), "w");
        EXPECT_EQ(g->nodes[last].succCount + g->nodes[last].predCount, 0u);
        std::set<std::string> arcs = Succs(g.get(), names.get());
        for (const std::string& a : c.arcs) EXPECT_TRUE(arcs.count(a)) << a;
        uint32_t starts = 0;
        for (uint32_t i = 0; i < last; ++i)
            for (uint32_t k = 0; k < g->nodes[i].predCount; ++k) starts += g->nodes[i].pred[k] == GRAPH_START;
        EXPECT_EQ(starts, c.starts);
    }
    CompileError e{};
    GraphPtr d(compilePronunciation("a,5,30 X", "w", names.get(), 2, &e));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nodes[0].minDur, 5);
    EXPECT_EQ(d->nodes[0].maxDur, 30);
    EXPECT_EQ(d->nodes[1].key, uint32_t(N + 1));  // a temporary phoneme after the phones
    EXPECT_EQ(d->nodes[1].minDur, 20);
    EXPECT_EQ(d->nodes[1].model, 2);
    // The optional last phone: two phones end the word, none both ends and goes on.
    GraphPtr o(compilePronunciation("a [b]", "w", names.get(), 0, &e));
    uint32_t ending = 0;
    for (uint32_t i = 0; i + 1 < o->nodeCount; ++i) {
        bool word = false, more = false;
        for (uint32_t k = 0; k < o->nodes[i].succCount; ++k)
            (o->nodes[i].succ[k] == o->nodeCount - 1 ? word : more) = true;
        ending += word;
        EXPECT_FALSE(word && more);
    }
    EXPECT_EQ(ending, 2u);
}

TEST(Pronunciations, LexiconBindingSharesPastsAndLabelsWords) {
    NamesPtr names = Names();
    CompileError e{};
    GraphPtr g = PhoneGraph("g = ab | ac ;", {{"ab", "a b"}, {"ac", "a c"}}, names.get(), &e);
    ASSERT_NE(g, nullptr) << e.text;
    EXPECT_EQ(Succs(g.get(), names.get()),
              (std::set<std::string>{"!a>!b", "!a>!c", "!b>E", "!b>ab", "!c>E", "!c>ac"}));
    EXPECT_EQ(CountIf(g.get(), NODE_PHONE), 3u);  // the two a's share their past
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (g->nodes[i].flags & NODE_LABEL) {
            EXPECT_GE(i, 3u);
        }
    }
    // A tagged word carries its tag as the word end with the tag flag.
    GraphPtr tagged(compileGrammar("v = ab ; g = $v%7 ;", 0, nullptr, nullptr, &e));
    GraphPtr ab(compilePronunciation("a b", "ab", names.get(), 0, &e));
    SearchGraph* lexicon[1] = {ab.get()};
    GraphPtr withTag(applyLexicon(tagged.get(), lexicon, 1, 1, 0, &e));
    ASSERT_NE(withTag, nullptr) << e.text;
    EXPECT_TRUE(Succs(withTag.get(), names.get()).count("!b>7"));
    GraphPtr withoutTag(applyLexicon(tagged.get(), lexicon, 1, 0, 0, &e));
    EXPECT_TRUE(Succs(withoutTag.get(), names.get()).count("!b>ab%7"));
    // A word without an entry of its model.
    GraphPtr other(compilePronunciation("a b", "ab", names.get(), 1, &e));
    lexicon[0] = other.get();
    EXPECT_EQ(applyLexicon(tagged.get(), lexicon, 1, 0, 0, &e), nullptr);
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.text, "ab");
}

TEST(Expansion, ContextStatesMarkersAndDurations) {
    NamesPtr names = Names();
    CompileError e{};
    // Three phones: no left context for the first, no right context for the last.
    GraphPtr g = StateGraph("g = w ;", {{"w", "a b c"}}, names.get(), &e);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(e.code, 0) << e.text;
    const std::set<std::string> arcs = Succs(g.get(), names.get());
    for (const char* a : {"a-S:1>a-S:2/b", "a-S:2/b>b-S:0/a", "b-S:0/a>b-S:1", "b-S:1>b-S:2/c", "b-S:2/c>c-S:0/b",
                          "c-S:0/b>c-S:1", "c-S:1>E", "c-S:1>w", "c-S:1>!c", "a-S:2/b>!a"})
        EXPECT_TRUE(arcs.count(a)) << a;
    EXPECT_EQ(CountIf(g.get(), 0), 7u);
    EXPECT_EQ(CountIf(g.get(), NODE_PHONE), 3u);
    // State nodes, then labels, then the markers; markers carry nothing.
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        if (i < 7) {
            EXPECT_EQ(n.flags & 0x000C, 0);
        } else if (i == 7) {
            EXPECT_TRUE(n.flags & NODE_LABEL);
        } else {
            EXPECT_TRUE((n.flags & NODE_PHONE) && n.minDur == 0 && n.maxDur == 0 && n.succCount == 0);
        }
    }

    // Two left neighbours: a left state each, shared middle and right states.
    GraphPtr two = StateGraph("g = w ;", {{"w", "(a | b) c a"}}, names.get(), &e);
    ASSERT_EQ(e.code, 0) << e.text;
    const std::set<std::string> t = Succs(two.get(), names.get());
    EXPECT_TRUE(t.count("c-S:0/a>c-S:1") && t.count("c-S:0/b>c-S:1") && t.count("c-S:1>c-S:2/a"));
    uint32_t middles = 0;
    for (const std::string& a : t) middles += a.rfind("c-S:1>", 0) == 0;
    EXPECT_EQ(middles, 1u);

    // The pause over three states: 100, M - 200, 100; a small minimum becomes 5; one
    // marker for a phone that occurs twice.
    GraphPtr p = StateGraph("g = w ;", {{"w", "a .pau,30,600 b,6,90 a"}}, names.get(), &e);
    ASSERT_EQ(e.code, 0) << e.text;
    std::map<std::string, std::pair<int, int>> durations;
    for (uint32_t i = 0; i < p->nodeCount; ++i)
        if ((p->nodes[i].flags & 0x000C) == 0) durations[Name(p.get(), names.get(), i)] = {p->nodes[i].minDur, p->nodes[i].maxDur};
    EXPECT_EQ(durations[".pau-S:0/a"], std::make_pair(10, 100));
    EXPECT_EQ(durations[".pau-S:1"], std::make_pair(10, 400));
    EXPECT_EQ(durations[".pau-S:2/b"], std::make_pair(10, 100));
    EXPECT_EQ(durations["b-S:1"], std::make_pair(5, 30));
    EXPECT_EQ(CountIf(p.get(), NODE_PHONE), 3u);

    // Middle skips: the middle state of b gets bypassed.
    Names3* models[1] = {names.get()};
    EXPECT_EQ(allowMiddleSkips(g.get(), models, 1), 1);
    EXPECT_TRUE(Succs(g.get(), names.get()).count("b-S:0/a>b-S:2/c"));
}

TEST(Expansion, ContextListsWithoutTriphoneTables) {
    NamesPtr names = Names(false);
    Names3* models[1] = {names.get()};
    CompileError e{};
    const std::set<std::string> chain = {"a-S:1>a-S:2/b", "a-S:2/b>b-S:0/a", "b-S:0/a>b-S:1", "b-S:1>b-S:2/c",
                                         "b-S:2/c>c-S:0/b", "c-S:0/b>c-S:1", "c-S:1>E", "c-S:1>w"};
    // Both expansions give the same chain for lists of left, own and right units.
    for (bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace);
        GraphPtr g = PhoneGraph("g = w ;", {{"w", "a b c"}}, names.get(), &e);
        ASSERT_NE(g, nullptr) << e.text;
        if (inPlace) expandContextsInPlace(g.get(), models, 1, 0, &e);
        else expandGraph(g.get(), models, 1, 0, &e);
        ASSERT_EQ(e.code, 0) << e.text;
        const std::set<std::string> arcs = Succs(g.get(), names.get());
        for (const std::string& a : chain) EXPECT_TRUE(arcs.count(a)) << a;
        EXPECT_EQ(CountIf(g.get(), 0), 7u);
        for (uint32_t i = 0; i < g->nodeCount; ++i) {
            if (Name(g.get(), names.get(), i) != "b-S:1") continue;
            EXPECT_EQ(g->nodes[i].minDur, 10);
            EXPECT_EQ(g->nodes[i].maxDur, 100);
        }
    }
    // An unresolved temporary phoneme is fatal here.
    GraphPtr t = PhoneGraph("g = w ;", {{"w", "a T,10,100"}}, names.get(), &e);
    expandContextsInPlace(t.get(), models, 1, 0, &e);
    EXPECT_EQ(e.code, 8);
    EXPECT_EQ(t->nodeCount, 0u);
}

TEST(Expansion, FailuresLeaveNoNodes) {
    NamesPtr names = Names();
    CompileError e{};
    // An unresolved temporary phoneme is reported, the graph is still expanded.
    GraphPtr t = StateGraph("g = w ;", {{"w", "a T,10,100 b"}}, names.get(), &e);
    EXPECT_EQ(e.code, 8);
    EXPECT_STREQ(e.text, "Unresolved temporary phoneme \"T\"");
    EXPECT_GT(t->nodeCount, 0u);
    // A phone without durations or weights fails and leaves no nodes.
    GraphPtr z = StateGraph("g = w ;", {{"w", "a z"}}, names.get(), &e);
    EXPECT_EQ(e.code, 8);
    EXPECT_STREQ(e.text, "Unable to use phoneme with attributes (minDur,maxDur) all zero: z");
    EXPECT_EQ(z->nodeCount, 0u);
    // A graph whose arc is listed on one end only stops the expansion with its code.
    GraphPtr broken = Plain({1, 2}, {{GRAPH_START, 0}, {1, GRAPH_END}});
    addConnection(broken.get(), 0, 1, 1);
    Names3* models[1] = {names.get()};
    expandGraph(broken.get(), models, 1, 0, &e);
    EXPECT_EQ(e.code, 15);
    EXPECT_STREQ(e.text, "internal error in removeAllConnections()");
    EXPECT_EQ(broken->nodeCount, 0u);
}

// The invariants the decoders walk by.
void CheckNumbering(const SearchNetwork* n) {
    EXPECT_EQ(searchCheck(n), nullptr);
    for (uint32_t k = 0; k < n->stateCount; ++k) {
        if (k >= n->bufferedCount)
            netForPredecessors(n, k, [&](uint32_t p) { EXPECT_TRUE(p < n->bufferedCount || p > k) << k << "<" << p; });
        if (n->stateSuccCount[k] == NET_NO_ENTRIES || n->stateSuccCount[k] == 0) continue;
        bool word = false;
        netForSuccessorEntries(n, k, [&](uint32_t v) { word |= v >= n->stateCount && v < n->stateCount + n->wordCount; });
        const uint32_t at = (n->arcStart[k] & NET_ARC_START_MASK) +
                            (n->statePredCount[k] == NET_NO_ENTRIES ? 0 : n->statePredCount[k]);
        if (word) {
            EXPECT_TRUE(n->arcs[at] >= n->stateCount && n->arcs[at] < n->stateCount + n->wordCount);
        }
    }
    for (uint32_t i = 1; i < n->entryCount; ++i) EXPECT_GT(n->entryStates[i - 1], n->entryStates[i]);
}

TEST(SearchBuilding, NumberingFramesAndTables) {
    NamesPtr names = Names();
    Names3* models[1] = {names.get()};
    CompileError e{};
    GraphPtr g = StateGraph("g = w | <x> ;", {{"w", "a,80,600 b c"}, {"x", "c,10,2550"}}, names.get(), &e);
    ASSERT_EQ(e.code, 0) << e.text;
    NetPtr n(buildSearch(g.get(), 10.0f, 0.0f, models, 1, -640, nullptr, nullptr, 8, &e));
    ASSERT_NE(n, nullptr) << e.text;
    CheckNumbering(n.get());
    EXPECT_GE(n->bufferedCount, 1u);
    EXPECT_EQ(n->wordCount, 2u);
    EXPECT_EQ(n->thresholdCount, n->entryCount);
    EXPECT_EQ(n->netFlags, 8);
    EXPECT_EQ(n->outputCount, kUnits + 3);
    EXPECT_EQ(n->modelChecksum[0], static_cast<int32_t>(NamesChecksum(names.get())));
    // a's 80..600 ms over its three states: 27..200 ms each, 3 and 20 frames.
    bool found = false;
    for (uint32_t d = 0; d < n->descCount; ++d)
        found |= n->descriptors[d].outputId == Unit(1, 1, 0) && n->descriptors[d].minDuration == 3 &&
                 n->descriptors[d].maxDuration == 20;
    EXPECT_TRUE(found);

    // A chain: implicit arcs, one entry, one final, no thresholds without garbage mode.
    GraphPtr chain = StateGraph("g = w ;", {{"w", "a b"}}, names.get(), &e);
    NetPtr c(buildSearch(chain.get(), 10.0f, 0.0f, models, 1, SEARCH_NO_THRESHOLDS, nullptr, nullptr, 0, &e));
    ASSERT_NE(c, nullptr) << e.text;
    CheckNumbering(c.get());
    EXPECT_EQ(c->entryCount, 1u);
    EXPECT_EQ(c->finalCount, 1u);
    EXPECT_EQ(c->thresholdCount, 0u);
    EXPECT_EQ(c->bufferedCount, 0u);
    EXPECT_EQ(c->statePredCount[0], NET_NO_ENTRIES);
    // changeWordMarkup: the only word reads the new text.
    NetPtr r(changeWordMarkup(c.get(), "hello"));
    EXPECT_STREQ(r->names + r->nameOffsets[0], "hello");
    EXPECT_STREQ(c->names + c->nameOffsets[0], "w");
}

TEST(SearchBuilding, DescriptorsWordMapsAndRefusals) {
    NamesPtr names = Names();
    Names3* models[1] = {names.get()};
    // States by hand: two equal ones share a descriptor; 0 ms gives one frame, a maximum
    // below the minimum gives the minimum.
    GraphPtr g = Plain({1, 1, 2}, {{GRAPH_START, 0}, {GRAPH_START, 1}, {0, 2}, {1, 2}}, 0);
    g->nodes[0].minDur = g->nodes[1].minDur = 0;
    g->nodes[2].minDur = 50, g->nodes[2].maxDur = 20;
    addConnection(g.get(), 2, GRAPH_END, 1);
    const uint32_t w = AddLabel(g.get(), "yes");
    const uint32_t nota = AddLabel(g.get(), "nota#yes");
    addConnection(g.get(), 2, w, 1);
    addConnection(g.get(), 1, nota, 1);
    CompileError e{};
    NetPtr n(buildSearch(g.get(), 10.0f, 0.0f, models, 1, 0, nullptr, nullptr, 0, &e));
    ASSERT_NE(n, nullptr) << e.text;
    std::set<std::pair<int, int>> ranges;
    for (uint32_t d = 0; d < n->descCount; ++d) ranges.insert({n->descriptors[d].minDuration, n->descriptors[d].maxDuration});
    EXPECT_EQ(n->descCount, 2u);
    EXPECT_TRUE(ranges.count({1, 10}));
    EXPECT_TRUE(ranges.count({5, 5}));
    EXPECT_EQ(n->wordMapCount, 2u);
    EXPECT_EQ(n->wordMap[1], 0);
    // "nota#" naming no word fails with code 31.
    GraphPtr h = Plain({1}, {{GRAPH_START, 0}}, 0);
    addConnection(h.get(), 0, GRAPH_END, 1);
    addConnection(h.get(), 0, AddLabel(h.get(), "nota#none"), 1);
    NetPtr bad(buildSearch(h.get(), 10.0f, 0.0f, models, 1, 0, nullptr, nullptr, 0, &e));
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(e.code, 31);
    EXPECT_STREQ(e.text, "nota#none");
    // No node after the start: code 11.
    GraphPtr none = Plain({1}, {}, 0);
    EXPECT_EQ(buildSearch(none.get(), 10.0f, 0.0f, models, 1, 0, nullptr, nullptr, 0, &e), nullptr);
    EXPECT_EQ(e.code, 11);
}

}  // namespace
