// Equivalent-node merging on search graphs. Comparisons recurse along the graph but keep
// the pairs they are comparing, so a cycle ends the walk instead of the stack.
#include "graph_merge.h"

#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../support/ps_support.h"

namespace {

bool IsNode(const SearchGraph* g, uint32_t v) { return v < g->nodeCount; }
bool IsLabel(const SearchGraph* g, uint32_t v) { return IsNode(g, v) && (g->nodes[v].flags & NODE_LABEL); }

bool Contains(const uint32_t* list, uint32_t n, uint32_t v) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == v) return true;
    return false;
}

void Append(uint32_t*& list, uint32_t& n, uint32_t v) {
    if (Contains(list, n, v)) return;
    list = static_cast<uint32_t*>(DBRealloc(list, (size_t(n) + 1) * sizeof(uint32_t)));
    list[n++] = v;
}

// Replaces every `from` by `to` and drops the duplicates this makes.
void Rewrite(uint32_t*& list, uint32_t& n, uint32_t from, uint32_t to) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = list[i] == from ? to : list[i];
        if (!Contains(list, out, v)) list[out++] = v;
    }
    n = out;
    if (n == 0 && list != nullptr) {
        DBFree(list);
        list = nullptr;
    }
}

bool HasEnd(const SearchGraph* g, uint32_t a) {
    const GraphNode& n = g->nodes[a];
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (!IsNode(g, n.succ[k])) return true;
    return false;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

bool OnStack(const Pairs& stack, uint32_t a, uint32_t b) {
    for (auto [x, y] : stack)
        if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
}

bool Future(const SearchGraph* g, uint32_t a, uint32_t b, Pairs& stack) {
    if (a == b) return true;
    if (!IsNode(g, a) || !IsNode(g, b)) return !IsNode(g, a) && !IsNode(g, b);
    if (OnStack(stack, a, b)) return true;
    const GraphNode &na = g->nodes[a], &nb = g->nodes[b];
    if (!sameNodeFields(na, nb) || na.succCount != nb.succCount) return false;
    stack.push_back({a, b});
    for (uint32_t k = 0; k < na.succCount; ++k)
        if (!Future(g, na.succ[k], nb.succ[k], stack)) {
            stack.pop_back();
            return false;
        }
    stack.pop_back();
    return true;
}

bool Past(const SearchGraph* g, uint32_t a, uint32_t b, Pairs& stack) {
    if (a == b) return true;
    if (!IsNode(g, a) || !IsNode(g, b)) return !IsNode(g, a) && !IsNode(g, b);
    if (OnStack(stack, a, b)) return false;
    const GraphNode &na = g->nodes[a], &nb = g->nodes[b];
    if (!sameNodeFields(na, nb) || na.predCount != nb.predCount) return false;
    stack.push_back({a, b});
    const bool label = (na.flags & NODE_LABEL) != 0;
    for (uint32_t k = 0; k < na.predCount; ++k) {
        const uint32_t p = na.pred[k], q = nb.pred[k];
        if (!Past(g, p, q, stack) || (!label && !sameWordEnd(g, p, q))) {
            stack.pop_back();
            return false;
        }
    }
    stack.pop_back();
    return true;
}

void LowerAbove(SearchGraph* g, uint32_t index) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (!graphSentinel(n.succ[k]) && n.succ[k] > index) --n.succ[k];
        for (uint32_t k = 0; k < n.predCount; ++k)
            if (!graphSentinel(n.pred[k]) && n.pred[k] > index) --n.pred[k];
    }
}

// Merges pairs of neighbours (predecessors or successors) of a and b that `same`
// accepts, lower index kept, until none is left; a and b follow the renumbering.
template <class Same>
void MergeNeighbours(SearchGraph* g, uint32_t& a, uint32_t& b, bool preds, Same same) {
    for (bool merged = true; merged;) {
        merged = false;
        const GraphNode &na = g->nodes[a], &nb = g->nodes[b];
        const uint32_t* la = preds ? na.pred : na.succ;
        const uint32_t* lb = preds ? nb.pred : nb.succ;
        const uint32_t ca = preds ? na.predCount : na.succCount, cb = preds ? nb.predCount : nb.succCount;
        for (uint32_t i = 0; i < ca && !merged; ++i)
            for (uint32_t j = 0; j < cb && !merged; ++j) {
                const uint32_t p = la[i], q = lb[j];
                if (p == q || !IsNode(g, p) || !IsNode(g, q) || p == a || p == b || q == a || q == b) continue;
                if (IsLabel(g, p) || IsLabel(g, q) || !same(p, q)) continue;
                const uint32_t keep = p < q ? p : q, drop = p < q ? q : p;
                mergeNodes(g, keep, drop);
                if (a > drop) --a;
                if (b > drop) --b;
                merged = true;
            }
    }
}

std::vector<std::string> Alternatives(const char* label) {
    std::vector<std::string> out;
    uint32_t n = 0;
    for (const char* w = nextAlternative(label, &n); w != nullptr; w = nextAlternative(w, &n)) out.emplace_back(w, n);
    return out;
}

}  // namespace

bool sameNodeFields(const GraphNode& a, const GraphNode& b) {
    return a.key == b.key && a.model == b.model && a.minDur == b.minDur && a.maxDur == b.maxDur &&
           a.score == b.score && a.garbage == b.garbage;
}

int sameFuture(const SearchGraph* g, uint32_t a, uint32_t b, uint32_t root) {
    Pairs stack;
    if (root != GRAPH_START && IsNode(g, root)) stack.push_back({root, root});
    if (IsNode(g, root) && (a == root || b == root)) return 1;
    return Future(g, a, b, stack) ? 1 : 0;
}

int samePast(const SearchGraph* g, uint32_t a, uint32_t b, const uint32_t* pairs, uint32_t count) {
    Pairs stack;
    for (uint32_t i = 0; i < count; ++i) stack.push_back({pairs[2 * i], pairs[2 * i + 1]});
    return Past(g, a, b, stack) ? 1 : 0;
}

uint32_t wordEndOf(const SearchGraph* g, uint32_t a) {
    if (!IsNode(g, a)) return GRAPH_START;
    const GraphNode& n = g->nodes[a];
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (IsLabel(g, n.succ[k])) return n.succ[k];
    return GRAPH_START;
}

int sameWordEnd(const SearchGraph* g, uint32_t a, uint32_t b) {
    if (a == b || !IsNode(g, a) || !IsNode(g, b)) return 1;
    return wordEndOf(g, a) == wordEndOf(g, b) ? 1 : 0;
}

void removeNodeRecord(SearchGraph* g, uint32_t index) {
    if (!IsNode(g, index)) return;
    GraphNode& n = g->nodes[index];
    DBFree(n.succ);
    DBFree(n.pred);
    memmove(g->nodes + index, g->nodes + index + 1, (g->nodeCount - index - 1) * sizeof(GraphNode));
    --g->nodeCount;
}

void mergeNodes(SearchGraph* g, uint32_t keep, uint32_t drop) {
    if (keep == drop || !IsNode(g, keep) || !IsNode(g, drop)) return;
    GraphNode& d = g->nodes[drop];
    GraphNode& k = g->nodes[keep];
    for (uint32_t i = 0; i < d.succCount; ++i) Append(k.succ, k.succCount, d.succ[i]);
    for (uint32_t i = 0; i < d.predCount; ++i) Append(k.pred, k.predCount, d.pred[i]);
    k.work += d.work;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        if (i == drop) continue;
        GraphNode& n = g->nodes[i];
        Rewrite(n.succ, n.succCount, drop, keep);
        Rewrite(n.pred, n.predCount, drop, keep);
    }
    removeNodeRecord(g, drop);
    LowerAbove(g, drop);
    sortConnections(g);
}

int mergeEqualPasts(SearchGraph* g, uint32_t a, uint32_t b) {
    if (a == b || !IsNode(g, a) || !IsNode(g, b)) return 0;
    if (!samePast(g, a, b, nullptr, 0) || !sameWordEnd(g, a, b)) return 0;
    MergeNeighbours(g, a, b, true, [g](uint32_t p, uint32_t q) { return samePast(g, p, q, nullptr, 0) != 0; });
    mergeNodes(g, a < b ? a : b, a < b ? b : a);
    return 1;
}

int mergeEqualFutures(SearchGraph* g, uint32_t a, uint32_t b) {
    if (a == b || !IsNode(g, a) || !IsNode(g, b)) return 0;
    if (!sameFuture(g, a, b, GRAPH_START) || !sameWordEnd(g, a, b)) return 0;
    MergeNeighbours(g, a, b, false, [g](uint32_t p, uint32_t q) { return sameFuture(g, p, q, GRAPH_START) != 0; });
    mergeNodes(g, a < b ? a : b, a < b ? b : a);
    return 1;
}

int mergeEquivalentNodes(SearchGraph* g, int mode, CompileError*) {
    sortConnections(g);
    for (int bit = 1; bit <= 2; bit <<= 1) {
        if (!(mode & bit)) continue;
        for (uint32_t k = 0; k < g->nodeCount; ++k) {
            if (!(g->nodes[k].flags & NODE_PHONE)) continue;
            for (uint32_t i = 0; i < k; ++i) {
                if (!(g->nodes[i].flags & NODE_PHONE)) continue;
                const bool same = bit == 1 ? samePast(g, i, k, nullptr, 0) && sameWordEnd(g, i, k)
                                           : sameFuture(g, i, k, GRAPH_START) && sameWordEnd(g, i, k);
                if (!same) continue;
                mergeNodes(g, i, k);
                k = i;  // the merge can make earlier nodes equal again
                break;
            }
        }
    }
    return 0;
}

uint32_t* mergeNextQueued(SearchGraph* g, uint32_t* queue, uint32_t* length) {
    if (*length == 0) return queue;
    uint32_t first = queue[0];
    queue = listRemoveAt(queue, *length, 0);
    --*length;
    for (bool merged = true; merged && IsNode(g, first);) {
        merged = false;
        const GraphNode& n = g->nodes[first];
        for (uint32_t i = 0; i < n.succCount && !merged; ++i)
            for (uint32_t j = i + 1; j < n.succCount && !merged; ++j) {
                const uint32_t a = n.succ[i], b = n.succ[j];
                if (!IsNode(g, a) || !IsNode(g, b)) continue;
                const uint32_t keep = a < b ? a : b, drop = a < b ? b : a;
                if (!mergeEqualPasts(g, keep, drop)) continue;
                merged = true;
                if (first > drop) --first;
                // The merged-away node leaves the queue, the indices above it move down.
                uint32_t out = 0;
                for (uint32_t q = 0; q < *length; ++q) {
                    if (queue[q] == drop) continue;
                    queue[out++] = queue[q] > drop ? queue[q] - 1 : queue[q];
                }
                if (out == 0 && queue != nullptr) DBFree(queue), queue = nullptr;
                *length = out;
                queue = listAddUnique(queue, length, keep);
            }
    }
    return queue;
}

void swapNodeRefs(GraphNode* node, uint32_t stamp, uint32_t a, uint32_t b) {
    if (node->work == stamp) return;
    node->work = stamp;
    for (uint32_t* list : {node->succ, node->pred}) {
        const uint32_t n = list == node->succ ? node->succCount : node->predCount;
        for (uint32_t k = 0; k < n; ++k) {
            if (list[k] == a) list[k] = b;
            else if (list[k] == b) list[k] = a;
        }
    }
}

void exchangeRefsAround(SearchGraph* g, uint32_t node, uint32_t a, uint32_t b, uint32_t stamp) {
    GraphNode& n = g->nodes[node];
    std::vector<uint32_t> neighbours(n.succ, n.succ + n.succCount);
    neighbours.insert(neighbours.end(), n.pred, n.pred + n.predCount);
    n.work = stamp + 1;  // never equal to the stamp, so the swap below runs
    swapNodeRefs(&n, stamp, a, b);
    for (uint32_t v : neighbours)
        if (IsNode(g, v) && v != node) swapNodeRefs(&g->nodes[v], stamp, a, b);
}

void markForward(SearchGraph* g, uint32_t node) {
    std::vector<uint32_t> stack = {node};
    while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        if (!IsNode(g, v) || (g->nodes[v].work & 1)) continue;
        g->nodes[v].work |= 1;
        for (uint32_t k = 0; k < g->nodes[v].succCount; ++k) stack.push_back(g->nodes[v].succ[k]);
    }
}

void markFromEntries(SearchGraph* g) {
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
            if (!IsNode(g, g->nodes[i].pred[k])) {
                markForward(g, i);
                break;
            }
}

void markBackward(SearchGraph* g, uint32_t node) {
    std::vector<uint32_t> stack = {node};
    while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        if (!IsNode(g, v) || (g->nodes[v].work & 2)) continue;
        g->nodes[v].work |= 2;
        for (uint32_t k = 0; k < g->nodes[v].predCount; ++k) stack.push_back(g->nodes[v].pred[k]);
    }
}

void markLoopNodes(SearchGraph* g, uint32_t first, uint32_t end) {
    if (end > g->nodeCount) end = g->nodeCount;
    for (uint32_t i = first; i < end; ++i)
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k) {
            const uint32_t p = g->nodes[i].pred[k];
            if (p >= i && p < end) {
                g->nodes[i].flags |= NODE_MARK;
                break;
            }
        }
}

uint32_t* exitNodes(const SearchGraph* g, uint32_t first, uint32_t end) {
    std::vector<uint32_t> out;
    for (uint32_t i = first; i < end && i < g->nodeCount; ++i)
        if (HasEnd(g, i)) out.push_back(i);
    out.push_back(GRAPH_START);
    return DBDup(out.data(), static_cast<int64_t>(out.size()));
}

int sameAttributes(const SearchGraph* g, uint32_t a, uint32_t b) {
    const GraphNode &x = g->nodes[a], &y = g->nodes[b];
    if (x.minDur != y.minDur || x.maxDur != y.maxDur || x.score != y.score || x.garbage != y.garbage ||
        x.prior != y.prior || x.durW != y.durW)
        return 0;
    const uint32_t wa = wordEndOf(g, a), wb = wordEndOf(g, b);
    if (wa == GRAPH_START || wb == GRAPH_START) return wa == wb ? 1 : 0;
    return g->nodes[wa].key == g->nodes[wb].key ? 1 : 0;
}

void freeNode(SearchGraph* g, uint32_t index, FreeList* list) {
    GraphNode& n = g->nodes[index];
    DBFree(n.succ);
    DBFree(n.pred);
    memset(&n, 0, sizeof n);
    n.key = 0xFFFFFFFFu;
    list->freeIndices = static_cast<uint32_t*>(DBRealloc(list->freeIndices, (size_t(list->count) + 1) * sizeof(uint32_t)));
    list->freeIndices[list->count++] = index;
}

uint32_t allocNode(SearchGraph* g, GraphNode** keepA, GraphNode** keepB, FreeList* list) {
    if (list->count == 0) {
        if (list->capacity == 0) list->capacity = 1;
        const uint32_t add = 2 * list->capacity;
        const ptrdiff_t atA = keepA && *keepA ? *keepA - g->nodes : -1, atB = keepB && *keepB ? *keepB - g->nodes : -1;
        g->nodes = static_cast<GraphNode*>(DBRealloc(g->nodes, (size_t(g->nodeCount) + add) * sizeof(GraphNode)));
        for (uint32_t k = add; k-- > 0;) {
            const uint32_t index = g->nodeCount + k;
            memset(&g->nodes[index], 0, sizeof(GraphNode));
            g->nodes[index].key = 0xFFFFFFFFu;
            list->freeIndices =
                static_cast<uint32_t*>(DBRealloc(list->freeIndices, (size_t(list->count) + 1) * sizeof(uint32_t)));
            list->freeIndices[list->count++] = index;
        }
        g->nodeCount += add;
        list->capacity *= 2;
        if (atA >= 0) *keepA = g->nodes + atA;
        if (atB >= 0) *keepB = g->nodes + atB;
    }
    const uint32_t index = list->freeIndices[--list->count];
    if (list->count == 0) DBFree(list->freeIndices), list->freeIndices = nullptr;
    return index;
}

const char* nextAlternative(const char* text, uint32_t* length) {
    const char* p = text + *length;
    while (*p == '(' || *p == ')' || *p == '|') ++p;
    if (*p == '\0') return nullptr;
    const char* e = p;
    while (*e != '\0' && *e != '(' && *e != ')' && *e != '|') ++e;
    *length = static_cast<uint32_t>(e - p);
    return p;
}

int hasAlternative(const char* label, const char* word) {
    const size_t n = strlen(word);
    uint32_t len = 0;
    for (const char* w = nextAlternative(label, &len); w != nullptr; w = nextAlternative(w, &len))
        if (len == n && memcmp(w, word, n) == 0) return 1;
    return 0;
}

int sameSubgraph(const SearchGraph* ga, uint32_t a, const SearchGraph* gb, uint32_t b, const uint32_t* candidates,
                 int depth) {
    const GraphNode &x = ga->nodes[a], &y = gb->nodes[b];
    if (x.succCount != y.succCount || x.predCount != y.predCount || x.flags != y.flags || x.model != y.model ||
        x.garbage != y.garbage || x.prior != y.prior)
        return 0;
    if (x.flags & NODE_LABEL) {
        const char* ta = graphLabel(ga, a);
        const char* tb = graphLabel(gb, b);
        if (ta == nullptr || tb == nullptr || strcmp(ta, tb) != 0) return 0;
    } else if (x.key != y.key) {
        return 0;
    }
    if (depth <= 0) return 1;
    auto pairUp = [&](const uint32_t* la, const uint32_t* lb, uint32_t n) {
        std::vector<uint8_t> used(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t u = la[i];
            bool paired = false;
            for (uint32_t j = 0; j < n && !paired; ++j) {
                if (used[j]) continue;
                const uint32_t v = lb[j];
                const bool boundU = u >= ga->nodeCount, boundV = v >= gb->nodeCount;
                if (boundU || boundV) {
                    paired = boundU && boundV;
                } else if (candidates != nullptr && candidates[2 * u] == 1) {
                    paired = candidates[2 * u + 1] == v;
                } else {
                    paired = sameSubgraph(ga, u, gb, v, candidates, depth - 1) != 0;
                }
                if (paired) used[j] = 1;
            }
            if (!paired) return false;
        }
        return true;
    };
    return pairUp(x.succ, y.succ, x.succCount) && pairUp(x.pred, y.pred, x.predCount) ? 1 : 0;
}

struct MergeMemo {
    uint32_t base;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> results;
};

MergeMemo* mergeMemoCreate(uint32_t base) { return new MergeMemo{base, {}}; }
void mergeMemoFree(MergeMemo* memo) { delete memo; }

uint32_t mergeState(SearchGraph* g, uint32_t a, uint32_t b, MergeMemo* memo, uint32_t base, FreeList* list) {
    const auto found = memo->results.find({a, b - base});
    if (found != memo->results.end()) return found->second;
    const uint32_t r = allocNode(g, nullptr, nullptr, list);
    memo->results[{a, b - base}] = r;
    {
        const GraphNode& na = g->nodes[a];
        GraphNode& nr = g->nodes[r];
        nr = na;
        nr.flags = MERGED_NODE;
        nr.pred = nullptr, nr.predCount = 0;
        nr.succ = DBDup(na.succ, na.succCount);
        if (HasEnd(g, a)) nr.flags |= MERGED_HAD_END;
        if (wordEndOf(g, a) != GRAPH_START) nr.flags |= MERGED_HAD_LABEL;
    }
    const std::vector<uint32_t> bs(g->nodes[b].succ, g->nodes[b].succ + g->nodes[b].succCount);
    for (uint32_t s : bs) {
        if (!IsNode(g, s)) {
            g->nodes[r].flags |= MERGED_ADDED_END;
            if (!(g->nodes[r].flags & MERGED_HAD_END)) Append(g->nodes[r].succ, g->nodes[r].succCount, GRAPH_START);
            continue;
        }
        if (IsLabel(g, s)) {
            g->nodes[r].flags |= MERGED_ADDED_LABEL;
            const uint32_t w = wordEndOf(g, r);
            if (w == GRAPH_START) {
                Append(g->nodes[r].succ, g->nodes[r].succCount, s);
                continue;
            }
            const std::string ws = graphLabel(g, w), ss = graphLabel(g, s);
            if (s == w || hasAlternative(ws.c_str(), ss.c_str())) continue;
            std::vector<std::string> wanted = Alternatives(ws.c_str());
            wanted.push_back(ss);
            uint32_t label = GRAPH_START;
            for (uint32_t i = 0; i < g->nodeCount && label == GRAPH_START; ++i) {
                const char* t = graphLabel(g, i);
                if (t == nullptr || g->nodes[i].key == 0xFFFFFFFFu) continue;
                const std::vector<std::string> has = Alternatives(t);
                bool same = has.size() == wanted.size();
                for (const std::string& x : wanted) same = same && hasAlternative(t, x.c_str());
                if (same) label = i;
            }
            if (label == GRAPH_START) {
                label = allocNode(g, nullptr, nullptr, list);
                const std::string text = "(" + ws + "|" + ss + ")";
                g->nodes[label].key = graphAddText(g, text.data(), static_cast<uint32_t>(text.size()));
                g->nodes[label].flags = NODE_LABEL;
            }
            GraphNode& nr = g->nodes[r];
            for (uint32_t k = 0; k < nr.succCount; ++k)
                if (nr.succ[k] == w) nr.succ[k] = label;
            continue;
        }
        const bool sEnd = HasEnd(g, s);
        uint32_t match = GRAPH_START;
        for (uint32_t k = 0; k < g->nodes[r].succCount && match == GRAPH_START; ++k) {
            const uint32_t t = g->nodes[r].succ[k];
            if (IsNode(g, t) && !IsLabel(g, t) && g->nodes[t].key == g->nodes[s].key && sameAttributes(g, t, s) &&
                HasEnd(g, t) == sEnd)
                match = t;
        }
        if (match == GRAPH_START) {
            Append(g->nodes[r].succ, g->nodes[r].succCount, s);
            continue;
        }
        const uint32_t merged = mergeState(g, match, s, memo, base, list);
        GraphNode& nr = g->nodes[r];
        for (uint32_t k = 0; k < nr.succCount; ++k)
            if (nr.succ[k] == match) nr.succ[k] = merged;
    }
    const std::vector<uint32_t> rs(g->nodes[r].succ, g->nodes[r].succ + g->nodes[r].succCount);
    for (uint32_t s : rs)
        if (IsNode(g, s) && !IsLabel(g, s)) Append(g->nodes[s].pred, g->nodes[s].predCount, r);
    return r;
}
