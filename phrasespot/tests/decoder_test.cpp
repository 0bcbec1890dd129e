// The best-path decoder driven as the recogniser drives it: one vector of network outputs
// per frame from a scripted stream (garbage, then "hello world" phone by phone, then
// garbage), resets in the middle, an hour of frames across the 16-bit frame counter, and
// creation against names objects with their real checksum.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "android/log_capture.h"
#include "api/zqv_session.h"
#include "nn/names.h"
#include "record_generator.h"
#include "reference_model.h"
#include "search/vit_decoder.h"
#include "tools/search_writer.h"

namespace {

namespace sw = searchwriter;

struct NetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
struct DecoderDeleter {
    void operator()(VitDecoder* v) const { Vit_Free(v); }
};
struct ListDeleter {
    void operator()(AlignmentList* l) const { AlignmentList_Free(l); }
};
using NetPtr = std::unique_ptr<SearchNetwork, NetDeleter>;
using DecoderPtr = std::unique_ptr<VitDecoder, DecoderDeleter>;
using ListPtr = std::unique_ptr<AlignmentList, ListDeleter>;

// Network outputs (1/1024 units): the garbage unit and the fixed garbage score sit at the
// reference, the spoken phone above it and every other phone far below.
constexpr int16_t kReference = -1024, kMatch = 0, kMiss = -8192;

// Which output the frame speaks: 0 garbage, 1..4 the phones hh eh w er.
struct Script {
    std::vector<int> frames;
    static Script Phrase(int before, int perPhone, int after) {
        Script s;
        s.frames.insert(s.frames.end(), before, 0);
        for (int phone = 1; phone <= 4; ++phone) s.frames.insert(s.frames.end(), perPhone, phone);
        s.frames.insert(s.frames.end(), after, 0);
        return s;
    }
};

void WriteScores(VitDecoder* v, int spoken) {
    for (int o = 0; o < v->net->outputCount; ++o) v->scores[o] = kMiss;
    v->scores[0] = kReference;
    v->scores[v->net->outputCount - 3] = kReference;
    v->scores[v->net->outputCount - 2] = v->scores[v->net->outputCount - 1] = 0;
    if (spoken != 0) v->scores[spoken] = kMatch;
}

// Steps one frame per script entry; the highest final-state score seen and its frame.
int32_t StepScript(VitDecoder* v, const Script& s, size_t from, size_t to, int* bestFrame = nullptr) {
    int32_t best = VIT_NO_SCORE;
    for (size_t f = from; f < to; ++f) {
        WriteScores(v, s.frames[f]);
        Vit_Step(v);
        if (v->entry[1] <= v->frame && v->score[1] > best) {
            best = v->score[1];
            if (bestFrame) *bestFrame = static_cast<int>(v->frameBase + v->frame);
        }
    }
    return best;
}

// The word and phone alignments of the token in the phrase's final state ("er", state 1).
void Alignments(VitDecoder* v, ListPtr* words, ListPtr* phones) {
    uint16_t ids[TB_KINDS] = {1, 6, TB_NOT_WANTED, TB_NOT_WANTED};  // "world", phone end "er"
    AlignmentList* lists[TB_KINDS];
    uint32_t bp = v->tb->wide ? v->bp32[1] : v->bp16[1];
    Tb_Extract(v->tb, bp, ids, lists, 0, v->frame, nullptr, v->score[1]);
    words->reset(lists[TB_WORD]);
    phones->reset(lists[TB_PHONE]);
}

VitDecoder* Create(SearchNetwork* net, uint16_t level = VIT_LEVEL_PHONES, uint16_t delay = 100,
                   Names3** names = nullptr) {
    return initFastSearch(net, names, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f, level, delay);
}

TEST(BestPathDecoder, ScriptedPhraseAlignsWithItsSegments) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get()));
    ASSERT_NE(v, nullptr);
    const Script s = Script::Phrase(30, 10, 20);
    // Garbage alone never lifts the final state above zero.
    EXPECT_LT(StepScript(v.get(), s, 0, 30), 0);
    StepScript(v.get(), s, 30, 70);
    EXPECT_GT(v->score[1], 0);
    ListPtr words, phones;
    Alignments(v.get(), &words, &phones);
    ASSERT_EQ(words->count, 3u);
    EXPECT_EQ(std::vector<uint16_t>(words->id, words->id + 3), (std::vector<uint16_t>{TB_ROOT_LABEL, 0, 1}));
    EXPECT_EQ(std::vector<uint16_t>(words->endFrame, words->endFrame + 3), (std::vector<uint16_t>{30, 50, 70}));
    ASSERT_EQ(phones->count, 4u);
    EXPECT_EQ(std::vector<uint16_t>(phones->endFrame, phones->endFrame + 4), (std::vector<uint16_t>{40, 50, 60, 70}));
    EXPECT_EQ(std::vector<uint16_t>(phones->id, phones->id + 4), (std::vector<uint16_t>{3, 4, 5, 6}));
    // Once garbage returns the phrase token falls away.
    EXPECT_LT(StepScript(v.get(), s, 70, 90), v->score[1] + 1000);
    EXPECT_LT(v->score[1], 0);
}

TEST(BestPathDecoder, ResetInTheMiddleStartsTheSearchAfresh) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get()));
    const Script s = Script::Phrase(30, 10, 20);
    StepScript(v.get(), s, 0, 55);  // halfway through "world"
    Vit_Reset(v.get(), 0);
    EXPECT_EQ(v->frame, 0);
    // Every entry state starts waiting at its threshold's root, all on the same node.
    for (uint16_t j = 0; j < net->entryCount; ++j) {
        uint32_t e = net->entryStates[j];
        EXPECT_EQ(v->entry[e], 0);
        EXPECT_EQ(v->score[e], VIT_NO_SCORE);
        EXPECT_EQ(v->tb->wide ? v->bp32[e] : v->bp16[e], v->tb->wide ? v->bp32[0] : v->bp16[0]);
    }
    StepScript(v.get(), s, 0, 70);
    ListPtr words, phones;
    Alignments(v.get(), &words, &phones);
    EXPECT_EQ(std::vector<uint16_t>(words->endFrame, words->endFrame + 3), (std::vector<uint16_t>{30, 50, 70}));
    Vit_Reset(v.get(), 1);  // released arrays come back on the next use
    StepScript(v.get(), s, 0, 70);
    EXPECT_GT(v->score[1], 0);
}

// An hour of endless spotting: the frame counter rebases past 0xFFFE, the store stays
// small, and a phrase spoken at the end is found with the right boundaries.
TEST(BestPathDecoder, AnHourOfSpottingRebasesAndStillAligns) {
    NetPtr net(sw::Lay<SearchNetwork>());
    DecoderPtr v(Create(net.get()));
    Script garbage;
    garbage.frames.assign(1000, 0);
    uint32_t maxCapacity = 0;
    for (int block = 0; block < 360; ++block) {
        StepScript(v.get(), garbage, 0, garbage.frames.size());
        if (v->tb->capacity > maxCapacity) maxCapacity = v->tb->capacity;
    }
    EXPECT_EQ(v->frameBase + v->frame, 360000u);
    EXPECT_GE(v->frameBase, 0x7FFFu);
    EXPECT_LE(maxCapacity, 200u);
    const Script s = Script::Phrase(0, 10, 0);
    const uint32_t start = v->frameBase + v->frame;
    StepScript(v.get(), s, 0, s.frames.size());
    EXPECT_GT(v->score[1], 0);
    ListPtr words, phones;
    Alignments(v.get(), &words, &phones);
    ASSERT_EQ(words->count, 3u);
    const uint32_t base = v->frameBase;
    EXPECT_EQ(base + words->endFrame[0], start);
    EXPECT_EQ(base + words->endFrame[1], start + 20);
    EXPECT_EQ(base + phones->endFrame[0], start + 10);
}

void CountLines(int, const char* tag, const char* text, void* user) {
    if (std::string(tag) == "SDK") static_cast<std::vector<std::string>*>(user)->push_back(text);
}

TEST(BestPathDecoder, NamesChecksumDecidesCreation) {
    zqvSession* s = zqvSessionCreate();
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(s, "nn/descript3", &t), CNTR_OK);
    auto* names = static_cast<Names3*>(DBCalloc(t->recordSize));
    Generator gen(s, 5);
    ASSERT_TRUE(gen.Fill(t, names));
    const int32_t real = static_cast<int32_t>(NamesChecksum(names));
    Names3* slot[1] = {names};
    std::vector<std::string> lines;
    android_log_set_capture(CountLines, &lines);
    struct Case {
        int32_t checksum;
        bool giveNames;
        bool created;
        size_t logLines;
    };
    const Case cases[] = {
        {NET_NO_CHECKSUM, false, true, 0}, {NET_NO_CHECKSUM, true, true, 0}, {real, true, true, 0},
        {real, false, false, 2},           {real ^ 1, true, false, 2},
    };
    for (const Case& c : cases) {
        lines.clear();
        sw::Options o;
        o.checksum = c.checksum;
        NetPtr net(sw::Lay<SearchNetwork>(o));
        DecoderPtr v(Create(net.get(), 0, 100, c.giveNames ? slot : nullptr));
        EXPECT_EQ(v != nullptr, c.created) << c.checksum;
        EXPECT_EQ(lines.size(), c.logLines) << c.checksum;
        if (lines.size() == 2) {
            EXPECT_EQ(lines[1], "CRC mismatch!\n");
        }
        if (v) {
            EXPECT_EQ(v->names[0], c.checksum == NET_NO_CHECKSUM ? nullptr : names);
        }
    }
    android_log_set_capture(nullptr, nullptr);
    namesFree(names);
    zqvSessionDestroy(s);
}

TEST(BestPathDecoder, SettingsBecomeFieldsInScoreUnits) {
    NetPtr net(sw::Lay<SearchNetwork>());
    const struct { uint16_t ms, frames; } delays[] = {{100, 10}, {0xFFFF, VIT_NO_DELAY}, {65520, 6552}, {0, 0}};
    for (const auto& d : delays) {
        DecoderPtr v(Create(net.get(), 0, d.ms));
        EXPECT_EQ(v->delay, d.frames) << d.ms;
        EXPECT_EQ(v->overstay, -96);
        EXPECT_EQ(v->factor, 4096);
        EXPECT_EQ(v->maxBeam, 32000);
        EXPECT_EQ(v->absFloor, -32000);
        EXPECT_EQ(v->tb->wide, 0);
    }
    // A delay of more frames than 16 bits hold stays a plain delay, not a marker.
    NetPtr fine(sw::Lay<SearchNetwork>());
    fine->framePeriod = 0.01f;
    DecoderPtr clamped(Create(fine.get(), 0, 65000));
    EXPECT_EQ(clamped->delay, 0xFFFD);
    // As soon as possible: state-index traceback in the 32-bit form, with a look-ahead table.
    DecoderPtr asap(Create(net.get(), 0, VIT_DELAY_ASAP));
    EXPECT_EQ(asap->delay, VIT_DELAY_ASAP);
    EXPECT_EQ(asap->level & 14, 14);
    EXPECT_EQ(asap->tb->wide, 1);
    EXPECT_NE(asap->lookAhead, nullptr);
    EXPECT_EQ(Vit_SetMode(asap.get(), 2, 0, 100), 1);
    EXPECT_EQ(asap->lookAhead, nullptr);
    // Phrase slots need a network marked for them.
    EXPECT_EQ(Vit_SetMode(asap.get(), 1, 1, 0), 0);
    sw::Options slots;
    slots.phraseSlots = true;
    slots.thresholds = false;  // utterance search sums posteriors after the acoustic score
    NetPtr slotNet(sw::Lay<SearchNetwork>(slots));
    DecoderPtr sv(Create(slotNet.get()));
    EXPECT_NE(sv->mode & VIT_MODE_SLOTS, 0);
    const Script s = Script::Phrase(5, 10, 0);
    StepScript(sv.get(), s, 0, s.frames.size());
    EXPECT_GT(sv->postCount[1], 0);  // the phrase token carried its posterior sums along
    EXPECT_EQ(Vit_SetMode(sv.get(), 1, 0, 0), 1);
    EXPECT_EQ(sv->postSum, nullptr);
}

// The first names object's pause entry makes its states pause states: in spotting, a
// pause token that overstays loses its score instead of paying the overstay penalty.
TEST(BestPathDecoder, OverstayingPauseStateLosesItsToken) {
    sw::Options o;
    o.garbageLoop = false;  // the garbage state must leave or overstay
    for (bool pause : {false, true}) {
        Names3* names = sw::LayNames(3, 10, pause);
        Names3* slot[1] = {names};
        o.checksum = static_cast<int32_t>(NamesChecksum(names));
        NetPtr net(sw::Lay<SearchNetwork>(o));
        DecoderPtr v(Create(net.get(), 0, 100, slot));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->pauseOutput, pause ? 0 : -1);
        Script garbage;
        garbage.frames.assign(31, 0);
        StepScript(v.get(), garbage, 0, 30);
        const int16_t before = v->score[0];
        EXPECT_EQ(v->entry[0], 0) << pause;  // still in the state it entered at frame 0
        StepScript(v.get(), garbage, 30, 31);  // the 31st frame is one beyond the maximum
        EXPECT_EQ(v->score[0], pause ? VIT_NO_SCORE : before + v->overstay) << pause;
        namesFree(names);
    }
}

// Without thresholds every frame is normalised to its best token and the cumulative best
// restores the absolute path score.
TEST(BestPathDecoder, UtteranceSearchNormalisesEachFrame) {
    sw::Options o;
    o.thresholds = false;
    NetPtr net(sw::Lay<SearchNetwork>(o));
    DecoderPtr v(Create(net.get()));
    const Script s = Script::Phrase(0, 10, 0);
    for (size_t f = 0; f < 150; ++f) {
        WriteScores(v.get(), s.frames[f % s.frames.size()]);
        Vit_Step(v.get());
        int16_t best = VIT_NO_SCORE;
        for (uint32_t k = 0; k < net->stateCount; ++k)
            if (v->entry[k] <= v->frame && v->score[k] > best) best = v->score[k];
        ASSERT_EQ(best, 0) << f;
    }
    EXPECT_GE(v->frameCapacity, 150u);  // the per-frame arrays grew in steps
    EXPECT_LT(v->cumulativeBest[149], 0);
}

// A random network that keeps the decoder's ordering invariant (a predecessor has a higher
// index or is double-buffered), written both as a network and as the model's input.
struct RandomNet {
    std::ostringstream text;
    SearchNetwork* net = nullptr;

    // Coarse networks and scores make equal scores, and so the tie rules, common.
    RandomNet(std::mt19937& rng, bool thresholds, uint16_t level, bool coarse) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const uint32_t S = pick(4, 10), B = pick(0, 2), O = 6, W = 2, P = 2;
        const bool floors = pick(0, 3) == 0;
        const uint16_t flags = static_cast<uint16_t>(pick(0, 1));  // bit 0: acoustic before the choice
        const float factor = pick(1, 8) / 8.0f, beam = pick(20, 400) / 4.0f, absBeam = pick(60, 800) / 4.0f;
        const float early = pick(1, 9) / 10.0f, over = pick(1, 9) / 10.0f;
        std::vector<SearchDescriptor> desc;
        std::vector<uint16_t> stateDesc, preds, succs;
        std::vector<uint32_t> arcs, arcStart;
        text << S << " " << B << " " << O << " " << W << " " << flags << " " << thresholds << " " << floors << " "
             << level << " ";
        text << vitScoreUnits(factor * 128.0) << " " << vitScoreUnits(beam) << " " << -vitScoreUnits(absBeam) << " "
             << vitScoreUnits(log(early)) << " " << vitScoreUnits(log(over)) << "\n";
        for (uint32_t k = 0; k < S; ++k) {
            SearchDescriptor d{static_cast<uint8_t>(pick(1, 4)), static_cast<uint8_t>(pick(3, 12)),
                               static_cast<uint16_t>(pick(0, O - 1)),
                               static_cast<int16_t>(coarse ? -8 * pick(0, 2) : pick(-20, 5))};
            desc.push_back(d);
            stateDesc.push_back(static_cast<uint16_t>(k));
            std::vector<uint32_t> p, s;
            const bool implicitPred = k + 1 < S && pick(0, 1) == 0;
            if (!implicitPred)
                for (int i = pick(0, 3); i > 0; --i) {
                    int j = pick(0, S - 1);
                    if (j > static_cast<int>(k) || j < static_cast<int>(B)) p.push_back(j);
                }
            const bool implicitSucc = k > 0 && pick(0, 2) == 0;
            if (!implicitSucc) {
                if (pick(0, 2) == 0) s.push_back(S + pick(0, W - 1));
                if (pick(0, 2) == 0) s.push_back(S + W + pick(0, P - 1));
                for (int i = pick(0, 2); i > 0; --i) {
                    int j = pick(0, S - 1);
                    if (j < static_cast<int>(k) || k < B) s.push_back(j);
                }
            }
            arcStart.push_back(static_cast<uint32_t>(arcs.size()));
            preds.push_back(implicitPred ? NET_NO_ENTRIES : static_cast<uint16_t>(p.size()));
            succs.push_back(implicitSucc ? NET_NO_ENTRIES : static_cast<uint16_t>(s.size()));
            arcs.insert(arcs.end(), p.begin(), p.end());
            arcs.insert(arcs.end(), s.begin(), s.end());
            text << int(d.minDuration) << " " << int(d.maxDuration) << " " << d.outputId << " " << d.cost << " ";
            text << (implicitPred ? -1 : static_cast<int>(p.size()));
            for (uint32_t x : p) text << " " << x;
            text << " " << (implicitSucc ? -1 : static_cast<int>(s.size()));
            for (uint32_t x : s) text << " " << x;
            text << "\n";
        }
        // Entries in descending order, as the in-loop entry test walks them.
        std::vector<uint32_t> entries = {S - 1};
        if (pick(0, 1) == 0 && S - 1 > B) entries.push_back(static_cast<uint32_t>(pick(0, S - 2)));
        std::sort(entries.rbegin(), entries.rend());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        std::vector<int16_t> th;
        for (size_t i = 0; i < entries.size(); ++i) th.push_back(static_cast<int16_t>(pick(-300, 300)));
        std::vector<uint32_t> finals = {0};
        if (pick(0, 1) == 0) finals.push_back(static_cast<uint32_t>(pick(1, S - 1)));
        std::vector<int16_t> fl(S);
        for (int16_t& f : fl) f = static_cast<int16_t>(pick(-3000, -500));
        text << entries.size();
        for (uint32_t e : entries) text << " " << e;
        if (thresholds)
            for (int16_t x : th) text << " " << x;
        text << " " << finals.size();
        for (uint32_t f : finals) text << " " << f;
        if (floors)
            for (int16_t x : fl) text << " " << x;
        text << "\n";

        net = static_cast<SearchNetwork*>(DBCalloc(sizeof(SearchNetwork)));
        net->descCount = static_cast<uint16_t>(S);
        net->descriptors = sw::Dup(desc);
        net->stateDesc = sw::Dup(stateDesc);
        net->stateCount = S;
        net->bufferedCount = B;
        net->arcCount = static_cast<uint32_t>(arcs.size());
        net->arcs = sw::Dup(arcs);
        net->arcStart = sw::Dup(arcStart);
        net->stateSuccCount = sw::Dup(succs);
        net->statePredCount = sw::Dup(preds);
        const std::string pool = std::string("w0\0w1\0p0\0p1\0", 12);
        net->nameCount = 4;
        net->wordCount = static_cast<uint16_t>(W);
        net->nameOffsets = sw::Dup(std::vector<int32_t>{0, 3, 6, 9});
        net->poolLen = static_cast<uint32_t>(pool.size());
        net->names = DBDup(pool.data(), static_cast<int64_t>(pool.size()));
        net->outputCount = static_cast<uint16_t>(O);
        net->modelCount = 1;
        net->modelOutputStart = sw::Dup(std::vector<uint16_t>{0});
        net->modelChecksum = sw::Dup(std::vector<int32_t>{NET_NO_CHECKSUM});
        net->framePeriod = 10.0f;
        net->entryCount = static_cast<uint16_t>(entries.size());
        net->entryStates = sw::Dup(entries);
        net->finalCount = static_cast<uint16_t>(finals.size());
        net->finalStates = sw::Dup(finals);
        if (thresholds) {
            net->thresholdCount = net->entryCount;
            net->entryThresholds = sw::Dup(th);
        }
        net->netFlags = flags;
        if (floors) {
            net->floorCount = S;
            net->stateFloors = sw::Dup(fl);
        }
        this->factor = factor, this->beam = beam, this->absBeam = absBeam, this->early = early, this->over = over;
    }
    float factor, beam, absBeam, early, over;
};

// Every active state's score, entry frame and back-pointer chain after every frame, and
// the beam, best and cumulative best, against a model written from the description alone.
TEST(BestPathDecoder, FrameStepMatchesAnIndependentModel) {
    testsupport::ScratchDir dir;
    std::mt19937 rng(2024);
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        const bool thresholds = round % 2 == 0;
        const uint16_t levels[] = {0, 1, 3, 11};
        const uint16_t level = levels[(round / 2) % 4];
        const bool coarse = round % 4 >= 2;
        RandomNet r(rng, thresholds, level, coarse);
        NetPtr net(r.net);
        ASSERT_EQ(searchCheck(net.get()), nullptr) << round;
        DecoderPtr v(initFastSearch(net.get(), nullptr, r.factor, r.beam, r.absBeam, r.early, r.over, level, 0xFFFF));
        ASSERT_NE(v, nullptr);
        const int frames = 60;
        std::ostringstream input, ours;
        input << r.text.str() << frames << "\n";
        std::uniform_int_distribution<int> score(-6000, 0);
        for (int f = 0; f < frames; ++f) {
            for (uint32_t o = 0; o < net->outputCount; ++o) {
                const int x = coarse ? score(rng) / 1024 * 256 : score(rng);
                input << (v->scores[o] = static_cast<int16_t>(x)) << " ";
            }
            input << "\n";
            Vit_Step(v.get());
            ours << v->frame << " " << v->beam << " " << v->prevBest << " "
                 << (v->cumulativeBest != nullptr ? v->cumulativeBest[v->frame - 1] : 0) << "\n";
            for (uint32_t k = 0; k < net->stateCount; ++k) {
                if (v->entry[k] == VIT_INACTIVE) continue;
                ours << k << " " << v->entry[k] << " " << v->score[k] << " ";
                const TbStore* tb = v->tb;
                uint32_t b = tb->wide ? v->bp32[k] : v->bp16[k];
                for (bool first = true; b < tb->capacity; b = Tb_Parent(tb, b), first = false)
                    ours << (first ? "" : ",") << Tb_Kind(tb, b) << ":" << tb->label[b] << ":" << tb->frame[b] << ":"
                         << tb->score[b];
                ours << "\n";
            }
        }
        std::ofstream(dir.Path("net.txt")) << input.str();
        const std::string model = RunModel("vit_step_model.py", dir.Path("net.txt"));
        ASSERT_EQ(ours.str(), model) << "round " << round << "\n" << input.str();
        ++compared;
    }
    EXPECT_EQ(compared, 40);
}

}  // namespace
