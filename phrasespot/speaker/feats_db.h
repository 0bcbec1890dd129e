// The features database: feature files of many speakers cut into segments labelled with
// acoustic categories. It hands out its frames in chunks and generates the frames of a
// word from its pronunciation by joining stored segments in phonetic context. The
// records are the in-memory forms of "speaker/speakerFeatsDB1" and its parts (speaker_test
// checks the offsets). Failures log under "QuillonSpeaker" and return 0 or null.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "../search/traceback.h"
#include "speaker.h"

struct FeatsFile {  // "speaker/speakerDBFeats1"
    uint32_t frames;
    int16_t dim;
    uint32_t values;  // frames x dim
    uint32_t frames2;
    uint32_t dim2;
    int16_t* data;
    int16_t** rows;   // one per frame, into data
};

struct FeatsSegment {  // "speaker/idxInfo1"; category and file -1 close a file
    int16_t category;
    int32_t file;
    int32_t firstFrame;  // the file's frame count in a closing entry
};

struct FeatsCatList {  // "speaker/catIdxList1": the segment entries of one category
    uint32_t count;
    int32_t* entries;
};

struct FeatsDB {  // "speaker/speakerFeatsDB1"
    uint32_t namesCrc;  // 0: not checked
    int16_t reserved1;
    uint32_t seed;      // of the next random choice
    int16_t reserved3;
    uint32_t numFiles;
    FeatsFile* files;
    uint32_t numCats;
    int16_t* cats;
    uint32_t numSegments;
    FeatsSegment* segments;
    FeatsCatList* catSegments;  // per category, in the order of cats
    int16_t pairCount;          // two lists carried along by copies
    int16_t* pairFirst;
    int16_t* pairSecond;
    int16_t listCount;
    int16_t* list;
};

FeatsDB* featsDBCreate(const Names3* names);
FeatsDB* featsDBCopy(const FeatsDB* db);
// The phone named `name`, else the phone the first temporary phoneme of that name stands
// for; 0xFFFF when neither.
uint16_t findPhoneme(const Names3* names, const char* name);
// Chunk `chunk` of `numChunks`: every frame of its files, rows into one block (free with
// Speaker_freeRows).
int getFeatsDB(const FeatsDB* db, uint32_t chunk, uint32_t numChunks, int16_t*** frames, uint32_t* frameCount,
               uint32_t* dimension);

extern "C" {
ZQV_EXPORT int Speaker_addFileToFeatsDB(FeatsDB* db, int16_t* const* frames, uint32_t frameCount,
                                        uint32_t dimension, const int16_t* categories, const int32_t* firstFrames,
                                        int16_t numSegments);
// Frames (rows into one block, free with Speaker_freeRows) of up to `wanted` segments of
// the category in context; `starts` (wanted entries) get each segment's first frame in
// the output, or -1. A negative context is unknown.
ZQV_EXPORT int Speaker_findDBData(Speaker* s, const Names3* names, int32_t category, uint32_t position,
                                  uint32_t numStates, int32_t previous, int32_t next, uint32_t wanted,
                                  int16_t*** frames, uint32_t* frameCount, uint32_t* dimension, int32_t* starts);
// The frames of a pronunciation ("a b c", each phone ending at a comma) joined from stored
// segments; `alignment`, when asked for, gets one entry per segment.
ZQV_EXPORT int Speaker_generateWord(Speaker* s, const Names3* names, const char* pronunciation, int16_t*** frames,
                                    uint32_t* frameCount, uint32_t* dimension, AlignmentList** alignment);
ZQV_EXPORT int Speaker_destroyFeatDB(FeatsDB* db);
}  // extern "C"
