// A second search joined onto a first under one runtime, driven through the recogniser's
// pipe as the glue drives it: the second search's model cut down to the units its network
// uses spots as the whole model does, and two phrases are spotted in one pass.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/recog.h"
#include "graph/names_pruning.h"
#include "search/phone_table.h"
#include "speaker/holders.h"
#include "speaker/search_combine.h"
#include "spot_audio.h"
#include "spotter.h"
#include "support/ps_support.h"
#include "tools/spot_search.h"

namespace {

namespace sa = spotaudio;
using spotaudio::Spotter;

// Has to follow the spotter's value: the pruned runtime is compared with a Spotter that still uses
// its own.
constexpr uint16_t kDelayMs = 100;  // the spotter's own delay

// A runtime and its acoustic network bound to the spotter's recogniser in place of its own
// search and network, as the recogniser's owner would bind them.
struct Bound {
    // Held by reference, so the Spotter must outlive this object; the tests declare it first, and
    // locals are destroyed in reverse order.
    Spotter& sp;
    zqvSearch* search = nullptr;
    CnnC* net = nullptr;
    // Takes ownership of the runtime and the network that combineSearches handed out; the
    // destructor releases both. Failures are reported with EXPECT because a constructor cannot use
    // gtest's ASSERT macros, which return from the function.
    Bound(Spotter& spotter, VitDecoder* runtime, CnnC* combined) : sp(spotter), net(combined) {
        search = static_cast<zqvSearch*>(DBCalloc(sizeof(zqvSearch)));
        for (int k = 0; k < 3; ++k) search->fixedScores[k] = sp.search->fixedScores[k];
        search->tuning = sp.search->tuning;
        search->vit = runtime;
        // The search and its runtime point at one and the same network here; no copy is made.
        search->net = runtime->net;
        // The old evaluation is freed before its pointer is overwritten, or it would leak.
        cnnEvalFree(sp.r->acoustic);
        sp.r->acoustic = cnnInit(combined);
        EXPECT_NE(sp.r->acoustic, nullptr);
        EXPECT_EQ(zqvRecogInit(sp.s, sp.r, search, 3), 1) << zqvGetLastError(sp.s);
    }
    ~Bound() {
        // The recogniser's evaluation borrows the network: it goes first.
        zqvRecogDestroy(sp.r);
        sp.r = nullptr;
        // The names are reached through the search's runtime, so they go before the search. They
        // exist only for a pruned search on its own; for a joined runtime names[0] is null.
        namesFree(search->vit->names[0]);
        zqvSearchDestroy(search);
        cnnFree(net);
    }
    // A copy would release the same runtime and network a second time.
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
};

// Unit names of the outputs a network's states are scored by.
std::set<std::string> UsedUnits(const SearchNetwork* net, const Names3* names) {
    std::set<std::string> used;
    for (uint32_t k = 0; k < net->stateCount; ++k) {
        // A state leads to its descriptor, the descriptor to an output id, and that id to a unit
        // name. Ids without a name are skipped, since a std::string cannot be built from null.
        const char* name = phones::unitName(names, net->descriptors[net->stateDesc[k]].outputId);
        if (name != nullptr) used.insert(name);
    }
    return used;
}

std::set<std::string> Units(const Names3* names) {
    std::set<std::string> units;
    for (uint32_t u = 0; u < phones::unitCount(names); ++u) units.insert(phones::unitName(names, u));
    return units;
}

struct Stream {
    const char* what;
    std::vector<std::string> chains;
};

// The order matters: the two-phrase test matches its expected results to these streams by index,
// so a stream added or moved here needs the same change there.
const std::vector<Stream>& Streams() {
    static const std::vector<Stream> streams = {
        {"the phrase", sa::Phrase()},
        {"reversed tones", {sa::kNoise, sa::kToneB, sa::kToneA, sa::kNoise}},
        {"both, one after the other",
         {sa::kNoise, sa::kToneA, sa::kToneB, sa::kNoise, sa::kToneB, sa::kToneA, sa::kNoise}},
        {"tone A alone", {sa::kNoise, sa::kToneA, sa::kNoise}},
        {"10 s of noise", {"synth 10 whitenoise vol 0.05"}},
    };
    return streams;
}

TEST(CombinedSearches, ThePrunedModelSpotsThePhraseAsTheWholeOneDoes) {
    Spotter whole, pruned;
    ASSERT_NE(whole.search, nullptr);
    ASSERT_NE(pruned.search, nullptr);
    const Names3* names = pruned.r->desc->names;
    VitDecoder* runtime = nullptr;
    CnnC* net = nullptr;
    // With no first search or first network, the result is the second search alone, its model
    // pruned.
    ASSERT_EQ(combineSearches(nullptr, pruned.search->vit, nullptr, pruned.r->desc->acousticModel, &runtime, &net,
                              kDelayMs),
              1);
    ASSERT_NE(runtime->names[0], nullptr) << "alone, the runtime checks and keeps the pruned names";
    const Names3* cut = runtime->names[0];
    EXPECT_EQ(Units(cut), UsedUnits(pruned.search->vit->net, names));
    // Spelled out as well, so that the check does not rest on UsedUnits alone.
    EXPECT_EQ(Units(cut), (std::set<std::string>{"toneA-S:1", "toneB-S:1"}));
    EXPECT_EQ(net->numOutputs, 2);
    // The search network counts three outputs more than the acoustic network has: 2 + 3 here, 5 +
    // 3 in the joined test.
    EXPECT_EQ(runtime->net->outputCount, 2 + 3);
    // The search network must carry the checksum of the pruned names, not that of the whole table.
    EXPECT_EQ(static_cast<uint32_t>(runtime->net->modelChecksum[0]), NamesChecksum(cut));
    Bound bound(pruned, runtime, net);

    for (const Stream& c : Streams()) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> audio = sa::Sox(c.chains);
        std::vector<float> wholeScores, cutScores;
        const std::vector<std::string> expected = whole.Spot(audio, 320, 2, &wholeScores);
        EXPECT_EQ(pruned.Spot(audio, 320, 2, &cutScores), expected);
        // Compared for exact equality, with no tolerance: pruning may not change a score even by
        // rounding.
        EXPECT_EQ(cutScores, wholeScores);
    }
    // Without this, the comparisons above would also hold if neither spotter ever found anything.
    EXPECT_EQ(whole.Spot(sa::Sox(sa::Phrase())), std::vector<std::string>{"qz_mobile"});
}

TEST(CombinedSearches, TwoPhrasesAreSpottedInOnePassEachWithItsOwnLabel) {
    Spotter sp;
    ASSERT_NE(sp.search, nullptr);
    Names3* names = sp.r->desc->names;
    const CnnC* model = sp.r->desc->acousticModel;
    // Joined searches may not loop, so the garbage word is one word here; its entry state
    // restarts it from its threshold every frame.
    std::unique_ptr<SearchNetwork, SearchNetDeleter> forward(spotsearch::Compile(
        "qz_mobile = qz_mobile | _garbage_ ;\nprior: $qz_mobile/qz_mobile -320;",
        {{"toneA,80,600 toneB,80,600", "qz_mobile"}, {"gb,10,2550", "_garbage_"}}, names, -640));
    // The same two tones in the opposite order, so both searches draw on the same units and only
    // the order tells the phrases apart.
    std::unique_ptr<SearchNetwork, SearchNetDeleter> backward(spotsearch::Compile(
        "qz_elibom = qz_elibom | _garbage_ ;\nprior: $qz_elibom/qz_elibom -320;",
        {{"toneB,80,600 toneA,80,600", "qz_elibom"}, {"gb,10,2550", "_garbage_"}}, names, -640));
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);
    Names3* slots[1] = {names};
    using Runtime = std::unique_ptr<VitDecoder, VitDeleter>;
    // These two stay owned by the test, while the joined runtime made from them belongs to Bound.
    Runtime first(vitFromTuning(forward.get(), slots, sp.search->tuning, 0, kDelayMs));
    Runtime second(vitFromTuning(backward.get(), slots, sp.search->tuning, 0, kDelayMs));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    VitDecoder* runtime = nullptr;
    CnnC* net = nullptr;
    ASSERT_EQ(combineSearches(first.get(), second.get(), model, model, &runtime, &net, kDelayMs), 1);
    EXPECT_EQ(runtime->names[0], nullptr) << "a joined network has no names check";
    // The first model keeps its 3 outputs and the second is cut to the 2 units its search uses,
    // giving 5.
    EXPECT_EQ(net->numOutputs, 3 + 2);
    EXPECT_EQ(runtime->net->outputCount, 3 + 2 + 3);
    EXPECT_EQ(runtime->maxBeam, second->maxBeam);
    EXPECT_EQ(runtime->overstay, second->overstay);
    Bound bound(sp, runtime, net);

    // One entry per stream, in order: a lone tone and plain noise must spot nothing.
    const std::vector<std::vector<std::string>> expected = {
        {"qz_mobile"}, {"qz_elibom"}, {"qz_mobile", "qz_elibom"}, {}, {}};
    for (size_t i = 0; i < Streams().size(); ++i) {
        SCOPED_TRACE(Streams()[i].what);
        EXPECT_EQ(sp.Spot(sa::Sox(Streams()[i].chains)), expected[i]);
    }
}

TEST(CombinedSearches, RefusalsAreLoggedAndLeaveNothingBehind) {
    Spotter sp;
    ASSERT_NE(sp.search, nullptr);
    VitDecoder* looped = sp.search->vit;  // the test search's garbage loops
    const CnnC* model = sp.r->desc->acousticModel;
    std::unique_ptr<CnnC, CnnDeleter> doubled(concatCnnC(model, model));
    // Shallow copies that share the looped runtime's pointers; they own nothing and must not be
    // released.
    VitDecoder noNet = *looped, noNames = *looped;
    noNet.net = nullptr;
    Names3* none[1] = {nullptr};
    noNames.names = none;
    struct Case {
        const char* text;
        const VitDecoder* first;
        const VitDecoder* second;
        const CnnC* firstNet;
        const CnnC* secondNet;
    };
    // Each row gets past the checks that come before the one it names. The last has every argument
    // in place and fails only because its searches loop.
    const Case cases[] = {
        {"Error: first search ROM object is NULL", &noNet, looped, model, model},
        {"Error: second search is NULL", nullptr, nullptr, nullptr, model},
        {"Error: second search ROM object is NULL", nullptr, &noNet, nullptr, model},
        {"Error: second search names object is NULL", nullptr, &noNames, nullptr, model},
        {"Error pruning network", nullptr, looped, nullptr, doubled.get()},
        {"Error pruning network", nullptr, looped, nullptr, nullptr},
        {"internal error: concatCnnC failed", looped, looped, nullptr, model},
        {"internal error: concatSearch() failed", looped, looped, model, model},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a non-null marker, never dereferenced, so the null checks below prove that a
        // refusal clears both results.
        VitDecoder* runtime = reinterpret_cast<VitDecoder*>(1);
        CnnC* net = reinterpret_cast<CnnC*>(1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(combineSearches(c.first, c.second, c.firstNet, c.secondNet, &runtime, &net, kDelayMs), 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("QuillonSpeaker: ") + c.text), std::string::npos) << log;
        EXPECT_EQ(runtime, nullptr);
        EXPECT_EQ(net, nullptr);
    }
}

}  // namespace
