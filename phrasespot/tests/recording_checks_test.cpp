// Enrollment recording checks on sox-made recordings (a tone between stretches of quiet
// noise, and the same clipped, quiet or without its leading silence), on hand-laid
// alignments, and the settings keys; the signal-to-noise check of a spotted phrase; the
// pronunciation rating.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "speaker/recording_checks.h"
#include "support/ps_support.h"

namespace {

using testsupport::RunCommand;
using testsupport::ScratchDir;

// 16 kHz 16-bit mono samples of the pieces sox makes, one after the other.
std::vector<int16_t> Sox(const ScratchDir& dir, const std::vector<std::string>& pieces) {
    const std::string raw = " -r 16000 -b 16 -c 1 -e signed ";
    std::string inputs;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string path = dir.Path("p" + std::to_string(i) + ".raw");
        EXPECT_EQ(RunCommand("sox -R -D -n" + raw + path + " " + pieces[i]), 0) << pieces[i];
        inputs += raw + path;
    }
    const std::string out = dir.Path("all.raw");
    EXPECT_EQ(RunCommand("sox" + inputs + raw + out), 0);
    std::ifstream f(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

struct Description {
    featObC* c = featObCBuild(10.0f, 25.0f, 16000, 24, 13, 5);
    ~Description() { featObCFree(c); }
};

uint32_t Check(const CheckSettings& cs, uint32_t request, const featObC* c, const std::vector<int16_t>& wave) {
    const int16_t* waves[1] = {wave.data()};
    const uint32_t counts[1] = {static_cast<uint32_t>(wave.size())};
    uint32_t combined = 0, mask = 0xDEAD;
    EXPECT_EQ(checkRecording(&cs, request, nullptr, c, 10.0f, 16000.0f, 1, waves, counts, 0, nullptr, 0, 0, &combined,
                             1, &mask),
              1);
    EXPECT_EQ(combined, mask);
    return mask;
}

TEST(RecordingChecks, SoxRecordingsGetTheirProblemBits) {
    ScratchDir dir;
    Description d;
    CheckSettings cs;
    checkSettingsDefaults(&cs);
    const std::string noise = "synth 0.4 whitenoise vol 0.003";
    const std::string tone = "synth 0.8 sine 300 vol 0.9 tremolo 3 40";  // a level that moves like speech
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        uint32_t mustHave, mustNotHave;
    };
    const Case cases[] = {
        {"good", {noise, tone, noise}, 0, 0xFFFF},
        {"clipped", {noise, tone + " vol 10", noise}, CHECK_CLIP_FRACTION | CHECK_CLIP_TIME,
         CHECK_LEADING | CHECK_TRAILING},
        {"quiet", {noise, tone + " vol 0.002", noise}, CHECK_QUIET, CHECK_CLIP_FRACTION | CHECK_CLIP_TIME},
        {"no leading silence", {tone, noise}, CHECK_LEADING, CHECK_TRAILING | CHECK_CLIP_FRACTION},
        {"no trailing silence", {noise, tone}, CHECK_TRAILING, CHECK_LEADING | CHECK_CLIP_FRACTION},
    };
    for (const Case& c : cases) {
        const uint32_t mask = Check(cs, 0xFFFF, d.c, Sox(dir, c.pieces));
        EXPECT_EQ(mask & c.mustHave, c.mustHave) << c.name << " mask " << std::hex << mask;
        EXPECT_EQ(mask & c.mustNotHave, 0u) << c.name << " mask " << std::hex << mask;
    }
    // A check not requested does not run.
    const std::vector<int16_t> clipped = Sox(dir, {noise, tone + " vol 10", noise});
    EXPECT_EQ(Check(cs, CHECK_QUIET, d.c, clipped) & (CHECK_CLIP_FRACTION | CHECK_CLIP_TIME), 0u);
    // Raising the clip level above full scale clears the clipping bits.
    CheckSettings lenient = cs;
    checkSettingsSet(&lenient, 0, 0);  // no bit: nothing changes
    lenient.clipLevel = 32768;  // above every sample, -32768 included
    EXPECT_EQ(Check(lenient, 0xFFFF, d.c, clipped) & (CHECK_CLIP_FRACTION | CHECK_CLIP_TIME), 0u);
}

AlignmentList* Words(const std::vector<std::string>& texts, const std::vector<uint16_t>& starts,
                     const std::vector<uint16_t>& ends, const std::vector<int32_t>& scores) {
    AlignmentList* l = AlignmentList_Create(static_cast<uint32_t>(texts.size()), false);
    for (size_t i = 0; i < texts.size(); ++i) {
        l->text[i] = static_cast<char*>(DBMalloc(texts[i].size() + 1));
        memcpy(l->text[i], texts[i].c_str(), texts[i].size() + 1);
        l->startFrame[i] = starts[i];
        l->endFrame[i] = ends[i];
        l->segmentScore[i] = scores[i];
    }
    return l;
}

// With alignments the speech region is the span of the real words; scores per frame add
// up over them (the last real word left out) with the garbage offset, and the recordings
// must agree with each other.
TEST(RecordingChecks, AlignmentsGiveTheRegionAndTheScores) {
    CheckSettings cs;
    checkSettingsDefaults(&cs);
    // 100 frames a recording (1 s at 16 kHz): silence the checks never look at here.
    std::vector<int16_t> wave(16000, 0);
    const int16_t* waves[3] = {wave.data(), wave.data(), wave.data()};
    const uint32_t counts[3] = {16000, 16000, 16000};
    AlignmentList* a = Words({".pau", "hello", "world", ".pau"}, {0, 10, 40, 70}, {10, 40, 70, 100},
                             {0, -300, -900, 0});
    AlignmentList* b = Words({".pau", "hello", "world", ".pau"}, {0, 3, 40, 96}, {3, 40, 96, 100},
                             {0, -11100, -30, 0});
    AlignmentList* c = Words({"hello", "world"}, {0, 40}, {40, 100}, {-300, -30});
    const AlignmentList* lists[3] = {a, b, c};
    uint32_t masks[3] = {0, 0, 0}, combined = 0;
    ASSERT_EQ(checkRecording(&cs, 0xFFFF, nullptr, nullptr, 10.0f, 16000.0f, 3, waves, counts, 3, lists, 0, 0,
                             &combined, 3, masks),
              1);
    // a: -300 / 30 = -10 (world, the last real word, is left out); fine margins.
    EXPECT_EQ(masks[0], 0u);
    // b: -11100 / 37 = -300, within the floor of 500 and the spread of 350; its margins
    // are only 30 and 40 ms.
    EXPECT_EQ(masks[1], static_cast<uint32_t>(CHECK_LEADING | CHECK_TRAILING));
    // c: no silence on either side.
    EXPECT_EQ(masks[2], static_cast<uint32_t>(CHECK_LEADING | CHECK_TRAILING));
    EXPECT_EQ(combined, static_cast<uint32_t>(CHECK_LEADING | CHECK_TRAILING));
    // A tighter spread limit marks the lowest-scoring recording; a higher floor marks it too.
    checkSettingsSet(&cs, CHECK_SPREAD, 200);
    checkSettingsSet(&cs, CHECK_ALIGNMENT, 250);
    ASSERT_EQ(checkRecording(&cs, CHECK_SPREAD | CHECK_ALIGNMENT, nullptr, nullptr, 10.0f, 16000.0f, 3, waves,
                             counts, 3, lists, 0, 0, &combined, 3, masks),
              1);
    EXPECT_EQ(masks[1], static_cast<uint32_t>(CHECK_SPREAD | CHECK_ALIGNMENT));
    EXPECT_EQ(masks[0] | masks[2], 0u);
    // The garbage weight lowers every word's score per frame: 100 gives floor(-368.4 / 32)
    // = -12 a word, and the first-entry offset comes off a first word.
    ASSERT_EQ(checkRecording(&cs, CHECK_ALIGNMENT, nullptr, nullptr, 10.0f, 16000.0f, 3, waves, counts, 3, lists,
                             240.0f, 100, &combined, 3, masks),
              1);
    EXPECT_EQ(masks[2], static_cast<uint32_t>(CHECK_ALIGNMENT));  // -7.5 - 12 - 240 = -259.5
    EXPECT_EQ(masks[0], 0u);                                      // -10 - 12 (first real word is not the first)

    // Refusals: counts that differ, no result array, too few result slots, no real word.
    EXPECT_EQ(checkRecording(&cs, 0xFFFF, nullptr, nullptr, 10, 16000, 2, waves, counts, 3, lists, 0, 0, nullptr, 0,
                             nullptr),
              0);
    EXPECT_EQ(checkRecording(&cs, 0xFFFF, nullptr, nullptr, 10, 16000, 3, waves, counts, 3, lists, 0, 0, nullptr, 3,
                             nullptr),
              0);
    uint32_t two[2] = {0, 0};
    EXPECT_EQ(checkRecording(&cs, 0xFFFF, nullptr, nullptr, 10, 16000, 3, waves, counts, 3, lists, 0, 0, &combined, 2,
                             two),
              0);
    EXPECT_EQ(two[1], static_cast<uint32_t>(CHECK_SPREAD | CHECK_ALIGNMENT | CHECK_LEADING | CHECK_TRAILING));
    AlignmentList* fillers = Words({".pau", ".garbage"}, {0, 5}, {5, 9}, {0, 0});
    const AlignmentList* bad[1] = {fillers};
    EXPECT_EQ(checkRecording(&cs, 0xFFFF, nullptr, nullptr, 10, 16000, 1, waves, counts, 1, bad, 0, 0, &combined, 1,
                             two),
              0);
    for (AlignmentList* l : {a, b, c, fillers}) AlignmentList_Free(l);
}

TEST(RecordingChecks, SettingsKeysReachTheirValues) {
    CheckSettings cs;
    EXPECT_EQ(checkSettingsDefaults(&cs), 1);
    float v = 0;
    struct Case {
        uint32_t bits;
        float value;
    };
    const Case defaults[] = {{0x8000, 0.01f}, {0x40, 0.01f}, {0x80, 4.0f},   {0x01, 60},  {0x02, 2.5f},
                             {0x04, 60},      {0x08, 60},    {0x10, 7},      {0x20, 350}, {0x100, 500},
                             {0x200, 0},      {0x81, 4.0f},  {0xFFFF, 0.01f}};
    for (const Case& c : defaults) {
        ASSERT_EQ(checkSettingsGet(&cs, c.bits, &v), 1);
        EXPECT_FLOAT_EQ(v, c.value) << std::hex << c.bits;
    }
    v = -1;
    EXPECT_EQ(checkSettingsGet(&cs, 0x400, &v), 1);
    EXPECT_EQ(v, -1);  // no such bit: nothing written
    EXPECT_EQ(checkSettingsSet(&cs, 0x04 | 0x08, 90), 1);
    EXPECT_FLOAT_EQ(cs.minLeadingSilenceMs, 90);
    EXPECT_FLOAT_EQ(cs.minTrailingSilenceMs, 90);
    EXPECT_FLOAT_EQ(cs.minPeakLevel, 60);
    EXPECT_FLOAT_EQ(cs.clipLevel, 32000);
}

// The spotted phrase is the last result's span at the end of the samples; the noise level
// is the quietest window before it.
TEST(RecordingChecks, SignalToNoiseOfTheSpottedPhrase) {
    ScratchDir dir;
    Speaker* sp = Speaker_create(1, 1, 10, 10, 2);
    int16_t starts[2] = {0, 20};
    uint16_t ends[2] = {20, 50}, ids[2] = {1, 2};
    float scores[2] = {0, 0};
    SpeakerModList result = {2, starts, ends, ids, scores};
    EXPECT_EQ(snrCheck(sp, nullptr, 0, 10, 16000), 0);  // no result yet
    ASSERT_EQ(loadFeatBuf(sp, &result, nullptr, 0, 2), 1);
    struct Case {
        const char* phrase;
        int expected;
    };
    for (const Case& c : {Case{"synth 0.5 sine 500 vol 0.5", 1}, Case{"synth 0.5 whitenoise vol 0.004", 0},
                          Case{"synth 0.5 sine 500 vol 0.008", 0}}) {
        const std::vector<int16_t> s = Sox(dir, {"synth 1.0 whitenoise vol 0.003", c.phrase});
        EXPECT_EQ(snrCheck(sp, s.data(), static_cast<uint32_t>(s.size()), 10, 16000), c.expected) << c.phrase;
    }
    Speaker_destroy(sp);
}

TEST(RecordingChecks, PronunciationRating) {
    struct Case {
        const char* text;
        float rating;
    };
    const Case cases[] = {
        {"", 0},
        {"k", 0},
        {"a", 0},
        // 6 phones (0.5), 2 vowels (0.2), 2 syllables (0.25)
        {"h @ l oU,2 w 3r", 0.125f * 0.5f + 0.25f * 0.2f + 0.625f * 0.25f},
        // commas end tokens; two vowels side by side make one syllable
        {"k,5 a,9 i t", 0.125f * 0.3f + 0.25f * 0.2f},
        {"s a k a t a n a m a s i k a", 0.125f * 1.0f + 0.25f * 1.0f + 0.625f * 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(phraseQuality(c.text, 0, nullptr, nullptr, 16000), c.rating, 1e-6) << c.text;
    // With recordings the speech length counts for a fifth: a 1.2 s tone rates 1 on it.
    ScratchDir dir;
    const std::vector<int16_t> s = Sox(dir, {"synth 0.3 whitenoise vol 0.003", "synth 1.2 sine 400 vol 0.5",
                                             "synth 0.3 whitenoise vol 0.003"});
    const int16_t* recs[2] = {s.data(), s.data()};
    const int32_t counts[2] = {static_cast<int32_t>(s.size()), -1};
    const float withOne = phraseQuality("h @ l oU,2 w 3r", 1, recs, counts, 16000);
    EXPECT_NEAR(withOne, 0.1f * 0.5f + 0.2f * 0.2f + 0.5f * 0.25f + 0.2f * 1.0f, 0.02);
    // A recording of unknown length counts as none and halves the average.
    const float withTwo = phraseQuality("h @ l oU,2 w 3r", 2, recs, counts, 16000);
    EXPECT_LT(withTwo, withOne);
}

}  // namespace
