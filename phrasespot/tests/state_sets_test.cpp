// Determinisation and minimisation of search graphs, checked against OpenFst: each graph
// is also written as an acceptor whose arcs into a node carry the node's key (paired with
// the key of the node they leave, so that nodes of different keys never merge), and
// fstdeterminize with fstminimize must reach the state count of our two passes (plus the
// acceptor's start and final states), with fstequivalent holding between the input and
// our result; on the edge cases and on random grammars. Then the passes' own cases.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fst_acceptor.h"
#include "graph/state_sets.h"
#include "platform/test_support.h"
#include "search/grammar.h"
#include "search/search_graph.h"
#include "support/ps_support.h"

namespace {

using fstacceptor::Grammar;
using fstacceptor::GraphPtr;
using fstacceptor::RandomExpression;
using fstacceptor::Acceptor;
using fstacceptor::Labels;

struct FstResult {
    int states = -1;
    bool equivalent = false;
};

FstResult OpenFst(const testsupport::ScratchDir& dir, const std::string& input, const std::string& ours) {
    const std::string in = dir.Path("in.txt"), mine = dir.Path("ours.txt");
    EXPECT_TRUE(testsupport::WriteFile(in, testsupport::Bytes(input.begin(), input.end())));
    EXPECT_TRUE(testsupport::WriteFile(mine, testsupport::Bytes(ours.begin(), ours.end())));
    const std::string d = dir.path() + "/";
    const std::string script = "cd " + d + " && fstcompile --acceptor in.txt in.fst && fstdeterminize in.fst det.fst && "
                               "fstminimize det.fst min.fst && fstinfo min.fst | grep '# of states' | awk '{print $NF}' && "
                               "fstcompile --acceptor ours.txt ours.fst && fstdeterminize ours.fst ours_det.fst && "
                               "(fstequivalent det.fst ours_det.fst && echo same || echo different)";
    const std::string out = testsupport::CommandOutput(script);
    FstResult r;
    r.states = atoi(out.c_str());
    r.equivalent = out.find("same") != std::string::npos;
    return r;
}

// No node has two successors of one key, and no two start nodes share a key.
bool Deterministic(const SearchGraph* g, Labels& labels) {
    std::set<int> starts;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        std::set<int> seen;
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
            const uint32_t s = g->nodes[i].succ[k];
            if (s < g->nodeCount && !seen.insert(labels.Id(g, s)).second) return false;
        }
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
            if (g->nodes[i].pred[k] >= g->nodeCount && !starts.insert(labels.Id(g, i)).second) return false;
    }
    return true;
}

void CheckAgainstOpenFst(const testsupport::ScratchDir& dir, const std::string& grammar) {
    SCOPED_TRACE(grammar);
    GraphPtr input = Grammar(grammar);
    ASSERT_NE(input, nullptr);
    GraphPtr ours(copyGraph(input.get()));
    graphDeterminize(ours.get());
    graphMinimize(ours.get());
    Labels labels;
    const std::string in = Acceptor(input.get(), labels), out = Acceptor(ours.get(), labels);
    EXPECT_TRUE(Deterministic(ours.get(), labels));
    const FstResult r = OpenFst(dir, in, out);
    EXPECT_EQ(r.states, static_cast<int>(ours->nodeCount) + 2);
    EXPECT_TRUE(r.equivalent);
}


TEST(StateSets, PassesMatchOpenFstOnTheEdgeCasesAndRandomGrammars) {
    ASSERT_TRUE(testsupport::ProgramInstalled("fstcompile"));
    testsupport::ScratchDir dir;
    const char* const kCases[] = {
        "g = a b | a c ;",          // two starts of one key
        "g = a b c ;",              // already minimal
        "g = x a | y a ;",          // equal futures of different keys stay apart
        "g = a <b> c | a b c ;",    // a loop beside its own unrolling
        "g = [a] b | {c} b | a ;",  // bypasses
        "v = a | b ; g = $v c $v ;",
    };
    for (const char* c : kCases) CheckAgainstOpenFst(dir, c);
    std::mt19937 rng(82);
    for (int i = 0; i < 200; ++i) CheckAgainstOpenFst(dir, "g = " + RandomExpression(rng, 2) + " ;");
}

// A chain of state nodes (keys given) with a word-end label after the last; user doubles
// per node.
GraphPtr States(const std::vector<std::vector<uint32_t>>& branches, const std::vector<double>& users) {
    GraphPtr g(newGraph());
    const uint32_t word = graphAddText(g.get(), "w", 1);
    uint32_t k = 0;
    std::vector<uint32_t> ends;
    for (const auto& branch : branches) {
        uint32_t prev = GRAPH_START;
        for (uint32_t key : branch) {
            const uint32_t i = findOrAddNode(g.get(), key, 0, g->nodeCount);
            g->nodes[i].minDur = 5;
            const double u = k < users.size() ? users[k] : 0;
            memcpy(g->nodes[i].user, &u, sizeof u);
            ++k;
            addConnection(g.get(), prev, i, 3);
            prev = i;
        }
        ends.push_back(prev);
    }
    const uint32_t label = findOrAddNode(g.get(), word, 0, g->nodeCount);
    g->nodes[label].flags = NODE_LABEL;
    for (uint32_t e : ends) {
        addConnection(g.get(), e, GRAPH_END, 1);
        addConnection(g.get(), e, label, 1);
    }
    return g;
}

TEST(StateSets, UserDoublesAddUpAndAnnotationsGoLast) {
    // Two branches that differ only in their user doubles become one.
    GraphPtr g = States({{7, 8}, {7, 8}}, {1.5, 2.0, 0.25, 4.0});
    graphDeterminize(g.get());
    graphMinimize(g.get());
    ASSERT_EQ(g->nodeCount, 3u);
    double sums[2];
    for (int i = 0; i < 2; ++i) memcpy(&sums[i], g->nodes[i].user, sizeof(double));
    std::multiset<double> got(sums, sums + 2);
    EXPECT_EQ(got, (std::multiset<double>{1.75, 6.0}));
    // The word-end label is last, without lists of its own, and still the word end.
    const GraphNode& label = g->nodes[2];
    EXPECT_TRUE(label.flags & NODE_LABEL);
    EXPECT_EQ(label.succCount + label.predCount, 0u);
    bool pointed = false;
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) pointed |= g->nodes[i].succ[k] == 2;
    EXPECT_TRUE(pointed);

    // Different word ends keep otherwise equal branches apart.
    GraphPtr h = States({{7}, {7}}, {});
    const uint32_t other = graphAddText(h.get(), "v", 1);
    const uint32_t second = findOrAddNode(h.get(), other, 0, h->nodeCount);
    h->nodes[second].flags = NODE_LABEL;
    GraphNode& n1 = h->nodes[1];
    for (uint32_t k = 0; k < n1.succCount; ++k)
        if (n1.succ[k] == 2) n1.succ[k] = second;
    graphDeterminize(h.get());
    graphMinimize(h.get());
    uint32_t states = 0;
    for (uint32_t i = 0; i < h->nodeCount; ++i) states += (h->nodes[i].flags & NODE_LABEL) == 0;
    EXPECT_EQ(states, 2u);
}

TEST(StateSets, SetsAndTables) {
    IntSet* s = intSetCreate();
    for (uint32_t v = 0; v < 100; ++v) EXPECT_EQ(intSetAdd(s, v * 7), 1);
    EXPECT_EQ(intSetAdd(s, 14), 0);
    EXPECT_EQ(s->count, 100u);
    EXPECT_EQ(s->bucketCount, 128u);
    for (uint32_t v = 0; v < 90; ++v) EXPECT_EQ(intSetRemove(s, v * 7), 1);
    EXPECT_EQ(intSetRemove(s, 0), 0);
    EXPECT_EQ(s->bucketCount, 32u);  // shrinks with its count
    EXPECT_TRUE(intSetContains(s, 99 * 7));
    IntSet* t = intSetCreate();
    for (uint32_t v = 99; v >= 90; --v) intSetAdd(t, v * 7);
    EXPECT_TRUE(intSetEqual(s, t));
    intSetFree(s);
    intSetFree(t);

    StateSetTable* bySet = stateSetTableCreate(STATE_SETS_BY_SET);
    GraphPtr g = States({{1, 2}}, {});
    const std::string printed = testsupport::CapturedStdout(
        [&] { EXPECT_EQ(stateSetTableAddByKey(bySet, g.get(), 0, nodeKeyOf(g.get(), 0, 0)), 0); });
    EXPECT_EQ(printed, "Cannot add by token; states organized by set!");
    stateSetTableFree(bySet, 1);
}

}  // namespace
