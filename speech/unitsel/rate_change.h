// Speaking-rate change of finished PCM by pitch-synchronous overlap-add: periods found by
// an average-magnitude-difference tracker are removed (faster) or repeated (slower) and
// joined by one-period cross-fades. The engine runs every chunk through it with its rate
// step before the chunk goes to the ring.
#pragma once

#include <cstdint>

extern "C" {

// The tracker's state, reset for every block.
struct PitchTrackState {
    int16_t voicing;   // class of the last period: 0 unvoiced or silent, 1 unclear, 2 voiced
    int16_t last;      // last period, samples
    int16_t nominal;   // P: the period of unvoiced stretches
    int16_t longest;
    int16_t shortest;
};

// Changes the rate of bytes / 2 samples in place; the new byte count. Step 0 changes
// nothing; a negative step speeds up by |step| (steps beyond 5 act as 5), a positive one
// slows down: the buffer must then hold the input moved up by 8,200 samples and the longer
// output, and more than 24,600 samples (or 328,000 / (step + 11)) are left as they are.
int Duration_Control_for_TTS(int16_t* samples, int bytes, int rate);
void Initialization(PitchTrackState* state);
void V_AMDF(PitchTrackState* state, int position, const int16_t* samples, int16_t* period, int16_t* voicing);
void Dur_Ctrl(int faster, int rate, const int16_t* input, int16_t* output, int count, int* out_count,
              PitchTrackState* state);
// One period's output: n = 0 copies period *index, n > 0 inserts n cross-faded periods
// before it, n < 0 removes |n| periods starting with it.
void PSOLA(const int16_t* periods, int n, const int16_t* input, int16_t* output, int* input_pos, int* output_pos,
           int* out_length, int* index);

}  // extern "C"
