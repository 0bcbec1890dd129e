// Node bookkeeping of the whole-graph operations: spare and deleted nodes, compaction
// into the live nodes, label nodes moved last, trimming to the nodes on some accepted
// path, an order that puts predecessors first, the removal of zero-weight states and
// the cut-down copies the similarity ratio compares.
#pragma once

#include <stdint.h>

#include "search/graph_merge.h"
#include "search/search_graph.h"

// A deleted node: key 0xFFFFFFFF, everything else zero.
bool graphNodeDeleted(const GraphNode& node);
// Appends ten deleted nodes; a new free list holding them (free with freeListFree).
FreeList* graphAddSpares(SearchGraph* g);
void freeListFree(FreeList* list);
// Fills every hole of the list with the last live node (the list is released). Without
// `keepBackLinks` annotation nodes lose their predecessor lists. Null, with the graph
// freed, when no node remains.
SearchGraph* graphCompact(SearchGraph* g, FreeList* list, int keepBackLinks);
void graphLabelsLast(SearchGraph* g);
// Deletes into the list every node that is not both reachable from a start and able to
// reach an end; labels hang on through the merge marks of a kept node.
void graphTrim(SearchGraph* g, FreeList* list);
void graphOrderByPredecessors(SearchGraph* g);
void graphDropZeroWeight(SearchGraph* g);
void graphKeepPlainPrefix(SearchGraph* g);
void graphClearMarks(SearchGraph* g);
uint32_t graphCountStates(const SearchGraph* g);
void graphCompactLabels(SearchGraph* g);
// The weight of a state node: its third user double.
double graphNodeWeight(const GraphNode& node);

// Steps of the construction toolkit that have nothing to do on these graphs.
int graphStepNone(void);
int graphStepNoneToo(void);
uint64_t graphStepSame(uint64_t value);
uint64_t graphStepSameToo(uint64_t value);
