// Hand-laid search networks for tests, seeds and demos: a two-word phrase ("hello world",
// one state per phone) beside a garbage state, with entry thresholds, and variants with
// duration weights, state floors, phrase slots, no thresholds or no garbage loop. The
// same network is laid directly in every stored form (C10 to C14) and written as a
// search file through the session.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "nn/names.h"
#include "search/search_net.h"
#include "support/ps_support.h"

namespace searchwriter {

struct Options {
    bool thresholds = true;
    bool durWeights = false;
    bool floors = false;
    bool phraseSlots = false;      // netFlags bit 1 and arcStart bit 30 on every state
    bool minDuration = false;      // netFlags bit 3 (version 14 only)
    bool entryPrior = false;       // netFlags bit 0: acoustic score before the predecessor choice
    uint16_t durWeight = 100;      // the phrase's final state, with durWeights
    bool garbageLoop = true;       // state 0 loops on itself (bufferedCount 1)
    int32_t checksum = NET_NO_CHECKSUM;
    uint16_t extraWords = 0;       // more words after the garbage word, mapped to word 0
    int16_t phraseThreshold = -320;
    int16_t garbageThreshold = -640;
};

// Phone-state layout: states 4..1 are hh eh w er (the chain runs downward), state 0 the
// garbage state. Output ids: garbage 0, phones 1..4, then the three fixed scores.
constexpr uint32_t kStates = 5;
constexpr uint16_t kOutputs = 8;
inline const char* const kWords[] = {"hello", "world", "_garbage_"};
inline const char* const kPhones[] = {"hh", "eh", "w", "er", "gb"};

template <class T>
T* Dup(const std::vector<T>& v) {
    return DBDup(v.data(), static_cast<int64_t>(v.size()));
}

// The arcs of a network laid state by state: each state's predecessors (or the implicit
// chain neighbour), then its successor entries.
struct StateArcs {
    std::vector<uint32_t> arcs, arcStart;
    std::vector<uint16_t> preds, succs;
    void State(const std::vector<uint32_t>& p, bool implicitPred, const std::vector<uint32_t>& s) {
        arcStart.push_back(static_cast<uint32_t>(arcs.size()));
        preds.push_back(implicitPred ? NET_NO_ENTRIES : static_cast<uint16_t>(p.size()));
        succs.push_back(static_cast<uint16_t>(s.size()));
        arcs.insert(arcs.end(), p.begin(), p.end());
        arcs.insert(arcs.end(), s.begin(), s.end());
    }
    template <class N>
    void Into(N* n) const {
        n->arcCount = static_cast<uint32_t>(arcs.size());
        n->arcs = Dup(arcs);
        n->arcStart = Dup(arcStart);
        n->stateSuccCount = Dup(succs);
        n->statePredCount = Dup(preds);
    }
};

// The network's name pool: the names one after another, each with its offset.
template <class N>
void SetNames(N* n, const std::vector<std::string>& names) {
    n->nameCount = static_cast<uint16_t>(names.size());
    std::vector<int32_t> offsets;
    std::string pool;
    for (const std::string& name : names) {
        offsets.push_back(static_cast<int32_t>(pool.size()));
        pool.append(name).push_back('\0');
    }
    n->nameOffsets = Dup(offsets);
    n->poolLen = static_cast<uint32_t>(pool.size());
    n->names = DBDup(pool.data(), static_cast<int64_t>(pool.size()));
}

// The network in form N (SearchNetwork for C13 and C14, SearchNetC12, SearchNetC11,
// SearchNetC10), on DBMalloc.
template <class N>
N* Lay(const Options& o = {}) {
    auto* n = static_cast<N*>(DBCalloc(sizeof(N)));
    std::vector<std::string> names(std::begin(kWords), std::end(kWords));
    for (uint16_t i = 0; i < o.extraWords; ++i) names.push_back("nota#hello" + std::to_string(i));
    const uint32_t wordCount = static_cast<uint32_t>(names.size());
    for (const char* p : kPhones) names.push_back(p);
    auto word = [&](uint32_t w) { return kStates + w; };
    auto phoneEnd = [&](uint32_t p) { return kStates + wordCount + p; };

    StateArcs arcs;
    auto state = [&](std::vector<uint32_t> p, bool implicitPred, std::vector<uint32_t> s) { arcs.State(p, implicitPred, s); };
    if (o.garbageLoop) state({0}, false, {word(2), phoneEnd(4), 0});
    else state({}, false, {word(2), phoneEnd(4)});
    state({}, true, {word(1), phoneEnd(3)});     // er: ends "world"
    state({}, true, {phoneEnd(2), 1});           // w
    state({}, true, {word(0), phoneEnd(1), 2});  // eh: ends "hello"
    state({}, false, {phoneEnd(0), 3});          // hh: the phrase's entry
    if (o.phraseSlots)
        for (uint32_t& a : arcs.arcStart) a |= NET_SV_STATE;

    n->descCount = 5;
    n->descriptors = static_cast<SearchDescriptor*>(DBCalloc(sizeof(SearchDescriptor) * 5));
    for (uint16_t d = 0; d < 5; ++d) n->descriptors[d] = {2, 30, d, static_cast<int16_t>(-d)};
    n->stateDesc = Dup(std::vector<uint16_t>{0, 4, 3, 2, 1});
    n->stateCount = kStates;
    n->bufferedCount = o.garbageLoop ? 1 : 0;
    arcs.Into(n);
    SetNames(n, names);
    n->wordCount = static_cast<uint16_t>(wordCount);
    n->outputCount = kOutputs;
    n->modelCount = 1;
    n->modelOutputStart = Dup(std::vector<uint16_t>{0});
    n->modelChecksum = Dup(std::vector<int32_t>{o.checksum});
    n->framePeriod = 10.0f;
    n->entryCount = 2;
    n->entryStates = Dup(std::vector<uint32_t>{4, 0});
    n->finalCount = 2;
    n->finalStates = Dup(std::vector<uint32_t>{1, 0});
    if (o.thresholds) {
        n->thresholdCount = 2;
        n->entryThresholds = Dup(std::vector<int16_t>{o.phraseThreshold, o.garbageThreshold});
    }
    if constexpr (requires { n->durWeights; }) {
        if (o.durWeights) {
            n->durWeightCount = 2;
            n->durWeights = Dup(std::vector<uint16_t>{o.durWeight, 0});
        }
    }
    if constexpr (requires { n->netFlags; }) {
        n->netFlags = static_cast<uint16_t>((o.phraseSlots ? NET_FLAG_SV : 0) | (o.minDuration ? NET_FLAG_MIN_DURATION : 0) |
                                            (o.entryPrior ? NET_FLAG_ENTRY_PRIOR : 0));
        if (o.floors) {
            n->floorCount = kStates;
            n->stateFloors = Dup(std::vector<int16_t>(kStates, -3000));
        }
    }
    if constexpr (requires { n->wordMap; }) {
        n->wordMapCount = n->wordCount;
        std::vector<uint16_t> map;
        for (uint16_t w = 0; w < n->wordCount; ++w) map.push_back(w < 3 ? w : 0);
        n->wordMap = Dup(map);
    }
    if constexpr (requires { n->oldData; }) {
        n->oldCount = 2;
        n->oldData = Dup(std::vector<int32_t>{7, 8});
        n->oldA = 1;
        n->oldB = 2;
        n->oldC = 3;
    }
    return n;
}

// A names object for the network's phones: main entries hh eh w er gb in the order of
// kPhones (own outputs 1..4 and 0, no context lists), each with the duration statistics
// (e, f), the garbage phone as the pause entry, and a name per output ("gb", "hh", ...).
inline Names3* LayNames(int16_t e = 3, int16_t f = 10, bool pauseIsGarbage = true) {
    auto* names = static_cast<Names3*>(DBCalloc(sizeof(Names3)));
    std::string pool;
    std::vector<int32_t> phoneAt, unitAt;
    for (const char* p : kPhones) {
        phoneAt.push_back(static_cast<int32_t>(pool.size()));
        pool.append(p).push_back('\0');
    }
    for (uint16_t o = 0; o < kOutputs; ++o) {
        unitAt.push_back(static_cast<int32_t>(pool.size()));
        pool.append(o == 0 ? "gb" : o < 5 ? kPhones[o - 1] : "fixed").append("-S:1").push_back('\0');
    }
    names->phoneCount = 5;
    names->phones = static_cast<NamesTriphone*>(DBCalloc(sizeof(NamesTriphone) * 5));
    for (int16_t i = 0; i < 5; ++i) {
        NamesTriphone& ph = names->phones[i];
        ph.values[0] = e;
        ph.values[1] = f;
        ph.values[2] = static_cast<int16_t>(i == 4 ? 0 : i + 1);
        ph.word = phoneAt[i];
    }
    names->value6 = pauseIsGarbage ? 4 : -1;
    names->nameCount = kOutputs;
    names->nameOffsets = Dup(unitAt);
    names->textLength = static_cast<int32_t>(pool.size());
    names->text = reinterpret_cast<uint8_t*>(DBDup(pool.data(), static_cast<int64_t>(pool.size())));
    return names;
}

// The network laid in the form of "usearch/searchfC<version>" (10 to 14).
inline void* LayVersion(int version, const Options& o = {}) {
    switch (version) {
        case 10: return Lay<SearchNetC10>(o);
        case 11: return Lay<SearchNetC11>(o);
        case 12: return Lay<SearchNetC12>(o);
        default: return Lay<SearchNetwork>(o);
    }
}

inline std::string TypeName(int version) { return "usearch/searchfC" + std::to_string(version); }

// An object of the given version's type holding `record` (taken over).
inline zqvObject* MakeObject(zqvSession* s, int version, void* record) {
    zqvTypeSchema* type = nullptr;
    if (Cntr_FindType(s, TypeName(version).c_str(), &type) != CNTR_OK) return nullptr;
    return Cntr_ObjectNew(s, type, record);
}

// Writes one search object of the given version to path; false when it cannot.
inline bool WriteSearchFile(zqvSession* s, const std::string& path, int version, void* record) {
    zqvObject* object = MakeObject(s, version, record);
    if (object == nullptr) return false;
    zqvObjList node = {object, nullptr};
    bool ok = zqvObjWrite(s, &node, path.c_str()) == 0;
    Cntr_ObjectFree(s, object);
    return ok;
}

}  // namespace searchwriter
