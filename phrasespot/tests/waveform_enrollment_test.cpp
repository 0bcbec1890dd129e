// Enrollment from waveforms on the test model pair: the phrase found in sox-made audio by
// a runtime of the search's own, its frames and alignments, and the phrase stored as a
// subject's recording; the search's recogniser still spots afterwards.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "search/traceback.h"
#include "speaker/enrollment.h"
#include "speaker/waveform_enrollment.h"
#include "speaker_lines.h"
#include "model_pair.h"
#include "spot_audio.h"
#include "support/ps_support.h"

namespace {

namespace sa = spotaudio;

using Model = ModelPair;

// Owns the rows and the three alignment lists and frees them when it goes out of scope, also when
// an assertion leaves the test early. A copy would free them twice, so it is handed around by
// pointer. `result` starts at -1, a value that none of the tests expects from a search.
struct Found {
    int16_t** rows = nullptr;
    uint32_t frames = 0, dim = 0, startMs = 0;
    AlignmentList* lists[3] = {nullptr, nullptr, nullptr};
    int result = -1;
    ~Found() {
        Speaker_freeRows(rows);
        for (AlignmentList* a : lists) alignmentFree(a);
    }
};

// The length passed is in samples, not bytes. `f` should be fresh, because the call writes over
// its pointers and whatever they held would be lost.
void Spot(const Model& m, const std::vector<int16_t>& audio, Found* f, int type = SPEAKER_SEARCH_PHRASESPOT) {
    f->result = getFeatsFromWaveform(m.Front(), m.search->fixedScores, m.Net(), m.search, type, audio.data(),
                                     static_cast<uint32_t>(audio.size()), &f->rows, &f->frames, &f->dim, f->lists,
                                     &f->startMs);
}

TEST(WaveformEnrollment, ThePhraseIsCutOutOfTheWaveformWithItsAlignments) {
    Model m;
    ASSERT_NE(m.search, nullptr);
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    Found f;
    Spot(m, audio, &f);
    ASSERT_EQ(f.result, 1);
    ASSERT_NE(f.rows, nullptr);
    ASSERT_TRUE(f.lists[0] && f.lists[1] && f.lists[2]);
    EXPECT_EQ(f.dim, 39u);
    // The tones last 0.6 s after 1 s of noise: the phrase lies around them.
    EXPECT_GT(f.frames, 40u);
    EXPECT_LT(f.frames, 90u);
    EXPECT_GT(f.startMs, 800u);
    EXPECT_LT(f.startMs, 1200u);
    // Every alignment starts at the phrase's first frame and none runs past its end.
    const AlignmentList* st = f.lists[2];
    // Frames are counted from the start of the phrase, not of the waveform. Ends are exclusive, so
    // the last one equals the number of frames.
    EXPECT_EQ(st->startFrame[0], 0);
    EXPECT_EQ(st->endFrame[st->count - 1], f.frames);
    for (const AlignmentList* a : f.lists)
        for (uint32_t e = 0; e < a->count; ++e) EXPECT_LE(a->endFrame[e], f.frames);
    // The frames handed out are the waveform's own frames from the phrase's start on.
    int16_t** all = nullptr;
    uint32_t n = 0, dim = 0;
    // The features of the whole waveform are computed separately as a reference, in rows that this
    // test has to free.
    ASSERT_EQ(computeWaveFeats(nullptr, m.Front(), audio.data(), static_cast<uint32_t>(audio.size()), &all, &n, &dim),
              1);
    // Turns milliseconds into a row index, 10 ms a frame: a start of 1000 ms is row 100. The check
    // below keeps `first + i` inside the reference rows.
    const uint32_t first = f.startMs / 10;
    ASSERT_LE(first + f.frames, n);
    for (uint32_t i = 0; i < f.frames; ++i)
        ASSERT_EQ(memcmp(f.rows[i], all[first + i], sizeof(int16_t) * dim), 0) << "frame " << i;
    Speaker_freeRows(all);

    // The search's floors are back and its own recogniser still spots the phrase.
    const SearchNetwork* net = m.search->net;
    // A network without floors has nothing to put back, so a count of zero passes too.
    EXPECT_TRUE(net->floorCount == 0 || net->stateFloors != nullptr);
    ASSERT_EQ(zqvPhrasespotConfigSet(m.s, m.r, m.search, 3, 100.0f), 1);
    ASSERT_EQ(zqvRecogInit(m.s, m.r, m.search, 3), 1) << zqvGetLastError(m.s);
    int16_t status = -1;
    bool spotted = false;
    for (size_t at = 0; at < audio.size() && !spotted; at += 320) {
        // The audio goes in blocks of 320 samples and the last may be shorter: 1000 samples would
        // go as 320, 320, 320 and 40. Feeding stops at the first status of 3, which is taken as a
        // spot.
        const uint32_t k = static_cast<uint32_t>(audio.size() - at < 320 ? audio.size() - at : 320);
        ASSERT_EQ(zqvRecogPipe(m.s, m.r, k, audio.data() + at, 2, &status), 1);
        spotted = status == 3;
    }
    EXPECT_TRUE(spotted);
}

TEST(WaveformEnrollment, TheFoundPhraseIsStoredLabelledWithItsUnits) {
    Model m;
    ASSERT_NE(m.search, nullptr);
    // The speaker holds subject 7 and frames of 39 values, the width the front end delivers;
    // storing depends on both.
    SpeakerPtr sp(Speaker_create(7, 3, 100, 10, 39));
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    ASSERT_EQ(storeFeatsFromWaveform(sp.get(), 7, m.Front(), m.search->fixedScores, m.Net(), m.search, SPEAKER_SEARCH_PHRASESPOT,
                                     audio.data(), static_cast<uint32_t>(audio.size()), 0),
              1);
    const SpeakerSubject& sub = sp->subjects[0];
    ASSERT_EQ(sub.numRecordings, 1u);
    Found f;
    // The search is run again to get frames and alignments to compare with, so this test relies on
    // two searches of the same audio giving the same result.
    Spot(m, audio, &f);
    // Each stored frame takes 40 values: one label and 39 features.
    ASSERT_EQ(sub.recordings[0].numValues, f.frames * 40u);
    // Label then features per frame; the labels follow the unit alignment in order.
    const AlignmentList* units = f.lists[1];
    // `e` moves only forward, as both frames and units are in time order. With unit ends of 5 and
    // 9, frames 0 to 4 carry the first unit and frame 5 begins the second.
    uint32_t e = 0;
    for (uint32_t i = 0; i < f.frames; ++i) {
        const int16_t* v = sub.recordings[0].data + i * 40;
        while (e + 1 < units->count && i >= units->endFrame[e]) ++e;
        // The label shares an array of signed values, so it is cast back to unsigned; an id above
        // 32767 would otherwise compare as negative.
        ASSERT_EQ(static_cast<uint16_t>(v[0]), units->id[e]) << "frame " << i;
        ASSERT_EQ(memcmp(v + 1, f.rows[i], 39 * sizeof(int16_t)), 0);
    }
    // Back into the ring it reads as the phrase again.
    ASSERT_EQ(Speaker_copyTrainingDataToFeatBuf(sp.get(), 7, 0), 1);
    uint32_t n = 0, dim = 0;
    int16_t** rows = Speaker_linearizeData(sp.get(), &n, &dim);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(n, f.frames);
    Speaker_freeRows(rows);
}

TEST(WaveformEnrollment, RefusalsLogTheirTexts) {
    Model m;
    ASSERT_NE(m.search, nullptr);
    Lines lines;
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    Found f;
    const std::vector<int16_t> none;
    // Just the length is at fault here; the audio pointer is valid. An empty waveform logs a
    // warning and returns 3, apart from the 0 of the errors below, and leaves the outputs
    // untouched.
    f.result = getFeatsFromWaveform(m.Front(), nullptr, m.Net(), m.search, SPEAKER_SEARCH_PHRASESPOT, audio.data(),
                                    0, &f.rows, &f.frames, &f.dim, f.lists, &f.startMs);
    EXPECT_EQ(f.result, 3);
    EXPECT_EQ(f.rows, nullptr);
    EXPECT_EQ(f.frames, 0u);
    EXPECT_TRUE(lines.Has("Warning: getFeatsFromWaveform() called with zero-length wav\n"));
    struct Case {
        const featObC* front;
        const CnnC* net;
        zqvSearch* search;
        int type;
        const int16_t* samples;
        const char* text;
    };
    // Each row spoils one argument and keeps the others usable, so the logged text can be tied to
    // that argument. The fixed scores are null in every row, and none of the expected texts
    // concerns them.
    const Case cases[] = {
        {nullptr, m.Net(), m.search, 2, audio.data(), "Error: getFeatsFromWaveform() called with NULL featObC\n"},
        {m.Front(), nullptr, m.search, 2, audio.data(), "Error: getFeatsFromWaveform() called with NULL nnc\n"},
        {m.Front(), m.Net(), nullptr, 2, audio.data(), "Error: called getFeatsFromWaveform with NULL search object\n"},
        {m.Front(), m.Net(), m.search, 4, audio.data(), "Error: searchType should be 2 (phrasespot) or 1 (standard)\n"},
        {m.Front(), m.Net(), m.search, 1, audio.data(), "Error: specified 'standard' search, but search flag = 1\n"},
        {m.Front(), m.Net(), m.search, 2, nullptr, "Error: getFeatsFromWaveform() called with NULL wav\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Found g;
        g.result = getFeatsFromWaveform(c.front, nullptr, c.net, c.search, c.type, c.samples,
                                        static_cast<uint32_t>(audio.size()), &g.rows, &g.frames, &g.dim, g.lists,
                                        &g.startMs);
        EXPECT_EQ(g.result, 0);
        EXPECT_TRUE(lines.Has(c.text));
    }
    SpeakerPtr sp(Speaker_create(7, 3, 100, 10, 39));
    EXPECT_EQ(storeFeatsFromWaveform(nullptr, 7, m.Front(), nullptr, m.Net(), m.search, 2, audio.data(),
                                     static_cast<uint32_t>(audio.size()), 0),
              0);
    EXPECT_TRUE(lines.Has("Error: storeFeatsFromWaveform() called with NULL spkr\n"));
    // The speaker was made with subject 7, so 8 is unknown, and the message must name the id that
    // was asked for.
    EXPECT_EQ(storeFeatsFromWaveform(sp.get(), 8, m.Front(), nullptr, m.Net(), m.search, 2, audio.data(),
                                     static_cast<uint32_t>(audio.size()), 0),
              0);
    EXPECT_TRUE(lines.Has("Error: subject ID 8 not found in speaker object\n"));
    // A speaker whose frames are narrower than the front end's is refused, not overrun.
    SpeakerPtr narrow(Speaker_create(7, 3, 100, 10, 13));
    EXPECT_EQ(storeFeatsFromWaveform(narrow.get(), 7, m.Front(), m.search->fixedScores, m.Net(), m.search, 2, audio.data(),
                                     static_cast<uint32_t>(audio.size()), 0),
              0);
    // Refusing the 39-value frames for a speaker of 13 must leave no recording behind, not even an
    // empty one.
    EXPECT_EQ(narrow->subjects[0].numRecordings, 0u);
}

TEST(AlignmentCopy, ShiftsEveryFrameAndRefusesOffsetsPastSixteenBits) {
    AlignmentList* a = AlignmentList_Create(2, true);
    a->startFrame[0] = 0, a->endFrame[0] = 5, a->startFrame[1] = 5, a->endFrame[1] = 9;
    a->id[0] = 3, a->id[1] = 4;
    a->segmentScore[1] = -70;
    a->stateIndex[1] = 11;
    // The string is allocated separately from the list, so that the copy can be checked for having
    // one of its own.
    a->text[1] = static_cast<char*>(DBMalloc(3));
    memcpy(a->text[1], "aa", 3);
    a->score = -99;
    AlignmentList* c = alignmentCopy(a, 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->startFrame[0], 100);
    // Both starts and ends move by the offset: 9 + 100 = 109. Ids, scores and state indexes do not
    // depend on time and stay as they are.
    EXPECT_EQ(c->endFrame[1], 109);
    EXPECT_EQ(c->id[1], 4);
    EXPECT_EQ(c->segmentScore[1], -70);
    EXPECT_EQ(c->stateIndex[1], 11);
    EXPECT_EQ(c->score, -99);
    ASSERT_NE(c->text[1], nullptr);
    // The two lists are freed separately at the end, so the copy may not share the string's
    // memory.
    EXPECT_NE(c->text[1], a->text[1]);
    EXPECT_STREQ(c->text[1], "aa");
    EXPECT_EQ(alignmentCopy(a, 65535), nullptr);
    // The first entry alone would pass, as 5 + 65530 = 65535 still fits in sixteen bits. The later
    // end must be checked too, and the refusal gives no list at all rather than one with wrapped
    // frames.
    EXPECT_EQ(alignmentCopy(a, 65530), nullptr);  // 9 + 65530 does not fit
    EXPECT_EQ(alignmentCopy(nullptr, 0), nullptr);
    alignmentFree(c);
    alignmentFree(a);
}

}  // namespace
