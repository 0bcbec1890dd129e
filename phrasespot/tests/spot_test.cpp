// The recogniser and search end to end on the test model pair: sox-made audio through
// WAVE files of every encoding, the sample converter and the pipe; the frame slots, pipe
// modes and endpointer statuses; the three settings families; clipping, warm-up and the
// texts of bad model files.
#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "audio/riff_wave.h"
#include "container/cntr.h"
#include "frontend/frontend.h"
#include "support/ps_support.h"
#include "platform/test_support.h"
#include "spot_audio.h"
#include "spotter.h"

namespace {

using spotaudio::Spotter;
using testsupport::ScratchDir;
namespace sa = spotaudio;

// The whole vector is compared, so a second report fails a test just as a missed one or another
// text does.
const std::vector<std::string> kOnce = {"qz_mobile"};

// Each case goes the full way: sox audio is written in the case's encoding, read back through the
// session, brought to the recogniser's rate where it differs, and then spotted.
TEST(Spotting, ThePhraseIsSpottedFromEveryWaveEncodingThroughTheConverter) {
    ScratchDir dir;
    struct Case { const char* what; int rate; int tag; };
    const Case cases[] = {{"16 kHz PCM", 16000, WAVE_TAG_PCM},
                          {"8 kHz PCM", 8000, WAVE_TAG_PCM},
                          {"8 kHz mu-law", 8000, WAVE_TAG_ULAW},
                          {"8 kHz G.721", 8000, WAVE_TAG_G721},
                          {"48 kHz PCM", 48000, WAVE_TAG_PCM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> audio = sa::Sox(sa::Phrase(), c.rate);
        ASSERT_FALSE(audio.empty());
        const std::string path = dir.Path("phrase.wav");
        GS_LocalResult result;
        ASSERT_EQ(riffWriteWave(&result.r, path.c_str(), audio.data(), static_cast<uint32_t>(audio.size()),
                                static_cast<uint32_t>(c.rate), c.tag),
                  0);
        // A new pair per case, so nothing that one encoding left in the recogniser can help or
        // spoil the next.
        Spotter sp;
        int16_t* samples = nullptr;
        uint32_t count = 0, rate = 0;
        ASSERT_EQ(zqvWaveFromFile(sp.s, path.c_str(), &samples, &count, &rate), 1) << zqvGetLastError(sp.s);
        EXPECT_EQ(rate, static_cast<uint32_t>(c.rate));
        std::vector<int16_t> at16k;
        // Samples already at the recogniser's rate are taken as they are and bypass the converter,
        // so the 16 kHz case covers the reader alone.
        if (rate == zqvRecogGetSampleRate(sp.s, sp.r)) {
            at16k.assign(samples, samples + count);
        } else {
            // Converted buffer by buffer, as the glue does with the recorder's 20 ms.
            const uint32_t piece = rate / 50;
            // A piece is 160 samples at 8 kHz and 960 at 48 kHz. The last one is cut to what
            // remains, so the converter is never pointed past the end of the samples.
            for (uint32_t at = 0; at < count; at += piece) {
                int16_t* out = nullptr;
                uint32_t outCount = 0;
                const uint32_t n = count - at < piece ? count - at : piece;
                ASSERT_EQ(zqvRecogSampleConvert(sp.s, sp.r, rate, samples + at, n, &out, &outCount), 1);
                at16k.insert(at16k.end(), out, out + outCount);
                // The converter hands back a new buffer on every call, and the caller owns it; its
                // samples have to be copied out before this.
                zqvFree(out);
            }
        }
        zqvFree(samples);
        // The tolerance is 800 samples, or 50 ms at 16 kHz, which leaves room for samples the
        // converter gains or holds back at the ends. One second at 8 kHz may thus come out as
        // 15,200 to 16,800 samples.
        EXPECT_NEAR(static_cast<double>(at16k.size()), count * 16000.0 / rate, 16000 * 0.05);
        EXPECT_EQ(sp.Spot(at16k), kOnce);
    }
}

// One pair serves the whole table. Spot resets only after a report, so the cases that expect none
// run on as one stream: tone A of the second case is followed, across noise, by tone B of the
// third, and that must not count as the phrase either.
TEST(Spotting, OnlyThePhraseInItsOrderIsSpottedAndSpottingGoesOnAfterEachReset) {
    Spotter sp;
    struct Case { const char* what; std::vector<std::string> chains; size_t expected; };
    const Case cases[] = {
        {"reversed tones", {sa::kNoise, sa::kToneB, sa::kToneA, sa::kNoise}, 0},
        {"tone A alone", {sa::kNoise, sa::kToneA, sa::kNoise}, 0},
        {"tone B alone", {sa::kNoise, sa::kToneB, sa::kNoise}, 0},
        {"30 s of noise", {"synth 30 whitenoise vol 0.05"}, 0},
        {"the phrase", sa::Phrase(), 1},
        {"the phrase twice", {sa::kNoise, sa::kToneA, sa::kToneB, sa::kNoise, sa::kToneA, sa::kToneB, sa::kNoise}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> found = sp.Spot(sa::Sox(c.chains));
        EXPECT_EQ(found.size(), c.expected);
        for (const std::string& text : found) EXPECT_EQ(text, "qz_mobile");
    }
    // One pipe call with the whole phrase reports it once and keeps the rest unreported.
    EXPECT_EQ(sp.Spot(sa::Sox(sa::Phrase()), 65535), kOnce);
}

// A caller that does not reset after a report (the glue does) still hears each phrase
// once, with the delay as with the as-soon-as-possible mode.
TEST(Spotting, EachPhraseIsReportedOnceWithoutAReset) {
    // Tone B lasts 1.5 s so that it is still sounding after the report. With no reset in the loop,
    // a recogniser that merely looked for the phrase's end would have the chance to report it
    // again.
    const char* longB = "synth 1.5 sine 1500 vol 0.5";
    const std::vector<int16_t> audio = sa::Sox({sa::kNoise, sa::kToneA, longB, sa::kNoise, sa::kToneA,
                                                longB, sa::kNoise, sa::kNoise});
    // The first delay is 100 ms; 65534 is the special value for reporting as soon as possible, not
    // a time in milliseconds.
    for (const float delay : {100.0f, 65534.0f}) {
        SCOPED_TRACE(delay);
        Spotter sp;
        // The constructor has already set 100 ms and initialised the search, so this also changes
        // the delay of a search that is ready to run.
        ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, delay), 1) << zqvGetLastError(sp.s);
        std::vector<size_t> reports;
        for (size_t at = 0; at < audio.size(); at += 320) {
            int16_t status = -1;
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(320, audio.size() - at));
            ASSERT_EQ(zqvRecogPipe(sp.s, sp.r, n, audio.data() + at, 2, &status), 1) << zqvGetLastError(sp.s);
            // Sixteen samples make a millisecond, so offset 32,000 is noted as 2000 ms. It is the
            // start of the piece that brought the report, up to 20 ms before the samples that
            // caused it.
            if (status == 3) reports.push_back(at / 16);
        }
        // This has to stop the test when it fails, because the lines below index both reports.
        ASSERT_EQ(reports.size(), 2u) << "first report at " << (reports.empty() ? 0 : reports[0]) << " ms";
        // The 2800 ms mark parts the two phrases: two reports before it, or two after it, fail
        // even though the count is right.
        EXPECT_LT(reports[0], 2800u);
        EXPECT_GT(reports[1], 2800u);
    }
}

// The recogniser keeps a fixed number of frame slots, and a call that would need more has to be
// refused before it changes anything.
TEST(Spotting, FrameSlotsBoundEachPipeCall) {
    Spotter sp;
    // A frame advances 160 samples, so 65,535 samples make 409.6 frames, rounded up to 410; 410 +
    // 30 + 3 gives 443.
    EXPECT_EQ(sp.r->slotCount, 443);  // 410 frames of 65,535 samples, 30 of pre-roll, 3
    // The longer buffer holds 443 * 160 + 400 = 71,280 samples, more than the slots can cover,
    // while the other is exactly the size the recogniser was made for.
    std::vector<int16_t> longest(65535, 0), tooLong(443 * 160 + 400, 0);
    int16_t status = -1;
    EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, 65535, longest.data(), 2, &status), 1) << zqvGetLastError(sp.s);
    // Read after the accepted call and before the refused one, so that the comparison below sees
    // the refused call alone.
    const uint32_t total = sp.r->totalCount;
    EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, static_cast<uint32_t>(tooLong.size()), tooLong.data(), 2, &status), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvRecogPipe failed: buffer exceeds maxbuf size");
    EXPECT_EQ(sp.r->totalCount, total) << "a refused call consumes nothing";
    // No samples is not an error: the call succeeds and reports status 6, which is distinct from
    // the statuses of calls that carry audio.
    EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, 0, longest.data(), 2, &status), 1);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, 10, longest.data(), 2, nullptr), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvRecogPipe failed: stateResult cannot be NULL");
    // A missing recogniser is reported through the session's error text, so the session must be
    // valid even when the recogniser is not.
    EXPECT_EQ(zqvRecogPipe(sp.s, nullptr, 10, longest.data(), 2, &status), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvRecogPipe failed: recog object not found");
}

TEST(Spotting, PipeModesAndEndpointerStatuses) {
    // A quiet room, so the endpointer hears the tones begin and end.
    const std::vector<int16_t> phrase =
        sa::Sox({"synth 1.0 whitenoise vol 0.002", sa::kToneA, sa::kToneB, "synth 2.0 whitenoise vol 0.002"});
    {
        // The status starts at 42, a value the tests expect from no mode, so an untouched status
        // can be told from one that was written.
        Spotter sp;
        int16_t status = 42;
        ASSERT_EQ(zqvRecogPipe(sp.s, sp.r, 320, phrase.data(), 0, &status), 1);
        EXPECT_EQ(status, 42) << "mode 0 leaves the status";
        // Mode 1: no speech, then speech, then its end; once ended, nothing more is taken.
        std::vector<int16_t> seen;
        // Whole pieces only: a tail shorter than 320 samples is left out, which is harmless here
        // because the audio ends in two seconds of near silence.
        for (size_t at = 0; at + 320 <= phrase.size(); at += 320) {
            ASSERT_EQ(zqvRecogPipe(sp.s, sp.r, 320, phrase.data() + at, 1, &status), 1) << zqvGetLastError(sp.s);
            // Repeats are folded, so a run such as 0, 0, 2, 2, 3 is kept as 0, 2, 3. The test
            // therefore pins the order of the states and not how long each one lasts.
            if (seen.empty() || seen.back() != status) seen.push_back(status);
        }
        EXPECT_EQ(seen, (std::vector<int16_t>{0, 2, 3}));
        const uint32_t total = sp.r->totalCount;
        // The call after the end still succeeds. A caller has to go by the status, since the
        // return value does not tell that the samples were ignored.
        ASSERT_EQ(zqvRecogPipe(sp.s, sp.r, 320, phrase.data(), 1, &status), 1);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(sp.r->totalCount, total);
        float start = 0, end = 0;
        ASSERT_EQ(zqvRecogGetSpeechRange(sp.s, sp.r, &start, &end), 1);
        // The range is in milliseconds. The quiet noise lasts 1000 ms before tone A, so the
        // reported start may lie up to 400 ms ahead of the tone but not after it.
        EXPECT_GT(start, 600.0f);
        EXPECT_LT(start, 1000.0f);
        EXPECT_GT(end, 1600.0f);
        EXPECT_LT(end, 2200.0f);
    }
    {
        Spotter sp;  // mode 3: the endpointer hands the speech to the search
        EXPECT_EQ(sp.Spot(phrase, 320, 3), kOnce);
    }
    {
        // Without an endpointer, mode 1 and the level reset fail with a text of their own, while
        // plain spotting on the same pair goes on working after those failures.
        Spotter sp(false);
        int16_t status = 0;
        EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, 320, phrase.data(), 1, &status), 0);
        EXPECT_STREQ(zqvGetLastError(sp.s), "zqvRecogPipe failed: speech detector not found.");
        EXPECT_EQ(zqvRecogResetLevel(sp.s, sp.r), 0);
        EXPECT_STREQ(zqvGetLastError(sp.s), "zqvRecogResetLevel failed: speech detector not found.");
        EXPECT_EQ(sp.Spot(phrase), kOnce) << "mode 2 needs no endpointer";
    }
}

TEST(Settings, KeysReadBackWhatTheyStore) {
    Spotter sp;
    float v = 0;
    // The glue's delay: 100 ms on a 10 ms network is 10 frames.
    ASSERT_EQ(zqvPhrasespotConfigGet(sp.s, sp.r, sp.search, 3, &v), 1);
    EXPECT_EQ(v, 100.0f);
    EXPECT_EQ(sp.search->vit->delay, 10);
    // 65534 is stored as the special delay and not divided by the frame period, which would have
    // given 6553 frames.
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, 65534.0f), 1);
    EXPECT_EQ(sp.search->vit->delay, VIT_DELAY_ASAP);
    // The ordinary delay is put back before the speaker object is attached, so the refusal below
    // concerns the new value and not one already stored.
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, 100.0f), 1);

    std::unique_ptr<Speaker, int (*)(Speaker*)> speaker(Speaker_create(1, 3, 40, 10, 39), Speaker_destroy);
    ASSERT_EQ(zqvRecogSetSpeaker(sp.s, sp.r, speaker.get()), 1);
    // The delay is judged against what is attached at that moment: the value accepted a few lines
    // above is refused once a speaker object is there.
    EXPECT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, 65534.0f), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvPhrasespotConfigure failed: Delay cannot be 0 or PHRASESPOT_DELAY_ASAP "
                                        "for a speaker-verification object");
    // The speaker is declared after the pair and so is destroyed before it. Detaching it here
    // keeps the recogniser from holding a pointer to a freed object.
    ASSERT_EQ(zqvRecogSetSpeaker(sp.s, sp.r, nullptr), 1);

    // Sensitivity: 0.5 is the description's fixed score, 0 level 1000, 1 level 0.
    const int16_t fixed = sp.r->desc->fixedScores[0];
    ASSERT_EQ(zqvSearchConfigSet(sp.s, sp.r, sp.search, 2, 0.5f), 1);
    EXPECT_NEAR(sp.search->fixedScores[0], fixed, 4);
    ASSERT_EQ(zqvSearchConfigGet(sp.s, sp.r, sp.search, 2, &v), 1);
    EXPECT_NEAR(v, 0.5f, 0.01f);
    ASSERT_EQ(zqvSearchConfigSet(sp.s, sp.r, sp.search, 2, 0.0f), 1);
    EXPECT_NEAR(sp.search->fixedScores[0], -3684, 1);
    ASSERT_EQ(zqvSearchConfigSet(sp.s, sp.r, sp.search, 2, 1.0f), 1);
    EXPECT_EQ(sp.search->fixedScores[0], 0);
    // Both ends and the middle have been checked; the search is left at the middle for the rest of
    // the test.
    ASSERT_EQ(zqvSearchConfigSet(sp.s, sp.r, sp.search, 2, 0.5f), 1);

    // The endpointer's maximum speech also sets its long window, unless that is given.
    for (auto [maxSpeech, longWindow] : {std::pair{6000.0f, 2500.0f}, std::pair{4000.0f, 1500.0f}}) {
        ASSERT_EQ(zqvRecogConfigSet(sp.s, sp.r, 2, maxSpeech), 1);
        ASSERT_EQ(zqvRecogConfigGet(sp.s, sp.r, 7, &v), 1);
        EXPECT_EQ(v, longWindow);
        ASSERT_EQ(zqvRecogConfigGet(sp.s, sp.r, 2, &v), 1);
        EXPECT_EQ(v, maxSpeech);
    }
    ASSERT_EQ(zqvRecogConfigGet(sp.s, sp.r, 8, &v), 1);
    EXPECT_EQ(v, 0.0f);
    // Setting key 11 also switches key 8 from 0 to 1, so a caller who gives a margin need not turn
    // the gate on separately.
    ASSERT_EQ(zqvRecogConfigSet(sp.s, sp.r, 11, 2.0f), 1);
    ASSERT_EQ(zqvRecogConfigGet(sp.s, sp.r, 8, &v), 1);
    EXPECT_EQ(v, 1.0f);
    // The factor is kept as its natural logarithm times 1024: for 2.0 that is about 709.8.
    EXPECT_NEAR(sp.r->gateLogMargin, log(2.0) * 1024, 0.01);
    // Setting key 11 turned this on as a side effect, so it is put back to the 0 it started from.
    ASSERT_EQ(zqvRecogConfigSet(sp.s, sp.r, 8, 0.0f), 1);
    ASSERT_EQ(zqvRecogConfigSet(sp.s, sp.r, 18, 0.05f), 1);
    ASSERT_EQ(zqvRecogConfigGet(sp.s, sp.r, 18, &v), 1);
    EXPECT_EQ(v, 0.05f);
    // Key 18 lands unscaled in the recording checks, a separate structure that a recogniser made
    // from a static table does not have.
    EXPECT_EQ(sp.r->checks->maxClippedFraction, 0.05f);

    struct Unknown { int family; int key; const char* text; };
    // The keys lie just outside the ranges that the next test sweeps: 0 to 21 for the recogniser,
    // 0 to 5 for the search and 0 to 4 for the phrase spotter. The -1 tries the lower end.
    const Unknown unknown[] = {{0, 22, "zqvRecogConfigSet failed: unknown zqvRecogConfig_t key"},
                               {0, -1, "zqvRecogConfigSet failed: unknown zqvRecogConfig_t key"},
                               {1, 6, "zqvSearchConfigSet failed: unknown zqvSearchConfig_t key"},
                               {2, 5, "zqvPhrasespotConfigSet failed: unknown zqvPhrasespotConfig_t key"}};
    for (const Unknown& u : unknown) {
        SCOPED_TRACE(u.key);
        const int ok = u.family == 0   ? zqvRecogConfigSet(sp.s, sp.r, u.key, 1.0f)
                       : u.family == 1 ? zqvSearchConfigSet(sp.s, sp.r, sp.search, u.key, 1.0f)
                                       : zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, u.key, 1.0f);
        EXPECT_EQ(ok, 0);
        EXPECT_STREQ(zqvGetLastError(sp.s), u.text);
    }

    // ParamA 32768 forces decisions to the end of the audio: thresholds stay, and any
    // later delay becomes 65520.
    const int16_t threshold = sp.search->vit->thresholds[0];
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 0, 32768.0f), 1);
    EXPECT_EQ(sp.search->vit->thresholds[0], threshold);
    EXPECT_EQ(sp.r->forceMode, 2);
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, 100.0f), 1);
    ASSERT_EQ(zqvPhrasespotConfigGet(sp.s, sp.r, sp.search, 3, &v), 1);
    EXPECT_EQ(v, 65520.0f);
    // An offset adds to every threshold and reads back as the difference.
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 0, -50.0f), 1);
    // An ordinary offset also ends the forced mode, so the two uses of key 0 replace each other.
    EXPECT_EQ(sp.r->forceMode, 0);
    ASSERT_EQ(zqvPhrasespotConfigGet(sp.s, sp.r, sp.search, 0, &v), 1);
    EXPECT_EQ(v, -50.0f);
    // The beam is checked against the ParamA already in force, so whether a beam is accepted
    // depends on the order in which the two are set.
    EXPECT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 2, 1.0f), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvPhrasespotConfigure failed: Absbeam too small for ParamA");
}

// The setters' results are ignored on purpose, as a value may be either refused or held to a
// limit. What counts is the state left behind, which has to be readable and still run.
TEST(Settings, WildValuesAreHeldToWhatTheFieldsHold) {
    Spotter sp;
    // Converting a float to an integer type that cannot hold it is undefined in C++, so limits
    // must be applied before the cast. NaN needs its own care, since every ordered comparison with
    // it is false and a plain pair of limit tests lets it through.
    const float wild[] = {NAN, 1e30f, -1e30f, 65536.0f, -65536.0f};
    for (float v : wild) {
        SCOPED_TRACE(v);
        // The values pile up on one pair, so later ones also meet fields that earlier ones have
        // already pushed to their limits.
        for (int key = 0; key <= 4; ++key) zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, key, v);
        for (int key = 0; key <= 5; ++key) zqvSearchConfigSet(sp.s, sp.r, sp.search, key, v);
        for (int key = 0; key <= 21; ++key) zqvRecogConfigSet(sp.s, sp.r, key, v);
    }
    // Every field holds a value of its own range, read back as a number.
    float v = 0;
    for (int key = 0; key <= 4; ++key) {
        ASSERT_EQ(zqvPhrasespotConfigGet(sp.s, sp.r, sp.search, key, &v), 1);
        EXPECT_TRUE(std::isfinite(v)) << key;
    }
    EXPECT_EQ(sp.search->vit->thresholds[0], 32767) << "a huge offset saturates the thresholds";
    int16_t status = 0;
    std::vector<int16_t> noise = sa::Sox({sa::kNoise});
    // The pipe has to get through real audio with whatever settings the sweep left; the status
    // does not matter here.
    EXPECT_EQ(zqvRecogPipe(sp.s, sp.r, static_cast<uint32_t>(noise.size()), noise.data(), 2, &status), 1)
        << zqvGetLastError(sp.s);
}

TEST(Settings, ACompiledInRecogniserHasNoRecordingChecks) {
    Spotter file(true, false);
    // The description is borrowed from the recogniser loaded from a file, so two recognisers point
    // to the same one and the owner has to outlive the other.
    zqvFrontDesc* descriptions[] = {file.r->desc};
    const zqvStaticRecogTable table = {1, descriptions};
    zqvRecog* r = zqvRecogCreateFromStatic(file.s, &table, 0, 65535, 65535, 1);
    ASSERT_NE(r, nullptr) << zqvGetLastError(file.s);
    float v = 0;
    // These keys belong to the recording checks, so both reading and writing them fails here.
    for (int key = 12; key <= 21; ++key) {
        EXPECT_EQ(zqvRecogConfigGet(file.s, r, key, &v), 0) << key;
        EXPECT_EQ(zqvRecogConfigSet(file.s, r, key, 1.0f), 0) << key;
    }
    // A key outside that group still works, which shows that the failures come from the absent
    // checks and not from the recogniser itself.
    EXPECT_EQ(zqvRecogConfigSet(file.s, r, 0, 4000.0f), 1);
    // The table holds one description, so index 0 is the last valid one.
    EXPECT_EQ(zqvRecogCreateFromStatic(file.s, &table, 1, 65535, 65535, 1), nullptr);
    EXPECT_STREQ(zqvGetLastError(file.s), "zqvRecogCreateFromStatic failed: recognizer index is out of range");
    // No owner object holds this recogniser, so it is destroyed by hand, and before the pair whose
    // session and description it uses.
    zqvRecogDestroy(r);
    EXPECT_EQ(file.r->desc, descriptions[0]) << "the shared description stays with its owner";
}

TEST(Recogniser, ClippingWarmUpAndTheSpeakerRing) {
    Spotter sp;
    std::vector<int16_t> samples(1000, 100);
    // Ten samples, at 0, 50 and so on up to 450, lie just beyond 32,000 in either direction. Ten
    // of 1000 is the 1 percent expected below; the others, at 100, do not count.
    for (int i = 0; i < 10; ++i) samples[i * 50] = i % 2 ? -32500 : 32001;
    int16_t status = 0;
    ASSERT_EQ(zqvRecogPipe(sp.s, sp.r, 1000, samples.data(), 2, &status), 1);
    float percent = 0;
    ASSERT_EQ(zqvRecogGetClipping(sp.s, sp.r, &percent), 1);
    EXPECT_FLOAT_EQ(percent, 1.0f);
    // The clipping share is counted since the last reset, so it has to be read before one.
    zqvRecogReset(sp.s, sp.r);
    ASSERT_EQ(zqvRecogGetClipping(sp.s, sp.r, &percent), 1);
    EXPECT_EQ(percent, 0.0f);

    // At 16 kHz, 160 ms is 2560 samples; 200 samples are only 12.5 ms.
    EXPECT_EQ(zqvRecogPrep(sp.s, sp.r, 200, samples.data()), 0);
    EXPECT_STREQ(zqvGetLastError(sp.s), "zqvzqvRecogPrep failed: Need at least 160ms of audio to prep");
    std::vector<int16_t> noise = sa::Sox({sa::kNoise});
    EXPECT_EQ(zqvRecogPrep(sp.s, sp.r, static_cast<uint32_t>(noise.size()), noise.data()), 1);
    // Zero samples are accepted although 200 are too few: the minimum length applies to audio that
    // is actually given.
    EXPECT_EQ(zqvRecogPrep(sp.s, sp.r, 0, noise.data()), 1);

    // An attached speaker object sees every frame in its ring until the phrase is heard.
    std::unique_ptr<Speaker, int (*)(Speaker*)> speaker(Speaker_create(1, 3, 40, 10, 39), Speaker_destroy);
    ASSERT_NE(speaker, nullptr);
    ASSERT_EQ(zqvRecogSetSpeaker(sp.s, sp.r, speaker.get()), 1);
    EXPECT_EQ(sp.Spot(sa::Sox(sa::Phrase())), kOnce);
    EXPECT_GE(speaker->featStartIdx, 0);
    EXPECT_EQ(speaker->delay, 10);
    // Detached first, so that the refusal below is due to the feature size alone and not to an
    // object already in place.
    ASSERT_EQ(zqvRecogSetSpeaker(sp.s, sp.r, nullptr), 1);
    // The last argument is the feature size: 39 was accepted above, 13 is not. As this object is
    // never attached, it needs no detaching before it is destroyed.
    std::unique_ptr<Speaker, int (*)(Speaker*)> narrow(Speaker_create(1, 3, 40, 10, 13), Speaker_destroy);
    EXPECT_EQ(zqvRecogSetSpeaker(sp.s, sp.r, narrow.get()), 0) << "features of another size are refused";
}

// The model file's objects without those of one type, or with one more.
std::string Rewrite(zqvSession* s, const ScratchDir& dir, const char* drop, const char* duplicate) {
    // The result goes to the same net.raw on every call, so a caller has to finish with one file
    // before asking for the next.
    const std::string from = sa::ModelDir() + "qz_mobile_english_net.raw", to = dir.Path("net.raw");
    zqvObjList* list = zqvObjRead(s, from.c_str());
    zqvObjList* kept = nullptr;
    // Points to the link that the next kept node goes into, which spares a special case for an
    // empty list or a dropped first object.
    zqvObjList** tail = &kept;
    while (list != nullptr) {
        zqvObjList* node = list;
        // The list moves on before the node's link is cut. In the other order the rest of the list
        // would be lost, and without the cut, freeing one node would take along those behind it.
        list = list->next;
        node->next = nullptr;
        if (drop != nullptr && strcmp(Cntr_TypeName(node->object->type), drop) == 0) {
            zqvObjListFree(s, node);
            continue;
        }
        if (duplicate != nullptr && strcmp(Cntr_TypeName(node->object->type), duplicate) == 0) {
            auto* copy = static_cast<zqvObjList*>(DBCalloc(sizeof(zqvObjList)));
            copy->object = Cntr_ObjectCopy(s, node->object);
            // The copy hangs behind its original, so one round may add two nodes; the loop below
            // then walks to the last null link, wherever that is.
            node->next = copy;
        }
        *tail = node;
        while (*tail != nullptr) tail = &(*tail)->next;
    }
    EXPECT_EQ(zqvObjWrite(s, kept, to.c_str()), 0);
    zqvObjListFree(s, kept);
    return to;
}

TEST(Recogniser, BadModelFilesFailWithTheirTexts) {
    ScratchDir dir;
    zqvSession* s = zqvSessionCreate();
    // Either name may be null, which leaves that change out. Objects are matched by type name, and
    // all of that type are affected, not just the first.
    struct Case { const char* drop; const char* duplicate; const char* text; };
    const Case cases[] = {
        {"nn/cnnC", nullptr, "zqvRecogCreateFromFunc failed: No acoustic model or dtwsv model found"},
        {"mfccdd/iconstant5", nullptr, "zqvRecogCreateFromFunc failed: No feature object found"},
        {nullptr, "nn/descript3", "zqvRecogCreateFromFunc failed: names object already existts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Rewrite(s, dir, c.drop, c.duplicate);
        EXPECT_EQ(zqvRecogCreateFromFile(s, path.c_str(), 65535, 65535, 1), nullptr);
        EXPECT_STREQ(zqvGetLastError(s), c.text);
    }
    const std::string missing = dir.Path("missing_net.raw");
    EXPECT_EQ(zqvRecogCreateFromFile(s, missing.c_str(), 65535, 65535, 1), nullptr);
    EXPECT_EQ(std::string(zqvGetLastError(s)), "zqvzqvRecogCreateFromFile failed: Could not open file \"" + missing + "\"");
    // Zero is the failure value here, so a caller that divides by the rate has to check it first.
    EXPECT_EQ(zqvRecogGetSampleRate(s, nullptr), 0u);
    EXPECT_STREQ(zqvGetLastError(s), "zqvRecogGetSampleRate failed: recog object not found.");

    // A search whose network scores more outputs than the acoustic model and the fixed
    // scores fill is refused, not read past.
    zqvRecog* r = zqvRecogCreateFromFile(s, (sa::ModelDir() + "qz_mobile_english_net.raw").c_str(), 65535, 65535, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zqvSearchCreateFromFile(s, r, missing.c_str(), 1), nullptr);
    EXPECT_EQ(std::string(zqvGetLastError(s)), "zqvSearchCreateFromFile failed: Could not open file \"" + missing + "\"");
    zqvObjList* list = zqvObjRead(s, (sa::ModelDir() + "qz_mobile_english_search.raw").c_str());
    ASSERT_NE(list, nullptr);
    // The cast takes the first object in the search file to be its network; nothing here checks
    // its type.
    auto* net = static_cast<SearchNetwork*>(list->object->record);
    // The acoustic model runs on 10 ms frames, so a 20 ms network has to be refused.
    net->framePeriod = 20.0f;
    ASSERT_EQ(zqvObjWrite(s, list, dir.Path("search20.raw").c_str()), 0);
    EXPECT_EQ(zqvSearchCreateFromFile(s, r, dir.Path("search20.raw").c_str(), 1), nullptr);
    EXPECT_STREQ(zqvGetLastError(s), "zqvSearchCreateFromFile failed: Acoustic model and search have different frame rates.");
    // The right period goes back before the next change, so that the load gets past the frame-rate
    // check and reaches the one on the outputs.
    net->framePeriod = 10.0f;
    net->modelOutputStart[0] = 2;
    ASSERT_EQ(zqvObjWrite(s, list, dir.Path("shifted.raw").c_str()), 0);
    EXPECT_EQ(zqvSearchCreateFromFile(s, r, dir.Path("shifted.raw").c_str(), 1), nullptr);
    EXPECT_STREQ(zqvGetLastError(s), "zqvSearchCreateFromFile failed: Initialization 2: Search incompatible with language pack");
    // The network edited above belongs to this list, so its pointer is dead from here on.
    zqvObjListFree(s, list);
    zqvRecogDestroy(r);
    zqvSessionDestroy(s);
}

// The model files' objects, with the first of one type changed by `edit`, written to `to`.
template <class Record, class Edit>
std::string Edited(zqvSession* s, const std::string& from, const std::string& to, const char* type, Edit edit) {
    zqvObjList* list = zqvObjRead(s, from.c_str());
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a string.
    EXPECT_NE(list, nullptr);
    for (zqvObjList* node = list; node != nullptr; node = node->next)
        if (strcmp(Cntr_TypeName(node->object->type), type) == 0) {
            // The record is cast without a check, so the template argument has to be the structure
            // that belongs to the named type. If no object matches, the file is written unchanged.
            edit(static_cast<Record*>(node->object->record));
            break;
        }
    EXPECT_EQ(zqvObjWrite(s, list, to.c_str()), 0);
    zqvObjListFree(s, list);
    return to;
}

// Edited casts the stored record to this, so its layout has to agree with that of the objects
// whose type name is "raw".
struct RawSettings {  // the "raw" record
    uint8_t* data;
    int32_t length;
};

TEST(Recogniser, DamagedModelFilesAreRefusedWithWhatIsWrong) {
    ScratchDir dir;
    zqvSession* s = zqvSessionCreate();
    const std::string net = sa::ModelDir() + "qz_mobile_english_net.raw";
    const std::string search = sa::ModelDir() + "qz_mobile_english_search.raw";

    // Front-end tables whose values would overflow the frame arithmetic.
    struct Table { const char* what; void (*edit)(featObC*); };
    const Table tables[] = {
        {"cosine table out of range", [](featObC* c) { c->cosine[1] = 32767; }},
        {"DCT table out of range", [](featObC* c) { c->dct[3] = -30000; }},
        {"filter weights above 1.0", [](featObC* c) { c->weights[0] = static_cast<int16_t>(40000); }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        const std::string path = Edited<featObC>(s, net, dir.Path("net.raw"), "mfccdd/iconstant5", t.edit);
        EXPECT_EQ(zqvRecogCreateFromFile(s, path.c_str(), 65535, 65535, 1), nullptr);
        EXPECT_EQ(std::string(zqvGetLastError(s)),
                  std::string("zqvRecogCreateFromFunc failed: Damaged feature object: ") + t.what);
    }

    // Empty settings objects carry no data at all: both files still load and spot.
    auto empty = [](RawSettings* raw) {
        // The pointer is cleared after freeing because the list is still written out and freed
        // afterwards, and would otherwise use the old buffer.
        DBFree(raw->data);
        raw->data = nullptr;
        raw->length = 0;
    };
    const std::string emptyNet = Edited<RawSettings>(s, net, dir.Path("empty_net.raw"), "raw", empty);
    const std::string emptySearch = Edited<RawSettings>(s, search, dir.Path("empty_search.raw"), "raw", empty);
    {
        // The emptied search is paired with the intact net and taken through initialisation and a
        // whole phrase.
        Spotter sp(true, true, net, emptySearch);
        EXPECT_EQ(sp.Spot(sa::Sox(sa::Phrase())), kOnce);
    }
    {
        // The emptied net is checked by loading alone.
        zqvRecog* r = zqvRecogCreateFromFile(s, emptyNet.c_str(), 65535, 65535, 1);
        EXPECT_NE(r, nullptr) << zqvGetLastError(s);
        zqvRecogDestroy(r);
    }

    // Bytes damaged at random: whatever is refused says why.
    for (const bool searchFile : {false, true}) {
        FILE* f = fopen((searchFile ? search : net).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> good;
        // The character is kept as an int so that a byte of 255 can be told from the end of the
        // file.
        for (int c; (c = fgetc(f)) != EOF;) good.push_back(static_cast<uint8_t>(c));
        fclose(f);
        // A fixed seed repeats the same damage on every run, so the trial number in a failure
        // message is enough to find the case again.
        uint32_t seed = 12345;
        // The comma operator first advances the seed and then returns it without its low 8 bits,
        // which in a generator modulo a power of two repeat after short periods.
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        int refused = 0;
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<uint8_t> bad = good;
            // One to four bytes change per trial. A drawn byte may equal the old one, or hit a
            // value that no check covers, so some damaged files still load.
            for (uint32_t k = 0, flips = 1 + next() % 4; k < flips; ++k) bad[next() % bad.size()] = next() & 255;
            const std::string path = dir.Path("damaged.raw");
            f = fopen(path.c_str(), "wb");
            ASSERT_EQ(fwrite(bad.data(), 1, bad.size(), f), bad.size());
            fclose(f);
            // Without this, a refusal that set no text would pass on the words of an earlier
            // trial.
            zqvResetLastError(s);
            // In the search pass the intact net is loaded, so that a refusal can only come from
            // the search file; in the net pass the damaged file itself is loaded.
            zqvRecog* r = zqvRecogCreateFromFile(s, (searchFile ? net : path).c_str(), 65535, 65535, 1);
            ASSERT_TRUE(searchFile ? r != nullptr : true);
            zqvSearch* found = r != nullptr && searchFile ? zqvSearchCreateFromFile(s, r, path.c_str(), 1) : nullptr;
            if (searchFile ? found == nullptr : r == nullptr) {
                ++refused;
                const std::string why = zqvGetLastError(s);
                // A text ending in a space is a prefix such as "failed: " with no reason after it,
                // so it counts as saying nothing.
                EXPECT_TRUE(!why.empty() && why.back() != ' ') << "trial " << trial << ": \"" << why << "\"";
            }
            // Either may be null here, and the search is null throughout the net pass, so both
            // calls have to accept null. The search goes before the recogniser it was made with.
            zqvSearchDestroy(found);
            zqvRecogDestroy(r);
        }
        // A low bound: it merely shows that the damage does reach the checks, since otherwise the
        // loop would prove nothing about the texts.
        EXPECT_GT(refused, 10);
    }
    zqvSessionDestroy(s);
}

// A recogniser and a search saved through their object lists read back into a pair
// that spots the phrase as the originals do, with the saved delay.
TEST(Recogniser, ObjectListsSaveWhatTheFilesReadBack) {
    ScratchDir dir;
    std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    {
        // The original lives in a scope of its own and is gone before the copy is loaded, so the
        // copy can rest on nothing but the files.
        Spotter original;
        zqvObjList* net = RecogObjectList(original.s, original.r, original.r->desc->acousticModel, original.r);
        ASSERT_NE(net, nullptr) << zqvGetLastError(original.s);
        ASSERT_EQ(zqvObjWrite(original.s, net, dir.Path("copy_net.raw").c_str()), 0);
        zqvObjListFree(original.s, net);
        zqvObjList* search = SearchObjectList(original.s, original.search, 0.05f, 100.0f);
        ASSERT_NE(search, nullptr) << zqvGetLastError(original.s);
        ASSERT_EQ(zqvObjWrite(original.s, search, dir.Path("copy_search.raw").c_str()), 0);
        zqvObjListFree(original.s, search);
        // Without a network the list makes a file that is no recogniser.
        zqvObjList* bare = RecogObjectList(original.s, original.r, nullptr, nullptr);
        ASSERT_NE(bare, nullptr);
        ASSERT_EQ(zqvObjWrite(original.s, bare, dir.Path("bare_net.raw").c_str()), 0);
        zqvObjListFree(original.s, bare);
        EXPECT_EQ(zqvRecogCreateFromFile(original.s, dir.Path("bare_net.raw").c_str(), 65535, 65535, 1), nullptr);
        EXPECT_STREQ(zqvGetLastError(original.s), "zqvRecogCreateFromFunc failed: No acoustic model or dtwsv model found");
        EXPECT_EQ(RecogObjectList(original.s, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(SearchObjectList(original.s, nullptr, 0, 0), nullptr);
        // Spotting after the lists are freed shows that building, writing and freeing them left
        // the live objects intact.
        EXPECT_EQ(original.Spot(audio), kOnce);
    }
    // Initialisation is skipped because the constructor would also set a delay of 100 ms and hide
    // whether the saved one came back.
    Spotter copy(true, false, dir.Path("copy_net.raw"), dir.Path("copy_search.raw"));
    ASSERT_NE(copy.search, nullptr);
    ASSERT_NE(copy.r->desc->names, nullptr);
    EXPECT_EQ(copy.r->delay, 100);
    // The step that the constructor left out; it has to run before any audio is piped.
    ASSERT_EQ(zqvRecogInit(copy.s, copy.r, copy.search, 3), 1) << zqvGetLastError(copy.s);
    EXPECT_EQ(copy.Spot(audio), kOnce);
}

// The frame driver runs every member of a hybrid: a second member that hears no tone
// (its outputs held at the floor, written over the first's) silences the phrase; the
// hybrid destroys its members.
TEST(Recogniser, HybridRecognisersRunEveryMember) {
    // The pair stays uninitialised until the hybrid exists, so that the later initialisation sees
    // both members.
    Spotter sp(true, false);
    const std::string net = sa::ModelDir() + "qz_mobile_english_net.raw";
    zqvRecog* deaf = zqvRecogCreateFromFile(sp.s, net.c_str(), 65535, 65535, 1);
    ASSERT_NE(deaf, nullptr);
    CnnC* m = deaf->desc->acousticModel;
    // The hidden layer's weights come first and stay as they are; everything behind them is
    // overwritten. With, say, 32 hidden rows of 40 inputs, the first 1280 bytes would be kept.
    for (uint32_t k = uint32_t(m->numHidden) * m->numInputs; k < m->numWeightBytes; ++k) m->weights[k] = -128;
    // The output rows' scales follow those of the hidden rows, hence the offset.
    for (int o = 0; o < m->numOutputs; ++o) m->rowScales[m->numHidden + o] = 32767;

    zqvRecog* list[2] = {sp.r, deaf};
    zqvRecog* twice[2] = {sp.r, sp.r};
    zqvPron pronA{}, pronB{};
    zqvPron* prons[2] = {&pronA, &pronB};
    zqvPron* noPron[2] = {nullptr, &pronB};
    zqvRecog* noFirst[2] = {nullptr, deaf};
    struct Case { const char* what; zqvRecog** recogs; zqvPron** prons; uint16_t count; const char* text; };
    const Case refused[] = {
        {"one member", list, nullptr, 1, "Hybrid count must be greater than one"},
        {"no list", nullptr, nullptr, 2, "Recog object list not specified"},
        {"no first member", noFirst, nullptr, 2, "Recognition object is NULL"},
        {"no first pronunciation", list, noPron, 2, "Pronunciation object is NULL"},
        {"a member twice", twice, nullptr, 2, "Recognition object listed twice"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // The result pointers and the per-member values are optional and left null, so a refusal
        // can be due only to the members or the pronunciations.
        EXPECT_EQ(zqvRecogCreateHybrid(sp.s, c.recogs, c.prons, c.count, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(std::string(zqvGetLastError(sp.s)), std::string("zqvzqvRecogCreateHybrid failed: ") + c.text);
        // A refused call must leave the first recogniser as it was, since the same one goes into
        // the next case and finally into the real hybrid.
        EXPECT_EQ(sp.r->members, nullptr);
    }

    // One entry per member, in the order of the list: index 1 goes to the second recogniser, which
    // is why it is checked for 8, 80 and -2.
    const uint32_t a[2] = {7, 8}, b[2] = {70, 80};
    const int16_t c[2] = {-1, -2};
    zqvRecog* hybrid = nullptr;
    zqvPron* pron = nullptr;
    ASSERT_EQ(zqvRecogCreateHybrid(sp.s, list, prons, 2, a, b, c, &hybrid, &pron), 1);
    // No new object is made: the first recogniser becomes the hybrid, so the pair goes on using
    // and owning it through the same pointer.
    EXPECT_EQ(hybrid, sp.r);
    EXPECT_EQ(sp.r->netCount, 2);
    EXPECT_EQ(deaf->hybridA, 8u);
    EXPECT_EQ(deaf->hybridB, 80u);
    EXPECT_EQ(deaf->hybridC, -2);
    // The pronunciations follow the same pattern, with the first standing for the group and
    // listing the others.
    EXPECT_EQ(pron, &pronA);
    EXPECT_EQ(pronA.count, 2);
    EXPECT_EQ(pronA.members[1], &pronB);
    // The same two in the other order, so that the call is refused whichever position the existing
    // hybrid takes.
    zqvRecog* again[2] = {deaf, sp.r};
    EXPECT_EQ(zqvRecogCreateHybrid(sp.s, again, nullptr, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    // The delay and the initialisation that the constructor skipped, now done with both members in
    // place.
    ASSERT_EQ(zqvPhrasespotConfigSet(sp.s, sp.r, sp.search, 3, 100.0f), 1);
    ASSERT_EQ(zqvRecogInit(sp.s, sp.r, sp.search, 3), 1) << zqvGetLastError(sp.s);
    EXPECT_TRUE(sp.Spot(sa::Sox(sa::Phrase())).empty());
}

}  // namespace
