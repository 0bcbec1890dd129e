// Enrollment phrase selection: each candidate pronunciation becomes a forced-alignment
// search, every recording is aligned with it, the best-fitting candidate wins and the
// recordings' phrase frames are stored as the subject's enrollment recordings. Failures
// log under "QuillonSpeaker".
#pragma once

#include <stdint.h>

#include "../frontend/frontend.h"
#include "../nn/cnn.h"
#include "../nn/names.h"
#include "../search/search_net.h"
#include "../search/vit_decoder.h"
#include "recording_checks.h"
#include "speaker.h"

// A candidate pronunciation tidied for enrollment: pauses around it, glottal stops
// between consonants dropped, the longest stretch between pauses kept, weak leading and
// trailing consonants stripped; with `wrap`, pauses of 150-900 ms on both sides. A new
// DBMalloc'd text.
char* cleanPronun(const char* pronunciation, int wrap);

// The network and runtime of a search that aligns the one word. 1, or 0.
int buildForceSearch(const char* word, const char* pronunciation, Names3* names, float framePeriodMs,
                     float earlyExitProb, float overstayProb, int garbageWeight, int durationWeight,
                     SearchNetwork** net, VitDecoder** runtime, int middleSkip);

extern "C" {
// The chosen pronunciation (a new DBMalloc'd text), or null. With a speaker, the
// recordings' phrase frames are stored for `subjectId`.
ZQV_EXPORT char* Speaker_selectBestPronAndStore(
    Speaker* s, int subjectId, int antiSubjectId, uint32_t antiFrames, int numWav, const int16_t* const* wavs,
    const uint32_t* sampleCounts, const uint32_t* startSamples, const uint32_t* endSamples, int numPron,
    const char* const* prons, const featObC* desc, Names3* names, const CnnC* net, float earlyExitProb,
    float overstayProb, int garbageWeight, int durationWeight, int force, int wrap, int clean, int gather,
    int middleSkip, const CheckSettings* checks, uint32_t* combinedMask, uint32_t* recordingMasks);
}  // extern "C"
