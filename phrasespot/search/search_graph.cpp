// Editing of search graphs. Lists grow one element at a time and are searched linearly;
// nothing here asks the heap for zero bytes, which it treats as a programming error.
#include "search_graph.h"

#include <string.h>

#include <string>
#include <vector>

#include "../support/ps_support.h"

namespace {

// Edits graphs whose nodes name each other by index in successor and predecessor lists, while
// label texts and the graph's name are offsets into one byte pool. Whatever moves nodes must
// therefore rewrite the lists, and whatever cuts the pool must lower the offsets behind the cut;
// reorderNodes, deleteNode, spliceGraph and CutPoolText do so. Marks for the start and end of the
// graph stand in the same lists and pass through renumbering unchanged. Adding nodes or text can
// move the arrays, so pointers into them do not outlast such a call.
uint32_t* Grow(uint32_t* list, uint32_t n) {
    return static_cast<uint32_t*>(DBRealloc(list, (size_t(n) + 1) * sizeof(uint32_t)));
}

bool Contains(const uint32_t* list, uint32_t n, uint32_t value) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == value) return true;
    return false;
}

// Appends unless present.
void Append(uint32_t*& list, uint32_t& n, uint32_t value) {
    if (Contains(list, n, value)) return;
    list = Grow(list, n);
    list[n++] = value;
}

// Removes the first occurrence by moving the last element into its place; false when absent.
bool RemoveValue(uint32_t*& list, uint32_t& n, uint32_t value) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == value) {
            // The last element fills the gap, so a sorted list loses its order: removing 2 from 2,
            // 5, 9 leaves 9, 5.
            list[i] = list[n - 1];
            if (--n == 0) {
                DBFree(list);
                list = nullptr;
            }
            return true;
        }
    return false;
}

// Makes no check for duplicates; moveConnection first makes sure that the new value is absent.
void ReplaceValue(uint32_t* list, uint32_t n, uint32_t from, uint32_t to) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == from) list[i] = to;
}

// Start and end marks are not below the node count, so this test screens them out as well.
bool IsNode(const SearchGraph* g, uint32_t v) { return v < g->nodeCount; }

void FreeLists(GraphNode& node) {
    DBFree(node.succ);
    DBFree(node.pred);
    node.succ = node.pred = nullptr;
    node.succCount = node.predCount = 0;
}

// The array may move, so references to nodes taken before the call must not be used after it. The
// new node is all zero and has no lists.
GraphNode* AppendNode(SearchGraph* g) {
    g->nodes = static_cast<GraphNode*>(DBRealloc(g->nodes, (size_t(g->nodeCount) + 1) * sizeof(GraphNode)));
    GraphNode* n = &g->nodes[g->nodeCount++];
    memset(n, 0, sizeof *n);
    return n;
}

// Hands f each list entry by reference, so f can renumber in place. Start and end marks are handed
// over too, and f has to leave them as they are.
template <class F>
void ForEachReference(SearchGraph* g, F f) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        for (uint32_t k = 0; k < n.succCount; ++k) f(n.succ[k]);
        for (uint32_t k = 0; k < n.predCount; ++k) f(n.pred[k]);
    }
}

// Cuts `length` bytes at `offset` out of the pool, lowering the offsets behind it.
void CutPoolText(SearchGraph* g, uint32_t offset, uint32_t length, uint32_t keepNode) {
    // With yes at 0, no at 4 and up at 7, cutting 3 bytes at 4 moves up to 4 and leaves yes alone.
    // keepNode is the node on its way out; its key is not touched.
    if (offset >= g->poolLen || length == 0) return;
    if (offset + length > g->poolLen) length = g->poolLen - offset;
    memmove(g->pool + offset, g->pool + offset + length, g->poolLen - offset - length);
    g->poolLen -= length;
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if (i != keepNode && (g->nodes[i].flags & NODE_LABEL) && g->nodes[i].key > offset) g->nodes[i].key -= length;
    if (g->nameOffset != GRAPH_NO_NAME && g->nameOffset > offset) g->nameOffset -= length;
}

// Stops at the end of the pool too, so a last text without a NUL is not read past.
uint32_t TextLength(const SearchGraph* g, uint32_t offset) {
    uint32_t n = 0;
    while (offset + n < g->poolLen && g->pool[offset + n] != 0) ++n;
    return n;
}

}  // namespace

// The list must already be in order, with GRAPH_START before all nodes: 3 put into START, 2, 5
// gives START, 2, 3, 5. The caller raises the count.
uint32_t* listInsertSorted(uint32_t* list, uint32_t n, uint32_t value) {
    list = Grow(list, n);
    uint32_t at = 0;
    if (value != GRAPH_START)
        while (at < n && (list[at] == GRAPH_START || list[at] <= value)) ++at;
    memmove(list + at + 1, list + at, (n - at) * sizeof(uint32_t));
    list[at] = value;
    return list;
}

// Writing behind the end extends the list: with n = 2 and i = 4, entries 2 and 3 become 0. The
// count comes by value, so the caller has to set it to i + 1.
uint32_t* listSet(uint32_t* list, uint32_t n, uint32_t i, uint32_t value) {
    if (i >= n) {
        list = static_cast<uint32_t*>(DBRealloc(list, (size_t(i) + 1) * sizeof(uint32_t)));
        for (uint32_t k = n; k < i; ++k) list[k] = 0;
    }
    list[i] = value;
    return list;
}

// Raises the count itself, unlike listInsertSorted; a value already present changes nothing.
uint32_t* listAddUnique(uint32_t* list, uint32_t* n, uint32_t value) {
    if (Contains(list, *n, value)) return list;
    list = listInsertSorted(list, *n, value);
    ++*n;
    return list;
}

// Keeps the order and leaves the count to the caller. Removing the only element frees the list and
// gives null; an index out of range changes nothing.
uint32_t* listRemoveAt(uint32_t* list, uint32_t n, uint32_t i) {
    if (i >= n) return list;
    if (n == 1) {
        DBFree(list);
        return nullptr;
    }
    memmove(list + i, list + i + 1, (n - i - 1) * sizeof(uint32_t));
    return list;
}

// With sentinelFirst, GRAPH_START sorts before node 0; otherwise it takes its place by plain
// number.
void listSort(uint32_t* list, uint32_t n, int sentinelFirst) {
    auto before = [sentinelFirst](uint32_t a, uint32_t b) {
        if (sentinelFirst) {
            if (a == GRAPH_START) return b != GRAPH_START;
            if (b == GRAPH_START) return false;
        }
        return a < b;
    };
    // Written as pass + 1 < n because n - 1 would wrap around for an empty list.
    for (uint32_t pass = 0; pass + 1 < n; ++pass)
        for (uint32_t i = 0; i + 1 < n - pass; ++i)
            if (before(list[i + 1], list[i])) {
                uint32_t t = list[i];
                list[i] = list[i + 1];
                list[i + 1] = t;
            }
}

uint32_t* listDedupe(uint32_t* list, uint32_t* n) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < *n; ++i) {
        list[out++] = list[i];
        if (i + 1 < *n && list[i + 1] == list[i]) ++i;
    }
    *n = out;
    if (out == 0 && list != nullptr) {
        DBFree(list);
        return nullptr;
    }
    return list;
}

SearchGraph* newGraph(void) {
    auto* g = static_cast<SearchGraph*>(DBCalloc(sizeof(SearchGraph)));
    // Offset 0 is a valid place in the pool, so the zeroed field could not stand for a missing
    // name.
    g->nameOffset = GRAPH_NO_NAME;
    return g;
}

// Compares key and model but not flags, so the nodes from first on should hold keys of one kind. A
// first equal to nodeCount skips the search and appends.
uint32_t findOrAddNode(SearchGraph* g, uint32_t key, uint16_t model, uint32_t first) {
    for (uint32_t i = first; i < g->nodeCount; ++i)
        if (g->nodes[i].key == key && g->nodes[i].model == model) return i;
    GraphNode* n = AppendNode(g);
    n->key = key;
    n->model = model;
    return g->nodeCount - 1;
}

// The clone takes everything but the connections, since shared list pointers would be freed twice.
// The record is copied out first because AppendNode may move the array.
uint32_t cloneNode(SearchGraph* g, uint32_t index) {
    GraphNode copy = g->nodes[index];
    copy.succ = copy.pred = nullptr;
    copy.succCount = copy.predCount = 0;
    *AppendNode(g) = copy;
    return g->nodeCount - 1;
}

// Value 1 in sides writes the successor entry, 2 the predecessor entry, 3 both. A side whose node
// is a start or end mark is skipped: GRAPH_START to 4 with sides 3 only adds the mark to the
// predecessors of 4. An entry already there is not doubled.
int addConnection(SearchGraph* g, uint32_t from, uint32_t to, int sides) {
    if ((sides & 1) && IsNode(g, from)) Append(g->nodes[from].succ, g->nodes[from].succCount, to);
    if ((sides & 2) && IsNode(g, to)) Append(g->nodes[to].pred, g->nodes[to].predCount, from);
    return 0;
}

// Turns the arc from a to b into one from c to d. With a = c = 1, b = 2 and d = 5, the successors
// 2, 3 of node 1 become 5, 3; node 2 loses predecessor 1 and node 5 gains it. If b does not list
// a, the result is -1 and nothing has changed.
int moveConnection(SearchGraph* g, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (IsNode(g, b) && !Contains(g->nodes[b].pred, g->nodes[b].predCount, a)) return -1;
    if (IsNode(g, a)) {
        GraphNode& na = g->nodes[a];
        if (a == c) {
            // When d is already a successor, b is only removed, as replacing it would list d
            // twice.
            if (Contains(na.succ, na.succCount, d)) RemoveValue(na.succ, na.succCount, b);
            else ReplaceValue(na.succ, na.succCount, b, d);
        } else {
            RemoveValue(na.succ, na.succCount, b);
        }
    }
    if (a != c && IsNode(g, c)) Append(g->nodes[c].succ, g->nodes[c].succCount, d);
    if (IsNode(g, b)) {
        GraphNode& nb = g->nodes[b];
        if (b == d) {
            if (Contains(nb.pred, nb.predCount, c)) RemoveValue(nb.pred, nb.predCount, a);
            else ReplaceValue(nb.pred, nb.predCount, a, c);
        } else {
            RemoveValue(nb.pred, nb.predCount, a);
        }
    }
    if (b != d && IsNode(g, d)) Append(g->nodes[d].pred, g->nodes[d].predCount, c);
    return 0;
}

// Takes the node out of its neighbours' lists, then frees its own. On -1 a neighbour lacked the
// matching entry; the node still has its lists, but neighbours handled earlier have been edited.
int removeAllConnections(SearchGraph* g, uint32_t index) {
    GraphNode& n = g->nodes[index];
    for (uint32_t k = 0; k < n.succCount; ++k) {
        const uint32_t s = n.succ[k];
        // Labels are passed over because an arc to a label may be written on one side only, as
        // applyLexicon does. A self-loop goes away with the node's own lists.
        if (!IsNode(g, s) || s == index || (g->nodes[s].flags & NODE_LABEL)) continue;
        if (!RemoveValue(g->nodes[s].pred, g->nodes[s].predCount, index)) return -1;
    }
    for (uint32_t k = 0; k < n.predCount; ++k) {
        const uint32_t p = n.pred[k];
        if (!IsNode(g, p) || p == index || (g->nodes[p].flags & NODE_LABEL)) continue;
        if (!RemoveValue(g->nodes[p].succ, g->nodes[p].succCount, index)) return -1;
    }
    FreeLists(n);
    return 0;
}

// Refuses while another node still names this one, so its arcs have to be removed first. Deleting
// node 2 of five turns 3 and 4 into 2 and 3, in the records and in the lists.
int deleteNode(SearchGraph* g, uint32_t index) {
    if (!IsNode(g, index)) return -1;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (i == index) continue;
        const GraphNode& n = g->nodes[i];
        if (Contains(n.succ, n.succCount, index) || Contains(n.pred, n.predCount, index)) return -1;
    }
    FreeLists(g->nodes[index]);
    memmove(g->nodes + index, g->nodes + index + 1, (g->nodeCount - index - 1) * sizeof(GraphNode));
    --g->nodeCount;
    ForEachReference(g, [index](uint32_t& v) {
        if (!graphSentinel(v) && v > index) --v;
    });
    return 0;
}

// Moves the records only, while list entries keep naming the old places; exchangeNodes renames the
// entries before it calls this.
void swapNodeRecords(SearchGraph* g, uint32_t i, uint32_t j) {
    GraphNode t = g->nodes[i];
    g->nodes[i] = g->nodes[j];
    g->nodes[j] = t;
}

void exchangeNodes(SearchGraph* g, uint32_t i, uint32_t j) {
    if (i == j) return;
    ForEachReference(g, [i, j](uint32_t& v) {
        if (v == i) v = j;
        else if (v == j) v = i;
    });
    swapNodeRecords(g, i, j);
}

void sortConnections(SearchGraph* g) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        listSort(g->nodes[i].succ, g->nodes[i].succCount, 0);
        listSort(g->nodes[i].pred, g->nodes[i].predCount, 1);
    }
}

// Puts predecessors before successors, except on arcs into breakers, the nodes chosen to cut
// cycles, which come first of all. With arcs 0-1, 1-2, 2-1 and 2-3 among four nodes in range, 1
// and 2 form the cycle, 1 becomes the breaker and the new order is 1, 0, 2, 3.
void sortTopologically(SearchGraph* g, int mode) {
    const uint32_t N = g->nodeCount;
    int64_t last = -1;
    for (uint32_t i = 0; i < N; ++i) {
        const uint16_t f = g->nodes[i].flags;
        // Mode 1 takes the range up to the last phone, other modes up to the last node that is
        // neither phone nor label. Nodes behind the range keep their places; other kinds inside it
        // are sorted along.
        if (mode == 1 ? (f & NODE_PHONE) != 0 : (f & (NODE_PHONE | NODE_LABEL)) == 0) last = i;
    }
    // With fewer than two nodes in range there is nothing to reorder.
    if (last < 1) {
        sortConnections(g);
        return;
    }
    const uint32_t L = static_cast<uint32_t>(last) + 1;  // nodes considered: 0 .. L - 1
    auto inRange = [L](uint32_t v) { return v < L; };
    auto hasMarked = [&](const std::vector<uint8_t>& m, const uint32_t* list, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            if (inRange(list[k]) && m[list[k]]) return true;
        return false;
    };
    // Unmarks every node with no marked predecessor or no marked successor until stable;
    // the nodes left marked lie on or between cycles.
    auto settle = [&](std::vector<uint8_t>& m) {
        for (bool changed = true; changed;) {
            changed = false;
            for (uint32_t i = 0; i < L; ++i)
                if (m[i] && !hasMarked(m, g->nodes[i].pred, g->nodes[i].predCount)) m[i] = 0, changed = true;
            for (uint32_t i = L; i-- > 0;)
                if (m[i] && !hasMarked(m, g->nodes[i].succ, g->nodes[i].succCount)) m[i] = 0, changed = true;
        }
    };
    auto count = [](const std::vector<uint8_t>& m) {
        uint32_t c = 0;
        for (uint8_t x : m) c += x;
        return c;
    };
    std::vector<uint8_t> marks(L, 1);
    settle(marks);
    // Mode 2 looks for breakers only up to the last node with an arc back to it.
    uint32_t candidateEnd = L;
    if (mode == 2) {
        // A self-loop counts as an arc back: a loop on node 3 alone sets the end to 4.
        candidateEnd = 0;
        for (uint32_t i = 0; i < L; ++i)
            for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
                if (inRange(g->nodes[i].pred[k]) && g->nodes[i].pred[k] >= i) candidateEnd = i + 1;
    }
    std::vector<uint32_t> breakers;
    // Each round unmarks at least the breaker itself, so the loop ends.
    while (count(marks) != 0) {
        int64_t best = -1;
        uint32_t bestLeft = 0;
        std::vector<uint8_t> bestMarks;
        const uint32_t left = count(marks);
        for (uint32_t c = 0; c < L; ++c) {
            // Nodes from candidateEnd on are tried only while no candidate has been found, so a
            // breaker turns up even when no marked node lies below that end.
            if (!marks[c] || (c >= candidateEnd && best >= 0)) continue;
            std::vector<uint8_t> trial = marks;
            trial[c] = 0;
            settle(trial);
            const uint32_t freed = left - count(trial);
            // The node that frees the most wins; only a greater count replaces the choice, so a
            // tie keeps the lower index.
            if (best < 0 || freed > bestLeft) best = c, bestLeft = freed, bestMarks = trial;
        }
        breakers.push_back(static_cast<uint32_t>(best));
        marks = bestMarks;
    }
    std::vector<uint32_t> order = breakers;
    std::vector<uint8_t> pending(L, 1);
    // Breakers count as placed already, so the nodes behind them do not wait for them.
    for (uint32_t b : breakers) pending[b] = 0;
    while (order.size() < L) {
        bool took = false;
        // A node placed in this sweep lets successors with higher indices follow in the same
        // sweep.
        for (uint32_t i = 0; i < L; ++i)
            if (pending[i] && !hasMarked(pending, g->nodes[i].pred, g->nodes[i].predCount)) {
                order.push_back(i);
                pending[i] = 0;
                took = true;
            }
        if (!took)  // cannot happen once the breakers are out; never loop for ever
            for (uint32_t i = 0; i < L; ++i)
                if (pending[i]) {
                    order.push_back(i);
                    pending[i] = 0;
                    break;
                }
    }
    // order gives the old index for each new place; newIndex is the inverse, as reorderNodes
    // expects. Nodes from L on map to themselves.
    std::vector<uint32_t> newIndex(N);
    for (uint32_t i = 0; i < N; ++i) newIndex[i] = i;
    for (uint32_t k = 0; k < L; ++k) newIndex[order[k]] = k;
    reorderNodes(g, newIndex.data());
    sortConnections(g);
}

// newIndex must hold each number below nodeCount exactly once. Two nodes with one target would
// lose a record with its lists and leave a slot of the new array unset. The lists themselves move
// along with their records.
void reorderNodes(SearchGraph* g, const uint32_t* newIndex) {
    const uint32_t N = g->nodeCount;
    if (N == 0) return;
    ForEachReference(g, [&](uint32_t& v) {
        if (v < N) v = newIndex[v];
    });
    auto* moved = static_cast<GraphNode*>(DBMalloc(sizeof(GraphNode) * N));
    for (uint32_t i = 0; i < N; ++i) moved[newIndex[i]] = g->nodes[i];
    DBFree(g->nodes);
    g->nodes = moved;
}

// Keeps the order within both groups: with labels at 1 and 3 of four nodes, newIndex becomes 0, 2,
// 1, 3. All targets are worked out before a record moves, because last has to see the nodes in
// their old places.
void moveNodesLast(SearchGraph* g, bool (*last)(const GraphNode&)) {
    std::vector<uint32_t> newIndex(g->nodeCount);
    uint32_t at = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            if (last(g->nodes[i]) == (pass == 1)) newIndex[i] = at++;
    reorderNodes(g, newIndex.data());
}

// Puts the M nodes of other in the place of node index and joins them to its neighbours. In the
// chain 0-1-2, a word of two phones put at 1 gives the chain 0-1-2-3. The call owns other and
// frees it even when it splices nothing, in which case it returns 0.
uint32_t spliceGraph(SearchGraph* g, uint32_t index, SearchGraph* other) {
    if (other == nullptr) return 0;
    if (index >= g->nodeCount || other->nodeCount == 0) {
        freeGraph(other);
        return 0;
    }
    const uint32_t N = g->nodeCount, M = other->nodeCount;
    // The replaced label's text leaves the pool, unless another label still reads it.
    GraphNode& replaced = g->nodes[index];
    if (replaced.flags & NODE_LABEL) {
        bool shared = false;
        for (uint32_t i = 0; i < N; ++i)
            shared |= i != index && (g->nodes[i].flags & NODE_LABEL) && g->nodes[i].key == replaced.key;
        // The extra byte is the NUL. The cut has to come before base is taken, or the offsets of
        // the incoming labels would be too high.
        if (!shared) CutPoolText(g, replaced.key, TextLength(g, replaced.key) + 1, index);
    }
    const uint32_t base = g->poolLen;
    if (other->poolLen != 0) {
        g->pool = static_cast<uint8_t*>(DBRealloc(g->pool, size_t(g->poolLen) + other->poolLen));
        memcpy(g->pool + g->poolLen, other->pool, other->poolLen);
        g->poolLen += other->poolLen;
    }
    // A node is an entry or exit because a list names something outside other; an empty list does
    // not make it one. The only phone of a word can be both.
    std::vector<uint32_t> entries, exits;
    for (uint32_t k = 0; k < M; ++k) {
        const GraphNode& n = other->nodes[k];
        bool entry = false, exit = false;
        for (uint32_t p = 0; p < n.predCount; ++p) entry |= n.pred[p] >= M;
        for (uint32_t s = 0; s < n.succCount; ++s) exit |= n.succ[s] >= M;
        if (entry) entries.push_back(index + k);
        if (exit) exits.push_back(index + k);
    }
    // With index 2 and M = 3, node 4 becomes 6 and node 1 stays. index itself is left to the
    // callers, since it may stand for several nodes.
    auto shift = [&](uint32_t v) { return !graphSentinel(v) && v > index ? v + M - 1 : v; };
    // A list of the graph with `index` replaced by `with` (first in place, the rest after).
    auto rewrite = [&](uint32_t*& list, uint32_t& n, const std::vector<uint32_t>& with) {
        // With index 2, M = 2 and entries 2 and 3, the successors 2, 5 become 2, 6, 3. If with is
        // empty, the arc to the replaced node disappears.
        uint32_t* out = nullptr;
        uint32_t m = 0;
        std::vector<uint32_t> extra;
        for (uint32_t k = 0; k < n; ++k) {
            if (list[k] != index) {
                Append(out, m, shift(list[k]));
            } else if (!with.empty()) {
                Append(out, m, with[0]);
                extra.insert(extra.end(), with.begin() + 1, with.end());
            }
        }
        for (uint32_t v : extra) Append(out, m, v);
        DBFree(list);
        list = out, n = m;
    };
    // The replaced node's own neighbours as the spliced nodes see them.
    std::vector<uint32_t> before, after;
    for (uint32_t k = 0; k < replaced.predCount; ++k) {
        const uint32_t p = replaced.pred[k];
        // A loop on the replaced node becomes arcs from its exits to its entries, so the whole
        // word can repeat.
        if (p == index) before.insert(before.end(), exits.begin(), exits.end());
        else before.push_back(shift(p));
    }
    for (uint32_t k = 0; k < replaced.succCount; ++k) {
        const uint32_t s = replaced.succ[k];
        if (s == index) after.insert(after.end(), entries.begin(), entries.end());
        else after.push_back(shift(s));
    }
    auto* nodes = static_cast<GraphNode*>(DBCalloc(sizeof(GraphNode) * (size_t(N) + M - 1)));
    for (uint32_t i = 0; i < N; ++i) {
        if (i == index) continue;
        // rewrite frees the old lists through this copy, so the old array can later be freed
        // without a walk over its nodes.
        GraphNode n = g->nodes[i];
        rewrite(n.succ, n.succCount, entries);
        rewrite(n.pred, n.predCount, exits);
        nodes[i < index ? i : i + M - 1] = n;
    }
    for (uint32_t k = 0; k < M; ++k) {
        GraphNode n = other->nodes[k];
        if (n.flags & NODE_LABEL) n.key += base;
        uint32_t* succ = nullptr;
        uint32_t* pred = nullptr;
        uint32_t sc = 0, pc = 0;
        // Inner arcs move up by index; an arc that leaves other becomes arcs to all successors of
        // the replaced node.
        for (uint32_t s = 0; s < n.succCount; ++s) {
            if (n.succ[s] < M) Append(succ, sc, n.succ[s] + index);
            else
                for (uint32_t v : after) Append(succ, sc, v);
        }
        for (uint32_t p = 0; p < n.predCount; ++p) {
            if (n.pred[p] < M) Append(pred, pc, n.pred[p] + index);
            else
                for (uint32_t v : before) Append(pred, pc, v);
        }
        FreeLists(n);
        n.succ = succ, n.succCount = sc, n.pred = pred, n.predCount = pc;
        nodes[index + k] = n;
    }
    // Has to come before the old array is freed, because replaced refers into it.
    FreeLists(replaced);
    DBFree(g->nodes);
    g->nodes = nodes;
    g->nodeCount = N + M - 1;
    // The lists of these nodes were freed above, so the count drops to zero to keep freeGraph from
    // walking them again. The pool and the record are left for it.
    DBFree(other->nodes);
    other->nodes = nullptr;
    other->nodeCount = 0;
    freeGraph(other);
    return M;
}

// A node without the label flag gives null because its key need not be a pool offset. The pointer
// goes stale once the pool grows or is cut.
const char* graphLabel(const SearchGraph* g, uint32_t index) {
    if (g == nullptr || index >= g->nodeCount || !(g->nodes[index].flags & NODE_LABEL) ||
        g->nodes[index].key >= g->poolLen)
        return nullptr;
    return reinterpret_cast<const char*>(g->pool + g->nodes[index].key);
}

// Returns an offset, which stays good when the pool moves. text must not lie in this graph's own
// pool, as the reallocation may move it before the copy. Equal texts are stored again, not shared.
uint32_t graphAddText(SearchGraph* g, const char* text, uint32_t length) {
    const uint32_t at = g->poolLen;
    g->pool = static_cast<uint8_t*>(DBRealloc(g->pool, size_t(g->poolLen) + length + 1));
    memcpy(g->pool + at, text, length);
    g->pool[at + length] = 0;
    g->poolLen += length + 1;
    return at;
}

// Builds a new pool with a text for each label: call%old with tag dial and name cmd becomes
// call%dial,cmd. A null tag keeps the old text, and an empty one is written as a doubled percent
// sign. The copy has no graph name.
SearchGraph* copyGraphRelabelled(const SearchGraph* g, const char* name, const char* tag) {
    if (g == nullptr) return nullptr;
    SearchGraph* c = newGraph();
    if (g->nodeCount != 0) c->nodes = static_cast<GraphNode*>(DBMalloc(sizeof(GraphNode) * g->nodeCount));
    c->nodeCount = g->nodeCount;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode n = g->nodes[i];
        n.succ = DBDup(n.succ, n.succCount);
        n.pred = DBDup(n.pred, n.predCount);
        if (n.flags & NODE_LABEL) {
            const char* old = graphLabel(g, i);
            std::string text = old != nullptr ? old : "";
            if (tag != nullptr) {
                text = text.substr(0, text.find('%')) + "%" + (*tag ? tag : "%");
            }
            if (name != nullptr) text += std::string(",") + name;
            n.key = graphAddText(c, text.data(), static_cast<uint32_t>(text.size()));
        }
        c->nodes[i] = n;
    }
    return c;
}

SearchGraph* copyGraph(const SearchGraph* g) {
    if (g == nullptr) return nullptr;
    SearchGraph* c = newGraph();
    c->nameOffset = g->nameOffset;
    c->nodeCount = g->nodeCount;
    if (g->nodeCount != 0) c->nodes = static_cast<GraphNode*>(DBMalloc(sizeof(GraphNode) * g->nodeCount));
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        c->nodes[i] = g->nodes[i];
        c->nodes[i].succ = DBDup(g->nodes[i].succ, g->nodes[i].succCount);
        c->nodes[i].pred = DBDup(g->nodes[i].pred, g->nodes[i].predCount);
    }
    // The pool is copied whole, so the keys of labels and nameOffset hold in the copy without
    // change.
    c->poolLen = g->poolLen;
    c->pool = DBDup(g->pool, g->poolLen);
    return c;
}

void freeGraph(SearchGraph* g) {
    if (g == nullptr) return;
    for (uint32_t i = 0; i < g->nodeCount; ++i) FreeLists(g->nodes[i]);
    DBFree(g->nodes);
    DBFree(g->pool);
    DBFree(g);
}

// Returns the number of bytes read, or 0 with code 2 for a bad lead or continuation byte. Bytes C3
// A9 give 3 shifted left by 6 plus 0x29, which is 0xE9. A NUL reads as a character of length 1, so
// the caller has to test for the end of the text.
int utf8_getChar(const char* text, uint32_t* codePoint, CompileError* error) {
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    const uint8_t b = t[0];
    int length;
    uint32_t cp;
    // The high bits of the lead byte give the length and its low bits start the value; forms of
    // five and six bytes are read as well.
    if (b < 0x80) length = 1, cp = b;
    else if (b >= 0xC0 && b <= 0xDF) length = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) length = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF7) length = 4, cp = b & 0x07;
    else if (b >= 0xF8 && b <= 0xFB) length = 5, cp = b & 0x03;
    else if (b >= 0xFC && b <= 0xFD) length = 6, cp = b & 0x01;
    else length = 0, cp = 0;
    // A NUL ends the text before a continuation byte could be read past it.
    for (int k = 1; k < length; ++k) {
        if ((t[k] & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        cp = (cp << 6) | (t[k] & 0x3F);
    }
    if (length == 0) {
        setError(error, 2, "%s", text);
        return 0;
    }
    if (codePoint != nullptr) *codePoint = cp;
    return length;
}

// Writes one to four bytes without a closing NUL and returns how many: 0x20AC gives E2 82 AC.
// Above 0x1FFFFF nothing is written and the result is 0, which values read from five- and six-byte
// forms can reach.
int utf8_putChar(uint32_t cp, char* out) {
    auto* o = reinterpret_cast<uint8_t*>(out);
    if (cp < 0x80) {
        o[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x1FFFFF) {
        o[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 4;
    }
    return 0;
}

// Takes a code point, not a byte. Tab, line feed, carriage return and blank count as space; others
// such as the no-break space 0xA0 do not.
bool isGrammarSpace(uint32_t cp) { return cp == 9 || cp == 10 || cp == 13 || cp == 32; }
