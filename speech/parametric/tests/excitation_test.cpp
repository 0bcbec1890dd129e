// The mixed excitation: its generated tables against the rows given for them, and the
// frame behaviour (exact frame length, bounded overhang, fade-in from the silent band,
// the unvoiced period at a voicing onset, unvoiced runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "excitation.h"
#include "vocoder.h"
#include "fixed_point.h"
#include "hts_engine.h"
#include "platform/test_support.h"
#include "speech/tts_state.h"

namespace {

TEST(ExcitationTablesTest, GivenRowsComeOutAsWritten) {
    const int16_t row8[17] = {0, -61, 0, 126, 0, -269, 0, 521, 0, -938, 0, 1659, 0, -3207, 0, 10338, 16384};
    const int16_t row0[17] = {9, 10, 14, 19, 26, 34, 44, 55, 66, 77, 87, 97, 106, 113, 118, 121, 122};
    for (int k = 0; k < 17; ++k) {
        EXPECT_EQ(lp_cof_16K[8][k], row8[k]) << k;
        EXPECT_EQ(lp_cof_16K[8][32 - k], row8[k]) << k;
        EXPECT_EQ(lp_cof_16K[0][k], row0[k]) << k;
    }
    EXPECT_EQ(pulse_sum_16K[8], 32722);
    EXPECT_EQ(pulse_sum_16K[0], 2114);
    EXPECT_EQ(pulse_sum_22K[0], 32749);
    EXPECT_EQ(std::accumulate(disp_cof, disp_cof + MELP_DISP_TAPS, 0), 32758);
    for (int k = 0; k < MELP_TAPS; ++k) {
        EXPECT_EQ(lp_cof_16K[16][k], 0);
        EXPECT_EQ(hp_cof_16K[16][k], 0);
        EXPECT_EQ(lp_cof_22K[22][k], 0);
        EXPECT_EQ(hp_cof_22K[22][k], 0);
        // Noise rows 0..13 are one 7,000-Hz low-pass minus the band's low-pass.
        EXPECT_EQ(hp_cof_16K[3][k] + lp_cof_16K[3][k], hp_cof_16K[12][k] + lp_cof_16K[12][k]);
        // Row 15 is the unit impulse minus the band's low-pass.
        EXPECT_EQ(hp_cof_16K[15][k] + lp_cof_16K[15][k], k == 16 ? 32768 : 0);
    }
    EXPECT_EQ(pulse_sum_16K[16], 0);
    // Partial sums of the fast pulse filter, for one row.
    for (int j = 0; j < 32; ++j) {
        int head = 0, tail = 0;
        for (int k = 0; k <= j; ++k) head += lp_cof_22K[7][k];
        if (j >= 10) head -= lp_cof_22K[7][j - 10];
        for (int k = j + 1; k < 33; ++k) tail += lp_cof_22K[7][k];
        EXPECT_EQ(lp_10_22K[7][j], 2 * head);
        EXPECT_EQ(lp_22_22K[7][j], 2 * tail);
    }
    EXPECT_EQ(pulse_shape_16K[100 - 35][0], 64880);
    EXPECT_EQ(pulse_shape_16K[100 - 35][1], -655);
    EXPECT_EQ(pulse_shape_16K[151 - 35][0], 65536 * 150 / 151 + 1);
    EXPECT_EQ(pulse_shape_22K[366 - 55][0], 65536 * 365 / 366 + 1);
    const int16_t weights[] = {0, 28, 40, 49};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(band_weight_16K[i], weights[i]);
    EXPECT_EQ(band_weight_16K[79], 254);
    EXPECT_EQ(band_weight_22K[109], 254);
}

}  // namespace

// The tables as their design builds them (excitation_design.cpp).
extern "C" {
extern int16_t design_lp_cof_16K[MELP_BANDS_16K][MELP_TAPS], design_lp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
extern int16_t design_hp_cof_16K[MELP_BANDS_16K][MELP_TAPS], design_hp_cof_22K[MELP_BANDS_22K][MELP_TAPS];
extern int32_t design_pulse_sum_16K[MELP_BANDS_16K], design_pulse_sum_22K[MELP_BANDS_22K];
extern int32_t design_lp_10_16K[MELP_BANDS_16K][32], design_lp_22_16K[MELP_BANDS_16K][32];
extern int32_t design_lp_10_22K[MELP_BANDS_22K][32], design_lp_22_22K[MELP_BANDS_22K][32];
extern int32_t design_pulse_shape_16K[MELP_PERIODS_16K][2], design_pulse_shape_22K[MELP_PERIODS_22K][2];
extern int16_t design_band_weight_16K[80], design_band_weight_22K[110];
extern const int16_t design_disp_cof[MELP_DISP_TAPS];
}

namespace {

template <typename T>
bool Same(const T& built, const T& design) {
    return std::memcmp(&built, &design, sizeof built) == 0;
}

// The engine links tables written when it was built; each is the design's, entry for entry.
TEST(ExcitationTablesTest, BuiltTablesAreTheDesignsEveryEntry) {
    EXPECT_TRUE(Same(lp_cof_16K, design_lp_cof_16K));
    EXPECT_TRUE(Same(lp_cof_22K, design_lp_cof_22K));
    EXPECT_TRUE(Same(hp_cof_16K, design_hp_cof_16K));
    EXPECT_TRUE(Same(hp_cof_22K, design_hp_cof_22K));
    EXPECT_TRUE(Same(pulse_sum_16K, design_pulse_sum_16K));
    EXPECT_TRUE(Same(pulse_sum_22K, design_pulse_sum_22K));
    EXPECT_TRUE(Same(lp_10_16K, design_lp_10_16K));
    EXPECT_TRUE(Same(lp_22_16K, design_lp_22_16K));
    EXPECT_TRUE(Same(lp_10_22K, design_lp_10_22K));
    EXPECT_TRUE(Same(lp_22_22K, design_lp_22_22K));
    EXPECT_TRUE(Same(pulse_shape_16K, design_pulse_shape_16K));
    EXPECT_TRUE(Same(pulse_shape_22K, design_pulse_shape_22K));
    EXPECT_TRUE(Same(band_weight_16K, design_band_weight_16K));
    EXPECT_TRUE(Same(band_weight_22K, design_band_weight_22K));
    EXPECT_TRUE(Same(disp_cof, design_disp_cof));
}

// Runs frames from a fresh start and returns the concatenated excitation.
class ExcitationTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nTTS_SmplRate = 0;
        melp_syn_init();
    }
    std::vector<int32_t> Run(const std::vector<MelpFrame>& frames, int n = 80) {
        std::vector<int32_t> out;
        for (const MelpFrame& f : frames) {
            melp_syn(&f, melp_sigsave());
            EXPECT_LE(melp_overhang(), (n == 80 ? 270 : 367) - 1);
            out.insert(out.end(), melp_sigsave(), melp_sigsave() + n);
        }
        return out;
    }
    static MelpFrame Frame(double period, int32_t voicing) {
        return MelpFrame{static_cast<int32_t>(period * 65536), {0, 0}, voicing};
    }
    static constexpr int32_t kBand(int b) { return static_cast<int32_t>((static_cast<int64_t>(b) << 24) / 51); }
};

TEST_F(ExcitationTest, FirstFrameFadesInThroughAnUnvoicedPeriod) {
    // From the start the previous pitch is 0: the period at sample 0 is unvoiced, and its
    // filters are the all-zero row (weight 0), so its 35 samples are silent; then periods
    // of 44 and 99 samples follow as the pitch moves toward 100.
    std::vector<int32_t> x = Run({Frame(100, kBand(8))});
    for (int i = 0; i < 35; ++i) EXPECT_EQ(x[i], 0) << i;
    EXPECT_NE(std::count(x.begin() + 35, x.end(), 0), 45);
    EXPECT_EQ(melp_overhang(), 35 + 44 + 99 - 80);
    EXPECT_EQ(fisttime_0, 0);
}

TEST_F(ExcitationTest, FramesAreExactlyOneFrameLongAtEveryPitch) {
    // A steady pitch of 100 samples gives pulses exactly 100 samples apart across frame
    // boundaries; a frame of any other length would shift them.
    std::vector<MelpFrame> frames(60, Frame(100, kBand(15)));
    std::vector<int32_t> x = Run(frames);
    std::vector<int> peaks;
    for (size_t start = 1000; start + 100 <= x.size(); start += 100) {
        auto it = std::max_element(x.begin() + start, x.begin() + start + 100,
                                   [](int32_t a, int32_t b) { return std::abs(a) < std::abs(b); });
        peaks.push_back(static_cast<int>(it - x.begin()));
    }
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_EQ(peaks[i] - peaks[i - 1], 100) << i;
    // Changing pitches, voicing and bands keep the overhang below the longest period.
    g_nTTS_SmplRate = 3;
    melp_syn_init();
    std::vector<MelpFrame> mixed;
    for (int f = 0; f < 200; ++f)
        mixed.push_back(Frame(f % 17 < 4 ? 0.0 : 30.0 + (f * 37) % 400, kBand(f % 23)));
    Run(mixed, 110);
}

TEST_F(ExcitationTest, VoicingOnsetStartsWithAnUnvoicedPeriod) {
    // After unvoiced frames the overhang is 0 every 7 frames (16 periods of 35 samples).
    std::vector<MelpFrame> frames(7, Frame(0, kBand(8)));
    Run(frames);
    ASSERT_EQ(melp_overhang(), 0);
    EXPECT_EQ(fisttime_0, 16);
    Run({Frame(120, kBand(8))});
    // The period at 0 is unvoiced (35 samples); at sample 35 the pitch has moved 35/80 of
    // the way to 120: 52.5 samples, rounded down at exactly one half.
    EXPECT_EQ(melp_overhang(), 35 + 52 - 80);
    EXPECT_EQ(fisttime_0, 0);
}

TEST_F(ExcitationTest, UnvoicedRunsTurnToPureNoise) {
    std::vector<MelpFrame> frames(20, Frame(100, kBand(15)));
    std::vector<int32_t> voiced = Run(frames);
    std::vector<int32_t> after = Run(std::vector<MelpFrame>(20, Frame(0, kBand(15))));
    auto energy = [](const std::vector<int32_t>& x, size_t from, size_t to) {
        double e = 0;
        for (size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
        return e / static_cast<double>(to - from);
    };
    // The first unvoiced frame still carries the pitch moving toward 0; once the first
    // unvoiced period and the dispersion's 64 samples have passed, only noise above
    // 7,500 Hz remains, some 20 dB below the pulses.
    EXPECT_GT(energy(after, 0, 80), 30 * energy(after, 400, 1600));
    EXPECT_GT(energy(voiced, 800, 1600), 30 * energy(after, 400, 1600));
    EXPECT_GT(energy(after, 400, 1600), 0);
    EXPECT_GT(fisttime_0, 40);
}

}  // namespace

namespace {

TEST(ExcitationHelpersTest, NoiseTrackingFollowsItsRules) {
    struct Est { int32_t gain, noise, want; };
    // up 10, down -5, limits 0..100
    for (Est c : {Est{50, 20, 30}, Est{25, 20, 25}, Est{5, 20, 15}, Est{200, 95, 100}, Est{-50, 2, 0}}) {
        int32_t noise = c.noise;
        noise_est(c.gain, &noise, 10, -5, 0, 100);
        EXPECT_EQ(noise, c.want) << c.gain << " " << c.noise;
    }
    struct Sup { int32_t gain, want; };
    // noise 100 (below the maximum 200), offset 0, max_att 3,000: level = gain - 100.
    for (Sup c : {Sup{150, 150 - 3000}, Sup{166, 166 - 3000}, Sup{1100, 1100 - std::min(3000, -160 * (4096 - ((-6554 * 1000) >> 20))) }}) {
        int32_t gain = c.gain;
        noise_sup(&gain, 100, 200, 3000, 0);
        EXPECT_EQ(gain, c.want) << c.gain;
    }
    int32_t prev[4] = {0, 100, -100, 256}, cur[4] = {256, 100, 100, 0}, out[4], sum = 0;
    EXPECT_EQ(interp_array_PulseCoeff(prev, cur, out, 128, &sum, 3), 128 + 100 + 0 + 128);
    EXPECT_EQ(sum, 356);
    int32_t noise[64];
    srand48(7);
    rand_num(noise, 1000, 64);
    for (int32_t x : noise) EXPECT_LE(std::abs(x), 1000);
}

// The noise draws as the generator defines them, drawn eight at a time where the vector
// lanes serve: every count of a partial last block, both rates' amplitudes, the largest
// amplitude the lanes take and one past it; nothing is written past the n draws, and the
// seed is the one after the last draw.
TEST(ExcitationHelpersTest, NoiseDrawsFollowTheGenerator) {
    for (bool vector : {true, false})
    for (int a : {int{MELP_NOISE_16K}, int{MELP_NOISE_22K}, 16383, 16384})
    for (int n : {1, 7, 8, 9, 15, 55, 367}) {
        UseVectorFilter(vector);
        Global_seed = 12345 + n;
        uint32_t seed = static_cast<uint32_t>(Global_seed);
        std::vector<int16_t> buf(n + 8, 77), want(n + 8, 77);
        for (int i = 0; i < n; ++i) {
            seed = seed * 214013u + 2531011u;
            want[i] = static_cast<int16_t>((2 * a * static_cast<int32_t>((seed >> 16) & 0x7FFF)) / 32767 - a);
        }
        rand_num1(buf.data(), a, n);
        EXPECT_EQ(buf, want) << "amplitude " << a << ", " << n << (vector ? "" : ", portable");
        EXPECT_EQ(static_cast<uint32_t>(Global_seed), seed) << "amplitude " << a << ", " << n;
        UseVectorFilter(true);
    }
}

// The filters as their definitions read: each product in 64 bits (the dispersion's
// shifted right by 16 on its own), the sum saturated to 32 bits; the noise filters' 16 x
// 16-bit products summed in 32 bits. The engine forms them several at a time.
TEST(ExcitationHelpersTest, FiltersGiveTheirDefinitionsAtEveryScale) {
    std::srand(11);
    auto random = [](int64_t limit) { return static_cast<int32_t>((static_cast<int64_t>(std::rand()) * 2 - RAND_MAX) % limit); };
    // taps: random within it, or the dispersion's at order 64; below 4,000 or so the sums
    // fit 32 bits and the engine's fast path takes them. extreme: one sample of 2^31 - 1
    // among samples within 2^30, which the fast path must leave to the exact sums.
    struct Case { int order; int64_t limit; int n; int taps = 32768; bool extreme = false; };
    // Samples within 2^30 and past it (the whole 32-bit range), periods of every length.
    for (bool vector : {true, false})
    for (Case c : {Case{64, 1 << 20, 35}, Case{64, 1 << 30, 367}, Case{64, INT32_MAX, 100}, Case{32, 1 << 29, 55},
                   Case{64, (1 << 30) + 1000, 270}, Case{7, 1 << 25, 1}, Case{33, 1 << 30, 80, 2000},
                   Case{32, 1 << 29, 55, 2000}, Case{7, 1 << 25, 9, 2000}, Case{33, 1 << 30, 100, 2000, true}}) {
        UseVectorFilter(vector);
        std::vector<int32_t> x(c.order + c.n);
        for (int32_t& v : x) v = random(c.limit);
        if (c.limit > (1 << 30)) x[c.order + c.n / 2] = c.limit == INT32_MAX ? INT32_MIN : static_cast<int32_t>(c.limit);
        if (c.extreme) x[c.order + c.n / 3] = INT32_MAX;
        std::vector<int16_t> taps(c.order + 1);
        for (int k = 0; k <= c.order; ++k) taps[k] = c.order == 64 ? disp_cof[k] : static_cast<int16_t>(random(c.taps));
        std::vector<int32_t> y(c.n), want(c.n);
        WIN32_zerflt(x.data() + c.order, taps.data(), y.data(), c.order, c.n);
        for (int j = 0; j < c.n; ++j) {
            int64_t sum = 0;
            for (int k = 0; k <= c.order; ++k) sum += (static_cast<int64_t>(taps[k]) * x[c.order + j - k]) >> 16;
            want[j] = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        }
        EXPECT_EQ(y, want) << "order " << c.order << ", samples within " << c.limit << (vector ? "" : ", portable");
        UseVectorFilter(true);
    }
    // The pulse filter's first 32 outputs, all 33 taps over the pulse and its history, then
    // its tail; samples over the whole 32-bit range, so that sums saturate.
    for (bool vector : {true, false})
    for (int n : {1, 20, 32, 55, 367}) {
        UseVectorFilter(vector);
        std::vector<int32_t> pulse(32 + 367);
        for (int32_t& v : pulse) v = random(INT32_MAX);
        pulse[32 + n / 2] = INT32_MIN, pulse[32 + n / 3] = INT32_MAX;
        std::vector<int16_t> taps(MELP_TAPS);
        for (int16_t& t : taps) t = static_cast<int16_t>(random(32768));
        std::vector<int32_t> y(n), want(n);
        WIN32_zerflt_IDFT(pulse.data() + 32, taps.data(), y.data(), n, 1000);
        for (int j = 0; j < n && j < 32; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < MELP_TAPS; ++k) sum += (static_cast<int64_t>(taps[k]) * pulse[32 + j - k]) >> 16;
            want[j] = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        }
        // From 32 on only x[0] and the peak x[10] remain under the taps, and from 42 x[0].
        for (int j = 32; j < n; ++j) {
            const int64_t peak = j < 42 ? taps[j - 10] : 0;
            want[j] = static_cast<int32_t>(std::clamp<int64_t>(((1000 - peak) * pulse[32] + peak * pulse[42]) >> 16,
                                                               INT32_MIN, INT32_MAX));
        }
        const std::vector<int32_t> first(y.begin(), y.begin() + std::min(n, 32));
        EXPECT_EQ(first, std::vector<int32_t>(want.begin(), want.begin() + std::min(n, 32)))
            << n << (vector ? "" : ", portable");
        EXPECT_EQ(y, want) << n << (vector ? "" : ", portable");
        UseVectorFilter(true);
    }
    // The noise filters over periods of every kind of length (one sample, part of a block
    // of eight, whole blocks, the longest), both rates' rows; the noise ends the buffer, so
    // that nothing past it may be read. The added-to values reach the 32-bit edges.
    for (bool vector : {true, false})
    for (int n : {1, 7, 8, 35, 55, 270, 367})
    for (const int16_t* taps : {hp_cof_16K[0], hp_cof_16K[8], hp_cof_16K[15], hp_cof_22K[3], hp_cof_22K[21]}) {
        UseVectorFilter(vector);
        std::vector<int16_t> noise(32 + n);
        for (int16_t& v : noise) v = static_cast<int16_t>(random(867));
        std::vector<int32_t> added(n), assigned(n, -1), want(n);
        for (int i = 0; i < n; ++i) added[i] = i % 3 == 0 ? INT32_MAX - 5 : i % 3 == 1 ? INT32_MIN + 5 : 1000;
        const std::vector<int32_t> before = added;
        WIN32_zerflt_add(noise.data() + 32, taps, added.data(), n);
        WIN32_zerflt2(noise.data() + 32, taps, assigned.data(), 0, n);
        for (int i = 0; i < n; ++i) {
            int32_t sum = 0;
            for (int j = 0; j < MELP_TAPS; ++j) sum += noise[32 + i - j] * taps[j];
            want[i] = sum;
        }
        EXPECT_EQ(assigned, want) << n << (vector ? "" : ", portable");
        for (int i = 0; i < n; ++i)
            want[i] = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(before[i]) + want[i], INT32_MIN, INT32_MAX));
        EXPECT_EQ(added, want) << n << (vector ? "" : ", portable");
        UseVectorFilter(true);
    }
}

// The voice builder trains each voice against a model of this excitation built from the
// same design (it reads the noise amplitudes, the band edges and row 0 from the engine's
// sources): its taps are the engine's before their truncation to Q15.
TEST(ExcitationTablesTest, TheVoiceBuildersModelHasTheEnginesTaps) {
    const std::string script =
        "import sys; sys.path.insert(0, sys.argv[1]); import analyse\n"
        "for rate, bands in ((16000, 16), (22050, 22)):\n"
        "    analyse.configure(rate)\n"
        "    for b in range(bands):\n"
        "        lp, hp = analyse._band_rows(b)\n"
        "        print(rate, b, ' '.join('%.6f' % (t * 32768) for t in list(lp) + list(hp)))\n";
    std::istringstream rows(testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) + " -c \"" + script +
                                                       "\" " + std::getenv("VOICE_BUILDER")));
    int seen = 0;
    for (int rate, band; rows >> rate >> band; ++seen) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, band " << band);
        const int16_t* lp = rate == 16000 ? lp_cof_16K[band] : lp_cof_22K[band];
        const int16_t* hp = rate == 16000 ? hp_cof_16K[band] : hp_cof_22K[band];
        for (int k = 0; k < 2 * MELP_TAPS; ++k) {
            double model = 0;
            rows >> model;
            const int engine = k < MELP_TAPS ? lp[k] : hp[k - MELP_TAPS];
            // Truncation moves a low-pass tap by under one unit and a noise tap (the
            // difference of two) by under two; the 22,050-Hz row 0's centre tap is lowered
            // four units more, to a DC gain of 32,749, where the model keeps unit gain.
            const bool centre0 = rate == 22050 && band == 0 && k % MELP_TAPS == MELP_TAPS / 2;
            EXPECT_NEAR(model, engine, centre0 ? 6.0 : k < MELP_TAPS ? 1.0 : 2.0) << "tap " << k;
        }
    }
    EXPECT_EQ(seen, 16 + 22);
}

}  // namespace
