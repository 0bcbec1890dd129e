// Acoustic-model expansion: every phone node of a phone graph becomes the unit states its
// neighbours' contexts call for, with one shared phone-end marker per phone left behind;
// the result is the state graph the search builder compiles. Also the optional skips
// over middle states and a self-contained expansion for models without triphone tables.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "compile_error.h"
#include "search_graph.h"

// Expands in place; on failure the error is set and the graph is left without nodes
// (an unresolved temporary phoneme alone leaves the expanded graph with code 8).
void expandGraph(SearchGraph* g, Names3* const* names, uint32_t count, int wordLabelAtStart, CompileError* error);
int expandSingleNode(SearchGraph* g, Names3* const* names, uint32_t phone, uint32_t predIndex, uint32_t succIndex,
                     uint32_t firstNew, int wordLabelAtStart, CompileError* error);
int applyAcousticModelInPlace(SearchGraph* g, Names3* const* names, uint32_t phone, uint32_t predIndex,
                              uint32_t succIndex, uint32_t firstNew, int wordLabelAtStart, CompileError* error);
int reorderToRemoveRecursion(SearchGraph* g, Names3* const* names, uint32_t firstNew, CompileError* error);
// The same phone (by name) in the target model, or the target's pause phone.
uint32_t phoneInModel(Names3* const* names, uint16_t model, uint32_t phone, uint16_t target);
int32_t triphoneIndex(const Names3* names, uint32_t phone, uint32_t state, uint32_t left, uint32_t right);
void stateDurations(const SearchGraph* g, uint32_t node, const Names3* names, uint32_t phone, uint32_t position,
                    uint32_t states, int16_t* minDur, int16_t* maxDur);
uint32_t unitPosition(uint32_t unit, const Names3* names);
// State nodes first, then label nodes, then phone nodes, each in their former order.
void groupNodesByKind(SearchGraph* g);
int allowMiddleSkips(SearchGraph* g, Names3* const* names, uint32_t count);
void expandContextsInPlace(SearchGraph* g, Names3* const* names, uint32_t count, int wordLabelAtStart,
                           CompileError* error);
