// Beam filter arithmetic: de-emphasis table, bands and smoothing, the clip protection,
// the zoom filter's range tables, and a steady on-axis signal passing at its amplification.
#include "audio_gun_filter.h"
#include "audio_zoom_filter.h"
#include "default_tables.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace kxutil;

// Checks the beam filters' arithmetic against figures worked out by hand. Each test builds a
// filter from a store of parameter tables, then either inspects a table or helper directly or
// feeds frames through Process. Tests that read the de-emphasis or range tables, or that process
// audio, call Init first; the band and clip tests use the filter as constructed. Nothing is shared
// between tests except the two sizes here and the Store helper.
constexpr int kN = 256, kD = 32;

std::shared_ptr<DefaultParam> Store(std::initializer_list<const AEParams*> tables) {
    auto store = std::make_shared<DefaultParam>();
    for (const AEParams* t : tables) store->put_params(t);
    store->set_params("");
    return store;
}

// The first 32 entries are the low band, and the remaining 224 repeat it backwards, seven slots
// per entry: slots 32 to 38 equal t[31], and slots 249 to 255 equal t[0].
TEST(AudioGunFilter, DeemphasisTableMirrorsTheLowBandUpwards) {
    struct Case {
        const AEParams* table;
        float first, second, third, last_low;
    };
    const Case cases[] = {{left_steer_params1, 909.1f, 10.18f, 5.10f, 0.501f},
                          {zoom_params1, 99.0f, -1.0f, -1.0f, -1.0f}};
    for (const Case& c : cases) {
        AudioGunFilter filter(Store({common_params1, c.table}), kN, kD);
        filter.Init();
        const std::vector<float>& t = filter.deemphasis();
        ASSERT_EQ(t.size(), static_cast<size_t>(kN));
        EXPECT_NEAR(t[0], c.first, 0.1f);
        // A negative second value marks a row where only entry 0 is compared; the copies further
        // up are not checked for it either.
        if (c.second < 0) continue;
        EXPECT_NEAR(t[1], c.second, 0.01f);
        EXPECT_NEAR(t[2], c.third, 0.01f);
        EXPECT_NEAR(t[31], c.last_low, 0.001f);
        // (256 - 32) / 32 = 7 copies of each entry, from table[31] down to table[0].
        for (int i = 0; i < kD; ++i)
            for (int j = 0; j < 7; ++j) ASSERT_EQ(t[kD + 7 * i + j], t[kD - 1 - i]) << i << "," << j;
    }
}

TEST(AudioGunFilter, FiftyOverlappingBandsCoverTheFrame) {
    AudioGunFilter filter(Store({common_params1, center_steer_params1}), kN, kD);
    const auto& bands = filter.bands();
    ASSERT_EQ(bands.size(), 50u);
    // Starts advance by 5 while each pair spans 10, so neighbours share half their range; the last
    // pair is (245, 255).
    for (size_t b = 0; b < bands.size(); ++b) {
        EXPECT_EQ(bands[b].first, static_cast<int>(5 * b));
        EXPECT_EQ(bands[b].second, static_cast<int>(5 * b + 10));
    }
}

TEST(AudioGunFilter, SmoothAveragesOverAWindowCutAtTheEnds) {
    std::vector<float> v(50);
    for (int i = 0; i < 50; ++i) v[i] = static_cast<float>(i * i);
    // Width 5 reaches two values to each side. Index 20 averages the squares of 18 to 22, while
    // index 0 has only itself and two to its right, and the divisor shrinks to 3 with it.
    const std::vector<float> s = AudioGunFilter::Smooth(v, 5);
    EXPECT_FLOAT_EQ(s[0], (0 + 1 + 4) / 3.0f);                 // 3 values
    EXPECT_FLOAT_EQ(s[1], (0 + 1 + 4 + 9) / 4.0f);             // 4 values
    EXPECT_FLOAT_EQ(s[20], (324 + 361 + 400 + 441 + 484) / 5.0f);
    EXPECT_FLOAT_EQ(s[48], (2116 + 2209 + 2304 + 2401) / 4.0f);
    EXPECT_FLOAT_EQ(s[49], (2209 + 2304 + 2401) / 3.0f);
    // Width 0 must return the input unchanged.
    EXPECT_EQ(AudioGunFilter::Smooth(v, 0), v);
    const std::vector<float> wide = AudioGunFilter::Smooth({1, 2, 3}, 99);  // width capped at 3
    EXPECT_FLOAT_EQ(wide[0], 1.5f);
    EXPECT_FLOAT_EQ(wide[1], 2.0f);
}

TEST(AudioGunFilter, ProtectClipMapsEachPeakBelowFullScale) {
    AudioGunFilter filter(Store({common_params1, center_steer_params1}), kN, kD);
    std::vector<float> single(kN, 1000.0f);
    // An isolated peak: its neighbours at 1000 must stay exactly as they were, so the whole vector
    // is compared.
    single[100] = 40000.0f;
    std::vector<float> expected = single;
    expected[100] = 32766.0f;
    filter.ProtectClip(single);
    EXPECT_EQ(single, expected);

    // A broad negative peak and a separate positive one, each compressed on its own.
    std::vector<float> v(kN, 0.0f);
    v[10] = -20000.0f;
    v[11] = -50000.0f;
    v[12] = -30000.0f;
    v[13] = 16000.0f;
    v[200] = 33000.0f;
    filter.ProtectClip(v);
    // Magnitudes above 16383 are squeezed so that the peak lands on 2 * 16383 = 32766. Here f is
    // about 0.487, so -20000, which is 3617 above the knee, becomes about -18146. The 16000 next
    // to it lies below the knee and keeps its value.
    const float f = 16383.0f / (50000.0f - 16383.0f);
    EXPECT_NEAR(v[11], -32766.0f, 0.01f);
    EXPECT_NEAR(v[10], -(16383.0f + 3617.0f * f), 0.01f);
    EXPECT_NEAR(v[12], -(16383.0f + 13617.0f * f), 0.01f);
    EXPECT_EQ(v[13], 16000.0f);
    EXPECT_NEAR(v[200], 32766.0f, 0.01f);
    for (float s : v) EXPECT_LE(std::fabs(s), 32767.0f);
}

TEST(AudioZoomFilter, RangeTablesRunFromWideToNarrow) {
    AudioZoomFilter filter(Store({common_params1, zoom_params1, peq_param}), kN, kD);
    filter.Init();
    const auto& amp = filter.amp_table();
    const auto& supp = filter.supp_table();
    struct Case {
        int range;
        float amp, supp;  // negative: not checked
    };
    // The entry for range 10 lies on the straight line from 11.8 at 0 to 6.7 at 44: 11.8 - 10 *
    // 5.1 / 44 = 10.64.
    const Case cases[] = {{0, 11.8f, 1.2f}, {10, 10.64f, -1}, {44, 6.7f, -1}, {45, 6.7f, 1.18f},
                          {60, 3.40f, -1}, {80, -1, 0.75f}, {89, 2.5f, 0.4f}};
    for (const Case& c : cases) {
        if (c.amp > 0) {
            EXPECT_NEAR(amp[c.range], c.amp, 0.01f) << c.range;
        }
        if (c.supp > 0) {
            EXPECT_NEAR(supp[c.range], c.supp, 0.01f) << c.range;
        }
    }
    // The range arrives as parameter 47 and is clamped to the tables.
    struct Write {
        int range, index;
    };
    // Exact equality is fair here, since the current values are compared with entries of the same
    // tables: 120 must pick the last one, 89, and -3 the first.
    for (const Write& w : {Write{120, 89}, Write{-3, 0}, Write{30, 30}}) {
        filter.Set(AudioZoomFilter::kZoomRange, KxParams(w.range));
        EXPECT_EQ(filter.amp(), amp[w.index]) << w.range;
        EXPECT_EQ(filter.supp(), supp[w.index]) << w.range;
    }
}

// Identical channels have no difference power, so once the coefficient state has risen
// to 1 a steady signal comes out as the mid signal times amp, one frame late.
TEST(AudioGunFilter, OnAxisSignalPassesAtItsAmplificationOneFrameLate) {
    AudioGunFilter filter(Store({common_params1, center_steer_params1}), kN, kD);
    filter.Init();
    const float amp = filter.amp();
    EXPECT_FLOAT_EQ(amp, 11.8f);
    std::vector<float> previous(kN, 0.0f);
    for (int frame = 0; frame < 80; ++frame) {
        // A 1000 Hz period is 48 samples, so 256 samples hold 5.33 periods and successive frames
        // differ in phase. Output that was not one frame late would therefore fail the comparison
        // below.
        std::vector<float> l(kN);
        for (int i = 0; i < kN; ++i)
            l[i] = 1000.0f * std::sin(2.0f * 3.14159265f * 1000.0f * (frame * kN + i) / 48000.0f);
        // Process overwrites l and r, so the input is copied first to serve as the next frame's
        // reference.
        std::vector<float> r = l, input = l;
        filter.Process(l.data(), r.data());
        EXPECT_EQ(l, r);
        // The first 60 frames, 0.32 s, let the coefficient state settle; until then only the
        // equality of the two channels is checked.
        if (frame >= 60) {
            for (int i = 0; i < kN; ++i) ASSERT_NEAR(l[i], amp * previous[i], 0.5f) << frame << ":" << i;
        }
        previous = input;
    }
}

}  // namespace
