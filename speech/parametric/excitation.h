// Mixed excitation of the parametric vocoder: a pitch-synchronous pulse train low-passed
// to the voiced band plus noise band-passed above it, both through a pulse-dispersion
// filter. The frame loop hands melp_syn one frame record (pitch period, band voicing) per
// 5-ms frame; melp_syn leaves exactly one frame of excitation at the start of the rate's
// excitation buffer, where the synthesis filter reads it.
#pragma once

#include <cstdint>

extern "C" {

enum {
    MELP_TAPS = 33,
    MELP_DISP_TAPS = 65,
    MELP_BANDS_16K = 17,          // rows 0..15 and the all-zero row 16
    MELP_BANDS_22K = 23,
    MELP_PERIODS_16K = 236,       // 35..270 samples
    MELP_PERIODS_22K = 313,       // 55..367 samples
    MELP_SIGSAVE_16K = 540,
    MELP_SIGSAVE_22K = 734,
    // The excitation's design, read by the voice builder as well: the noise's uniform
    // amplitude at each rate and the step between the voiced bands' edges (Hz).
    MELP_NOISE_16K = 866,
    MELP_NOISE_22K = 550,
    MELP_BAND_STEP = 500,
};

extern int16_t lp_cof_16K[MELP_BANDS_16K][MELP_TAPS];
extern int16_t lp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
extern int16_t hp_cof_16K[MELP_BANDS_16K][MELP_TAPS];
extern int16_t hp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
extern int32_t pulse_sum_16K[MELP_BANDS_16K];
extern int32_t pulse_sum_22K[MELP_BANDS_22K];
extern int32_t lp_10_16K[MELP_BANDS_16K][32];
extern int32_t lp_22_16K[MELP_BANDS_16K][32];
extern int32_t lp_10_22K[MELP_BANDS_22K][32];
extern int32_t lp_22_22K[MELP_BANDS_22K][32];
extern int32_t pulse_shape_16K[MELP_PERIODS_16K][2];  // (peak, level) per period
extern int32_t pulse_shape_22K[MELP_PERIODS_22K][2];
extern int16_t band_weight_16K[80];
extern int16_t band_weight_22K[110];
extern const int16_t disp_cof[MELP_DISP_TAPS];

extern int32_t sigsave_16K[MELP_SIGSAVE_16K];  // frame excitation, then the overhang
extern int32_t sigsave_22K[MELP_SIGSAVE_22K];

// Frame record: pitch period in samples (Q16, 0 unvoiced), two spare words, band voicing.
struct MelpFrame {
    int32_t pitch;
    int32_t spare[2];
    int32_t voicing;
};

void melp_syn_init(void);
void melp_syn(const MelpFrame* frame, int32_t* sigsave);
int32_t* melp_sigsave(void);   // the excitation buffer of the rate in effect
int melp_overhang(void);       // samples of the last period beyond the frame

void v_zap_i(int32_t* p, int n);
void v_zap_short(int16_t* p, int n);
void rand_num1(int16_t* buf, int a, int n);
void interp_array(const int16_t* prev, const int16_t* cur, int16_t* out, int w);
int32_t interp_array_comb(const int16_t* lp_prev, const int16_t* lp_cur, const int16_t* hp_prev,
                          const int16_t* hp_cur, int16_t* lp_out, int16_t* hp_out, int w);
void WIN32_zerflt(const int32_t* x, const int16_t* taps, int32_t* y, int order, int n);
void WIN32_zerflt_add(const int16_t* noise, const int16_t* taps, int32_t* y, int n);
void WIN32_zerflt2(const int16_t* noise, const int16_t* taps, int32_t* y, int unused, int n);
void WIN32_zerflt_IDFT(const int32_t* pulse, const int16_t* taps, int32_t* y, int n, int32_t sum);
void WIN32_zerflt1_IDFT_Full(const int32_t* pulse, const int16_t* taps, int32_t* y, int n,
                             int32_t sum, const int32_t* lp_10, const int32_t* lp_22);

// Helpers of the excitation's noise tracking and copying; the synthesis path itself
// does not call them.
void noise_est(int32_t gain, int32_t* noise, int32_t up, int32_t down, int32_t min, int32_t max);
void noise_sup(int32_t* gain, int32_t noise, int32_t max_noise, int32_t max_att, int32_t offset);
void rand_num(int32_t* buf, int a, int n);  // from the system generator (lrand48)
int32_t interp_array_PulseCoeff(const int32_t* prev, const int32_t* cur, int32_t* out, int w, int32_t* sum, int n);
void memcpy_int(int32_t* dst, const int32_t* src, int n);
void memcpy_short(int16_t* dst, const int16_t* src, int n);
void memcpy_short1(int16_t* dst, const int16_t* src, int n);  // does nothing

}  // extern "C"
