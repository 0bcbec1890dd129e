// Enrollment recordings: the spotted phrase stored from the ring, frames stored from the
// caller, a recording put back into the ring that cuts out to the same frames and labels,
// and the refusals with their log texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speaker/enrollment.h"
#include "speaker/speaker.h"
#include "speaker_lines.h"
#include "support/ps_support.h"

namespace {

// A ring of 8 frames of 2 features holding frames (i, 100 + i) and a last result of two
// entries: frames 1-2 labelled 7, frames 3-5 labelled 9.
SpeakerPtr Spotted() {
    SpeakerPtr sp(Speaker_create(1, 2, 1, 25, 2));
    std::vector<std::vector<int16_t>> frames;
    for (int16_t i = 0; i < 6; ++i) frames.push_back({i, static_cast<int16_t>(100 + i)});
    std::vector<int16_t*> rows;
    for (auto& f : frames) rows.push_back(f.data());
    std::vector<int16_t> starts = {1, 3};
    std::vector<uint16_t> ends = {3, 6}, ids = {7, 9};
    std::vector<float> scores = {1, 1};
    SpeakerModList l{2, starts.data(), ends.data(), ids.data(), scores.data()};
    EXPECT_EQ(loadFeatBuf(sp.get(), &l, rows.data(), 6, 2), 1);
    return sp;
}

std::vector<int16_t> Data(const Speaker* s, int i) {
    const SpeakerRecording& r = s->subjects[0].recordings[i];
    return std::vector<int16_t>(r.data, r.data + r.numValues);
}

TEST(Enrollment, SpottedPhrasesAreStoredAndComeBackThroughTheRing) {
    SpeakerPtr sp = Spotted();
    ASSERT_EQ(Speaker_storeLastRecording(sp.get(), 1, 50, 0), 1);
    const std::vector<int16_t> stored = Data(sp.get(), 0);
    EXPECT_EQ(stored, (std::vector<int16_t>{7, 1, 101, 7, 2, 102, 9, 3, 103, 9, 4, 104, 9, 5, 105}));
    // Back into the ring and cut out again: the same frames and labels.
    ASSERT_EQ(Speaker_resetBuffers(sp.get()), 1);
    ASSERT_EQ(Speaker_copyTrainingDataToFeatBuf(sp.get(), 1, 0), 1);
    EXPECT_EQ(sp->featStartIdx, 0);
    EXPECT_EQ(sp->featStopIdx, 4);
    EXPECT_EQ(sp->delay, 0);
    ASSERT_EQ(Speaker_storeLastRecording(sp.get(), 1, 60, 0), 1);
    EXPECT_EQ(Data(sp.get(), 1), stored);
    // All slots used: a lower score is not stored and the call succeeds; force stores.
    const std::vector<int16_t> frame = {42, 43};
    const int16_t* rows[1] = {frame.data()};
    const int16_t labels[1] = {3};
    EXPECT_EQ(Speaker_saveLastRecording(sp.get(), 1, 1, 2, const_cast<int16_t* const*>(rows), labels, 10, 0), 1);
    EXPECT_EQ(Data(sp.get(), 0), stored);
    EXPECT_EQ(Speaker_saveLastRecording(sp.get(), 1, 1, 2, const_cast<int16_t* const*>(rows), labels, 10, 1), 1);
    EXPECT_EQ(Data(sp.get(), 0), (std::vector<int16_t>{3, 42, 43}));
    // Labels that never change give one entry over all frames.
    ASSERT_EQ(Speaker_copyTrainingDataToFeatBuf(sp.get(), 1, 0), 1);
    ASSERT_EQ(sp->lastResult->count, 1u);
    EXPECT_EQ(sp->lastResult->starts[0], 0);
    EXPECT_EQ(sp->lastResult->ends[0], 1);
    EXPECT_EQ(sp->lastResult->ids[0], 3);
}

TEST(Enrollment, RefusalsLogAndReturnZero) {
    Lines lines;
    SpeakerPtr sp(Speaker_create(1, 2, 1, 25, 2));
    EXPECT_EQ(Speaker_storeLastRecording(sp.get(), 1, 50, 0), 0);
    EXPECT_TRUE(lines.Has("Error: no recognition result found\n"));
    EXPECT_EQ(Speaker_storeLastRecording(nullptr, 1, 50, 0), 0);
    EXPECT_TRUE(lines.Has("Error: Speaker_storeLastRecording called with NULL spkr object\n"));
    EXPECT_EQ(Speaker_saveLastRecording(nullptr, 1, 0, 2, nullptr, nullptr, 1, 0), 0);
    EXPECT_TRUE(lines.Has("Error: Speaker_saveLastRecording called with NULL spkr object\n"));
    EXPECT_EQ(Speaker_copyTrainingDataToFeatBuf(nullptr, 1, 0), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_copyTrainingDataToFeatBuf with NULL spkr\n"));
    EXPECT_EQ(Speaker_storeLastRecording(sp.get(), 9, 50, 0), 0);
    EXPECT_TRUE(lines.Has("Error: subject ID 9 not found in speaker object\n"));
    // A recording index past the recordings, and one longer than the ring, are refused.
    EXPECT_EQ(Speaker_copyTrainingDataToFeatBuf(sp.get(), 1, 5), 0);
    std::vector<std::vector<int16_t>> frames(9, std::vector<int16_t>{1, 2});
    std::vector<int16_t*> rows;
    for (auto& f : frames) rows.push_back(f.data());
    std::vector<int16_t> labels(9, 4);
    ASSERT_EQ(Speaker_saveLastRecording(sp.get(), 1, 9, 2, rows.data(), labels.data(), 1, 0), 1);
    const uint32_t slot = sp->subjects[0].numRecordings - 1;
    EXPECT_EQ(Speaker_copyTrainingDataToFeatBuf(sp.get(), 1, static_cast<int>(slot)), 0);
    EXPECT_TRUE(lines.Has("the ring holds 8"));
    EXPECT_EQ(sp->hasLastResult, 0);
}

}  // namespace
