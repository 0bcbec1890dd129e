// Reproducible pseudo-random numbers (Knuth's lagged Fibonacci generator ran_array with
// its seeding ran_start, lags 100 and 37, values below 2^30) and noise mixing at a
// chosen signal-to-noise ratio, seeded from the audio so equal input gives equal output.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int RANDOM_LAG = 100;
constexpr int RANDOM_BATCH = 1009;

struct RandomState {
    uint32_t position;              // next value handed out from the buffer
    int32_t lags[RANDOM_LAG];       // the generator's lag table
    int32_t buffer[RANDOM_BATCH];   // the last batch; its first 100 values are handed out
};
static_assert(sizeof(RandomState) == 1110 * 4, "the state is 1,110 words");

RandomState* randomCreate(int seed);
int32_t randomNext(RandomState* state);
// Fills `count` values (count >= 100) and advances the lag table.
void randomFill(RandomState* state, int32_t* values, int count);
void randomFree(RandomState* state);

// A new DBMalloc'd copy of the samples with noise mixed in at `snrDb` over the window
// [startMs, endMs) (the whole block when the two are equal); white noise of a quarter
// second when `noise` is null. Null when there are no samples.
int16_t* addNoiseAtSnr(const int16_t* samples, uint32_t count, const int16_t* noise, uint32_t noiseLength,
                       float snrDb, uint16_t sampleRate, float startMs, float endMs);
