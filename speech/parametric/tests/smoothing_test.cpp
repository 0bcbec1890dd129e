// F0 smoothing over hand-filled generated streams: the median pick, the pull-down of a
// lone high frame, the pitch setting, constant runs, unvoiced sentences and the bridges
// over short unvoiced gaps.
#include <cmath>

#include "parametric_fixture.h"
#include "smoothing.h"
#include "speech/tts_state.h"

namespace {

constexpr int32_t kQ16 = 65536;

class SmoothingTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(0)))), 1);
        param_init_HTS();
        g_nTTS_ctrlF0 = kQ16;
    }
    void TearDown() override {
        g_nTTS_ctrlF0 = kQ16;
        ParametricTest::TearDown();
    }

    // Frames in Hz (0 unvoiced) and a band-voicing value per frame; returns the periods.
    std::vector<double> Smooth(const std::vector<double>& hz, const std::vector<double>& mvf) {
        const int n = static_cast<int>(hz.size());
        int voiced = 0;
        for (double h : hz) voiced += h > 0;
        HTS_PStreamSet& pss = engine.pss;
        pss = HTS_PStreamSet{};
        pss.nstream = 3;
        pss.total_frame = n;
        pss.pstream = static_cast<HTS_PStream*>(HTS_calloc(3, sizeof(HTS_PStream)));
        HTS_PStream& lf0 = pss.pstream[1];
        HTS_PStream& band = pss.pstream[2];
        lf0.length = voiced;
        lf0.static_length = 1;
        lf0.par = HTS_alloc_matrix_Int(voiced, 1);
        lf0.msd_flag = static_cast<int32_t*>(HTS_calloc(n, sizeof(int32_t)));
        band.length = n;
        band.static_length = 1;
        band.par = HTS_alloc_matrix_Int(n, 1);
        for (int i = 0, j = 0; i < n; ++i) {
            band.par[i][0] = static_cast<int32_t>(mvf[i % mvf.size()] * kQ16);
            if (hz[i] <= 0) continue;
            lf0.msd_flag[i] = 1;
            lf0.par[j++][0] = static_cast<int32_t>(std::ceil(std::log(hz[i]) * kQ16));
        }
        EXPECT_EQ(HTS_smoothing(&pss), 1);
        std::vector<double> period(n);
        for (int i = 0; i < n; ++i) period[i] = lf0.msd_flag[i] / double(kQ16);
        return period;
    }
};

TEST(MedianFiltering, PicksTheValueNearestTheMean) {
    struct Case {
        std::vector<int32_t> values;
        int32_t want;
    };
    const Case cases[] = {
        {{100, 100, 200, 100, 100}, 100},                  // mean 120
        {{7, 7, 7, 7, 7}, 7},                              // equal values: the first
        {{100 * kQ16, 130 * kQ16, 160 * kQ16, 190 * kQ16, 90 * kQ16}, 130 * kQ16},
        {{-5, 1, 2}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(DoMedianFiltering(c.values.data(), static_cast<int>(c.values.size())), c.want);
    const int32_t one[1] = {42};
    EXPECT_EQ(DoMedianFiltering(one, 0), 42);
}

TEST_F(SmoothingTest, PitchSettingScalesBeforeThePeriod) {
    g_nTTS_ctrlF0 = 78643;  // 1.2
    std::vector<double> hz(20, 100.0);
    hz[0] = hz[19] = 0;
    const std::vector<double> period = Smooth(hz, {5.0});
    EXPECT_EQ(period[0], 0);
    EXPECT_EQ(period[19], 0);
    for (int i = 1; i < 19; ++i) EXPECT_NEAR(period[i], 16000.0 / 120.0, 0.01) << i;  // 133.33
}

TEST_F(SmoothingTest, ConstantRunsStayConstant) {
    std::vector<double> hz = {0, 0, 150, 150, 150, 150, 150, 150, 150, 150, 0, 0};
    const std::vector<double> period = Smooth(hz, {5.0});
    for (size_t i = 0; i < hz.size(); ++i) EXPECT_NEAR(period[i], hz[i] ? 16000.0 / 150 : 0, 0.01) << i;
}

TEST_F(SmoothingTest, AllUnvoicedStaysZeroAtBothRates) {
    for (int rate : {0, 3}) {
        SetVoice(rate);  // US English voice 0 at 22,050 Hz takes the sentence mean too
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(rate)),
                                  rate ? "wide_zq2.dat" : "voice_zq1.dat")), 1);
        param_init_HTS();
        for (double p : Smooth(std::vector<double>(30, 0.0), {25.0})) EXPECT_EQ(p, 0);
    }
}

TEST_F(SmoothingTest, LoneHighFrameIsPulledDown) {
    std::vector<double> hz;
    for (int run = 0; run < 4; ++run) {
        hz.insert(hz.end(), 3, 0.0);
        hz.insert(hz.end(), 12, 150.0);
    }
    hz.insert(hz.end(), {0, 0, 300, 0, 0});
    const std::vector<double> period = Smooth(hz, {5.0});
    const double mean = (48 * 150.0 + 300) / 49;
    const double hz_after = 16000.0 / period[hz.size() - 3];
    EXPECT_NEAR(hz_after, 0.6 * mean, 0.02 * mean);
    EXPECT_NEAR(period[5], 16000.0 / 150, 0.01);
}

TEST_F(SmoothingTest, ShortGapsAreBridgedExceptAfterTheLastVoicedFrame) {
    // 100 Hz, a gap of three frames, 200 Hz, and a gap at the end; the band voicing of
    // each gap frame decides whether it may be bridged.
    std::vector<double> hz = {100, 100, 100, 100, 0, 0, 0, 200, 200, 200, 200, 0, 0, 0};
    std::vector<double> mvf = {5, 5, 5, 5, 20, 20, 20, 5, 5, 5, 5, 20, 20, 20};
    const std::vector<double> period = Smooth(hz, mvf);
    for (int i = 4; i < 7; ++i) {
        EXPECT_GT(period[i], 16000.0 / 200 - 1) << i;
        EXPECT_LT(period[i], 16000.0 / 100 + 1) << i;
    }
    for (int i = 11; i < 14; ++i) EXPECT_EQ(period[i], 0) << i;

    mvf = {5, 5, 5, 5, 12, 12, 12, 5, 5, 5, 5, 20, 20, 20};  // below 19.0: no bridge
    const std::vector<double> kept = Smooth(hz, mvf);
    for (int i = 4; i < 7; ++i) EXPECT_EQ(kept[i], 0) << i;
    // A voiced frame's band voicing under 10.0 is raised by 5.0.
    EXPECT_EQ(engine.pss.pstream[2].par[0][0], 10 * kQ16);
    EXPECT_EQ(engine.pss.pstream[2].par[4][0], 12 * kQ16);
}

// Flags without generated rows (a log F0 stream too short to generate) read nothing.
TEST_F(SmoothingTest, FlagsWithoutRowsStayUnvoiced) {
    const std::vector<double> period = Smooth({0, 120, 0, 0}, {5.0});
    engine.pss.pstream[1].length = 0;
    engine.pss.pstream[1].msd_flag[1] = 1;
    HTS_smoothing(&engine.pss);
    EXPECT_NEAR(period[1], 16000.0 / 120, 0.01);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.pss.pstream[1].msd_flag[i], 0);
}

}  // namespace
