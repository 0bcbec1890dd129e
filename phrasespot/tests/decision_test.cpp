// The phrase-spot decision as the audio driver calls it, after every frame step of a
// scripted score stream: the delay, the repeat lockout and forcing; and the fixed-point
// helpers of the duration score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/vit_decide.h"
#include "tools/search_writer.h"

namespace {

namespace sw = searchwriter;

struct NetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
struct DecoderDeleter {
    void operator()(VitDecoder* v) const { Vit_Free(v); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;
using DecoderPtr = std::unique_ptr<VitDecoder, DecoderDeleter>;

constexpr int16_t kReference = -1024, kMatch = 0, kMiss = -8192;

// Output spoken in each frame: 0 garbage, 1..4 the phones hh eh w er.
std::vector<int> Phrase(int before, int perPhone, int after) {
    std::vector<int> f(before, 0);
    for (int phone = 1; phone <= 4; ++phone) f.insert(f.end(), perPhone, phone);
    f.insert(f.end(), after, 0);
    return f;
}

struct Report {
    uint32_t frame;  // absolute frame after the step that reported
    std::vector<std::string> words;
    std::vector<uint16_t> starts, ends, phoneEnds;
    int32_t score, adjusted;
    double confidence;
};

// Drives the decoder as the audio pipe does: scores, step, decision, every frame.
std::vector<Report> Spot(VitDecoder* v, const std::vector<int>& frames, int flagsAtEnd = 0,
                         std::vector<int32_t>* limits = nullptr) {
    std::vector<Report> reports;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (int o = 0; o < v->net->outputCount; ++o) v->scores[o] = kMiss;
        v->scores[0] = v->scores[v->net->outputCount - 3] = kReference;
        if (frames[i] != 0) v->scores[frames[i]] = kMatch;
        Vit_Step(v);
        int32_t limit = 0x7FFFFFFF;
        AlignmentList *w = nullptr, *p = nullptr;
        int flags = i + 1 == frames.size() ? flagsAtEnd : 0;
        if (Vit_SpotDecide(v, &limit, flags, &w, &p, nullptr)) {
            Report r{v->frameBase + v->frame, {}, {}, {}, {}, w->score, w->adjustedScore, w->confidence};
            for (uint32_t s = 0; s < w->count; ++s) {
                r.words.push_back(w->text[s]);
                r.starts.push_back(w->startFrame[s]);
                r.ends.push_back(w->endFrame[s]);
            }
            if (p != nullptr)
                for (uint32_t s = 0; s < p->count; ++s) r.phoneEnds.push_back(p->endFrame[s]);
            reports.push_back(r);
        }
        if (limits) limits->push_back(limit);
        AlignmentList_Free(w);
        AlignmentList_Free(p);
    }
    return reports;
}

VitDecoder* Create(SearchNetwork* net, uint16_t delay, Names3** names = nullptr) {
    return initFastSearch(net, names, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f, VIT_LEVEL_PHONES, delay);
}

TEST(PhraseSpotDecision, ReportsTheDelayAfterTheLastImprovement) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get(), 100));
    ASSERT_EQ(v->delay, 10);
    std::vector<int32_t> limits;
    auto reports = Spot(v.get(), Phrase(30, 10, 40), 0, &limits);
    ASSERT_EQ(reports.size(), 1u);
    uint32_t lastImprovement = 0;
    for (size_t i = 1; i < limits.size(); ++i)
        if (limits[i] > 0 && limits[i] > limits[i - 1]) lastImprovement = static_cast<uint32_t>(i + 1);
    EXPECT_EQ(lastImprovement, 70u);
    EXPECT_EQ(reports[0].frame, lastImprovement + 10);
    EXPECT_EQ(reports[0].words, (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(reports[0].starts, (std::vector<uint16_t>{30, 50}));
    EXPECT_EQ(reports[0].ends, (std::vector<uint16_t>{50, 70}));
    EXPECT_EQ(reports[0].phoneEnds, (std::vector<uint16_t>{40, 50, 60, 70}));
    EXPECT_GT(reports[0].score, 0);
    EXPECT_EQ(reports[0].adjusted, reports[0].score);  // no duration weights: no check
}

TEST(PhraseSpotDecision, NoDelayReportsAtOnceAndLocksOutRepeats) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get(), 0xFFFF));
    ASSERT_EQ(v->delay, VIT_NO_DELAY);
    std::vector<int32_t> limits;
    std::vector<int> frames = Phrase(30, 10, 50);
    std::vector<int> again = Phrase(0, 10, 10);
    frames.insert(frames.end(), again.begin(), again.end());
    auto reports = Spot(v.get(), frames, 0, &limits);
    uint32_t firstPositive = 0;
    for (size_t i = 0; i < limits.size() && firstPositive == 0; ++i)
        if (limits[i] > 0) firstPositive = static_cast<uint32_t>(i + 1);
    // The first detection is reported in its own frame; the improvements that follow
    // within 300 ms are refused and push the lockout on; the phrase said again later is
    // reported once more.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].frame, firstPositive);
    EXPECT_GT(reports[1].frame, reports[0].frame + 30);
    EXPECT_EQ(reports[1].words, (std::vector<std::string>{"hello", "world"}));
}

TEST(PhraseSpotDecision, ForcingReportsThePendingCandidateAtOnce) {
    NetPtr net(sw::Lay<SearchNetwork>());
    for (uint16_t delay : {uint16_t{100}}) {
        DecoderPtr v(Create(net.get(), delay));
        auto reports = Spot(v.get(), Phrase(30, 10, 2), VIT_DECIDE_FORCE);
        ASSERT_EQ(reports.size(), 1u) << delay;
        EXPECT_EQ(reports[0].frame, 72u) << delay;
        EXPECT_EQ(reports[0].ends, (std::vector<uint16_t>{50, 70})) << delay;
    }
}

TEST(PhraseSpotDecision, FixedPointHelpers) {
    EXPECT_EQ(Fix_Sqrt(100), 640u);
    EXPECT_EQ(Fix_Sqrt(0), 0u);  // returns rather than swinging for ever
    EXPECT_EQ(Fix_Log(128), 1241);
    EXPECT_EQ(Fix_Log(256), 1419);
    AlignmentList* l = AlignmentList_Create(2, false);
    EXPECT_EQ(Dur_Score(l, nullptr, 33), -8191);
    AlignmentList_Free(l);
}

}  // namespace
