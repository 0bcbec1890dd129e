// The sample-rate converter: its sizes and hold-back, streams cut into buffers against
// one call, and sox-made tones converted to 16 kHz measured by numpy.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "api/sample_convert.h"
#include "api/zqv.h"
#include "audio/riff_wave.h"
#include "platform/test_support.h"
#include "reference_model.h"

namespace {

using testsupport::RunCommand;
using testsupport::ScratchDir;

struct Converter {
    zqvSession* s = zqvSessionCreate();
    SampleConverter* state = nullptr;
    ~Converter() {
        sampleConverterFree(state);
        zqvSessionDestroy(s);
    }
    // Converts (count 0 flushes) and appends the output to `into`; the call's result.
    int Run(uint32_t rate, const int16_t* samples, uint32_t count, std::vector<int16_t>* into = nullptr,
            uint32_t target = 16000) {
        int16_t* out = nullptr;
        uint32_t n = 0;
        int rc = sampleConvert(s, &state, target, rate, samples, count, &out, &n);
        if (into != nullptr && out != nullptr) into->insert(into->end(), out, out + n);
        last = n;
        zqvFree(out);
        return rc;
    }
    uint32_t last = 0;
};

TEST(SampleConvert, SizesHoldBackAndTheDelayedTail) {
    struct Case { uint32_t rate, up, down, taps, capacity; };
    const Case cases[] = {{8000, 2, 1, 324, 326}, {48000, 1, 3, 486, 490}, {16000, 1, 1, 162, 164}, {44100, 160, 441, 446, 729}};
    for (const Case& c : cases) {
        Converter cv;
        std::vector<int16_t> none(1);
        ASSERT_EQ(cv.Run(c.rate, none.data(), 1), 1);
        EXPECT_EQ(cv.state->up, c.up);
        EXPECT_EQ(cv.state->down, c.down);
        EXPECT_EQ(cv.state->taps, c.taps);
        EXPECT_EQ(cv.state->historyCapacity, c.capacity);
    }
    Converter cv;
    std::vector<int16_t> buffer(160, 1000);
    ASSERT_EQ(cv.Run(8000, buffer.data(), 160), 1);
    EXPECT_EQ(cv.last, 0u) << "160 + 162 fits the history of 326";
    ASSERT_EQ(cv.Run(8000, buffer.data(), 160), 1);
    EXPECT_EQ(cv.last, 316u);
    std::vector<int16_t> tail;
    ASSERT_EQ(cv.Run(8000, buffer.data(), 0, &tail), 1);
    EXPECT_GT(tail.size(), 0u);
    EXPECT_EQ(cv.state->historyFill, 162u) << "a flush starts a fresh stream";
    // Another rate rebuilds the table and drops what was held.
    ASSERT_EQ(cv.Run(8000, buffer.data(), 100), 1);
    ASSERT_EQ(cv.Run(48000, buffer.data(), 100), 1);
    EXPECT_EQ(cv.state->taps, 486u);
    EXPECT_EQ(cv.state->historyFill, 243u + 100u);
}

TEST(SampleConvert, BufferByBufferEqualsOneCall) {
    std::mt19937 rng(4);
    for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        std::vector<int16_t> input(rate / 2);
        for (int16_t& v : input) v = static_cast<int16_t>(rng() % 50000 - 25000);
        Converter whole, pieces;
        std::vector<int16_t> a, b;
        ASSERT_EQ(whole.Run(rate, input.data(), input.size(), &a), 1);
        ASSERT_EQ(whole.Run(rate, input.data(), 0, &a), 1);
        for (size_t at = 0; at < input.size();) {
            uint32_t n = std::min<uint32_t>(1 + rng() % 700, input.size() - at);
            ASSERT_EQ(pieces.Run(rate, input.data() + at, n, &b), 1);
            at += n;
        }
        ASSERT_EQ(pieces.Run(rate, input.data(), 0, &b), 1);
        EXPECT_EQ(a, b);
        EXPECT_NEAR(double(a.size()), input.size() * 16000.0 / rate, 2.0) << "the flush returns the delayed tail";
    }
}

TEST(SampleConvert, SoxTonesKeepTheirFrequency) {
    ScratchDir dir;
    for (uint32_t rate : {8000u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        std::string wav = dir.Path("tone.wav");
        ASSERT_EQ(RunCommand("sox -D -n -r " + std::to_string(rate) + " -b 16 -c 1 " + wav +
                             " synth 1.0 sine 1000 vol 0.5"),
                  0);
        FILE* f = fopen(wav.c_str(), "rb");
        GS_LocalResult res;
        int16_t* samples = nullptr;
        uint32_t wavRate = 0, count = 0;
        ASSERT_EQ(riffReadWave(&res.r, f, -1, -1, &samples, &wavRate, &count, 0, nullptr), 0);
        fclose(f);
        Converter cv;
        std::vector<int16_t> out;
        ASSERT_EQ(cv.Run(rate, samples, count, &out), 1);
        ASSERT_EQ(cv.Run(rate, samples, 0, &out), 1);
        zqvFree(samples);
        std::string raw = dir.Path("out.raw");
        FILE* o = fopen(raw.c_str(), "wb");
        fwrite(out.data(), 2, out.size(), o);
        fclose(o);
        double snr = atof(RunModel("tone_snr_model.py", raw + " 16000 1000 1000").c_str());
        EXPECT_GE(snr, 40.0);
    }
}

TEST(SampleConvert, FailuresFreeTheState) {
    Converter cv;
    std::vector<int16_t> buffer(400, 5);
    ASSERT_EQ(cv.Run(8000, buffer.data(), 100), 1);
    EXPECT_EQ(cv.Run(8000, nullptr, 100), 0);
    EXPECT_STREQ(zqvGetLastError(cv.s), "zqvRecogSampleConvert failed: invalid input buffer");
    EXPECT_EQ(cv.state, nullptr);
    EXPECT_EQ(cv.Run(0, buffer.data(), 100), 0);
    // 1 Hz into 16 kHz would need 2,592,000 taps.
    EXPECT_EQ(cv.Run(1, buffer.data(), 100), 0);
    EXPECT_EQ(cv.state, nullptr);
    // 192 kHz needs 1,944: refused, and the text says what was asked.
    EXPECT_EQ(cv.Run(192000, buffer.data(), 100), 0);
    EXPECT_STREQ(zqvGetLastError(cv.s), "zqvRecogSampleConvert failed: no converter from 192000 Hz to 16000 Hz");
    int16_t* out = nullptr;
    EXPECT_EQ(sampleConvert(cv.s, &cv.state, 16000, 8000, buffer.data(), 10, &out, nullptr), 0);
    // A buffer far larger than the history converts in one call.
    std::vector<int16_t> big(200000, 3);
    ASSERT_EQ(cv.Run(44100, big.data(), big.size()), 1);
    EXPECT_NEAR(double(cv.last), 200000 * 16000.0 / 44100, 300);
}

}  // namespace
