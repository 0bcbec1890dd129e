// Anti-speaker data: locations added, reduced to their middle vectors, looked up through
// ties and context passes, kept to a search's categories, and assembled into anti-speaker
// recordings of the test model's phrase.
#include <gtest/gtest.h>

#include <stddef.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "speaker/anti_data.h"
#include "speaker_lines.h"
#include "model_pair.h"
#include "spot_audio.h"
#include "support/ps_support.h"

namespace {

namespace sa = spotaudio;

using Model = ModelPair;

// Adds a location of `n` frames whose first value counts up from `base`.
void Add(Speaker* sp, const Names3* names, uint16_t cat, int16_t side, uint16_t prev, uint16_t next, int n,
         int16_t base) {
    std::vector<std::vector<int16_t>> data(n, std::vector<int16_t>(3, 0));
    std::vector<int16_t*> rows;
    for (int i = 0; i < n; ++i) {
        data[i][0] = static_cast<int16_t>(base + i);
        rows.push_back(data[i].data());
    }
    ASSERT_EQ(Speaker_addToAntiDataModel(sp, names, cat, side, prev, next, nullptr, 0, rows.data(),
                                         static_cast<uint32_t>(n), 3),
              1);
}

TEST(AntiData, ReductionTiesAndContextPasses) {
    Model m;
    ASSERT_NE(m.r, nullptr);
    const Names3* names = m.r->desc->names;
    Lines lines;
    SpeakerPtr sp(Speaker_create(1, 4, 100, 10, 3));
    Add(sp.get(), names, 1, -1, 0, 2, 5, 10);   // location 0: exact context 0 -> 1 -> 2
    Add(sp.get(), names, 1, -1, 0, 0, 2, 20);   // location 1: only its previous category fits
    Add(sp.get(), names, 2, 1, 1, 0, 3, 30);    // location 2
    auto* d = static_cast<AntiData*>(sp->antiData);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->namesCrc, NamesChecksum(names));
    EXPECT_EQ(d->numLocations, 3u);
    EXPECT_EQ(d->numCats, 2);
    EXPECT_EQ(d->catLastLoc[0], 1u);

    // Two wanted, one exact: the second comes from the looser pass.
    int16_t** rows = nullptr;
    uint32_t n = 0, dim = 0;
    int32_t starts[2] = {0, 0};
    ASSERT_EQ(Speaker_findAntiData(sp.get(), 0, 1, 0, 2, 2, &rows, &n, &dim, starts), 1);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 5);
    EXPECT_EQ(rows[5][0], 20);
    Speaker_freeRows(rows);

    // A category tied to another is looked up under the other's locations.
    const uint16_t from[] = {7};
    const int16_t to[] = {2};
    ASSERT_EQ(Speaker_addAntiTies(sp.get(), 1, from, to), 1);
    ASSERT_EQ(Speaker_findAntiData(sp.get(), 0, 7, -1, -1, 1, &rows, &n, &dim, starts), 1);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(rows[0][0], 30);
    Speaker_freeRows(rows);
    EXPECT_EQ(Speaker_findAntiData(sp.get(), 0, 9, -1, -1, 1, &rows, &n, &dim, starts), 0);
    EXPECT_TRUE(lines.Has("Error: can't find category 9 in anti-speaker data\n"));

    // Five vectors reduce to the third.
    AntiData* small = compressAntiData(d, names);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->numVectors, 3u);
    EXPECT_EQ(small->vectors[0].values[0], 12);
    EXPECT_EQ(small->vectors[1].values[0], 20);  // (0 + 1) / 2 of two
    EXPECT_EQ(small->numTies, 1);
    EXPECT_EQ(small->locFirstVec[2], 2u);
    antiDataFree(small);
    AntiData empty = {};
    EXPECT_EQ(compressAntiData(&empty, names), nullptr);
    EXPECT_TRUE(lines.Has("Error: compressAntiData called with object with no data\n"));
    EXPECT_EQ(compressAntiData(nullptr, names), nullptr);
    EXPECT_TRUE(lines.Has("Error: compressAntiData called with NULL antiData object\n"));

    // A copy is deep and frees whole.
    AntiData* copy = antiDataCopy(d);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->vectors[0].values, d->vectors[0].values);
    EXPECT_EQ(copy->vectors[4].values[0], 14);
    antiDataFree(copy);
}

TEST(AntiData, AntiSpeakerRecordingsOfThePhrase) {
    Model m;
    ASSERT_NE(m.search, nullptr);
    const Names3* names = m.r->desc->names;
    Lines lines;
    SpeakerPtr sp(Speaker_create(1, 4, 100, 10, 3));
    ASSERT_EQ(Speaker_addSubject(sp.get(), 9), 1);
    EXPECT_EQ(Speaker_addAntiData(sp.get(), m.search->vit, names, 9, 2, 0), 0);  // no store yet
    EXPECT_EQ(sp->subjects[1].numRecordings, 0u);                                 // and nothing added
    for (uint16_t cat = 0; cat < 4; ++cat) {
        Add(sp.get(), names, cat, 0, 0xFFFF, 0xFFFF, 3, static_cast<int16_t>(100 * cat));
        Add(sp.get(), names, cat, 0, 0xFFFF, 0xFFFF, 2, static_cast<int16_t>(100 * cat + 50));
    }
    ASSERT_EQ(Speaker_addAntiData(sp.get(), m.search->vit, names, 9, 2, 0), 1);
    const SpeakerSubject& b = sp->subjects[1];
    ASSERT_EQ(b.numRecordings, 2u);
    // Each triplet's category labels the frames of its locations: three frames of the first
    // location in the first recording, two of the second in the other.
    for (uint32_t r = 0; r < 2; ++r) {
        const SpeakerRecording& rec = b.recordings[r];
        ASSERT_GT(rec.numValues, 0u);
        ASSERT_EQ(rec.numValues % 4, 0u);
        for (uint32_t i = 0; i < rec.numValues; i += 4) {
            const int16_t label = rec.data[i], value = rec.data[i + 1];
            EXPECT_EQ(value / 100, label);
            EXPECT_EQ(value % 100 >= 50, r == 1);
        }
    }
    // Kept to what the search uses, the store renumbers its categories.
    auto* d = static_cast<AntiData*>(sp->antiData);
    AntiData* forSearch = antiDataForSearch(d, m.search->net);
    ASSERT_NE(forSearch, nullptr);
    EXPECT_LE(forSearch->numCats, d->numCats);
    EXPECT_GT(forSearch->numCats, 0);
    for (uint16_t c = 0; c < forSearch->numCats; ++c) EXPECT_EQ(forSearch->catIds[c], c);
    antiDataFree(forSearch);
    EXPECT_EQ(Speaker_addAntiData(sp.get(), m.search->vit, nullptr, 9, 2, 0), 0);
    EXPECT_TRUE(lines.Has("Error: Speaker_addAntiData called with null names obj\n"));
    EXPECT_EQ(Speaker_addAntiData(sp.get(), m.search->vit, names, 5, 2, 0), 0);
    EXPECT_TRUE(lines.Has("Error in Speaker_addAntiData(): can't find subject ID 5\n"));
}

}  // namespace
