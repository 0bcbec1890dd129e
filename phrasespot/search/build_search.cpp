// The search builder. Graph order decides the numbering: states with an arc back to
// themselves or from behind are numbered first (the decoder double-buffers them), the
// others downward so that a chain runs from higher to lower indices and its arcs become
// implicit.
#include "build_search.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../support/ps_support.h"
#include "phone_table.h"

namespace {

// An arc index at or above nodeCount is a boundary of the graph rather than a node, so this one
// test tells entry and exit arcs from inner ones.
bool IsNode(const SearchGraph* g, uint32_t v) { return v < g->nodeCount; }
bool IsState(const GraphNode& n) { return (n.flags & (NODE_PHONE | NODE_LABEL)) == 0; }

struct NetDeleter {
    // Lets each early return in Build free the partly filled network; only release() at the end
    // keeps it.
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;

// Rounds to the nearest frame with halves going up: 25 ms at a 10 ms period is 2.5, plus 0.5 gives
// 3.
int32_t Frames(int16_t ms, float period) { return static_cast<int32_t>(floor(ms / period + 0.5)); }

template <class T>
T* Dup(const std::vector<T>& v) {
    return DBDup(v.data(), static_cast<int64_t>(v.size()));
}

// The output id of unit u of names object m.
uint32_t OutputId(const SearchNetwork* net, Names3* const* names, uint32_t m, uint32_t u) {
    // Units fall into three ranges: the model's own, aliases looked up in its tied table, and
    // shared units, placed once after the last model's own. With one model, U = 100 and K = 10,
    // unit 112 becomes 112 - 10 - 100 + 100 = output 102. Needs modelOutputStart and modelCount to
    // be set.
    const Names3* nm = names[m];
    const uint32_t U = phones::unitCount(nm), K = phones::aliasCount(nm);
    if (u < U) return u + net->modelOutputStart[m];
    if (u < U + K) return static_cast<uint16_t>(nm->tiedTable[u - U]) + net->modelOutputStart[m];
    const uint32_t last = net->modelCount - 1;
    return u - K - U + phones::unitCount(names[last]) + net->modelOutputStart[last];
}

// The order of the steps is binding: colours come before arcs because arcStart stores them, model
// starts before descriptors because OutputId reads them, and numbering before names and arcs.
SearchNetwork* Build(SearchGraph* g, float period, float penalty, Names3* const* names, uint32_t modelCount,
                     int16_t base, const int16_t* floors, const char* svList, uint16_t flags, CompileError* error) {
    NetPtr net(static_cast<SearchNetwork*>(DBCalloc(sizeof(SearchNetwork))));
    const uint32_t N = g->nodeCount;
    // colourStates takes a non-zero work word as already visited, so leftovers must go first.
    for (uint32_t i = 0; i < N; ++i) g->nodes[i].work = 0;
    uint32_t root = N;
    for (uint32_t i = 0; i < N && root == N; ++i)
        for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
            if (!IsNode(g, g->nodes[i].pred[k])) root = i;
    if (root == N) {
        setError(error, 11, "%s", "");
        return nullptr;
    }
    colourStates(g, root);
    // Colours come back as 2 or 3 and only the low bit is kept. Nodes not connected to the root
    // still hold 0 and so get colour 0.
    for (uint32_t i = 0; i < N; ++i) g->nodes[i].work &= 1;

    net->framePeriod = period;
    net->modelCount = static_cast<uint16_t>(modelCount);
    std::vector<uint16_t> starts;
    std::vector<int32_t> sums;
    // Shared units are counted once and each model's own units added to them. Two models of 100
    // units with 5 shared give 205 outputs, with starts 0 and 100.
    uint32_t outputs = phones::sharedCount(names[0]), at = 0;
    for (uint32_t m = 0; m < modelCount; ++m) {
        // There is one shared block for all models, so its size has to agree between them.
        if (phones::sharedCount(names[m]) != phones::sharedCount(names[0])) {
            setError(error, 17, "%d", int(m));
            return nullptr;
        }
        starts.push_back(static_cast<uint16_t>(at));
        sums.push_back(static_cast<int32_t>(NamesChecksum(names[m])));
        at += phones::unitCount(names[m]);
        outputs += phones::unitCount(names[m]);
    }
    net->modelOutputStart = Dup(starts);
    net->modelChecksum = Dup(sums);
    net->outputCount = static_cast<uint16_t>(outputs);
    const bool garbageMode = base != SEARCH_NO_THRESHOLDS;
    std::unique_ptr<uint16_t, DBDeleter> desc(
        makeStateDescriptors(net.get(), g, names, modelCount, penalty, period, garbageMode, error));
    if (desc == nullptr) return nullptr;

    // Numbering.
    std::vector<uint32_t> number(N, 0xFFFFFFFFu), nameIndex(N, 0xFFFFFFFFu);
    uint32_t states = 0, arcs = 0, buffered = 0;
    for (uint32_t i = 0; i < N; ++i) {
        const GraphNode& n = g->nodes[i];
        if (!IsState(n)) continue;
        ++states;
        // A predecessor at or after i in graph order, i itself included, makes the state buffered.
        // Buffered states take 0, 1, 2 and so on in graph order.
        bool back = false;
        for (uint32_t k = 0; k < n.predCount; ++k) {
            arcs += IsNode(g, n.pred[k]);
            back |= IsNode(g, n.pred[k]) && n.pred[k] >= i;
        }
        for (uint32_t k = 0; k < n.succCount; ++k) arcs += IsNode(g, n.succ[k]);
        if (back) number[i] = buffered++;
    }
    // The rest count down from states - 1 and stop just above the buffered ones. With five states
    // of which only graph state 2 loops, states 0, 1, 2, 3, 4 become 4, 3, 0, 2, 1.
    uint32_t next = states;
    for (uint32_t i = 0; i < N; ++i)
        if (IsState(g->nodes[i]) && number[i] == 0xFFFFFFFFu) number[i] = --next;
    // Labels get name indices 0 to words - 1 and phone markers follow, so an arc value of states +
    // w names word w and a range test tells words from markers.
    uint32_t words = 0, names_ = 0;
    for (uint32_t i = 0; i < N; ++i)
        if (g->nodes[i].flags & NODE_LABEL) nameIndex[i] = names_++, ++words;
    for (uint32_t i = 0; i < N; ++i)
        if (!IsState(g->nodes[i]) && !(g->nodes[i].flags & NODE_LABEL)) nameIndex[i] = names_++;
    if (states == 0) {
        setError(error, 11, "%s", "");
        return nullptr;
    }
    net->stateCount = states;
    net->bufferedCount = buffered;
    net->wordCount = static_cast<uint16_t>(words);

    // Names: words, then phone-end markers.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = 0; i < N; ++i) {
            const GraphNode& n = g->nodes[i];
            // Words in pass 0, markers in pass 1, each in graph order: the same order in which
            // nameIndex was given, which the arcs rely on.
            if (IsState(n) || ((n.flags & NODE_LABEL) != 0) != (pass == 0)) continue;
            const char* name = nullptr;
            if (n.flags & NODE_LABEL) {
                name = graphLabel(g, i);
            } else if (n.flags & NODE_PHONE) {
                name = n.model < modelCount ? phones::phoneName(names[n.model], n.key) : nullptr;
                if (name == nullptr) {
                    setError(error, 14, "markup2");
                    return nullptr;
                }
            } else {
                setError(error, 14, "markup3");
                return nullptr;
            }
            addSearchName(net.get(), name != nullptr ? name : "");
        }

    // States in number order.
    std::vector<uint16_t> stateDesc(states), succCount(states), predCount(states);
    std::vector<uint32_t> arcStart(states), arcList, entries, finals;
    std::vector<int16_t> thresholds;
    std::vector<uint16_t> durWeights;
    bool anyDurW = false;
    std::vector<uint32_t> nodeOf(states);
    for (uint32_t i = 0; i < N; ++i)
        if (IsState(g->nodes[i])) nodeOf[number[i]] = i;
    arcList.reserve(arcs);
    auto label = [&](uint32_t v) { return states + nameIndex[v]; };
    for (uint32_t i = 0; i < N; ++i) {
        const GraphNode& n = g->nodes[i];
        if (!IsState(n)) continue;
        const uint32_t s = number[i];
        if (n.succCount > 65535 || n.predCount > 65535) {
            setError(error, 16, "%s", "");
            return nullptr;
        }
        stateDesc[s] = desc.get()[i];
        // The top bit carries the parity colour and the lower 31 the arc offset, which is why
        // wordEndsFirst masks it.
        arcStart[s] = (uint32_t(n.work & 1) << 31) | static_cast<uint32_t>(arcList.size());
        std::vector<uint32_t> preds, succs;
        bool entry = false, final = false;
        for (uint32_t k = 0; k < n.predCount; ++k) {
            if (!IsNode(g, n.pred[k])) entry = true;
            else preds.push_back(number[n.pred[k]]);
        }
        for (uint32_t k = 0; k < n.succCount; ++k) {
            const uint32_t v = n.succ[k];
            if (!IsNode(g, v)) final = true;
            else succs.push_back(IsState(g->nodes[v]) ? number[v] : label(v));
        }
        // A lone predecessor numbered s + 1 is the chain case and needs no arc: state 3 fed only
        // by state 4 stores NET_NO_ENTRIES. A count of 0 is different and means that no node feeds
        // the state.
        if (preds.size() == 1 && preds[0] == s + 1) {
            predCount[s] = NET_NO_ENTRIES;
        } else {
            predCount[s] = static_cast<uint16_t>(preds.size());
            // Predecessors go in before successors; wordEndsFirst finds the successors by skipping
            // the predecessor count.
            arcList.insert(arcList.end(), preds.begin(), preds.end());
        }
        // The s > 0 test is needed because s - 1 on an unsigned 0 would wrap to 0xFFFFFFFF.
        if (succs.size() == 1 && s > 0 && succs[0] == s - 1) {
            succCount[s] = NET_NO_ENTRIES;
        } else {
            succCount[s] = static_cast<uint16_t>(succs.size());
            arcList.insert(arcList.end(), succs.begin(), succs.end());
        }
        if (entry) {
            entries.push_back(s);
            // Thresholds run parallel to entries, and durWeights to finals below, so a change to
            // one list must be made to its partner.
            thresholds.push_back(static_cast<int16_t>(base + n.prior));
            if (garbageMode && (n.garbage != 0 || n.prior != 0)) flags |= NET_FLAG_ENTRY_PRIOR;
        }
        if (final) {
            finals.push_back(s);
            durWeights.push_back(n.durW);
            anyDurW |= n.durW > 0;
        }
    }
    // The decoder walks the entry list from its end while it visits states upward, so the
    // list runs downward; graph order gives that for all but buffered entry states.
    std::vector<size_t> byState(entries.size());
    // Sorting positions rather than states lets the thresholds move with their entries: entries 3,
    // 7, 5 become 7, 5, 3 with their thresholds in the same new order.
    for (size_t k = 0; k < byState.size(); ++k) byState[k] = k;
    std::stable_sort(byState.begin(), byState.end(), [&](size_t a, size_t b) { return entries[a] > entries[b]; });
    {
        std::vector<uint32_t> e;
        std::vector<int16_t> t;
        for (size_t k : byState) e.push_back(entries[k]), t.push_back(thresholds[k]);
        entries.swap(e);
        thresholds.swap(t);
    }
    if (entries.size() > 65535 || finals.size() > 65535) {
        setError(error, 16, "%s", "");
        return nullptr;
    }
    net->stateDesc = Dup(stateDesc);
    net->stateSuccCount = Dup(succCount);
    net->statePredCount = Dup(predCount);
    net->arcStart = Dup(arcStart);
    net->arcs = Dup(arcList);
    net->arcCount = static_cast<uint32_t>(arcList.size());
    net->entryCount = static_cast<uint16_t>(entries.size());
    net->entryStates = Dup(entries);
    net->finalCount = static_cast<uint16_t>(finals.size());
    net->finalStates = Dup(finals);
    net->netFlags = flags;
    if (garbageMode) {
        std::vector<uint16_t> map(words);
        // Each word stands for itself unless its name begins with nota#, in which case it maps to
        // the word named by the rest. With word 0 "yes" and word 1 "nota#yes", the map is 0, 0. A
        // name with no such partner fails with code 31.
        for (uint32_t w = 0; w < words; ++w) {
            const char* name = net->names + net->nameOffsets[w];
            map[w] = static_cast<uint16_t>(w);
            if (strncmp(name, "nota#", 5) != 0) continue;
            uint32_t found = words;
            for (uint32_t x = 0; x < words && found == words; ++x)
                if (strcmp(net->names + net->nameOffsets[x], name + 5) == 0) found = x;
            if (found == words) {
                setError(error, 31, "%s", name);
                return nullptr;
            }
            map[w] = static_cast<uint16_t>(found);
        }
        net->wordMapCount = static_cast<uint16_t>(words);
        net->wordMap = Dup(map);
        net->thresholdCount = net->entryCount;
        net->entryThresholds = Dup(thresholds);
        net->netFlags = flags;
        if (anyDurW) {
            net->durWeightCount = net->finalCount;
            net->durWeights = Dup(durWeights);
        }
    }
    if (floors != nullptr) {
        net->floorCount = states;
        // Copied in the order given, without renumbering, so the array must hold at least `states`
        // values.
        net->stateFloors = DBDup(floors, states);
    }
    if (svList != nullptr) upgradeToSVSearch(net.get(), names[0], svList);
    wordEndsFirst(net.get());
    return net.release();
}

}  // namespace

// Gives neighbours alternating colours, following arcs in both directions and through label and
// phone nodes alike. The work words must be zero on entry. The explicit stack keeps long chains
// from deepening the call stack.
void colourStates(SearchGraph* g, uint32_t node) {
    if (!IsNode(g, node)) return;
    g->nodes[node].work = 2;
    std::vector<uint32_t> stack = {node};
    while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        const GraphNode& n = g->nodes[v];
        // Flips the low bit and keeps bit 1 set: 2 gives 3 and 3 gives 2, so a coloured node is
        // never 0 and is not visited again.
        const uint32_t colour = 2 + (1 - (n.work & 1));
        for (int side = 0; side < 2; ++side) {
            const uint32_t* list = side == 0 ? n.succ : n.pred;
            const uint32_t count = side == 0 ? n.succCount : n.predCount;
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t w = list[k];
                if (!IsNode(g, w) || g->nodes[w].work != 0) continue;
                g->nodes[w].work = colour;
                stack.push_back(w);
            }
        }
    }
}

uint16_t* makeStateDescriptors(SearchNetwork* net, const SearchGraph* g, Names3* const* names, uint32_t modelCount,
                               float penalty, float period, int garbageMode, CompileError* error) {
    std::vector<SearchDescriptor> descs;
    std::unique_ptr<uint16_t, DBDeleter> out(static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * (g->nodeCount + 1))));
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        out.get()[i] = 0xFFFF;
        if (!IsState(n)) continue;
        if (n.model >= modelCount) {
            setError(error, 15, "No acoustic model %u", unsigned(n.model));
            return nullptr;
        }
        int32_t lo = Frames(n.minDur, period), hi = Frames(n.maxDur, period);
        // Durations end up as 1 <= lo <= hi <= 255 to fit a byte. At 10 ms, a range of 0 to 3000
        // ms is 0 and 300 frames and becomes 1 and 255.
        if (lo == 0) lo = 1;
        if (lo > 255) lo = 255;
        if (hi < lo) hi = lo;
        if (hi > 255) hi = 255;
        int32_t cost;
        // The shift of a negative value rounds down: garbage 50 gives floor(-184.2 + 0.5) = -184,
        // and -184 >> 5 is -6.
        if (garbageMode) cost = static_cast<int32_t>(floor(n.garbage * 32 * -11.512925 / 100 + 0.5)) >> 5;
        else cost = n.score < -29999 ? -30000 : static_cast<int32_t>(floor(n.score * 32.0 + 0.5));
        bool wordEnd = false;
        for (uint32_t k = 0; k < n.succCount; ++k)
            wordEnd |= IsNode(g, n.succ[k]) && (g->nodes[n.succ[k]].flags & NODE_LABEL);
        // The penalty falls on a state that leads into a word label, once however many labels
        // follow: 1.5 adds 48.
        if (wordEnd) cost += static_cast<int32_t>(floor(penalty * 32.0 + 0.5));
        cost = cost < -32767 ? -32767 : cost > 32767 ? 32767 : cost;
        const SearchDescriptor d = {static_cast<uint8_t>(lo), static_cast<uint8_t>(hi),
                                    static_cast<uint16_t>(OutputId(net, names, n.model, n.key)), static_cast<int16_t>(cost)};
        uint32_t found = 0;
        while (found < descs.size() &&
               !(descs[found].outputId == d.outputId && descs[found].cost == d.cost &&
                 descs[found].minDuration == d.minDuration && descs[found].maxDuration == d.maxDuration))
            ++found;
        if (found == descs.size()) {
            // The last usable index is 65534, which leaves 0xFFFF free to mean that a node is no
            // state.
            if (descs.size() == 65535) {
                setError(error, 7, "%d", 65535);
                return nullptr;
            }
            descs.push_back(d);
        }
        out.get()[i] = static_cast<uint16_t>(found);
    }
    net->descCount = static_cast<uint16_t>(descs.size());
    DBFree(net->descriptors);
    net->descriptors = Dup(descs);
    return out.release();
}

// Swaps a word label to the front of each explicit successor list. With 10 states and 2 words,
// successors 4, 11 become 11, 4. Markers lie past the word range and are not moved forward.
void wordEndsFirst(SearchNetwork* net) {
    for (uint32_t s = 0; s < net->stateCount; ++s) {
        if (net->stateSuccCount[s] == NET_NO_ENTRIES || net->stateSuccCount[s] == 0) continue;
        const uint32_t at = (net->arcStart[s] & NET_ARC_START_MASK) +
                            (net->statePredCount[s] == NET_NO_ENTRIES ? 0 : net->statePredCount[s]);
        for (uint32_t k = 1; k < net->stateSuccCount[s]; ++k) {
            const uint32_t v = net->arcs[at + k];
            if (v >= net->stateCount && v < net->stateCount + net->wordCount) {
                net->arcs[at + k] = net->arcs[at];
                net->arcs[at] = v;
                break;
            }
        }
    }
}

SearchNetwork* buildSearch(SearchGraph* graph, float framePeriod, float wordEndPenalty, Names3* const* names,
                           uint32_t modelCount, int16_t thresholdBase, const int16_t* stateFloors,
                           const char* svPhoneList, uint16_t netFlags, CompileError* error) {
    clearError(error);
    if (graph == nullptr || names == nullptr || modelCount == 0 || !(framePeriod > 0)) {
        setError(error, 1, "%s", "");
        return nullptr;
    }
    for (uint32_t m = 0; m < modelCount; ++m)
        if (names[m] == nullptr) {
            setError(error, 1, "%s", "");
            return nullptr;
        }
    SearchNetwork* net = DBCatchPanic(
        [&] {
            return Build(graph, framePeriod, wordEndPenalty, names, modelCount, thresholdBase, stateFloors, svPhoneList,
                         netFlags, error);
        },
        static_cast<SearchNetwork*>(nullptr));
    // Build sets a code on its own failures, so null with code 0 is taken as a caught panic and
    // reported as lack of memory.
    if (net == nullptr && error != nullptr && error->code == 0) setError(error, 12, "Out of memory building the search");
    return net;
}

SearchNetwork* changeWordMarkup(const SearchNetwork* net, const char* text) {
    if (net == nullptr || text == nullptr) return nullptr;
    SearchNetwork* copy = cloneSearch(net);
    if (copy == nullptr) return nullptr;
    // Every word is blanked first, so words that no final state leads to read as empty.
    for (uint32_t w = 0; w < copy->wordCount; ++w) copy->names[copy->nameOffsets[w]] = '\0';
    const uint32_t length = static_cast<uint32_t>(strlen(text)) + 1;
    // The text goes at the end of the name pool, whose old length is its offset; the offsets of
    // the other names stay valid.
    const uint32_t at = copy->poolLen;
    copy->names = static_cast<char*>(DBRealloc(copy->names, size_t(copy->poolLen) + length));
    memcpy(copy->names + at, text, length);
    copy->poolLen += length;
    for (uint32_t f = 0; f < copy->finalCount; ++f) {
        const uint32_t s = copy->finalStates[f];
        netForSuccessorEntries(copy, s, [&](uint32_t v) {
            if (copy->stateSuccCount[s] == NET_NO_ENTRIES) return;
            if (v >= copy->stateCount && v < copy->stateCount + copy->wordCount)
                copy->nameOffsets[v - copy->stateCount] = static_cast<int32_t>(at);
        });
    }
    return copy;
}
