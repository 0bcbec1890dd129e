// The phrase-spot decision as the audio driver calls it, after every frame step of a
// scripted score stream: the delay, the repeat lockout and forcing; and the fixed-point
// helpers of the duration score.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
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
    std::vector<uint16_t> starts, ends, phoneEnds, stateIds;
    int32_t score, adjusted;
    double confidence;
};

struct Drive {
    int flagsAtEnd = 0;
    std::vector<int32_t>* limits = nullptr;
    bool states = false;          // ask for the state list too
    bool resetOnReport = false;   // as the audio pipe does after a spotted phrase
    std::function<void(VitDecoder*, size_t)> beforeStep;    // after the scores of frame i
    std::function<void(VitDecoder*, size_t)> beforeDecide;  // after the step of frame i
};

// Drives the decoder as the audio pipe does: scores, step, decision, every frame.
std::vector<Report> Spot(VitDecoder* v, const std::vector<int>& frames, const Drive& drive = {}) {
    std::vector<Report> reports;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (int o = 0; o < v->net->outputCount; ++o) v->scores[o] = kMiss;
        v->scores[0] = v->scores[v->net->outputCount - 3] = kReference;
        if (frames[i] != 0) v->scores[frames[i]] = kMatch;
        if (drive.beforeStep) drive.beforeStep(v, i);
        Vit_Step(v);
        if (drive.beforeDecide) drive.beforeDecide(v, i);
        int32_t limit = 0x7FFFFFFF;
        AlignmentList *w = nullptr, *p = nullptr, *st = nullptr;
        int flags = i + 1 == frames.size() ? drive.flagsAtEnd : 0;
        if (Vit_SpotDecide(v, &limit, flags, &w, &p, drive.states ? &st : nullptr)) {
            Report r{v->frameBase + v->frame, {}, {}, {}, {}, {}, w->score, w->adjustedScore, w->confidence};
            for (uint32_t s = 0; s < w->count; ++s) {
                r.words.push_back(w->text[s]);
                r.starts.push_back(w->startFrame[s]);
                r.ends.push_back(w->endFrame[s]);
            }
            if (p != nullptr)
                for (uint32_t s = 0; s < p->count; ++s) r.phoneEnds.push_back(p->endFrame[s]);
            if (st != nullptr)
                for (uint32_t s = 0; s < st->count; ++s) r.stateIds.push_back(st->stateIndex[s]);
            reports.push_back(r);
            if (drive.resetOnReport) Vit_Reset(v, 0);
        }
        if (drive.limits) drive.limits->push_back(limit);
        AlignmentList_Free(w);
        AlignmentList_Free(p);
        AlignmentList_Free(st);
    }
    return reports;
}

// The frame after the last one in which the best final score rose above zero or higher.
uint32_t LastImprovement(const std::vector<int32_t>& limits) {
    uint32_t last = 0;
    for (size_t i = 1; i < limits.size(); ++i)
        if (limits[i] > 0 && limits[i] > limits[i - 1]) last = static_cast<uint32_t>(i + 1);
    return last;
}

// Per-phone frame counts of hh eh w er, between garbage.
std::vector<int> PhraseOf(int before, const std::vector<int>& perPhone, int after) {
    std::vector<int> f(before, 0);
    for (int phone = 1; phone <= 4; ++phone) f.insert(f.end(), perPhone[phone - 1], phone);
    f.insert(f.end(), after, 0);
    return f;
}

VitDecoder* Create(SearchNetwork* net, uint16_t delay, Names3** names = nullptr) {
    return initFastSearch(net, names, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f, VIT_LEVEL_PHONES, delay);
}

TEST(PhraseSpotDecision, ReportsTheDelayAfterTheLastImprovement) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get(), 100));
    ASSERT_EQ(v->delay, 10);
    std::vector<int32_t> limits;
    Drive drive;
    drive.limits = &limits;
    auto reports = Spot(v.get(), Phrase(30, 10, 40), drive);
    ASSERT_EQ(reports.size(), 1u);
    const uint32_t lastImprovement = LastImprovement(limits);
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
    Drive drive;
    drive.limits = &limits;
    auto reports = Spot(v.get(), frames, drive);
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
        Drive drive;
        drive.flagsAtEnd = VIT_DECIDE_FORCE;
        auto reports = Spot(v.get(), Phrase(30, 10, 2), drive);
        ASSERT_EQ(reports.size(), 1u) << delay;
        EXPECT_EQ(reports[0].frame, 72u) << delay;
        EXPECT_EQ(reports[0].ends, (std::vector<uint16_t>{50, 70})) << delay;
    }
}

// As soon as possible: the phrase goes out one frame after its last improvement, unless a
// token off its path still comes close (by the look-ahead), which holds it back a frame.
TEST(PhraseSpotDecision, AsSoonAsPossibleWaitsWhileACompetitorIsClose) {
    NetPtr net(sw::Lay<SearchNetwork>());
    struct Case {
        int16_t competitor;  // garbage state's score at the deciding frame, 0 for none
        uint32_t delayFrames;
    };
    for (const Case& c : {Case{0, 1}, Case{900, 2}}) {
        DecoderPtr v(Create(net.get(), VIT_DELAY_ASAP));
        std::vector<int32_t> limits;
        Drive drive;
        drive.limits = &limits;
        drive.states = true;
        drive.resetOnReport = true;
        const std::vector<int> frames = Phrase(30, 10, 40);
        // A garbage token that comes close at the deciding frame and falls away after it.
        if (c.competitor != 0) {
            drive.beforeDecide = [&](VitDecoder* d, size_t i) {
                if (i + 1 == 71) d->score[0] = c.competitor;
            };
            drive.beforeStep = [&](VitDecoder* d, size_t i) {
                if (i + 1 == 72) d->scores[0] = kMiss;
            };
        }
        auto reports = Spot(v.get(), frames, drive);
        ASSERT_EQ(reports.size(), 1u) << c.competitor;
        const uint32_t last = LastImprovement(std::vector<int32_t>(limits.begin(), limits.begin() + 70));
        EXPECT_EQ(last, 70u);
        EXPECT_EQ(reports[0].frame, last + c.delayFrames) << c.competitor;
        EXPECT_EQ(reports[0].ends, (std::vector<uint16_t>{50, 70}));
        // The state list carries the phrase's states (state indices in this mode).
        EXPECT_EQ(reports[0].stateIds, (std::vector<uint16_t>{4, 3, 2, 1}));
    }
}

// The duration check rejects a phrase whose phones are implausibly short beside the
// others; evenly spoken phones pass with their score.
TEST(PhraseSpotDecision, DurationCheckRejectsImplausiblePhoneDurations) {
    Names3* names = sw::LayNames();
    Names3* slot[1] = {names};
    sw::Options o;
    o.durWeights = true;
    o.durWeight = 1000;
    o.checksum = static_cast<int32_t>(NamesChecksum(names));
    NetPtr net(sw::Lay<SearchNetwork>(o));
    struct Case {
        std::vector<int> perPhone;
        bool reported;
    };
    const Case cases[] = {{{10, 10, 10, 10}, true}, {{3, 3, 3, 28}, false}, {{2, 2, 18, 18}, false}};
    for (const Case& c : cases) {
        DecoderPtr v(Create(net.get(), 100, slot));
        ASSERT_NE(v, nullptr);
        auto reports = Spot(v.get(), PhraseOf(30, c.perPhone, 30));
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.perPhone[0];
        if (!c.reported) continue;
        EXPECT_EQ(reports[0].words, (std::vector<std::string>{"hello", "world"}));
        EXPECT_EQ(reports[0].adjusted, reports[0].score);  // even durations cost nothing
    }
    // A caller that accepts negative candidates gets the rejected phrase with its
    // lowered score when it forces the decision.
    DecoderPtr v(Create(net.get(), 100, slot));
    Drive drive;
    drive.flagsAtEnd = VIT_DECIDE_FORCE | VIT_DECIDE_ACCEPT_NEGATIVE;
    auto reports = Spot(v.get(), PhraseOf(30, {3, 3, 3, 28}, 2), drive);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LT(reports[0].adjusted, 0);
    EXPECT_GT(reports[0].score, 0);
    namesFree(names);
}

// Phrase slots: each final state counts down on its own; when several are ready the most
// confident (highest average posterior of its path) is reported and the others dropped.
TEST(PhraseSpotDecision, PhraseSlotsReportTheMostConfidentFinalState) {
    sw::Options o;
    o.phraseSlots = true;
    o.entryPrior = true;          // scores are absolute: the thresholds carry the reference
    o.phraseThreshold = 700;
    o.garbageThreshold = 200;     // the garbage word stays a weak candidate throughout
    NetPtr net(sw::Lay<SearchNetwork>(o));
    DecoderPtr v(Create(net.get(), 100));
    ASSERT_NE(v->mode & VIT_MODE_SLOTS, 0);
    std::vector<int32_t> limits;
    Drive drive;
    drive.limits = &limits;
    auto reports = Spot(v.get(), Phrase(30, 10, 30), drive);
    ASSERT_GE(reports.size(), 3u);
    size_t phrase = reports.size();
    for (size_t i = 0; i < reports.size(); ++i)
        if (reports[i].words.back() == "world") phrase = i;
    ASSERT_LT(phrase, reports.size());
    EXPECT_EQ(reports[phrase].frame, LastImprovement(limits) + 10);
    EXPECT_EQ(reports[phrase].words, (std::vector<std::string>{"hello", "world"}));
    EXPECT_NEAR(reports[phrase].confidence, 1.0, 1e-9);  // every phone frame matched
    // The garbage slot that became ready while the phrase was counting lost to it: no
    // garbage report falls between the phrase's start and its report.
    ASSERT_GT(phrase, 0u);
    EXPECT_LE(reports[phrase - 1].frame, 30u + 11);
    EXPECT_EQ(reports[phrase - 1].words.back(), "_garbage_");
    EXPECT_NEAR(reports[phrase - 1].confidence, exp(-1.0), 1e-9);
    EXPECT_GT(reports[phrase + 1].frame, reports[phrase].frame);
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
