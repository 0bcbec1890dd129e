#include "names_pruning.h"

#include <stdio.h>
#include <string.h>

#include <utility>
#include <vector>

#include "../search/phone_table.h"
#include "../support/ps_support.h"

int findContextEntry(const Names3* names, uint16_t output) {
    if (names == nullptr || names->phones == nullptr) return -1;
    const auto holds = [output](const int16_t* list, int64_t length) {
        for (int64_t k = 0; list != nullptr && k < length; ++k)
            if (static_cast<uint16_t>(list[k]) == output) return true;
        return false;
    };
    for (uint32_t p = 0; p < phones::phoneCount(names); ++p) {
        const NamesTriphone& t = names->phones[p];
        if (static_cast<uint16_t>(t.values[2]) == output || holds(t.aList, t.aLength) || holds(t.bList, t.bLength) ||
            (t.stateKind > 0 && holds(t.cList, t.cLength)))
            return static_cast<int>(p);
    }
    return -1;
}

namespace {

template <class W>
OutputLayer<W>* Retarget(const OutputLayer<W>* layer, const char* const* oldNames, uint32_t oldCount,
                         const char* const* newNames, uint32_t newCount) {
    if (layer == nullptr || oldNames == nullptr || (newCount > 0 && newNames == nullptr) ||
        oldCount != layer->categories || newCount > 0xFFFF)
        return nullptr;
    const size_t row = layer->rowLength;
    auto* out = static_cast<OutputLayer<W>*>(DBCalloc(sizeof(OutputLayer<W>)));
    out->rows = layer->rows;
    out->rowLength = layer->rowLength;
    out->weights = DBDup(layer->weights, static_cast<int64_t>(row * layer->rows));
    out->scales = DBDup(layer->scales, static_cast<int64_t>(row));
    out->categories = static_cast<uint16_t>(newCount);
    out->categoryWeights = static_cast<W*>(DBCalloc(sizeof(W) * (row * newCount + 1)));
    out->categoryScales = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (newCount + 1)));
    for (uint32_t c = 0; c < newCount; ++c) {
        uint32_t from = oldCount;
        for (uint32_t o = 0; o < oldCount && from == oldCount; ++o)
            if (oldNames[o] != nullptr && newNames[c] != nullptr && strcmp(oldNames[o], newNames[c]) == 0) from = o;
        if (from == oldCount) {
            fputs("Category not found\n", stderr);
            outputLayerFree(out);
            return nullptr;
        }
        memcpy(out->categoryWeights + row * c, layer->categoryWeights + row * from, sizeof(W) * row);
        out->categoryScales[c] = layer->categoryScales[from];
    }
    return out;
}

}  // namespace

template <class W>
void outputLayerFree(OutputLayer<W>* layer) {
    if (layer == nullptr) return;
    DBFree(layer->weights);
    DBFree(layer->scales);
    DBFree(layer->categoryWeights);
    DBFree(layer->categoryScales);
    DBFree(layer);
}
template void outputLayerFree(OutputLayer16*);
template void outputLayerFree(OutputLayer8*);

OutputLayer16* retargetOutputLayer16(const OutputLayer16* layer, const char* const* oldNames, uint32_t oldCount,
                                     const char* const* newNames, uint32_t newCount) {
    return Retarget(layer, oldNames, oldCount, newNames, newCount);
}

OutputLayer8* retargetOutputLayer8(const OutputLayer8* layer, const char* const* oldNames, uint32_t oldCount,
                                   const char* const* newNames, uint32_t newCount) {
    return Retarget(layer, oldNames, oldCount, newNames, newCount);
}

CtxTree* retargetDurationTree(const CtxTree* tree, const Names3* source, const Names3* target) {
    if (tree == nullptr || source == nullptr || target == nullptr || tree->checksum != NamesChecksum(source))
        return nullptr;
    const uint32_t su = tree->units, tu = target->nameCount > 0 ? uint32_t(target->nameCount) : 0;
    const auto match = [](const Names3* from, uint32_t u, const Names3* to, uint32_t count) -> int32_t {
        const char* name = phones::unitName(from, u);
        for (uint32_t v = 0; name != nullptr && v < count; ++v) {
            const char* other = phones::unitName(to, v);
            if (other != nullptr && strcmp(name, other) == 0) return static_cast<int32_t>(v);
        }
        return -1;
    };
    std::vector<int32_t> toTarget(su, -1);
    for (uint32_t u = 0; u < su; ++u) toTarget[u] = match(source, u, target, tu);
    CtxTree* out = ctxTreeCreate(target);
    if (out == nullptr) return nullptr;
    for (uint32_t t = 0; t < tu; ++t) {
        const int32_t s = match(target, t, source, su);
        if (s < 0) continue;
        for (int second = 0; second < 2; ++second) {
            // Depth first over the source subtree, carrying the path in target units.
            struct Item {
                uint32_t node;
                std::vector<uint16_t> path;
            };
            std::vector<Item> stack = {{static_cast<uint32_t>(s) + (second ? su : 0), {static_cast<uint16_t>(t)}}};
            while (!stack.empty()) {
                Item item = std::move(stack.back());
                stack.pop_back();
                if (item.node >= tree->nodeCount) continue;
                const CtxNode& n = tree->nodes[item.node];
                if ((n.a != CTX_UNSET || n.b != CTX_UNSET) &&
                    !ctxTreeInsert(second, item.path.data(), static_cast<int>(item.path.size()), n.a, n.b, out)) {
                    ctxTreeFree(out);
                    return nullptr;
                }
                for (uint16_t c = n.childCount; c-- > 0;) {
                    const uint32_t child = n.children[c];
                    if (child >= tree->nodeCount || tree->nodes[child].label >= su || toTarget[tree->nodes[child].label] < 0)
                        continue;
                    Item next{child, item.path};
                    next.path.push_back(static_cast<uint16_t>(toTarget[tree->nodes[child].label]));
                    stack.push_back(std::move(next));
                }
            }
        }
    }
    ctxTreeFill(out);
    return out;
}
