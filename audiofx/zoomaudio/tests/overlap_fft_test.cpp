// Overlapped FFT analysis/synthesis gives back the previous frame, and the channel gain
// equaliser moves bin magnitudes towards each other's while keeping phases.
#include "gain_equalizer.h"
#include "overlap_fft.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kxutil::GainEqualizer;
using kxutil::HanningWindow;
using kxutil::OverlapFft;

// Streams known frames through the overlap transform and the equaliser built on it, then checks
// samples, spectra or bin magnitudes. Both objects carry state from one call to the next, so the
// streaming tests feed consecutive frames to one object and compare each output with the frame
// before. A spectrum takes 2 * kN floats, with the real part of bin k at k and its imaginary part
// at kN + k.
constexpr int kN = 256;

TEST(HanningWindow, IsASineOverTheWindowSoItsSquaresOverlapToOne) {
    HanningWindow w(512);
    EXPECT_EQ(w.weight(0), 0.0f);
    EXPECT_EQ(w.weight(256), 1.0f);
    for (int i = 0; i < 256; ++i) {
        // Half a window later the sine has become a cosine: at i = 128 both weights are about
        // 0.7071 and the squares add up as 0.5 + 0.5.
        const float a = w.weight(i), b = w.weight(i + 256);
        EXPECT_NEAR(a * a + b * b, 1.0f, 1e-6f) << i;
    }
}

TEST(OverlapFft, UnchangedSpectrumReturnsThePreviousFrame) {
    OverlapFft fft(kN);
    // The zeros in previous stand for the frame before the first, so the first output has to be
    // silence.
    std::vector<float> spectrum(2 * kN), io(2 * kN), previous(kN, 0.0f);
    for (int frame = 0; frame < 6; ++frame) {
        std::vector<float> input = zoomtest::Noise(kN, 100u + frame, 20000.0f);
        std::copy(input.begin(), input.end(), io.begin());
        fft.fft(spectrum.data(), io.data());
        fft.ifft(spectrum.data(), io.data());
        for (int i = 0; i < kN; ++i) ASSERT_NEAR(io[i], previous[i], 0.02f) << frame << ":" << i;
        previous = input;
    }
}

TEST(OverlapFft, ShortInputVariantAnalysesTheSameAsFloat) {
    OverlapFft a(kN), b(kN);
    std::vector<float> sa(2 * kN), sb(2 * kN), ba(2 * kN), bb(2 * kN);
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<short> pcm(kN);
        std::vector<float> f(kN);
        std::vector<float> noise = zoomtest::Noise(kN, 9u + frame, 30000.0f);
        // The noise is cut to a short before it reaches f, so both inputs hold the same whole
        // numbers and the spectra can be compared exactly.
        for (int i = 0; i < kN; ++i) f[i] = pcm[i] = static_cast<short>(noise[i]);
        a.fft(sa.data(), ba.data(), pcm.data());
        b.fft(sb.data(), bb.data(), f.data());
        EXPECT_EQ(sa, sb);
    }
}

TEST(GainEqualizer, IdenticalChannelsOnlyComeOutOneFrameLate) {
    GainEqualizer eq(kN, 32, kN);
    std::vector<float> previous(kN, 0.0f);
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<float> input = zoomtest::Noise(kN, 50u + frame, 10000.0f);
        std::vector<float> a = input, b = input;
        eq.Process(a.data(), b.data());
        for (int i = 0; i < kN; ++i) {
            ASSERT_NEAR(a[i], previous[i], 0.02f) << frame << ":" << i;
            ASSERT_EQ(a[i], b[i]);
        }
        previous = input;
    }
}

TEST(GainEqualizer, BinMagnitudesMoveTowardsTheOtherChannels) {
    GainEqualizer eq(kN, 32, kN);
    struct Case {
        int bin;
        float re_a, im_a, re_b, im_b;
        float mag_a, mag_b;  // expected magnitudes after
    };
    // The expected values fit a gain of sqrt((other^2 + 1) / (own^2 + 1)). For bin 5, A gets 100 *
    // sqrt(160001 / 10001) = 399.981 and B gets 400 * sqrt(10001 / 160001) = 100.005. The added 1
    // keeps the gain finite for a silent channel.
    const Case cases[] = {
        {3, 0.0f, 0.0f, 30.0f, 40.0f, 0.0f, 50.0f / std::sqrt(2501.0f)},  // silent A
        {5, 60.0f, 80.0f, 0.0f, 400.0f, 399.981f, 100.005f},               // 100 vs 400
        {40, 3.0f, 4.0f, 0.0f, 1.0f, 5.0f, 1.0f},                         // above D: untouched
    };
    std::vector<float> sa(2 * kN, 0.0f), sb(2 * kN, 0.0f);
    for (const Case& c : cases) {
        sa[c.bin] = c.re_a;
        sa[kN + c.bin] = c.im_a;
        sb[c.bin] = c.re_b;
        sb[kN + c.bin] = c.im_b;
    }
    eq.ProcessFreq(sa.data(), sb.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bin);
        EXPECT_NEAR(std::hypot(sa[c.bin], sa[kN + c.bin]), c.mag_a, 0.01f);
        EXPECT_NEAR(std::hypot(sb[c.bin], sb[kN + c.bin]), c.mag_b, 0.01f);
        // Phase kept: the parts scale together.
        EXPECT_NEAR(sa[c.bin] * c.im_a, sa[kN + c.bin] * c.re_a, 1e-2f);
        // Cross-multiplying compares the ratio of the parts without a division, so B's zero real
        // part in bin 5 needs no special case.
        EXPECT_NEAR(sb[c.bin] * c.im_b, sb[kN + c.bin] * c.re_b, 1e-2f);
    }
}

}  // namespace
