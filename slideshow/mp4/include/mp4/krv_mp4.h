// The movie-clip interface of the content engine: a clip held in memory (MP4, 3GP, SKM,
// K3G) is opened, decoded one video sample per call into a 32-bit CKrvGrpBitmap (bottom-up
// rows) and closed. Only MPEG-4 Part 2 ("mp4v") video is decoded; H.263, AVC and audio-only
// clips open and every decode returns 1000.
//
// Handles are positive integers from a handle table; an unknown or closed handle is
// refused. The clip's bytes stay the caller's and must stay alive and unchanged until
// Krv_Mp4DestroyDecode.
#pragma once

#include <cstdint>

#include <krv/krv_grp_bitmap.h>
#include <mp4/mp4_file.h>
#include <mp4/mp4v_codec.h>

constexpr int kClipOk = 1;
constexpr int kClipRefused = 1000;

struct CDecodeData {
    CDecodeData();
    DecodeParam decodeParam;    // the decoder and its buffers
    MP4FileInfo fileInfo;       // the in-memory file, read in place over the caller's bytes
    uint32_t frameCounter;      // next video sample to decode, wraps to 0 after the last
    unsigned char* vosHeader;   // copy of the video's VOS header, owned
    uint32_t vosHeaderSize;
    unsigned char* frameBuffer; // width x height x 3 / 2 work bytes, owned
    int32_t frameSize;          // width x height x 3 / 2, set on each decode
    uint32_t frameCount;        // video samples of the file
};

// The Krv_ movie functions are part of libkrv-lib's exported face.
#pragma GCC visibility push(default)
// Handle (> 0) or -1 (no media data box, damaged boxes, a picture too large, no memory).
// frameRate in tenths of frames per second.
int Krv_ImportMp4Init(unsigned char* bytes, int size, int* frameRate, int* frameCount, int* width,
                      int* height);
// 1 (the bitmap holds the next picture, or keeps its last one when a sample cannot be
// read or decoded; the next call goes on with the sample after it), 1000 for a clip without MPEG-4 Part 2 video or an unknown handle, -1 when the
// bitmap cannot be made. The time does not choose the picture.
int Krv_ImportMp4Decode(int handle, unsigned char* bytes, int size, int timeMs, CKrvGrpBitmap* bitmap);
// 1; 1000 for an unknown handle.
int Krv_Mp4DestroyDecode(int handle);
int Krv_Mp4GetMoiveClipImageByFile(char* path, int timeMs, CKrvGrpBitmap* bitmap);
// Re-encoding and cropping into a new "skm3" file: 0, -1 or 1000 (no MPEG-4 Part 2 video).
int Krv_Mp4CropByFile(char* sourcePath, char* outputPath, int startMs, int endMs);
int Krv_Mp4CropByMem(unsigned char* bytes, int size, char* outputPath, int startMs, int endMs);
int Krv_Mp4EncodingByFile(char* sourcePath, char* outputPath);
int Krv_Mp4EncodingByMem(unsigned char* bytes, int size, char* outputPath);
#pragma GCC visibility pop

int InitDecode(unsigned char* bytes, int size, int* frameRate, int* frameCount, int* width, int* height);
int GetMoiveClipImageByMem(int handle, unsigned char* bytes, int size, int timeMs, CKrvGrpBitmap* bitmap);
int GetFrameOfMS(CDecodeData* record, int timeMs, MP4FileInfo* info, CKrvGrpBitmap* bitmap,
                 unsigned char* vosHeader, int vosHeaderSize, int frameSize, unsigned char* frameBuffer);
// param is the decodeParam of a CDecodeData.
int GetFrame(DecodeParam* param, int frameNumber, MP4FileInfo* info, CKrvGrpBitmap* bitmap);
int DestroyDecode(int handle);
// An open without a decoder: 100, -1 or 1000; the caller finalizes info.
int OpenMem(unsigned char* bytes, int size, MP4FileInfo* info, unsigned char* unused, int* vosHeaderSize,
            int* frameSize);
// The file's first video picture: 1; -1 when the file cannot be opened; 1000 no mp4v video.
int GetMoiveClipImageByFile(char* path, int timeMs, CKrvGrpBitmap* bitmap);

// Planar YUV 4:2:0 (width x height Y, then the first and second chroma planes) to
// 0xAARRGGBB pixels, the picture's last row first. 0.
int YUV_to_RGB32(const unsigned char* yuv, unsigned int* dst, int width, int height);
int RGB16_to_RGB24(const unsigned short* src, unsigned char* dst, int width, int height);
// Frame number of a time in ms: min(time, D) x N / ((D / T) x 1000), 0 when that divisor is 0.
uint32_t MS2FrameNum(int timeMs, MP4FileInfo* info);
