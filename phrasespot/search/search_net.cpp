// Release, speaker-verification marking, the safety checks of a loaded network and the
// loader's step from a search object to the current form.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "android/log.h"

#include "../api/zqv_session.h"
#include "../container/cntr.h"
#include "../support/ps_support.h"
#include "search_net.h"
#include "vit_decide.h"

namespace {

// Frees the arrays that all four stored forms have. It is a template because the forms share these
// member names but not one layout, so each instance reads the pointers at its own offsets. The
// record itself and the arrays only some forms have are left to the caller.
template <class N>
void freeCommon(N* n) {
    DBFree(n->modelOutputStart);
    DBFree(n->modelChecksum);
    DBFree(n->descriptors);
    DBFree(n->nameOffsets);
    DBFree(n->names);
    DBFree(n->stateDesc);
    DBFree(n->stateSuccCount);
    DBFree(n->statePredCount);
    DBFree(n->arcStart);
    DBFree(n->arcs);
    DBFree(n->entryStates);
    DBFree(n->finalStates);
    DBFree(n->entryThresholds);
    DBFree(n->lmData);
}

}  // namespace

// The record goes last because the array pointers are read out of it. A new array member needs its
// own DBFree here, or in freeCommon when every form has it.
void Net_Free(SearchNetwork* net) {
    if (net == nullptr) return;
    freeCommon(net);
    DBFree(net->durWeights);
    DBFree(net->stateFloors);
    DBFree(net->extra);
    DBFree(net->wordMap);
    DBFree(net);
}

void netFreeC12(SearchNetC12* net) {
    if (net == nullptr) return;
    freeCommon(net);
    DBFree(net->durWeights);
    DBFree(net->stateFloors);
    DBFree(net);
}

void netFreeC11(SearchNetC11* net) {
    if (net == nullptr) return;
    freeCommon(net);
    DBFree(net->stateFloors);
    DBFree(net);
}

// This form has neither duration weights nor state floors, but carries oldData, which no later
// form has.
void netFreeC10(SearchNetC10* net) {
    if (net == nullptr) return;
    freeCommon(net);
    DBFree(net->oldData);
    DBFree(net);
}

// Works in two passes: the listed phones are turned into a table of marked outputs, then each
// state is looked up in it through its descriptor. If the list covers outputs 4 and 5, a state
// whose descriptor has outputId 5 stays as it was and one with outputId 9 gets NET_SV_STATE. Bits
// are only set here, so a second call with a longer list does not unmark a state.
int upgradeToSVSearch(SearchNetwork* net, const Names3* names, const char* phoneList) {
    if (net == nullptr || names == nullptr) return 0;
    net->netFlags |= NET_FLAG_SV;
    std::vector<uint8_t> marked(net->outputCount, 0);
    for (const char* p = phoneList; p != nullptr && *p != '\0';) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ') ++end;
        const std::string phone(p, end);
        p = end;
        // Trailing spaces leave an empty token; p is then at the terminator and the loop ends.
        if (phone.empty()) continue;
        // The scan goes on after a match, so entries that share a name all contribute their units.
        for (uint32_t x = 0; x < namesEntryCount(names, false); ++x) {
            const char* name = namesEntryName(names, x);
            if (name == nullptr || phone != name) continue;
            namesEntryUnits(names, x, [&](uint16_t unit) {
                if (unit < marked.size()) marked[unit] = 1;
            });
        }
    }
    for (uint32_t i = 0; i < net->stateCount; ++i) {
        const uint16_t d = net->stateDesc[i];
        // The index tests come first and guard the lookups after them. A state with a descriptor
        // or output out of range counts as not listed and is marked.
        const bool ownedByListed = d < net->descCount && net->descriptors[d].outputId < marked.size() &&
                                   marked[net->descriptors[d].outputId] != 0;
        if (!ownedByListed) net->arcStart[i] |= NET_SV_STATE;
    }
    return 1;
}

// The order of the checks matters: counts first, then the presence of the arrays, then their
// contents, since each step indexes with what the earlier ones established. The first fault ends
// the check.
const char* searchCheck(const SearchNetwork* n) {
    // For the optional arrays zero means absent; otherwise there must be exactly one element per
    // entry, final, word or state.
    if (n->thresholdCount != 0 && n->thresholdCount != n->entryCount) return "threshold count";
    if (n->durWeightCount != 0 && n->durWeightCount != n->finalCount) return "duration weight count";
    if (n->wordMapCount != 0 && n->wordMapCount != n->wordCount) return "word map count";
    if (n->floorCount != 0 && n->floorCount != n->stateCount) return "floor count";
    if (n->wordCount > n->nameCount) return "word count";
    // The recogniser writes its three fixed scores into the last three outputs.
    if (n->outputCount < 3) return "output count";
    if (n->bufferedCount > n->stateCount) return "buffered count";
    if (n->stateCount > NET_ARC_START_MASK || uint64_t{n->stateCount} + n->nameCount > 0xFFFFFFFFu)
        return "state count";
    // Frame counts, delays and lockouts are computed from the period in 16 and 32 bits.
    if (!isfinite(n->framePeriod) || n->framePeriod < 0.01f || n->framePeriod > 65535.0f) return "frame period";
    // A count above zero with no array happens only in records built by hand; the store
    // allocates every array its count asks for.
    auto present = [](const void* p, uint64_t count) { return count == 0 || p != nullptr; };
    // The loops below read these arrays without testing for null, so this has to come before them.
    if (!present(n->modelOutputStart, n->modelCount) || !present(n->modelChecksum, n->modelCount) ||
        !present(n->descriptors, n->descCount) || !present(n->nameOffsets, n->nameCount) ||
        !present(n->names, n->poolLen) || !present(n->stateDesc, n->stateCount) ||
        !present(n->stateSuccCount, n->stateCount) || !present(n->statePredCount, n->stateCount) ||
        !present(n->arcStart, n->stateCount) || !present(n->arcs, n->arcCount) ||
        !present(n->entryStates, n->entryCount) || !present(n->finalStates, n->finalCount) ||
        !present(n->entryThresholds, n->thresholdCount) || !present(n->durWeights, n->durWeightCount) ||
        !present(n->stateFloors, n->floorCount) || !present(n->lmData, n->lmCount) ||
        !present(n->extra, n->extraCount) || !present(n->wordMap, n->wordMapCount))
        return "missing array";
    for (uint16_t m = 0; m < n->modelCount; ++m)
        if (n->modelOutputStart[m] >= n->outputCount) return "names object output range";
    for (uint16_t d = 0; d < n->descCount; ++d)
        if (n->descriptors[d].outputId >= n->outputCount) return "descriptor output id";
    for (uint16_t i = 0; i < n->nameCount; ++i) {
        // The offset must lie in the pool and a NUL must follow before its end: with poolLen 10
        // and offset 7, one of bytes 7 to 9 has to be zero.
        int32_t at = n->nameOffsets[i];
        if (at < 0 || static_cast<uint32_t>(at) >= n->poolLen ||
            memchr(n->names + at, '\0', n->poolLen - static_cast<uint32_t>(at)) == nullptr)
            return "name offset";
    }
    // Arc values number the states first and the names after them: with 100 states and 20 names, 0
    // to 99 are states and 100 to 119 labels.
    const uint32_t labelEnd = n->stateCount + n->nameCount;
    for (uint32_t s = 0; s < n->stateCount; ++s) {
        if (n->stateDesc[s] >= n->descCount) return "state descriptor";
        uint64_t at = n->arcStart[s] & NET_ARC_START_MASK;
        uint16_t preds = n->statePredCount[s], succs = n->stateSuccCount[s];
        // The implicit predecessor is s + 1, which the last state lacks; the implicit successor is
        // s - 1, which state 0 lacks.
        if (preds == NET_NO_ENTRIES ? s + 1 >= n->stateCount : false) return "implicit predecessor";
        if (succs == NET_NO_ENTRIES ? s == 0 : false) return "implicit successor";
        // An implicit neighbour takes no room in arcs, so the marker 0xFFFF must count as 0 and
        // not as 65535 entries.
        uint64_t np = preds == NET_NO_ENTRIES ? 0 : preds, ns = succs == NET_NO_ENTRIES ? 0 : succs;
        // Predecessors are stored first, successors right behind them. Start 10 with 2
        // predecessors and 3 successors uses arcs 10 to 14 and needs an arcCount of at least 15.
        if (at + np + ns > n->arcCount) return "arc range";
        for (uint64_t k = at; k < at + np; ++k)
            if (n->arcs[k] >= n->stateCount) return "predecessor arc";
        // Successors may also be labels, hence the wider limit than for predecessors.
        for (uint64_t k = at + np; k < at + np + ns; ++k)
            if (n->arcs[k] >= labelEnd) return "successor arc";
    }
    for (uint16_t i = 0; i < n->entryCount; ++i)
        if (n->entryStates[i] >= n->stateCount) return "entry state";
    for (uint16_t i = 0; i < n->finalCount; ++i)
        if (n->finalStates[i] >= n->stateCount) return "final state";
    for (uint16_t i = 0; i < n->wordMapCount; ++i)
        if (n->wordMap[i] >= n->wordCount) return "word map";
    return nullptr;
}

// Each accepted type yields a new network with its own arrays, so the object keeps its record and
// the result is released separately with Net_Free.
SearchNetwork* searchFromObject(zqvSession* s, zqvObject* object) {
    static const char* kFunction = "zqvSearchCreateFromFile";
    const char* type = object != nullptr ? Cntr_TypeName(object->type) : "";
    SearchNetwork* net = nullptr;
    if (strcmp(type, "usearch/searchfC12") == 0) {
        net = convertSearch12To13(static_cast<SearchNetC12*>(object->record));
    } else if (strcmp(type, "usearch/searchfC13") == 0) {
        net = convertSearch13To14(static_cast<SearchNetwork*>(object->record));
    } else if (strcmp(type, "usearch/searchfC14") == 0) {
        auto* record = static_cast<SearchNetwork*>(object->record);
        // Flag values of 16 and up are refused before anything is copied.
        if (record->netFlags > NET_FLAGS_MAX) {
            zqvFail(s, kFunction, "File contains an unsupported (future) version of the search object.");
            return nullptr;
        }
        net = copySearch14(record);
    } else {
        zqvFail(s, kFunction, "Unsupported search type");
        return nullptr;
    }
    if (const char* fault = searchCheck(net)) {
        __android_log_print(ANDROID_LOG_INFO, "SDK", "search network refused: %s", fault);
        // The fault's name goes only to the log; the session gets one of two texts, chosen by
        // whether the network has entry thresholds. That reads net, so it must precede Net_Free.
        zqvFail(s, kFunction,
                net->thresholdCount != 0 ? "Initialization 2: Search incompatible with language pack"
                                         : "Initialization 1: Search incompatible with language pack");
        Net_Free(net);
        return nullptr;
    }
    return net;
}
