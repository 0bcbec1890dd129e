// The speaker object as the enrollment side uses it: creation and its refusals, subjects
// added and removed, the replacement rule of recording slots, the feature ring cut out
// across its end, and the object stored and read back through its container type.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "platform/test_support.h"
#include "speaker/anti_data.h"
#include "speaker/feats_db.h"
#include "speaker/gender.h"
#include "speaker/speaker.h"
#include "speaker_lines.h"
#include "support/ps_support.h"

namespace {

// Checks that the container's schema for each speaker type describes the C++ struct exactly.
// Records are read and written through these schemas, so a struct member that moves, grows or is
// added has to change here and in the schema together.
TEST(SpeakerObject, RecordsMatchTheStoredTypes) {
    zqvSession* s = zqvSessionCreate();
    // Offsets are compared by position, so they must be listed in the schema's field order, not
    // merely as a set.
    struct Layout {
        const char* type;
        size_t size;
        std::vector<size_t> offsets;
    };
    const Layout layouts[] = {
        {"speaker/modlist1", sizeof(SpeakerModList),
         {offsetof(SpeakerModList, count), offsetof(SpeakerModList, starts), offsetof(SpeakerModList, ends),
          offsetof(SpeakerModList, ids), offsetof(SpeakerModList, scores)}},
        {"speaker/speakerVecShort1", sizeof(SpeakerRecording),
         {offsetof(SpeakerRecording, numValues), offsetof(SpeakerRecording, data), offsetof(SpeakerRecording, time),
          offsetof(SpeakerRecording, score)}},
        {"speaker/spkrSubject2", sizeof(SpeakerSubject),
         {offsetof(SpeakerSubject, id), offsetof(SpeakerSubject, numRecordings), offsetof(SpeakerSubject, maxRecordings),
          offsetof(SpeakerSubject, recordings), offsetof(SpeakerSubject, dither), offsetof(SpeakerSubject, param512),
          offsetof(SpeakerSubject, learnRate), offsetof(SpeakerSubject, rateDecay),
          offsetof(SpeakerSubject, numPasses), offsetof(SpeakerSubject, trained),
          offsetof(SpeakerSubject, speakerNet), offsetof(SpeakerSubject, reserved40),
          offsetof(SpeakerSubject, adapted), offsetof(SpeakerSubject, flag45), offsetof(SpeakerSubject, inputMask),
          offsetof(SpeakerSubject, inputMaskLen), offsetof(SpeakerSubject, ignoredCats),
          offsetof(SpeakerSubject, numIgnoredCats), offsetof(SpeakerSubject, hasAntiNet),
          offsetof(SpeakerSubject, antiNet), offsetof(SpeakerSubject, reserved68)}},
        {"speaker/speaker5", sizeof(Speaker),
         {offsetof(Speaker, featDim), offsetof(Speaker, featBufLen), offsetof(Speaker, featBufValues),
          offsetof(Speaker, featBufLen2), offsetof(Speaker, featBuf), offsetof(Speaker, featRows),
          offsetof(Speaker, featStartIdx), offsetof(Speaker, featStopIdx), offsetof(Speaker, delay),
          offsetof(Speaker, hasLastResult), offsetof(Speaker, lastResult), offsetof(Speaker, active),
          offsetof(Speaker, capture), offsetof(Speaker, maxRecordings), offsetof(Speaker, numSubjects),
          offsetof(Speaker, subjects), offsetof(Speaker, antiCount), offsetof(Speaker, antiData),
          offsetof(Speaker, genderModelCount), offsetof(Speaker, genderModel), offsetof(Speaker, featsDBCount),
          offsetof(Speaker, featsDB)}},
        {"speaker/sfaMatrix1", sizeof(SfaMatrix),
         {offsetof(SfaMatrix, rows), offsetof(SfaMatrix, size), offsetof(SfaMatrix, values),
          offsetof(SfaMatrix, rowPtrs), offsetof(SfaMatrix, rows2), offsetof(SfaMatrix, cols2)}},
        {"speaker/sfaTrain1", sizeof(SfaClass),
         {offsetof(SfaClass, numComponents), offsetof(SfaClass, means), offsetof(SfaClass, second),
          offsetof(SfaClass, invCov), offsetof(SfaClass, reserved), offsetof(SfaClass, constant)}},
        {"speaker/sfa1", sizeof(GenderModel),
         {offsetof(GenderModel, numRawFeats), offsetof(GenderModel, numFeats), offsetof(GenderModel, projDim),
          offsetof(GenderModel, projectionSize), offsetof(GenderModel, numPairs), offsetof(GenderModel, projection),
          offsetof(GenderModel, featMean), offsetof(GenderModel, pairFirst), offsetof(GenderModel, pairSecond),
          offsetof(GenderModel, work), offsetof(GenderModel, numClasses), offsetof(GenderModel, classes)}},
        {"speaker/speakerAntiVec1", sizeof(AntiVector), {offsetof(AntiVector, dim), offsetof(AntiVector, values)}},
        {"speaker/speakerAntiData3", sizeof(AntiData),
         {offsetof(AntiData, namesCrc), offsetof(AntiData, compressed), offsetof(AntiData, numVectors),
          offsetof(AntiData, vectors), offsetof(AntiData, vectorLocation), offsetof(AntiData, numLocations),
          offsetof(AntiData, numCats), offsetof(AntiData, locCat), offsetof(AntiData, locSide),
          offsetof(AntiData, locPrev), offsetof(AntiData, locNext), offsetof(AntiData, locFirstVec),
          offsetof(AntiData, locLastVec), offsetof(AntiData, catIds), offsetof(AntiData, catFirstLoc),
          offsetof(AntiData, catLastLoc), offsetof(AntiData, numTies), offsetof(AntiData, tieFrom),
          offsetof(AntiData, tieTo), offsetof(AntiData, numIgnored), offsetof(AntiData, ignored)}},
        {"speaker/speakerDBFeats1", sizeof(FeatsFile),
         {offsetof(FeatsFile, frames), offsetof(FeatsFile, dim), offsetof(FeatsFile, values),
          offsetof(FeatsFile, frames2), offsetof(FeatsFile, data), offsetof(FeatsFile, rows)}},
        {"speaker/idxInfo1", sizeof(FeatsSegment),
         {offsetof(FeatsSegment, category), offsetof(FeatsSegment, file), offsetof(FeatsSegment, firstFrame)}},
        {"speaker/catIdxList1", sizeof(FeatsCatList), {offsetof(FeatsCatList, count), offsetof(FeatsCatList, entries)}},
        {"speaker/speakerFeatsDB1", sizeof(FeatsDB),
         {offsetof(FeatsDB, namesCrc), offsetof(FeatsDB, reserved1), offsetof(FeatsDB, seed),
          offsetof(FeatsDB, reserved3), offsetof(FeatsDB, numFiles), offsetof(FeatsDB, files),
          offsetof(FeatsDB, numCats), offsetof(FeatsDB, cats), offsetof(FeatsDB, numSegments),
          offsetof(FeatsDB, segments), offsetof(FeatsDB, catSegments), offsetof(FeatsDB, pairCount),
          offsetof(FeatsDB, pairFirst), offsetof(FeatsDB, pairSecond), offsetof(FeatsDB, listCount),
          offsetof(FeatsDB, list)}},
    };
    for (const Layout& l : layouts) {
        // Names the type in any failure below, since the same checks run for every row of the
        // table.
        SCOPED_TRACE(l.type);
        zqvTypeSchema* t = nullptr;
        // Has to stop the test on failure, because t stays null and is dereferenced on the next
        // line.
        ASSERT_EQ(Cntr_FindType(s, l.type, &t), CNTR_OK);
        EXPECT_EQ(t->recordSize, l.size);
        // The counts must agree before the loop runs: f indexes both lists, and a schema with more
        // fields than the row lists would read past the end of l.offsets.
        ASSERT_EQ(t->numFields, l.offsets.size());
        for (uint32_t f = 0; f < t->numFields; ++f) EXPECT_EQ(t->fields[f].offset, l.offsets[f]) << "field " << f;
    }
    zqvSessionDestroy(s);
}

// The ring length follows from the state count and the frame size. The lengths expected in these
// tests fit states * 200 / frameSize, here 100 * 200 / 10 = 2000 frames, each of 39 values.
TEST(SpeakerObject, CreationSizesTheRingAndRefusesBadArguments) {
    SpeakerPtr sp(Speaker_create(7, 3, 100, 10, 39));
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->featBufLen, 2000u);
    EXPECT_EQ(sp->featBufValues, 2000u * 39);
    // A fresh ring is marked by indexes outside its rows: start at -1 and stop at 2000, one past
    // the last valid row 1999.
    EXPECT_EQ(sp->featStartIdx, -1);
    EXPECT_EQ(sp->featStopIdx, 2000);
    // Rows are pointers into one contiguous block, so row i begins at value i * featDim.
    EXPECT_EQ(sp->featRows[1999], sp->featBuf + 1999 * 39);
    ASSERT_EQ(sp->numSubjects, 1);
    const SpeakerSubject& sub = sp->subjects[0];
    EXPECT_EQ(sub.id, 7);
    EXPECT_EQ(sub.maxRecordings, 3u);
    uint32_t rateBits = 0;
    // The bits are compared to pin the exact stored float. 0x3E2AAAC1 is the float nearest to
    // 0.166667, whereas 1/6 itself would be 0x3E2AAAAB.
    memcpy(&rateBits, &sub.learnRate, 4);
    EXPECT_EQ(rateBits, 0x3E2AAAC1u);
    EXPECT_FLOAT_EQ(sub.dither, 0.06f);
    EXPECT_FLOAT_EQ(sub.rateDecay, 0.95f);
    EXPECT_EQ(sub.numPasses, 1);
    EXPECT_EQ(sub.param512, 512);
    struct Case {
        int id;
        uint32_t states;
        int frameSize;
        int16_t dim;
        const char* text;
    };
    // Each row breaks one rule and carries a piece of the message it must produce. 3277 states at
    // frame size 10 give 3277 * 200 / 10 = 65540 frames, just over the limit. The last row takes a
    // state count at the top of the 32-bit range, where only the limit in the message is matched,
    // not the computed length.
    const Case refused[] = {
        {1, 0, 10, 39, "numStates = 0, frameSize = 10"},
        {1, 10, 0, 39, "numStates = 10, frameSize = 0"},
        {1, 10, 10, 0, "featDim = 0"},
        {0xFFFF, 10, 10, 39, "subject ID of 65535 is not allowed"},
        {1, 3277, 10, 39, "circular buffer too long at 65540 frames (max is 65534)"},
        {1, 0xFFFFFFFFu, 1, 39, "max is 65534"},
    };
    for (const Case& c : refused) {
        // Made anew for each case, so a message from one refusal cannot satisfy the check of the
        // next.
        Lines lines;
        EXPECT_EQ(Speaker_create(c.id, 3, c.states, c.frameSize, c.dim), nullptr) << c.text;
        EXPECT_TRUE(lines.Has(c.text)) << c.text;
    }
    // The largest state count accepted at this frame size; one more is the 3277 refused above.
    SpeakerPtr longest(Speaker_create(1, 3, 3276, 10, 2));  // 65520 frames
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->featBufLen, 65520u);
}

// Subjects are kept in an array in the order they were added, and the lookups below return
// positions in it, not IDs. An ID can appear only once.
TEST(SpeakerObject, SubjectsComeAndGo) {
    SpeakerPtr sp(Speaker_create(1, 2, 10, 10, 4));
    Lines lines;
    EXPECT_EQ(Speaker_addSubject(sp.get(), 2), 1);
    EXPECT_EQ(Speaker_addSubject(sp.get(), 3), 1);
    EXPECT_EQ(Speaker_addSubject(sp.get(), 2), 0);
    EXPECT_TRUE(lines.Has("subject ID 2 already exists"));
    EXPECT_EQ(Speaker_addSubject(sp.get(), 0xFFFF), 0);
    EXPECT_EQ(Speaker_findSubjectIdx(sp.get(), 3), 2);
    // 0xFFFF means not found. A null speaker gives 0 instead, as the next line shows.
    EXPECT_EQ(Speaker_findSubjectIdx(sp.get(), 9), 0xFFFF);
    EXPECT_EQ(Speaker_findSubjectIdx(nullptr, 3), 0);
    uint16_t* ids = nullptr;
    uint16_t count = 0;
    // The return value says whether the given ID is present, while the list and count cover all
    // subjects. The array is allocated for the caller, who releases it with DBFree.
    EXPECT_EQ(Speaker_IDlist(sp.get(), 2, &ids, &count), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 3), (std::vector<uint16_t>{1, 2, 3}));
    DBFree(ids);
    // An absent ID changes only the return value: the count is still filled in, and the list
    // pointer may be null when the array is not wanted.
    EXPECT_EQ(Speaker_IDlist(sp.get(), 9, nullptr, &count), 0);
    EXPECT_EQ(count, 3);
    // A subject with recordings is emptied by a reset and keeps its place.
    ASSERT_EQ(takeRecordingSlot(sp.get(), 1, 10, 0), 0);
    // These buffers come from DBCalloc because the speaker object takes them over and releases
    // them itself; memory from new or a vector would not match. The argument is a size in bytes.
    sp->subjects[1].recordings[0].data = static_cast<int16_t*>(DBCalloc(10));
    sp->subjects[1].inputMask = static_cast<uint8_t*>(DBCalloc(4));
    sp->subjects[1].inputMaskLen = 4;
    EXPECT_EQ(Speaker_reset(sp.get(), 2), 1);
    EXPECT_EQ(sp->subjects[1].numRecordings, 0u);
    EXPECT_EQ(sp->subjects[1].inputMask, nullptr);
    EXPECT_EQ(Speaker_reset(sp.get(), 9), 0);
    // Removing keeps the order of the others; an unknown ID is a warning only.
    EXPECT_EQ(Speaker_removeSubject(sp.get(), 2), 1);
    ASSERT_EQ(sp->numSubjects, 2);
    EXPECT_EQ(sp->subjects[1].id, 3);
    // ID 9 was already used in calls above, so the text is cleared to make sure the warning comes
    // from this removal.
    lines.text.clear();
    EXPECT_EQ(Speaker_removeSubject(sp.get(), 9), 1);
    EXPECT_TRUE(lines.Has("Warning: subject ID 9 not found"));
    EXPECT_EQ(Speaker_removeSubject(sp.get(), 1), 1);
    EXPECT_EQ(Speaker_removeSubject(sp.get(), 3), 1);
    EXPECT_EQ(sp->numSubjects, 0);
    // Removing the last subject leaves a null array, not an empty allocation. Removing from that
    // empty state still succeeds, but freeSubjectMemory reports a missing ID with 0.
    EXPECT_EQ(sp->subjects, nullptr);
    EXPECT_EQ(Speaker_removeSubject(sp.get(), 3), 1);
    EXPECT_EQ(freeSubjectMemory(sp.get(), 3), 0);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it every
    // lambda has its own type and the braced list could not be deduced.
    for (auto fn : {+[] { return Speaker_destroy(nullptr); }, +[] { return Speaker_resetBuffers(nullptr); },
                    +[] { return Speaker_removeSubject(nullptr, 1); }, +[] { return Speaker_addSubject(nullptr, 1); }})
        EXPECT_EQ(fn(), 0);
    // On a null speaker both outputs are overwritten: ids still held the freed pointer and count
    // was 3, so null and 0 prove that they were set.
    EXPECT_EQ(Speaker_IDlist(nullptr, 1, &ids, &count), 0);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(count, 0);
}

// Slots fill up to the maximum; then a new recording must beat the worst score (the
// oldest among equal worst ones) unless forced.
TEST(SpeakerObject, RecordingSlotsReplaceTheWorstOldest) {
    SpeakerPtr sp(Speaker_create(1, 3, 10, 10, 4));
    // While there is room, the result is the next free index, whatever the score.
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 50, 0), 0);
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 20, 0), 1);
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 20, 0), 2);
    SpeakerRecording* r = sp->subjects[0].recordings;
    // Times are set by hand because slots taken this quickly may carry the same stamp. Scores are
    // now 50, 20, 20, with slot 2 older than slot 1.
    r[1].time = 2000;
    r[2].time = 1000;  // the older of the two worst
    // A tie with the worst score is not enough: 20 against 20 is turned down with -1, and the
    // stored recordings stay as they are.
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 20, 0), -1);
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 5, 0), -1);
    EXPECT_EQ(sp->subjects[0].numRecordings, 3u);
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 30, 0), 2);
    EXPECT_EQ(r[2].score, 30);
    // Taking a slot stamps it with a new time, so it no longer counts as the oldest.
    EXPECT_GT(r[2].time, 1000u);
    // Scores are now 50, 20, 30, so slot 1 is the worst. Forcing skips only the comparison of
    // scores, not the choice of slot, and 1 replaces 20.
    EXPECT_EQ(takeRecordingSlot(sp.get(), 0, 1, 1), 1);  // forced
    EXPECT_EQ(r[1].score, 1);
    // -2 means that no slot can exist at all, either for a subject index out of range or for a
    // maximum of zero recordings, and forcing does not change that. -1 means only that the score
    // was too low.
    EXPECT_EQ(takeRecordingSlot(sp.get(), 5, 1, 1), -2);
    SpeakerPtr none(Speaker_create(1, 0, 10, 10, 4));
    EXPECT_EQ(takeRecordingSlot(none.get(), 0, 1, 1), -2);
}

// Builds an alignment list with one start, end and ID per entry and every score 1. The local list
// only borrows the vectors' memory, which ends with this function, so a copy is returned; the
// caller releases it with speakerModListFree.
SpeakerModList* Alignment(std::vector<int16_t> starts, std::vector<uint16_t> ends, std::vector<uint16_t> ids) {
    SpeakerModList l{static_cast<uint32_t>(starts.size()), starts.data(), ends.data(), ids.data(), nullptr};
    std::vector<float> scores(starts.size(), 1.0f);
    l.scores = scores.data();
    return speakerModListCopy(&l);
}

// The ring holds frames 0..9 of a phrase ending at its newest frame; the cut-out phrase
// comes back in time order across the ring's end, with one label per frame.
TEST(SpeakerObject, PhraseIsCutOutOfTheRingInTimeOrder) {
    SpeakerPtr sp(Speaker_create(1, 3, 1, 25, 2));  // 8 frames
    ASSERT_EQ(sp->featBufLen, 8u);
    std::vector<std::vector<int16_t>> frames;
    // The first value of each frame is its number, which lets the checks below read the time order
    // straight from the data.
    for (int16_t i = 0; i < 6; ++i) frames.push_back({i, static_cast<int16_t>(100 + i)});
    std::vector<int16_t*> rows;
    for (auto& f : frames) rows.push_back(f.data());
    // Ends are exclusive: ID 7 covers frames 0 and 1, ID 9 covers 2 to 4. The phrase is 5 - 0 = 5
    // frames long, one fewer than the six frames loaded.
    SpeakerModList* a = Alignment({0, 2}, {2, 5}, {7, 9});
    ASSERT_EQ(loadFeatBuf(sp.get(), a, rows.data(), 6, 2), 1);
    EXPECT_EQ(sp->featStopIdx, 5);
    uint32_t n = 0, dim = 0;
    // Counts back from the newest row: stop 5 and length 5 give first row 5 - 5 + 1 = 1.
    int16_t** cut = Speaker_linearizeData(sp.get(), &n, &dim);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(dim, 2u);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(cut[i][0], static_cast<int16_t>(i + 1));  // frames 1..5
    Speaker_freeRows(cut);
    // The ring went on: frames 10.. written over the start; the phrase ends two frames
    // before the newest (delay 2) and spans the ring's end.
    for (uint32_t i = 0; i < 8; ++i) sp->featRows[i][0] = static_cast<int16_t>(i < 3 ? 8 + i : i);
    sp->featStopIdx = 2;  // frame 10 is the newest
    // The phrase now ends at row 2 - 2 = 0, which holds frame 8. Five frames back from there is
    // row -4, which wraps to row 4, so rows 4, 5, 6, 7 and 0 are read in that order.
    sp->delay = 2;
    cut = Speaker_linearizeData(sp.get(), &n, &dim);
    ASSERT_NE(cut, nullptr);
    std::vector<int16_t> order;
    for (uint32_t i = 0; i < n; ++i) order.push_back(cut[i][0]);
    EXPECT_EQ(order, (std::vector<int16_t>{4, 5, 6, 7, 8}));
    Speaker_freeRows(cut);
    // Six labels are asked for a five-frame phrase; the frame that no entry covers gets 0xFFFF.
    uint16_t* labels = lastResultLabels(sp.get(), 6);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(labels, labels + 6), (std::vector<uint16_t>{7, 7, 9, 9, 9, 0xFFFF}));
    DBFree(labels);
    // A result longer than the ring, or without entries, gives nothing.
    Lines lines;
    SpeakerModList* tooLong = Alignment({0}, {9}, {1});
    // Stretches the phrase to nine frames, one more than the ring's eight.
    sp->lastResult->ends[1] = 9;
    EXPECT_EQ(Speaker_linearizeData(sp.get(), &n, &dim), nullptr);
    EXPECT_TRUE(lines.Has("Error! 0 not equal to 9"));
    // Only the count is changed; the arrays stay, so it can be set back to 2 before the next load
    // replaces the list.
    sp->lastResult->count = 0;
    EXPECT_EQ(Speaker_linearizeData(sp.get(), &n, &dim), nullptr);
    EXPECT_EQ(lastResultLabels(sp.get(), 3), nullptr);
    EXPECT_TRUE(lines.Has("NULL mod list"));
    sp->lastResult->count = 2;
    // Loading refuses another dimension or more frames than the ring holds, but the
    // alignment is taken either way.
    EXPECT_EQ(loadFeatBuf(sp.get(), tooLong, rows.data(), 6, 3), 0);
    EXPECT_TRUE(lines.Has("feature dimension 3 not the same as expected value 2"));
    // The count of 1 comes from tooLong, which shows that the alignment was replaced although the
    // load returned 0.
    EXPECT_EQ(sp->lastResult->count, 1u);
    // Nine pointers to the same row are enough here, since the frame count alone causes the
    // refusal.
    std::vector<int16_t*> many(9, rows[0]);
    EXPECT_EQ(loadFeatBuf(sp.get(), a, many.data(), 9, 2), 0);
    EXPECT_TRUE(lines.Has("number of frames 9 > buffer length 8"));
    EXPECT_EQ(Speaker_resetBuffers(sp.get()), 1);
    EXPECT_EQ(sp->hasLastResult, 0);
    EXPECT_EQ(Speaker_linearizeData(sp.get(), &n, &dim), nullptr);
    // Loading keeps its own copy of an alignment, which is why a could be loaded twice and both
    // lists are still the test's to free.
    speakerModListFree(a);
    speakerModListFree(tooLong);
}

// Stored as "speaker/speaker5" and read back, the object is the same, and a copy of what
// was read is freed whole by Speaker_destroy (the leak check sees to that).
TEST(SpeakerObject, StoresAndReadsBackThroughItsType) {
    testsupport::ScratchDir dir;
    zqvSession* s = zqvSessionCreate();
    // Held as a raw pointer because the container object made from it below takes it over. The
    // ring has 5 * 200 / 10 = 100 rows of 3 values.
    Speaker* sp = Speaker_create(4, 2, 5, 10, 3);
    ASSERT_EQ(Speaker_addSubject(sp, 5), 1);
    ASSERT_EQ(takeRecordingSlot(sp, 1, 77, 0), 0);
    SpeakerRecording& rec = sp->subjects[1].recordings[0];
    // The count must match the buffer allocated below, just as inputMaskLen must match inputMask,
    // because both arrays go through the store and read back.
    rec.numValues = 8;
    rec.data = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * 8));
    for (int i = 0; i < 8; ++i) rec.data[i] = static_cast<int16_t>(i * 3);
    sp->subjects[1].inputMaskLen = 3;
    sp->subjects[1].inputMask = static_cast<uint8_t*>(DBCalloc(3));
    sp->subjects[1].inputMask[1] = 1;
    for (uint32_t i = 0; i < sp->featBufValues; ++i) sp->featBuf[i] = static_cast<int16_t>(i);
    std::vector<int16_t*> rows = {sp->featRows[0], sp->featRows[1]};  // rows of the ring it replaces
    SpeakerModList* a = Alignment({0}, {2}, {6});
    ASSERT_EQ(loadFeatBuf(sp, a, rows.data(), 2, 3), 1);
    speakerModListFree(a);
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(s, "speaker/speaker5", &t), CNTR_OK);
    zqvObject* object = Cntr_ObjectNew(s, t, sp);
    // A list of one, built on the stack, so after writing only the object is freed and not the
    // node.
    zqvObjList node = {object, nullptr};
    ASSERT_EQ(zqvObjWrite(s, &node, dir.Path("spk.raw").c_str()), 0) << s->errorText;
    Cntr_ObjectFree(s, object);

    zqvObjList* list = zqvObjRead(s, dir.Path("spk.raw").c_str());
    ASSERT_NE(list, nullptr) << s->errorText;
    auto* back = static_cast<Speaker*>(list->object->record);
    EXPECT_EQ(back->featDim, 3);
    EXPECT_EQ(back->featBufLen, 100u);
    // Row pointers must refer to the buffer that was read back, not to addresses from the stored
    // object; row 1 lies 3 values in.
    EXPECT_EQ(back->featRows[1], back->featBuf + 3);
    // The ring was loaded from its own first two rows (values 0..5), the rest cleared.
    EXPECT_EQ(std::vector<int16_t>(back->featBuf, back->featBuf + 7), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 0}));
    // Two frames were loaded, so the newest is at row 1.
    EXPECT_EQ(back->featStopIdx, 1);
    ASSERT_EQ(back->hasLastResult, 1);
    EXPECT_EQ(back->lastResult->ids[0], 6);
    ASSERT_EQ(back->numSubjects, 2);
    EXPECT_EQ(back->subjects[1].id, 5);
    ASSERT_EQ(back->subjects[1].numRecordings, 1u);
    EXPECT_EQ(back->subjects[1].recordings[0].score, 77);
    EXPECT_EQ(back->subjects[1].recordings[0].data[7], 21);
    EXPECT_EQ(back->subjects[1].inputMask[1], 1);
    // The copy shares no memory with the record it came from: Speaker_destroy frees it whole, and
    // back is still released afterwards with the list that owns it.
    Speaker* copy = static_cast<Speaker*>(Cntr_CopyRecord(s, t, back));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Speaker_destroy(copy), 1);
    zqvObjListFree(s, list);
    zqvSessionDestroy(s);
}

}  // namespace
