// The decode state that the unit decoder and the parametric decode step share: the chunk
// being written, its length, where the sentence's decoding stands and whether its first
// chunk has gone out.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

extern int16_t* tts_play_buffer;    // where the current piece is written
extern int32_t g_unit_size;         // samples placed there by the last decode call
extern int32_t DECODEDONE;          // 1 once the sentence's last piece is out
extern uint8_t DECODE_START_FLAG;   // 0 until the sentence's first piece has been produced
extern int32_t g_ph_cnt;            // next unit to decode

}  // extern "C"

namespace nven {

// Hands the piece in tts_play_buffer (g_unit_size samples) to the engine, as both decoders
// end a decode step: the status, the chunk length (or the whole-text buffer), the chunk
// message and, once DECODEDONE, the sentence message. Returns DECODEDONE.
int HandOverPiece(TTSCompletionCB callback);

}  // namespace nven
