// Utterance results of the best-path decoder without thresholds and of the N-best
// decoder, driven as the result call drives them: a scripted utterance stepped frame by
// frame, then the best path read out, again and again for further results.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "search/nb_decoder.h"
#include "search/vit_result.h"
#include "tools/search_writer.h"

namespace {

namespace sw = searchwriter;

struct NetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
struct VitDeleter {
    void operator()(VitDecoder* v) const { Vit_Free(v); }
};
struct NbDeleter {
    void operator()(NbDecoder* d) const { Nb_Free(d); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;
using VitPtr = std::unique_ptr<VitDecoder, VitDeleter>;
using NbPtr = std::unique_ptr<NbDecoder, NbDeleter>;

// Network outputs (1/1024 units): the garbage unit and the fixed garbage score at the
// reference, the spoken phone at `match`, every other phone far below.
constexpr int16_t kReference = -1024, kMatch = 0, kMiss = -8192;

struct Frame {
    int spoken;  // 0 garbage, 1..4 the phones hh eh w er
    int16_t match;
};

// frames per phone hh eh w er, each matched as given, then garbage.
std::vector<Frame> Utterance(int perPhone, std::vector<int16_t> match = {kMatch, kMatch, kMatch, kMatch},
                             int garbageAfter = 0) {
    std::vector<Frame> f;
    for (int p = 1; p <= 4; ++p) f.insert(f.end(), perPhone, Frame{p, match[p - 1]});
    f.insert(f.end(), garbageAfter, Frame{0, kReference});
    return f;
}

template <class D, class Step>
void Feed(D* d, const std::vector<Frame>& frames, Step step) {
    for (const Frame& f : frames) {
        for (int o = 0; o < d->net->outputCount; ++o) d->scores[o] = kMiss;
        d->scores[0] = d->scores[d->net->outputCount - 3] = kReference;
        if (f.spoken != 0) d->scores[f.spoken] = f.match;
        step(d);
    }
}

struct Result {
    int count = 0;
    int32_t score = 0, confidence = 0;
    std::vector<std::string> words, phones;
    std::vector<uint16_t> starts, ends, phoneEnds;
    std::vector<int32_t> segmentScores, phoneScores;
};

template <class Fn>
Result Read(Fn resultFn, int32_t limit, int garbage) {
    Result r;
    AlignmentList *w = nullptr, *p = nullptr;
    r.score = limit;
    r.count = resultFn(&w, &p, &r.score, &r.confidence, garbage);
    if (r.count == 0) {
        EXPECT_EQ(w, nullptr);
        return r;
    }
    for (uint32_t i = 0; i < w->count; ++i) {
        r.words.push_back(w->text[i]);
        r.starts.push_back(w->startFrame[i]);
        r.ends.push_back(w->endFrame[i]);
        r.segmentScores.push_back(w->segmentScore[i]);
    }
    for (uint32_t i = 0; p != nullptr && i < p->count; ++i) {
        r.phones.push_back(p->text[i]);
        r.phoneEnds.push_back(p->endFrame[i]);
        r.phoneScores.push_back(p->segmentScore[i]);
    }
    AlignmentList_Free(w);
    AlignmentList_Free(p);
    return r;
}

Result ReadVit(VitDecoder* v, int32_t limit = 0, int garbage = VIT_GARBAGE_NONE) {
    return Read([&](AlignmentList** w, AlignmentList** p, int32_t* s, int32_t* c,
                    int g) { return Vit_Result(v, w, p, nullptr, s, c, g); },
                limit, garbage);
}

Result ReadNb(NbDecoder* d, int32_t limit = 0, int garbage = VIT_GARBAGE_NONE) {
    return Read([&](AlignmentList** w, AlignmentList** p, int32_t* s, int32_t* c,
                    int g) { return Nb_Result(d, w, p, nullptr, s, c, g); },
                limit, garbage);
}

NetPtr Utterances() {
    sw::Options o;
    o.thresholds = false;
    return NetPtr(sw::Lay<SearchNetwork>(o));
}

VitDecoder* CreateVit(SearchNetwork* net) {
    return initFastSearch(net, nullptr, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f, VIT_LEVEL_PHONES, 0xFFFF);
}

// The path "hello world" spoken 10 frames a phone costs only its descriptors' costs on
// leaving hh, eh and w (-1, -2, -3); the garbage path pays the reference, -32 a frame.
TEST(UtteranceResult, ReadsTheBestPathsInTurnWithAbsoluteScores) {
    NetPtr net = Utterances();
    VitPtr v(CreateVit(net.get()));
    Feed(v.get(), Utterance(10), Vit_Step);
    Result best = ReadVit(v.get());
    ASSERT_EQ(best.count, 2);
    EXPECT_EQ(best.words, (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(best.starts, (std::vector<uint16_t>{0, 20}));
    EXPECT_EQ(best.ends, (std::vector<uint16_t>{20, 40}));
    EXPECT_EQ(best.phoneEnds, (std::vector<uint16_t>{10, 20, 30, 40}));
    EXPECT_EQ(best.phones, (std::vector<std::string>{"hh", "eh", "w", "er"}));
    EXPECT_EQ(best.score, -6);
    EXPECT_EQ(best.segmentScores, (std::vector<int32_t>{-1, -5}));
    EXPECT_EQ(best.confidence, -32 * 40 * 4096 / -6);
    // Marked, the winner makes way for the second-best final state, then for nothing.
    Result second = ReadVit(v.get());
    ASSERT_EQ(second.count, 1);
    EXPECT_EQ(second.words, (std::vector<std::string>{"_garbage_"}));
    EXPECT_EQ(second.score, -32 * 40);
    EXPECT_EQ(ReadVit(v.get()).count, 0);
    // An absolute limit below the phrase finds the garbage path without marking it.
    VitPtr fresh(CreateVit(net.get()));
    Feed(fresh.get(), Utterance(10), Vit_Step);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadVit(fresh.get(), -7).words, (std::vector<std::string>{"_garbage_"}));
    EXPECT_EQ(ReadVit(fresh.get(), 1).words, (std::vector<std::string>{"hello", "world"}));
}

// A word that scores below the garbage output over its own frames is relabelled as
// garbage; in ratio mode every segment score becomes garbage sum x 4096 / score.
TEST(UtteranceResult, GarbageRelabelsOrRatesWeakSegments) {
    NetPtr net = Utterances();
    const std::vector<int16_t> weakHello = {-1536, -1536, kMatch, kMatch};  // -48 a frame against -32
    VitPtr v(CreateVit(net.get()));
    Feed(v.get(), Utterance(10, weakHello), Vit_Step);
    Result relabelled = ReadVit(v.get(), 0, VIT_GARBAGE_RELABEL);
    EXPECT_EQ(relabelled.words, (std::vector<std::string>{"*garbage", "world"}));
    EXPECT_EQ(relabelled.segmentScores, (std::vector<int32_t>{-640, -5}));
    EXPECT_EQ(relabelled.phones, (std::vector<std::string>{".garbage", ".garbage", "w", "er"}));
    EXPECT_EQ(relabelled.phoneScores[0], -320);

    VitPtr r(CreateVit(net.get()));
    Feed(r.get(), Utterance(10, weakHello), Vit_Step);
    EXPECT_NEAR(Vit_GarbageRatio(r.get()), (-640.0f - 640.0f) / (-961.0f - 5.0f), 1e-6);
    Result rated = ReadVit(r.get(), 0, VIT_GARBAGE_RATIO);
    EXPECT_EQ(rated.words, (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(rated.segmentScores, (std::vector<int32_t>{-640 * 4096 / -961, -640 * 4096 / -5}));
    EXPECT_EQ(Vit_GarbageSum(r.get(), 0, 1000), -32 * 40);  // frames not yet stepped add nothing
}

// A spotting decoder keeps no per-frame garbage: the confidence is the absolute score and
// no segment is relabelled.
TEST(UtteranceResult, SpottingDecoderHasNoGarbageScoring) {
    NetPtr net(sw::Lay<SearchNetwork>());
    VitPtr v(CreateVit(net.get()));
    std::vector<Frame> frames(30, Frame{0, kReference});
    for (const Frame& f : Utterance(10)) frames.push_back(f);
    Feed(v.get(), frames, Vit_Step);
    Result r = ReadVit(v.get(), 0, VIT_GARBAGE_RELABEL);
    ASSERT_EQ(r.count, 3);  // the root segment, then the two words
    EXPECT_EQ(r.words, (std::vector<std::string>{"", "hello", "world"}));
    EXPECT_EQ(r.confidence, r.score);
    EXPECT_GT(r.score, 0);
    EXPECT_EQ(Vit_GarbageSum(v.get(), 0, 70), 0);
}

NbDecoder* CreateNb(SearchNetwork* net, uint16_t tokens, uint16_t level = VIT_LEVEL_PHONES, Names3** names = nullptr) {
    return Nb_Create(net, names, 1.0f, 1000.0f, 0.5f, 0.05f, level, tokens);
}

// With the network's names check, the N-best decoder needs the names object itself.
NetPtr CheckedUtterances(Names3* names, bool garbageLoop = true) {
    sw::Options o;
    o.thresholds = false;
    o.garbageLoop = garbageLoop;
    o.checksum = static_cast<int32_t>(NamesChecksum(names));
    return NetPtr(sw::Lay<SearchNetwork>(o));
}

// Without self-loops: the best-path decoder keeps a token that loops on its state where it
// is, while each loop of an N-best token is a new word history.
TEST(NBestDecoder, OneTokenFindsWhatTheBestPathDecoderFinds) {
    Names3* names = sw::LayNames();
    Names3* slot[1] = {names};
    NetPtr net = CheckedUtterances(names, false);
    const std::vector<std::vector<Frame>> utterances = {
        Utterance(10), Utterance(6, {kMatch, -1536, kMatch, -900}, 15), Utterance(3, {kMatch, kMatch, kMatch, kMatch}, 40)};
    for (const auto& u : utterances) {
        VitPtr v(initFastSearch(net.get(), slot, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f, VIT_LEVEL_PHONES, 0xFFFF));
        NbPtr d(CreateNb(net.get(), 1, VIT_LEVEL_PHONES, slot));
        ASSERT_NE(d, nullptr);
        Feed(v.get(), u, Vit_Step);
        Feed(d.get(), u, Nb_Step);
        for (int call = 0; call < 3; ++call) {
            Result a = ReadVit(v.get()), b = ReadNb(d.get());
            EXPECT_EQ(a.count, b.count) << u.size() << " call " << call;
            EXPECT_EQ(a.words, b.words);
            EXPECT_EQ(a.ends, b.ends);
            EXPECT_EQ(a.phoneEnds, b.phoneEnds);
            EXPECT_EQ(a.score, b.score);
            EXPECT_EQ(a.segmentScores, b.segmentScores);
        }
    }
    namesFree(names);
}

// Up to five tokens a state, each a different word history: the result calls hand them
// out best first, none twice, and no state ever holds two tokens of one history.
TEST(NBestDecoder, HandsOutDistinctWordHistoriesInScoreOrder) {
    Names3* names = sw::LayNames();
    Names3* slot[1] = {names};
    NetPtr net = CheckedUtterances(names);
    NbPtr d(CreateNb(net.get(), 5, VIT_LEVEL_PHONES, slot));
    ASSERT_NE(d, nullptr);
    const std::vector<Frame> frames = Utterance(10);
    for (const Frame& f : frames) {
        Feed(d.get(), {f}, Nb_Step);
        for (uint32_t k = 0; k < net->stateCount; ++k) {
            std::set<uint16_t> keys;
            uint32_t filled = 0;
            if (d->entry[k * 5] == 0xFFFF || d->waiting[k]) continue;
            for (uint32_t l = 0; l < 5 && d->entry[k * 5 + l] != 0xFFFF; ++l, ++filled) {
                uint32_t bp = d->store.tb->wide ? d->bp32[k * 5 + l] : d->bp16[k * 5 + l];
                keys.insert(bp < d->store.keyCapacity ? d->store.key[bp] : 0);
            }
            ASSERT_EQ(keys.size(), filled) << "state " << k << " frame " << d->frame;
        }
    }
    std::vector<Result> results;
    for (Result r = ReadNb(d.get()); r.count != 0; r = ReadNb(d.get())) results.push_back(r);
    ASSERT_GE(results.size(), 3u);
    EXPECT_LE(results.size(), 10u);  // five tokens in each of the two final states
    std::set<std::vector<std::string>> histories;
    for (size_t i = 0; i < results.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(results[i].score, results[i - 1].score) << i;
        }
        EXPECT_TRUE(histories.insert(results[i].words).second) << i;
    }
    EXPECT_EQ(results[0].words, (std::vector<std::string>{"hello", "world"}));
    namesFree(names);
}

TEST(NBestDecoder, CreationChecksNamesAndTokenCount) {
    Names3* names = sw::LayNames();
    Names3* other = sw::LayNames(4);
    Names3* right[1] = {names};
    Names3* wrong[1] = {other};
    NetPtr checked = CheckedUtterances(names);
    NetPtr unchecked = Utterances();  // 0xDEADBEEF: no exception for this decoder
    struct Case {
        SearchNetwork* net;
        Names3** names;
        uint16_t tokens;
        bool created;
    };
    const Case cases[] = {{checked.get(), right, 5, true},      {checked.get(), right, 0, true},
                          {checked.get(), right, 6, false},     {checked.get(), wrong, 1, false},
                          {checked.get(), nullptr, 1, false},   {unchecked.get(), nullptr, 1, false}};
    for (const Case& c : cases) {
        NbPtr d(CreateNb(c.net, c.tokens, VIT_LEVEL_PHONES, c.names));
        EXPECT_EQ(d != nullptr, c.created) << c.tokens;
        if (d && c.tokens == 0) {
            EXPECT_EQ(d->tokens, 1);
        }
    }
    namesFree(names);
    namesFree(other);
}

// The frame counter has no rebasing here: at 65535 the decoder stops moving. Tokens that
// entered from frame 0x8000 on still count as tokens, not as waiting states.
TEST(NBestDecoder, StopsAtTheLastFrameAndStillReadsOut) {
    Names3* names = sw::LayNames();
    Names3* slot[1] = {names};
    NetPtr net = CheckedUtterances(names);
    NbPtr d(CreateNb(net.get(), 2, 0, slot));
    std::vector<Frame> garbage(65535, Frame{0, kReference});
    Feed(d.get(), garbage, Nb_Step);
    ASSERT_EQ(d->frame, 0xFFFF);
    const size_t n = net->stateCount * 2;
    std::vector<int16_t> scores(d->score, d->score + n);
    std::vector<uint16_t> entries(d->entry, d->entry + n);
    Feed(d.get(), {Frame{1, kMatch}}, Nb_Step);
    EXPECT_EQ(d->frame, 0xFFFF);
    EXPECT_EQ(std::vector<int16_t>(d->score, d->score + n), scores);
    EXPECT_EQ(std::vector<uint16_t>(d->entry, d->entry + n), entries);
    Result r = ReadNb(d.get());
    ASSERT_GT(r.count, 1);
    EXPECT_EQ(r.words, std::vector<std::string>(r.words.size(), "_garbage_"));
    EXPECT_EQ(r.ends.back(), 0xFFFF);
    EXPECT_GT(r.ends[r.ends.size() - 2], 0x8000);  // a word that started in the upper half
    namesFree(names);
}

// Switching the back-pointer form rebuilds the store and starts afresh; the narrow form
// cannot hold the kinds a phone or state level needs.
TEST(NBestDecoder, NarrowAndWideFormsGiveTheSameResult) {
    Names3* names = sw::LayNames();
    Names3* slot[1] = {names};
    NetPtr net = CheckedUtterances(names);
    NbPtr narrow(CreateNb(net.get(), 3, 0, slot));
    ASSERT_EQ(narrow->store.tb->wide, 0);
    Feed(narrow.get(), Utterance(10), Nb_Step);
    const Result expected = ReadNb(narrow.get());
    EXPECT_EQ(Nb_Widen(narrow.get()), 1);
    EXPECT_EQ(narrow->store.tb->wide, 1);
    EXPECT_EQ(narrow->frame, 0);
    Feed(narrow.get(), Utterance(10), Nb_Step);
    const Result wide = ReadNb(narrow.get());
    EXPECT_EQ(wide.words, expected.words);
    EXPECT_EQ(wide.score, expected.score);
    EXPECT_EQ(Nb_Narrow(narrow.get()), 1);
    EXPECT_EQ(narrow->store.tb->wide, 0);
    NbPtr phones(CreateNb(net.get(), 3, VIT_LEVEL_PHONES, slot));
    EXPECT_EQ(Nb_Narrow(phones.get()), 0);
    EXPECT_EQ(phones->store.tb->wide, 1);
    namesFree(names);
}

}  // namespace
