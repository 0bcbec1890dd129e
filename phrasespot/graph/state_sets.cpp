// The state-set passes. Determinisation is the subset construction over node keys: a
// set of nodes steps to the sets of its members' successors grouped by key. Minimisation
// refines blocks of equal key and end status until every member of a block reaches the
// same blocks; on a determinised graph that is the smallest equivalent graph.
#include "graph/state_sets.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <vector>

#include "support/ps_support.h"

namespace {

// Shrinks a search graph in place by grouping its nodes into sets and writing the sets back as new
// nodes. Both passes follow one path: set the annotation nodes apart, collect StateSets in hashed
// tables, describe the outcome as NewNode records and let Rebuild swap in a new node array. They
// mark boundary nodes in flag bits 0x0001 and 0x0002 and clear these before rebuilding. Hashing
// masks with the bucket count less one, so a table begins with one bucket and changes size by
// factors of two.
uint32_t Hash(uint64_t v, uint32_t buckets) { return static_cast<uint32_t>((v * 179u) & (buckets - 1)); }

template <class T>
T* Alloc(size_t n) {
    return static_cast<T*>(DBCalloc(sizeof(T) * (n ? n : 1)));
}

// Serves growing and shrinking alike. All members are placed again because the bucket depends on
// the bucket count; count and sum stay, as the members do not change.
void IntSetRehash(IntSet* s, uint32_t buckets) {
    IntSet fresh{};
    fresh.bucketCount = buckets;
    fresh.lengths = Alloc<uint32_t>(buckets);
    fresh.capacities = Alloc<uint32_t>(buckets);
    fresh.buckets = Alloc<uint32_t*>(buckets);
    for (uint32_t b = 0; b < s->bucketCount; ++b)
        for (uint32_t k = 0; k < s->lengths[b]; ++k) {
            const uint32_t v = s->buckets[b][k];
            const uint32_t to = Hash(v, buckets);
            if (fresh.lengths[to] == fresh.capacities[to]) {
                fresh.capacities[to] = fresh.capacities[to] ? 2 * fresh.capacities[to] : 1;
                fresh.buckets[to] = static_cast<uint32_t*>(DBRealloc(fresh.buckets[to], sizeof(uint32_t) * fresh.capacities[to]));
            }
            fresh.buckets[to][fresh.lengths[to]++] = v;
        }
    for (uint32_t b = 0; b < s->bucketCount; ++b) DBFree(s->buckets[b]);
    DBFree(s->buckets);
    DBFree(s->lengths);
    DBFree(s->capacities);
    s->bucketCount = buckets;
    s->lengths = fresh.lengths;
    s->capacities = fresh.capacities;
    s->buckets = fresh.buckets;
}

// Visits members in bucket order, not numeric order. The callback must not add to or remove from
// the same set, as that can move the lists under the loop.
template <class F>
void ForMembers(const IntSet* s, F f) {
    for (uint32_t b = 0; b < s->bucketCount; ++b)
        for (uint32_t k = 0; k < s->lengths[b]; ++k) f(s->buckets[b][k]);
}

bool IsAnnotation(const GraphNode& n, uint16_t mask) { return (n.flags & mask) != 0; }

void UserDoubles(const GraphNode& n, double out[3]) { memcpy(out, n.user, sizeof(double) * 3); }

uint32_t SetBucket(const StateSetTable* t, const StateSet* s) {
    // Equal sets have equal sums and so share a bucket. The sum alone does not tell sets apart:
    // {1, 4} and {2, 3} both give 5, and Matches separates them.
    return t->mode == STATE_SETS_BY_SET ? Hash(s->memberSum, t->bucketCount) : Hash(s->key.key, t->bucketCount);
}

bool Matches(const StateSetTable* t, const StateSet* a, const StateSet* b) {
    if (t->mode == STATE_SETS_BY_KEY) return nodeKeyEqual(a->key, b->key);
    return a->memberSum == b->memberSum && intSetEqual(a->members, b->members);
}

// Moves pointers only, so set pointers and ids held by callers remain valid. The pointers are
// gathered first because the old bucket lists are freed before the new ones are filled.
void TableRehash(StateSetTable* t, uint32_t buckets) {
    std::vector<StateSet*> all;
    for (uint32_t b = 0; b < t->bucketCount; ++b)
        for (uint32_t k = 0; k < t->lengths[b]; ++k) all.push_back(t->buckets[b][k]);
    for (uint32_t b = 0; b < t->bucketCount; ++b) DBFree(t->buckets[b]);
    DBFree(t->buckets);
    DBFree(t->lengths);
    t->bucketCount = buckets;
    t->lengths = Alloc<uint32_t>(buckets);
    t->buckets = Alloc<StateSet**>(buckets);
    for (StateSet* s : all) {
        const uint32_t b = SetBucket(t, s);
        t->buckets[b] = static_cast<StateSet**>(DBRealloc(t->buckets[b], sizeof(StateSet*) * (t->lengths[b] + 1)));
        t->buckets[b][t->lengths[b]++] = s;
    }
}

template <class F>
void ForSets(const StateSetTable* t, F f) {
    for (uint32_t b = 0; b < t->bucketCount; ++b)
        for (uint32_t k = 0; k < t->lengths[b]; ++k) f(t->buckets[b][k]);
}

// Annotation nodes end at the end marker and list the nodes that point to them.
void PrepareAnnotations(SearchGraph* g, uint16_t mask) {
    if (mask == 0) return;
    const uint32_t N = g->nodeCount;
    for (uint32_t i = 0; i < N; ++i) {
        GraphNode& n = g->nodes[i];
        if (!IsAnnotation(n, mask)) continue;
        DBFree(n.succ);
        n.succ = DBDup(&N, 1);
        n.succCount = 1;
    }
    for (uint32_t i = 0; i < N; ++i) {
        const GraphNode& n = g->nodes[i];
        if (IsAnnotation(n, mask)) continue;
        for (uint32_t k = 0; k < n.succCount; ++k) {
            const uint32_t s = n.succ[k];
            if (s < N && IsAnnotation(g->nodes[s], mask)) addConnection(g, i, s, 2);
        }
    }
}

// The rebuilt graph: `count` new nodes (their keys, lists and start/end status given),
// the old annotation nodes behind them, each new node pointing one-sidedly at the
// annotations its representative pointed at.
struct NewNode {
    NodeKey key;
    uint16_t extraFlags;
    // Indices into the vector of new nodes; they serve as node indices unchanged because new nodes
    // come first.
    std::vector<uint32_t> succ;
    bool start, end;
    uint32_t representative;
};

// Fills a second array while the old one stays readable, because annotation links are still looked
// up through the representatives. Each representative must be a valid old index, so a set or block
// may not be empty.
void Rebuild(SearchGraph* g, uint16_t mask, std::vector<NewNode>& nodes) {
    const uint32_t N = g->nodeCount;
    std::vector<uint32_t> annotations, newIndex(N, 0xFFFFFFFFu);
    for (uint32_t i = 0; i < N; ++i)
        if (IsAnnotation(g->nodes[i], mask)) {
            // With three new nodes, old annotations 5 and 7 become 3 and 4. Other old nodes keep
            // 0xFFFFFFFF, meaning no counterpart of their own.
            newIndex[i] = static_cast<uint32_t>(nodes.size() + annotations.size());
            annotations.push_back(i);
        }
    const uint32_t K = static_cast<uint32_t>(nodes.size()), total = K + static_cast<uint32_t>(annotations.size());
    auto* fresh = Alloc<GraphNode>(total);
    SearchGraph out = *g;
    out.nodes = fresh;
    out.nodeCount = total;
    for (uint32_t a = 0; a < annotations.size(); ++a) {
        GraphNode n = g->nodes[annotations[a]];
        // The struct copy still points at the old lists, which are freed below, so the new node
        // must let go of them.
        n.succ = n.pred = nullptr;
        n.succCount = n.predCount = 0;
        fresh[K + a] = n;
    }
    for (uint32_t i = 0; i < K; ++i) {
        nodeKeyStore(&out, i, nodes[i].key);
        fresh[i].flags |= nodes[i].extraFlags;
        for (uint32_t s : nodes[i].succ) addConnection(&out, i, s, 3);
        if (nodes[i].end) addConnection(&out, i, total, 1);
        if (nodes[i].start) addConnection(&out, GRAPH_START, i, 2);
        const GraphNode& rep = g->nodes[nodes[i].representative];
        for (uint32_t k = 0; k < rep.succCount; ++k)
            if (rep.succ[k] < N && newIndex[rep.succ[k]] != 0xFFFFFFFFu) addConnection(&out, i, newIndex[rep.succ[k]], 1);
    }
    for (uint32_t i = 0; i < N; ++i) {
        DBFree(g->nodes[i].succ);
        DBFree(g->nodes[i].pred);
    }
    DBFree(g->nodes);
    g->nodes = fresh;
    g->nodeCount = total;
}

NodeKey KeyWithSums(NodeKey key, const double sums[3]) {
    memcpy(key.user, sums, sizeof(double) * 3);
    return key;
}

// Whether a node follows the start and whether it reaches the end.
void Boundaries(const GraphNode& n, uint32_t nodeCount, bool* start, bool* end) {
    *start = *end = false;
    // An index at or beyond the node count is the start marker among predecessors and the end
    // marker among successors.
    for (uint32_t k = 0; k < n.predCount; ++k) *start |= n.pred[k] >= nodeCount;
    for (uint32_t k = 0; k < n.succCount; ++k) *end |= n.succ[k] >= nodeCount;
}

}  // namespace

IntSet* intSetCreate(void) {
    auto* s = static_cast<IntSet*>(DBCalloc(sizeof(IntSet)));
    s->bucketCount = 1;
    s->lengths = Alloc<uint32_t>(1);
    s->capacities = Alloc<uint32_t>(1);
    s->buckets = Alloc<uint32_t*>(1);
    return s;
}

void intSetFree(IntSet* s) {
    if (s == nullptr) return;
    for (uint32_t b = 0; b < s->bucketCount; ++b) DBFree(s->buckets[b]);
    DBFree(s->buckets);
    DBFree(s->lengths);
    DBFree(s->capacities);
    DBFree(s);
}

int intSetContains(const IntSet* s, uint32_t v) {
    const uint32_t b = Hash(v, s->bucketCount);
    for (uint32_t k = 0; k < s->lengths[b]; ++k)
        if (s->buckets[b][k] == v) return 1;
    return 0;
}

int intSetAdd(IntSet* s, uint32_t v) {
    if (intSetContains(s, v)) return 0;
    // Growing comes first because the bucket depends on the new count. The bucket count goes 1, 2,
    // 4, 8 as the second, third and fifth members arrive.
    if (s->count >= s->bucketCount) IntSetRehash(s, 2 * s->bucketCount);
    const uint32_t b = Hash(v, s->bucketCount);
    if (s->lengths[b] == s->capacities[b]) {
        s->capacities[b] = s->capacities[b] ? 2 * s->capacities[b] : 1;
        s->buckets[b] = static_cast<uint32_t*>(DBRealloc(s->buckets[b], sizeof(uint32_t) * s->capacities[b]));
    }
    s->buckets[b][s->lengths[b]++] = v;
    ++s->count;
    s->sum += v;
    return 1;
}

int intSetRemove(IntSet* s, uint32_t v) {
    const uint32_t b = Hash(v, s->bucketCount);
    for (uint32_t k = 0; k < s->lengths[b]; ++k) {
        if (s->buckets[b][k] != v) continue;
        s->buckets[b][k] = s->buckets[b][--s->lengths[b]];
        if (s->lengths[b] == 0) {
            DBFree(s->buckets[b]);
            s->buckets[b] = nullptr;
            s->capacities[b] = 0;
        } else if (s->lengths[b] < s->capacities[b] / 4) {
            // A list of capacity 16 drops to 8 when 3 entries are left, which still leaves room to
            // add.
            s->capacities[b] /= 2;
            s->buckets[b] = static_cast<uint32_t*>(DBRealloc(s->buckets[b], sizeof(uint32_t) * s->capacities[b]));
        }
        --s->count;
        s->sum -= v;
        // Sixteen buckets become eight when three members remain. Shrinking far below the growth
        // point keeps alternating adds and removes from rehashing each time.
        if (s->bucketCount > 1 && s->count < s->bucketCount / 4) IntSetRehash(s, s->bucketCount / 2);
        return 1;
    }
    return 0;
}

// Members are distinct, so equal counts and one-way containment prove equality. Equal sets may
// differ in bucket count after removals; the one with fewer buckets is walked.
int intSetEqual(const IntSet* a, const IntSet* b) {
    if (a->count != b->count) return 0;
    const IntSet* small = a->bucketCount <= b->bucketCount ? a : b;
    const IntSet* other = small == a ? b : a;
    bool all = true;
    ForMembers(small, [&](uint32_t v) { all = all && intSetContains(other, v); });
    return all ? 1 : 0;
}

// The user words and `spare` are not compared: nodes that differ in user words alone still fall
// into one set, which sums those words.
bool nodeKeyEqual(const NodeKey& a, const NodeKey& b) {
    return a.key == b.key && a.model == b.model && a.flags == b.flags && a.minDur == b.minDur &&
           a.maxDur == b.maxDur && a.score == b.score && a.garbage == b.garbage && a.prior == b.prior &&
           a.durW == b.durW && a.labelKey == b.labelKey && a.phoneKey == b.phoneKey;
}

uint16_t annotationMask(const SearchGraph* g) {
    bool states = false, phones = false;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const uint16_t f = g->nodes[i].flags;
        states |= (f & (NODE_PHONE | NODE_LABEL)) == 0;
        phones |= (f & NODE_PHONE) != 0;
    }
    // The lowest layer present is the one the passes work on. A graph of labels alone or without
    // nodes gives 0, and then no node counts as an annotation.
    return states ? (NODE_PHONE | NODE_LABEL) : phones ? NODE_LABEL : 0;
}

NodeKey nodeKeyOf(const SearchGraph* g, uint32_t node, uint16_t mask) {
    const GraphNode& n = g->nodes[node];
    NodeKey k{};
    k.key = n.key;
    k.model = n.model;
    k.flags = n.flags & (NODE_PHONE | NODE_LABEL);
    k.minDur = n.minDur, k.maxDur = n.maxDur, k.score = n.score, k.garbage = n.garbage, k.prior = n.prior;
    k.durW = n.durW;
    memcpy(k.user, n.user, sizeof k.user);
    k.labelKey = k.phoneKey = 0xFFFFFFFFu;
    for (uint32_t i = 0; mask != 0 && i < n.succCount; ++i) {
        const uint32_t s = n.succ[i];
        if (s >= g->nodeCount || !IsAnnotation(g->nodes[s], mask)) continue;
        // A later annotation of the same kind overwrites an earlier one, so the order of the
        // successor list matters.
        if (g->nodes[s].flags & NODE_LABEL) k.labelKey = g->nodes[s].key;
        else k.phoneKey = g->nodes[s].key;
    }
    return k;
}

// The label and phone keys are not written here; Rebuild carries that information over as links to
// the annotations.
void nodeKeyStore(SearchGraph* g, uint32_t node, const NodeKey& k) {
    GraphNode& n = g->nodes[node];
    n.key = k.key;
    n.model = k.model;
    n.flags = static_cast<uint16_t>((n.flags & ~(NODE_PHONE | NODE_LABEL)) | k.flags);
    n.minDur = k.minDur, n.maxDur = k.maxDur, n.score = k.score, n.garbage = k.garbage, n.prior = k.prior;
    n.durW = k.durW;
    memcpy(n.user, k.user, sizeof n.user);
}

StateSet* stateSetCreate(const NodeKey& key, uint32_t id) {
    auto* s = static_cast<StateSet*>(DBCalloc(sizeof(StateSet)));
    s->members = intSetCreate();
    s->key = key;
    s->id = id;
    // Means the links are not worked out yet, as distinct from 0, a set without successors.
    s->linkCount = 0xFFFFFFFFu;
    return s;
}

void stateSetFree(StateSet* s) {
    if (s == nullptr) return;
    intSetFree(s->members);
    DBFree(s->links);
    DBFree(s);
}

// Keeps members, member sum and user totals in step. A node already present changes none of them,
// so one reached over several arcs counts once. A set held by a set-mode table must not gain
// members, because its bucket follows from the member sum.
int stateSetAdd(StateSet* s, uint32_t node, const double user[3]) {
    if (!intSetAdd(s->members, node)) return 0;
    s->memberSum += node;
    for (int k = 0; k < 3; ++k) s->sums[k] += user[k];
    return 1;
}

int stateSetRemove(StateSet* s, uint32_t node) {
    if (!intSetRemove(s->members, node)) return 0;
    s->memberSum -= node;
    return 1;
}

void stateSetLink(StateSet* s, uint32_t id) {
    // Left at 0xFFFFFFFF, the size computed below would wrap to zero.
    if (s->linkCount == 0xFFFFFFFFu) s->linkCount = 0;
    s->links = static_cast<uint32_t*>(DBRealloc(s->links, sizeof(uint32_t) * (s->linkCount + 1)));
    s->links[s->linkCount++] = id;
}

int stateSetHasLink(const StateSet* s, uint32_t id) {
    for (uint32_t k = 0; s->linkCount != 0xFFFFFFFFu && k < s->linkCount; ++k)
        if (s->links[k] == id) return 1;
    return 0;
}

StateSetTable* stateSetTableCreate(int mode) {
    auto* t = static_cast<StateSetTable*>(DBCalloc(sizeof(StateSetTable)));
    t->mode = mode;
    t->bucketCount = 1;
    t->lengths = Alloc<uint32_t>(1);
    t->buckets = Alloc<StateSet**>(1);
    return t;
}

// Pass 0 for `withSets` when the sets have another owner, as graphDeterminize does for T and R.
void stateSetTableFree(StateSetTable* t, int withSets) {
    if (t == nullptr) return;
    for (uint32_t b = 0; b < t->bucketCount; ++b) {
        for (uint32_t k = 0; withSets && k < t->lengths[b]; ++k) stateSetFree(t->buckets[b][k]);
        DBFree(t->buckets[b]);
    }
    DBFree(t->buckets);
    DBFree(t->lengths);
    DBFree(t);
}

StateSet* stateSetTableFind(const StateSetTable* t, const StateSet* s) {
    const uint32_t b = SetBucket(t, s);
    for (uint32_t k = 0; k < t->lengths[b]; ++k)
        if (Matches(t, t->buckets[b][k], s)) return t->buckets[b][k];
    return nullptr;
}

// On 1 the table holds the pointer itself, so the set must stay alive while it is there; on 0 the
// caller still has to free it.
int stateSetTableInsert(StateSetTable* t, StateSet* s) {
    if (StateSet* found = stateSetTableFind(t, s)) {
        s->id = found->id;
        return 0;
    }
    if (t->count >= t->bucketCount) TableRehash(t, 2 * t->bucketCount);
    // Ids are not given back by a removal, so they run from 0 to count - 1 without gaps as long as
    // nothing is removed.
    s->id = t->nextId++;
    const uint32_t b = SetBucket(t, s);
    t->buckets[b] = static_cast<StateSet**>(DBRealloc(t->buckets[b], sizeof(StateSet*) * (t->lengths[b] + 1)));
    t->buckets[b][t->lengths[b]++] = s;
    ++t->count;
    return 1;
}

int stateSetTableAddByKey(StateSetTable* t, const SearchGraph* g, uint32_t node, const NodeKey& key) {
    if (t->mode != STATE_SETS_BY_KEY) {
        fputs("Cannot add by token; states organized by set!", stdout);
        return 0;
    }
    double user[3];
    UserDoubles(g->nodes[node], user);
    // A set with just its key filled in is enough here. Its member pointer is null, which a
    // set-mode comparison could follow, hence the refusal above.
    StateSet probe{};
    probe.key = key;
    if (StateSet* found = stateSetTableFind(t, &probe)) return stateSetAdd(found, node, user), 1;
    StateSet* s = stateSetCreate(key, 0);
    stateSetAdd(s, node, user);
    stateSetTableInsert(t, s);
    return 1;
}

// Looks for the pointer, not equal contents, in all buckets, so changed members do not hide the
// set. The set is not freed.
int stateSetTableRemove(StateSetTable* t, StateSet* s) {
    for (uint32_t b = 0; b < t->bucketCount; ++b)
        for (uint32_t k = 0; k < t->lengths[b]; ++k)
            if (t->buckets[b][k] == s) {
                t->buckets[b][k] = t->buckets[b][--t->lengths[b]];
                --t->count;
                return 1;
            }
    return 0;
}

// Accepted sets get new ids and are then held by both tables, so at most one of the two may be
// freed with its sets.
void stateSetTableMerge(StateSetTable* into, StateSetTable* from) {
    ForSets(from, [&](StateSet* s) { stateSetTableInsert(into, s); });
}

// The list may move, so the caller must use the returned pointer. With `*count` at 2 the first set
// appended gets id 2.
StateSet** stateSetTableToList(StateSetTable* t, StateSet** list, uint32_t* count) {
    ForSets(t, [&](StateSet* s) {
        list = static_cast<StateSet**>(DBRealloc(list, sizeof(StateSet*) * (*count + 1)));
        s->id = *count;
        list[(*count)++] = s;
    });
    return list;
}

// Works outwards from the start sets: each queued set is expanded once, and a successor set is
// queued when P does not hold its members yet. There are finitely many subsets of nodes, so the
// queue runs dry.
void graphDeterminize(SearchGraph* g) {
    const uint16_t mask = annotationMask(g);
    PrepareAnnotations(g, mask);
    const uint32_t N = g->nodeCount;
    StateSetTable* P = stateSetTableCreate(STATE_SETS_BY_SET);
    StateSetTable* T = stateSetTableCreate(STATE_SETS_BY_KEY);
    for (uint32_t j = 0; j < N; ++j) {
        GraphNode& n = g->nodes[j];
        if (IsAnnotation(n, mask)) continue;
        bool start, end;
        Boundaries(n, N, &start, &end);
        if (start) stateSetTableAddByKey(T, g, j, nodeKeyOf(g, j, mask));
        // Read again when sets become new nodes. nodeKeyOf drops this bit, so it does not
        // influence the grouping.
        if (end) n.flags |= 0x0002;
    }
    std::vector<StateSet*> starts;
    ForSets(T, [&](StateSet* s) { starts.push_back(s); });
    for (StateSet* s : starts) stateSetTableInsert(P, s);
    std::vector<StateSet*> queue, all;
    ForSets(P, [&](StateSet* s) { queue.push_back(s); });
    all = queue;
    while (!queue.empty()) {
        StateSet* S = queue.front();
        // Filling the front from the back removes an entry without shifting the rest; the order
        // affects numbering, not which sets are found.
        queue.front() = queue.back();
        queue.pop_back();
        StateSetTable* R = stateSetTableCreate(STATE_SETS_BY_KEY);
        ForMembers(S->members, [&](uint32_t u) {
            const GraphNode& n = g->nodes[u];
            for (uint32_t k = 0; k < n.succCount; ++k) {
                const uint32_t v = n.succ[k];
                // With S = {1, 2}, arcs 1 to 3, 1 to 4 and 2 to 5, and equal keys on 3 and 5, R
                // ends up with {3, 5} and {4}. The end marker and annotations are passed over.
                if (v < N && !IsAnnotation(g->nodes[v], mask)) stateSetTableAddByKey(R, g, v, nodeKeyOf(g, v, mask));
            }
        });
        S->linkCount = 0;
        std::vector<StateSet*> next;
        ForSets(R, [&](StateSet* s) { next.push_back(s); });
        for (StateSet* X : next) {
            if (stateSetTableInsert(P, X)) {
                queue.push_back(X);
                all.push_back(X);
                stateSetLink(S, X->id);
            } else {
                // The failed insert has copied the known set's id into X, so the link must be made
                // before X is freed.
                stateSetLink(S, X->id);
                stateSetFree(X);
            }
        }
        stateSetTableFree(R, 0);
    }
    std::vector<NewNode> nodes(P->count);
    for (StateSet* s : all) {
        // Nothing was removed from P, so the ids are dense and index this vector.
        NewNode& n = nodes[s->id];
        n.key = KeyWithSums(s->key, s->sums);
        n.extraFlags = 0;
        n.succ.assign(s->links, s->links + (s->linkCount == 0xFFFFFFFFu ? 0 : s->linkCount));
        n.start = false;
        n.end = false;
        n.representative = 0xFFFFFFFFu;
        ForMembers(s->members, [&](uint32_t u) {
            n.end |= (g->nodes[u].flags & 0x0002) != 0;
            // Members agree on their label and phone keys, so the first one visited can supply the
            // annotation links.
            if (n.representative == 0xFFFFFFFFu) n.representative = u;
        });
    }
    for (StateSet* s : starts) nodes[s->id].start = true;
    // Rebuild copies the flags of annotation nodes as they are, so the marks are cleared before it
    // runs.
    for (uint32_t i = 0; i < N; ++i) g->nodes[i].flags &= static_cast<uint16_t>(~0x0003);
    Rebuild(g, mask, nodes);
    // T goes without its sets because P, freed next, owns them.
    stateSetTableFree(T, 0);
    stateSetTableFree(P, 1);
    graphAnnotationsLast(g);
}

// Starts from the coarsest grouping that key and end status allow and then only splits, so nodes
// once told apart are not joined again. Successors are compared by block number, not by node.
void graphMinimize(SearchGraph* g) {
    const uint16_t mask = annotationMask(g);
    PrepareAnnotations(g, mask);
    const uint32_t N = g->nodeCount;
    StateSetTable* ends = stateSetTableCreate(STATE_SETS_BY_KEY);
    StateSetTable* others = stateSetTableCreate(STATE_SETS_BY_KEY);
    for (uint32_t j = 0; j < N; ++j) {
        GraphNode& n = g->nodes[j];
        if (IsAnnotation(n, mask)) continue;
        bool start, end;
        Boundaries(n, N, &start, &end);
        if (start) n.flags |= 0x0001;
        if (end) n.flags |= 0x0002;
        // End nodes get a table of their own because merging them with others would change which
        // paths may finish. Start status does not separate nodes.
        stateSetTableAddByKey(end ? ends : others, g, j, nodeKeyOf(g, j, mask));
    }
    std::vector<std::vector<uint32_t>> blocks;
    std::vector<NodeKey> keys;
    for (StateSetTable* t : {ends, others})
        ForSets(t, [&](StateSet* s) {
            std::vector<uint32_t> members;
            ForMembers(s->members, [&](uint32_t u) { members.push_back(u); });
            // Makes the member order independent of hashing. The lowest index comes first and
            // later represents the block.
            std::sort(members.begin(), members.end());
            blocks.push_back(members);
            keys.push_back(s->key);
        });
    stateSetTableFree(ends, 1);
    stateSetTableFree(others, 1);
    std::vector<uint32_t> block(N, 0xFFFFFFFFu);
    for (uint32_t b = 0; b < blocks.size(); ++b)
        for (uint32_t u : blocks[b]) block[u] = b;
    auto reach = [&](uint32_t u) {
        std::set<uint32_t> out;
        const GraphNode& n = g->nodes[u];
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] < N && block[n.succ[k]] != 0xFFFFFFFFu) out.insert(block[n.succ[k]]);
        return out;
    };
    for (bool split = true; split;) {
        split = false;
        // Blocks added during this pass wait for the next one, which is certain to come because a
        // split sets the flag. Blocks already checked may also need another look by then.
        const size_t count = blocks.size();
        for (size_t b = 0; b < count; ++b) {
            if (blocks[b].size() < 2) continue;
            const std::set<uint32_t> first = reach(blocks[b][0]);
            std::vector<uint32_t> stay, leave;
            // If 1 and 3 reach block 4 while 2 reaches block 5, block {1, 2, 3} keeps {1, 3} and 2
            // leaves.
            for (uint32_t u : blocks[b]) (reach(u) == first ? stay : leave).push_back(u);
            if (leave.empty()) continue;
            blocks[b] = stay;
            // Renumbering waits until the whole block is divided, since `reach` reads these
            // numbers. The size before the push is the new block's index.
            for (uint32_t u : leave) block[u] = static_cast<uint32_t>(blocks.size());
            blocks.push_back(leave);
            keys.push_back(keys[b]);
            split = true;
        }
    }
    std::vector<NewNode> nodes(blocks.size());
    for (uint32_t b = 0; b < blocks.size(); ++b) {
        NewNode& n = nodes[b];
        double sums[3] = {0, 0, 0};
        uint16_t flags = 0;
        for (uint32_t u : blocks[b]) {
            double user[3];
            UserDoubles(g->nodes[u], user);
            for (int k = 0; k < 3; ++k) sums[k] += user[k];
            flags |= g->nodes[u].flags;
        }
        n.key = KeyWithSums(keys[b], sums);
        n.extraFlags = static_cast<uint16_t>(flags & ~(0x0003 | NODE_PHONE | NODE_LABEL));
        // By now all members reach the same blocks, so the first answers for the block. The set
        // gives each target once, in ascending order.
        const std::set<uint32_t> to = reach(blocks[b][0]);
        n.succ.assign(to.begin(), to.end());
        n.start = (flags & 0x0001) != 0;
        n.end = (flags & 0x0002) != 0;
        n.representative = blocks[b][0];
    }
    for (uint32_t i = 0; i < N; ++i) g->nodes[i].flags &= static_cast<uint16_t>(~0x0003);
    Rebuild(g, mask, nodes);
    graphAnnotationsLast(g);
}

// Puts the nodes the passes work on first, then labels, then phone nodes that count as
// annotations, keeping the old order within each group.
void graphAnnotationsLast(SearchGraph* g) {
    const uint16_t mask = annotationMask(g);
    if (mask == 0) return;
    auto rank = [mask](const GraphNode& n) { return !(n.flags & mask) ? 0 : (n.flags & NODE_LABEL) ? 1 : 2; };
    std::vector<uint32_t> newIndex(g->nodeCount);
    uint32_t at = 0;
    // Kinds phone, state, label, state get the new indices 3, 0, 2, 1.
    for (int r = 0; r < 3; ++r)
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            if (rank(g->nodes[i]) == r) newIndex[i] = at++;
    reorderNodes(g, newIndex.data());
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        if (!(n.flags & mask)) continue;
        // The link survives in the nodes that point here; PrepareAnnotations fills these lists
        // again for a later pass.
        DBFree(n.succ);
        DBFree(n.pred);
        n.succ = n.pred = nullptr;
        n.succCount = n.predCount = 0;
    }
}

void graphOptimize(SearchGraph* g) {
    SearchGraph* copy = copyGraph(g);
    const uint16_t mask = annotationMask(g);
    graphDeterminize(g);
    graphMinimize(g);
    sortTopologically(g, (mask & NODE_PHONE) ? 0 : 1);
    // The copy wins if strictly smaller: 10 nodes grown to 12 brings back the 10, while 10 against
    // 10 keeps the new graph.
    if (copy->nodeCount < g->nodeCount) {
        // Swapping contents instead of pointers keeps the caller's `g` valid, and the losing graph
        // is freed through `copy`.
        SearchGraph t = *g;
        *g = *copy;
        *copy = t;
    }
    freeGraph(copy);
}
