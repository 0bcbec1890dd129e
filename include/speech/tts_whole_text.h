// Whole-text output: the wave header writer, the 16:11 resampler and the buffer that
// decoders append to while a whole text is synthesised into one caller buffer. The
// engine's whole-text requests use them; the decoders call nven::AppendLongPcm.
#pragma once

#include <cstdint>

// RIFF WAVE header, 44 bytes, all integers little-endian:
//   0 "RIFF" | 4 data bytes + 36 | 8 "WAVE" | 12 "fmt " | 16 16 | 20 1 (PCM) | 22 1 (mono)
//   24 rate | 28 rate * 2 | 32 2 (block align) | 34 16 (bits) | 36 "data" | 40 data bytes
extern "C" {
void MakeWavHeader(int16_t* dst, int data_bytes, int rate);
// Smooths and resamples count samples in place at 16:11; zeros follow the output.
void DownSampling_HTS(int16_t* samples, int count);
// One block: 322 source samples (320 plus two of look-ahead) to 220 output samples.
void ChgSmpRate(const int16_t* src, int16_t* dst);

extern int32_t nLongPcmBufferCapacity;   // samples the whole-text buffer holds
}

namespace nven {
// Appends decoded samples to the whole-text buffer, up to its capacity and the 58 s limit
// of the voice's rate; the number of samples taken.
int AppendLongPcm(const int16_t* samples, int count);
}  // namespace nven
