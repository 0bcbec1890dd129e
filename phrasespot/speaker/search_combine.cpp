#include "search_combine.h"

#include <string.h>

#include <memory>

#include "../graph/names_pruning.h"
#include "android/log.h"
#include "../search/phone_table.h"
#include "../support/ps_support.h"
#include "holders.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

using NamesPtr = std::unique_ptr<Names3, NamesDeleter>;
using NetPtr = std::unique_ptr<SearchNetwork, SearchNetDeleter>;
using CnnPtr = std::unique_ptr<CnnC, CnnDeleter>;

int32_t UnitByName(const Names3* n, const char* name) {
    for (uint32_t u = 0; name != nullptr && u < phones::unitCount(n); ++u) {
        const char* other = phones::unitName(n, u);
        if (other != nullptr && strcmp(other, name) == 0) return static_cast<int32_t>(u);
    }
    return -1;
}

// Moves the network's outputs from the units of `from` to the same-named units of `to`
// (shared units keep their place after the own ones); false when a unit has no match.
bool RenumberOutputs(SearchNetwork* net, const Names3* from, const Names3* to) {
    const uint32_t U = phones::unitCount(from), newU = phones::unitCount(to);
    for (uint32_t d = 0; d < net->descCount; ++d) {
        uint16_t& id = net->descriptors[d].outputId;
        if (id >= U) {
            id = static_cast<uint16_t>(id - U + newU);
            continue;
        }
        const int32_t match = UnitByName(to, phones::unitName(from, id));
        if (match < 0) return false;
        id = static_cast<uint16_t>(match);
    }
    net->outputCount = static_cast<uint16_t>(newU + phones::sharedCount(to));
    net->modelChecksum[0] = static_cast<int32_t>(NamesChecksum(to));
    return true;
}

// The network with only the output rows of the units of `to`, taken by name from those of
// `from`; null when the rows and the units do not agree.
CnnC* PruneOutputs(const CnnC* net, const Names3* from, const Names3* to) {
    if (net == nullptr || !cnnCheck(net) || net->numOutputs != phones::unitCount(from)) return nullptr;
    const uint32_t hiddenBytes = uint32_t{net->numHidden} * net->numInputs;
    // The hidden layer is the fixed part; each output row is a category of hidden weights.
    OutputLayer8 layer{net->numInputs, net->numHidden, net->weights, net->rowScales, net->numOutputs,
                       net->weights + hiddenBytes, net->rowScales + net->numHidden};
    std::vector<const char*> oldNames(net->numOutputs), newNames(phones::unitCount(to));
    for (uint32_t u = 0; u < oldNames.size(); ++u) oldNames[u] = phones::unitName(from, u);
    for (uint32_t u = 0; u < newNames.size(); ++u) newNames[u] = phones::unitName(to, u);
    OutputLayer8* moved = retargetOutputLayer8(&layer, oldNames.data(), static_cast<uint32_t>(oldNames.size()),
                                               newNames.data(), static_cast<uint32_t>(newNames.size()));
    if (moved == nullptr) return nullptr;
    auto* out = static_cast<CnnC*>(DBCalloc(sizeof(CnnC)));
    out->numInputs = net->numInputs;
    out->numHidden = net->numHidden;
    out->numOutputs = moved->categories;
    out->tableSize = net->tableSize;
    out->numScales = static_cast<uint16_t>(net->numHidden + moved->categories);
    out->numWeightBytes = hiddenBytes + uint32_t{moved->categories} * net->numHidden;
    out->sigmoidTable = DBDup(net->sigmoidTable, net->tableSize);
    out->logSigmoidTable = DBDup(net->logSigmoidTable, net->tableSize);
    out->rowScales = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * out->numScales));
    memcpy(out->rowScales, moved->scales, sizeof(int16_t) * net->numHidden);
    memcpy(out->rowScales + net->numHidden, moved->categoryScales, sizeof(int16_t) * moved->categories);
    out->weights = static_cast<int8_t*>(DBMalloc(out->numWeightBytes ? out->numWeightBytes : 1));
    memcpy(out->weights, moved->weights, hiddenBytes);
    memcpy(out->weights + hiddenBytes, moved->categoryWeights, size_t{moved->categories} * net->numHidden);
    outputLayerFree(moved);
    return out;
}

int Combine(const VitDecoder* first, const VitDecoder* second, const CnnC* firstNet, const CnnC* secondNet,
            VitDecoder** runtime, CnnC** combinedNet, uint16_t delayMs) {
    if (first != nullptr && first->net == nullptr) {
        SPEAKER_LOG("Error: first search ROM object is NULL\n");
        return 0;
    }
    if (second == nullptr) {
        SPEAKER_LOG("Error: second search is NULL\n");
        return 0;
    }
    if (second->net == nullptr) {
        SPEAKER_LOG("Error: second search ROM object is NULL\n");
        return 0;
    }
    if (second->names == nullptr || second->names[0] == nullptr) {
        SPEAKER_LOG("Error: second search names object is NULL\n");
        return 0;
    }
    if (runtime == nullptr || combinedNet == nullptr) return 0;
    NamesPtr cloned(namesCopy(second->names[0]));
    if (cloned == nullptr) {
        SPEAKER_LOG("Error creating cloned names object\n");
        return 0;
    }
    NetPtr net(cloneSearch(second->net));
    if (net == nullptr) {
        SPEAKER_LOG("Error creating cloned search\n");
        return 0;
    }
    Names3* pruned = nullptr;
    const SearchNetwork* nets[1] = {net.get()};
    Names3* slots[1] = {cloned.get()};
    // A network that scores more than one names object cannot be moved onto one.
    if (net->modelCount != 1 || !pruneNamesToUse(slots, 1, nets, 1, nullptr, nullptr, nullptr, 0, nullptr, &pruned) ||
        !RenumberOutputs(net.get(), cloned.get(), pruned)) {
        namesFree(pruned);
        SPEAKER_LOG("Error creating pruned search\n");
        return 0;
    }
    NamesPtr prunedNames(pruned);
    CnnPtr prunedNet(PruneOutputs(secondNet, cloned.get(), pruned));
    if (prunedNet == nullptr) {
        SPEAKER_LOG("Error pruning network\n");
        return 0;
    }
    // Without the first network the first search's outputs would have no scores.
    CnnPtr joinedNet(first != nullptr && firstNet == nullptr
                         ? nullptr
                         : concatCnnC(first != nullptr ? firstNet : nullptr, prunedNet.get()));
    if (joinedNet == nullptr) {
        SPEAKER_LOG("internal error: concatCnnC failed");
        return 0;
    }
    CompileError error{};
    NetPtr joined(concatSearch(first != nullptr ? first->net : nullptr, net.get(), &error));
    if (joined == nullptr) {
        SPEAKER_LOG("internal error: concatSearch() failed");
        return 0;
    }
    Names3* runtimeNames[1] = {prunedNames.get()};
    VitDecoder* v = initFastSearch(joined.get(), first == nullptr ? runtimeNames : nullptr, 0, 0, 0, 0, 0,
                                   second->level, delayMs);
    if (v == nullptr) {
        SPEAKER_LOG("internal error: initFastSearch() on combined search failed");
        return 0;
    }
    v->factor = second->factor;
    v->maxBeam = v->beam = second->maxBeam;
    v->absFloor = second->absFloor;
    v->earlyExit = second->earlyExit;
    v->overstay = second->overstay;
    Vit_SetMode(v, 2, 0, delayMs);
    if (joined->modelChecksum != nullptr && joined->modelChecksum[0] != NET_NO_CHECKSUM) prunedNames.release();
    joined.release();
    *runtime = v;
    *combinedNet = joinedNet.release();
    return 1;
}

}  // namespace

extern "C" int combineSearches(const VitDecoder* first, const VitDecoder* second, const CnnC* firstNet,
                               const CnnC* secondNet, VitDecoder** runtime, CnnC** combinedNet, uint16_t delayMs) {
    if (runtime != nullptr) *runtime = nullptr;
    if (combinedNet != nullptr) *combinedNet = nullptr;
    return DBCatchPanic([&] { return Combine(first, second, firstNet, secondNet, runtime, combinedNet, delayMs); }, 0);
}
