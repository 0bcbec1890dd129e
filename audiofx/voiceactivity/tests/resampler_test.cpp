// The resampler and its conversions, directly and against sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "resampler.h"

namespace {

// Lets unique_ptr release a state through stdpcm_free, which also frees the section history that a
// plain delete would miss.
struct StateFree {
    void operator()(SCD_IIR* s) const { stdpcm_free(s); }
};
using State = std::unique_ptr<SCD_IIR, StateFree>;

std::vector<short> Resample(SCD_IIR* st, const std::vector<short>& in) {
    std::vector<short> out;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(ResamplePcm(st, in.data(), static_cast<long>(in.size()), &out));
    return out;
}

TEST(VoiceResamplerConvert, FloatToShortRoundsAwayAndClips) {
    const struct { float in; double offset; short out; bool clipped; } cases[] = {
        {1.0f, 0.5, 32767, true},          {-1.0f, 0.5, -32767, true},
        {0.25f, 0.5, 8192, false},         {-0.25f, 0.5, -8192, false},
        {1.6f / 32768, 0.5, 2, false},     {-1.6f / 32768, 0.5, -2, false},
        {-32767.6f / 32768, 0.5, -32767, true},  // -32768.1 after the offset
        {1.0f, 0.0, 32767, true},          {-1.0f, 0.0, -32768, false},
        {-1.5f, 0.0, -32768, true},        {-1.9f / 32768, 0.0, -1, false},
    };
    for (const auto& c : cases) {
        float in = c.in;
        short out = 0;
        EXPECT_EQ(fl2sh(1, &in, &out, c.offset, -1), c.clipped ? 1 : 0) << c.in << " offset " << c.offset;
        EXPECT_EQ(out, c.out) << c.in << " offset " << c.offset;
    }
    // 0.5 scales to 16384, or 0x4000, whose low byte is already zero, so the mask leaves it as it
    // is.
    float masked = 0.5f;
    short out = 0;
    fl2sh(1, &masked, &out, 0.5, static_cast<short>(0xFF00));
    EXPECT_EQ(out, 16384 & 0xFF00);
}

TEST(VoiceResamplerConvert, ShortToFloat) {
    short in[] = {-32768, 16384, 0x0101};
    float out[3];
    sh2fl_alt(3, in, out, -1);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
    // The mask keeps the low byte of 0x0101, which is 1, and the scale turns that into 1/32768.
    sh2fl_alt(1, in + 2, out, 0x00FF);
    EXPECT_EQ(out[0], 1.0f / 32768);
    // 12-bit samples held in the top bits: shifted down, then divided by 2^11.
    short top[] = {0x7FF0, -32768};
    // 0x7FF0 is 32752, and 32752 >> 4 is 2047; -32768 >> 4 is -2048. The call rewrites top itself.
    sh2fl(2, top, out, 12, 1);
    EXPECT_EQ(out[0], 2047.0f / 2048);
    EXPECT_EQ(out[1], -1.0f);
    short plain[] = {-5};
    // At 16 bits nothing is shifted, and without normalising the value passes through undivided.
    sh2fl(1, plain, out, 16, 0);
    EXPECT_EQ(out[0], -5.0f);
}

TEST(VoiceResampler, DownSamplerPhaseCarriesOver) {
    State down(stdpcm_2_to_1_init());
    ASSERT_TRUE(down);
    std::vector<short> five = {1000, 2000, 3000, 4000, 5000};
    // Five inputs from an even phase keep samples 0, 2 and 4 and leave an odd phase, so the next
    // five keep only 1 and 3. Ten inputs in total bring the phase back to 0; the empty block
    // leaves it there, and the two single samples then give one output and none.
    EXPECT_EQ(Resample(down.get(), five).size(), 3u);
    EXPECT_EQ(Resample(down.get(), five).size(), 2u);
    EXPECT_EQ(Resample(down.get(), {}).size(), 0u);
    EXPECT_EQ(Resample(down.get(), {7}).size(), 1u);
    EXPECT_EQ(Resample(down.get(), {7}).size(), 0u);
    State up(stdpcm_1_to_2_init());
    EXPECT_EQ(Resample(up.get(), {1, 2, 3, 4}).size(), 8u);
}

// Blocks of any length give what one long block gives: phase and section states carry.
TEST(VoiceResampler, OddBlocksMatchOneBlock) {
    std::vector<short> pcm(48001);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(12000 * std::sin(i * 0.37) + 3000 * std::sin(i * 2.1));
    for (auto init : {stdpcm_2_to_1_init, stdpcm_1_to_2_init}) {
        State whole(init()), blocks(init());
        const std::vector<short> expected = Resample(whole.get(), pcm);
        std::vector<short> got;
        size_t at = 0;
        // Block lengths go 1, 3, 5 and so on up to 437, which covers 219 x 219 = 47961 samples,
        // and a last block takes the other 40. Each odd length flips the down-sampler's phase, so
        // blocks start on kept and on skipped inputs alike.
        for (size_t len = 1; at < pcm.size(); len = len % 977 + 2) {
            const size_t n = std::min(len, pcm.size() - at);
            const std::vector<short> part = Resample(blocks.get(), std::vector<short>(pcm.begin() + at, pcm.begin() + at + n));
            got.insert(got.end(), part.begin(), part.end());
            at += n;
        }
        EXPECT_EQ(got, expected) << "direction " << whole->direction;
    }
}

// A down-sampling call on an up-sampling state runs the up-sampler: the output is
// twice the input, and must have room for it.
TEST(VoiceResampler, StateDirectionSizesTheOutput) {
    State up(stdpcm_1_to_2_init());
    std::vector<short> in(4097, 1234);
    EXPECT_EQ(Resample(up.get(), in).size(), 2 * in.size());
    EXPECT_EQ(stdpcm_output_capacity(up.get(), 3), 6);
    State down(stdpcm_2_to_1_init());
    // (3 + 1) / 2 gives 2, the count when the first input is a kept one.
    EXPECT_EQ(stdpcm_output_capacity(down.get(), 3), 2);
}

std::vector<short> ReadRaw(const std::string& path) {
    const testsupport::Bytes bytes = testsupport::ReadFile(path);
    std::vector<short> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

bool WriteRaw(const std::string& path, const std::vector<short>& s) {
    testsupport::Bytes bytes(s.size() * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return testsupport::WriteFile(path, bytes);
}

// "RMS     amplitude:" of sox's stat, in dB.
double SoxRmsDb(const std::string& input) {
    const std::string text = testsupport::CommandOutput("sox " + input + " -n stat 2>&1");
    const size_t at = text.find("RMS     amplitude:");
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) return 0.0;
    // The label is 18 characters long, and strtod skips the blanks after it. Amplitude 1.0 is full
    // scale, so it reads as 0 dB.
    return 20 * std::log10(std::strtod(text.c_str() + at + 18, nullptr));
}

// Level relative to 16-bit full scale, averaged from index from to the end; from must lie below
// s.size(), or there is nothing to average.
double RmsDb(const std::vector<short>& s, size_t from) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / double(s.size() - from) / (32768.0 * 32768.0));
}

TEST(VoiceResamplerSox, DownSamplerKeepsAPassbandToneLikeSox) {
    ASSERT_TRUE(testsupport::ProgramInstalled("sox"));
    testsupport::ScratchDir dir;
    const std::string t = dir.Path("t.wav"), tone = dir.Path("t.raw"), mine = dir.Path("mine.raw");
    // Two seconds at 16,000 Hz are 32000 samples, which the down-sampler turns into the 16000
    // expected below.
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 16000 -b 16 " + t + " synth 2 sine 1000"), 0);
    // The raw copy has no WAV header, so ReadRaw sees samples only.
    ASSERT_EQ(testsupport::RunCommand("sox " + t + " -t raw -e signed -b 16 -c 1 " + tone), 0);
    ASSERT_EQ(testsupport::RunCommand("sox " + t + " -r 8000 " + dir.Path("r.wav")), 0);
    State down(stdpcm_2_to_1_init());
    const std::vector<short> out = Resample(down.get(), ReadRaw(tone));
    ASSERT_EQ(out.size(), 16000u);
    ASSERT_TRUE(WriteRaw(mine, out));
    const double sox = SoxRmsDb(dir.Path("r.wav"));
    // Both levels come from sox's stat, so a difference reflects the resamplers and not two ways
    // of measuring.
    const double ours = SoxRmsDb("-t raw -r 8000 -e signed -b 16 -c 1 " + mine);
    EXPECT_NEAR(ours, sox, 0.5);
}

TEST(VoiceResamplerSox, DownSamplerStopsAStopbandTone) {
    ASSERT_TRUE(testsupport::ProgramInstalled("sox"));
    testsupport::ScratchDir dir;
    const std::string tone = dir.Path("t6k.raw");
    // 6000 Hz lies above the 4000 Hz limit of an 8,000 Hz stream; dropping every other sample
    // without a filter would fold it down to 2000 Hz at full level.
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 16000 -b 16 -e signed -c 1 -t raw " + tone + " synth 2 sine 6000"), 0);
    const std::vector<short> in = ReadRaw(tone);
    ASSERT_EQ(in.size(), 32000u);
    State down(stdpcm_2_to_1_init());
    const std::vector<short> out = Resample(down.get(), in);
    // Past the filter's start-up, the 6 kHz tone is 45 to 48 dB down.
    EXPECT_LE(RmsDb(out, 400) - RmsDb(in, 0), -40.0);
}

}  // namespace
