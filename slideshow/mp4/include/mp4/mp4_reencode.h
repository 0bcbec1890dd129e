// Re-encoding and cropping: an MPEG-4 movie (file or bytes) becomes a new "skm3" file with
// its video track only. The encoder is set up from the source's parameters and decides
// whether the job runs, but the samples are carried over as they are.
//
// Results: 0 written; -1 the source cannot be opened, the crop range is empty, the output
// cannot be opened or written, or the encoder refuses the source's frame rate; 1000 a
// source without MPEG-4 Part 2 video.
#pragma once

#include <cstdint>

#include <mp4/mp4_file.h>
#include <mp4/mp4v_codec.h>

#pragma GCC visibility push(default)
int MP4EncodingByFile(const char* sourcePath, const char* outputPath);
int MP4EncodingByMem(const unsigned char* bytes, int size, const char* outputPath);
int MP4CropByFile(const char* sourcePath, const char* outputPath, int startMs, int endMs);
int MP4CropByMem(const unsigned char* bytes, int size, const char* outputPath, int startMs, int endMs);

int SetEncodeFile(const char* outputPath, MP4FileInfo* source, MP4FileInfo* output, int startMs, int endMs,
                  uint32_t* startFrame, uint32_t* endFrame, int crop);
int EncInit(MP4FileInfo* source, MP4FileInfo* output, InputParam* in, EncodeParam* enc, int* encoderActive);
// Sample n goes to the output with duration (video-timescale ticks). buffer and its
// capacity grow when a key frame with two VOS headers does not fit.
int CopyFrame(MP4FileInfo* source, MP4FileInfo* output, unsigned char** buffer, uint32_t* capacity,
              const unsigned char* vos, uint32_t vosLength, uint32_t n, EncodeParam* enc, uint32_t duration,
              int* encoderActive);
#pragma GCC visibility pop
