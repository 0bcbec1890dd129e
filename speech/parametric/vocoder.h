// The synthesis filter of the parametric vocoder: a mel-cepstral postfilter that keeps the
// frame's energy, conversion to the coefficients of a mel-log-spectrum-approximation
// filter with fifth-order Pade approximation, per-sample interpolation from the previous
// frame, gain and filtering of the excitation into 16-bit PCM. The frame loop creates it
// at a sentence's first frame, runs it once per frame after the excitation and clears it
// after the last frame; its arrays come from the model heap.
#pragma once

#include <cstdint>

extern "C" {

struct HTS_Vocoder {
    int32_t fprd;           // N: 80 (16,000 Hz) or 110 (22,050 Hz) samples
    int32_t rate;           // as set by the engine; does not change the processing
    int32_t stage;
    int32_t use_log_gain;
    int32_t m;              // mel-cepstral order
    int32_t* coef;          // two alternating coefficient rows and the increments, m + 1 each
    int32_t* state;         // first stage, second-stage inputs, slide offset, five delay lines
    int32_t* pf_buf;        // modified mel-cepstrum, two warped cepstra, two impulse responses
    int32_t* pf_coef;       // modified coefficients b'
    int16_t* out_buf;       // optional output buffer (the engine asks for none)
    int32_t out_size;
};

extern HTS_Vocoder v;
extern int32_t g_nVocoderRow;  // which coefficient row holds the previous frame's target

// 1, or 0 when the heap has no room for the arrays.
int HTS_Vocoder_initialize(HTS_Vocoder* vs, int m, int stage, int use_log_gain, int rate,
                           int fperiod, int buffer_size);
void HTS_Vocoder_synthesize_WIN32(HTS_Vocoder* vs, int m, int32_t* mcep, int alpha, int beta,
                                  int16_t* output, const int32_t* excitation, int frame);
void HTS_Vocoder_postfilter_mcp(HTS_Vocoder* vs, int32_t* mcep, int m);
void MLSA_Filter_Win32(const int32_t* excitation, int64_t gain, int32_t gain_step, int32_t* coef,
                       const int32_t* increment, int32_t* state, int m, int16_t* output);
void HTS_Vocoder_clear(HTS_Vocoder* vs);

extern uint16_t C2IrConst[98];  // 65,536 / n rounded; entries 0 and 97 are 0

}  // extern "C"

// The output gain the filter's last stage applies, with the soft limit, before it rounds to
// 16 bits (nven::HtsLimitedSample); 0, the default, writes the filter output as it is, to
// be brought to level afterwards.
void SetVocoderOutputGain(int gain);

// Narrow frames and the excitation's dispersion take the processor's AVX2 instructions
// where it has them (the default), with the same output; off, they take the portable loops.
void UseVectorFilter(bool on);
// Whether the processor has AVX2 and the vector paths are on.
bool VectorPathsUsable();
