// Enrollment recordings. A recording is stored only after its slot is taken, so a score
// too low to replace any recording succeeds without touching the subject.
#include "enrollment.h"

#include <stddef.h>
#include <string.h>

#include <vector>

#include "../support/ps_support.h"
#include "android/log.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

// A returned index below numSubjects can be used on s->subjects without another check; the callers
// here only compare it with SPEAKER_NO_SUBJECT.
uint16_t speakerSubjectIndex(Speaker* s, int id) {
    const uint16_t i = Speaker_findSubjectIdx(s, id);
    if (i == SPEAKER_NO_SUBJECT || i >= s->numSubjects) {
        SPEAKER_LOG("Error: subject ID %d not found in speaker object\n", id);
        return SPEAKER_NO_SUBJECT;
    }
    return i;
}

// Frames lie back to back, each one label followed by its features. With 3 frames of dimension 4
// the slot gets 15 values, and frame 2 starts at value 10 with its label, its features at 11 to
// 14. The caller must pass a valid subject and slot.
void speakerStoreFrames(Speaker* s, uint16_t subject, int slot, uint32_t frames, uint32_t dimension,
                        int16_t* const* rows, const uint16_t* labels) {
    SpeakerRecording& r = s->subjects[subject].recordings[slot];
    // The old data goes before the rows are read, so rows must not point into the recording being
    // replaced.
    DBFree(r.data);
    r.data = nullptr;
    r.numValues = frames * (dimension + 1);
    // Zero frames leave an empty recording: null data and no values.
    if (r.numValues == 0) return;
    r.data = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * r.numValues));
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t* out = r.data + static_cast<size_t>(i) * (dimension + 1);
        // The label keeps its 16 bits in a signed cell; Speaker_copyTrainingDataToFeatBuf casts it
        // back to unsigned.
        out[0] = static_cast<int16_t>(labels[i]);
        memcpy(out + 1, rows[i], sizeof(int16_t) * dimension);
    }
}

int Speaker_storeLastRecording(Speaker* s, int subjectId, int score, int force) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_storeLastRecording called with NULL spkr object\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    const int slot = takeRecordingSlot(s, subject, static_cast<int16_t>(score), force);
    // Here -1 means the score was too low, which counts as success; the other negative values are
    // failures.
    if (slot == -1) return 1;
    if (slot < 0) return 0;
    if (!s->hasLastResult || s->lastResult == nullptr) {
        SPEAKER_LOG("Error: no recognition result found\n");
        return 0;
    }
    uint32_t frames = 0, dimension = 0;
    int16_t** rows = Speaker_linearizeData(s, &frames, &dimension);
    if (rows == nullptr) return 0;
    uint16_t* labels = lastResultLabels(s, frames);
    // Stored with featDim because Speaker_copyTrainingDataToFeatBuf splits the recording by that
    // width.
    if (labels != nullptr) speakerStoreFrames(s, subject, slot, frames, s->featDim, rows, labels);
    Speaker_freeRows(rows);
    DBFree(labels);
    return labels != nullptr ? 1 : 0;
}

int Speaker_saveLastRecording(Speaker* s, int subjectId, int frameCount, int dimension, int16_t* const* frames,
                              const int16_t* labels, int16_t score, int16_t force) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: Speaker_saveLastRecording called with NULL spkr object\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    // Checked before a slot is taken, so bad arguments displace no recording. Zero frames are
    // accepted, and then both arrays may be null.
    if (frameCount < 0 || dimension <= 0 || (frameCount > 0 && (frames == nullptr || labels == nullptr))) {
        SPEAKER_LOG("Error: Speaker_saveLastRecording called with %d frames of dimension %d\n", frameCount, dimension);
        return 0;
    }
    const int slot = takeRecordingSlot(s, subject, score, force);
    if (slot == -1) return 1;
    if (slot < 0) return 0;
    std::vector<uint16_t> ids(labels, labels + frameCount);
    speakerStoreFrames(s, subject, slot, static_cast<uint32_t>(frameCount), static_cast<uint32_t>(dimension), frames,
                ids.data());
    return 1;
}

int Speaker_copyTrainingDataToFeatBuf(Speaker* s, int subjectId, int index) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: called Speaker_copyTrainingDataToFeatBuf with NULL spkr\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    const SpeakerSubject& sub = s->subjects[subject];
    if (index < 0 || static_cast<uint32_t>(index) >= sub.numRecordings) {
        SPEAKER_LOG("Error: recording %d of subject %d does not exist\n", index, subjectId);
        return 0;
    }
    const SpeakerRecording& r = sub.recordings[index];
    // One label plus the features, so the frame count follows from numValues: 60 values at a
    // featDim of 19 are 3 frames.
    const uint32_t width = s->featDim + 1u;
    const uint32_t frames = r.numValues / width;
    // The 0x7FFF limit comes from the run starts, which are kept as int16_t.
    if (frames == 0 || r.data == nullptr || frames > s->featBufLen || frames > 0x7FFF) {
        SPEAKER_LOG("Error: recording %d has %u frames, the ring holds %u\n", index, frames, s->featBufLen);
        return 0;
    }
    // The rows point into the stored recording, just past each label; no features are copied here.
    std::vector<int16_t*> rows(frames);
    std::vector<int16_t> starts;
    std::vector<uint16_t> ends, ids;
    // Cuts the frames into runs of equal labels. Labels 5 5 7 7 7 give starts 0 and 2, ends 2 and
    // 5, ids 5 and 7; an end is one past the run's last frame.
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t* frame = r.data + static_cast<size_t>(i) * width;
        rows[i] = frame + 1;
        // The test for i == 0 must come first, since frame 0 has no label before it to compare
        // with.
        if (i == 0 || frame[0] != frame[-static_cast<ptrdiff_t>(width)]) {
            if (i != 0) ends.push_back(static_cast<uint16_t>(i));
            starts.push_back(static_cast<int16_t>(i));
            ids.push_back(static_cast<uint16_t>(frame[0]));
        }
    }
    // The loop closes a run only when the next one starts, so the last run is closed here.
    ends.push_back(static_cast<uint16_t>(frames));
    std::vector<float> scores(starts.size(), 0.0f);
    // The list borrows the vectors' storage, so they must stay alive and unresized until
    // loadFeatBuf returns.
    const SpeakerModList list = {static_cast<uint32_t>(starts.size()), starts.data(), ends.data(), ids.data(),
                                 scores.data()};
    return loadFeatBuf(s, &list, rows.data(), frames, s->featDim);
}
