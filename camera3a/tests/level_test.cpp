// Output level control: range and tone of a low-contrast frame against numpy, the range
// filter against scipy.signal.lfilter, the limits of the state and its inputs, and the
// IP of section 9 driven through the framework with command 0x1901.
#include <camera3a/AlLvc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reference_runner.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

constexpr int32_t kOne = 0x10000;

TEST(LvcState, RangesAnswerMinusOneWithoutAState) {
    int32_t r[2];
    AlLvcGetDetectRange(r);
    EXPECT_EQ(r[0], -kOne);
    EXPECT_EQ(r[1], -kOne);
    AlLvcGetCurrentRange(r);
    EXPECT_EQ(r[1], -kOne);
    EXPECT_EQ(AlLvcSetLimitPrm(0, 0), 1u);
    uint32_t hist[256];
    EXPECT_EQ(AlLvcMakeHist(hist, nullptr, 1, 0), 1u);
}

TEST(LvcState, InitNeedsItsBlockAndSettersRefuseBadArguments) {
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    EXPECT_EQ(AlLvcGetWorkMemorySize(), 120u);
    EXPECT_EQ(AlLvcInit(block, 119), nullptr);
    EXPECT_EQ(AlLvcInit(nullptr, 120), nullptr);
    ASSERT_EQ(AlLvcInit(block, 120), block);
    const uint32_t badBits[][2] = {{8, 0}, {8, 11}, {6, 8}, {13, 8}};
    for (const auto& b : badBits) EXPECT_EQ(AlLvcSetImgPrm(b[0], b[1]), 1u) << b[0] << "/" << b[1];
    EXPECT_EQ(AlLvcSetImgPrm(10, 8), 0u);
    EXPECT_EQ(AlLvcSetSpeedPrm(30 * kOne, 15 * kOne), 1u);  // cut-off at Nyquist
    EXPECT_EQ(AlLvcSetSpeedPrm(0, kOne), 1u);
    EXPECT_EQ(AlLvcSetClipRatePrm(-1, kOne), 1u);
    EXPECT_EQ(AlLvcSetSpeedPrm(30 * kOne, kOne), 0u);
}

// Histogram, range and tone of the frame against reference.py's numpy model.
void CheckAgainstNumpy(uint32_t inBits, uint32_t histBits, double limLow, double limHigh, int32_t thr,
                       uint32_t scale, const std::vector<uint16_t>& samples) {
    SCOPED_TRACE(testing::Message() << inBits << "/" << histBits << " limits " << limLow << ", " << limHigh);
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    ASSERT_NE(AlLvcInit(block, sizeof block), nullptr);
    ASSERT_EQ(AlLvcSetImgPrm(inBits, histBits), 0u);
    AlLvcSetLimitPrm(Q(limLow), Q(limHigh));
    AlLvcSetThresholdPrm(thr, 0);
    AlLvcSetPreviewMode(1);  // unfiltered: the tone follows this frame
    std::vector<uint32_t> hist(1u << histBits);  // exactly the bins: ASan sees any overrun
    ASSERT_EQ(AlLvcMakeHist(hist.data(), samples.data(), scale, static_cast<uint32_t>(samples.size())), 0u);
    ASSERT_EQ(AlLvcCalcRange(hist.data()), 0u);
    int32_t detect[2];
    AlLvcGetDetectRange(detect);
    uint16_t tone[ALLVC_TONE_NUM];
    ASSERT_EQ(AlLvcMakeToneB2Y(tone, detect), 1u);
    EXPECT_EQ(AlLvcMakeToneB2Y(tone, detect), 0u);  // the same range again: nothing new

    std::vector<double> in = {double(inBits), double(histBits), limLow, limHigh, 1.0, 1.0, double(thr), double(scale)};
    in.insert(in.end(), samples.begin(), samples.end());
    std::vector<double> ref = Reference("lvc", in);
    ASSERT_EQ(ref.size(), 2u + ALLVC_TONE_NUM);
    EXPECT_EQ(D(detect[0]), ref[0]);
    EXPECT_EQ(D(detect[1]), ref[1]);
    // The slope is Q16 (truncated): a gain entry may be one below the exact floor.
    const int top = (1 << inBits) - 1 < 255 ? (1 << inBits) - 1 : 255;
    for (int i = 0; i <= top; ++i) EXPECT_NEAR(tone[i], ref[2 + i], 1.0) << "entry " << i;
}

std::vector<uint16_t> LowContrastFrame(uint16_t lo, uint16_t hi, uint16_t stray) {
    std::vector<uint16_t> s;
    for (int i = 0; i < 4000; ++i) s.push_back(static_cast<uint16_t>(lo + (i * 7919) % (hi - lo + 1)));
    for (int i = 0; i < 3; ++i) s.push_back(stray);  // a few stray pixels stay below the threshold
    return s;
}

TEST(LvcReference, LowContrastFrameRangeAndToneMatchNumpy) {
    // 10-bit samples 300..620 with three stray darks: the range stretches to the full scale.
    const std::vector<uint16_t> frame = LowContrastFrame(300, 620, 20);
    CheckAgainstNumpy(8, 8, 255, 0, 4, 1, frame);
    CheckAgainstNumpy(8, 6, 63, 0, 10, 1, frame);     // coarser histogram, ends shifted by 2 bits
    CheckAgainstNumpy(8, 8, 60, 200, 4, 1, frame);    // limits cap the low end and hold the high end
    CheckAgainstNumpy(10, 8, 255, 0, 4, 2, frame);    // a scale of 2 halves the bins
    CheckAgainstNumpy(8, 8, 255, 0, 0, 1, LowContrastFrame(0, 400, 0));  // low end below 1.0
}

TEST(LvcReference, AllBinsAtTheThresholdGiveTheLimits) {
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    AlLvcInit(block, sizeof block);
    AlLvcSetLimitPrm(Q(40), Q(180));
    AlLvcSetThresholdPrm(1000, 0);
    uint32_t hist[256];
    for (auto& h : hist) h = 1000;
    AlLvcCalcRange(hist);
    int32_t r[2];
    AlLvcGetDetectRange(r);
    EXPECT_EQ(r[0], Q(40));
    EXPECT_EQ(r[1], Q(180));
}

TEST(LvcReference, RangeFilterMatchesScipyLfilter) {
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    AlLvcInit(block, sizeof block);
    AlLvcSetPreviewMode(0);
    AlLvcSetSpeedPrm(30 * kOne, kOne / 2);
    // The filter the state designs, with the output gain that gives it unity gain at
    // rest, run by scipy in double precision (the design itself is checked against
    // scipy.signal.butter with the signal helpers).
    AlFixIir iir;
    AlFixIirLpfSetCoef(&iir, 30 * kOne, kOne / 2, kOne);
    const double gain = (1 - D(iir.lA1) - D(iir.lA2)) / (D(iir.lB0) + D(iir.lB1) + D(iir.lB2));
    std::vector<double> coef = {D(iir.lB0) * gain, D(iir.lB1) * gain, D(iir.lB2) * gain, D(iir.lA1), D(iir.lA2)};
    std::vector<double> low = coef, high = coef;
    std::vector<int32_t> gotLow, gotHigh;
    uint16_t tone[ALLVC_TONE_NUM];
    for (int f = 0; f < 200; ++f) {
        int32_t range[2] = {Q(f < 5 ? 50.0 : 90.0), Q(f < 5 ? 150.0 : 230.0)};
        low.push_back(D(range[0]));
        high.push_back(D(range[1]));
        AlLvcMakeToneB2Y(tone, range);
        int32_t cur[2];
        AlLvcGetCurrentRange(cur);
        gotLow.push_back(cur[0]);
        gotHigh.push_back(cur[1]);
    }
    std::vector<double> refLow = Reference("lfilter", low), refHigh = Reference("lfilter", high);
    ASSERT_EQ(refLow.size(), gotLow.size());
    ASSERT_EQ(refHigh.size(), gotHigh.size());
    // The ends run through the filter in 1/1024 bins, each product rounded: the states
    // (about 90 times the input) carry a few of those per step.
    for (size_t i = 0; i < gotLow.size(); ++i) {
        EXPECT_NEAR(D(gotLow[i]), refLow[i], 0.01) << "frame " << i;
        EXPECT_NEAR(D(gotHigh[i]), refHigh[i], 0.01) << "frame " << i;
    }
    EXPECT_GT(D(gotHigh[10]), 150.5);  // moving, not jumping
    EXPECT_LT(D(gotHigh[10]), 229.0);
    EXPECT_NEAR(D(gotLow[0]), 50.0, 0.01);  // starts at rest on the first range
    EXPECT_NEAR(D(gotHigh.back()), 230.0, 0.01);
}

TEST(LvcState, SamplesBeyondTenBitsLandInTheLastBin) {
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    AlLvcInit(block, sizeof block);
    ASSERT_EQ(AlLvcSetImgPrm(8, 4), 0u);
    std::vector<uint32_t> hist(16);
    const uint16_t samples[] = {0xFFFF, 4095, 1023, 0, 64};
    ASSERT_EQ(AlLvcMakeHist(hist.data(), samples, 0, 5), 0u);
    EXPECT_EQ(hist[15], 3u);
    EXPECT_EQ(hist[0], 1u);
    EXPECT_EQ(hist[1], 1u);
}

TEST(LvcState, DegenerateRangesKeepTheToneBounded) {
    alignas(8) uint8_t block[ALLVC_WORK_BYTES];
    AlLvcInit(block, sizeof block);
    AlLvcSetPreviewMode(1);
    uint16_t tone[ALLVC_TONE_NUM];
    // One grey level: the slope is 256, and the gains beyond saturate rather than wrap.
    int32_t flat[2] = {Q(128), Q(128)};
    ASSERT_EQ(AlLvcMakeToneB2Y(tone, flat), 1u);
    EXPECT_EQ(tone[128], 0);
    EXPECT_EQ(tone[129], (0x1000000 / 129) >> 6);
    EXPECT_EQ(tone[255], 0xFFFF);
    // A white clip rate that pulls the high end under the low one.
    AlLvcSetClipRatePrm(kOne, 4 * kOne);
    int32_t inverted[2] = {Q(100), Q(120)};
    ASSERT_EQ(AlLvcMakeToneB2Y(tone, inverted), 1u);
    EXPECT_EQ(tone[100], 0);
    EXPECT_EQ(tone[255], 0xFFFF);
}

// The framework with its built-in IPs and a level tuning whose sets differ by limits.
struct LevelRig {
    std::vector<uint64_t> work = std::vector<uint64_t>(96 * 1024 / 8);
    AlAisWorkDesc desc{};
    AlAisFrameRecord frames[2] = {};
    AlAisFrameSet set{};
    AlAisConfig config{};
    AlLvcTuning tuning{};
    AlAisTuning top{};
    std::vector<uint16_t> samples;
    AlAisFrameStat stat{};
    uint32_t sensorA[4] = {}, sensorB[4] = {};
    AlAisFrameInfo info{};
    AlAisInstance* inst = nullptr;

    LevelRig() {
        desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
        set = {frames, sizeof(AlAisFrameRecord), 2, &desc, 64};
        config = {nullptr, nullptr, &set, 1};
        tuning.usInBits = tuning.usHistBits = 8;
        tuning.alBvThreshold[0] = Q(2.0);
        tuning.alBvThreshold[1] = Q(5.0);
        tuning.alBvThreshold[2] = Q(8.0);
        // Set k's limits are 10k and 250 - 10k, the threshold high enough that an empty
        // frame shows them as its range.
        for (int k = 0; k < ALLVC_SET_NUM; ++k)
            tuning.atSet[k] = {Q(10.0 * k), Q(250.0 - 10 * k), kOne, kOne, 10, 0, 30 * kOne, kOne / 2};
        top.pLvc = &tuning;
        samples.assign(256, 0);
        stat = {nullptr, 16, samples.data(), 256, 1};
        info = {0, 0, sensorA, sensorB, &stat};
        inst = AlAisInit20120626(&config, &top, nullptr, nullptr);
    }
    uint32_t Command(uint8_t m) {
        AlCmdRecord rec = {0x1901, 0, m, 0, 0};
        return AlAisCommand(inst, &rec, nullptr);
    }
    AlAisAwbBlock* Awb(int f) { return static_cast<AlAisAwbBlock*>(frames[f].ppvBlockTable[5]); }
    const AlLvcBlock* Run(int f, int32_t bv = Q(6.0)) {
        Awb(f)->lBv = bv;
        EXPECT_EQ(AlAisMainProc(inst, &frames[f], &info), static_cast<uint32_t>(AL_RES_OK));
        return static_cast<const AlLvcBlock*>(frames[f].ppvBlockTable[9]);
    }
    int32_t DetectedLow() {
        int32_t r[2];
        AlLvcGetDetectRange(r);
        return r[0];
    }
};

TEST(LvcIp, CommandTableSetsStateAndWrapperMode) {
    struct Row {
        uint8_t m;
        uint8_t mode;      // wrapper mode after the command (log byte 17)
        int32_t lowSet;    // parameter set whose limits the frame shows, -1: no new range
        int tone;          // -1: unchanged; else every entry
    };
    const Row rows[] = {
        {0, 0, ALLVC_SET_CLASS0 + 2, -1},  // Bv 6.0: class 2
        {4, 1, ALLVC_SET_MODE1, -1},
        {5, 2, ALLVC_SET_MODE2, -1},
        {1, 2, -1, 1024},  // state 1 keeps the wrapper mode
        {2, 2, -1, -1},
        {3, 2, -1, -1},
        {7, 0, -1, -1},    // unknown states do nothing, automatic mode
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.m));
        LevelRig rig;
        ASSERT_NE(rig.inst, nullptr);
        if (row.m != 4 && row.m != 5 && row.m != 0) rig.Command(5);  // start from mode 2
        ASSERT_EQ(rig.Command(row.m), static_cast<uint32_t>(AL_RES_OK));
        const AlLvcBlock* b = rig.Run(0);
        ASSERT_EQ(b->pusTone, rig.Run(1)->pusTone);
        uint8_t log[ALLVC_LOG_BYTES] = {};
        AlLvcWrapLvcGetLog(log);
        EXPECT_EQ(log[17], row.mode);
        if (row.lowSet >= 0) {
            EXPECT_EQ(rig.DetectedLow(), Q(10.0 * row.lowSet));
        }
        if (row.tone >= 0) {
            for (int i = 0; i < ALLVC_TONE_NUM; ++i) ASSERT_EQ(b->pusTone[i], row.tone);
        }
    }
}

TEST(LvcIp, FlatToneIsWrittenOnceOnEnteringItsState) {
    LevelRig rig;
    ASSERT_NE(rig.inst, nullptr);
    EXPECT_EQ(rig.Run(0)->ulUpdate, 0u);  // before any command the state is -1: nothing runs
    rig.Command(4);
    EXPECT_EQ(rig.Run(1)->ulUpdate, 1u);
    rig.Command(1);
    EXPECT_EQ(rig.Run(0)->ulUpdate, 1u);
    EXPECT_EQ(rig.Run(1)->ulUpdate, 0u);
    rig.Command(2);
    EXPECT_EQ(rig.Run(0)->ulUpdate, 0u);
    rig.Command(1);
    EXPECT_EQ(rig.Run(1)->ulUpdate, 1u);
    rig.Command(4);
    EXPECT_EQ(rig.Run(0)->ulUpdate, 1u);  // back in state 0: a fresh tone after the flat one
    // A skipped frame keeps the tone pointer and clears the update flag.
    rig.sensorA[1] = 1;
    const AlLvcBlock* skipped = rig.Run(0);
    EXPECT_EQ(skipped->ulUpdate, 0u);
    rig.sensorA[1] = 0;
    // Brightness classes by the three thresholds.
    rig.Command(0);
    for (auto [bv, cls] : {std::pair{Q(1.0), 0}, std::pair{Q(2.0), 1}, std::pair{Q(7.9), 2}, std::pair{Q(12.0), 3}}) {
        rig.Run(0, bv);
        uint8_t log[ALLVC_LOG_BYTES] = {};
        AlLvcWrapLvcGetLog(log);
        EXPECT_EQ(log[16], cls);
        EXPECT_EQ(rig.DetectedLow(), Q(10.0 * (ALLVC_SET_CLASS0 + cls)));
    }
}

TEST(LvcIp, SectionLogHoldsDetectedAndCurrentRanges) {
    LevelRig rig;
    ASSERT_NE(rig.inst, nullptr);
    rig.Command(0);
    for (int i = 0; i < 256; ++i) rig.samples[i] = static_cast<uint16_t>(400 + i);  // bins 100..163
    rig.Run(0);
    AlCmdRecord rec = {0x90FF, 0, 0, 0, 0};
    AlAisLogAnswer answer{};
    ASSERT_EQ(AlAisCommand(rig.inst, &rec, &answer), static_cast<uint32_t>(AL_RES_OK));
    const uint8_t* p = answer.pucLog + answer.ulLogSize - 4 - ALLVC_LOG_BYTES;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(p - 4), 4), "IIF9");
    int32_t words[4];
    std::memcpy(words, p, sizeof words);
    int32_t detect[2], current[2];
    AlLvcGetDetectRange(detect);
    AlLvcGetCurrentRange(current);
    EXPECT_EQ(words[0], detect[0]);
    EXPECT_EQ(words[1], detect[1]);
    EXPECT_EQ(words[2], current[0]);
    EXPECT_EQ(words[3], current[1]);
    // Class 2's limits are 30 and 220: the low end is capped, the high end held.
    EXPECT_EQ(detect[0], Q(30.0));
    EXPECT_EQ(detect[1], Q(220.0));
}

}  // namespace
