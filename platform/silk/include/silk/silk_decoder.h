// Our stand-in for the phone's speech codec behind the three decoder calls the unit
// decoder makes, and an encoder for our own voice tools. A packet codes 480 samples as
// 4-bit adaptive differential PCM: the starting sample (int16, little-endian), the step
// index (one byte, 0..88) and 240 bytes of codes, low nibble first; 243 bytes in all.
#pragma once

#include <cstdint>

extern "C" {

enum { SILK_FRAME_SAMPLES = 480, SILK_PACKET_BYTES = 243 };
enum { SILK_OK = 0, SILK_ERROR_BAD_PACKET = -1, SILK_ERROR_NULL = -2 };

// The decoder's control record: the output rate the caller asks for comes first.
struct SilkDecodeControl {
    int32_t sample_rate;    // output rate, 24,000 from the unit decoder (the samples are
                            // those of the voice's own rate, as coded)
    int32_t frame_samples;  // set by the decoder: samples of the last frame
};

// Bytes of decoder state the caller allocates.
int SKP_Silk_SDK_Get_Decoder_Size(int32_t* size);
int SKP_Silk_SDK_InitDecoder(void* state);
// Decodes one packet into 480 samples; a damaged packet (wrong length, step index past
// the table) gives 480 zeros and SILK_ERROR_BAD_PACKET. lost is ignored (always 0 here).
int SKP_Silk_SDK_Decode(void* state, SilkDecodeControl* control, int lost, const uint8_t* packet, int bytes,
                        int16_t* samples, int16_t* count);

// Our tools' encoder: 480 samples into one packet; its length.
int SilkStandIn_Encode(const int16_t* samples, uint8_t* packet);

}  // extern "C"
