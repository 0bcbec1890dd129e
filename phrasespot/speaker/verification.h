// Verification: the last spotted phrase re-aligned with a subject's adapted network
// driving a search, and the mean posteriors of the aligned categories under the speaker
// and the anti-speaker outputs; the same measure over several subjects; and the model
// index resolution through the names object's tied models. Failures log under
// "QuillonSpeaker" and return 0.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "../search/vit_decoder.h"
#include "speaker.h"

// The category a model index stands for: itself below the models, its tie in the tied
// range, 0xFFFF (logged) beyond or for a tie outside the models; 0xFFFF passes through.
uint16_t resolveModel(uint16_t model, const Names3* names);

// Re-aligns the frames with subject `subjectIndex`'s network in the search and averages
// exp(output / 1024) of each frame's aligned category over the speaker and the anti
// outputs. `labels` (one per frame) receive the re-aligned categories. 1, or 0.
int getSpeakerModelScore(Speaker* s, uint16_t subjectIndex, VitDecoder* search, int16_t* const* frames,
                         uint32_t frameCount, uint16_t* labels, float* speakerAverage, float* antiAverage);

// Frames to drop from the front so that the leading run of equal labels keeps at most
// `keep` (a long lead-in of one category would outweigh the phrase).
uint32_t speakerLeadingExcess(const uint16_t* labels, uint32_t count, uint32_t keep);

extern "C" {
// The last phrase scored for the subject: score = speaker - anti average in -1..1, the two
// posteriors in 0..1. 1 when scored (or skipped on an evaluate flag of 0), 0 on failure,
// with the outputs 0.
ZQV_EXPORT int Speaker_verify(Speaker* s, int subjectId, VitDecoder* search, void* reserved, float* score,
                              float* speakerPosterior, float* antiPosterior, uint16_t* evaluate);
ZQV_EXPORT int Speaker_evalRecording(Speaker* s, uint16_t subjectIndex, int16_t* const* frames);
// One score (speaker - anti, in 0..1) per listed subject, or per subject without a list.
ZQV_EXPORT int Speaker_getScores(Speaker* s, const uint16_t* ids, uint16_t count, VitDecoder* search,
                                 float* scores);
}  // extern "C"

// Fills a per-model score vector in place: tied models from the models they stand for,
// then the extra entries (the given scores, or `fill`), then any remaining entries with
// `fill`, and each phone's any-context models with the best of its per-context models.
// Only entries whose mask byte (when given) is set are written.
void completeModelScores(float* scores, const Names3* names, const uint8_t* mask, const float* extra, float fill);
