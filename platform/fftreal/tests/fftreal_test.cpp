// Checks the FFTReal stand-in: its packed layout against a direct DFT computed by numpy,
// the unnormalised inverse, and its refusal of lengths that are not powers of two.
#include <fftreal/FFTReal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Uniform samples between -1 and 1, fixed by the seed so that a failure repeats.
std::vector<float> Noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& s : v) s = dist(gen);
    return v;
}

TEST(FFTReal, PackedLayoutMatchesDirectDft) {
    const char* src = std::getenv("SOURCE_DIR");
    // Stops here when the variable is unset, as src is joined into the command below and must not
    // be null.
    ASSERT_NE(src, nullptr);
    // With SSE2, length 8 is a single pass of do_fft's four-bin loop, and 512 is 64 passes.
    for (int length : {8, 512}) {
        SCOPED_TRACE(length);
        std::vector<float> x = Noise(length, 7u + static_cast<unsigned>(length));
        std::string dir = testing::TempDir() + "/fftreal_XXXXXX";
        // mkdtemp writes the final name into dir itself, so the file paths can only be built after
        // it.
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        std::string in = dir + "/dft_in.f32", out = dir + "/dft_out.f64";
        {
            // The enclosing block closes the stream, so all samples are on disk before the script
            // reads them.
            std::ofstream f(in, std::ios::binary);
            f.write(reinterpret_cast<const char*>(x.data()),
                    static_cast<std::streamsize>(x.size() * sizeof(float)));
        }
        std::string cmd = std::string("/usr/bin/python3 ") + src +
                          "/platform/fftreal/tests/direct_dft.py " + in + " " + out;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<double> expected(static_cast<size_t>(length));
        {
            std::ifstream f(out, std::ios::binary);
            f.read(reinterpret_cast<char*>(expected.data()),
                   static_cast<std::streamsize>(expected.size() * sizeof(double)));
            // A file shorter than length doubles fails the read, and the test stops instead of
            // comparing against leftover zeros.
            ASSERT_TRUE(f);
        }
        std::filesystem::remove_all(dir);
        fftreal::FFTReal fft(length);
        std::vector<float> spectrum(static_cast<size_t>(length));
        fft.do_fft(spectrum.data(), x.data());
        // Float rounding of an L-point transform of unit-scale noise.
        const double tol = 1e-5 * length;
        // One loop covers both halves of the layout: for length 8, entries 0 to 4 are real parts
        // of bins 0 to 4, and 5 to 7 are imaginary parts of bins 1 to 3.
        for (int k = 0; k < length; ++k) EXPECT_NEAR(spectrum[k], expected[k], tol) << k;
    }
}

TEST(FFTReal, InverseIsScaledByLengthAndRescaleUndoesIt) {
    const int length = 512;
    std::vector<float> x = Noise(length, 3u);
    fftreal::FFTReal fft(length);
    std::vector<float> spectrum(length), back(length);
    fft.do_fft(spectrum.data(), x.data());
    // The inverse plan destroys its input, so do_ifft must work on its own copy; this snapshot
    // shows whether it did.
    std::vector<float> kept = spectrum;
    fft.do_ifft(spectrum.data(), back.data());
    EXPECT_EQ(spectrum, kept);  // the inverse leaves its input alone
    for (int i = 0; i < length; ++i) EXPECT_NEAR(back[i], x[i] * length, 2e-3f) << i;
    fft.rescale(back.data());
    // The bound follows from the one above: 2e-3 / 512 is about 3.9e-6, plus a little for the
    // rounding of rescale.
    for (int i = 0; i < length; ++i) EXPECT_NEAR(back[i], x[i], 5e-6f) << i;
}

TEST(FFTReal, RefusesLengthsThatAreNotPowersOfTwo) {
    // 0, 1 and -8 fall to the check for at least 2; 6 and 500 fall to the bit test, as 6 & 5 is 4
    // and 500 & 499 is 496.
    for (int length : {0, 1, -8, 6, 500})
        EXPECT_THROW(fftreal::FFTReal{length}, std::invalid_argument) << length;
}

}  // namespace

namespace {

// Arrays at any alignment give the same bits: the samples are used in place when their
// alignment is the plan's, copied otherwise.
TEST(FFTReal, ResultsDoNotDependOnWhereTheArraysLie) {
    constexpr int kLength = 512;
    fftreal::FFTReal fft(kLength);
    const std::vector<float> x = Noise(kLength, 11u);
    std::vector<float> f(kLength), back(kLength);
    fft.do_fft(f.data(), x.data());
    fft.do_ifft(f.data(), back.data());
    // Shifts of 1 to 7 floats move the arrays by 4 to 28 bytes. kLength floats take 2048 bytes, so
    // the three arrays of a round share one alignment.
    for (int shift = 1; shift < 8; ++shift) {
        SCOPED_TRACE(shift);
        // Eight spare floats leave room for the largest shift: 7 + 3 * 512 is 1543, within 1544.
        std::vector<float> store(kLength * 3 + 8);
        float* in = store.data() + shift;
        float* spectrum = in + kLength;
        float* out = spectrum + kLength;
        std::copy(x.begin(), x.end(), in);
        fft.do_fft(spectrum, in);
        // Exact equality is fair because the direct and the copying path run the same plan.
        EXPECT_TRUE(std::equal(f.begin(), f.end(), spectrum));
        EXPECT_TRUE(std::equal(x.begin(), x.end(), in));  // the input is left alone
        fft.do_ifft(spectrum, out);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), out));
    }
}

}  // namespace
