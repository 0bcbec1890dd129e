// The compact search network that the decoders walk, in its current form ("usearch/
// searchfC14", also the memory form of "usearch/searchfC13") and the older stored forms
// C10 to C12, with their conversions, copies, joining and the checks that make a
// network from a file safe to index with.
//
// Every struct lays its members out in the order and kinds of its container type, so a
// record read by the store is one of these (search_test checks the offsets). All arrays
// come from DBMalloc; an array whose count is 0 is null.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../nn/names.h"
#include "compile_error.h"

struct zqvSession;
struct zqvObject;

struct SearchDescriptor {  // "usearch/amodel"
    uint8_t minDuration;   // frames
    uint8_t maxDuration;   // frames
    uint16_t outputId;
    int16_t cost;
};

constexpr uint16_t NET_NO_ENTRIES = 0xFFFF;    // succ/pred count: the implicit chain neighbour
constexpr uint32_t NET_ARC_START_MASK = 0x3FFFFFFF;
constexpr uint32_t NET_SV_STATE = 1u << 30;    // arcStart: scores add to the phrase-slot sums
constexpr uint32_t NET_PARITY = 1u << 31;      // arcStart: parity colour
constexpr uint16_t NET_FLAG_ENTRY_PRIOR = 1;   // netFlags bit 0
constexpr uint16_t NET_FLAG_SV = 2;            // netFlags bit 1: phrase-slot mode
constexpr uint16_t NET_FLAG_MIN_DURATION = 8;  // netFlags bit 3: needs version 14
constexpr uint16_t NET_FLAGS_MAX = 15;         // above: a future version
constexpr int32_t NET_NO_CHECKSUM = static_cast<int32_t>(0xDEADBEEF);

struct SearchNetwork {
    uint16_t descCount, entryCount, finalCount, thresholdCount, durWeightCount, extraCount, wordMapCount,
        nameCount, wordCount, outputCount, modelCount;
    uint32_t stateCount, bufferedCount, arcCount, poolLen;
    float framePeriod;  // ms per frame
    uint16_t* modelOutputStart;
    int32_t* modelChecksum;
    SearchDescriptor* descriptors;
    int32_t* nameOffsets;
    char* names;
    uint16_t* stateDesc;
    uint16_t* stateSuccCount;
    uint16_t* statePredCount;
    uint32_t* arcStart;
    uint32_t* arcs;  // states below stateCount, then word labels, then phone-end labels
    uint32_t* entryStates;
    uint32_t* finalStates;
    int16_t* entryThresholds;
    uint16_t* durWeights;
    uint16_t netFlags;
    uint32_t floorCount;
    int16_t* stateFloors;
    uint32_t lmCount;
    uint16_t* lmData;
    uint16_t* extra;
    uint16_t* wordMap;
};

struct SearchNetC12 {  // "usearch/searchfC12": no extra, no word map
    uint16_t descCount, entryCount, finalCount, thresholdCount, durWeightCount, nameCount, wordCount,
        outputCount, modelCount;
    uint32_t stateCount, bufferedCount, arcCount, poolLen;
    float framePeriod;
    uint16_t* modelOutputStart;
    int32_t* modelChecksum;
    SearchDescriptor* descriptors;
    int32_t* nameOffsets;
    char* names;
    uint16_t *stateDesc, *stateSuccCount, *statePredCount;
    uint32_t *arcStart, *arcs, *entryStates, *finalStates;
    int16_t* entryThresholds;
    uint16_t* durWeights;
    uint16_t netFlags;
    uint32_t floorCount;
    int16_t* stateFloors;
    uint32_t lmCount;
    uint16_t* lmData;
};

struct SearchNetC11 {  // "usearch/searchfC11": no duration weights
    uint16_t descCount, entryCount, finalCount, thresholdCount, nameCount, wordCount, outputCount, modelCount;
    uint32_t stateCount, bufferedCount, arcCount, poolLen;
    float framePeriod;
    uint16_t* modelOutputStart;
    int32_t* modelChecksum;
    SearchDescriptor* descriptors;
    int32_t* nameOffsets;
    char* names;
    uint16_t *stateDesc, *stateSuccCount, *statePredCount;
    uint32_t *arcStart, *arcs, *entryStates, *finalStates;
    int16_t* entryThresholds;
    uint16_t netFlags;
    uint32_t floorCount;
    int16_t* stateFloors;
    uint32_t lmCount;
    uint16_t* lmData;
};

struct SearchNetC10 {  // "usearch/searchfC10": an older count and trailing data the later forms drop
    uint16_t descCount, entryCount, finalCount, thresholdCount, oldCount, nameCount, wordCount, outputCount,
        modelCount;
    uint32_t stateCount, bufferedCount, arcCount, poolLen;
    float framePeriod;
    uint16_t* modelOutputStart;
    int32_t* modelChecksum;
    SearchDescriptor* descriptors;
    int32_t* nameOffsets;
    char* names;
    uint16_t *stateDesc, *stateSuccCount, *statePredCount;
    uint32_t *arcStart, *arcs, *entryStates, *finalStates;
    int16_t* entryThresholds;
    int16_t oldA, oldB;
    int32_t* oldData;  // oldCount values
    int16_t oldC;
    uint32_t lmCount;
    uint16_t* lmData;
};

// Calls f with each predecessor of state k: k + 1 by default, else its listed entries.
template <class F>
void netForPredecessors(const SearchNetwork* n, uint32_t k, F&& f) {
    if (n->statePredCount[k] == NET_NO_ENTRIES) {
        f(k + 1);
        return;
    }
    const uint32_t at = n->arcStart[k] & NET_ARC_START_MASK;
    for (uint32_t i = 0; i < n->statePredCount[k]; ++i) f(n->arcs[at + i]);
}

// Calls f with each successor entry of state k (states and labels): k - 1 by default.
template <class F>
void netForSuccessorEntries(const SearchNetwork* n, uint32_t k, F&& f) {
    if (n->stateSuccCount[k] == NET_NO_ENTRIES) {
        f(k - 1);
        return;
    }
    const uint32_t at = (n->arcStart[k] & NET_ARC_START_MASK) +
                        (n->statePredCount[k] == NET_NO_ENTRIES ? 0 : n->statePredCount[k]);
    for (uint32_t i = 0; i < n->stateSuccCount[k]; ++i) f(n->arcs[at + i]);
}

// Releases a network and all its arrays; null is ignored.
void Net_Free(SearchNetwork* net);
void netFreeC12(SearchNetC12* net);
void netFreeC11(SearchNetC11* net);
void netFreeC10(SearchNetC10* net);

// Marks the network for speaker verification: netFlags bit 1, and bit 30 of arcStart on
// every state whose output is not a unit of a phone of the space-separated list (names
// the names object does not hold mark nothing; a null list leaves every state marked);
// 0 for a null network or names object.
int upgradeToSVSearch(SearchNetwork* net, const Names3* names, const char* phoneList);

// Conversions: each returns a new record with its own arrays and leaves the input alone.
SearchNetC11* convertSearch10To11(const SearchNetC10* net);
SearchNetC12* convertSearch11To12(const SearchNetC11* net);
SearchNetwork* convertSearch12To13(const SearchNetC12* net);
SearchNetwork* deepCopySearch(const SearchNetwork* net);
SearchNetwork* convertSearch13To14(const SearchNetwork* net);
SearchNetwork* copySearch14(const SearchNetwork* net);
// Null when netFlags bit 3 is set.
SearchNetwork* convertSearch14To13(const SearchNetwork* net);
// Null unless the word map is the identity.
SearchNetC12* convertSearch14To12(const SearchNetwork* net);
SearchNetwork* cloneSearch(const SearchNetwork* net);
// Joins two networks for spotting both in one pass; null with error code 32 when they
// cannot be joined, a clone when only one is given, null for neither.
SearchNetwork* concatSearch(const SearchNetwork* left, const SearchNetwork* right, CompileError* error);

// Appends a NUL-terminated name to the network's pool and offsets; the name's index.
int32_t addSearchName(SearchNetwork* net, const char* name);

// Whether every count, index, offset and range of the network stays inside its arrays;
// null when it does, else the first fault found (for diagnostics).
const char* searchCheck(const SearchNetwork* net);

// The current-form network of a search object ("usearch/searchfC12" to "usearch/searchfC14"),
// converted and checked, owned by the caller; null with the session's error text set
// (unsupported type, a future version, or a network whose numbers point outside it).
SearchNetwork* searchFromObject(zqvSession* s, zqvObject* object);
