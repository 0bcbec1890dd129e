// The rational polyphase converter that brings audio of any rate to the recogniser's:
// 16-bit windowed-sinc coefficients built once per input rate, integer work per sample,
// and the tail of the input kept between calls so a stream converts buffer by buffer
// with no seams.
#pragma once

#include <stdint.h>

struct zqvSession;

struct SampleConverter {
    uint32_t inputRate;
    uint32_t up;           // L
    uint32_t down;         // M
    uint32_t taps;         // N, coefficients per phase
    uint32_t historyFill;
    uint32_t historyCapacity;
    uint64_t outputPosition;  // output samples since the state was built or flushed
    uint64_t inputBase;       // input position of the first history sample
    uint32_t phaseBase;       // phase of the next output sample
    int16_t* coefficients;    // L phases of N taps, phase-major
    int16_t* history;
};

// Converts `count` samples at `inputRate` to `outputRate` through the converter state
// in *state (built on first use or when the input rate changes). 1 with a new
// DBMalloc'd *out (null when *outCount is 0), or 0; a count of 0 flushes the held tail.
// Every failure frees the state.
int sampleConvert(zqvSession* s, SampleConverter** state, uint32_t outputRate, uint32_t inputRate,
                  const int16_t* samples, uint32_t count, int16_t** out, uint32_t* outCount);
// Empties the history and sets the fill back to N / 2, keeping the positions.
void sampleConverterReset(SampleConverter* state);
void sampleConverterFree(SampleConverter* state);
