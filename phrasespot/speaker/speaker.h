// The speaker object: enrolled subjects with their recording slots, adapted networks and
// training settings, the ring of feature frames and the alignment of the last result,
// from which a spotted phrase is cut out. The records are the in-memory forms of
// "speaker/speaker5", "speaker/spkrSubject2", "speaker/speakerVecShort1" and
// "speaker/modlist1" (speaker_test checks the offsets).
#pragma once

#include <stdint.h>

#include "../api/zqv.h"
#include "../nn/cnn.h"

constexpr uint16_t SPEAKER_NO_SUBJECT = 0xFFFF;

struct SpeakerModList {  // "speaker/modlist1": the last result's alignment
    uint32_t count;
    int16_t* starts;   // first frame, relative to the first entry's start
    uint16_t* ends;    // frame after the last
    uint16_t* ids;     // the unit's id, used as its category label
    float* scores;
};

struct SpeakerRecording {  // "speaker/speakerVecShort1"
    uint32_t numValues;  // frames x (featDim + 1)
    int16_t* data;       // per frame: its category label, then its features
    uint32_t time;       // seconds, when last written
    int16_t score;
};

struct SpeakerSubject {  // "speaker/spkrSubject2"
    uint16_t id;
    uint32_t numRecordings;
    uint32_t maxRecordings;
    SpeakerRecording* recordings;
    float dither;
    int16_t param512;
    float learnRate;
    float rateDecay;
    int16_t numPasses;
    int16_t trained;
    CnnC* speakerNet;    // `trained` of them: one when trained
    float reserved40;
    uint8_t adapted;
    uint8_t flag45;
    uint8_t* inputMask;  // per feature dimension, 0: ignored in training and scoring
    int16_t inputMaskLen;
    uint16_t* ignoredCats;
    int16_t numIgnoredCats;
    int16_t hasAntiNet;
    CnnC* antiNet;       // `hasAntiNet` of them
    int16_t reserved68;
};

struct Speaker {  // "speaker/speaker5"
    uint16_t featDim;
    uint32_t featBufLen;
    uint32_t featBufValues;  // featDim x featBufLen
    uint32_t featBufLen2;    // the ring's dimensions: frames, then features
    uint32_t featDim2;
    int16_t* featBuf;
    int16_t** featRows;      // one per ring frame
    int16_t featStartIdx;    // -1 while the ring is empty
    uint16_t featStopIdx;    // the newest frame
    uint16_t delay;          // frames between the phrase's end and the newest frame
    uint16_t hasLastResult;
    SpeakerModList* lastResult;
    uint8_t active;
    uint8_t capture;
    uint32_t maxRecordings;
    uint16_t numSubjects;
    SpeakerSubject* subjects;
    int16_t antiCount;
    void* antiData;          // "speaker/speakerAntiData3"
    int16_t genderModelCount;
    void* genderModel;       // "speaker/sfa1"
    int16_t featsDBCount;
    void* featsDB;           // "speaker/speakerFeatsDB1"
};

// Frees `count` records of a stored type (and what they own) through the type's schema.
void speakerFreeThroughType(void* record, int count, const char* type);

extern "C" {
ZQV_EXPORT Speaker* Speaker_create(int subjectId, uint32_t maxRecordings, uint32_t numStates, int frameSize,
                                   int16_t featDim);
ZQV_EXPORT int Speaker_addSubject(Speaker* s, int subjectId);
// The subject's index, 0xFFFF when absent, 0 for a missing speaker.
ZQV_EXPORT uint16_t Speaker_findSubjectIdx(Speaker* s, int subjectId);
// 1 when the ID is among the subjects; `list` (when asked for) gets a DBMalloc'd array of
// all IDs in order, `count` the number of subjects.
ZQV_EXPORT int Speaker_IDlist(Speaker* s, int subjectId, uint16_t** list, uint16_t* count);
int freeSubjectMemory(Speaker* s, int subjectId);
ZQV_EXPORT int Speaker_reset(Speaker* s, int subjectId);
ZQV_EXPORT int Speaker_removeSubject(Speaker* s, int subjectId);
ZQV_EXPORT int Speaker_resetBuffers(Speaker* s);
ZQV_EXPORT int Speaker_destroy(Speaker* s);
// The slot for a new recording of the subject at `subjectIndex`: its index, -1 when the
// score is too low to replace any (nothing stored), -2 on failure.
int takeRecordingSlot(Speaker* s, uint16_t subjectIndex, int16_t score, int force);
// Makes the frames and the alignment the ring's content and the last result.
int loadFeatBuf(Speaker* s, const SpeakerModList* alignment, int16_t* const* frames, uint32_t frameCount,
                int dimension);
// The frames of the last result cut out of the ring in time order: one DBMalloc'd block
// behind a DBMalloc'd row array (free the block through row 0, then the rows).
ZQV_EXPORT int16_t** Speaker_linearizeData(Speaker* s, uint32_t* frameCount, uint32_t* dimension);
// One label per frame of the last result (DBMalloc'd), 0xFFFF past its last entry.
uint16_t* lastResultLabels(Speaker* s, uint32_t frameCount);
ZQV_EXPORT void Speaker_freeRows(int16_t** rows);
SpeakerModList* speakerModListCopy(const SpeakerModList* list);
void speakerModListFree(SpeakerModList* list);
// Two operations that do no work: 0; the second sets its text, when given, to "unknown".
ZQV_EXPORT int Speaker_noop(void);
ZQV_EXPORT int Speaker_version(const char** text);
}  // extern "C"
