// The codec stand-in: IMA-style 4-bit ADPCM over packets of 480 samples, each packet
// carrying its own starting sample and step so a unit can start decoding anywhere.
#include "silk/silk_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

// Step sizes the index selects. Neighbours grow by roughly a tenth, so a small index change adapts
// to both quiet and loud passages.
const int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct Predictor {
    int value, index;
    // Applies one code; the new sample.
    int16_t Step(int code) {
        const int step = kSteps[index];
        // The eighth of a step is added for every code, so the change approximates (magnitude +
        // 0.5) * step / 4. With index 0 (step 7), code 7 gives 0 + 7 + 3 + 1 = 11, and the index
        // moves to 8.
        int diff = step >> 3;
        if (code & 4) diff += step;
        if (code & 2) diff += step >> 1;
        if (code & 1) diff += step >> 2;
        value = std::clamp(code & 8 ? value - diff : value + diff, -32768, 32767);
        // Keeps the next kSteps lookup inside the table.
        index = std::clamp(index + kIndexStep[code], 0, 88);
        return static_cast<int16_t>(value);
    }
};

struct DecoderState {
    uint32_t magic;  // set by InitDecoder
};
constexpr uint32_t kMagic = 0x534b5031;

}  // namespace

extern "C" {

int SKP_Silk_SDK_Get_Decoder_Size(int32_t* size) {
    if (!size) return SILK_ERROR_NULL;
    *size = static_cast<int32_t>(sizeof(DecoderState));
    return SILK_OK;
}

int SKP_Silk_SDK_InitDecoder(void* state) {
    if (!state) return SILK_ERROR_NULL;
    static_cast<DecoderState*>(state)->magic = kMagic;
    return SILK_OK;
}

int SKP_Silk_SDK_Decode(void* state, SilkDecodeControl* control, int, const uint8_t* packet, int bytes,
                        int16_t* samples, int16_t* count) {
    // The magic is read from the caller's memory, so InitDecoder must have run on it first.
    if (!state || !samples || static_cast<DecoderState*>(state)->magic != kMagic) return SILK_ERROR_NULL;
    // Output and counts are filled before the packet is checked, so a rejected packet still leaves
    // a full frame of silence.
    std::memset(samples, 0, sizeof(int16_t) * SILK_FRAME_SAMPLES);
    if (count) *count = SILK_FRAME_SAMPLES;
    if (control) control->frame_samples = SILK_FRAME_SAMPLES;
    // The index bound matters here because Step reads kSteps before it clamps.
    if (!packet || bytes != SILK_PACKET_BYTES || packet[2] > 88) return SILK_ERROR_BAD_PACKET;
    // The cast restores the sign: bytes 0x00, 0x80 give 32768, which becomes -32768.
    Predictor p{static_cast<int16_t>(packet[0] | (packet[1] << 8)), packet[2]};
    for (int i = 0; i < SILK_FRAME_SAMPLES; ++i) {
        const uint8_t b = packet[3 + i / 2];
        samples[i] = p.Step(i % 2 ? b >> 4 : b & 15);
    }
    return SILK_OK;
}

int SilkStandIn_Encode(const int16_t* samples, uint8_t* packet) {
    std::memset(packet, 0, SILK_PACKET_BYTES);
    // The step index that suits the packet's first differences, so it starts in tune.
    int first = 0;
    while (first < 88 && kSteps[first] < std::abs(samples[1] - samples[0])) ++first;
    // A first difference of 100 picks step 107, index 28. The starting sample only seeds the
    // predictor; sample 0 is still coded as a change from it.
    Predictor p{samples[0], first};
    packet[0] = static_cast<uint8_t>(samples[0]), packet[1] = static_cast<uint8_t>(samples[0] >> 8);
    packet[2] = static_cast<uint8_t>(first);
    for (int i = 0; i < SILK_FRAME_SAMPLES; ++i) {
        // The code whose decoded sample lands nearest, tried on a copy of the predictor.
        int best = 0, best_err = 1 << 30;
        for (int code = 0; code < 16; ++code) {
            Predictor trial = p;
            const int err = std::abs(trial.Step(code) - samples[i]);
            if (err < best_err) best = code, best_err = err;
        }
        // Advances on the decoded value, not the input, so the encoder stays in step with the
        // decoder and rounding errors don't build up.
        p.Step(best);
        // Two samples share a byte, so the OR relies on the packet having been zeroed.
        packet[3 + i / 2] |= static_cast<uint8_t>(i % 2 ? best << 4 : best);
    }
    return SILK_PACKET_BYTES;
}

}  // extern "C"
