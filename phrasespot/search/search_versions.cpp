// Conversions between the stored forms of the search network, the deep copy and the
// joining of two networks.
#include <string.h>

#include "../support/ps_support.h"
#include "search_net.h"

namespace {

// The counts and arrays that every form carries under the same names; arrays are
// duplicated by their counts, so the copy never shares memory with the source.
template <class To, class From>
To* copyCommon(const From* n) {
    auto* c = static_cast<To*>(DBCalloc(sizeof(To)));
    c->descCount = n->descCount;
    c->entryCount = n->entryCount;
    c->finalCount = n->finalCount;
    c->thresholdCount = n->thresholdCount;
    c->nameCount = n->nameCount;
    c->wordCount = n->wordCount;
    c->outputCount = n->outputCount;
    c->modelCount = n->modelCount;
    c->stateCount = n->stateCount;
    c->bufferedCount = n->bufferedCount;
    c->arcCount = n->arcCount;
    c->poolLen = n->poolLen;
    c->framePeriod = n->framePeriod;
    c->modelOutputStart = DBDup(n->modelOutputStart, n->modelCount);
    c->modelChecksum = DBDup(n->modelChecksum, n->modelCount);
    c->descriptors = DBDup(n->descriptors, n->descCount);
    c->nameOffsets = DBDup(n->nameOffsets, n->nameCount);
    c->names = DBDup(n->names, n->poolLen);
    c->stateDesc = DBDup(n->stateDesc, n->stateCount);
    c->stateSuccCount = DBDup(n->stateSuccCount, n->stateCount);
    c->statePredCount = DBDup(n->statePredCount, n->stateCount);
    c->arcStart = DBDup(n->arcStart, n->stateCount);
    c->arcs = DBDup(n->arcs, n->arcCount);
    c->entryStates = DBDup(n->entryStates, n->entryCount);
    c->finalStates = DBDup(n->finalStates, n->finalCount);
    c->entryThresholds = DBDup(n->entryThresholds, n->thresholdCount);
    c->lmCount = n->lmCount;
    c->lmData = DBDup(n->lmData, n->lmCount);
    return c;
}

template <class To, class From>
To* copyWithFloors(const From* n) {
    To* c = copyCommon<To>(n);
    c->netFlags = n->netFlags;
    c->floorCount = n->floorCount;
    c->stateFloors = DBDup(n->stateFloors, n->floorCount);
    return c;
}

}  // namespace

SearchNetC11* convertSearch10To11(const SearchNetC10* net) {
    return net == nullptr ? nullptr : copyCommon<SearchNetC11>(net);
}

SearchNetC12* convertSearch11To12(const SearchNetC11* net) {
    return net == nullptr ? nullptr : copyWithFloors<SearchNetC12>(net);
}

SearchNetwork* convertSearch12To13(const SearchNetC12* net) {
    if (net == nullptr) return nullptr;
    SearchNetwork* c = copyWithFloors<SearchNetwork>(net);
    c->durWeightCount = net->durWeightCount;
    c->durWeights = DBDup(net->durWeights, net->durWeightCount);
    c->wordMapCount = net->wordCount;
    if (net->wordCount != 0) {
        c->wordMap = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * net->wordCount));
        for (uint16_t i = 0; i < net->wordCount; ++i) c->wordMap[i] = i;
    }
    return c;
}

SearchNetwork* deepCopySearch(const SearchNetwork* net) {
    if (net == nullptr) return nullptr;
    SearchNetwork* c = copyWithFloors<SearchNetwork>(net);
    c->durWeightCount = net->durWeightCount;
    c->durWeights = DBDup(net->durWeights, net->durWeightCount);
    c->extraCount = net->extraCount;
    c->extra = DBDup(net->extra, net->extraCount);
    c->wordMapCount = net->wordMapCount;
    c->wordMap = DBDup(net->wordMap, net->wordMapCount);
    return c;
}

SearchNetwork* convertSearch13To14(const SearchNetwork* net) { return deepCopySearch(net); }
SearchNetwork* copySearch14(const SearchNetwork* net) { return deepCopySearch(net); }
SearchNetwork* cloneSearch(const SearchNetwork* net) { return deepCopySearch(net); }

SearchNetwork* convertSearch14To13(const SearchNetwork* net) {
    if (net == nullptr || (net->netFlags & NET_FLAG_MIN_DURATION) != 0) return nullptr;
    return deepCopySearch(net);
}

SearchNetC12* convertSearch14To12(const SearchNetwork* net) {
    if (net == nullptr) return nullptr;
    for (uint16_t i = 0; i < net->wordMapCount; ++i)
        if (net->wordMap[i] != i) return nullptr;
    SearchNetC12* c = copyWithFloors<SearchNetC12>(net);
    c->durWeightCount = net->durWeightCount;
    c->durWeights = DBDup(net->durWeights, net->durWeightCount);
    return c;
}

int32_t addSearchName(SearchNetwork* net, const char* name) {
    size_t length = strlen(name) + 1;
    net->names = static_cast<char*>(DBRealloc(net->names, net->poolLen + length));
    memcpy(net->names + net->poolLen, name, length);
    net->nameOffsets = static_cast<int32_t*>(DBRealloc(net->nameOffsets, sizeof(int32_t) * (net->nameCount + 1u)));
    net->nameOffsets[net->nameCount] = static_cast<int32_t>(net->poolLen);
    net->poolLen += static_cast<uint32_t>(length);
    return net->nameCount++;
}

namespace {

// The first refusal of the joining rules, or null.
const char* concatRefusal(const SearchNetwork* l, const SearchNetwork* r) {
    if (l->netFlags != r->netFlags) return "Search flags do not match";
    if (l->modelCount != 1 || r->modelCount != 1) return "Hybrid nets are not supported";
    if (l->bufferedCount != 0 || r->bufferedCount != 0) return "Recurrent graphs are not supported";
    if (l->framePeriod != r->framePeriod) return "Frame sizes do not match";
    if ((l->floorCount != 0) != (r->floorCount != 0)) return "Inconsistent use of beamDev";
    if (l->lmCount != 0 || r->lmCount != 0) return "Language models not supported";
    return nullptr;
}

// Sums of 16-bit counts that no longer fit are refused rather than wrapped: a wrapped
// count would make every later index walk past its array.
bool fits16(uint32_t v) { return v <= 0xFFFF; }

template <class T>
T* joinArrays(const T* a, uint32_t na, const T* b, uint32_t nb) {
    if (na + nb == 0) return nullptr;
    T* c = static_cast<T*>(DBMalloc(sizeof(T) * (na + nb)));
    for (uint32_t i = 0; i < na; ++i) c[i] = a[i];
    for (uint32_t i = 0; i < nb; ++i) c[na + i] = b[i];
    return c;
}

}  // namespace

SearchNetwork* concatSearch(const SearchNetwork* left, const SearchNetwork* right, CompileError* error) {
    if (left == nullptr || right == nullptr) return cloneSearch(left != nullptr ? left : right);
    const SearchNetwork* l = left;
    const SearchNetwork* r = right;
    if (const char* refusal = concatRefusal(l, r)) {
        setError(error, 32, "%s", refusal);
        return nullptr;
    }
    uint32_t sums[] = {uint32_t{l->descCount} + r->descCount, uint32_t{l->entryCount} + r->entryCount,
                       uint32_t{l->finalCount} + r->finalCount, uint32_t{l->thresholdCount} + r->thresholdCount,
                       uint32_t{l->durWeightCount} + r->durWeightCount, uint32_t{l->wordCount} + r->wordCount,
                       uint32_t{l->nameCount} + r->nameCount, uint32_t{l->outputCount} + r->outputCount};
    for (uint32_t v : sums)
        if (!fits16(v)) {
            setError(error, 32, "%s", "Joined search is too large");
            return nullptr;
        }
    if (l->outputCount < 3 || r->outputCount < 3 || uint64_t{l->stateCount} + r->stateCount > NET_ARC_START_MASK ||
        uint64_t{l->arcCount} + r->arcCount > NET_ARC_START_MASK) {
        setError(error, 32, "%s", "Joined search is too large");
        return nullptr;
    }

    auto* c = static_cast<SearchNetwork*>(DBCalloc(sizeof(SearchNetwork)));
    c->descCount = static_cast<uint16_t>(sums[0]);
    c->entryCount = static_cast<uint16_t>(sums[1]);
    c->finalCount = static_cast<uint16_t>(sums[2]);
    c->thresholdCount = static_cast<uint16_t>(sums[3]);
    c->durWeightCount = static_cast<uint16_t>(sums[4]);
    c->wordCount = static_cast<uint16_t>(sums[5]);
    c->wordMapCount = c->wordCount;
    c->outputCount = static_cast<uint16_t>(sums[7] - 3);
    c->modelCount = 1;
    c->modelOutputStart = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t)));
    c->modelChecksum = static_cast<int32_t*>(DBMalloc(sizeof(int32_t)));
    c->modelChecksum[0] = NET_NO_CHECKSUM;
    c->stateCount = l->stateCount + r->stateCount;
    c->arcCount = l->arcCount + r->arcCount;
    c->floorCount = l->floorCount + r->floorCount;
    c->framePeriod = l->framePeriod;
    c->netFlags = l->netFlags;

    for (uint16_t i = 0; i < l->wordCount; ++i) addSearchName(c, l->names + l->nameOffsets[i]);
    for (uint16_t i = 0; i < r->wordCount; ++i) addSearchName(c, r->names + r->nameOffsets[i]);
    for (uint16_t i = l->wordCount; i < l->nameCount; ++i) addSearchName(c, l->names + l->nameOffsets[i]);
    for (uint16_t i = r->wordCount; i < r->nameCount; ++i) addSearchName(c, r->names + r->nameOffsets[i]);

    c->descriptors = joinArrays(l->descriptors, l->descCount, r->descriptors, r->descCount);
    // The three fixed scores are the joined network's last three outputs: a left state
    // scored by one (a garbage state) follows it there rather than reading the right
    // network's first units.
    for (uint32_t i = 0; i < l->descCount; ++i)
        if (c->descriptors[i].outputId >= l->outputCount - 3)
            c->descriptors[i].outputId = static_cast<uint16_t>(c->descriptors[i].outputId + r->outputCount - 3);
    for (uint32_t i = l->descCount; i < c->descCount; ++i)
        c->descriptors[i].outputId = static_cast<uint16_t>(c->descriptors[i].outputId + l->outputCount - 3);

    c->stateDesc = joinArrays(l->stateDesc, l->stateCount, r->stateDesc, r->stateCount);
    c->stateSuccCount = joinArrays(l->stateSuccCount, l->stateCount, r->stateSuccCount, r->stateCount);
    c->statePredCount = joinArrays(l->statePredCount, l->stateCount, r->statePredCount, r->stateCount);
    c->arcStart = joinArrays(l->arcStart, l->stateCount, r->arcStart, r->stateCount);
    for (uint32_t i = l->stateCount; i < c->stateCount; ++i) {
        c->stateDesc[i] = static_cast<uint16_t>(c->stateDesc[i] + l->descCount);
        uint32_t v = c->arcStart[i];
        c->arcStart[i] = (v & NET_PARITY) | (((v & ~NET_PARITY) + l->arcCount) & ~NET_PARITY);
    }

    c->arcs = joinArrays(l->arcs, l->arcCount, r->arcs, r->arcCount);
    const uint32_t lLabels = l->stateCount + l->wordCount, rLabels = r->stateCount + r->wordCount;
    for (uint32_t i = 0; i < l->arcCount; ++i) {
        uint32_t& v = c->arcs[i];
        if (v >= lLabels) v += rLabels;
        else if (v >= l->stateCount) v += r->stateCount;
    }
    for (uint32_t i = l->arcCount; i < c->arcCount; ++i) {
        uint32_t& v = c->arcs[i];
        if (v >= rLabels) v += l->stateCount + l->nameCount;
        else if (v >= r->stateCount) v += l->stateCount + l->wordCount;
        else v += l->stateCount;
    }

    c->entryStates = joinArrays(r->entryStates, r->entryCount, l->entryStates, l->entryCount);
    for (uint16_t i = 0; i < r->entryCount; ++i) c->entryStates[i] += l->stateCount;
    c->entryThresholds = joinArrays(r->entryThresholds, r->thresholdCount, l->entryThresholds, l->thresholdCount);
    c->finalStates = joinArrays(l->finalStates, l->finalCount, r->finalStates, r->finalCount);
    for (uint32_t i = l->finalCount; i < c->finalCount; ++i) c->finalStates[i] += l->stateCount;
    c->durWeights = joinArrays(l->durWeights, l->durWeightCount, r->durWeights, r->durWeightCount);
    c->stateFloors = joinArrays(l->stateFloors, l->floorCount, r->stateFloors, r->floorCount);
    if (c->wordMapCount == l->wordMapCount + r->wordMapCount) {
        c->wordMap = joinArrays(l->wordMap, l->wordMapCount, r->wordMap, r->wordMapCount);
        for (uint32_t i = l->wordMapCount; i < c->wordMapCount; ++i)
            c->wordMap[i] = static_cast<uint16_t>(c->wordMap[i] + l->wordCount);
    } else {
        // A side without a word map (wordMapCount 0) maps its words to themselves.
        c->wordMap = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * c->wordCount));
        for (uint16_t i = 0; i < c->wordCount; ++i) {
            const uint16_t j = i < l->wordCount ? i : static_cast<uint16_t>(i - l->wordCount);
            c->wordMap[i] = i < l->wordCount ? (j < l->wordMapCount ? l->wordMap[j] : j)
                                             : static_cast<uint16_t>(l->wordCount + (j < r->wordMapCount ? r->wordMap[j] : j));
        }
    }
    return c;
}
