// MPEG-4 Part 2 video through xvidcore: a decoder wrapper that turns one access unit (a
// VOS header and one frame) into a planar YUV 4:2:0 picture, an encoder wrapper with its
// parameter blocks and setters, and mp4vEnc, the raw-video encoder entry. The library
// runs on its plain code paths only, so its output is the same on every processor.
//
// The encoder's handle and settings are process-wide: one encoding at a time per process.
#pragma once

#include <cstdint>
#include <xvid.h>

constexpr int kMp4vInputBufferSize = 40960;
constexpr int kXvidInterfaceVersion = 0x10182;
// Zeroed bytes kept after the input: the codec reads a few words past what it is given.
constexpr int kMp4vInputPadding = 64;

struct DecodeParam {
    unsigned char* inputBuffer;   // compressed input, owned; kMp4vInputBufferSize bytes or more
    unsigned char* inputPos;      // where the next decode call starts reading
    unsigned char* outputBuffer;  // Y, U, V planes; picWidth x picHeight x 4 bytes, owned
    int32_t inputLeft;            // input bytes not yet consumed
    int32_t lastUsed;             // after a finished picture: kMp4vInputBufferSize - inputLeft
    int32_t inputTotal;           // running total of input handed to the decoder
    int32_t codecResult;          // result of the codec's create or destroy
    int32_t picWidth, picHeight;  // picture size the output buffer was last made for
    uint32_t colorSpace;          // 2: planar Y, U, V
    int32_t strideFactor;         // 1: line length = strideFactor x picWidth
    xvid_dec_stats_t decodeStats; // what the last codec call found
    void* decoder;                // the codec instance
    int32_t inputCapacity;        // bytes inputBuffer holds (grows for large samples)
    int64_t outputCapacity;       // pixels (width x height) outputBuffer was made for
};

// 0, or -1 when the decoder (or its input buffer) cannot be made.
int mp4vDec_SetDecParam(DecodeParam* param);
// Decodes from inputPos/inputLeft until a picture comes out or the input is used up: 0;
// -1 on a codec error, no memory, or a header announcing a picture too large to hold.
int mp4vDec_Decoding(DecodeParam* param);
// Makes room for bytes of input and the zeroed padding after them (the content kept);
// false when memory runs out. Call it before each decode with the input's length.
bool mp4vDec_ReserveInput(DecodeParam* param, uint64_t bytes);
// Hands out the picture a stream with B-frames holds back, into the output buffer: true
// when one came out (the decoder then starts afresh), false when none was held.
bool mp4vDec_Drain(DecodeParam* param);
int mp4vDec_Release(DecodeParam* param);

struct InputParam {
    int32_t bitRate;      // bits per second
    int32_t encFlags;     // quality preset and extra flags
    int32_t encFlags2;    // OR-ed with encFlags when the preset is taken
    float inFrameRate;    // frames per second
    int32_t maxFrames;
    char* inPath;         // raw input (tool use)
    int32_t inWidth, inHeight;
    int32_t fIncrement;   // frame duration in time-base units
    int32_t fBase;        // time-base units per second
};

struct EncodeParam {
    unsigned char* outBuffer;    // width x height x 3 bytes, owned
    unsigned char* inBuffer;     // one planar YUV 4:2:0 picture, owned
    unsigned char* spareBuffer;  // released with the others
    int32_t totalBytes;
    int32_t createResult;        // 0 when the encoder was made
    int32_t lastLength;          // result of the last encode call
    int32_t keyFrame;            // 2 for a key frame, else 0
    int32_t frameType;           // 1 I, 2 P, 3 B, 4 S
    int32_t frameQuant;
    int32_t statLength;
    int32_t profile;             // 244 after mp4vEnc_InitEncodeParam
    int32_t encodedFrames;
};

InputParam* mp4vEnc_InitInputParam(InputParam* in);
EncodeParam* mp4vEnc_InitEncodeParam(EncodeParam* enc);
InputParam* mp4vEnc_SetFrameRate(InputParam* in, float rate);
InputParam* mp4vEnc_SetFrameIncrement(InputParam* in, int increment, int base);
InputParam* mp4vEnc_SetBitRate(InputParam* in, float kbits);  // units of 1,024 bits per second
InputParam* mp4vEnc_SetQuality(InputParam* in, int flags);
InputParam* mp4vEnc_SetChromaME(InputParam* in, int flags);
InputParam* mp4vEnc_SetWidth(InputParam* in, int width);
InputParam* mp4vEnc_SetHeight(InputParam* in, int height);
EncodeParam* mp4vEnc_SetProfile(EncodeParam* enc, int profile);
// 0, or -1 for a bad frame rate or frame count. A picture size outside 1..4095 leaves
// the encoder unmade (createResult not 0); encode calls then fail.
int mp4vEnc_EncodeInit(InputParam* in, EncodeParam* enc);
int mp4vEnc_Encode(EncodeParam* enc);
void mp4vEnc_ReleaseEnc(EncodeParam* enc);

// The VOP and motion flags of quality preset 0..6 (clamped).
void mp4vEnc_PresetFlags(int preset, int* vopFlags, int* motionFlags);
// The preset InputParam's flags select: encFlags | encFlags2 clamped to 0..6.
int mp4vEnc_QualityPreset(const InputParam* in);

// Encodes a raw planar YUV 4:2:0 file (or YUV in PGM frames when the size is not 1..4095)
// into an MPEG-4 elementary stream. 0, or -1 on a bad argument, an unopenable input or
// output, an encoder that cannot be made, or an output that cannot be written.
int mp4vEnc(const char* inPath, const char* outPath, int width, int height, float frameRate,
            int maxFrames, int bitRate);

// A debugging plug-in that prints each frame's quantisers; no set-up attaches it.
int rawenc_debug(void* handle, int operation, void* data);
