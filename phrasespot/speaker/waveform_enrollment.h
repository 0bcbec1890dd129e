// Enrollment from a waveform: the front end's frames, the acoustic network's scores and a
// phrase-spot search of its own over the search's network find the phrase; its frames
// and alignments are handed out, or stored as a subject's recording labelled with the
// aligned units. Failures log under "QuillonSpeaker" and return 0.
#pragma once

#include <stdint.h>

#include "../api/recog.h"
#include "../frontend/frontend.h"
#include "../nn/cnn.h"
#include "../search/traceback.h"
#include "speaker.h"

enum { SPEAKER_SEARCH_STANDARD = 1, SPEAKER_SEARCH_PHRASESPOT = 2 };

// All frames of the samples as rows into one block (free with Speaker_freeRows); with no
// front-end instance one is made from the description for this call. 1, or 0.
int computeWaveFeats(featOb* frontEnd, const featObC* desc, const int16_t* samples, uint32_t count,
                     int16_t*** frames, uint32_t* frameCount, uint32_t* dimension);

// Runs the waveform through the network and a fresh runtime of the search. With a phrase
// found: its frames (rows, free with Speaker_freeRows), their count and dimension, the
// word, unit and state alignments relative to the phrase's first frame (free each with
// alignmentFree) and the phrase's start in ms. 1 (no frames when nothing was found), 3
// for an empty waveform, 0 on failure. `extraScores` (three, or null for zeros) fill the
// last three entries of every frame's score vector.
int getFeatsFromWaveform(const featObC* desc, const int16_t* extraScores, const CnnC* net, zqvSearch* search,
                         int searchType, const int16_t* samples, uint32_t count, int16_t*** frames,
                         uint32_t* frameCount, uint32_t* dimension, AlignmentList* alignments[3],
                         uint32_t* startMs);

// The phrase of the waveform stored as a recording of the subject, scored by its units'
// alignment scores: 1 stored or not stored (score too low), 0xFFFF when no phrase was
// found, 0 on failure.
int storeFeatsFromWaveform(Speaker* s, int subjectId, const featObC* desc, const int16_t* extraScores,
                           const CnnC* net, zqvSearch* search, int searchType, const int16_t* samples,
                           uint32_t count, int16_t force);
