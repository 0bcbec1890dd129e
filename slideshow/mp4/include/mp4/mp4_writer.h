// The movie writer: MP4, 3GP, SKM and K3G files with at most one video track ("mp4v",
// "s263", "avc1") and one audio track ("mp4a", "samr", "sevc", "sqcp"). DRS_SKMMixer_Init
// writes the file-type box; each added sample goes to the file at once in its own media
// data box while its tables grow in the box record; DRS_SKMMixer_WriteHeader writes the
// movie box after the last sample; DRS_SKMMixer_Finalize releases everything and closes
// the file. On top of the adders: the audio track copy and the elementary-stream cutters.
//
// Results: 100 success; 1000 refusal, or a write, seek, close or allocation that failed
// (a file whose writer ever gave 1000 is not a good file). Every entry is exported.
#pragma once

#include <cstdint>

#include <mp4/avc_sps.h>
#include <mp4/mp4_file.h>

constexpr int kMp4KindSkm = 7001;
constexpr int kMp4KindK3g = 7002;
constexpr int kMp4KindMp4 = 7003;
constexpr int kMp4Kind3gp = 7004;
constexpr int kMp4Kind3g2 = 7005;

#pragma GCC visibility push(default)

// ---- header and boxes ----
// 100; 1000 for a kind outside 7001..7005 or a failed write.
int DRS_WriteFtypAtom(MP4FileInfo* info, int kind);
int DRS_WriteUdtaAtom(MP4FileInfo* info);
int writeVideoTrkHdrInfo(MP4FileInfo* info);
// 1000 when audioCodec is none of the four audio codes.
int writeAudioTrkHdrInfo(MP4FileInfo* info);
// 100; 1000 for an unknown audio code (nothing written), a failed write earlier or now.
int DRS_SKMMixer_WriteHeader(MP4FileInfo* info);
// Seconds since 1904-01-01 00:00 UTC from the platform clock, wrapping at 32 bits.
uint32_t getMp4Time();
int getNumBytesLength(uint32_t length);
int GetAACHeader(const unsigned char* frame, int length);

// ---- samples and finalisation ----
// info holds the summary fields (codecs, sizes, timescales, notice); its counters are
// cleared here. mode 102 file, 101 memory (the file is written at finalisation). 100, or
// 1000 when the path cannot be opened or memory runs out (nothing left open).
int DRS_SKMMixer_Init(MP4FileInfo* info, const char* path, uint32_t bufferSize, int mode, int kind);
// The codec adder's result; 0 for a video codec that is none of the three. H.264: an
// access unit with start codes; its units become one sample.
int DRS_SKMMixer_AddVideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length,
                               uint32_t duration, int key);
int DRS_SKMMixer_AddMP4VideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length,
                                  uint32_t duration, int key);
int DRS_SKMMixer_AddH263VideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length,
                                   uint32_t duration, int key);
// One NAL unit without start code; continuation 1 for units after the first of an access
// unit. 1000 for a unit of 65,536 bytes or more (the lengths written are 16-bit).
int DRS_SKMMixer_AddAVCVideoFrame(MP4FileInfo* info, const unsigned char* unit, uint32_t length,
                                  uint32_t duration, int continuation);
// AAC frames with their 7-byte ADTS header; AMR, EVRC, QCELP frames as they are.
int DRS_SKMMixer_AddAudioSample(MP4FileInfo* info, const unsigned char* frame, uint32_t length,
                                uint32_t duration);
int DRS_ReadADTSHeader(const unsigned char* header, uint32_t* sampleRate, uint32_t* channels,
                       uint32_t* privateBit, uint32_t* homeBit);
// The vop_coded bit of a VOP header of length bytes (from its start code); 0 when cut short.
int DRS_ParseMP4VVOPHdr(const unsigned char* vop, uint32_t length);
// 100; 1000 when writing out or closing the file failed.
int DRS_SKMMixer_Finalize(MP4FileInfo* info);
int DRS_SKMHandler_FinalizeOutputStream(BSFile* stream);

// ---- track copy and stream cutting ----
// Copies the source's audio samples up to endMs into output as one chunk. 100; 1000 when
// the source has no audio, the codes differ, output already holds audio, or a write fails.
int DRS_SKMMixer_CopyAudioSample(MP4FileInfo* source, MP4FileInfo* output, uint32_t endMs);
int DRS_SKMMixer_AddVideoFrameFromBitstream(MP4FileInfo* source, MP4FileInfo* output, BSFile* stream);
int DRS_SKMMixer_AddAudioSampleFromBitstream(MP4FileInfo* source, MP4FileInfo* output, BSFile* stream);
// From offset: *last the frame's last byte, *key 1 for an intra VOP (or group), 2 other.
int DRS_SKMMixer_SearchMP4VFrame(BSFile* stream, uint32_t offset, uint32_t* last, uint32_t* key);
int DRS_SKMMixer_SearchAACSample(BSFile* stream, uint32_t offset, uint32_t* last);

#pragma GCC visibility pop
