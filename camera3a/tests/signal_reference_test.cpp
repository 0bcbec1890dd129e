// The fixed-point signal helpers against numpy and scipy: the FFT against numpy's, the
// Butterworth designs against scipy.signal.butter (the same bilinear transform), the
// Gauss-Jordan solver against numpy.linalg, the spline against CubicSpline(natural).
#include <camera3a/AlFix.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::kQ;
using reference::Q;
using reference::Reference;

TEST(AlFixReference, FftMatchesNumpyScaledByLog2N) {
    for (uint16_t n : {8, 64, 256}) {
        std::vector<uint8_t> buffer(ALFIX_FFT_BUFFER_BYTES(n));
        AlFixFft fft;
        AlFixFftInit(&fft, n, buffer.data());
        ASSERT_EQ(fft.usNum, n);
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) {
            x[i] = 0.6 * std::sin(2 * M_PI * 3 * i / n) + 0.3 * std::cos(2 * M_PI * 7 * i / n + 1) + 0.1 * ((i * 37) % 11) / 11.0;
            fft.plRe[i] = Q(x[i]);
            fft.plIm[i] = 0;
            x[i] = D(fft.plRe[i]);
        }
        AlFixFftExec(&fft);
        std::vector<double> ref = Reference("fft", x);
        ASSERT_EQ(ref.size(), 3u * n);
        // Each stage rounds once per butterfly product: a few LSBs per stage.
        double tol = 8 * std::log2(n) / kQ + 1e-4 * n / std::log2(n);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(D(fft.plRe[k]), ref[k], tol) << "n=" << n << " re " << k;
            EXPECT_NEAR(D(fft.plIm[k]), ref[n + k], tol) << "n=" << n << " im " << k;
            // The squares are taken in Q16 too, so a magnitude resolves only sqrt(2 LSB).
            double magTol = tol + std::sqrt(2 / kQ) + 4e-4 * ref[2 * n + k];
            if (k > 0) {
                EXPECT_NEAR(D(fft.plMag[k]), ref[2 * n + k], magTol) << "n=" << n << " mag " << k;
            }
        }
        EXPECT_NEAR(D(fft.plMag[0]), std::sqrt(std::fabs(ref[0])), 1e-3);
    }
}

struct ButterCase {
    const char* kind;
    int order;
    double fc, fs;
    void (*design)(AlFixIir*, int32_t, int32_t, int32_t);
};

TEST(AlFixReference, IirDesignsMatchScipyButter) {
    const ButterCase cases[] = {
        {"lowpass", 2, 1.0, 30.0, AlFixIirLpfSetCoef},   {"lowpass", 2, 5.0, 120.0, AlFixIirLpfSetCoef},
        {"highpass", 2, 2.0, 30.0, AlFixIirHpfSetCoef},  {"highpass", 2, 10.0, 100.0, AlFixIirHpfSetCoef},
        {"lowpass", 1, 1.0, 30.0, AlFixIir1LpfSetCoef},  {"lowpass", 1, 12.0, 60.0, AlFixIir1LpfSetCoef},
    };
    for (const ButterCase& c : cases) {
        AlFixIir iir;
        c.design(&iir, Q(c.fs), Q(c.fc), Q(1.0));
        char args[96];
        std::snprintf(args, sizeof args, "butter %s %d %g %g", c.kind, c.order, c.fc, c.fs);
        std::vector<double> ref = Reference(args, {});
        ASSERT_EQ(ref.size(), 5u);
        const int32_t got[5] = {iir.lB0, iir.lB1, iir.lB2, iir.lA1, iir.lA2};
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(D(got[i]), ref[i], 3e-4) << args << " coefficient " << i;
        EXPECT_EQ(iir.lGain, Q(1.0));
    }
}

TEST(AlFixReference, LowPassSettlesOnItsPresetState) {
    AlFixIir iir;
    AlFixIirLpfSetCoef(&iir, Q(30), Q(2), Q(1.0));
    int32_t z[2];
    AlFixIirLpfSetZreg(&iir, z, Q(0.75));
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(D(AlFixIirLpf(&iir, z, Q(0.75))), 0.75, 2e-3) << i;
}

TEST(AlFixReference, GaussSolvesAndInvertsLikeNumpy) {
    const int n = 4;
    const double a[16] = {0.5, 2.0, -1.0, 0.3, 1.5, -0.5, 0.7, 2.0, -2.0, 0.4, 1.1, 0.2, 0.9, 1.3, 0.0, -1.7};
    const double b[4] = {1.0, -2.0, 0.5, 3.0};
    std::vector<double> in = {static_cast<double>(n)};
    int32_t aq[16], bq[4];
    uint16_t piv[4];
    for (int i = 0; i < 16; ++i) aq[i] = Q(a[i]), in.push_back(D(aq[i]));
    for (int i = 0; i < 4; ++i) bq[i] = Q(b[i]), in.push_back(D(bq[i]));
    std::vector<double> ref = Reference("solve", in);
    ASSERT_EQ(ref.size(), 20u);
    ASSERT_EQ(AlFixSoe1Gauss(n, aq, bq, piv), 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(D(bq[i]), ref[i], 2e-3) << "x" << i;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(D(aq[i]), ref[4 + i], 2e-3) << "inverse " << i;
}

TEST(AlFixReference, SplineMatchesNaturalCubicSpline) {
    const double xs[6] = {0, 0.5, 1.5, 2.0, 3.5, 5.0};
    const double ys[6] = {1.0, 1.8, 0.6, 0.9, 2.5, 2.0};
    int32_t x[6], y[6], m[6], work[16];
    uint16_t piv[4];
    std::vector<double> in = {6};
    for (int i = 0; i < 6; ++i) x[i] = Q(xs[i]), in.push_back(xs[i]);
    for (int i = 0; i < 6; ++i) y[i] = Q(ys[i]), in.push_back(ys[i]);
    std::vector<double> queries;
    for (double q = 0; q < 5.0; q += 0.0625) queries.push_back(q);
    in.insert(in.end(), queries.begin(), queries.end());
    std::vector<double> ref = Reference("spline", in);
    ASSERT_EQ(ref.size(), queries.size());
    AlFixSpl spl;
    ASSERT_EQ(AlFixSplPre(&spl, 6, x, y, m, work, piv), &spl);
    // Walk forwards, then backwards, so the interval search moves both ways.
    for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_NEAR(D(AlFixSpline(&spl, Q(queries[i]))), ref[i], 2e-3) << queries[i];
    for (size_t i = queries.size(); i-- > 0;)
        EXPECT_NEAR(D(AlFixSpline(&spl, Q(queries[i]))), ref[i], 2e-3) << queries[i];
}

}  // namespace
