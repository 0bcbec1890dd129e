// Values of the built-in default tables (see default_tables.h for what reads each id).
// The tables are built at load time in the order they are defined here.
#include "default_tables.h"

#include <array>

namespace kxutil {

// The tables are plain arrays that store no length, so each one closes with this row, whose third
// field holds the end marker where other rows have their id. A new table needs it last.
#define KX_END {"none", "none", AudioEffectParam::kEndOfTable, 0}

// The five-band parametric equaliser rows; only band 1 is designed (a peaking band).
#define KX_PEQ_ROWS(group, gain1)                                                      \
    {group, "enable", 120, 0}, {group, "fc1", 121, 5500.0f}, {group, "gain1", 122, gain1}, \
    {group, "q1", 123, 0.5f}, {group, "type1", 124, 0},                                \
    {group, "fc2", 125, 0.0f}, {group, "gain2", 126, 0.0f}, {group, "q2", 127, 0.0f},  \
    {group, "type2", 128, 0},                                                          \
    {group, "fc3", 129, 0.0f}, {group, "gain3", 130, 0.0f}, {group, "q3", 131, 0.0f},  \
    {group, "type3", 132, 0},                                                          \
    {group, "fc4", 133, 0.0f}, {group, "gain4", 134, 0.0f}, {group, "q4", 135, 0.0f},  \
    {group, "type4", 136, 0},                                                          \
    {group, "fc5", 137, 0.0f}, {group, "gain5", 138, 0.0f}, {group, "q5", 139, 0.0f},  \
    {group, "type5", 140, 0}

const AEParams reverse_mode[] = {
    {"common", "reverse", 2, 0},
    KX_END,
};

// The lengths 256 and 32 fit the limits AudioGunFilter sets for n and d. AudioStereoFilter::kFrame
// is a separate constant of 256, so editing id 6 does not change it.
const AEParams common_params1[] = {
    {"common", "reverse", 2, 0},
    {"common", "gain_adjust", 0, 1},
    {"common", "phase_mode", 1, 0},
    {"common", "time_smooth", 4, 0.8f},
    {"common", "time_smooth_high", 5, 0.8f},
    {"common", "frm_len", 6, 256},
    {"common", "deci_len", 7, 32},
    {"common", "freq_smooth_low", 8, 0.0f},
    {"common", "freq_smooth_high", 9, 20.0f},
    {"common", "min_gain_low", 10, 0.0f},
    {"common", "min_gain_high", 11, 0.0f},
    {"common", "use_limiter", 12, 0},
    {"common", "limiter_value", 13, 0.0f},
    {"common", "common_amp", 14, 0.0f},
    {"common", "softclip", 15, 1},
    KX_END,
};

// The minimum and maximum ids swap order between the pairs: amplification has 40 for min and 41
// for max, suppression 43 for min and 42 for max. Ids 48 to 50, which shape the zoom curves, are
// not set here.
const AEParams gun_params1[] = {
    {"zoomg", "amp_min", 40, 1.0f},
    {"zoomg", "amp_max", 41, 20.0f},
    {"zoomg", "supp_min", 43, 0.0f},
    {"zoomg", "supp_max", 42, 1.8f},
    {"zoomg", "smooth", 44, 30},
    {"zoomg", "smooth_high", 45, 60},
    {"zoomg", "oversub_high", 46, 5.0f},
    {"zoomg", "bin_high", 25, 48000},
    {"zoomg", "high_supp", 26, 0.0f},
    {"zoomg", "post_amp", 27, 0.0f},
    {"common", "de_empf", 3, 0.99f},
    KX_END,
};

// AudioZoomFilter turns these into amplification 11.8 at range 0, 6.7 at 44 and 45, and 2.5 at 89.
// The shift of 90 lies past the last range, so the tanh argument stays negative (-4.5 to -0.05)
// and suppression falls late: from 1.2 it is still about 1.18 at range 44, then drops to 0.4 at
// 89.
const AEParams zoom_params1[] = {
    {"zoom", "zoom_shift", 90, 0},
    {"zoom", "amp_min", 40, 2.5f},
    {"zoom", "amp_mid", 50, 6.7f},
    {"zoom", "amp_max", 41, 11.8f},
    {"zoom", "supp_min", 43, 0.4f},
    {"zoom", "supp_max", 42, 1.2f},
    {"zoom", "supp_gradient", 48, 0.05f},
    {"zoom", "supp_shift", 49, 90},
    {"zoom", "smooth", 44, 30},
    {"zoom", "smooth_high", 45, 60},
    {"zoom", "oversub_high", 46, 1.0f},
    {"zoom", "bin_high", 25, 48000},
    {"zoom", "high_supp", 26, 0.0f},
    {"zoom", "post_amp", 27, 0.0f},
    {"common", "de_empf", 3, 0.99f},
    KX_END,
};

// With id 120 at 0 AudioZoomFilter keeps the equaliser off, whatever the band rows say; 1 turns it
// on at every range, 2 at range 0 only.
const AEParams peq_param[] = {
    KX_PEQ_ROWS("peq", -8.0f),
    KX_END,
};

// The three steering tables use the same ids for different values, so they need separate stores to
// be held side by side.
const AEParams left_steer_params1[] = {
    {"common", "gain_adjust", 0, 1},
    {"steer", "left_shift", 90, -11.0f},
    {"steer", "left_amp", 20, 15.52f},
    {"steer", "left_supp", 21, 1.2f},
    {"steer", "smooth", 22, 30},
    {"gun", "smooth_high", 23, 60},
    {"gun", "oversub_high", 24, 1.0f},
    {"common", "de_empf", 3, 0.999f},
    KX_PEQ_ROWS("peql", -12.0f),
    KX_END,
};

// Amplification and suppression equal what zoom_params1 yields at range 0, but de-emphasis is
// 0.999 rather than 0.99.
const AEParams center_steer_params1[] = {
    {"common", "gain_adjust", 0, 1},
    {"steer", "center_shift", 90, 0.0f},
    {"steer", "center_amp", 20, 11.8f},
    {"steer", "center_supp", 21, 1.2f},
    {"steer", "smooth", 22, 30},
    {"gun", "smooth_high", 23, 60},
    {"gun", "oversub_high", 24, 1.0f},
    {"common", "de_empf", 3, 0.999f},
    KX_PEQ_ROWS("peqc", -12.0f),
    KX_END,
};

// Only the shift mirrors the left table (11 against -11). Id 0, the amplification and gain1
// differ, so a value tuned for one side does not carry over to the other.
const AEParams right_steer_params1[] = {
    {"common", "gain_adjust", 0, 2},
    {"steer", "right_shift", 90, 11.0f},
    {"steer", "right_amp", 20, 16.59f},
    {"steer", "right_supp", 21, 1.2f},
    {"steer", "smooth", 22, 30},
    {"gun", "smooth_high", 23, 60},
    {"gun", "oversub_high", 24, 1.0f},
    {"common", "de_empf", 3, 0.999f},
    KX_PEQ_ROWS("peqr", -10.0f),
    KX_END,
};

// These values make ProcessOne an identity, as l * 1 - r * 0 returns each 16-bit sample unchanged.
// The default constructor of AudioStereoFilter mixes with 1.5 and 0.5 instead.
const AEParams stereo_params1[] = {
    {"common", "gain_adjust", 0, 1},
    {"stereo", "left_amp", 80, 1.0f},
    {"stereo", "left_supp", 81, 0.0f},
    {"stereo", "right_amp", 82, 1.0f},
    {"stereo", "right_supp", 83, 0.0f},
    KX_END,
};

const AEParams lowpass_params[] = {
    {"postfilter", "highcut", 102, 0},
    {"postfilter", "highcut_freq", 103, 300},
    KX_END,
};

const AEParams highpass_params[] = {
    {"postfilter", "lowcut", 100, 0},
    {"postfilter", "lowcut_freq", 101, 4000},
    KX_END,
};

const AEParams alc_param[] = {
    {"alc", "enable", 110, 0},
    {"alc", "taget_gain", 111, -21},
    {"alc", "volume", 112, 6},
    {"alc", "noise_th", 113, -66},
    {"alc", "decay_ms", 114, 153},
    {"alc", "hold_ms", 115, 21},
    {"alc", "atk_ms", 116, 24},
    KX_END,
};

#undef KX_PEQ_ROWS
#undef KX_END

namespace {
// Unit phase factors, the first pair being (1, 1).
constexpr std::array<float, 512> UnitPhases() {
    // Zero-filling supplies the second half of every pair, so the loop only has to set the even
    // indices: pair 3, at 6 and 7, becomes (1, 0), a factor without rotation.
    std::array<float, 512> pairs{};
    for (size_t i = 0; i < pairs.size(); i += 2) pairs[i] = 1.0f;
    // In a packed real spectrum the first pair commonly holds two real values, the zero-frequency
    // and the half-rate bin, so a neutral factor needs 1 in both places.
    pairs[1] = 1.0f;
    return pairs;
}
}  // namespace

const std::array<float, 512> phase1 = UnitPhases();
const std::array<float, 512> phase2 = UnitPhases();
// The empty braces set all 512 entries to zero, so unlike the phase factors these are not neutral
// in a product.
const std::array<float, 512> coeff_l1{};
const std::array<float, 512> coeff_r1{};

}  // namespace kxutil
