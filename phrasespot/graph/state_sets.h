// Determinisation and minimisation of search graphs by node key (labels sit on the nodes,
// not on the arcs), the optimise-if-not-larger wrapper, and the integer and state sets
// the two passes build their states from. Word-end labels and phone-end markers are
// annotations of the nodes that point to them and take no part in the sets.
#pragma once

#include <stdint.h>

#include "search/search_graph.h"

// A set of node indices hashed by (v x 179) & (buckets - 1), growing and shrinking by
// powers of two with its element count; the element sum is kept.
struct IntSet {
    uint32_t bucketCount;
    uint32_t count;
    uint64_t sum;
    uint32_t* lengths;
    uint32_t* capacities;
    uint32_t** buckets;
};
IntSet* intSetCreate(void);
void intSetFree(IntSet* set);
int intSetAdd(IntSet* set, uint32_t v);     // 1 when added, 0 when present
int intSetRemove(IntSet* set, uint32_t v);  // 1 when removed
int intSetContains(const IntSet* set, uint32_t v);
int intSetEqual(const IntSet* a, const IntSet* b);

// What makes nodes interchangeable: key, model, kind, the six attributes and the keys of
// the last label and last other annotation successor; the user words ride along.
struct NodeKey {
    uint32_t key;
    uint16_t model;
    uint16_t flags;  // masked with NODE_PHONE | NODE_LABEL
    int16_t minDur, maxDur, score, garbage, prior;
    uint16_t durW;
    uint32_t spare;
    uint32_t user[6];  // three doubles, summed over the members of a set
    uint32_t labelKey;
    uint32_t phoneKey;
};
bool nodeKeyEqual(const NodeKey& a, const NodeKey& b);
NodeKey nodeKeyOf(const SearchGraph* g, uint32_t node, uint16_t mask);
void nodeKeyStore(SearchGraph* g, uint32_t node, const NodeKey& key);
// NODE_PHONE | NODE_LABEL with state nodes, NODE_LABEL with phone nodes only, else 0.
uint16_t annotationMask(const SearchGraph* g);

struct StateSet {
    IntSet* members;
    uint64_t memberSum;
    NodeKey key;
    double sums[3];
    uint32_t id;
    uint32_t linkCount;  // -1 until set
    uint32_t* links;
};
StateSet* stateSetCreate(const NodeKey& key, uint32_t id);
void stateSetFree(StateSet* set);
int stateSetAdd(StateSet* set, uint32_t node, const double user[3]);
int stateSetRemove(StateSet* set, uint32_t node);
void stateSetLink(StateSet* set, uint32_t id);
int stateSetHasLink(const StateSet* set, uint32_t id);

enum { STATE_SETS_BY_SET = 0, STATE_SETS_BY_KEY = 1 };
struct StateSetTable {
    uint32_t bucketCount;
    uint32_t count;
    uint32_t nextId;
    int mode;
    uint32_t* lengths;
    StateSet*** buckets;
};
StateSetTable* stateSetTableCreate(int mode);
void stateSetTableFree(StateSetTable* table, int withSets);
// 1 and the next identifier when no matching set exists; else 0 with the existing set's
// identifier copied into `set`.
int stateSetTableInsert(StateSetTable* table, StateSet* set);
// Adds the node to the set of its key (a new one when missing); 0 on a set-mode table.
int stateSetTableAddByKey(StateSetTable* table, const SearchGraph* g, uint32_t node, const NodeKey& key);
int stateSetTableRemove(StateSetTable* table, StateSet* set);
void stateSetTableMerge(StateSetTable* into, StateSetTable* from);
// Appends every set in table order; identifiers become list positions from `*count` on.
StateSet** stateSetTableToList(StateSetTable* table, StateSet** list, uint32_t* count);
// The set matching `set` (by members or by key), or null.
StateSet* stateSetTableFind(const StateSetTable* table, const StateSet* set);

void graphDeterminize(SearchGraph* g);
void graphMinimize(SearchGraph* g);
void graphAnnotationsLast(SearchGraph* g);
void graphOptimize(SearchGraph* g);
