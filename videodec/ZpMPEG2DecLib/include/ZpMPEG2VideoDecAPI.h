// Entry points of the MPEG-2 / MPEG-1 video decoder: one decoder per stream, configured
// with the sequence header, then fed one access unit (a frame picture or both fields of a
// frame) per call; pictures come out in display order as planes inside the decoder's
// own padded frame buffers. Used by the MPEG-2 codec body.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct Mpeg2Decoder;

enum {
    MP2DEC_OK = 0,
    MP2DEC_ERR_MEMORY = -1,
    MP2DEC_ERR_SEQUENCE = 1,   // missing or malformed sequence header or extension
    MP2DEC_ERR_UNSUPPORTED = 2,  // size extension, chroma other than 4:2:0, chroma matrix
    MP2DEC_ERR_PICTURE = 3,    // a picture's syntax is broken
    MP2DEC_ERR_STATE = 4,      // called out of order (no buffers yet)
};

// A new decoder (null when memory runs out).
Mpeg2Decoder* Mp2Dec_Create(void);
// Parses the configuration: the first start code must be a sequence header.
int32_t Mp2Dec_ParseConfig(Mpeg2Decoder* dec, const uint8_t* data, size_t length);
// The four frame buffers for the parsed sequence's size.
int32_t Mp2Dec_AllocBuffers(Mpeg2Decoder* dec);
// Decodes one access unit. A zero length hands out the last anchor still held.
int32_t Mp2Dec_Decode(Mpeg2Decoder* dec, const uint8_t* data, size_t length);
// The picture to display after the last Decode, once; false when there is none.
bool Mp2Dec_GetPicture(Mpeg2Decoder* dec, uint8_t** y, uint8_t** u, uint8_t** v);
void Mp2Dec_Destroy(Mpeg2Decoder* dec);

uint32_t Mp2Dec_Width(const Mpeg2Decoder* dec);
uint32_t Mp2Dec_Height(const Mpeg2Decoder* dec);
// Luma pitch of the frame buffers; chroma planes use half of it.
uint32_t Mp2Dec_Pitch(const Mpeg2Decoder* dec);
// Coding type (1 I, 2 P, 3 B) of the picture handed out by the last Mp2Dec_GetPicture.
int32_t Mp2Dec_PictureType(const Mpeg2Decoder* dec);
}
