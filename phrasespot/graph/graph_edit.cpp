/*
 * Edits a SearchGraph in place: deletes nodes, closes the gaps they leave, reorders nodes and
 * rewrites the label pool. Nodes refer to each other by index through the succ and pred lists, and
 * an index at or past nodeCount stands for the graph's boundary, so code that moves a node must
 * rewrite those lists too. Deletion takes two steps: graphTrim and graphDropZeroWeight unhook a
 * node and pass it to freeNode with a FreeList, and graphCompact later moves nodes from the end
 * into the listed holes.
 */
#include "graph_edit.h"

#include <string.h>

#include <string>
#include <vector>

#include "graph/state_sets.h"
#include "support/ps_support.h"

namespace {

// A deleted node has empty lists and no flags, which would make it look like a state, so loops
// over live nodes test for it here along with the range.
bool Live(const SearchGraph* g, uint32_t v) { return v < g->nodeCount && !graphNodeDeleted(g->nodes[v]); }

void Replace(uint32_t* list, uint32_t n, uint32_t from, uint32_t to) {
    for (uint32_t k = 0; k < n; ++k)
        if (list[k] == from) list[k] = to;
}

// Compacts the list in place and drops each occurrence of the value: 4, 7, 4, 9 without 4 becomes
// 7, 9 and *n becomes 2. The caller must store the returned pointer, because an emptied list is
// freed and comes back as null.
uint32_t* RemoveAll(uint32_t* list, uint32_t* n, uint32_t value) {
    uint32_t w = 0;
    for (uint32_t k = 0; k < *n; ++k)
        if (list[k] != value) list[w++] = list[k];
    *n = w;
    if (w == 0) DBFree(list), list = nullptr;
    return list;
}

// Takes `v` out of the lists of its neighbours (both directions).
void Unlink(SearchGraph* g, uint32_t v) {
    // The node's own lists are left for the caller's freeNode. Arcs from v to itself are skipped,
    // as removing them would change the very list the loop is reading.
    GraphNode& n = g->nodes[v];
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (n.succ[k] < g->nodeCount && n.succ[k] != v) {
            GraphNode& s = g->nodes[n.succ[k]];
            s.pred = RemoveAll(s.pred, &s.predCount, v);
        }
    for (uint32_t k = 0; k < n.predCount; ++k)
        if (n.pred[k] < g->nodeCount && n.pred[k] != v) {
            GraphNode& p = g->nodes[n.pred[k]];
            p.succ = RemoveAll(p.succ, &p.succCount, v);
        }
}

// Cuts a label text out of the pool when no other live label node shares it; later
// offsets, the graph name's included, move down.
void CutLabelText(SearchGraph* g, uint32_t v) {
    const uint32_t at = g->nodes[v].key;
    if (g->pool == nullptr || at >= g->poolLen) return;
    // Sharing is judged by equal offsets. When two doomed labels share a text, the first one finds
    // the other still live and leaves the text, and the second one cuts it.
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if (i != v && Live(g, i) && (g->nodes[i].flags & NODE_LABEL) && g->nodes[i].key == at) return;
    const uint32_t length = static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(g->pool) + at, g->poolLen - at)) + 1;
    // The last text may lack its terminator, so the cut stops at the pool's end. With texts a, bc
    // and d at offsets 0, 2 and 5, cutting bc removes 3 bytes and d moves to offset 2.
    const uint32_t cut = at + length <= g->poolLen ? length : g->poolLen - at;
    memmove(g->pool + at, g->pool + at + cut, g->poolLen - at - cut);
    g->poolLen -= cut;
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if ((g->nodes[i].flags & NODE_LABEL) && g->nodes[i].key > at && i != v) g->nodes[i].key -= cut;
    if (g->nameOffset != GRAPH_NO_NAME && g->nameOffset > at) g->nameOffset -= cut;
    if (g->poolLen == 0) DBFree(g->pool), g->pool = nullptr;
}

}  // namespace

bool graphNodeDeleted(const GraphNode& n) {
    return n.key == 0xFFFFFFFFu && n.flags == 0 && n.succCount == 0 && n.predCount == 0;
}

double graphNodeWeight(const GraphNode& n) {
    double w = 0;
    // memcpy reads the double whatever the alignment and element type of user.
    memcpy(&w, &n.user[4], sizeof w);
    return w;
}

// Grows the node array by ten, which may move it, so references to nodes taken before the call are
// stale afterwards.
FreeList* graphAddSpares(SearchGraph* g) {
    auto* list = static_cast<FreeList*>(DBCalloc(sizeof(FreeList)));
    g->nodes = static_cast<GraphNode*>(DBRealloc(g->nodes, (size_t(g->nodeCount) + 10) * sizeof(GraphNode)));
    list->freeIndices = static_cast<uint32_t*>(DBMalloc(10 * sizeof(uint32_t)));
    for (uint32_t k = 0; k < 10; ++k) {
        GraphNode& n = g->nodes[g->nodeCount + k];
        memset(&n, 0, sizeof n);
        n.key = 0xFFFFFFFFu;
        // With 20 nodes before the call the list runs from 29 down to 20, and taking entries from
        // its end yields 20 first.
        list->freeIndices[k] = g->nodeCount + 9 - k;  // handed out lowest first
    }
    list->count = 10;
    list->capacity = 10;
    g->nodeCount += 10;
    return list;
}

void freeListFree(FreeList* list) {
    if (list == nullptr) return;
    DBFree(list->freeIndices);
    DBFree(list);
}

// Completes the back-links, fills the holes, then shrinks the array. With a null list just the
// deleted nodes at the end go. The result has to replace the caller's pointer, since an empty
// graph is freed.
SearchGraph* graphCompact(SearchGraph* g, FreeList* list, int keepBackLinks) {
    // Annotations as the live nodes make them: deleted nodes would pass for states.
    bool states = false, phones = false;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (!Live(g, i)) continue;
        states |= (g->nodes[i].flags & (NODE_PHONE | NODE_LABEL)) == 0;
        phones |= (g->nodes[i].flags & NODE_PHONE) != 0;
    }
    // The mask names the kinds of node that annotate others. With live states both phones and
    // labels do, without states the phones are the path and labels annotate them, and in a graph
    // of labels alone nothing does.
    const uint16_t mask = states ? (NODE_PHONE | NODE_LABEL) : phones ? NODE_LABEL : 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (!Live(g, i)) continue;
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
            const uint32_t s = g->nodes[i].succ[k];
            // Annotation nodes may arrive without predecessor lists. These are filled in before
            // anything moves, because the moving step finds the arcs into a node through its pred
            // list and would otherwise leave them on the old index.
            if (s < g->nodeCount && (g->nodes[s].flags & mask)) g->nodes[s].pred = listAddUnique(g->nodes[s].pred, &g->nodes[s].predCount, i);
        }
    }
    for (uint32_t h = 0; list != nullptr && h < list->count; ++h) {
        const uint32_t hole = list->freeIndices[h];
        while (g->nodeCount > 0 && graphNodeDeleted(g->nodes[g->nodeCount - 1])) --g->nodeCount;
        // An entry is skipped when the shrinking end has passed it or the hole has been filled
        // already, so repeated entries do no harm. Past this test the last node is live and lies
        // behind the hole.
        if (hole >= g->nodeCount || !graphNodeDeleted(g->nodes[hole])) continue;
        const uint32_t last = g->nodeCount - 1;
        GraphNode& moved = g->nodes[last];
        // Moving node 5 into hole 2 turns each 5 in its neighbours' opposite lists into 2. Arcs
        // from the node to itself are left to the two calls on its own lists below.
        for (uint32_t k = 0; k < moved.succCount; ++k)
            if (moved.succ[k] < g->nodeCount && moved.succ[k] != last)
                Replace(g->nodes[moved.succ[k]].pred, g->nodes[moved.succ[k]].predCount, last, hole);
        for (uint32_t k = 0; k < moved.predCount; ++k)
            if (moved.pred[k] < g->nodeCount && moved.pred[k] != last)
                Replace(g->nodes[moved.pred[k]].succ, g->nodes[moved.pred[k]].succCount, last, hole);
        Replace(moved.succ, moved.succCount, last, hole);
        Replace(moved.pred, moved.predCount, last, hole);
        g->nodes[hole] = moved;
        // The list pointers now belong to the copy in the hole. Clearing the old slot keeps them
        // from having two owners and lets the slot pass as deleted.
        memset(&moved, 0, sizeof moved);
        moved.key = 0xFFFFFFFFu;
        --g->nodeCount;
    }
    while (g->nodeCount > 0 && graphNodeDeleted(g->nodes[g->nodeCount - 1])) --g->nodeCount;
    // The mask computed before the moves still fits, because flags travel with the nodes.
    if (!keepBackLinks)
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            if (g->nodes[i].flags & mask) DBFree(g->nodes[i].pred), g->nodes[i].pred = nullptr, g->nodes[i].predCount = 0;
    freeListFree(list);
    if (g->nodeCount == 0) {
        freeGraph(g);
        return nullptr;
    }
    g->nodes = static_cast<GraphNode*>(DBRealloc(g->nodes, g->nodeCount * sizeof(GraphNode)));
    return g;
}

void graphLabelsLast(SearchGraph* g) {
    // In a graph of label nodes only (a compiled grammar) the labels are the paths.
    if (!(annotationMask(g) & NODE_LABEL)) return;
    // Labels give up their predecessor lists once they sit at the end; graphCompact fills such
    // lists in again when it needs them.
    moveNodesLast(g, [](const GraphNode& n) { return (n.flags & NODE_LABEL) != 0; });
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if (g->nodes[i].flags & NODE_LABEL) DBFree(g->nodes[i].pred), g->nodes[i].pred = nullptr, g->nodes[i].predCount = 0;
}

// Uses the two low bits of work: a node stays when both are set, one for being reached from a
// start and one for reaching an end. The backward marking begins at live nodes that have an arc to
// the boundary.
void graphTrim(SearchGraph* g, FreeList* list) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) g->nodes[i].work = 0;
    markFromEntries(g);
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k)
            if (g->nodes[i].succ[k] >= g->nodeCount && Live(g, i)) {
                markBackward(g, i);
                break;
            }
    // A label that leads to no end would fail the test below. It is kept when a kept node with one
    // of the merge marks points to it.
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        if ((n.work & 3) != 3 || !(n.flags & (MERGED_HAD_LABEL | MERGED_ADDED_LABEL))) continue;
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] < g->nodeCount && (g->nodes[n.succ[k]].flags & NODE_LABEL)) g->nodes[n.succ[k]].work |= 3;
    }
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if ((g->nodes[i].work & 3) == 3 || !Live(g, i)) continue;
        // Unhooking and cutting the text read the node's lists and key, so both come before
        // freeNode.
        Unlink(g, i);
        if (g->nodes[i].flags & NODE_LABEL) CutLabelText(g, i);
        freeNode(g, i, list);
    }
}

// Places a node once its predecessors are placed, beginning with the nodes that carry NODE_MARK on
// entry. Nodes from the first label on keep their index, so labels have to be at the end already.
void graphOrderByPredecessors(SearchGraph* g) {
    uint32_t range = 0;
    while (range < g->nodeCount && !(g->nodes[range].flags & NODE_LABEL)) ++range;
    std::vector<uint32_t> order;
    for (uint32_t i = range; i-- > 0;)
        if (g->nodes[i].flags & NODE_MARK) order.push_back(i);
    for (bool progress = true; progress && order.size() < range;) {
        progress = false;
        for (uint32_t i = 0; i < range; ++i) {
            GraphNode& n = g->nodes[i];
            if (n.flags & NODE_MARK) continue;
            bool ready = true;
            // Predecessors at or past range, the start marker among them, count as placed.
            for (uint32_t k = 0; k < n.predCount && ready; ++k)
                ready = n.pred[k] >= range || (g->nodes[n.pred[k]].flags & NODE_MARK);
            if (!ready) continue;
            // Setting the mark at once lets later nodes of the same pass build on it. If 2 is
            // marked, 1 follows 2 and 0 follows 1, the first pass places 1 and the second places
            // 0.
            n.flags |= NODE_MARK;
            order.push_back(i);
            progress = true;
        }
    }
    // A cycle of unmarked nodes cannot be ordered; its nodes keep their relative order last.
    for (uint32_t i = 0; i < range; ++i)
        if (!(g->nodes[i].flags & NODE_MARK)) order.push_back(i);
    std::vector<uint32_t> newIndex(g->nodeCount);
    // order lists old indices by new place, and newIndex is its inverse: order 2, 0, 1 gives
    // newIndex 1, 2, 0.
    for (uint32_t p = 0; p < order.size(); ++p) newIndex[order[p]] = p;
    for (uint32_t i = range; i < g->nodeCount; ++i) newIndex[i] = i;
    reorderNodes(g, newIndex.data());
}

// When no state has a weight above zero, no node is removed and just the end arcs are rewritten.
void graphDropZeroWeight(SearchGraph* g) {
    bool anyWeight = false;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        if (n.flags) continue;
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] >= g->nodeCount) n.succ[k] = GRAPH_START;
        anyWeight |= graphNodeWeight(n) > 0;
    }
    if (!anyWeight) return;
    auto* list = static_cast<FreeList*>(DBCalloc(sizeof(FreeList)));
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        // Deleted nodes also read as weight zero; without the test for them they would go to
        // freeNode a second time.
        if (n.flags || graphNodeWeight(n) != 0 || graphNodeDeleted(n)) continue;
        for (uint32_t k = 0; k < n.predCount; ++k)
            if (n.pred[k] < g->nodeCount && n.pred[k] != i)
                g->nodes[n.pred[k]].succ = RemoveAll(g->nodes[n.pred[k]].succ, &g->nodes[n.pred[k]].succCount, i);
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] < g->nodeCount && n.succ[k] != i && !g->nodes[n.succ[k]].flags)
                g->nodes[n.succ[k]].pred = RemoveAll(g->nodes[n.succ[k]].pred, &g->nodes[n.succ[k]].predCount, i);
        freeNode(g, i, list);
    }
    // The graph keeps at least its weighted nodes, so compaction cannot empty it.
    graphCompact(g, list, 0);
    graphAnnotationsLast(g);
}

void graphKeepPlainPrefix(SearchGraph* g) {
    uint32_t keep = 0;
    while (keep < g->nodeCount && g->nodes[keep].flags == 0) ++keep;
    for (uint32_t i = keep; i < g->nodeCount; ++i) DBFree(g->nodes[i].succ), DBFree(g->nodes[i].pred);
    g->nodeCount = keep;
    // References at or past the cut point lead to removed nodes; the boundaries stay.
    const auto kept = [keep](uint32_t v) { return v < keep || graphSentinel(v); };
    for (uint32_t i = 0; i < keep; ++i) {
        GraphNode& n = g->nodes[i];
        uint32_t w = 0;
        // Filtered in place; w never passes k, so no unread entry is overwritten.
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (kept(n.succ[k])) n.succ[w++] = n.succ[k];
        n.succCount = w;
        w = 0;
        for (uint32_t k = 0; k < n.predCount; ++k)
            if (kept(n.pred[k])) n.pred[w++] = n.pred[k];
        n.predCount = w;
    }
}

void graphClearMarks(SearchGraph* g) {
    // Keeps the bits 0x000C and clears the rest, among them the marks 0x0010 to 0x0200 that
    // graphMerge sets.
    for (uint32_t i = 0; i < g->nodeCount; ++i) g->nodes[i].flags &= 0x000C;
}

// Deleted nodes have no flags and would count as states, so spare nodes have to be compacted away
// first.
uint32_t graphCountStates(const SearchGraph* g) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i) n += !(g->nodes[i].flags & (NODE_PHONE | NODE_LABEL));
    return n;
}

// Cuts the graph at its first phone node and rebuilds the pool from the labels before the cut and
// the graph name.
void graphCompactLabels(SearchGraph* g) {
    uint32_t cut = 0;
    while (cut < g->nodeCount && !(g->nodes[cut].flags & NODE_PHONE)) ++cut;
    const uint32_t count = g->nodeCount;
    for (uint32_t i = cut; i < count; ++i) DBFree(g->nodes[i].succ), DBFree(g->nodes[i].pred);
    g->nodeCount = cut;
    std::string pool;
    for (uint32_t i = 0; i < cut; ++i) {
        GraphNode& n = g->nodes[i];
        if (!(n.flags & (NODE_PHONE | NODE_LABEL))) {
            uint32_t w = 0;
            // Successors in the cut range are dropped, while those past the old count were ends.
            // With cut 4 and count 6, successor 5 disappears and successor 6 turns into
            // GRAPH_START.
            for (uint32_t k = 0; k < n.succCount; ++k)
                if (n.succ[k] < cut || graphSentinel(n.succ[k])) n.succ[w++] = n.succ[k];
                else if (n.succ[k] >= count) n.succ[w++] = GRAPH_START;
            n.succCount = w;
        }
        if (n.flags & NODE_LABEL) {
            const char* text = graphLabel(g, i);
            // The text is copied out before the key changes, as the key still refers to the old
            // pool. Labels that shared a text get a copy each. Labels yes and no with the name g
            // give keys 0 and 4, name offset 7 and a pool of 9 bytes.
            const std::string t = text != nullptr ? text : "";
            n.key = static_cast<uint32_t>(pool.size());
            pool.append(t).push_back('\0');
        }
    }
    const uint32_t name = static_cast<uint32_t>(pool.size());
    const char* oldName = g->nameOffset != GRAPH_NO_NAME && g->nameOffset < g->poolLen
                              ? reinterpret_cast<const char*>(g->pool) + g->nameOffset : nullptr;
    // The name follows the last label text, so its offset is where that text ends.
    if (oldName != nullptr) pool.append(oldName, strnlen(oldName, g->poolLen - g->nameOffset)).push_back('\0');
    // Freed after the name has been copied, since oldName points into it.
    DBFree(g->pool);
    g->poolLen = static_cast<uint32_t>(pool.size());
    g->pool = g->poolLen ? static_cast<uint8_t*>(DBMalloc(g->poolLen)) : nullptr;
    if (g->poolLen) memcpy(g->pool, pool.data(), g->poolLen);
    g->nameOffset = oldName != nullptr ? name : GRAPH_NO_NAME;
}

// These four touch no graph: two report 0 and two hand their argument back.
int graphStepNone(void) { return 0; }
int graphStepNoneToo(void) { return 0; }
uint64_t graphStepSame(uint64_t value) { return value; }
uint64_t graphStepSameToo(uint64_t value) { return value; }
