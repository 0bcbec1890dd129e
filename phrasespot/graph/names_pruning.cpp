/*
 * Adapts model data to a different set of categories, units or phones. One part copies an output
 * layer with its categories picked by name, another copies a duration tree into the units of a
 * different names object. The largest part shrinks names objects to what is used: pruneNamesToUse
 * collects marks from networks, output lists and dictionaries, with one NamesUseMarks per names
 * slot, and Rebuild copies the marked phones and outputs under new, dense numbers. A slot's marks
 * from these sources have to be complete before it is rebuilt. Results are new objects, and the
 * inputs are not changed.
 */
#include "names_pruning.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "../search/expand.h"
#include "../search/phone_table.h"
#include "../search/traceback.h"
#include "../support/ps_support.h"

// Returns the lowest phone index whose own unit or context lists contain the output, so the first
// one wins where phones share an output. The result is -1 when none does or there are no names.
int findContextEntry(const Names3* names, uint16_t output) {
    if (names == nullptr || names->phones == nullptr) return -1;
    // Ids are stored signed but compared unsigned: a stored -2 stands for 65534. A null list holds
    // nothing, whatever its length says.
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
    // oldNames has to describe exactly the layer's categories, and newCount has to fit the 16-bit
    // categories field.
    if (layer == nullptr || oldNames == nullptr || (newCount > 0 && newNames == nullptr) ||
        oldCount != layer->categories || newCount > 0xFFFF)
        return nullptr;
    const size_t row = layer->rowLength;
    auto* out = static_cast<OutputLayer<W>*>(DBCalloc(sizeof(OutputLayer<W>)));
    out->rows = layer->rows;
    out->rowLength = layer->rowLength;
    // These two arrays depend on rows and rowLength alone, so they are copied whole.
    out->weights = DBDup(layer->weights, static_cast<int64_t>(row * layer->rows));
    out->scales = DBDup(layer->scales, static_cast<int64_t>(row));
    out->categories = static_cast<uint16_t>(newCount);
    // The extra element keeps the request above zero bytes when newCount is 0.
    out->categoryWeights = static_cast<W*>(DBCalloc(sizeof(W) * (row * newCount + 1)));
    out->categoryScales = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (newCount + 1)));
    for (uint32_t c = 0; c < newCount; ++c) {
        // The value oldCount means not found yet. The first equal name is taken, a null name on
        // either side matches nothing, and a name listed twice in newNames gets two copies.
        uint32_t from = oldCount;
        for (uint32_t o = 0; o < oldCount && from == oldCount; ++o)
            if (oldNames[o] != nullptr && newNames[c] != nullptr && strcmp(oldNames[o], newNames[c]) == 0) from = o;
        if (from == oldCount) {
            fputs("Category not found\n", stderr);
            // One missing category fails the whole call, and the layer built so far is released
            // with its arrays.
            outputLayerFree(out);
            return nullptr;
        }
        // A category's weights form one run of rowLength elements. With rowLength 4, moving old
        // category 5 to new place 2 copies elements 20 to 23 to places 8 to 11, and the category's
        // scale moves along.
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
// The template body is in this source file, so both element widths are instantiated here for
// callers elsewhere.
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

// Copies the subtrees of each target unit that the source also has by name. The checksum test ties
// the tree to source, because its labels are unit numbers and would mean other units under another
// names object.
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
    // Labels are translated from source to target, while the roots below are looked up the other
    // way. Target units that share a name therefore each get a copy of the subtree.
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
            // The first su nodes are the roots of one tree and the next su those of the second.
            // With 40 source units, unit 3 has its roots at nodes 3 and 43. The path begins with
            // the target unit.
            std::vector<Item> stack = {{static_cast<uint32_t>(s) + (second ? su : 0), {static_cast<uint16_t>(t)}}};
            while (!stack.empty()) {
                Item item = std::move(stack.back());
                stack.pop_back();
                if (item.node >= tree->nodeCount) continue;
                const CtxNode& n = tree->nodes[item.node];
                // A node with neither value set inserts nothing itself, but its children are still
                // visited. A failed insertion gives up the half-built tree.
                if ((n.a != CTX_UNSET || n.b != CTX_UNSET) &&
                    !ctxTreeInsert(second, item.path.data(), static_cast<int>(item.path.size()), n.a, n.b, out)) {
                    ctxTreeFree(out);
                    return nullptr;
                }
                // Pushed in reverse, so that the children come off the stack in their stored
                // order.
                for (uint16_t c = n.childCount; c-- > 0;) {
                    const uint32_t child = n.children[c];
                    // A child whose unit the target lacks is left out with everything below it,
                    // because no path in target units could name it.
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

namespace {

// Stands in the maps for a phone or output that is not kept; stored in a signed 16-bit field it
// reads as -1.
constexpr uint16_t kDropped = 0xFFFF;
// Rebuild keeps the output of this name whether it was marked or not.
constexpr const char* kPauseOutput = ".pau-L:*-R:*-S:1";

// Output ids run in three blocks: own units first, then aliases, then shared units.
uint32_t OutputTotal(const Names3* n) { return phones::unitCount(n) + phones::aliasCount(n) + phones::sharedCount(n); }

void SizeMarks(const Names3* n, NamesUseMarks* m) {
    // A missing names object gets empty marks, so marks set for its slot fall outside and are
    // ignored.
    m->outputs.assign(n != nullptr ? OutputTotal(n) : 0, 0);
    m->phones.assign(n != nullptr ? phones::phoneCount(n) : 0, 0);
}

// A search output id as the output id of its slot's names object: own units, then (past
// the aliases, which a network never scores) the shared units.
uint32_t SlotOutput(const Names3* n, uint32_t local) {
    // With 100 units and 20 aliases, local 99 stays 99 and local 100 becomes 120.
    const uint32_t U = phones::unitCount(n);
    return local < U ? local : local + phones::aliasCount(n);
}

// The names slot of state k, from the network's start table.
uint32_t SlotOf(const SearchNetwork* net, uint32_t k) {
    return Vit_NamesIndex(net->modelOutputStart, net->modelCount, net->descriptors[net->stateDesc[k]].outputId);
}

// The output of state k in the names object `n` of its slot.
uint32_t OutputOf(const SearchNetwork* net, uint32_t k, uint32_t slot, const Names3* n) {
    const uint32_t id = net->descriptors[net->stateDesc[k]].outputId;
    // The slot's start is taken off the id, so id 530 in a slot that starts at 500 is local 30.
    // Without models the id is local already.
    return SlotOutput(n, id - (net->modelCount ? net->modelOutputStart[slot] : 0));
}

void MarkOutput(NamesUseMarks& m, uint32_t output) {
    // Ids out of range are dropped silently, so callers can pass ids they have not checked.
    if (output < m.outputs.size()) m.outputs[output] = 1;
}

// Phone codes of one dictionary entry mark the phones and their own units.
void MarkDictionaryEntry(const PronDictionary& d, uint32_t entry, const Names3* n, NamesUseMarks& m) {
    const uint8_t* o = d.offsets + 3 * static_cast<size_t>(entry);
    // Offsets take three bytes each, high byte first: the bytes 1, 2, 3 give 66051.
    uint32_t at = (uint32_t{o[0]} << 16) | (uint32_t{o[1]} << 8) | o[2];
    while (at < d.dataLength && (d.data[at] & 0x80)) ++at;
    ++at;  // the byte that closes the run
    bool more = true;
    while (more && at < d.dataLength) {
        // Bit 7 says that another phone follows, bit 6 that the code goes on in the next byte.
        // 0x85 is phone 5 with more to come; 0x41 0x02 is a last phone with the code 1 * 256 + 2 =
        // 258.
        const uint8_t first = d.data[at++];
        more = (first & 0x80) != 0;
        uint32_t code = first & 0x3F;
        if (first & 0x40) {
            // A code cut off by the end of the data marks nothing.
            if (at >= d.dataLength) return;
            code = (code << 8) | d.data[at++];
        }
        if (code < m.phones.size()) {
            m.phones[code] = 1;
            MarkOutput(m, static_cast<uint16_t>(n->phones[code].values[2]));
        }
    }
}

bool ListKeeps(const int16_t* list, int64_t length, const NamesUseMarks& m) {
    for (int64_t k = 0; list != nullptr && k < length; ++k) {
        const uint16_t u = static_cast<uint16_t>(list[k]);
        if (u < m.outputs.size() && m.outputs[u]) return true;
    }
    return false;
}

// The rebuilt object, or null (with "ERROR!") when a kept phone lacks its name or lists.
Names3* Rebuild(const Names3* n, NamesUseMarks& m, const char* keepOutput) {
    // Outputs come in blocks of U own units, K aliases and X shared units. The order of the phases
    // matters: marks are completed, phones are chosen from them, new numbers are given, and the
    // copying then uses those numbers.
    const uint32_t N = phones::phoneCount(n), U = phones::unitCount(n), K = phones::aliasCount(n),
                   X = phones::sharedCount(n), total = U + K + X, maps = phones::tempCount(n);
    const uint32_t named = n->nameCount > 0 && n->nameOffsets != nullptr ? uint32_t(n->nameCount) : 0;
    for (uint32_t o = 0; o < named && o < total; ++o) {
        const char* name = phones::unitName(n, o);
        const bool asked = name != nullptr && keepOutput != nullptr && strcmp(name, keepOutput) == 0;
        if (asked || (name != nullptr && strcmp(name, kPauseOutput) == 0)) m.outputs[o] = 1;
    }
    // Shared units are kept as a block, which the firstTiedId calculation below counts on.
    for (uint32_t o = U + K; o < total; ++o) m.outputs[o] = 1;
    // A kept alias needs its unit, as the new tied table has to point to it. This follows the
    // search by name, which can mark an alias too.
    for (uint32_t t = 0; t < K; ++t)
        if (m.outputs[U + t]) MarkOutput(m, static_cast<uint16_t>(n->tiedTable[t]));

    bool triphoneNames = false;
    // A context list longer than the phone count shows that the lists carry one more neighbour,
    // the one for triphone names.
    for (uint32_t p = 0; p < N; ++p)
        triphoneNames |= n->phones[p].aLength > int32_t(N) || n->phones[p].bLength > int32_t(N);
    std::vector<uint8_t> keep(N, 0);
    for (uint32_t p = 0; p < N; ++p) {
        const NamesTriphone& t = n->phones[p];
        const uint16_t own = static_cast<uint16_t>(t.values[2]);
        // A phone stays if it was marked itself or if one of the outputs it refers to is kept.
        keep[p] = m.phones[p] || (own < total && m.outputs[own]) || ListKeeps(t.aList, t.aLength, m) ||
                  ListKeeps(t.bList, t.bLength, m) || (t.stateKind > 0 && ListKeeps(t.cList, t.cLength, m));
        if (triphoneNames && !m.phones[p] && (t.cList != nullptr || t.stateKind != 0))
            fputs("maxmodels not implemented with triphone names!\n", stderr);
    }

    // Kept entries are renumbered in their old order without gaps: keeping phones 0, 2 and 4 of
    // five gives the map 0, dropped, 1, dropped, 2.
    std::vector<uint16_t> phoneMap(N, kDropped), outputMap(total, kDropped);
    uint32_t keptPhones = 0, keptAliases = 0, keptOutputs = 0;
    for (uint32_t p = 0; p < N; ++p)
        if (keep[p]) phoneMap[p] = static_cast<uint16_t>(keptPhones++);
    for (uint32_t o = 0; o < total; ++o)
        if (m.outputs[o]) {
            outputMap[o] = static_cast<uint16_t>(keptOutputs++);
            keptAliases += o >= U && o < U + K;
        }
    std::vector<uint8_t> keepMap(maps, 0);
    // A temporary phoneme depends on the phone in values[2] and stays when that phone does.
    for (uint32_t x = 0; x < maps; ++x) {
        const uint16_t phone = static_cast<uint16_t>(n->maps[x].values[2]);
        keepMap[x] = phone < N && keep[phone];
    }
    const auto mapOutput = [&](int16_t u) {
        // Ids beyond the old range come out as dropped too.
        const uint16_t v = static_cast<uint16_t>(u);
        return static_cast<int16_t>(v < total ? outputMap[v] : kDropped);
    };

    std::string pool;
    // Appends a copy of the text to the new pool and returns its offset, or -1 when there is no
    // text. Entries with equal texts do not share a copy.
    const auto addText = [&](int32_t at) -> int32_t {
        const char* text = phones::Text(n, at);
        if (text == nullptr) return -1;
        const int32_t offset = static_cast<int32_t>(pool.size());
        pool.append(text).push_back('\0');
        return offset;
    };
    auto* out = static_cast<Names3*>(DBCalloc(sizeof(Names3)));
    // Failures are collected in this flag and dealt with at the end, so the partly built object is
    // freed in one place.
    bool ok = true;
    // These are the edge lengths of the old and new context tables. Keeping 9 of 39 phones with
    // triphone names gives 40 and 10.
    const uint32_t side = N + (triphoneNames ? 1 : 0), newSide = keptPhones + (triphoneNames ? 1 : 0);
    // Old neighbour index of each new one (the triphone-name row last).
    std::vector<uint32_t> oldNeighbour;
    for (uint32_t p = 0; p < N; ++p)
        if (keep[p]) oldNeighbour.push_back(p);
    if (triphoneNames) oldNeighbour.push_back(N);
    const auto contextList = [&](const int16_t* list, int16_t length, int16_t** newList, int16_t* newLength) {
        // An empty list stays empty, while a positive length without data fails the rebuild. Kept
        // neighbours past the end of a short list get the dropped marker, since the new list has
        // newSide entries.
        if (length <= 0) return;
        if (list == nullptr) {
            ok = false;
            return;
        }
        *newLength = static_cast<int16_t>(newSide);
        if (newSide == 0) return;
        *newList = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * newSide));
        for (uint32_t q = 0; q < newSide; ++q)
            (*newList)[q] = oldNeighbour[q] < uint32_t(length) ? mapOutput(list[oldNeighbour[q]]) : int16_t(kDropped);
    };

    out->phoneCount = static_cast<int16_t>(keptPhones);
    // One element is allocated even when no phone is kept.
    out->phones = static_cast<NamesTriphone*>(DBCalloc(sizeof(NamesTriphone) * (keptPhones ? keptPhones : 1)));
    for (uint32_t p = 0; p < N; ++p) {
        if (!keep[p]) continue;
        const NamesTriphone& t = n->phones[p];
        NamesTriphone& d = out->phones[phoneMap[p]];
        d.values[0] = t.values[0];
        d.values[1] = t.values[1];
        d.values[2] = mapOutput(t.values[2]);
        d.values[3] = t.values[3];
        d.word = addText(t.word);
        ok &= d.word >= 0;
        contextList(t.aList, t.aLength, &d.aList, &d.aLength);
        contextList(t.bList, t.bLength, &d.bList, &d.bLength);
        d.stateKind = t.stateKind;
        if (t.cLength > 0 && t.stateKind > 0) {
            // The list is a stack of stateKind square tables. Its length has to match exactly,
            // because the index arithmetic below could read outside a shorter list.
            if (t.cList == nullptr || int64_t(t.cLength) != int64_t(t.stateKind) * side * side) {
                ok = false;
                continue;
            }
            // The new edge is no longer than the old one, so the product fits cLength as the old
            // length did.
            const uint64_t length = uint64_t(t.stateKind) * newSide * newSide;
            d.cLength = static_cast<int32_t>(length);
            d.cList = length ? static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * length)) : nullptr;
            // With side 40, state 1, row 2, column 3 is old entry (1 * 40 + 2) * 40 + 3 = 1683. If
            // those neighbours become 0 and 1 and newSide is 10, it lands at (1 * 10 + 0) * 10 + 1
            // = 101.
            for (uint32_t c = 0; c < uint32_t(t.stateKind); ++c)
                for (uint32_t i = 0; i < newSide; ++i)
                    for (uint32_t j = 0; j < newSide; ++j)
                        d.cList[(c * newSide + i) * newSide + j] =
                            mapOutput(t.cList[(c * side + oldNeighbour[i]) * side + oldNeighbour[j]]);
        }
    }

    // Kept temporary phonemes, then every dropped phone and phoneme by name alone.
    std::vector<NamesMap> newMaps;
    for (uint32_t x = 0; x < maps; ++x)
        if (keepMap[x]) {
            NamesMap e = n->maps[x];
            e.word = addText(e.word);
            ok &= e.word >= 0;
            // Entries pass keepMap when their phone is kept, so phoneMap holds a real number here.
            e.values[2] = static_cast<int16_t>(phoneMap[static_cast<uint16_t>(e.values[2])]);
            newMaps.push_back(e);
        }
    // A dropped phone lives on as a name with zero values. A missing text gives word -1 here and
    // does not fail the rebuild, unlike with kept entries.
    for (uint32_t p = 0; p < N; ++p)
        if (!keep[p]) newMaps.push_back(NamesMap{addText(n->phones[p].word), {0, 0, 0}});
    for (uint32_t x = 0; x < maps; ++x)
        if (!keepMap[x]) newMaps.push_back(NamesMap{addText(n->maps[x].word), {0, 0, 0}});
    // The count is the old map count plus the dropped phones: 4 maps and 9 of 39 phones kept give
    // 34.
    out->mapCount = static_cast<int16_t>(newMaps.size());
    out->maps = DBDup(newMaps.data(), static_cast<int64_t>(newMaps.size()));

    // Names belong to the lowest output ids, so taking the kept ones in order puts each name at
    // its output's new number.
    std::vector<int32_t> offsets;
    for (uint32_t o = 0; o < named && o < total; ++o)
        if (m.outputs[o]) offsets.push_back(addText(n->nameOffsets[o]));
    out->nameCount = static_cast<int16_t>(offsets.size());
    out->nameOffsets = DBDup(offsets.data(), static_cast<int64_t>(offsets.size()));
    // Treated as a phone index. If that phone was dropped, the 0xFFFF from phoneMap narrows to -1,
    // the same value as for an index out of range.
    out->value6 = n->value6 >= 0 && uint32_t(n->value6) < N ? static_cast<int16_t>(phoneMap[n->value6]) : int16_t(-1);
    out->byteCount = n->byteCount > 0 && n->bytes != nullptr ? n->byteCount : 0;
    out->bytes = DBDup(n->bytes, out->byteCount);
    std::vector<int16_t> tied;
    // The units behind kept aliases were marked before numbering, so an alias whose unit is in
    // range gets a real number here.
    for (uint32_t t = 0; t < K; ++t)
        if (m.outputs[U + t]) tied.push_back(mapOutput(n->tiedTable[t]));
    out->tiedCount = static_cast<int16_t>(keptAliases);
    out->tiedTable = DBDup(tied.data(), static_cast<int64_t>(tied.size()));
    // This is the number of kept own units, which is also the id where the aliases begin. With 30
    // units, 5 aliases and 10 shared units kept, 45 - 5 - 10 = 30.
    out->firstTiedId = static_cast<int16_t>(keptOutputs - keptAliases - X);
    out->extraCount = static_cast<int16_t>(X);
    out->textLength = static_cast<int32_t>(pool.size());
    out->text = reinterpret_cast<uint8_t*>(DBDup(pool.data(), static_cast<int64_t>(pool.size())));
    if (!ok) {
        fputs("ERROR!\n", stderr);
        namesFree(out);
        return nullptr;
    }
    return out;
}

}  // namespace

// Marks, for two adjacent states, the phone that each side has to know in order to name its
// neighbour. marks and names are indexed by slot and must cover both slots.
void markContextPair(const SearchNetwork* net, uint32_t a, uint32_t slotA, uint32_t b, uint32_t slotB,
                     NamesUseMarks* marks, Names3* const* names) {
    if (net == nullptr || marks == nullptr || names == nullptr || names[slotA] == nullptr || names[slotB] == nullptr)
        return;
    const auto side = [&](uint32_t ownSlot, uint32_t other, uint32_t otherSlot) {
        const Names3* theirs = names[otherSlot];
        // The neighbour's output is first traced to a phone in its own names object; phoneInModel
        // then translates that phone for the slot being marked.
        const int phone = findContextEntry(theirs, static_cast<uint16_t>(OutputOf(net, other, otherSlot, theirs)));
        if (phone < 0) return;
        const uint32_t match = phoneInModel(names, static_cast<uint16_t>(otherSlot), static_cast<uint32_t>(phone),
                                            static_cast<uint16_t>(ownSlot));
        // A result outside this slot's phones is ignored.
        if (match < marks[ownSlot].phones.size()) marks[ownSlot].phones[match] = 1;
    };
    side(slotA, b, slotB);
    side(slotB, a, slotA);
}

// Puts a new names object for each slot into pruned, or null where that failed, and returns 1 when
// no slot failed. A null names entry counts as a failure. One failing slot does not stop the
// others, so the caller can own results even when 0 is returned.
int pruneNamesToUse(Names3* const* names, uint32_t namesCount, const SearchNetwork* const* nets, uint32_t netCount,
                    const uint16_t* const outputLists[3], const uint32_t outputCounts[3],
                    const PronDictionary* dictionaries, uint32_t dictionaryCount, const char* keepOutput,
                    Names3** pruned) {
    if (names == nullptr || pruned == nullptr) return 0;
    // Cleared first, so that a return before the rebuilding leaves nulls and no stale pointers.
    for (uint32_t i = 0; i < namesCount; ++i) pruned[i] = nullptr;
    std::vector<NamesUseMarks> marks(namesCount);
    for (uint32_t i = 0; i < namesCount; ++i) SizeMarks(names[i], &marks[i]);
    // All networks are checked before one of them is walked, because the marking loop follows
    // indices from their tables directly. One bad network ends the call with nothing built.
    for (uint32_t k = 0; k < netCount; ++k)
        if (nets == nullptr || nets[k] == nullptr || searchCheck(nets[k]) != nullptr) return 0;

    for (uint32_t k = 0; k < netCount; ++k) {
        const SearchNetwork* net = nets[k];
        // A slot the caller gave no names object for is not looked at.
        const auto known = [&](uint32_t slot) { return slot < namesCount && names[slot] != nullptr; };
        for (uint32_t s = 0; s < net->stateCount; ++s) {
            const uint32_t here = SlotOf(net, s);
            if (!known(here)) continue;
            MarkOutput(marks[here], OutputOf(net, s, here, names[here]));
            const auto neighbour = [&](uint32_t t) {
                if (t >= net->stateCount) return;
                const uint32_t there = SlotOf(net, t);
                // Arcs that cross from one slot to another are the ones that add phone marks. Each
                // state marks its own output in any case.
                if (there != here && known(there)) markContextPair(net, s, here, t, there, marks.data(), names);
            };
            // A state with NET_NO_ENTRIES is asked for predecessors when another state follows it
            // and for successors when one comes before it, so in that case the last and the first
            // state are left out.
            if (net->statePredCount[s] != NET_NO_ENTRIES || s + 1 < net->stateCount)
                netForPredecessors(net, s, neighbour);
            if (net->stateSuccCount[s] != NET_NO_ENTRIES || s > 0) netForSuccessorEntries(net, s, neighbour);
        }
    }
    // Output lists and dictionaries count for slot 0 alone.
    if (namesCount > 0 && names[0] != nullptr) {
        for (int kind = 0; kind < 3 && outputLists != nullptr && outputCounts != nullptr; ++kind)
            for (uint32_t j = 0; outputLists[kind] != nullptr && j < outputCounts[kind]; ++j)
                MarkOutput(marks[0], outputLists[kind][j]);
        for (uint32_t d = 0; dictionaries != nullptr && d < dictionaryCount; ++d) {
            const PronDictionary& dict = dictionaries[d];
            if (dict.offsets == nullptr || dict.data == nullptr) continue;
            for (uint32_t e = 0; e < dict.entryCount; ++e) MarkDictionaryEntry(dict, e, names[0], marks[0]);
        }
    }
    int all = 1;
    for (uint32_t i = 0; i < namesCount; ++i) {
        const Names3* n = names[i];
        // A slot whose counts promise arrays that are missing is refused, as Rebuild reads those
        // arrays by count.
        if (n == nullptr || (n->phoneCount > 0 && n->phones == nullptr) || (n->mapCount > 0 && n->maps == nullptr) ||
            (phones::aliasCount(n) == 0 && n->tiedCount > 0)) {
            all = 0;
            continue;
        }
        // An alias is used when the unit it stands for is.
        for (uint32_t t = 0; t < phones::aliasCount(n); ++t) {
            // Alias ids follow the own units, so with 100 units alias 2, counted from 0, is output
            // 102.
            const uint16_t target = static_cast<uint16_t>(n->tiedTable[t]);
            if (target < marks[i].outputs.size() && marks[i].outputs[target])
                marks[i].outputs[phones::unitCount(n) + t] = 1;
        }
        // A panic during one rebuild gives null for that slot, and the loop goes on with the next.
        pruned[i] = DBCatchPanic([&] { return Rebuild(n, marks[i], keepOutput); }, static_cast<Names3*>(nullptr));
        if (pruned[i] == nullptr) all = 0;
    }
    return all;
}
