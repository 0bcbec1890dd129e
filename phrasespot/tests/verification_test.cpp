// Speaker adaptation and verification on the test model pair. Three "speakers" say the
// test phrase with their own timbre (sine, square and sawtooth tones at slightly varied
// pitch, in noise); A is enrolled from waveforms and from phrases the recogniser spotted,
// B's recordings serve as anti-speaker material, and A's held-out recordings must score
// above B's and C's, also after the speaker object went through its stored form.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "platform/test_support.h"
#include "search/traceback.h"
#include "speaker/adaptation.h"
#include "speaker/enrollment.h"
#include "speaker/verification.h"
#include "speaker/waveform_enrollment.h"
#include "speaker_lines.h"
#include "model_pair.h"
#include "spot_audio.h"
#include "support/ps_support.h"
#include "tools/present_phrase.h"

namespace {

namespace sa = spotaudio;

enum Subject { kA = 1, kB = 2, kC = 3 };

using Model = ModelPair;

// Recording `i` of a speaker: its timbre, a pitch a little off the model's tones, a few
// Hz of tremolo, in noise.
std::vector<int16_t> Say(Subject who, int i) {
    const char* shape = who == kA ? "sine" : who == kB ? "square" : "sawtooth";
    const double pitch = 1.0 + 0.01 * ((i % 5) - 2);
    char a[128], b[128];
    snprintf(a, sizeof a, "synth 0.3 %s %.1f vol 0.5 tremolo %d 20", shape, 500 * pitch, 4 + i % 3);
    snprintf(b, sizeof b, "synth 0.3 %s %.1f vol 0.5 tremolo %d 20", shape, 1500 * pitch, 4 + i % 3);
    return sa::Sox({sa::kNoise, a, b, sa::kNoise});
}

int Store(const Model& m, Speaker* sp, Subject who, const std::vector<int16_t>& audio) {
    return storeFeatsFromWaveform(sp, who, m.Front(), m.search->fixedScores, m.Net(), m.search,
                                  SPEAKER_SEARCH_PHRASESPOT, audio.data(), static_cast<uint32_t>(audio.size()), 1);
}

bool Present(const Model& m, Speaker* sp, const std::vector<int16_t>& audio) {
    return speakertools::PresentPhrase(m.r, m.search, sp, audio.data(), static_cast<uint32_t>(audio.size()));
}

float Verify(const Model& m, Speaker* sp, Subject who) {
    float score = -5, spk = -5, anti = -5;
    EXPECT_EQ(Speaker_verify(sp, who, m.search->vit, nullptr, &score, &spk, &anti, nullptr), 1);
    return score;
}

TEST(Verification, AnEnrolledSpeakerScoresAboveOthers) {
    Model m;
    ASSERT_NE(m.search, nullptr);
    SpeakerPtr sp(Speaker_create(kA, 10, 100, 10, 39));
    ASSERT_EQ(Speaker_addSubject(sp.get(), kB), 1);
    // Three of A's phrases as the recogniser spots them: piped in 20 ms pieces, the
    // result read (which hands the alignment to the speaker object), then stored.
    ASSERT_EQ(zqvRecogSetSpeaker(m.s, m.r, sp.get()), 1);
    ASSERT_EQ(zqvPhrasespotConfigSet(m.s, m.r, m.search, 3, 100.0f), 1);
    ASSERT_EQ(zqvRecogInit(m.s, m.r, m.search, 3), 1) << zqvGetLastError(m.s);
    int spotted = 0;
    for (int i = 0; i < 3; ++i) {
        const std::vector<int16_t> audio = Say(kA, i);
        for (size_t at = 0; at < audio.size(); at += 320) {
            int16_t status = -1;
            const uint32_t n = static_cast<uint32_t>(audio.size() - at < 320 ? audio.size() - at : 320);
            ASSERT_EQ(zqvRecogPipe(m.s, m.r, n, audio.data() + at, 2, &status), 1);
            if (status != 3) continue;
            float score = 0;
            const char* text = nullptr;
            ASSERT_EQ(zqvRecogResult(m.s, m.r, &score, &text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
            ASSERT_EQ(Speaker_storeLastRecording(sp.get(), kA, static_cast<int>(score), 1), 1);
            ++spotted;
            zqvRecogReset(m.s, m.r);
            break;
        }
        zqvRecogReset(m.s, m.r);
    }
    ASSERT_EQ(spotted, 3);
    ASSERT_EQ(zqvRecogSetSpeaker(m.s, m.r, nullptr), 1);
    const SpeakerSubject& enrolled = sp->subjects[0];
    ASSERT_EQ(enrolled.numRecordings, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_GT(enrolled.recordings[i].numValues / 40, 30u);
    for (int i = 3; i < 6; ++i) ASSERT_EQ(Store(m, sp.get(), kA, Say(kA, i)), 1) << i;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Store(m, sp.get(), kB, Say(kB, i)), 1) << i;
    uint16_t classes = 0;
    float* counts = nullptr;
    uint16_t* list = nullptr;
    // The host's progress callback may call back into the library.
    struct Progress {
        int during = 0, passes = 0;
        Speaker* sp;
    } progress{0, 0, sp.get()};
    auto callback = [](SpeakerTrainProgress* p, int code) -> int {
        auto* u = static_cast<Progress*>(p->user);
        EXPECT_EQ(Speaker_IDlist(u->sp, kB, nullptr, nullptr), 1);
        (code == 0 ? u->during : u->passes)++;
        return 1;
    };
    ASSERT_EQ(Speaker_adaptNet(sp.get(), kA, m.r->desc->names, m.Net(), 0, "", 0, 0, &classes, &counts, &list,
                               &progress, callback, nullptr),
              1);
    EXPECT_GT(progress.during, 0);
    EXPECT_EQ(progress.passes, 1);
    EXPECT_GT(classes, 0);
    DBFree(counts);
    DBFree(list);
    const SpeakerSubject& a = sp->subjects[Speaker_findSubjectIdx(sp.get(), kA)];
    EXPECT_EQ(a.adapted, 1);
    EXPECT_EQ(a.hasAntiNet, 1);

    std::vector<float> own, other;
    for (int i = 10; i < 20; ++i) {
        ASSERT_TRUE(Present(m, sp.get(), Say(kA, i)));
        own.push_back(Verify(m, sp.get(), kA));
        for (Subject who : {kB, kC}) {
            ASSERT_TRUE(Present(m, sp.get(), Say(who, i)));
            other.push_back(Verify(m, sp.get(), kA));
        }
    }
    float lowestOwn = 1, highestOther = -1;
    for (float v : own) lowestOwn = fminf(lowestOwn, v);
    for (float v : other) highestOther = fmaxf(highestOther, v);
    EXPECT_GT(lowestOwn, highestOther);

    // B adapted too: the scores of several subjects come in the list's order (each is the
    // subject's own measure; B's outputs are not calibrated against A's).
    ASSERT_EQ(Speaker_adaptNet(sp.get(), kB, m.r->desc->names, m.Net(), 0, "", 0, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              1);
    ASSERT_TRUE(Present(m, sp.get(), Say(kA, 21)));
    const uint16_t ab[] = {kA, kB}, ba[] = {kB, kA};
    float forward[2] = {-1, -1}, backward[2] = {-1, -1};
    ASSERT_EQ(Speaker_getScores(sp.get(), ab, 2, m.search->vit, forward), 1);
    ASSERT_EQ(Speaker_getScores(sp.get(), ba, 2, m.search->vit, backward), 1);
    EXPECT_GT(forward[0], 0.0f);
    EXPECT_FLOAT_EQ(forward[0], backward[1]);
    EXPECT_FLOAT_EQ(forward[1], backward[0]);
    const float before = Verify(m, sp.get(), kA);

    // Through its stored form the subject keeps its networks and scores the same.
    testsupport::ScratchDir dir;
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(m.s, "speaker/speaker5", &t), CNTR_OK);
    zqvObject* object = Cntr_ObjectNew(m.s, t, sp.release());  // the object owns it from here
    zqvObjList node = {object, nullptr};
    ASSERT_EQ(zqvObjWrite(m.s, &node, dir.Path("spk.raw").c_str()), 0) << zqvGetLastError(m.s);
    Cntr_ObjectFree(m.s, object);
    zqvObjList* read = zqvObjRead(m.s, dir.Path("spk.raw").c_str());
    ASSERT_NE(read, nullptr) << zqvGetLastError(m.s);
    auto* back = static_cast<Speaker*>(read->object->record);
    EXPECT_FLOAT_EQ(Verify(m, back, kA), before);
    zqvObjListFree(m.s, read);
}

// A small speaker whose ring holds given frames and labels, and a one-subject network.
struct Small {
    Model m;
    SpeakerPtr sp{Speaker_create(kA, 10, 100, 10, 39)};
    void Enrol() {
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Store(m, sp.get(), kA, Say(kA, i)), 1);
    }
};

TEST(Verification, EdgeCasesAndRefusals) {
    Small x;
    ASSERT_NE(x.m.search, nullptr);
    Lines lines;
    x.Enrol();
    // One subject needs the alone flag.
    EXPECT_EQ(Speaker_adaptNet(x.sp.get(), kA, x.m.r->desc->names, x.m.Net(), 0, "", 0, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              0);
    EXPECT_TRUE(lines.Has("Error: can't do speaker-specific training with 1 subjects\n"));
    EXPECT_EQ(Speaker_adaptNet(x.sp.get(), kA, x.m.r->desc->names, x.m.Net(), SPEAKER_ADAPT_GPU, "", 0, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_TRUE(lines.Has("Error: only floating point training is GPU accelerated\n"));
    // Verification before adaptation is refused.
    ASSERT_TRUE(Present(x.m, x.sp.get(), Say(kA, 12)));
    float score = -5, spk = -5, anti = -5;
    EXPECT_EQ(Speaker_verify(x.sp.get(), kA, x.m.search->vit, nullptr, &score, &spk, &anti, nullptr), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_verify() with no adapted network.\n"));
    EXPECT_EQ(score, 0.0f);

    ASSERT_EQ(Speaker_adaptNet(x.sp.get(), kA, x.m.r->desc->names, x.m.Net(), SPEAKER_ADAPT_ALONE, "", 0, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    // With ".any" asked for, the frames of that category form one class that balances all
    // the others (here the tone A unit is renamed ".any").
    Names3* named = namesCopy(x.m.r->desc->names);
    memcpy(named->text + named->nameOffsets[1], ".any", 5);
    uint16_t k = 0;
    float* perClass = nullptr;
    uint16_t* which = nullptr;
    ASSERT_EQ(Speaker_adaptNet(x.sp.get(), kA, named, x.m.Net(), SPEAKER_ADAPT_ALONE | SPEAKER_ADAPT_ANY, "", 0, 0,
                               &k, &perClass, &which, nullptr, nullptr, nullptr),
              1);
    const std::vector<uint16_t> got(which, which + k);
    EXPECT_NE(std::find(got.begin(), got.end(), 1), got.end());
    EXPECT_GT(k, 1);
    DBFree(perClass);
    DBFree(which);
    namesFree(named);

    const SpeakerSubject& a = x.sp->subjects[0];
    EXPECT_EQ(a.hasAntiNet, 0);
    EXPECT_EQ(a.inputMask, nullptr);
    // Without an anti network the score is the speaker average.
    ASSERT_EQ(Speaker_verify(x.sp.get(), kA, x.m.search->vit, nullptr, &score, &spk, &anti, nullptr), 1);
    EXPECT_GT(spk, 0.0f);
    EXPECT_EQ(anti, 0.0f);
    EXPECT_FLOAT_EQ(score, spk);
    // An evaluate flag of 0 skips scoring with the outputs 0.
    uint16_t evaluate = 0;
    ASSERT_EQ(Speaker_verify(x.sp.get(), kA, x.m.search->vit, nullptr, &score, &spk, &anti, &evaluate), 1);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(spk, 0.0f);

    // A phrase of one frame aligns to the fillers only: nothing is scored, everything 0.
    std::vector<int16_t> frame(39, 0);
    int16_t* one[] = {frame.data()};
    int16_t st[] = {0};
    uint16_t en[] = {1}, id[] = {1};
    float sc[] = {0};
    const SpeakerModList shortList = {1, st, en, id, sc};
    ASSERT_EQ(loadFeatBuf(x.sp.get(), &shortList, one, 1, 39), 1);
    score = spk = anti = -5;
    Speaker_verify(x.sp.get(), kA, x.m.search->vit, nullptr, &score, &spk, &anti, nullptr);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(spk, 0.0f);
    EXPECT_EQ(anti, 0.0f);
    // No re-alignment result: both averages -1000 and a failure.
    float avgS = 1, avgA = 1;
    uint16_t label = 1;
    EXPECT_EQ(getSpeakerModelScore(x.sp.get(), 0, x.m.search->vit, one, 0, &label, &avgS, &avgA), 0);
    EXPECT_EQ(avgS, -1000.0f);
    EXPECT_EQ(avgA, -1000.0f);
    // A label beyond the network's outputs fails before anything is indexed.
    label = 999;
    EXPECT_EQ(getSpeakerModelScore(x.sp.get(), 0, x.m.search->vit, one, 1, &label, &avgS, &avgA), 0);
    EXPECT_TRUE(lines.Has("Error: category 999 out of range 0 to"));
    EXPECT_EQ(avgS, 0.0f);
    // A phrase that cannot be scored is not verified: 0, and the outputs stay 0.
    uint16_t badId[] = {999};
    const SpeakerModList badList = {1, st, en, badId, sc};
    ASSERT_EQ(loadFeatBuf(x.sp.get(), &badList, one, 1, 39), 1);
    score = spk = anti = -5;
    EXPECT_EQ(Speaker_verify(x.sp.get(), kA, x.m.search->vit, nullptr, &score, &spk, &anti, nullptr), 0);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(spk, 0.0f);
    EXPECT_EQ(anti, 0.0f);
    // The search's own settings are back: the recogniser spots as before.
    ASSERT_EQ(zqvPhrasespotConfigSet(x.m.s, x.m.r, x.m.search, 3, 100.0f), 1);
    EXPECT_EQ(x.m.search->vit->maxBeam, x.m.search->tuning.values[1]);
    EXPECT_EQ(x.m.search->vit->absFloor, x.m.search->tuning.values[2]);

    const uint16_t ids[] = {kA};
    float out[1] = {-1};
    EXPECT_EQ(Speaker_getScores(x.sp.get(), ids, 0, x.m.search->vit, out), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_getScores() with numSpeakers=0\n"));
    ASSERT_EQ(Speaker_addSubject(x.sp.get(), kB), 1);
    EXPECT_EQ(Speaker_getScores(x.sp.get(), nullptr, 0, x.m.search->vit, out), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_getScores(sIdx=1) before adaptation.\n"));
}

TEST(Verification, LeadingRunTrimAndIgnoredCategories) {
    struct Case {
        uint32_t run, keep, dropped;
    };
    for (const Case& c : {Case{15, 9, 6}, Case{9, 9, 0}, Case{3, 9, 0}}) {
        std::vector<uint16_t> labels(c.run, 4);
        labels.insert(labels.end(), 5, 7);
        EXPECT_EQ(speakerLeadingExcess(labels.data(), static_cast<uint32_t>(labels.size()), c.keep), c.dropped)
            << c.run;
    }
    EXPECT_EQ(static_cast<uint32_t>(90 / 10.0f), 9u);  // the keep of a 10 ms frame period
    Model m;
    ASSERT_NE(m.r, nullptr);
    const Names3* names = m.r->desc->names;
    struct Ignore {
        const char* list;
        std::vector<uint16_t> cats;
    };
    const Ignore cases[] = {{"", {}}, {"IGNORE_PAUSE", {}}, {"sil", {0}}, {"toneB sil nosuch", {0, 2}}};
    for (const Ignore& c : cases) {
        uint16_t* cats = nullptr;
        int16_t n = 0;
        speakerIgnoredCategories(names, c.list, &cats, &n);
        EXPECT_EQ(std::vector<uint16_t>(cats, cats + n), c.cats) << c.list;
        DBFree(cats);
    }
    EXPECT_EQ(resolveModel(0xFFFF, names), 0xFFFF);
    EXPECT_EQ(resolveModel(1, names), 1);
    Lines lines;
    EXPECT_EQ(resolveModel(names->firstTiedId + names->tiedCount + 5, names), 0xFFFF);
    EXPECT_TRUE(lines.Has("ERROR in resolveModel:"));
}

}  // namespace

namespace {

// Two phones over models 0-3, model 4 tied to 1, two extra entries, and a per-left-context
// list of phone 0 (models 2 and 3) with its any-left-context model 7 after it.
TEST(Verification, ModelScoresAreCompletedThroughTiesExtrasAndAnyContextModels) {
    Names3 names = {};
    NamesTriphone phones[2] = {};
    int16_t left[] = {2, 3, 7};
    phones[0].aList = left;
    phones[0].aLength = 3;
    names.phoneCount = 2;
    names.phones = phones;
    int16_t tied[] = {1};
    names.firstTiedId = 4;
    names.tiedCount = 1;
    names.tiedTable = tied;
    names.extraCount = 2;
    names.nameCount = 8;
    std::vector<float> scores = {-1, -2, -3, -0.5f, 0, 0, 0, 0};
    const float extra[] = {-7, -8};
    completeModelScores(scores.data(), &names, nullptr, extra, -99);
    EXPECT_EQ(scores, (std::vector<float>{-1, -2, -3, -0.5f, -2, -7, -8, -0.5f}));
    // A mask keeps the tie from being written; without extras they take the fill value.
    std::vector<uint8_t> mask = {1, 1, 1, 1, 0, 1, 1, 1};
    std::vector<float> masked = {-1, -2, -3, -0.5f, 5, 0, 0, 0};
    completeModelScores(masked.data(), &names, mask.data(), nullptr, -99);
    EXPECT_EQ(masked, (std::vector<float>{-1, -2, -3, -0.5f, 5, -99, -99, -0.5f}));
}

}  // namespace
