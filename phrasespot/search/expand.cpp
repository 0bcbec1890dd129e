// Acoustic-model expansion. Phones are expanded in index order after a topological sort,
// so a phone's left neighbours are already unit states (their `work` still names their
// phone) and its right neighbours still phone nodes; units of one phone are shared
// across its contexts through findOrAddNode from the first new node on.
#include "expand.h"

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "android/log.h"

#include "../graph/state_sets.h"
#include "../support/ps_support.h"
#include "phone_table.h"

namespace {

// Stands both for a node without a phone and for "nothing found" in the searches below; it lies
// outside any real index.
constexpr uint32_t kNoWork = 0xFFFFFFFFu;

bool IsNode(const SearchGraph* g, uint32_t v) { return v < g->nodeCount; }
bool IsLabel(const SearchGraph* g, uint32_t v) { return IsNode(g, v) && (g->nodes[v].flags & NODE_LABEL); }
bool IsStateNode(const GraphNode& n) { return (n.flags & (NODE_PHONE | NODE_LABEL)) == 0; }
bool IsState(const SearchGraph* g, uint32_t v) { return IsNode(g, v) && IsStateNode(g->nodes[v]); }

// An all-zero phone node is how Expand recognises a phone it has already turned into an end
// marker, so it must cover each attribute that Expand clears there, apart from `user`.
bool AllZero(const GraphNode& n) {
    return n.minDur == 0 && n.maxDur == 0 && n.score == 0 && n.garbage == 0 && n.prior == 0 && n.durW == 0;
}

// Never returns null, so the result can go straight to a %s in an error text.
const char* NameOr(const Names3* n, uint32_t p) {
    const char* name = n != nullptr ? phones::phoneName(n, p) : nullptr;
    return name != nullptr ? name : "?";
}

uint32_t FirstLabelSuccessor(const SearchGraph* g, uint32_t j) {
    const GraphNode& n = g->nodes[j];
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (IsLabel(g, n.succ[k])) return n.succ[k];
    return kNoWork;
}

// The state of `unit` for phone node j at `position` of `states`, shared from `first` on.
uint32_t StateFor(SearchGraph* g, const Names3* nm, uint32_t j, uint32_t unit, uint32_t position, uint32_t states,
                  uint32_t first) {
    // This call may add a node and move the node array, so the references to the phone and the
    // state are taken only after it. Starting the search at `first` keeps states of other phones
    // from being shared.
    const uint32_t idx = findOrAddNode(g, unit, g->nodes[j].model, first);
    const GraphNode& p = g->nodes[j];
    GraphNode& s = g->nodes[idx];
    s.flags = 0;
    // The state keeps the number of its phone, which is what a phone expanded later reads as its
    // left context.
    s.work = p.work;
    stateDurations(g, j, nm, p.work, position, states, &s.minDur, &s.maxDur);
    s.score = p.score;
    s.garbage = p.garbage;
    s.prior = p.prior;
    s.durW = p.durW;
    memcpy(s.user, p.user, sizeof s.user);
    return idx;
}

// Hangs the phone's first label, if it has one, and the phone node itself behind the given state.
// The phone node stays reachable that way and can serve as the end marker.
void Anchor(SearchGraph* g, uint32_t state, uint32_t j) {
    const uint32_t w = FirstLabelSuccessor(g, j);
    if (w != kNoWork) addConnection(g, state, w, 1);
    addConnection(g, state, j, 1);
}

bool HasSuccessor(const SearchGraph* g, uint32_t i, bool (*pick)(const SearchGraph*, uint32_t)) {
    const GraphNode& n = g->nodes[i];
    for (uint32_t k = 0; k < n.succCount; ++k)
        if (pick(g, n.succ[k])) return true;
    return false;
}

bool IsEnd(const SearchGraph*, uint32_t v) { return graphSentinel(v); }

// Frees the arc lists before the node array that holds them, and leaves an empty graph that can
// still be passed on and freed.
void ClearGraph(SearchGraph* g) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        DBFree(g->nodes[i].succ);
        DBFree(g->nodes[i].pred);
    }
    DBFree(g->nodes);
    g->nodes = nullptr;
    g->nodeCount = 0;
}

// Splits the new states that end the network and also continue, unless they are the
// phone's last state: a copy takes the ending arcs.
void SplitEndingStates(SearchGraph* g, const Names3* nm, uint32_t phone, uint32_t first) {
    // The bound is taken before the loop because cloneNode adds nodes, and the copies must not be
    // split again.
    const uint32_t end = g->nodeCount;
    const uint32_t S = phones::stateCount(nm, phone);
    for (uint32_t i = first; i < end; ++i) {
        // Only a state with both an arc to the end and an arc to another state is mixed; one with
        // just one of these is left alone.
        if (!HasSuccessor(g, i, IsEnd) || !HasSuccessor(g, i, IsState)) continue;
        const uint32_t position = unitPosition(g->nodes[i].key, nm);
        // The last state of a phone may both end and continue, as that is where a phone is left.
        // With three states, positions 0 and 1 are split and position 2 is not.
        if (S != 0 && position == S - 1) continue;
        const uint32_t c = cloneNode(g, i);
        // Worked on as a copy of the list, since addConnection changes the lists being walked. An
        // arc from the state to itself becomes an arc from the copy to itself.
        const std::vector<uint32_t> preds(g->nodes[i].pred, g->nodes[i].pred + g->nodes[i].predCount);
        for (uint32_t p : preds) addConnection(g, p == i ? c : p, c, 3);
        // Arcs to states stay with the original; the rest, such as the end, labels and the phone
        // marker, move to the copy.
        std::vector<uint32_t> keep, move;
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k) {
            const uint32_t v = g->nodes[i].succ[k];
            (IsState(g, v) ? keep : move).push_back(v);
        }
        DBFree(g->nodes[i].succ);
        g->nodes[i].succ = DBDup(keep.data(), static_cast<int64_t>(keep.size()));
        g->nodes[i].succCount = static_cast<uint32_t>(keep.size());
        for (uint32_t v : move) addConnection(g, c, v, 1);
        GraphNode& s = g->nodes[i];
        stateDurations(g, i, nm, phone, position, S, &s.minDur, &s.maxDur);
    }
}

bool Contains(const uint32_t* list, uint32_t n, uint32_t v) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == v) return true;
    return false;
}

}  // namespace

// Shares a phone's duration range among its states, rounding up, so three states of a 50 to 200 ms
// phone get 17 to 67 ms each. The node passed in supplies the range to be divided, and the
// position matters only for the long-pause case.
void stateDurations(const SearchGraph* g, uint32_t node, const Names3* names, uint32_t phone, uint32_t position,
                    uint32_t states, int16_t* minDur, int16_t* maxDur) {
    const int32_t m = g->nodes[node].minDur, M = g->nodes[node].maxDur;
    const char* name = names != nullptr ? phones::phoneName(names, phone) : nullptr;
    int32_t lo, hi;
    // Rounds up for values from 0 and truncates towards zero below that; b must be positive.
    auto ceilDiv = [](int32_t a, int32_t b) { return a >= 0 ? (a + b - 1) / b : a / b; };
    // A dotted name with a maximum over 300 ms gives the outer states 100 ms each and leaves the
    // rest to the middle. With three states and 800 ms, the maxima are 100, 800 / 1 - 200 = 600
    // and 100, which add up to 800 again.
    if (states >= 3 && name != nullptr && name[0] == '.' && M > 300) {
        lo = ceilDiv(m, 3);
        hi = position == 0 || position == states - 1 ? 100 : M / int32_t(states - 2) - 200;
    } else {
        const int32_t c = states == 0 ? 1 : int32_t(states);
        lo = ceilDiv(m, c);
        hi = ceilDiv(M, c);
    }
    // The floor applies to the minimum only, so the maximum can come out lower: 9 ms over three
    // states gives 5 and 3. makeStateDescriptors raises the maximum to the minimum when it
    // converts to frames.
    if (lo < 5) lo = 5;
    *minDur = static_cast<int16_t>(lo);
    *maxDur = static_cast<int16_t>(hi);
}

// Phone numbers are private to a model, so a neighbour from another model is matched by name. If
// the target has no phone of that name, its pause phone stands in, and phone 0 if it has no pause
// either.
uint32_t phoneInModel(Names3* const* names, uint16_t model, uint32_t phone, uint16_t target) {
    if (model == target) return phone;
    const Names3* from = names[model];
    const Names3* to = names[target];
    const char* name = phones::phoneName(from, phone);
    for (uint32_t p = 0; name != nullptr && p < phones::phoneCount(to); ++p) {
        const char* other = phones::phoneName(to, p);
        if (other != nullptr && strcmp(other, name) == 0) return p;
    }
    const int32_t pause = phones::pausePhone(to);
    return pause >= 0 ? uint32_t(pause) : 0;
}

// The c-list is a cube ordered by state, then left, then right phone. With 40 phones, state 1,
// left 2 and right 3 give 3 + 40 * (2 + 40 * 1) = 1683. The result is a cell position in the list,
// not a unit, and -1 means the cell does not exist.
int32_t triphoneIndex(const Names3* names, uint32_t phone, uint32_t state, uint32_t left, uint32_t right) {
    if (phone >= phones::phoneCount(names)) return -1;
    // Computed in 64 bits so that a large product cannot wrap round and slip under the length
    // check.
    const uint64_t N = phones::phoneCount(names);
    const uint64_t index = right + N * (left + N * state);
    const NamesTriphone& p = names->phones[phone];
    if (p.cList == nullptr || p.cLength <= 0 || index >= uint64_t(p.cLength)) return -1;
    return static_cast<int32_t>(index);
}

// Finds a unit's place in its phone by searching the tables of the phones in order; the first hit
// decides when several phones use the unit. A unit found nowhere gives 0, the same as a first
// state.
uint32_t unitPosition(uint32_t unit, const Names3* nm) {
    const uint32_t N = phones::phoneCount(nm);
    for (uint32_t p = 0; p < N; ++p) {
        const NamesTriphone& t = nm->phones[p];
        if (phones::hasTriphones(nm, p)) {
            for (int32_t c = 0; c < t.cLength; ++c)
                if (static_cast<uint16_t>(t.cList[c]) == unit) {
                    // Dividing by the size of one state's block undoes the layout of
                    // triphoneIndex: with 40 phones, cell 1683 / 1600 is state 1. Cells past the
                    // last state count as the last state.
                    const uint32_t s = uint32_t(c) / (N * N);
                    return s < uint32_t(t.stateKind) ? s : uint32_t(t.stateKind) - 1;
                }
            continue;
        }
        const bool left = phones::hasLeft(nm, p), ci = phones::hasCI(nm, p);
        for (int16_t k = 0; left && k < t.aLength; ++k)
            if (static_cast<uint16_t>(t.aList[k]) == unit) return 0;
        // Without left contexts the context-independent state is the first one, so its position is
        // 0 rather than 1. The right states follow whichever of the two kinds exist.
        if (ci && static_cast<uint16_t>(t.values[2]) == unit) return left ? 1 : 0;
        for (int16_t k = 0; phones::hasRight(nm, p) && k < t.bLength; ++k)
            if (static_cast<uint16_t>(t.bList[k]) == unit) return uint32_t(left) + uint32_t(ci);
    }
    return 0;
}

// Builds the chain of states for one predecessor and one successor of phone node j and links it
// between them. Expand calls it for each such pair; pairs that need the same unit meet again in
// StateFor, which shares the state. Returns 0 on success and -1 with the error set.
int applyAcousticModelInPlace(SearchGraph* g, Names3* const* names, uint32_t j, uint32_t predIndex, uint32_t succIndex,
                              uint32_t first, int wordLabelAtStart, CompileError* error) {
    // Both ends are read before anything is linked, because the calls below change the arc lists
    // of the nodes involved.
    const uint32_t P = g->nodes[j].pred[predIndex], Q = g->nodes[j].succ[succIndex];
    // A label is no acoustic context, so such a pair yields no states; Anchor carries the label
    // over from the other pairs.
    if (IsLabel(g, P) || IsLabel(g, Q)) return 0;
    const uint16_t model = g->nodes[j].model;
    const Names3* nm = names[model];
    const uint32_t phone = g->nodes[j].work;
    const int32_t pause = phones::pausePhone(nm);
    // A neighbour's `work` names its phone whether it is still a phone node or already a state. It
    // is translated when the neighbour uses another model, and a boundary counts as the pause.
    auto contextOf = [&](uint32_t v) {
        return IsNode(g, v) ? phoneInModel(names, g->nodes[v].model, g->nodes[v].work, model)
                            : uint32_t(pause >= 0 ? pause : 0);
    };
    std::vector<uint32_t> chain;
    if (phones::hasTriphones(nm, phone)) {
        const uint32_t S = uint32_t(nm->phones[phone].stateKind);
        const uint32_t left = contextOf(P), right = contextOf(Q);
        for (uint32_t s = 0; s < S; ++s) {
            // At a boundary the state that would depend on the outside context is left out. A
            // three-state phone at the start of the network begins with state 1, and one with
            // boundaries on both sides keeps state 1 alone.
            if ((s == 0 && !IsNode(g, P)) || (s == S - 1 && !IsNode(g, Q))) continue;
            const int32_t cell = triphoneIndex(nm, phone, s, left, right);
            if (cell < 0) {
                setError(error, 15, "Error in applyAcousticModelInPlace() UNKNOWN: phn '%s' from '%s' to '%s'\n",
                         NameOr(nm, phone), NameOr(nm, left), NameOr(nm, right));
                return -1;
            }
            const int16_t unit = nm->phones[phone].cList[cell];
            if (phones::noUnit(unit)) {
                setError(error, 15, "Error in applyAcousticModelInPlace(): phn '%s' from '%s' to '%s'\n",
                         NameOr(nm, phone), NameOr(nm, left), NameOr(nm, right));
                return -1;
            }
            chain.push_back(StateFor(g, nm, j, static_cast<uint16_t>(unit), s, S, first));
        }
    } else {
        // Phones without a triphone table have at most one left, one context-independent and one
        // right state, so the right one sits at C - 1.
        const uint32_t C = phones::stateCount(nm, phone);
        const bool left = phones::hasLeft(nm, phone), ci = phones::hasCI(nm, phone);
        if (left && IsNode(g, P)) {
            const uint32_t lp = contextOf(P);
            const uint16_t unit = phones::contextUnit(nm, phone, true, lp);
            // The two highest 16-bit values stand for a context without a unit.
            if (unit >= 0xFFFE) {
                setError(error, 15, "Error in applyAcousticModelInPlace(): phn '%s' leftPhn '%s'\n", NameOr(nm, phone),
                         NameOr(nm, lp));
                return -1;
            }
            chain.push_back(StateFor(g, nm, j, unit, 0, C, first));
        }
        if (ci) chain.push_back(StateFor(g, nm, j, static_cast<uint16_t>(nm->phones[phone].values[2]), left ? 1 : 0, C, first));
        if (phones::hasRight(nm, phone) && IsNode(g, Q)) {
            const uint32_t rp = contextOf(Q);
            const uint16_t unit = phones::contextUnit(nm, phone, false, rp);
            if (unit >= 0xFFFE) {
                setError(error, 15, "Error in applyAcousticModelInPlace(): phn '%s' right phn '%s'\n", NameOr(nm, phone),
                         NameOr(nm, rp));
                return -1;
            }
            chain.push_back(StateFor(g, nm, j, unit, C - 1, C, first));
        }
    }
    // Happens when each state of the phone was skipped for lack of a neighbour. It must be caught
    // here, as front() and back() need a non-empty chain.
    if (chain.empty()) {
        setError(error, 8, "no nodes created");
        return -1;
    }
    for (size_t k = 0; k + 1 < chain.size(); ++k) addConnection(g, chain[k], chain[k + 1], 3);
    // Either end may be a boundary; these links then make the outer states entry or ending states
    // of the network.
    addConnection(g, P, chain.front(), 3);
    addConnection(g, chain.back(), Q, 3);
    Anchor(g, wordLabelAtStart ? chain.front() : chain.back(), j);
    return 0;
}

// Handles a two-state phone with boundaries on both sides. applyAcousticModelInPlace would skip
// both states there, so this joins the phone's left-context units to its right-context units in
// every combination instead.
int expandSingleNode(SearchGraph* g, Names3* const* names, uint32_t j, uint32_t predIndex, uint32_t succIndex,
                     uint32_t first, int wordLabelAtStart, CompileError* error) {
    const uint32_t P = g->nodes[j].pred[predIndex], Q = g->nodes[j].succ[succIndex];
    const Names3* nm = names[g->nodes[j].model];
    const uint32_t phone = g->nodes[j].work;
    // Points into the names object and not the graph, so it stays valid while StateFor adds nodes.
    const NamesTriphone& t = nm->phones[phone];
    const uint32_t N = phones::phoneCount(nm);
    std::vector<int16_t> lefts, rights;
    if (phones::hasTriphones(nm, phone)) {
        // The triphone table's first block of N * N cells belongs to state 0 and the next to state
        // 1; the phone must therefore have two full blocks.
        lefts.assign(t.cList, t.cList + N * N);
        rights.assign(t.cList + N * N, t.cList + 2 * N * N);
    } else {
        lefts.assign(t.aList, t.aList + t.aLength);
        rights.assign(t.bList, t.bList + t.bLength);
    }
    std::vector<uint32_t> firsts, seconds;
    for (size_t k = 0; k < lefts.size(); ++k) {
        if (phones::noUnit(lefts[k])) {
            setError(error, 15, "Error in expandSingleNode(): phn '%s' from '%s'", NameOr(nm, phone),
                     NameOr(nm, uint32_t(k % N)));
            return -1;
        }
        const uint32_t s = StateFor(g, nm, j, static_cast<uint16_t>(lefts[k]), 0, 2, first);
        addConnection(g, P, s, 3);
        // Many contexts share a unit and StateFor then returns the same state, so each is listed
        // once. Without this the cross links below would be repeated for each context.
        if (std::find(firsts.begin(), firsts.end(), s) == firsts.end()) firsts.push_back(s);
    }
    for (size_t k = 0; k < rights.size(); ++k) {
        if (phones::noUnit(rights[k])) {
            setError(error, 15, "Error in expandSingleNode(): phn '%s' to '%s'\n", NameOr(nm, phone),
                     NameOr(nm, uint32_t(k % N)));
            return -1;
        }
        const uint32_t s = StateFor(g, nm, j, static_cast<uint16_t>(rights[k]), 1, 2, first);
        addConnection(g, s, Q, 3);
        if (std::find(seconds.begin(), seconds.end(), s) == seconds.end()) seconds.push_back(s);
    }
    for (uint32_t a : firsts)
        for (uint32_t b : seconds) addConnection(g, a, b, 3);
    for (uint32_t s : wordLabelAtStart ? firsts : seconds) Anchor(g, s, j);
    return 0;
}

// Renumbers the new states so that those earlier in the phone's chain have lower indices. The
// states were made pair by pair, which mixes positions, and buildSearch treats an arc from a
// higher to a lower graph index as a back arc that needs a buffered state.
int reorderToRemoveRecursion(SearchGraph* g, Names3* const* names, uint32_t first, CompileError*) {
    // No new states means nothing to order; the read of nodes[first] below relies on this.
    if (first >= g->nodeCount) return 0;
    const uint32_t phone = g->nodes[first].work;
    // Ranks make sense only within one phone, so a state of another phone among the new ones is an
    // internal error.
    for (uint32_t i = first; i < g->nodeCount; ++i)
        if (g->nodes[i].work != phone) return -1;
    const Names3* nm = names[g->nodes[first].model];
    // Rank of each new state in the phone's chain; a stable sort by rank.
    auto rank = [&](uint32_t i) -> uint32_t {
        // The position is read from the unit's name: the number after -S: for triphone units,
        // otherwise -L: first, unmarked ones in the middle and -R: last. A triphone unit without
        // -S: goes to the very end.
        const char* name = phones::unitName(nm, g->nodes[i].key);
        if (name == nullptr) return 1;
        if (phone < phones::phoneCount(nm) && phones::hasTriphones(nm, phone)) {
            const char* s = strstr(name, "-S:");
            return s != nullptr ? uint32_t(atoi(s + 3)) : 0x7FFFFFFF;
        }
        if (strstr(name, "-L:") != nullptr) return 0;
        if (strstr(name, "-R:") != nullptr) return 2;
        return 1;
    };
    std::vector<uint32_t> order;
    for (uint32_t i = first; i < g->nodeCount; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
    // Maps old index to new, with all nodes before `first` staying put. If new nodes 10 to 13 are
    // left, middle, right, left, the sorted order is 10, 13, 11, 12, so 13 moves to 11, 11 to 12
    // and 12 to 13.
    std::vector<uint32_t> newIndex(g->nodeCount);
    for (uint32_t i = 0; i < first; ++i) newIndex[i] = i;
    for (uint32_t k = 0; k < order.size(); ++k) newIndex[order[k]] = first + k;
    reorderNodes(g, newIndex.data());
    return 0;
}

// Puts states first, then labels, then phone nodes. One pass per kind keeps the existing order
// within each group, so a topological order among the states survives.
void groupNodesByKind(SearchGraph* g) {
    std::vector<uint32_t> newIndex(g->nodeCount);
    uint32_t at = 0;
    auto kind = [](const GraphNode& n) { return (n.flags & NODE_LABEL) ? 1 : (n.flags & NODE_PHONE) ? 2 : 0; };
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            if (kind(g->nodes[i]) == k) newIndex[i] = at++;
    reorderNodes(g, newIndex.data());
}

namespace {

// Boundaries as sentinels, and `work` = the phone each phone node stands for (a
// temporary phoneme's phone). Unknown phonemes fail; an unresolved temporary phoneme (one
// for the pause without default durations) fails when `unresolvedFails`, else is only
// reported; with `zeroFails` a phone without durations or weights fails.
bool ResolvePhones(SearchGraph* g, Names3* const* names, uint32_t count, const std::vector<uint32_t>& pauses,
                   bool unresolvedFails, bool zeroFails, CompileError* error) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        n.work = kNoWork;
        // Out-of-range arcs are rewritten as fixed sentinels before the expansion adds nodes; an
        // end written as the old node count would otherwise soon name a real node.
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] >= g->nodeCount && !graphSentinel(n.succ[k])) n.succ[k] = GRAPH_END;
        for (uint32_t k = 0; k < n.predCount; ++k)
            if (n.pred[k] >= g->nodeCount && !graphSentinel(n.pred[k])) n.pred[k] = GRAPH_START;
        if (!(n.flags & NODE_PHONE)) continue;
        if (n.model >= count || names[n.model] == nullptr) {
            setError(error, 15, "No acoustic model %u", unsigned(n.model));
            return false;
        }
        const Names3* nm = names[n.model];
        const uint32_t P = phones::phoneCount(nm);
        // Keys below P are phones and the next tempCount keys are temporary phonemes. With 40
        // phones, key 42 is entry 2 of the maps.
        if (n.key >= P + phones::tempCount(nm)) {
            setError(error, 8, "Unknown phoneme encountered");
            return false;
        }
        n.work = n.key;
        if (n.key >= P) {
            // The third map value is the phone the temporary phoneme stands for; it has to be a
            // real phone, so temporary phonemes do not chain.
            const NamesMap& t = nm->maps[n.key - P];
            n.work = static_cast<uint16_t>(t.values[2]);
            if (n.work >= P) {
                setError(error, 8, "Unknown phoneme encountered");
                return false;
            }
            // The error is written even when the caller tolerates this case, so a record with a
            // code set does not by itself mean that the call failed.
            if (n.work == pauses[n.model] && t.values[0] == 0 && t.values[1] == 0) {
                setError(error, 8, "Unresolved temporary phoneme \"%s\"", NameOr(nm, n.key));
                if (unresolvedFails) return false;
            }
        }
        if (zeroFails && AllZero(n)) {
            setError(error, 8, "Unable to use phoneme with attributes (minDur,maxDur) all zero: %s", NameOr(nm, n.key));
            return false;
        }
    }
    return true;
}

// Ends an expansion: work words cleared, the end as the node count, states first in
// topological order.
void FinishExpansion(SearchGraph* g) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        GraphNode& n = g->nodes[i];
        n.work = 0;
        if (n.flags & NODE_LABEL) continue;
        // The sentinel becomes the node count only now that no more nodes will be added; earlier,
        // the next new node would have taken that index.
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] == GRAPH_END) n.succ[k] = g->nodeCount;
    }
    // The work words are zeroed above, so the phone numbers the expansion kept there are gone from
    // here on.
    groupNodesByKind(g);
    sortTopologically(g, 2);
    sortConnections(g);
}

// Runs an expansion; any failure logs and leaves the graph without nodes.
template <class Body>
void RunExpansion(SearchGraph* g, Names3* const* names, CompileError* error, Body body) {
    if (g == nullptr) return;
    // A null names array is handled like a caught panic: the graph is emptied and code 12 set if
    // there is no code yet.
    const bool ok = names != nullptr && DBCatchPanic(body, false);
    if (ok) return;
    if (error != nullptr && error->code == 0) setError(error, 12, "Out of memory expanding the graph");
    __android_log_print(ANDROID_LOG_INFO, "SDK", "Removing all nodes in graph due to error\n");
    ClearGraph(g);
}

// Replaces each phone node by its states while the graph is in topological order, then keeps one
// zeroed phone node per key and model as an end marker. New states are added behind the existing
// nodes and the loop passes over them, since they are not phone nodes.
bool Expand(SearchGraph* g, Names3* const* names, uint32_t count, bool atStart, CompileError* error) {
    sortTopologically(g, 1);
    clearError(error);
    std::vector<uint32_t> pauses(count);
    // Where a model has no pause, the negative result turns into a huge unsigned number that no
    // phone index equals.
    for (uint32_t m = 0; m < count; ++m) pauses[m] = names[m] != nullptr ? uint32_t(phones::pausePhone(names[m])) : kNoWork;
    if (!ResolvePhones(g, names, count, pauses, false, true, error)) return false;
    // ResolvePhones may have left a tolerated report. It is kept aside and put back when the
    // expansion succeeds, while a failure leaves its own error in place.
    const CompileError kept = error != nullptr ? *error : CompileError{};
    for (uint32_t j = 0; j < g->nodeCount;) {
        // There is no step in the loop head because a deleted node j lets another move into its
        // index. All-zero phones are markers made in earlier rounds and must not be expanded
        // again.
        if (!(g->nodes[j].flags & NODE_PHONE) || AllZero(g->nodes[j])) {
            ++j;
            continue;
        }
        // States from F on belong to this phone alone; sharing, splitting and reordering are
        // confined to them.
        const uint32_t F = g->nodeCount;
        const Names3* nm = names[g->nodes[j].model];
        const uint32_t phone = g->nodes[j].work;
        // The counts are taken before the loops, as linking the new states can lengthen these
        // lists and only the original neighbours are to be expanded.
        const uint32_t pc = g->nodes[j].predCount, sc = g->nodes[j].succCount;
        const bool two = phones::stateCount(nm, phone) == 2;
        for (uint32_t pi = 0; pi < pc; ++pi)
            for (uint32_t si = 0; si < sc; ++si) {
                // Only this combination leaves a two-state phone with no states at all, as each is
                // dropped for lack of a context.
                const bool bounds = graphSentinel(g->nodes[j].pred[pi]) && graphSentinel(g->nodes[j].succ[si]);
                const int r = bounds && two ? expandSingleNode(g, names, j, pi, si, F, atStart, error)
                                            : applyAcousticModelInPlace(g, names, j, pi, si, F, atStart, error);
                if (r != 0) return false;
            }
        if (!atStart) SplitEndingStates(g, nm, phone, F);
        if (reorderToRemoveRecursion(g, names, F, error) != 0) {
            setError(error, 15, "internal error in reorderToRemoveRecursion()");
            return false;
        }
        // A phone that repeats itself: its last states lead back to its first states.
        std::vector<uint32_t> loopEnds;
        GraphNode& pj = g->nodes[j];
        if (Contains(pj.pred, pj.predCount, j)) {
            // States linked while node j was its own neighbour appear in j's lists: predecessors
            // from F on are the ends of the loop, successors from F on its starts. They must be
            // gathered before j's arcs are removed below.
            for (uint32_t k = 0; k < pj.predCount; ++k)
                if (pj.pred[k] >= F && IsNode(g, pj.pred[k])) loopEnds.push_back(pj.pred[k]);
            std::vector<uint32_t> loopStarts;
            for (uint32_t k = 0; k < pj.succCount; ++k)
                if (pj.succ[k] >= F && IsState(g, pj.succ[k])) loopStarts.push_back(pj.succ[k]);
            for (uint32_t a : loopEnds)
                for (uint32_t b : loopStarts) addConnection(g, a, b, 3);
        }
        if (removeAllConnections(g, j) != 0) {
            setError(error, 15, "internal error in removeAllConnections()");
            return false;
        }
        // The removal above also cut the loop ends off from the phone node, so their arcs to it
        // are put back.
        for (uint32_t a : loopEnds) addConnection(g, a, j, 1);
        // Looks for a marker left by an earlier occurrence of the same phone in the same model, so
        // that repeated phones share one marker node.
        uint32_t marker = kNoWork;
        for (uint32_t i = 0; i < j && marker == kNoWork; ++i)
            if ((g->nodes[i].flags & NODE_PHONE) && g->nodes[i].key == g->nodes[j].key &&
                g->nodes[i].model == g->nodes[j].model && AllZero(g->nodes[i]))
                marker = i;
        if (marker != kNoWork) {
            for (uint32_t i = 0; i < g->nodeCount; ++i) {
                GraphNode& n = g->nodes[i];
                bool had = false;
                // The position is not advanced after a removal, because the next entry slides into
                // it.
                for (uint32_t k = 0; k < n.succCount;) {
                    if (n.succ[k] == j) {
                        n.succ = listRemoveAt(n.succ, n.succCount, k);
                        --n.succCount;
                        had = true;
                    } else {
                        ++k;
                    }
                }
                // One new arc replaces however many led to j.
                if (had) addConnection(g, i, marker, 1);
            }
            if (deleteNode(g, j) != 0) {
                setError(error, 14, "internal error in deleteNode()");
                return false;
            }
            // j is not advanced, since the deletion put another node at this index.
            continue;
        }
        GraphNode& m = g->nodes[j];
        // The first occurrence becomes the marker itself. Clearing each attribute that AllZero
        // tests is what lets later rounds find it and skip it; key and model stay, as buildSearch
        // names the marker from them.
        m.minDur = m.maxDur = m.score = m.garbage = m.prior = 0;
        m.durW = 0;
        memset(m.user, 0, sizeof m.user);
        ++j;
    }
    if (error != nullptr) *error = kept;
    FinishExpansion(g);
    return true;
}

}  // namespace

// After success the remaining phone nodes are end markers only; after failure the graph has no
// nodes.
void expandGraph(SearchGraph* g, Names3* const* names, uint32_t count, int wordLabelAtStart, CompileError* error) {
    RunExpansion(g, names, error, [&] { return Expand(g, names, count, wordLabelAtStart != 0, error); });
}

// Lets a path jump over a phone's inner states: for A, B, C in a row with B a middle state, an arc
// from A to C is added. The new arcs can create equal paths, so the graph is determinized and
// minimized again afterwards. The result is 1 in every case.
int allowMiddleSkips(SearchGraph* g, Names3* const* names, uint32_t count) {
    graphDeterminize(g);
    graphMinimize(g);
    // Unit u of model m is found among all models' units by the cumulative unit counts.
    auto middle = [&](const GraphNode& n) {
        // Only the tables of the node's own model are searched.
        if (n.model >= count) return false;
        const Names3* nm = names[n.model];
        for (uint32_t p = 0; p < phones::phoneCount(nm); ++p) {
            const NamesTriphone& t = nm->phones[p];
            if (phones::hasTriphones(nm, p)) {
                const uint32_t N2 = phones::phoneCount(nm) * phones::phoneCount(nm);
                // Starts after the first state's block and stops before the last one. With 40
                // phones and three states, the cells 1600 to 3199 of 4800 are tested; with two
                // states there are none.
                for (uint32_t c = N2; c + N2 < uint32_t(t.cLength); ++c)
                    if (static_cast<uint16_t>(t.cList[c]) == n.key) return true;
            } else if (phones::hasLeft(nm, p) && phones::hasRight(nm, p) && phones::hasCI(nm, p) &&
                       static_cast<uint16_t>(t.values[2]) == n.key) {
                return true;
            }
        }
        return false;
    };
    // Only arcs are added in the loop, so the node count holds throughout.
    const uint32_t N = g->nodeCount;
    for (uint32_t i = 0; i < N; ++i) {
        const GraphNode& n = g->nodes[i];
        if (!IsStateNode(n) || !middle(n)) continue;
        // A state with an arc to or from a boundary is left as it is, so no bypass makes a new
        // entry or ending.
        bool inside = true;
        for (uint32_t k = 0; k < n.predCount; ++k) inside &= IsNode(g, n.pred[k]);
        for (uint32_t k = 0; k < n.succCount; ++k) inside &= IsNode(g, n.succ[k]);
        if (!inside) continue;
        // The lists are copied because addConnection may change this node's own lists when it has
        // an arc to itself.
        const std::vector<uint32_t> preds(n.pred, n.pred + n.predCount), succs(n.succ, n.succ + n.succCount);
        for (uint32_t p : preds)
            for (uint32_t s : succs)
                if (IsState(g, s) && !Contains(g->nodes[p].succ, g->nodes[p].succCount, s)) addConnection(g, p, s, 3);
    }
    graphDeterminize(g);
    graphMinimize(g);
    sortTopologically(g, 0);
    return 1;
}

namespace {

// One state to be made for a phone. Kind and context together identify it, and its place in the
// `made` list gives its node index later; for kind 1 the context is 0.
struct NewState {
    uint16_t unit;
    int kind;  // 0 left, 1 context-independent, 2 right
    uint32_t context;
};

// The phone a neighbour stands for: its `work` while contexts are expanded; the pause
// phone for a boundary.
uint32_t ContextPhone(const SearchGraph* g, uint32_t v, uint32_t pause) { return IsNode(g, v) ? g->nodes[v].work : pause; }

// Unlike Expand, this makes one state per distinct neighbour phone instead of one chain per pair
// of neighbours, links the kinds completely with each other, and deletes the phone nodes instead
// of keeping markers.
bool ExpandContexts(SearchGraph* g, Names3* const* names, uint32_t count, bool atStart, CompileError* error) {
    clearError(error);
    // The pause is looked up by its name here. If a model has no .pau, phone 0 is used for
    // boundaries below.
    std::vector<uint32_t> pauses(count, kNoWork);
    for (uint32_t m = 0; m < count; ++m)
        for (uint32_t p = 0; names[m] != nullptr && p < phones::phoneCount(names[m]); ++p)
            if (strcmp(NameOr(names[m], p), ".pau") == 0) pauses[m] = p;
    if (!ResolvePhones(g, names, count, pauses, true, false, error)) return false;
    for (uint32_t j = 0; j < g->nodeCount; ++j) {
        if (!(g->nodes[j].flags & NODE_PHONE)) continue;
        const uint16_t model = g->nodes[j].model;
        const Names3* nm = names[model];
        const uint32_t phone = g->nodes[j].work, P = phones::phoneCount(nm);
        const uint32_t pause = pauses[model] != kNoWork ? pauses[model] : 0;
        if (phone >= P) {
            setError(error, 14, "phnLut=%i", int(phone));
            return false;
        }
        // Copies, as the lists of node j change while the new states are linked.
        const std::vector<uint32_t> preds(g->nodes[j].pred, g->nodes[j].pred + g->nodes[j].predCount);
        // Labels are set apart because they give no context and are attached to the finished
        // states at the end.
        std::vector<uint32_t> succs, labels;
        for (uint32_t k = 0; k < g->nodes[j].succCount; ++k) {
            const uint32_t s = g->nodes[j].succ[k];
            (IsLabel(g, s) ? labels : succs).push_back(s);
        }
        bool starts = false, ends = false;
        for (uint32_t p : preds) starts |= graphSentinel(p);
        for (uint32_t s : succs) ends |= graphSentinel(s);
        const bool left = phones::hasLeft(nm, phone), ci = phones::hasCI(nm, phone), right = phones::hasRight(nm, phone);
        std::vector<NewState> made;
        auto add = [&](int kind, uint32_t context, const char* format) {
            // Equal contexts are merged but equal units are not: two different neighbours that
            // select the same unit still get a state each, which stateFor needs to tell them
            // apart.
            const uint16_t unit = kind == 1 ? static_cast<uint16_t>(nm->phones[phone].values[2])
                                            : phones::contextUnit(nm, phone, kind == 0, context);
            if (unit >= 0xFFFE) {
                setError(error, 8, format, NameOr(nm, phone), NameOr(nm, context));
                return false;
            }
            for (const NewState& s : made)
                if (s.kind == kind && s.context == context) return true;
            made.push_back({unit, kind, context});
            return true;
        };
        // A phone that can be entered and left at the boundaries, with no context-independent unit
        // to fall back on, gets states for all contexts in its lists.
        if (starts && ends && !ci) {
            for (uint32_t c = 0; left && c < uint32_t(nm->phones[phone].aLength); ++c)
                if (!add(0, c, "this phone=%s prev phone=%s")) return false;
            for (uint32_t c = 0; right && c < uint32_t(nm->phones[phone].bLength); ++c)
                if (!add(2, c, "this phone=%s next phone=%s")) return false;
        } else {
            for (uint32_t p : preds) {
                if (!left) break;
                // A boundary gives no context and thus no state; its arcs are settled further
                // down.
                if (!IsNode(g, p)) continue;
                const uint32_t c = ContextPhone(g, p, pause);
                if (c >= P) {
                    setError(error, 14, "1phnLut=%i", int(c));
                    return false;
                }
                if (!add(0, c, "this phone=%s prev phone=%s")) return false;
            }
            if (ci && !add(1, 0, "this phone=%s")) return false;
            for (uint32_t s : succs) {
                if (!right) break;
                if (!IsNode(g, s)) continue;
                const uint32_t c = ContextPhone(g, s, pause);
                if (c >= P) {
                    setError(error, 14, "2phnLut=%i", int(c));
                    return false;
                }
                if (!add(2, c, "B. this phone=%s next phone=%s")) return false;
            }
        }
        // Durations: C unit kinds share the phone's minimum and maximum.
        const GraphNode phoneNode = g->nodes[j];
        // With three kinds, 50 to 200 ms gives minima of 17 and maxima of 67, 66 and 67, as only
        // the middle rounds down, and these add up to 200. A long pause of 800 ms gives 100, 600
        // and 100.
        const int32_t C = int32_t(left) + int32_t(ci) + int32_t(right), m = phoneNode.minDur, M = phoneNode.maxDur;
        const bool pauseLike = NameOr(nm, phone)[0] == '.' && C == 3 && M > 300;
        std::vector<uint32_t> byKind[3];
        for (const NewState& s : made) {
            // Searching from the current node count finds nothing to share, so each entry of
            // `made` gets a new node, in order.
            const uint32_t i = g->nodeCount;
            findOrAddNode(g, s.unit, model, i);
            GraphNode& n = g->nodes[i];
            const int32_t c = C ? C : 1;
            int32_t lo = pauseLike ? (m + 2) / 3 : (m + c - 1) / c;
            int32_t hi = pauseLike ? (s.kind == 1 ? M - 200 : 100) : (s.kind == 1 ? M / c : (M + c - 1) / c);
            if (lo < 5) lo = 5;
            n.minDur = static_cast<int16_t>(lo);
            n.maxDur = static_cast<int16_t>(hi);
            n.garbage = phoneNode.garbage;
            n.prior = phoneNode.prior;
            n.durW = phoneNode.durW;
            // Later phones read this word when the state is their neighbour.
            n.work = phone;
            byKind[s.kind].push_back(i);
        }
        // Reached, for example, by a phone with left contexts only whose predecessors are all
        // boundaries.
        if (made.empty()) {
            setError(error, 8, "no nodes created");
            return false;
        }
        // Relies on the new states being the last made.size() nodes, in the order of `made`, so it
        // may only be used before node j is deleted. With 50 nodes and 3 states, entry 1 is node
        // 48.
        auto stateFor = [&](int kind, uint32_t context) {
            for (size_t k = 0; k < made.size(); ++k)
                if (made[k].kind == kind && made[k].context == context) return g->nodeCount - uint32_t(made.size()) + uint32_t(k);
            return kNoWork;
        };
        // A boundary has no context: it meets the context-independent state, or every
        // state of its side when the phone has none.
        std::set<uint32_t> firsts, lasts;
        for (uint32_t p : preds) {
            std::vector<uint32_t> to;
            // A real neighbour meets only the state made for its own phone; any other arrangement
            // would join a state to the wrong context.
            if (IsNode(g, p) && left) to.push_back(stateFor(0, ContextPhone(g, p, pause)));
            else if (ci) to = byKind[1];
            else to = !byKind[0].empty() ? byKind[0] : byKind[2];
            for (uint32_t f : to) addConnection(g, p, f, 3), firsts.insert(f);
        }
        for (uint32_t s : succs) {
            std::vector<uint32_t> from;
            if (IsNode(g, s) && right) from.push_back(stateFor(2, ContextPhone(g, s, pause)));
            else if (ci) from = byKind[1];
            else from = !byKind[2].empty() ? byKind[2] : byKind[0];
            for (uint32_t l : from) addConnection(g, l, s, 3), lasts.insert(l);
        }
        for (int from = 0; from < 2; ++from)
            for (int to = from + 1; to < 3; ++to) {
                // Left states lead straight to right states only when there is no middle state;
                // otherwise the path has to go through it.
                if (to == 2 && from == 0 && !byKind[1].empty()) continue;
                for (uint32_t x : byKind[from])
                    for (uint32_t y : byKind[to]) addConnection(g, x, y, 3);
            }
        for (uint32_t w : labels)
            for (uint32_t x : atStart ? firsts : lasts) addConnection(g, x, w, 1);
        // The arcs go first, so that no neighbour is left pointing at the deleted index.
        if (removeAllConnections(g, j) != 0 || deleteNode(g, j) != 0) {
            setError(error, 14, "internal error in removeAllConnections()");
            return false;
        }
        // For j = 0 the unsigned value wraps round, and the increment in the loop head brings it
        // back to 0.
        --j;  // the next node moved into j
    }
    FinishExpansion(g);
    return true;
}

}  // namespace

void expandContextsInPlace(SearchGraph* g, Names3* const* names, uint32_t count, int wordLabelAtStart,
                           CompileError* error) {
    // After success no phone nodes are left, so the graph holds states and labels only.
    RunExpansion(g, names, error, [&] { return ExpandContexts(g, names, count, wordLabelAtStart != 0, error); });
}
