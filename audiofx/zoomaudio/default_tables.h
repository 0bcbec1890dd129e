// The built-in default tables of the audio-zoom filters, each ended by the row
// {"none", "none", 1000, 0}. The factory puts them into the filters' stores; the engine
// reads the common table for its gain and reverse options.
//
// Parameter ids and their readers:
//   0 equaliser selection (1: A against B, 2: B against A)   2 reverse, 14 common gain dB
//   3 de-emphasis coefficient      4, 5, 10..13 coefficient time smoothing, floors, limiter
//   6, 7 frame and low-band length 15 limiter kind (1 protect, 2 soft clipper)
//   20..24, 27, 28 beam filter     25, 26 high-band extension (zoom filter only)
//   40..43, 48..50 zoom tables     44..46 zoom smoothing, 47 zoom range (written by engine)
//   80..83 stereo filter           90 delay in samples        120..140 parametric equaliser
//   1, 8, 9, 100..103, 110..116 carried, read by nothing
#ifndef AUDIOFX_ZOOMAUDIO_DEFAULT_TABLES_H
#define AUDIOFX_ZOOMAUDIO_DEFAULT_TABLES_H

#include "audio_effect_param.h"

#include <array>

namespace kxutil {

using AEParams = AudioEffectParam::AEParams;

extern const AEParams reverse_mode[];
extern const AEParams common_params1[];
extern const AEParams gun_params1[];
extern const AEParams zoom_params1[];
extern const AEParams peq_param[];
extern const AEParams left_steer_params1[];
extern const AEParams center_steer_params1[];
extern const AEParams right_steer_params1[];
extern const AEParams stereo_params1[];
extern const AEParams lowpass_params[];
extern const AEParams highpass_params[];
extern const AEParams alc_param[];

// Carried as data; nothing in the library reads them.
extern const std::array<float, 512> phase1;  // 256 complex values as (re, im) pairs
extern const std::array<float, 512> phase2;
extern const std::array<float, 512> coeff_l1;
extern const std::array<float, 512> coeff_r1;

}  // namespace kxutil

#endif
