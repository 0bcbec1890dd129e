// 2:1 and 1:2 resampling between 16,000 and 8,000 Hz over one parallel-form IIR filter
// (four second-order sections beside a direct term), and the PCM conversions around it.
#pragma once

#include <cstdint>
#include <vector>

struct SCD_IIR {
    long sections;
    long ratio;
    long phase;  // input-sample counter of the down-sampler, modulo ratio between calls
    double output_gain;
    double direct_gain;
    float (*num)[3];  // per section: weights of s0, s1 and w
    float (*den)[2];  // per section: feedbacks of s0 and s1
    float (*state)[2];  // per section: (s0, s1), s1 the newer
    char direction;  // 'U' up-sampler, 'D' down-sampler
};

SCD_IIR* scd_stdpcm_init(long sections, float (*num)[3], float (*den)[2], double direct_gain,
                         double output_gain, long ratio, char direction);
SCD_IIR* stdpcm_1_to_2_init();
SCD_IIR* stdpcm_2_to_1_init();
void stdpcm_free(SCD_IIR* state);
// Filters count inputs into out; the number of outputs. out must hold
// stdpcm_output_capacity(state, count) floats.
long stdpcm_kernel(long count, float* in, SCD_IIR* state, float* out);
// Outputs the kernel can produce from count inputs in the state's direction.
long stdpcm_output_capacity(const SCD_IIR* state, long count);

void sh2fl_alt(long count, short* in, float* out, short mask);
// The number of clipped samples.
long fl2sh(long count, float* in, short* out, double offset, short mask);
void sh2fl(long count, short* in, float* out, long bits, char normalise);

// The natives' whole path: 16-bit samples in, resampled 16-bit samples out, through the
// state's own direction. False when the work buffers do not fit memory.
bool ResamplePcm(SCD_IIR* state, const short* pcm, long count, std::vector<short>* result);
