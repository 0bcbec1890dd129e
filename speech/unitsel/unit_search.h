// The unit search of a phrase: a Viterbi search over each target's pruned candidates with
// a join cost of spectral-class distance, pitch mismatch and a fixed penalty, traced back
// into the selected-unit list that waveform assembly decodes.
#pragma once

#include <cstdint>

#include "diphone_targets.h"

namespace nven::unitsel {

// One selected unit of the phrase.
struct SelectedUnit {
    int32_t offset;      // byte offset in the waveform file; -1 missing diphone, -2 pause
    int32_t length;      // bytes of the unit's frames (not set for -1 and -2)
    int16_t left_len;    // samples to the phone boundary
    int16_t right_len;   // samples after it
    uint8_t start_pitch; // start pitch period, 0 listed as 36
    uint8_t end_pitch;   // end pitch period, 0 listed as 36 for units of more than 160 samples
};

constexpr int16_t kPathCap = 30000;  // path costs never exceed this

}  // namespace nven::unitsel

extern "C" {

extern nven::unitsel::SelectedUnit pSData[nven::unitsel::kMaxTargets];
extern uint8_t q_seq[nven::unitsel::kMaxTargets];   // chosen candidate index per target
extern int16_t pDelta[2][nven::unitsel::kMaxCandidates];  // accumulated costs, rows t mod 2
extern int16_t pDist[nven::unitsel::kMaxCandidates];      // one candidate's path costs
extern uint8_t sidxpDelta[nven::unitsel::kMaxCandidates]; // previous candidates by ascending cost
extern int16_t spDelta[nven::unitsel::kMaxCandidates];    // and those costs

int arg_min(int first, int end, const int16_t* values);  // first index of the smallest
int quick_sort2(int n);                                   // spDelta ascending with sidxpDelta
void quick2(int16_t* values, uint8_t* indices, int low, int high);

}  // extern "C"
