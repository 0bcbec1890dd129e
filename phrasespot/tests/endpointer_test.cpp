// The endpoint detector: its durations and window growth, the state machine's edges on
// exact level patterns, parameter checks, configuration, and a drive over sox-made noise
// with a tone, fed block by block with the frames handed back as a recogniser gets them.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/endpointer.h"
#include "audio/riff_wave.h"
#include "platform/test_support.h"

namespace {

using testsupport::RunCommand;
using testsupport::ScratchDir;

// The recogniser's settings at 10 ms frames, with a short window of 4 ms (no frames) so
// the short-term level is the frame's own and each pattern is exact.
Endpointer* Exact(uint16_t shortMs = 4) {
    int err = -1;
    Endpointer* ep = EP_Create(10.0f, 5000, 400, 200, 10000, 60, 100, 0.4f, 0.0f, 4, shortMs, 1500, &err);
    EXPECT_EQ(err, EP_OK);
    return ep;
}

int Feed(Endpointer* ep, int16_t level, int frames) {
    int state = -1;
    for (int i = 0; i < frames; ++i) state = EP_Process(ep, &level, 1, nullptr, nullptr, nullptr);
    return state;
}

TEST(Endpointer, DurationsAndWindowGrowthAtTenMilliseconds) {
    Endpointer* ep = Exact(60);
    EXPECT_EQ(ep->periodUs, 10000);
    EXPECT_EQ(ep->endSilence, 40u);
    EXPECT_EQ(ep->confirm, 6u);
    EXPECT_EQ(ep->minSpeech, 10u);
    EXPECT_EQ(ep->timeout, 500u);
    EXPECT_EQ(ep->maxSpeech, 1000u);
    EXPECT_EQ(ep->ringSize, 20u + 6u + 1u);
    std::vector<uint32_t> shortCounts, longCounts;
    for (int i = 0; i < 12; ++i) {
        int16_t level = 700;
        EP_Process(ep, &level, 1, nullptr, nullptr, nullptr);
        if (i == 0) {
            EXPECT_EQ(ep->shortLevel, 700) << "the first frame sets both levels";
        }
        shortCounts.push_back(ep->shortCount);
        longCounts.push_back(ep->longCount);
    }
    EXPECT_EQ(shortCounts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(longCounts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 150, 150, 150}));
    EP_Destroy(ep);
}

TEST(Endpointer, StateMachineEdges) {
    const int16_t quiet = 0, loud = 10000;
    struct Step { int16_t level; int frames; int state; };
    struct Case { const char* what; std::vector<Step> steps; };
    const Case cases[] = {
        {"six loud frames return to waiting", {{quiet, 20, EP_WAITING}, {loud, 6, EP_CANDIDATE}, {quiet, 1, EP_WAITING}}},
        {"seven loud frames reach speech", {{quiet, 20, EP_WAITING}, {loud, 6, EP_CANDIDATE}, {loud, 1, EP_SPEECH}}},
        {"eight frames of speech are too short",
         {{quiet, 20, EP_WAITING}, {loud, 8, EP_SPEECH}, {quiet, 40, EP_TRAILING}, {quiet, 1, EP_WAITING}}},
        {"ten frames of speech end it",
         {{quiet, 20, EP_WAITING}, {loud, 10, EP_SPEECH}, {quiet, 40, EP_TRAILING}, {quiet, 1, EP_ENDED}, {loud, 5, EP_ENDED}}},
        {"a loud frame in the pause resumes speech",
         {{quiet, 20, EP_WAITING}, {loud, 10, EP_SPEECH}, {quiet, 30, EP_TRAILING}, {loud, 1, EP_SPEECH}}},
        {"quiet until the time-out", {{quiet, 500, EP_WAITING}, {quiet, 1, EP_TIMED_OUT}, {loud, 10, EP_TIMED_OUT}}},
        {"speech too long", {{quiet, 20, EP_WAITING}, {loud, 999, EP_SPEECH}, {loud, 1, EP_TOO_LONG}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Endpointer* ep = Exact();
        for (const Step& s : c.steps) EXPECT_EQ(Feed(ep, s.level, s.frames), s.state);
        if (ep->state == EP_ENDED) {
            EXPECT_EQ(ep->speechStart, 20u);
            EXPECT_EQ(ep->speechEnd, 30u);
        }
        EP_Reset(ep, 1, 1);
        EXPECT_EQ(ep->state, EP_WAITING);
        EXPECT_EQ(ep->timeoutStart, ep->frameCounter);
        EP_Destroy(ep);
    }
}

TEST(Endpointer, ParameterChecksAndConfiguration) {
    struct Case { const char* what; float period; uint16_t maxSpeech, minSpeech; float start, speech; uint16_t shortMs, longMs; };
    const Case bad[] = {
        {"short window not shorter", 10, 10000, 100, 0.4f, 0, 1500, 60},
        {"maximum below minimum", 10, 50, 100, 0.4f, 0, 60, 1500},
        {"negative start threshold", 10, 10000, 100, -0.1f, 0, 60, 1500},
        {"no short window", 10, 10000, 100, 0.4f, 0, 0, 1500},
        {"speech threshold below -2", 10, 10000, 100, 0.4f, -2.5f, 60, 1500},
        {"no frame period", 0, 10000, 100, 0.4f, 0, 60, 1500},
    };
    for (const Case& c : bad) {
        int err = 0;
        EXPECT_EQ(EP_Create(c.period, 5000, 400, 200, c.maxSpeech, 60, c.minSpeech, c.start, c.speech, 160, c.shortMs,
                            c.longMs, &err),
                  nullptr)
            << c.what;
        EXPECT_EQ(err, EP_BAD_PARAMETER) << c.what;
    }
    Endpointer* ep = Exact(60);
    uint16_t t = EP_KEEP, e = EP_KEEP, p = EP_KEEP, mx = EP_KEEP, cf = EP_KEEP, mn = EP_KEEP, sw = EP_KEEP, lw = EP_KEEP;
    float st = -1, sp = -3;
    EP_Configure(ep, &t, &e, &p, &mx, &cf, &mn, &st, &sp, &sw, &lw);
    EXPECT_EQ((std::vector<int>{t, e, p, mx, cf, mn, sw, lw}), (std::vector<int>{5000, 400, 200, 10000, 60, 100, 60, 1500}));
    EXPECT_FLOAT_EQ(st, 0.4f);
    EXPECT_FLOAT_EQ(sp, 0.0f);
    p = 500;
    EP_Configure(ep, nullptr, nullptr, &p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p, 500);
    EXPECT_EQ(ep->ringSize, 50u + 6u + 1u);
    EP_Destroy(ep);
    EP_Destroy(nullptr);
}

// Frame levels as the pipe gives them: the frame's log energy, 1/1024 natural-log units.
int16_t Level(const int16_t* frame, int n) {
    double power = 0;
    for (int i = 0; i < n; ++i) power += double(frame[i]) * frame[i];
    return static_cast<int16_t>(1024 * log(1 + power / n) / 2);
}

TEST(Endpointer, FindsAToneInSoxNoiseAndHandsBackItsFrames) {
    ScratchDir dir;
    ASSERT_EQ(RunCommand("sox -R -D -n -r 16000 -b 16 -c 1 " + dir.Path("n.wav") + " synth 1.0 whitenoise vol 0.01"), 0);
    ASSERT_EQ(RunCommand("sox -R -D -n -r 16000 -b 16 -c 1 " + dir.Path("t.wav") + " synth 0.5 sine 800 vol 0.5"), 0);
    ASSERT_EQ(RunCommand("sox " + dir.Path("n.wav") + " " + dir.Path("t.wav") + " " + dir.Path("n.wav") + " " +
                         dir.Path("all.wav")),
              0);
    FILE* f = fopen(dir.Path("all.wav").c_str(), "rb");
    GS_LocalResult res;
    int16_t* samples = nullptr;
    uint32_t rate = 0, count = 0;
    ASSERT_EQ(riffReadWave(&res.r, f, -1, -1, &samples, &rate, &count, 0, nullptr), 0);
    fclose(f);
    const int frameLength = 160, frames = static_cast<int>(count) / frameLength;  // 250 frames; tone 100 to 149
    std::vector<std::vector<int16_t>> buffers(frames);
    std::vector<int16_t*> pointers(frames);
    std::vector<int16_t> levels(frames);
    for (int i = 0; i < frames; ++i) {
        buffers[i].assign(samples + i * frameLength, samples + (i + 1) * frameLength);
        pointers[i] = buffers[i].data();
        levels[i] = Level(pointers[i], frameLength);
    }
    DBFree(samples);

    int err = 0;
    Endpointer* ep = EP_Create(10.0f, 5000, 400, 200, 10000, 60, 100, 0.4f, 0.0f, frameLength, 60, 1500, &err);
    ASSERT_NE(ep, nullptr);
    std::vector<const int16_t*> handed;
    int state = EP_WAITING;
    for (int at = 0; at < frames; at += 8) {
        int n = std::min(8, frames - at);
        int16_t** spans[3];
        uint16_t counts[3];
        state = EP_Process(ep, levels.data() + at, n, pointers.data() + at, spans, counts);
        for (int s = 0; s < 3; ++s)
            for (int k = 0; k < counts[s]; ++k) handed.push_back(spans[s][k]);
    }
    EXPECT_EQ(state, EP_ENDED);
    // Speech starts on the tone's first frames (the short window needs a frame or two).
    // It ends within ten frames of the tone: in speech any level at or above the long-term
    // average counts, and that average rose during the tone while the 60 ms short-term
    // level falls by a seventh a frame.
    EXPECT_GE(ep->speechStart, 100u);
    EXPECT_LE(ep->speechStart, 102u);
    EXPECT_GE(ep->speechEnd, 150u);
    EXPECT_LE(ep->speechEnd, 160u);
    // Handed back: 20 frames of pre-roll, the speech and the end silence, in order.
    const uint32_t first = ep->speechStart - 20, last = ep->speechEnd + 40;
    ASSERT_EQ(handed.size(), last - first);
    for (uint32_t i = 0; i < handed.size(); ++i)
        ASSERT_EQ(0, memcmp(handed[i], buffers[first + i].data(), frameLength * 2)) << "frame " << first + i;
    EP_Destroy(ep);
}

}  // namespace
