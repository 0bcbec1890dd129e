// Compiling an expanded state graph into the search network the decoders walk: parity
// colours, state descriptors in frames, the numbering that puts buffered states first
// and the rest downward, arcs with implicit chain neighbours, labels and the phrase-
// spotting tables; and the copy of a network with its words relabelled.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "compile_error.h"
#include "search_graph.h"
#include "search_net.h"

constexpr int16_t SEARCH_NO_THRESHOLDS = 0x7FFF;

// Null with the error set (codes 7, 11, 14, 15, 16, 17, 31). `framePeriod` in ms; scores
// in 1/32 log units; the graph's `work` words are used and left holding the colours.
SearchNetwork* buildSearch(SearchGraph* graph, float framePeriod, float wordEndPenalty, Names3* const* names,
                           uint32_t modelCount, int16_t thresholdBase, const int16_t* stateFloors,
                           const char* svPhoneList, uint16_t netFlags, CompileError* error);
// Descriptor index of each graph node (states only; others 0xFFFF), DBMalloc'd; null with
// the error set.
uint16_t* makeStateDescriptors(SearchNetwork* net, const SearchGraph* graph, Names3* const* names, uint32_t modelCount,
                               float wordEndPenalty, float framePeriod, int garbageMode, CompileError* error);
void colourStates(SearchGraph* graph, uint32_t node);
void wordEndsFirst(SearchNetwork* net);
// A copy whose word labels of final states read `text`; the network is unchanged.
SearchNetwork* changeWordMarkup(const SearchNetwork* net, const char* text);
