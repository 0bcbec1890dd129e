// The excitation's filter tables, built from their design when the library is loaded:
// Hamming-windowed sinc low-passes of 33 taps in Q15 (truncated) at band index x 500 Hz,
// noise filters as the difference of an upper-edge low-pass and the band's low-pass,
// the partial sums of the fast pulse filter, the pulse shapes and the interpolation
// weights. Only the dispersion taps and the narrow 16,000-Hz row 0 are given as numbers.
#include <cmath>

#include "excitation.h"

extern "C" {

int16_t lp_cof_16K[MELP_BANDS_16K][MELP_TAPS];
int16_t lp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
int16_t hp_cof_16K[MELP_BANDS_16K][MELP_TAPS];
int16_t hp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
int32_t pulse_sum_16K[MELP_BANDS_16K];
int32_t pulse_sum_22K[MELP_BANDS_22K];
int32_t lp_10_16K[MELP_BANDS_16K][32];
int32_t lp_22_16K[MELP_BANDS_16K][32];
int32_t lp_10_22K[MELP_BANDS_22K][32];
int32_t lp_22_22K[MELP_BANDS_22K][32];
int32_t pulse_shape_16K[MELP_PERIODS_16K][2];
int32_t pulse_shape_22K[MELP_PERIODS_22K][2];
int16_t band_weight_16K[80];
int16_t band_weight_22K[110];

const int16_t disp_cof[MELP_DISP_TAPS] = {
    -5670, -460,  401,   3723, 64,   0,     1484, -30,  -33,  836,   -2077, -39,  462,
    7970,  -579,  -6,    1923, -107, 199,   902,  -1098, 197, 470,   27149, 10,   -118,
    2406,  -169,  425,   959,  -651, 398,   386,  -12754, 236, -378, 2761,  -116, 704,
    972,   -408,  607,   24,   -2539, 407,  -891, 2380, 154,  1155,  876,   -243, 846,
    6,     -925,  563,   -1967, -2318, 299, 1993, 591,  -104,  1128, 8,     -345, 709};

}  // extern "C"

namespace {

constexpr int kCentre = 16;
// The narrow low-pass that stands for "no voiced band" at 16,000 Hz (DC gain 2,114).
constexpr int16_t kRow0_16K[17] = {9, 10, 14, 19, 26, 34, 44, 55, 66, 77, 87, 97, 106, 113, 118, 121, 122};
// The upper edge (Hz) of each band's noise filter; an edge at half the rate passes
// everything (the unit impulse). The voice builder reads these tables too.
constexpr double kNoiseEdge16K[16] = {7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000,
                                      7000, 7000, 7000, 7000, 7000, 7000, 7500, 8000};
// Noise up to 10,000 Hz; the outer rows reach further toward 11,025 Hz.
constexpr double kNoiseEdge22K[22] = {10500, 10250, 10000, 10000, 10000, 10000, 10000, 10000,
                                      10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000,
                                      10000, 10200, 10400, 10600, 10800, 11000};
// Peaks stored one higher than the rule gives.
constexpr int kPeakPlusOne[] = {151, 172, 217, 252, 258, 259, 260, 326, 338, 345, 354, 360, 362, 364, 366};

double Hamming(int n) { return 0.54 - 0.46 * std::cos(2.0 * M_PI * n / (MELP_TAPS - 1)); }

void LowPass(double cutoff, double rate, int16_t* taps) {
    const double c = 2.0 * cutoff / rate;
    for (int n = 0; n < MELP_TAPS; ++n) {
        double t = n - kCentre;
        double sinc = t == 0 ? 1.0 : std::sin(M_PI * c * t) / (M_PI * c * t);
        taps[n] = static_cast<int16_t>(std::trunc(c * sinc * Hamming(n) * 32768.0));
    }
}

void Difference(const int16_t* a, const int16_t* b, int16_t* out) {
    for (int n = 0; n < MELP_TAPS; ++n) out[n] = static_cast<int16_t>(a[n] - b[n]);
}

template <int Rows>
void Sums(const int16_t (*lp)[MELP_TAPS], int32_t* sum, int32_t (*lp10)[32], int32_t (*lp22)[32]) {
    for (int b = 0; b < Rows; ++b) {
        int32_t s = 0;
        for (int k = 0; k < MELP_TAPS; ++k) s += lp[b][k];
        sum[b] = s;
        for (int j = 0; j < 32; ++j) {
            int32_t head = 0, tail = 0;
            for (int k = 0; k <= j; ++k) head += lp[b][k];
            if (j >= 10) head -= lp[b][j - 10];
            for (int k = j + 1; k < MELP_TAPS; ++k) tail += lp[b][k];
            lp10[b][j] = 2 * head;
            lp22[b][j] = 2 * tail;
        }
    }
}

void PulseShapes(int32_t (*shape)[2], int first, int count) {
    for (int i = 0; i < count; ++i) {
        int u = first + i;
        int32_t peak = static_cast<int32_t>(65536LL * (u - 1) / u);
        for (int p : kPeakPlusOne)
            if (p == u) ++peak;
        shape[i][0] = peak;
        shape[i][1] = -(65536 / u);
    }
}

void BandWeights(int16_t* w, int n) {
    for (int i = 0; i < n; ++i) {
        int k = 0;  // floor(256 sqrt(i / n)), exactly
        while (static_cast<int64_t>(k + 1) * (k + 1) * n <= 65536LL * i) ++k;
        w[i] = static_cast<int16_t>(k);
    }
}

struct Builder {
    Builder() {
        // 16,000 Hz: bands 1..15 at b x 500 Hz, row 16 silent.
        for (int k = 0; k < 17; ++k) lp_cof_16K[0][k] = lp_cof_16K[0][MELP_TAPS - 1 - k] = kRow0_16K[k];
        for (int b = 1; b <= 15; ++b) LowPass(b * double(MELP_BAND_STEP), 16000.0, lp_cof_16K[b]);
        int16_t upper[MELP_TAPS];
        for (int b = 0; b <= 15; ++b) {
            if (kNoiseEdge16K[b] < 8000.0) {
                LowPass(kNoiseEdge16K[b], 16000.0, upper);
                Difference(upper, lp_cof_16K[b], hp_cof_16K[b]);
                continue;
            }
            // 32,768 does not fit the impulse's centre: the difference adds the missing unit.
            for (int n = 0; n < MELP_TAPS; ++n) hp_cof_16K[b][n] = static_cast<int16_t>(-lp_cof_16K[b][n]);
            hp_cof_16K[b][kCentre] = static_cast<int16_t>(32768 - lp_cof_16K[b][kCentre]);
        }

        // 22,050 Hz: bands 1..21 at b x 500 Hz; row 0 the Hamming window itself at unit gain.
        double wsum = 0;
        for (int n = 0; n < MELP_TAPS; ++n) wsum += Hamming(n);
        int32_t gain = 0;
        for (int n = 0; n < MELP_TAPS; ++n) {
            lp_cof_22K[0][n] = static_cast<int16_t>(std::trunc(Hamming(n) / wsum * 32768.0));
            gain += lp_cof_22K[0][n];
        }
        lp_cof_22K[0][kCentre] = static_cast<int16_t>(lp_cof_22K[0][kCentre] - (gain - 32749));
        for (int b = 1; b <= 21; ++b) LowPass(b * double(MELP_BAND_STEP), 22050.0, lp_cof_22K[b]);
        for (int b = 0; b <= 21; ++b) {
            LowPass(kNoiseEdge22K[b], 22050.0, upper);
            Difference(upper, lp_cof_22K[b], hp_cof_22K[b]);
        }

        Sums<MELP_BANDS_16K>(lp_cof_16K, pulse_sum_16K, lp_10_16K, lp_22_16K);
        Sums<MELP_BANDS_22K>(lp_cof_22K, pulse_sum_22K, lp_10_22K, lp_22_22K);
        PulseShapes(pulse_shape_16K, 35, MELP_PERIODS_16K);
        PulseShapes(pulse_shape_22K, 55, MELP_PERIODS_22K);
        BandWeights(band_weight_16K, 80);
        BandWeights(band_weight_22K, 110);
    }
};
const Builder s_builder;

}  // namespace
