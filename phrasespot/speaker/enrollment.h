// Enrollment recordings: the phrase just spotted (cut out of the speaker object's ring) or
// frames and labels from the caller become a subject's recording, label then features per
// frame; a stored recording goes back into the ring so that it can be scored like a live
// phrase. Failures log under "QuillonSpeaker" and return 0.
#pragma once

#include <stdint.h>

#include "speaker.h"

// The subject's index, or 0xFFFF with the log line.
uint16_t speakerSubjectIndex(Speaker* s, int subjectId);
// Replaces the slot's data by label and features per frame.
void speakerStoreFrames(Speaker* s, uint16_t subject, int slot, uint32_t frames, uint32_t dimension,
                        int16_t* const* rows, const uint16_t* labels);

extern "C" {
// 1 when stored or not stored because the score is too low, 0 on failure.
ZQV_EXPORT int Speaker_storeLastRecording(Speaker* s, int subjectId, int score, int force);
// The same with the caller's `frameCount` rows of `dimension` features and one label each.
ZQV_EXPORT int Speaker_saveLastRecording(Speaker* s, int subjectId, int frameCount, int dimension,
                                         int16_t* const* frames, const int16_t* labels, int16_t score,
                                         int16_t force);
// Puts recording `index` into the ring as the last result (one entry per run of equal
// labels); 0 for an index past the recordings or a recording longer than the ring.
ZQV_EXPORT int Speaker_copyTrainingDataToFeatBuf(Speaker* s, int subjectId, int index);
}  // extern "C"
