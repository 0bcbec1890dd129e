// Operations on whole recordings that the speaker module and applications use: the
// best-speech-segment search, the recording endpoints and the zero trim.
#pragma once

#include <stdint.h>

// The block-aligned segment with the highest ratio of inside to outside energy above
// `thresholdDb`, longer than `minimumMs`; without one, start 0 and the last sample.
void featBestSegment(const int16_t* samples, uint32_t count, uint32_t sampleRate, uint32_t* start, uint32_t* end,
                     float minimumMs, float thresholdDb);

struct EndpointSettings {
    float thresholdFactor;
    float minSpeechMs;
    float minSilenceMs;
    float latestStartMs;
    float smoothing;        // alpha of the envelope
    float deviationFloor;
    float deviationCeiling;
    float sampleRate;
};

// The settings with their defaults.
EndpointSettings featEndpointDefaults(void);
// Where speech starts and ends (0 when not found) by an envelope against a threshold of
// the deviation; with `running`, the statistics follow the samples from a prior.
void featRecordingEndpoints(const int16_t* samples, uint32_t count, const EndpointSettings* settings, int running,
                            uint32_t* start, uint32_t* end, float* mean, float* deviation);

// The first and last non-zero sample (count and -1 when all are zero).
void featZeroTrim(const int16_t* samples, uint32_t count, int32_t* first, int32_t* last);
