// Thiran delay, the recursive filter and the equaliser biquads against scipy's lfilter,
// the stereo mix and the soft clipper's gain sequence.
#include "audio_delayed_filter.h"
#include "audio_effect_filter.h"
#include "audio_effect_param.h"
#include "audio_stereo_filter.h"
#include "default_tables.h"
#include "iir.h"
#include "peq.h"
#include "soft_clipper.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace kxutil;

// Compares the filter building blocks with an independent reference or with values worked out by
// hand. The recursive filter and the equaliser bands run block by block and are held against one
// uninterrupted scipy run over the same samples, so both the recursion and the history carried
// between blocks are covered. Store supplies parameter tables to the classes that read them, and
// Lfilter hands data to the Python script through temporary files. The remaining tests trace short
// signals sample by sample, including clamping, truncation and null handles.
constexpr int kN = 256;

std::shared_ptr<DefaultParam> Store(const AEParams* table) {
    auto store = std::make_shared<DefaultParam>(table);
    store->set_params("");
    return store;
}

// y = lfilter(b, a, x), computed by scipy in double precision.
std::vector<double> Lfilter(const std::vector<float>& b, const std::vector<float>& a,
                            const std::vector<float>& x) {
    const std::string bf = zoomtest::TempFile("b.f32"), af = zoomtest::TempFile("a.f32"),
                      xf = zoomtest::TempFile("x.f32"), yf = zoomtest::TempFile("y.f64");
    zoomtest::WriteRaw(bf, b);
    zoomtest::WriteRaw(af, a);
    zoomtest::WriteRaw(xf, x);
    const std::string cmd = "/usr/bin/python3 " + zoomtest::ScriptPath("lfilter.py") + " " + bf +
                            " " + af + " " + xf + " " + yf;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void;
    // after a failed run the output file is still read.
    EXPECT_EQ(zoomtest::Run(cmd), 0) << cmd;
    return zoomtest::ReadRaw<double>(yf);
}

TEST(Thiran, DesignsTheAllpassOfTheDelay) {
    const std::vector<float> a = AudioDelayedFilter::thiran(10.5f);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[0], 1.0f);
    // For order N = 11 the product behind the first coefficient telescopes to (D - N) / (D + 1) =
    // -0.5 / 11.5, and the factor -11 in front makes a[1] about 0.478.
    EXPECT_NEAR(a[1], -11.0f * (-0.5f / 11.5f), 1e-6f);
    // A whole-number delay makes the factor D - N zero, so the coefficients after the leading 1
    // vanish and the filter is a plain delay. For D = 0 the vector has one entry and the inner
    // loop does not run.
    for (float D : {0.0f, 11.0f}) {
        const std::vector<float> p = AudioDelayedFilter::thiran(D);
        ASSERT_EQ(p.size(), static_cast<size_t>(D) + 1);
        for (size_t k = 1; k < p.size(); ++k) EXPECT_EQ(p[k], 0.0f) << "integer delay " << D;
    }
    EXPECT_EQ(AudioDelayedFilter::NCR(11, 5), 462.0);
    EXPECT_EQ(AudioDelayedFilter::NCR(0, 0), 1.0);
    EXPECT_EQ(AudioDelayedFilter::fact(-3), 1.0);
    // Orders no microphone pair needs, and non-numbers, are refused rather than designed.
    EXPECT_THROW(AudioDelayedFilter::thiran(1000.0f), std::invalid_argument);
    EXPECT_THROW(AudioDelayedFilter::thiran(std::nanf("")), std::invalid_argument);
}

TEST(Iir, ThiranAllpassMatchesScipyLfilterAcrossBlocks) {
    for (float D : {10.5f, 3.3f, 11.0f}) {
        SCOPED_TRACE(D);
        const std::vector<float> a = AudioDelayedFilter::thiran(D);
        // Reversing the denominator gives the numerator of an allpass, which alters phase but not
        // level.
        const std::vector<float> b(a.rbegin(), a.rend());
        std::vector<float> x = zoomtest::Noise(3 * kN, 21u);
        // The reference has to be computed first, since Process below overwrites x with its
        // output.
        const std::vector<double> expected = Lfilter(b, a, x);
        ASSERT_EQ(expected.size(), x.size());
        // One object handles all three blocks: if its history were lost at samples 256 or 512, the
        // output would part from the reference there.
        Iir iir(b, a);
        for (int block = 0; block < 3; ++block) iir.Process(kN, x.data() + block * kN);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], expected[i], 1e-5) << i;
    }
}

TEST(AudioDelayedFilter, SteeringTablesDelayOneChannelByElevenSamples) {
    struct Case {
        const AEParams* table;
        int delayed;  // 0 first channel, 1 second, -1 none
    };
    const Case cases[] = {{left_steer_params1, 0}, {right_steer_params1, 1},
                          {center_steer_params1, -1}, {zoom_params1, -1}};
    for (const Case& c : cases) {
        AudioDelayedFilter filter(Store(c.table), kN);
        // The two channels get different seeds, so swapped channels would show up as wrong
        // samples.
        std::vector<short> in[2];
        for (int ch = 0; ch < 2; ++ch)
            for (float v : zoomtest::Noise(2 * kN, 5u + ch, 32000.0f)) in[ch].push_back(static_cast<short>(v));
        in[0][3] = -32768;  // full 16-bit range survives the float round trip
        std::vector<short> out[2] = {in[0], in[1]};
        for (int frame = 0; frame < 2; ++frame) filter.Process(&out[0][frame * kN], &out[1][frame * kN]);
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < 2 * kN; ++i) {
                // The delay must carry across the frame border: sample 256 of a delayed channel,
                // the first of the second frame, has to be in[245] from the first. Only the first
                // 11 samples of the stream are silent.
                const short want = ch == c.delayed ? (i < 11 ? 0 : in[ch][i - 11]) : in[ch][i];
                ASSERT_EQ(out[ch][i], want) << "channel " << ch << " sample " << i;
            }
        }
    }
}

TEST(Peq, BandsMatchScipyLfilterOnTheirCoefficients) {
    struct Case {
        int type;
        float fc, gain, q;
    };
    // One row for each type. The gain of 1 in the last two does not affect their coefficients, and
    // peq is called directly, so the skip for gain 0 in Peq_Process plays no part.
    const Case cases[] = {{0, 5500.0f, -8.0f, 0.5f}, {1, 300.0f, 6.0f, 0.7f},
                          {2, 8000.0f, -4.0f, 0.7f}, {3, 3000.0f, 1.0f, 0.707f},
                          {4, 200.0f, 1.0f, 0.707f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PEQPara_t_ band{};
        band.fc = c.fc;
        band.gain = c.gain;
        band.q = c.q;
        band.type = c.type;
        create_eq(band);
        std::vector<float> x = zoomtest::Noise(3 * kPeqBlock, 77u);
        // The reference gets the float coefficients as designed, not normalised: lfilter divides
        // by a[0] itself, as peq divides by a0. This checks the recursion, while the response
        // further down checks the design.
        const std::vector<double> expected =
            Lfilter({band.b0, band.b1, band.b2}, {band.a0, band.a1, band.a2}, x);
        for (int block = 0; block < 3; ++block) peq(band, x.data() + block * kPeqBlock);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], expected[i], 1e-5) << i;
    }
    // The shipped peaking band cuts 8 dB at its centre: |H(5500 Hz)| = 10^(-8/20).
    PEQPara_t_ band{};
    band.fc = 5500.0f;
    band.gain = -8.0f;
    band.q = 0.5f;
    create_eq(band);
    const double w = 2 * M_PI * 5500.0 / 48000.0;
    // Evaluates the transfer function on the unit circle, where z stands for a delay of one
    // sample. At the centre frequency the magnitude of a peaking band is A * A, with A =
    // 10^(-8/40) = 0.631, which gives 0.398.
    const std::complex<double> z = std::polar(1.0, -w);
    const std::complex<double> h = (double(band.b0) + double(band.b1) * z + double(band.b2) * z * z) /
                                   (double(band.a0) + double(band.a1) * z + double(band.a2) * z * z);
    EXPECT_NEAR(std::abs(h), std::pow(10.0, -8.0 / 20.0), 1e-4);
}

TEST(Peq, DisabledOrNullEqualiserLeavesTheSignal) {
    PeqHandle peq_handle = nullptr;
    ASSERT_EQ(Peq_Create(&peq_handle), 0);
    EXPECT_EQ(Peq_Create(nullptr), -1);
    ASSERT_EQ(Peq_Init(peq_handle, *Store(peq_param)), 0);
    EXPECT_EQ(peq_handle->enable, 0);
    EXPECT_EQ(peq_handle->band[0].type, 0);
    EXPECT_NE(peq_handle->band[0].a0, 0.0f);  // designed although it never runs
    std::vector<float> x = zoomtest::Noise(kPeqBlock, 1u), kept = x;
    EXPECT_EQ(Peq_Process(peq_handle, x.data()), 1);
    EXPECT_EQ(x, kept);

    // Enabled, but a low-pass band with gain 0 is skipped.
    DefaultParam lowpass;
    // Band 0 takes ids 121 to 124, and 122, its gain, is left out, so it stays at the 0 that
    // Peq_Init presets. Peq_Process still returns 0 because the equaliser is enabled, although no
    // band touches the samples.
    lowpass.Set(120, KxParams(1));
    lowpass.Set(121, KxParams(1000.0f));
    lowpass.Set(123, KxParams(0.7f));
    lowpass.Set(124, KxParams(3));
    // The same handle is initialised a second time, so settings from the first store must be
    // replaced.
    ASSERT_EQ(Peq_Init(peq_handle, lowpass), 0);
    EXPECT_EQ(Peq_Process(peq_handle, x.data()), 0);
    EXPECT_EQ(x, kept);

    EXPECT_EQ(Peq_Init(nullptr, lowpass), 1);
    EXPECT_EQ(Peq_Process(nullptr, x.data()), 1);
    EXPECT_EQ(Peq_Free(peq_handle), 0);
    EXPECT_EQ(Peq_Free(nullptr), 0);
}

TEST(AudioStereoFilter, MixesEachChannelWithTheOther) {
    struct Case {
        std::shared_ptr<AudioStereoFilter> filter;
        short l, r, want_l, want_r;
    };
    // Each output is the first factor times its own channel minus the second times the other: 1.5
    // * 1000 - 0.5 * 100 = 1450 and 1.5 * 100 - 0.5 * 1000 = -350. The last row reaches 60000 and
    // -60000 and must saturate instead of wrapping.
    const Case cases[] = {
        {std::make_shared<AudioStereoFilter>(Store(stereo_params1)), 1000, -7, 1000, -7},
        {std::make_shared<AudioStereoFilter>(), 1000, 100, 1450, -350},  // 1.5 / 0.5
        {std::make_shared<AudioStereoFilter>(2.0f, 0.25f), 3, 1, 5, 1},  // 5.75, 1.25 truncated
        {std::make_shared<AudioStereoFilter>(2.0f, 0.0f), 30000, -30000, 32767, -32768},
    };
    for (const Case& c : cases) {
        std::vector<short> l(kN, c.l), r(kN, c.r);
        c.filter->Process(l.data(), r.data());
        EXPECT_EQ(l[0], c.want_l);
        EXPECT_EQ(r[0], c.want_r);
        EXPECT_EQ(l[kN - 1], c.want_l);
    }
}

// Frames of N = 8 samples; half-waves are runs of one sign.
TEST(SoftClipper, DelaysOneFrameAndRecoversByTheReleaseFactorPerHalfWave) {
    constexpr int n = 8;
    SoftClipper clipper(n, 1.01f);
    // Frame 1: a first half-wave, then a closed half-wave peaking at 65534, then small
    // alternating half-waves of one sample each.
    std::vector<float> f1 = {100, 100, -65534, -200, 300, -300, 300, -300};
    // Starts with the sign opposite to the end of f1, which closes the last half-wave of f1 at the
    // frame border; a run gets its own gain only once it has ended.
    std::vector<float> f2 = {300, -300, 300, -300, 300, -300, 300, -300};
    std::vector<float> out = f1;
    clipper.Process(out.data());
    for (float v : out) EXPECT_EQ(v, 0.0f);  // one frame late
    out = f2;
    clipper.Process(out.data());
    // The peak of 65534 needs 32767 / 65534 = 0.5, applied to both samples of its half-wave at
    // once. Each later half-wave is one sample long and multiplies the gain by 1.01: 0.505,
    // 0.51005 and so on. The first half-wave needs no reduction and stays at 1.
    const float expected_gain[n] = {1.0f, 1.0f, 0.5f, 0.5f, 0.505f, 0.51005f, 0.5151505f, 0.520302f};
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], f1[i] * expected_gain[i], 0.02f) << i;

    // Within full scale, a quiet frame passes unchanged one frame later once recovered.
    SoftClipper quiet(n, 1.01f);
    std::vector<float> q1 = {1, -2, 3, -4, 5, -6, 7, -8}, q2(n, 0.0f);
    out = q1;
    quiet.Process(out.data());
    // The zeros that follow also count as a change of sign, so the final -8 is closed. The gain is
    // held at 1 although the release factor alone would lift it to 1.01, hence the exact
    // comparison.
    out = q2;
    quiet.Process(out.data());
    EXPECT_EQ(out, q1);
}

// The conversion to 16 bits clamps to the limits, takes NaN to 0 and truncates toward 0,
// wherever a value lies in the buffer (eight at a time or one by one).
TEST(FloatToShort, ClampsTruncatesAndZeroesNanAtEveryPosition) {
    const float nan = std::nanf(""), inf = INFINITY;
    const std::vector<float> values = {nan, inf, -inf, 1e9f, -1e9f, 32767.9f, 32767.0f, 32766.5f,
                                       -32767.9f, -32768.0f, -32768.5f, 0.7f, -0.7f, -0.0f,
                                       12345.6f, -12345.6f, 3.0f, -40000.0f, 40000.0f};
    struct Limits {
        int lo, hi;
    } limits[] = {{kChainMin, kShortMax}, {-32768, 32767}, {-1000, 1000}, {-100000, 100000}};
    for (const Limits& l : limits) {
        // Rotating the 19 values puts each of them at each index, covering two groups of eight and
        // the three left over.
        for (size_t shift = 0; shift < values.size(); ++shift) {
            std::vector<float> in(values.size());
            for (size_t i = 0; i < in.size(); ++i) in[i] = values[(i + shift) % values.size()];
            std::vector<short> out(in.size());
            FloatToShort(in.data(), out.data(), static_cast<int>(in.size()), l.lo, l.hi);
            for (size_t i = 0; i < in.size(); ++i) {
                const float v = in[i];
                // NaN is singled out because std::clamp would return it unchanged and converting
                // it to int is undefined. Clamping comes before truncation, so infinities turn
                // into a limit first. With limits of 100000 the value can still exceed 16 bits,
                // and the cast to short then keeps the low bits: 40000 becomes -25536.
                const double clamped = std::isnan(v) ? 0.0 : std::clamp<double>(v, l.lo, l.hi);
                EXPECT_EQ(out[i], static_cast<short>(static_cast<int>(std::trunc(clamped))))
                    << "value " << v << " at " << i << ", limits " << l.lo << ".." << l.hi;
            }
        }
    }
}

}  // namespace
