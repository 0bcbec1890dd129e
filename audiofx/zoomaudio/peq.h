// Five-band parametric equaliser in the output stage of the beam filters: biquad bands
// (peaking, shelves, low- and high-pass) designed from ids 120..140 at 48 kHz and run on
// blocks of 256 samples. Plain functions over one record, as the beam filters call them.
#ifndef AUDIOFX_ZOOMAUDIO_PEQ_H
#define AUDIOFX_ZOOMAUDIO_PEQ_H

#include "audio_effect_param.h"

struct PEQPara_t_ {
    float fc;              // centre or corner frequency in Hz; 0 = band off
    float gain;            // dB
    float q;               // quality factor
    int type;              // 0 peaking, 1 low shelf, 2 high shelf, 3 low-pass, 4 high-pass
    float a0, a1, a2;      // denominator
    float b0, b1, b2;      // numerator
    float y0, y1, y2;      // current, previous, second-previous output
    float x0, x1, x2;      // current, previous, second-previous input
};

struct PeqRecord {
    int reserved;          // 0 at creation, unused
    int enable;            // id 120: 0 off
    PEQPara_t_ band[5];    // band i from ids 121 + 4i .. 124 + 4i
};
typedef PeqRecord* PeqHandle;

constexpr int kPeqBlock = 256;      // samples per Peq_Process call
constexpr float kPeqRate = 48000.0f;

// 0, or -1 (with *out null when out is given) when allocation fails or out is null.
int Peq_Create(PeqHandle* out);
// Reads enable and the bands from store and designs them; 1 for a null handle.
int Peq_Init(PeqHandle handle, const kxutil::AudioEffectParam& store);
// Runs every band with fc > 0 and gain != 0 over kPeqBlock samples of x in place;
// 1 (nothing done) for a null handle or enable 0.
int Peq_Process(PeqHandle handle, float* x);
int Peq_Free(PeqHandle handle);  // a null handle is allowed

// Band design from fc, gain, q and type; clears the band's history. A band with fc 0
// keeps its values.
void create_eq(PEQPara_t_& band);
// Filters kPeqBlock samples in place; the history runs on across calls.
void peq(PEQPara_t_& band, float* x);

#endif
