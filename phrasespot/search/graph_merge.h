// Finding and merging equivalent nodes of a search graph: equal pasts and futures, the
// merge of one node into another, reachability marks, a free list of node records and
// the memoised merge of two nodes with combined word ends. Pronunciation compiling and
// lexicon binding shrink their graphs with these; the state-set passes build on them.
#pragma once

#include <stdint.h>

#include "compile_error.h"
#include "search_graph.h"

// Marks that a merged node carries, read by the state-set construction.
enum : uint16_t {
    MERGED_NODE = 0x0030,
    MERGED_HAD_LABEL = 0x0040,
    MERGED_ADDED_LABEL = 0x0080,
    MERGED_HAD_END = 0x0100,
    MERGED_ADDED_END = 0x0200,
};

// Equal in key, model, durations, score and garbage.
bool sameNodeFields(const GraphNode& a, const GraphNode& b);
// 1 when a and b have equal fields and pairwise equal successors; a pair met again while
// it is being compared counts as equal, so cycles end. `root` is -1 at the top.
int sameFuture(const SearchGraph* g, uint32_t a, uint32_t b, uint32_t root);
// The same over predecessors; a pair met again while it is being compared is not equal,
// and for non-label nodes the predecessors must also share their word end.
int samePast(const SearchGraph* g, uint32_t a, uint32_t b, const uint32_t* pairs, uint32_t count);
int sameWordEnd(const SearchGraph* g, uint32_t a, uint32_t b);
// The first label-node successor, or -1.
uint32_t wordEndOf(const SearchGraph* g, uint32_t a);

// Every reference to `drop` becomes `keep`, drop's lists join keep's, the record of
// drop goes and the indices above it move down.
void mergeNodes(SearchGraph* g, uint32_t keep, uint32_t drop);
void removeNodeRecord(SearchGraph* g, uint32_t index);
int mergeEqualPasts(SearchGraph* g, uint32_t a, uint32_t b);
int mergeEqualFutures(SearchGraph* g, uint32_t a, uint32_t b);
// mode bit 0: phone nodes with equal pasts and word ends; bit 1: with equal futures.
int mergeEquivalentNodes(SearchGraph* g, int mode, CompileError* error);
// Merges equal-past successors of the first queued node; the queue (sorted, owned) back.
uint32_t* mergeNextQueued(SearchGraph* g, uint32_t* queue, uint32_t* length);

void swapNodeRefs(GraphNode* node, uint32_t stamp, uint32_t a, uint32_t b);
void exchangeRefsAround(SearchGraph* g, uint32_t node, uint32_t a, uint32_t b, uint32_t stamp);
void markForward(SearchGraph* g, uint32_t node);
void markFromEntries(SearchGraph* g);
void markBackward(SearchGraph* g, uint32_t node);
void markLoopNodes(SearchGraph* g, uint32_t first, uint32_t end);
// The nodes of [first, end) with the end among their successors, then -1; DBMalloc'd.
uint32_t* exitNodes(const SearchGraph* g, uint32_t first, uint32_t end);
int sameAttributes(const SearchGraph* g, uint32_t a, uint32_t b);

struct FreeList {
    uint32_t count;
    uint32_t* freeIndices;
    uint32_t capacity;  // growth step, doubled at each growth
};
void freeNode(SearchGraph* g, uint32_t index, FreeList* list);
// Pops a free index; an empty list first grows the node array by twice the capacity
// (the two references are re-pointed into the moved array).
uint32_t allocNode(SearchGraph* g, GraphNode** keepA, GraphNode** keepB, FreeList* list);

// The next word of an alternative label "(a|b|...)" and its length, null at the end.
const char* nextAlternative(const char* text, uint32_t* length);
int hasAlternative(const char* label, const char* word);
// Structural comparison to `depth` levels of neighbours; `candidates` holds two words per
// node of A (its candidate count in B and, when that is 1, the candidate) or is null.
int sameSubgraph(const SearchGraph* ga, uint32_t a, const SearchGraph* gb, uint32_t b, const uint32_t* candidates,
                 int depth);

// Memo of merged pairs for mergeState: (first, second) to the node standing for both.
struct MergeMemo;
MergeMemo* mergeMemoCreate(uint32_t base);
void mergeMemoFree(MergeMemo* memo);
// The node that stands for a and b together, made from the free list (recursively for
// successors with the same key); flags MERGED_* mark where its arcs came from.
uint32_t mergeState(SearchGraph* g, uint32_t a, uint32_t b, MergeMemo* memo, uint32_t base, FreeList* list);
