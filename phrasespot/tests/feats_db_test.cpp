// The features database: files added and handed out in chunks by the floor rule, lookups
// of a category in context, words generated from stored segments with their alignment,
// and stored entries that point outside the database refused before any frame is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/zqv_session.h"
#include "container/cntr.h"
#include "platform/test_support.h"
#include "search/traceback.h"
#include "speaker/feats_db.h"
#include "speaker_lines.h"
#include "support/ps_support.h"

namespace {

// Phones "pau", "a", "b"; phone p has left-context units 7p + q, its own unit 7p + 3 and
// right-context units 7p + 4 + q for neighbour q; units are named "u<n>".
struct ToyNames {
    Names3 names = {};
    NamesTriphone phones[3] = {};
    int16_t lists[3][2][3] = {};
    std::vector<uint8_t> text;
    std::vector<int32_t> unitNames;
    ToyNames() {
        const char* phoneNames[] = {"pau", "a", "b"};
        for (int p = 0; p < 3; ++p) {
            phones[p].word = Add(phoneNames[p]);
            for (int q = 0; q < 3; ++q) {
                lists[p][0][q] = static_cast<int16_t>(7 * p + q);
                lists[p][1][q] = static_cast<int16_t>(7 * p + 4 + q);
            }
            phones[p].aList = lists[p][0];
            phones[p].bList = lists[p][1];
            phones[p].aLength = phones[p].bLength = 3;
            phones[p].values[2] = static_cast<int16_t>(7 * p + 3);
        }
        for (int u = 0; u < 21; ++u) unitNames.push_back(Add(("u" + std::to_string(u)).c_str()));
        names.phoneCount = 3;
        names.phones = phones;
        names.value6 = 0;
        names.firstTiedId = 21;
        names.nameCount = 21;
        names.nameOffsets = unitNames.data();
        names.textLength = static_cast<int32_t>(text.size());
        names.text = text.data();
    }
    int32_t Add(const char* s) {
        const auto at = static_cast<int32_t>(text.size());
        text.insert(text.end(), s, s + strlen(s) + 1);
        return at;
    }
};

// A file of `frames` frames of dimension 2 whose rows are (tag, frame).
struct File {
    std::vector<int16_t> values;
    std::vector<int16_t*> rows;
    File(int tag, int frames) : values(2 * frames), rows(frames) {
        for (int f = 0; f < frames; ++f) {
            values[2 * f] = static_cast<int16_t>(tag);
            values[2 * f + 1] = static_cast<int16_t>(f);
            rows[f] = &values[2 * f];
        }
    }
};

struct RowsFree {
    void operator()(int16_t** r) const { Speaker_freeRows(r); }
};
using Frames = std::unique_ptr<int16_t*, RowsFree>;

TEST(FeatsDB, ChunksFollowTheFloorRuleAndBadChunkNumbersAreRefused) {
    ToyNames toy;
    FeatsDB* db = featsDBCreate(&toy.names);
    ASSERT_EQ(db->numSegments, 1u);  // the opening entry, holding 0
    EXPECT_EQ(db->segments[0].category, -1);
    EXPECT_EQ(Speaker_addFileToFeatsDB(db, nullptr, 0, 2, nullptr, nullptr, 0), 1);
    EXPECT_EQ(db->numFiles, 0u);
    int16_t** none = nullptr;
    uint32_t count = 7, dim = 7;
    EXPECT_EQ(getFeatsDB(db, 0, 3, &none, &count, &dim), 1);
    EXPECT_EQ(none, nullptr);
    std::vector<File> files;
    for (int i = 0; i < 10; ++i) files.emplace_back(i, i + 1);
    const int16_t cat = 3;
    const int32_t first = 0;
    for (File& f : files)
        ASSERT_EQ(Speaker_addFileToFeatsDB(db, f.rows.data(), static_cast<uint32_t>(f.rows.size()), 2, &cat, &first, 1), 1);
    EXPECT_EQ(db->numSegments, 21u);
    const std::vector<std::vector<int>> chunks = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8, 9}};
    for (uint32_t c = 0; c < 3; ++c) {
        int16_t** rows = nullptr;
        ASSERT_EQ(getFeatsDB(db, c, 3, &rows, &count, &dim), 1);
        Frames owned(rows);
        EXPECT_EQ(dim, 2u);
        uint32_t at = 0;
        for (int file : chunks[c])
            for (int f = 0; f <= file; ++f, ++at) {
                ASSERT_LT(at, count);
                EXPECT_EQ(rows[at][0], file);
                EXPECT_EQ(rows[at][1], f);
            }
        EXPECT_EQ(at, count);
    }
    struct Refusal {
        uint32_t chunk, chunks;
        const char* text;
    } refusals[] = {{3, 3, "Error: chunk index 3 >= number of chunks 3"},
                    {0, 0, "Error: chunk index 0 >= number of chunks 0"},
                    {0, 11, "Error: numChunks (11) is too large; DB allows max of 10"}};
    for (const Refusal& r : refusals) {
        Lines lines;
        int16_t** rows = nullptr;
        EXPECT_EQ(getFeatsDB(db, r.chunk, r.chunks, &rows, &count, &dim), 0);
        EXPECT_EQ(rows, nullptr);
        EXPECT_TRUE(lines.Has(r.text)) << r.text;
    }
    Lines lines;
    File wide(0, 2);
    db->files[4].dim = 3;
    int16_t** rows = nullptr;
    EXPECT_EQ(getFeatsDB(db, 1, 3, &rows, &count, &dim), 0);
    EXPECT_TRUE(lines.Has("Error: different dimensions in DB: 2 and 3"));
    db->files[4].dim = 2;
    EXPECT_EQ(Speaker_addFileToFeatsDB(nullptr, wide.rows.data(), 2, 2, nullptr, nullptr, 0), 0);
    EXPECT_EQ(Speaker_addFileToFeatsDB(db, wide.rows.data(), 2, 0, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(lines.Has("Error: featsDB is NULL in Speaker_addFileToFeatsDB"));
    EXPECT_TRUE(lines.Has("Error: dimension of features is zero"));
    FeatsDB* copy = featsDBCopy(db);
    EXPECT_EQ(copy->files[9].rows[9][0], 9);
    EXPECT_NE(copy->files[9].data, db->files[9].data);
    EXPECT_EQ(Speaker_destroyFeatDB(copy), 1);
    EXPECT_EQ(Speaker_destroyFeatDB(db), 1);
    EXPECT_EQ(Speaker_destroyFeatDB(nullptr), 0);
    EXPECT_TRUE(lines.Has("Error: Speaker_destroyFeatDB called with NULL object"));
}

// "a b" between pauses gives units 7 10 13 | 15 17 18: the four inner ones are looked up.
// File 1 holds them in exactly that order; file 2 holds unit 10 in another context.
struct WordFixture {
    ToyNames toy;
    SpeakerPtr speaker{Speaker_create(1, 3, 10, 10, 2)};
    FeatsDB* db = nullptr;
    File one{1, 25}, two{2, 6};
    WordFixture() {
        db = featsDBCreate(&toy.names);
        speaker->featsDB = db;
        speaker->featsDBCount = 1;
        const int16_t cats[] = {7, 10, 13, 15, 17, 18};
        const int32_t firsts[] = {0, 3, 7, 12, 14, 20};
        EXPECT_EQ(Speaker_addFileToFeatsDB(db, one.rows.data(), 25, 2, cats, firsts, 6), 1);
        const int16_t cats2[] = {10, 20};
        const int32_t firsts2[] = {0, 2};
        EXPECT_EQ(Speaker_addFileToFeatsDB(db, two.rows.data(), 6, 2, cats2, firsts2, 2), 1);
    }
};

TEST(FeatsDB, AWordIsJoinedFromTheSegmentsItsPronunciationSelects) {
    WordFixture w;
    for (int round = 0; round < 4; ++round) {  // the seed changes; exact contexts still win
        SCOPED_TRACE(round);
        const uint32_t seedBefore = w.db->seed;
        int16_t** rows = nullptr;
        uint32_t count = 0, dim = 0;
        AlignmentList* align = nullptr;
        ASSERT_EQ(Speaker_generateWord(w.speaker.get(), &w.toy.names, "a,x b", &rows, &count, &dim, &align), 1);
        Frames owned(rows);
        EXPECT_NE(w.db->seed, seedBefore);
        ASSERT_EQ(count, 17u);  // frames 3..19 of file 1
        for (uint32_t f = 0; f < count; ++f) {
            EXPECT_EQ(rows[f][0], 1);
            EXPECT_EQ(rows[f][1], static_cast<int16_t>(3 + f));
        }
        ASSERT_NE(align, nullptr);
        ASSERT_EQ(align->count, 4u);
        const uint16_t starts[] = {0, 4, 9, 11}, ends[] = {4, 9, 11, 17}, ids[] = {10, 13, 15, 17};
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(align->startFrame[k], starts[k]);
            EXPECT_EQ(align->endFrame[k], ends[k]);
            EXPECT_EQ(align->id[k], ids[k]);
            EXPECT_EQ(std::string(align->text[k]), "u" + std::to_string(ids[k]));
        }
        alignmentFree(align);
    }
    // Unit 11 (a before pau) is not stored: a related context of the same phone stands in.
    int16_t** rows = nullptr;
    uint32_t count = 0, dim = 0;
    int32_t start[2] = {5, 5};
    ASSERT_EQ(Speaker_findDBData(w.speaker.get(), &w.toy.names, 11, 2, 3, 7, 10, 2, &rows, &count, &dim, start), 1);
    Frames owned(rows);
    EXPECT_EQ(count, 5u);  // unit 13's segment
    EXPECT_EQ(rows[0][1], 7);
    EXPECT_EQ(start[0], 0);
    EXPECT_EQ(start[1], -1);
}

// Stored with its speaker as "speaker/speaker5" and read back, the database generates the
// same word; what was read is freed whole by Speaker_destroy (the leak check sees to it).
TEST(FeatsDB, StoredWithTheSpeakerAndReadBack) {
    WordFixture w;
    testsupport::ScratchDir dir;
    zqvSession* s = zqvSessionCreate();
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(s, "speaker/speaker5", &t), CNTR_OK);
    const uint32_t crc = w.db->namesCrc;
    zqvObject* object = Cntr_ObjectNew(s, t, w.speaker.release());  // the object owns it now
    zqvObjList node = {object, nullptr};
    ASSERT_EQ(zqvObjWrite(s, &node, dir.Path("spk.raw").c_str()), 0) << s->errorText;
    Cntr_ObjectFree(s, object);
    zqvObjList* list = zqvObjRead(s, dir.Path("spk.raw").c_str());
    ASSERT_NE(list, nullptr) << s->errorText;
    auto* back = static_cast<Speaker*>(Cntr_CopyRecord(s, t, list->object->record));
    zqvObjListFree(s, list);
    zqvSessionDestroy(s);
    ASSERT_NE(back, nullptr);
    SpeakerPtr owned(back);
    auto* db = static_cast<FeatsDB*>(back->featsDB);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->numFiles, 2u);
    EXPECT_EQ(db->namesCrc, crc);
    EXPECT_EQ(db->files[0].rows[24][1], 24);
    int16_t** rows = nullptr;
    uint32_t count = 0, dim = 0;
    ASSERT_EQ(Speaker_generateWord(back, &w.toy.names, "a b", &rows, &count, &dim, nullptr), 1);
    Frames frames(rows);
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(rows[16][1], 19);
}

TEST(FeatsDB, RefusalsAndEntriesOutsideTheDatabase) {
    WordFixture w;
    int16_t** rows = nullptr;
    uint32_t count = 0, dim = 0;
    struct Case {
        const char* pronunciation;
        const char* text;
    } cases[] = {{nullptr, "called with NULL pronun string"},
                 {"", "called with zero-length pronun"},
                 {"a zz", "Error: can't find phoneme 'zz' in names obj"}};
    for (const Case& c : cases) {
        Lines lines;
        EXPECT_EQ(Speaker_generateWord(w.speaker.get(), &w.toy.names, c.pronunciation, &rows, &count, &dim, nullptr), 0);
        EXPECT_TRUE(lines.Has(c.text)) << c.text;
    }
    {
        Lines lines;
        EXPECT_EQ(Speaker_generateWord(nullptr, &w.toy.names, "a", &rows, &count, &dim, nullptr), 0);
        EXPECT_EQ(Speaker_generateWord(w.speaker.get(), nullptr, "a", &rows, &count, &dim, nullptr), 0);
        EXPECT_TRUE(lines.Has("called with NULL spkr object"));
        EXPECT_TRUE(lines.Has("called with NULL names object"));
    }
    {
        Lines lines;
        w.db->namesCrc ^= 1;
        EXPECT_EQ(Speaker_findDBData(w.speaker.get(), &w.toy.names, 10, 1, 3, 7, 13, 1, &rows, &count, &dim, nullptr), 0);
        EXPECT_TRUE(lines.Has("Error: Speaker_findDBData CRC mismatch"));
        w.db->namesCrc ^= 1;
    }
    // Damaged stored entries: a file index, a first frame and a segment list entry that
    // point outside the database fail the lookup instead of reading beyond it.
    const FeatsSegment good = w.db->segments[2];
    const FeatsSegment bad[] = {{10, 77, 3}, {10, 0, -4}, {10, 0, 30}};
    for (const FeatsSegment& b : bad) {
        Lines lines;
        w.db->segments[2] = b;
        EXPECT_EQ(Speaker_findDBData(w.speaker.get(), &w.toy.names, 10, 1, 3, -1, -1, 2, &rows, &count, &dim, nullptr), 0);
        EXPECT_EQ(rows, nullptr);
        EXPECT_TRUE(lines.Has("Error: bad segment entry 2 of cat 10"));
    }
    w.db->segments[2] = good;
    Lines lines;
    w.db->catSegments[1].entries[0] = 1000;
    EXPECT_EQ(Speaker_generateWord(w.speaker.get(), &w.toy.names, "a b", &rows, &count, &dim, nullptr), 0);
    EXPECT_TRUE(lines.Has("Error: bad segment entry 1000"));
    w.speaker->featsDB = nullptr;
    EXPECT_EQ(Speaker_generateWord(w.speaker.get(), &w.toy.names, "a", &rows, &count, &dim, nullptr), 0);
    EXPECT_TRUE(lines.Has("called with NULL featsDB object"));
    w.speaker->featsDB = w.db;
}

}  // namespace
