// Merging, comparing and cleaning grammar graphs, checked against OpenFst: a merge accepts
// exactly the union (fstunion, then fstequivalent) and shares common beginnings; trimming
// and the zero-weight removal keep the accepted language; the structure test agrees with
// fstisomorphic on random pairs, renumbered copies among them; and the similarity ratio.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fst_acceptor.h"
#include "graph/graph_edit.h"
#include "graph/graph_union.h"
#include "graph/state_sets.h"
#include "search/grammar.h"
#include "support/ps_support.h"

namespace {

using fstacceptor::Grammar;
using fstacceptor::GraphPtr;
using fstacceptor::RandomExpression;
using fstacceptor::Acceptor;
using fstacceptor::Labels;
using fstacceptor::WriteText;


// A grammar graph as state nodes: each keyed by its word's first letter, flags cleared,
// every weight `weight`.
GraphPtr States(const std::string& text, double weight) {
    GraphPtr g = Grammar(text);
    for (uint32_t i = 0; g && i < g->nodeCount; ++i) {
        // The word is read before the key is replaced, since the key is what leads to its text in
        // the pool. Words that share a first letter get the same key, so they can no longer be
        // told apart by it.
        g->nodes[i].key = static_cast<uint8_t>(graphLabel(g.get(), i)[0]);
        g->nodes[i].flags = 0;
        memcpy(&g->nodes[i].user[4], &weight, sizeof weight);
    }
    return g;
}


// Counts the nodes that carry the text and can begin a phrase. A predecessor index at or beyond
// nodeCount is no node and is taken as the start boundary. A result of 1 after a merge means that
// a shared first word was not duplicated; nodes without a label are passed over.
int StartsWithText(const SearchGraph* g, const char* text) {
    int n = 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        bool start = false;
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k) start |= g->nodes[i].pred[k] >= g->nodeCount;
        const char* t = graphLabel(g, i);
        n += start && t != nullptr && strcmp(t, text) == 0;
    }
    return n;
}

// Runs `script` in the scratch directory after writing the acceptors; its output.
std::string Fst(const testsupport::ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files,
                const std::string& script) {
    for (const auto& [name, text] : files) WriteText(dir, name, text);
    return testsupport::CommandOutput("cd " + dir.path() + " && " + script);
}

// Expects x.fst and y.fst from the script before it. fstequivalent works on deterministic
// acceptors, hence the two determinize steps. If an earlier command in the chain fails, neither
// word is printed, and a test looking for "same" fails too.
const char kEquivalent[] =
    "fstdeterminize x.fst xd.fst && fstdeterminize y.fst yd.fst && (fstequivalent xd.fst yd.fst && echo same || echo different)";

TEST(GraphUnion, MergeSharesBeginningsAndAcceptsTheUnion) {
    ASSERT_TRUE(testsupport::ProgramInstalled("fstunion"));
    testsupport::ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"g = a b c | a b d ;", "h = a b e | x ;"},
        {"g = a b ;", "h = c d ;"},
        {"g = a <b> c ;", "h = a {b} d | a ;"},
        {"g = a [b] c ;", "h = a b c ;"},
    };
    std::mt19937 rng(84);
    for (int i = 0; i < 40; ++i)
        pairs.emplace_back("g = " + RandomExpression(rng, 2, 4) + " ;", "h = " + RandomExpression(rng, 2, 4) + " ;");
    for (const auto& [ga, gb] : pairs) {
        SCOPED_TRACE(ga + " + " + gb);
        GraphPtr a = Grammar(ga), b = Grammar(gb);
        ASSERT_TRUE(a && b);
        // The acceptors are compiled without a symbol table, so a word must have the same number
        // in all three texts; the shared Labels object carries the numbering across.
        Labels labels;
        const std::string fa = Acceptor(a.get(), labels), fb = Acceptor(b.get(), labels);
        // graphMerge takes ownership of its arguments, as the release() calls further down show,
        // so it is given copies here and a and b keep their own graphs.
        GraphPtr m(graphMerge(copyGraph(a.get()), copyGraph(b.get())));
        ASSERT_NE(m, nullptr);
        // fstunion joins its inputs with epsilon arcs. They have to go before fstdeterminize,
        // which would treat epsilon as an ordinary symbol and leave the result unfit for the
        // comparison.
        const std::string out = Fst(dir, {{"a.txt", fa}, {"b.txt", fb}, {"m.txt", Acceptor(m.get(), labels)}},
                                    "fstcompile --acceptor a.txt a.fst && fstcompile --acceptor b.txt b.fst && "
                                    "fstcompile --acceptor m.txt y.fst && fstunion a.fst b.fst | fstrmepsilon > x.fst && " +
                                        std::string(kEquivalent));
        EXPECT_NE(out.find("same"), std::string::npos) << out;
        for (uint32_t i = 0; i < m->nodeCount; ++i) {
            const uint16_t origin = m->nodes[i].flags & 0x0030;
            EXPECT_NE(origin, 0) << "node " << i << " carries its origin";
        }
    }
    // The common beginning "a b" is one path of the merge: a b, then c, d and x.
    GraphPtr m(graphMerge(Grammar("g = a b c ;").release(), Grammar("h = a b d | x ;").release()));
    EXPECT_EQ(StartsWithText(m.get(), "a"), 1);
    EXPECT_EQ(StartsWithText(m.get(), "x"), 1);
    // Unshared, the inputs would give 3 + 4 = 7 nodes; sharing a and b saves two.
    EXPECT_EQ(m->nodeCount, 5u);
    EXPECT_EQ(graphMerge(nullptr, nullptr), nullptr);
}

TEST(GraphUnion, TrimAndZeroWeightRemovalKeepTheLanguage) {
    testsupport::ScratchDir dir;
    const char* grammars[] = {"g = a b c | a d ;", "g = a <b> c | e ;", "g = [a] b {c} d ;"};
    for (const char* text : grammars) {
        SCOPED_TRACE(text);
        // Kind 0 removes nodes by reachability from a graph of label nodes; kind 1 removes them by
        // weight from state nodes that weigh 1.0, the two added ones excepted.
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind);
            GraphPtr g = kind == 0 ? Grammar(text) : States(text, 1.0);
            // A dead end after the first node and a node no start reaches.
            const double zero = 0;
            // Both indices are fixed before the nodes exist: in a graph of n nodes the dead end
            // becomes n and the lonely node n + 1.
            const uint32_t dead = g->nodeCount, lonely = g->nodeCount + 1;
            const uint32_t key = g->nodes[0].key;
            findOrAddNode(g.get(), key, 0, g->nodeCount);
            g->nodes[dead].flags = g->nodes[0].flags;
            findOrAddNode(g.get(), key, 0, g->nodeCount);
            g->nodes[lonely].flags = g->nodes[0].flags;
            memcpy(&g->nodes[dead].user[4], &zero, sizeof zero);
            memcpy(&g->nodes[lonely].user[4], &zero, sizeof zero);
            // The dead end gets a way in but none out; the lonely node gets ways out but none in.
            // Neither lies on a path from start to end, so the language written to before is still
            // that of the grammar.
            addConnection(g.get(), 0, dead, 3);
            addConnection(g.get(), lonely, 1, 3);
            addConnection(g.get(), lonely, GRAPH_END, 1);
            Labels labels;
            const std::string before = Acceptor(g.get(), labels);
            const uint32_t count = g->nodeCount;
            if (kind == 0) {
                FreeList* list = static_cast<FreeList*>(DBCalloc(sizeof(FreeList)));
                graphTrim(g.get(), list);
                EXPECT_EQ(list->count, 2u);
                // The trim has listed the two nodes, and the compaction works from that list. g
                // gives up its pointer first, because the graph to own from here on is the one
                // returned.
                SearchGraph* kept = graphCompact(g.release(), list, 0);
                ASSERT_NE(kept, nullptr);
                g.reset(kept);
            } else {
                graphDropZeroWeight(g.get());
            }
            EXPECT_EQ(g->nodeCount, count - 2);
            const std::string out = Fst(dir, {{"x.txt", before}, {"y.txt", Acceptor(g.get(), labels)}},
                                        "fstcompile --acceptor x.txt x.fst && fstcompile --acceptor y.txt y.fst && " +
                                            std::string(kEquivalent));
            EXPECT_NE(out.find("same"), std::string::npos) << out << before << Acceptor(g.get(), labels);
        }
    }
    // Without a weighted node nothing is dropped.
    GraphPtr none = States("g = a b ;", 0.0);
    // By weight alone both nodes would go and leave an empty graph; with no weighted node at all
    // the graph has to stay as it is.
    graphDropZeroWeight(none.get());
    EXPECT_EQ(none->nodeCount, 2u);
}

// A copy with its nodes in a random order.
GraphPtr Renumbered(const SearchGraph* g, std::mt19937& rng) {
    GraphPtr c(copyGraph(g));
    std::vector<uint32_t> order(c->nodeCount);
    // iota gives 0 to n - 1 and the shuffle keeps each index once, so reorderNodes receives a true
    // permutation.
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), rng);
    reorderNodes(c.get(), order.data());
    return c;
}

TEST(GraphUnion, SameStructureAgreesWithFstIsomorphic) {
    ASSERT_TRUE(testsupport::ProgramInstalled("fstisomorphic"));
    testsupport::ScratchDir dir;
    std::mt19937 rng(1384);
    // One shell run handles the 200 pairs and prints a digit for each: 0 for isomorphic, 1
    // otherwise, the same meaning as the result of graphSameStructure. What fstisomorphic itself
    // prints is discarded, so that it cannot add digits to the list.
    std::string script = "for i in $(seq 0 199); do fstcompile --acceptor a$i.txt a.fst && fstcompile --acceptor b$i.txt b.fst && "
                         "(fstisomorphic a.fst b.fst >/dev/null 2>&1 && echo 0 || echo 1); done";
    std::vector<int> ours;
    std::vector<std::pair<std::string, std::string>> files;
    int renumbered = 0, sameCount = 0;
    for (int i = 0; i < 200; ++i) {
        GraphPtr a = Grammar("g = " + RandomExpression(rng, 1, 2) + " ;");
        graphDeterminize(a.get());
        graphMinimize(a.get());
        GraphPtr b;
        if (i % 3 == 0) {
            b = Renumbered(a.get(), rng);
            ++renumbered;
        } else if (i % 3 == 1) {  // the same numbers of nodes, one of them another word
            b = Renumbered(a.get(), rng);
            const uint32_t n = static_cast<uint32_t>(rng() % b->nodeCount);
            // The node takes its neighbour's word, wrapping at the end: with 3 nodes, node 2 takes
            // that of node 0. In a graph of one node, or where both words were already equal,
            // nothing changes, so no fixed result is asserted for this kind and the tool decides.
            b->nodes[n].key = b->nodes[(n + 1) % b->nodeCount].key;
        } else {
            b = Grammar("g = " + RandomExpression(rng, 1, 2) + " ;");
            graphDeterminize(b.get());
            graphMinimize(b.get());
        }
        sameCount += a->nodeCount == b->nodeCount;
        Labels labels;
        files.emplace_back("a" + std::to_string(i) + ".txt", Acceptor(a.get(), labels));
        files.emplace_back("b" + std::to_string(i) + ".txt", Acceptor(b.get(), labels));
        ours.push_back(graphSameStructure(a.get(), b.get()));
        if (i % 3 == 0) EXPECT_EQ(ours.back(), 0) << "a renumbered copy";
    }
    const std::string out = Fst(dir, files, script);
    std::vector<int> theirs;
    for (char c : out)
        if (c == '0' || c == '1') theirs.push_back(c - '0');
    // A pair whose files fail to compile prints no digit; the length check catches that before
    // results are compared by index.
    ASSERT_EQ(theirs.size(), 200u) << out;
    int differing = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ours[i], theirs[i]) << "pair " << i;
        differing += theirs[i];
    }
    EXPECT_GT(sameCount - renumbered, 20);  // pairs that the node count alone does not decide
    EXPECT_GT(differing, 20);
}

TEST(GraphUnion, SimilarityAndTheSmallSteps) {
    GraphPtr g = States("g = a b c | a d | e ;", 1.0);
    graphDeterminize(g.get());
    graphMinimize(g.get());
    EXPECT_FLOAT_EQ(graphSimilarity(g.get(), g.get()), 1.0f);
    GraphPtr other = States("g = x y ;", 1.0);
    EXPECT_FLOAT_EQ(graphSimilarity(g.get(), other.get()), 0.0f);
    GraphPtr half = States("g = a b c ;", 1.0);
    EXPECT_GT(graphSimilarity(g.get(), half.get()), 0.5f);
    EXPECT_FLOAT_EQ(graphSimilarity(nullptr, g.get()), -1.0f);

    // Spares, then a compaction whose last node is deleted moves nothing.
    GraphPtr s = Grammar("g = a b c ;");
    // 3 nodes plus 10 spares make 13. The spares count as deleted, so the last node, 12, is one of
    // them.
    FreeList* spares = graphAddSpares(s.get());
    EXPECT_EQ(s->nodeCount, 13u);
    EXPECT_EQ(spares->count, 10u);
    EXPECT_TRUE(graphNodeDeleted(s->nodes[12]));
    const uint32_t c = s->nodes[2].key;
    SearchGraph* compact = graphCompact(s.release(), spares, 0);
    ASSERT_NE(compact, nullptr);
    s.reset(compact);
    EXPECT_EQ(s->nodeCount, 3u);
    EXPECT_EQ(s->nodes[2].key, c);

    // Ordering puts predecessors first; label nodes go last.
    GraphPtr o = States("g = a b c ;", 1.0);
    // Puts the chain into the order c, b, a, so the ordering has work to do. Asking for smaller
    // predecessor indices makes sense here because the chain has no loop.
    std::vector<uint32_t> reverse = {2, 1, 0};
    reorderNodes(o.get(), reverse.data());
    graphOrderByPredecessors(o.get());
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t k = 0; k < o->nodes[i].predCount; ++k)
            if (o->nodes[i].pred[k] < 3) EXPECT_LT(o->nodes[i].pred[k], i);
    EXPECT_EQ(graphCountStates(o.get()), 3u);
    o->nodes[1].flags = NODE_LABEL | 0x0030;
    // Node 1 moves to the last place, 2, and loses its predecessors. Clearing the marks then
    // leaves NODE_LABEL set, and keeping the plain prefix cuts the graph to the 2 nodes before the
    // label, so it comes after this step.
    graphLabelsLast(o.get());
    EXPECT_EQ(o->nodes[2].flags & NODE_LABEL, NODE_LABEL);
    EXPECT_EQ(o->nodes[2].predCount, 0u);
    graphClearMarks(o.get());
    EXPECT_EQ(o->nodes[2].flags, NODE_LABEL);
    graphKeepPlainPrefix(o.get());
    EXPECT_EQ(o->nodeCount, 2u);
    EXPECT_EQ(graphStepNone() + graphStepNoneToo(), 0);
    EXPECT_EQ(graphStepSame(1ull << 40), 1ull << 40);
    EXPECT_EQ(graphStepSameToo(7), 7u);
}

}  // namespace
