// RIFF WAVE files: the chunk finder, the reader into 16-bit samples (PCM, mu-law,
// G.721) and the one-channel writer. Failures leave their text in the caller's
// GS_Result; the calls answer 0 on success and 1 on failure.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "../support/ps_support.h"

struct RiffChunk {
    char id[4];
    uint32_t position;  // file position of the content
    uint32_t length;    // content length
};

enum { RIFF_FIND_FORM = 0, RIFF_FIND_SUBCHUNK = 1 };
enum { WAVE_TAG_PCM = 1, WAVE_TAG_ULAW = 7, WAVE_TAG_G721 = 64 };

int riffFindChunk(GS_Result* result, FILE* file, RiffChunk* chunk, const RiffChunk* parent, int mode);
int riffSkipChunk(GS_Result* result, FILE* file, const RiffChunk* chunk);
// With no samples pointer only the rate, channel count and sample count are found.
// Channel 1 or 2 picks one channel of a stereo PCM file; any other value averages them.
int riffReadWave(GS_Result* result, FILE* file, float startMs, float endMs, int16_t** samples, uint32_t* sampleRate,
                 uint32_t* sampleCount, int channel, uint16_t* channels);
int riffWriteWave(GS_Result* result, const char* path, const int16_t* samples, uint32_t sampleCount,
                  uint32_t sampleRate, int formatTag);
// Writes in pieces of at most 10,000 bytes: the element count, or -1 when a write stalls.
long riffWriteBlock(const void* data, size_t elementSize, size_t count, FILE* file);
