// The lagged Fibonacci generator against the check values its author published, and
// noise mixing measured by numpy.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/test_support.h"
#include "reference_model.h"
#include "support/ps_support.h"
#include "support/random.h"

namespace {

using testsupport::ScratchDir;

TEST(Random, RanArrayGivesThePublishedCheckValues) {
    // ran_start(310952), then 2010 batches of 1009 (or 1010 of 2009): a[0] = 995235265.
    for (int batch : {1009, 2009}) {
        RandomState* st = randomCreate(310952);
        std::vector<int32_t> a(batch);
        // The loop bound is inclusive and each fill overwrites the last, so a[0] is the first
        // value of the final batch. It lies at 2009 x 1009 = 1009 x 2009 = 2,027,081 values into
        // the stream for both sizes, which is why one check value fits both.
        for (int m = 0; m <= (batch == 1009 ? 2009 : 1009); ++m) randomFill(st, a.data(), batch);
        EXPECT_EQ(a[0], 995235265) << batch;
        randomFree(st);
    }
    // randomNext hands out the first 100 values of each batch.
    RandomState* st = randomCreate(5);
    RandomState* twin = randomCreate(5);
    std::vector<int32_t> batch(RANDOM_BATCH);
    // Several rounds are needed to cross a refill: after RANDOM_LAG values randomNext must drop
    // the rest of its batch and generate a new one, or it would part from the twin, which draws
    // whole batches.
    for (int round = 0; round < 3; ++round) {
        randomFill(twin, batch.data(), RANDOM_BATCH);
        for (int i = 0; i < RANDOM_LAG; ++i) ASSERT_EQ(randomNext(st), batch[i]);
    }
    randomFree(st);
    randomFree(twin);
    // Freeing null must be accepted.
    randomFree(nullptr);
}

// Writes bare 16-bit samples in the machine's byte order, with no header, and returns the path for
// the model's command line.
std::string WriteSamples(const ScratchDir& dir, const char* name, const int16_t* s, size_t n) {
    std::string path = dir.Path(name);
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_EQ(fwrite(s, sizeof(int16_t), n, f), n);
    fclose(f);
    return path;
}

TEST(NoiseMixing, ReachesTheAskedRatioAsNumpyMeasuresIt) {
    ScratchDir dir;
    const uint32_t count = 16000;
    std::vector<int16_t> tone(count), ownNoise(3000);
    // The two sines add up to at most 11000, about a third of full scale, which leaves headroom
    // for the noise.
    for (uint32_t i = 0; i < count; ++i) tone[i] = static_cast<int16_t>(9000 * sin(i * 0.07) + 2000 * sin(i * 0.31));
    // Spreads values over -1000 to 1000 without a random source: i = 0 gives -1000 and i = 1 gives
    // 1916 - 1000 = 916. The subtraction is unsigned and wraps for small remainders; the cast to
    // int16_t brings the negative value back.
    for (size_t i = 0; i < ownNoise.size(); ++i) ownNoise[i] = static_cast<int16_t>((i * 7919 % 2001) - 1000);
    // first and end are the measuring window in samples, and must match startMs and endMs at 16
    // samples a millisecond: 250 ms is 4000 and 750 ms is 12000. A window of 0, 0 stands for the
    // whole block.
    struct Case { float snr; bool given; float startMs, endMs; uint32_t first, end; };
    const Case cases[] = {
        {0.0f, false, 0, 0, 0, count},
        {10.0f, false, 0, 0, 0, count},
        {25.0f, false, 0, 0, 0, count},
        // The window holds whole periods of the 4,000-sample noise, so the measurement
        // sees the same noise energy the mix adds there.
        {12.0f, false, 250.0f, 750.0f, 4000, 12000},
        {6.0f, true, 0, 0, 0, count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snr);
        // Without given noise the null pointer and zero length select the mixer's own noise. The
        // returned buffer belongs to the caller and goes back through DBFree.
        int16_t* mixed = addNoiseAtSnr(tone.data(), count, c.given ? ownNoise.data() : nullptr,
                                       c.given ? ownNoise.size() : 0, c.snr, 16000, c.startMs, c.endMs);
        ASSERT_NE(mixed, nullptr);
        std::string clean = WriteSamples(dir, "clean.raw", tone.data(), count);
        std::string noisy = WriteSamples(dir, "mixed.raw", mixed, count);
        double measured = atof(RunModel("noise_snr_model.py", clean + " " + noisy + " " + std::to_string(c.first) +
                                        " " + std::to_string(c.end)).c_str());
        EXPECT_NEAR(measured, c.snr, 0.1);
        int16_t* again = addNoiseAtSnr(tone.data(), count, c.given ? ownNoise.data() : nullptr,
                                       c.given ? ownNoise.size() : 0, c.snr, 16000, c.startMs, c.endMs);
        EXPECT_EQ(0, memcmp(again, mixed, count * sizeof(int16_t))) << "the same input mixes the same way";
        DBFree(again);
        DBFree(mixed);
    }
}

TEST(NoiseMixing, CopiesScalesAndRefuses) {
    std::vector<int16_t> loud(8000);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = static_cast<int16_t>(32000 * sin(i * 0.05));
    // At a ratio of 255 the samples must come back unchanged, yet in a separate buffer, since it
    // is freed while loud is still in use.
    int16_t* copy = addNoiseAtSnr(loud.data(), loud.size(), nullptr, 0, 255.0f, 16000, 0, 0);
    EXPECT_EQ(0, memcmp(copy, loud.data(), loud.size() * 2));
    DBFree(copy);
    int16_t* clipped = addNoiseAtSnr(loud.data(), loud.size(), nullptr, 0, 0.0f, 16000, 0, 0);
    int peak = 0;
    // Each sample is widened to int before abs, so -32768 would count as 32768 instead of
    // overflowing.
    for (size_t i = 0; i < loud.size(); ++i) peak = std::max(peak, abs(clipped[i]));
    EXPECT_EQ(peak, 32766) << "a mix that would clip is scaled to the largest safe peak";
    DBFree(clipped);
    // A window past the end of the block measures only what lies inside it.
    int16_t* late = addNoiseAtSnr(loud.data(), loud.size(), nullptr, 0, 10.0f, 16000, 400.0f, 9000.0f);
    // The 8000 samples last 500 ms, so of the window from 400 to 9000 ms only samples 6400 to 8000
    // exist.
    EXPECT_NE(late, nullptr);
    DBFree(late);
    EXPECT_EQ(addNoiseAtSnr(nullptr, 10, nullptr, 0, 10.0f, 16000, 0, 0), nullptr);
    EXPECT_EQ(addNoiseAtSnr(loud.data(), 0, nullptr, 0, 10.0f, 16000, 0, 0), nullptr);
}

}  // namespace
