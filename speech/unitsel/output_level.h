// Output level of the parametric voice, the fixed silences of empty texts and the
// parametric decode step that hands each piece to the engine.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

extern int32_t hts_tune_gain;  // user volume step, -2..2, added to the base gain

int DECODE_TTS2(TTSCompletionCB callback);       // returns DECODEDONE
int Adjust_HTS_Volume(int16_t* samples, int count);
int AddSilenceForAVR(int16_t* samples, int* count);
#pragma GCC visibility push(default)
int HTS_SetVolume(int step);                     // step held within -2..2; returns 0
#pragma GCC visibility pop

}  // extern "C"

namespace nven {

// Base gain c of a voice: rate code, engine language, voice actor and the request text
// (Korean single digits are spoken louder or softer).
int HtsBaseGain(int rate_code, int language, int actor, const char* text);
// The multiplier of Adjust_HTS_Volume for that voice at the current volume step.
int HtsOutputGain(int rate_code, int language, int actor, const char* text);
// A sample at the output gain, in Q16 (the vocoder's filter output times the gain), bent
// by the soft limit and truncated toward zero to 16 bits. Adjust_HTS_Volume applies it to
// whole samples; the vocoder, given the gain, applies it before its only rounding, so the
// output keeps all 16 bits instead of steps of the gain.
int16_t HtsLimitedSample(int64_t q16);
// One piece of a sentence at the given rate code into target: its sample count in
// *count; returns 1 when the sentence is complete.
int HtsDecodePiece(int rate_code, int16_t* target, int* count);

}  // namespace nven
