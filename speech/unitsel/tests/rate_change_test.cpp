// The rate changer on flite's own 16 kHz speech: step 0 changes nothing; faster removes
// about one period in twelve per step while the pitch stays (durations by soxi, median
// pitch by aubiopitch); steps beyond 5 act as 5; slower lengthens and refuses inputs too
// long for its buffer protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "rate_change.h"
#include "speech/tts_state.h"

namespace {

// Each test makes its own recording with the outside programs and keeps the files in its own
// scratch directory. The measurements therefore go through WAV files, while the changer itself
// works on samples in memory.
class RateChange : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing program is reported by
    // name and not as a string of failed commands.
    void SetUp() override {
        for (const char* p : {"flite", "sox", "soxi", "aubiopitch"}) ASSERT_TRUE(testsupport::ProgramInstalled(p)) << p;
        g_nTTS_SmplRate = TTS_RATE_16K;
        g_nTTS_Language = TTS_LANG_US_ENGLISH;
    }
    // The text is placed between single quotes in the command, so it must contain no apostrophe.
    std::vector<int16_t> Speech(const std::string& text) {
        const std::string wav = dir_.Path("say.wav"), raw = dir_.Path("say.raw");
        EXPECT_EQ(testsupport::RunCommand("flite -voice slt -t '" + text + "' -o " + wav), 0);
        EXPECT_EQ(testsupport::RunCommand("sox " + wav + " -r 16000 -t raw -e signed -b 16 -c 1 " + raw), 0);
        const testsupport::Bytes b = testsupport::ReadFile(raw);
        std::vector<int16_t> x(b.size() / 2);
        // Samples are stored low byte first: bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give
        // 65535, which the cast turns into -1.
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        return x;
    }
    // The name must differ between recordings that are compared, or the second would overwrite the
    // first before it is measured.
    std::string Wave(const std::vector<int16_t>& x, const std::string& name) {
        testsupport::Bytes b;
        for (int16_t v : x) b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
        const std::string raw = dir_.Path(name + ".raw"), wav = dir_.Path(name + ".wav");
        EXPECT_TRUE(testsupport::WriteFile(raw, b));
        EXPECT_EQ(testsupport::RunCommand("sox -t raw -r 16000 -e signed -b 16 -c 1 " + raw + " " + wav), 0);
        return wav;
    }
    static double Seconds(const std::string& wav) { return std::atof(testsupport::CommandOutput("soxi -D " + wav).c_str()); }
    static double MedianPitch(const std::string& wav) {
        std::istringstream out(testsupport::CommandOutput("aubiopitch -i " + wav + " -p yinfft -u Hz"));
        std::vector<double> hz;
        double t = 0, f = 0;
        // The output is read as pairs of time and pitch. Values outside 60 to 500 Hz are dropped
        // so that unvoiced stretches and wild estimates do not pull the median.
        while (out >> t >> f)
            if (f > 60 && f < 500) hz.push_back(f);
        if (hz.empty()) return 0;
        // Only the middle element needs its sorted place. With four values this picks index 2, the
        // upper of the two middle ones.
        std::nth_element(hz.begin(), hz.begin() + static_cast<long>(hz.size() / 2), hz.end());
        return hz[hz.size() / 2];
    }
    // Runs the changer over x in a buffer with room for the slower protocol.
    static std::vector<int16_t> Change(std::vector<int16_t> x, int step) {
        const size_t n = x.size();
        // The length is taken before the buffer grows, since the changer must be told the speech
        // length and not the room. For 24,600 samples the buffer holds 57,416.
        x.resize(n * 2 + 8200 + 16);
        // Lengths go in and come back in bytes, two per sample, hence the doubling here and the
        // halving below.
        const int bytes = Duration_Control_for_TTS(x.data(), static_cast<int>(2 * n), step);
        x.resize(static_cast<size_t>(bytes / 2));
        return x;
    }
    testsupport::ScratchDir dir_;
};

TEST_F(RateChange, StepZeroLeavesTheSamples) {
    const std::vector<int16_t> x = Speech("Leave this as it is.");
    std::vector<int16_t> y = x;
    EXPECT_EQ(Duration_Control_for_TTS(y.data(), static_cast<int>(2 * y.size()), 0), static_cast<int>(2 * y.size()));
    EXPECT_EQ(y, x);
}

TEST_F(RateChange, FasterRemovesAboutOnePeriodInTwelveAndKeepsThePitch) {
    const std::vector<int16_t> x = Speech("A rather long sentence, spoken slowly and calmly, to measure the new rate.");
    const std::string before = Wave(x, "before");
    const std::string after = Wave(Change(x, -1), "after");
    const double ratio = Seconds(after) / Seconds(before);
    // 11/12 is about 0.917, so ratios between 0.887 and 0.947 pass.
    EXPECT_GT(ratio, 11.0 / 12 - 0.03);
    EXPECT_LT(ratio, 11.0 / 12 + 0.03);
    const double p0 = MedianPitch(before), p1 = MedianPitch(after);
    std::printf("rate -1: duration x %.3f, median pitch %.1f -> %.1f Hz\n", ratio, p0, p1);
    ASSERT_GT(p0, 0);
    EXPECT_LT(std::abs(p1 - p0) / p0, 0.03) << p0 << " Hz before, " << p1 << " after";
    // Five steps remove about five in twelve; more than five act as five.
    const std::vector<int16_t> five = Change(x, -5);
    // Five twelfths removed would leave about 0.58 of the samples; the bound of 0.75 is
    // deliberately loose.
    EXPECT_LT(five.size(), x.size() * 9 / 12);
    EXPECT_EQ(Change(x, -9), five);
}

TEST_F(RateChange, SlowerLengthensAndRefusesLongInputs) {
    std::vector<int16_t> x = Speech("Slow down now.");
    // Longer speech would come back unchanged and fail the growth check below, so it is cut to the
    // largest accepted length, about 1.54 seconds.
    x.resize(std::min<size_t>(x.size(), 24600));
    const std::vector<int16_t> slower = Change(x, 1);
    EXPECT_GT(slower.size(), x.size() + x.size() / 20);
    const std::vector<int16_t> noise(24601, 1000);
    EXPECT_EQ(Change(noise, 1), noise);                   // more than 24,600 samples
    const std::vector<int16_t> limit(24600, 1000);
    // The same length is refused at step 3 and accepted at step 1, so the limit depends on the
    // step as well as on the input.
    EXPECT_EQ(Change(limit, 3), limit);                   // 24,600 x 14 is above 328,000
    EXPECT_GT(Change(limit, 1).size(), limit.size());    // step 1 is processed
}

}  // namespace
