// Whole-graph comparison of grammar graphs: the merge of two graphs into one that
// shares their common beginnings (and accepts both), the share of nodes two graphs have
// in common, and the test for equal graphs up to node numbering.
#pragma once

#include "search/search_graph.h"

// Merges the smaller graph into the larger (both are consumed); the merged graph, or null
// when a graph is missing or the merge leaves nothing. Origin marks (0x0010 first argument,
// 0x0020 second, 0x0100/0x0200 an arc to the end, 0x0040/0x0080 an arc into a label) stay
// on the nodes.
SearchGraph* graphMerge(SearchGraph* a, SearchGraph* b);
// (a + b - c) / min(a, b) over the state nodes of the two graphs' plain prefixes (a, b)
// and of their minimised merge (c); -1.0 when that cannot be built.
float graphSimilarity(const SearchGraph* a, const SearchGraph* b);
// 0 when the graphs are the same up to node numbering, 1 when they differ.
int graphSameStructure(const SearchGraph* a, const SearchGraph* b);
