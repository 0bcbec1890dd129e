// Speaker adaptation and verification on the test model pair. Three "speakers" say the
// test phrase with their own timbre (sine, square and sawtooth tones at slightly varied
// pitch, in noise); A is enrolled from waveforms and from phrases the recogniser spotted,
// B's recordings serve as anti-speaker material, and A's held-out recordings must score
// above B's and C's, also after the speaker object went through its stored form.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "search/traceback.h"
#include "speaker/adaptation.h"
#include "speaker/enrollment.h"
#include "speaker/verification.h"
#include "speaker/waveform_enrollment.h"
#include "speaker_lines.h"
#include "spot_audio.h"
#include "support/ps_support.h"

namespace {

namespace sa = spotaudio;

enum Subject { kA = 1, kB = 2, kC = 3 };

struct Model {
    zqvSession* s = zqvSessionCreate();
    zqvRecog* r = nullptr;
    zqvSearch* search = nullptr;
    Model() {
        r = zqvRecogCreateFromFile(s, (sa::ModelDir() + "qz_mobile_english_net.raw").c_str(), 65535, 65535, 0);
        EXPECT_NE(r, nullptr) << zqvGetLastError(s);
        if (r == nullptr) return;
        search = zqvSearchCreateFromFile(s, r, (sa::ModelDir() + "qz_mobile_english_search.raw").c_str(), 1);
        EXPECT_NE(search, nullptr) << zqvGetLastError(s);
    }
    ~Model() {
        zqvRecogDestroy(r);
        zqvSearchDestroy(search);
        zqvSessionDestroy(s);
    }
    const featObC* Front() const { return r->desc->features; }
    const CnnC* Net() const { return r->desc->acousticModel; }
};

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

// Makes the phrase of the waveform the speaker's last result, as a host hands in a
// spotted phrase with its alignment.
bool Present(const Model& m, Speaker* sp, const std::vector<int16_t>& audio) {
    int16_t** rows = nullptr;
    uint32_t n = 0, dim = 0, startMs = 0;
    AlignmentList* lists[3] = {nullptr, nullptr, nullptr};
    const int got = getFeatsFromWaveform(m.Front(), m.search->fixedScores, m.Net(), m.search,
                                         SPEAKER_SEARCH_PHRASESPOT, audio.data(), static_cast<uint32_t>(audio.size()),
                                         &rows, &n, &dim, lists, &startMs);
    bool ok = got == 1 && rows != nullptr;
    if (ok) {
        const AlignmentList* st = lists[2];
        std::vector<int16_t> starts(st->count);
        std::vector<uint16_t> ends(st->endFrame, st->endFrame + st->count), ids(st->id, st->id + st->count);
        std::vector<float> scores(st->count, 0);
        for (uint32_t e = 0; e < st->count; ++e) starts[e] = static_cast<int16_t>(st->startFrame[e]);
        const SpeakerModList list = {st->count, starts.data(), ends.data(), ids.data(), scores.data()};
        ok = loadFeatBuf(sp, &list, rows, n, static_cast<int>(dim)) == 1;
    }
    Speaker_freeRows(rows);
    for (AlignmentList* l : lists) alignmentFree(l);
    return ok;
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
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(Store(m, sp.get(), kA, Say(kA, i)), 1) << i;
        ASSERT_EQ(Store(m, sp.get(), kB, Say(kB, i)), 1) << i;
    }
    uint16_t classes = 0;
    float* counts = nullptr;
    uint16_t* list = nullptr;
    ASSERT_EQ(Speaker_adaptNet(sp.get(), kA, m.r->desc->names, m.Net(), 0, "", 0, 0, &classes, &counts, &list,
                               nullptr, nullptr, nullptr),
              1);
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
}

}  // namespace
