// Sample codecs of the WAVE files: G.711 mu-law bytes and 32 kbit/s G.721 ADPCM
// nibbles, both to and from 16-bit linear samples.
#pragma once

#include <stddef.h>
#include <stdint.h>

int16_t ulawToLinear(uint8_t code);
uint8_t linearToUlaw(int16_t sample);

// Each buffer is coded from the coder's reset state. Two codes a byte, the earlier
// sample in the low nibble. The arrays come from DBMalloc (null with a count of 0).
int16_t* g721DecodeBuffer(const uint8_t* bytes, size_t byteCount, size_t* sampleCount);
uint8_t* g721EncodeBuffer(const int16_t* samples, size_t sampleCount, size_t* byteCount);
