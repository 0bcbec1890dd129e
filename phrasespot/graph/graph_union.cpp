/*
 * Merges two graphs into one, measures how much two graphs share and tests two graphs for equality
 * up to node numbering. graphMerge appends the smaller graph's nodes to the larger, lets
 * PairMerger build joint nodes for matching starts, and then deletes what no start reaches. During
 * the merge one node array holds three ranges: the larger graph, the appended one and the joint
 * nodes. graphSimilarity runs graphMerge on stripped copies and compares state counts.
 * graphSameStructure narrows candidate pairs with sameSubgraph and has MapsArcs confirm the final
 * mapping.
 */
#include "graph_union.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graph/graph_edit.h"
#include "graph/state_sets.h"
#include "search/graph_merge.h"
#include "support/ps_support.h"

namespace {

// Marks come in pairs, one bit for each argument of graphMerge. While the merge runs, first means
// the larger graph; SwapMarks exchanges the bits at the end when that was the second argument.
constexpr uint16_t kFromFirst = 0x0010, kFromSecond = 0x0020, kLabelFirst = 0x0040, kLabelSecond = 0x0080,
                   kEndFirst = 0x0100, kEndSecond = 0x0200;

bool HasStart(const GraphNode& n) {
    for (uint32_t k = 0; k < n.predCount; ++k)
        if (graphSentinel(n.pred[k])) return true;
    return false;
}

// An end is an arc to an index outside the graph, so the answer depends on nodeCount being
// current.
bool HasEnd(const SearchGraph* g, const GraphNode& n) {
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (n.succ[k] >= g->nodeCount) return true;
    return false;
}

// Offset of `text` among the label texts of g's label nodes, or -1.
int64_t FindLabelText(const SearchGraph* g, const char* text, uint32_t* node) {
    // The first match wins. The offset is returned in 64 bits so that -1 cannot collide with a
    // 32-bit offset.
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (!(g->nodes[i].flags & NODE_LABEL)) continue;
        const char* t = graphLabel(g, i);
        if (t != nullptr && strcmp(t, text) == 0) {
            if (node != nullptr) *node = i;
            return g->nodes[i].key;
        }
    }
    return -1;
}

// Every predecessor list made again from the successor lists; start markers stay.
void RebuildPredecessors(SearchGraph* g) {
    std::vector<bool> start(g->nodeCount);
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        // The start marker lives in the pred list, so it is noted before the list is freed. All
        // lists are emptied in this pass, since the next one adds to the lists of nodes before and
        // after the current one.
        start[i] = HasStart(g->nodes[i]);
        DBFree(g->nodes[i].pred);
        g->nodes[i].pred = nullptr;
        g->nodes[i].predCount = 0;
    }
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (start[i]) g->nodes[i].pred = listAddUnique(g->nodes[i].pred, &g->nodes[i].predCount, GRAPH_START);
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
            const uint32_t s = g->nodes[i].succ[k];
            if (s < g->nodeCount) g->nodes[s].pred = listAddUnique(g->nodes[s].pred, &g->nodes[s].predCount, i);
        }
    }
}

// The memoised merge of node pairs (one of each graph) into new nodes whose futures are
// the union of both; successors of equal keys are merged in turn, so loops end at the memo.
struct PairMerger {
    SearchGraph* g;
    uint16_t mask;
    // Holds the joint node of each pair begun so far, including pairs whose successors are still
    // being worked out.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> memo;

    // The range test comes first, so a boundary marker is not used as an index.
    bool Annotation(uint32_t v) const { return v < g->nodeCount && (g->nodes[v].flags & mask); }
    bool SameKey(uint32_t s, uint32_t t) const {
        return nodeKeyEqual(nodeKeyOf(g, s, mask), nodeKeyOf(g, t, mask));
    }
    // Takes p from the larger graph and q from the other and returns the index of their joint
    // node, whose key and payload come from p. The node array may move, so callers must hold
    // indices across the call, not references.
    uint32_t Merge(uint32_t p, uint32_t q) {
        const auto found = memo.find({p, q});
        if (found != memo.end()) return found->second;
        const uint32_t r = g->nodeCount;
        g->nodes = static_cast<GraphNode*>(DBRealloc(g->nodes, (size_t(r) + 1) * sizeof(GraphNode)));
        ++g->nodeCount;
        GraphNode fresh = g->nodes[p];
        fresh.flags = static_cast<uint16_t>((fresh.flags & (NODE_PHONE | NODE_LABEL)) | kFromFirst | kFromSecond);
        // The struct copy would otherwise share p's lists, giving them two owners.
        fresh.succ = fresh.pred = nullptr;
        fresh.succCount = fresh.predCount = 0;
        fresh.work = 0;
        g->nodes[r] = fresh;
        // Entered before the successors are visited. If p and q each loop to themselves, the inner
        // call finds r here and the joint node gets an arc to itself; without the entry the
        // recursion would not end.
        memo[{p, q}] = r;
        // Copies are taken because the recursive calls below can move the node array through which
        // these lists are reached.
        const std::vector<uint32_t> ps(g->nodes[p].succ, g->nodes[p].succ + g->nodes[p].succCount);
        const std::vector<uint32_t> qs(g->nodes[q].succ, g->nodes[q].succ + g->nodes[q].succCount);
        std::vector<uint32_t> out;
        std::vector<bool> pairedQ(qs.size(), false);
        uint16_t marks = 0;
        for (uint32_t s : ps) {
            if (s >= g->nodeCount) {
                marks |= kEndFirst;
                continue;
            }
            if (Annotation(s)) {
                marks |= kLabelFirst;
                out.push_back(s);
                continue;
            }
            bool paired = false;
            // A successor of q is paired at most once, and the first match is taken. If p leads to
            // keys A and B and q to B and C, the result leads to p's A, a joint B and q's C.
            for (size_t k = 0; k < qs.size(); ++k)
                if (!pairedQ[k] && qs[k] < g->nodeCount && !Annotation(qs[k]) && SameKey(s, qs[k])) {
                    pairedQ[k] = paired = true;
                    out.push_back(Merge(s, qs[k]));
                    break;
                }
            // An unpaired successor keeps its original node, which the old parent and the joint
            // node then both point to.
            if (!paired) out.push_back(s);
        }
        for (size_t k = 0; k < qs.size(); ++k) {
            const uint32_t t = qs[k];
            if (t >= g->nodeCount) {
                marks |= kEndSecond;
            } else if (Annotation(t)) {
                marks |= kLabelSecond;
                out.push_back(t);
            } else if (!pairedQ[k]) {
                out.push_back(t);
            }
        }
        // Ends from either side collapse into one arc; the marks still tell which side had one.
        if (marks & (kEndFirst | kEndSecond)) out.push_back(GRAPH_START);
        // Fetched after the recursion, as a reference taken earlier could point into the old
        // array.
        GraphNode& n = g->nodes[r];
        n.flags |= marks;
        for (uint32_t v : out) n.succ = listAddUnique(n.succ, &n.succCount, v);
        return r;
    }
};

void SwapMarks(SearchGraph* g) {
    const std::pair<uint16_t, uint16_t> pairs[] = {{kFromFirst, kFromSecond}, {kLabelFirst, kLabelSecond}, {kEndFirst, kEndSecond}};
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        uint16_t& f = g->nodes[i].flags;
        for (const auto& [x, y] : pairs) {
            // Both bits are read before either is written, so a node with both keeps both, while
            // 0x0010 alone becomes 0x0020.
            const bool hx = f & x, hy = f & y;
            f = static_cast<uint16_t>((f & ~(x | y)) | (hx ? y : 0) | (hy ? x : 0));
        }
    }
}

}  // namespace

SearchGraph* graphMerge(SearchGraph* first, SearchGraph* second) {
    if (first == nullptr || second == nullptr) return nullptr;
    // The larger graph stays in place and the smaller one is copied behind it. On equal sizes the
    // first argument stays.
    const bool swapped = second->nodeCount > first->nodeCount;
    SearchGraph* a = swapped ? second : first;
    SearchGraph* b = swapped ? first : second;
    const uint16_t mask = annotationMask(a) | annotationMask(b);
    const uint32_t na = a->nodeCount, nb = b->nodeCount;
    // Label texts: b's labels take a's offsets; a shared annotation label is a's node.
    std::vector<uint32_t> redirect(nb, 0xFFFFFFFFu);
    std::vector<uint32_t> keys(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        keys[i] = b->nodes[i].key;
        if (!(b->nodes[i].flags & NODE_LABEL)) continue;
        const char* text = graphLabel(b, i);
        const std::string t = text != nullptr ? text : "";
        uint32_t node = 0;
        const int64_t at = FindLabelText(a, t.c_str(), &node);
        // A label that is no annotation but a path node of its own shares the text and still stays
        // a separate node.
        if (at >= 0 && (b->nodes[i].flags & mask)) redirect[i] = node;
        keys[i] = at >= 0 ? static_cast<uint32_t>(at) : graphAddText(a, t.c_str(), static_cast<uint32_t>(t.size()));
    }
    a->nodes = static_cast<GraphNode*>(DBRealloc(a->nodes, (size_t(na) + nb) * sizeof(GraphNode)));
    for (uint32_t i = 0; i < na; ++i) {
        GraphNode& n = a->nodes[i];
        n.flags |= kFromFirst;
        for (uint32_t k = 0; k < n.succCount; ++k) {
            // Ends are rewritten before nodes are appended. With na 5, an end stored as 5 would
            // otherwise become an arc to b's first node.
            if (n.succ[k] >= na) n.succ[k] = GRAPH_START, n.flags |= kEndFirst;
            else if (a->nodes[n.succ[k]].flags & mask) n.flags |= kLabelFirst;
        }
    }
    // With na 5, b's node 2 becomes 7. Predecessors are not redirected, because
    // RebuildPredecessors soon replaces them and takes just the start marker from them.
    const auto renumber = [&](uint32_t v, bool succ) -> uint32_t {
        if (v >= nb) return GRAPH_START;
        if (succ && redirect[v] != 0xFFFFFFFFu) return redirect[v];
        return v + na;
    };
    for (uint32_t i = 0; i < nb; ++i) {
        const GraphNode& from = b->nodes[i];
        GraphNode& n = a->nodes[na + i];
        // The struct copy brings b's list pointers along. The duplicates below replace them, so
        // that freeing b does not release lists the merged graph uses.
        n = from;
        n.key = keys[i];
        n.flags |= kFromSecond;
        n.succ = DBDup(from.succ, from.succCount);
        n.pred = DBDup(from.pred, from.predCount);
        for (uint32_t k = 0; k < n.succCount; ++k) {
            const uint32_t s = from.succ[k];
            // A redirected label belongs to both graphs, so an arc into it sets both label marks.
            if (s >= nb) n.flags |= kEndSecond;
            else if (b->nodes[s].flags & mask) n.flags |= redirect[s] != 0xFFFFFFFFu ? (kLabelFirst | kLabelSecond) : kLabelSecond;
            n.succ[k] = renumber(s, true);
        }
        for (uint32_t k = 0; k < n.predCount; ++k) n.pred[k] = renumber(from.pred[k], false);
    }
    a->nodeCount = na + nb;
    freeGraph(b);
    RebuildPredecessors(a);

    PairMerger merger{a, mask, {}};
    std::vector<uint32_t> merged;
    std::vector<uint32_t> lost;
    // A joint start is built for each pair of starts that have the same key and agree on having an
    // end. Joint nodes lie at na + nb and beyond, outside both loops.
    for (uint32_t p = 0; p < na; ++p) {
        if ((a->nodes[p].flags & mask) || !HasStart(a->nodes[p])) continue;
        for (uint32_t q = na; q < na + nb; ++q) {
            if ((a->nodes[q].flags & mask) || !HasStart(a->nodes[q])) continue;
            if (HasEnd(a, a->nodes[p]) != HasEnd(a, a->nodes[q]) || !merger.SameKey(p, q)) continue;
            merged.push_back(merger.Merge(p, q));
            lost.push_back(p);
            lost.push_back(q);
        }
    }
    // Start markers are taken away after all pairs are found, because one start may match several
    // on the other side and has to count as a start until then. The joint nodes take over the
    // role.
    for (uint32_t v : lost) {
        GraphNode& n = a->nodes[v];
        uint32_t w = 0;
        for (uint32_t k = 0; k < n.predCount; ++k)
            if (!graphSentinel(n.pred[k])) n.pred[w++] = n.pred[k];
        n.predCount = w;
    }
    for (uint32_t m : merged) a->nodes[m].pred = listAddUnique(a->nodes[m].pred, &a->nodes[m].predCount, GRAPH_START);
    // Merge fills succ lists alone, so the joint nodes still need back-links. Their start markers
    // have to be set before this call, as the rebuild carries them over from the old lists.
    RebuildPredecessors(a);
    markLoopNodes(a, 0, na);
    markLoopNodes(a, na, na + nb);
    markLoopNodes(a, na + nb, a->nodeCount);

    // What no start reaches any more goes; the rest is compacted with labels last.
    for (uint32_t i = 0; i < a->nodeCount; ++i) a->nodes[i].work = 0;
    markFromEntries(a);
    FreeList* list = static_cast<FreeList*>(DBCalloc(sizeof(FreeList)));
    for (uint32_t i = 0; i < a->nodeCount; ++i) {
        if (a->nodes[i].work & 1) continue;
        GraphNode& n = a->nodes[i];
        // An unreached node has no reached predecessor, so no kept succ list names it. The pred
        // lists of its successors are what needs cleaning.
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] < a->nodeCount && n.succ[k] != i) {
                GraphNode& s = a->nodes[n.succ[k]];
                uint32_t w = 0;
                for (uint32_t j = 0; j < s.predCount; ++j)
                    if (s.pred[j] != i) s.pred[w++] = s.pred[j];
                s.predCount = w;
            }
        freeNode(a, i, list);
    }
    a = graphCompact(a, list, 1);
    // graphCompact has freed the graph already in this case.
    if (a == nullptr) return nullptr;
    graphLabelsLast(a);
    if (swapped) SwapMarks(a);
    return a;
}

// Works on copies, since graphMerge consumes its arguments. A side without states gives -1.0,
// which also keeps the divisor below from being zero.
float graphSimilarity(const SearchGraph* a, const SearchGraph* b) {
    if (a == nullptr || b == nullptr) return -1.0f;
    SearchGraph* ca = copyGraph(a);
    SearchGraph* cb = copyGraph(b);
    if (ca == nullptr || cb == nullptr) {
        freeGraph(ca), freeGraph(cb);
        return -1.0f;
    }
    graphKeepPlainPrefix(ca);
    graphKeepPlainPrefix(cb);
    graphClearMarks(ca);
    graphClearMarks(cb);
    // Counted now, because the merge uses up both copies.
    const uint32_t x = graphCountStates(ca), y = graphCountStates(cb);
    SearchGraph* m = graphMerge(ca, cb);
    if (m == nullptr || x == 0 || y == 0) {
        freeGraph(m);
        return -1.0f;
    }
    // The origin marks are cleared first, so minimising sees no trace of which graph a node came
    // from.
    graphClearMarks(m);
    graphMinimize(m);
    const uint32_t c = graphCountStates(m);
    freeGraph(m);
    // Four and five states that minimise to six share three, giving 3 / 4 = 0.75; two graphs of
    // four states that merge into four give 1.0. The sum is taken in double, so a c above x + y
    // cannot wrap around.
    return static_cast<float>(static_cast<double>(x) + y - c) / static_cast<float>(x < y ? x : y);
}

namespace {

// The mapping of a's nodes to b's nodes keeps every arc, start and end, and is one to one.
bool MapsArcs(const SearchGraph* a, const SearchGraph* b, const std::vector<uint32_t>& to) {
    // Relies on both graphs having the same node count, so that a one-to-one map also reaches each
    // node of b.
    std::vector<bool> used(b->nodeCount, false);
    for (uint32_t i = 0; i < a->nodeCount; ++i) {
        if (to[i] >= b->nodeCount || used[to[i]]) return false;
        used[to[i]] = true;
    }
    for (uint32_t i = 0; i < a->nodeCount; ++i) {
        const GraphNode &x = a->nodes[i], &y = b->nodes[to[i]];
        // Looks in lb for the image of each entry of la; a boundary index matches any boundary
        // index, whatever its value. With equal list lengths this leaves no arc of b unmatched as
        // long as the lists hold no repeats.
        const auto covered = [&](const uint32_t* la, uint32_t n, const uint32_t* lb, uint32_t m) {
            for (uint32_t k = 0; k < n; ++k) {
                bool found = false;
                for (uint32_t j = 0; j < m && !found; ++j)
                    found = la[k] >= a->nodeCount ? lb[j] >= b->nodeCount : lb[j] == to[la[k]];
                if (!found) return false;
            }
            return true;
        };
        if (x.succCount != y.succCount || x.predCount != y.predCount || !covered(x.succ, x.succCount, y.succ, y.succCount) ||
            !covered(x.pred, x.predCount, y.pred, y.predCount))
            return false;
    }
    return true;
}

// Tries the candidates that refinement could not tell apart, node by node.
bool Assign(const SearchGraph* a, const SearchGraph* b, const std::vector<std::vector<uint32_t>>& cand,
            std::vector<uint32_t>& to, std::vector<bool>& used, uint32_t i, uint64_t& budget) {
    // Nodes are assigned in index order, so here all have a place. MapsArcs then checks what the
    // quick test below leaves out: predecessors, ends and arcs to the node itself or to later
    // ones.
    if (i == a->nodeCount) return MapsArcs(a, b, to);
    for (uint32_t j : cand[i]) {
        if (used[j] || budget == 0) continue;
        // The budget is shared by the whole search and pays for one candidate tried. At zero each
        // level skips its remaining candidates and the search fails.
        --budget;
        bool fits = true;
        const GraphNode& x = a->nodes[i];
        for (uint32_t k = 0; k < x.succCount && fits; ++k) {
            const uint32_t s = x.succ[k];
            // Successors with a lower index are the ones that have an image yet. A missing arc to
            // such an image rules j out before deeper levels are entered.
            if (s < i) {
                const GraphNode& y = b->nodes[j];
                fits = false;
                for (uint32_t m = 0; m < y.succCount && !fits; ++m) fits = y.succ[m] == to[s];
            }
        }
        if (!fits) continue;
        to[i] = j, used[j] = true;
        if (Assign(a, b, cand, to, used, i + 1, budget)) return true;
        // to[i] needs no reset, as the next candidate overwrites it.
        used[j] = false;
    }
    return false;
}

}  // namespace

// Keeps, for each node of a, the nodes of b it could correspond to, and narrows them first by
// plain comparison and then level by level. A missing graph counts as different, even when both
// are missing.
int graphSameStructure(const SearchGraph* a, const SearchGraph* b) {
    if (a == nullptr || b == nullptr || a->nodeCount != b->nodeCount) return 1;
    const uint32_t n = a->nodeCount;
    std::vector<std::vector<uint32_t>> cand(n);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j)
            if (sameSubgraph(a, i, b, j, nullptr, 0)) cand[i].push_back(j);
        if (cand[i].empty()) return 1;
    }
    std::vector<uint32_t> words(2 * size_t(n));
    const auto settled = [&] {
        bool all = true;
        for (uint32_t i = 0; i < n; ++i) {
            // words holds two entries for each node of a: how many candidates it has and the first
            // of them. A round of refinement reads the values of the round before, since they are
            // renewed after it. No candidate list may be empty here, which the early returns
            // ensure.
            words[2 * i] = static_cast<uint32_t>(cand[i].size());
            words[2 * i + 1] = cand[i][0];
            all &= cand[i].size() == 1;
        }
        return all;
    };
    bool single = settled();
    for (uint32_t level = 1; level <= n && !single; ++level) {
        for (uint32_t i = 0; i < n; ++i) {
            if (cand[i].size() < 2) continue;
            std::vector<uint32_t> kept;
            for (uint32_t j : cand[i])
                if (sameSubgraph(a, i, b, j, words.data(), static_cast<int>(level))) kept.push_back(j);
            if (kept.empty()) return 1;
            cand[i] = kept;
        }
        single = settled();
    }
    std::vector<uint32_t> to(n);
    if (!single) {
        fputs("OK, have to actually check if this is the same; go write the code\n", stderr);
        // Undecided by refinement: the remaining candidates are tried in turn, within a
        // bound, and a graph pair that exhausts it counts as different.
        std::vector<bool> used(n, false);
        uint64_t budget = 1000000;
        return Assign(a, b, cand, to, used, 0, budget) ? 0 : 1;
    }
    for (uint32_t i = 0; i < n; ++i) to[i] = cand[i][0];
    // Single candidates can still clash, for example when two nodes of a have the same one, so the
    // mapping is checked here too.
    return MapsArcs(a, b, to) ? 0 : 1;
}
