// The state sequence through param_HTS: duration rounding and rate, pause frames by
// speed, the Korean label rule, the step bounds, the unit voices' targets, a whole
// sentence through param_HTS and decode_HTS (its length checked by soxi) and a sentence
// too long for the heap.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "labels.h"
#include "parametric_fixture.h"
#include "sstream.h"
#include "speech/tts_state.h"

namespace {

using htsmodel::ModelDesc;
using htsmodel::NodeDesc;
using htsmodel::PdfDesc;

constexpr int kMgcLength = 39;  // order 12 with deltas

// A model whose trees ask about the phone (field 2), its neighbours (fields 1 and 3) and
// the break class (field 47): duration leaf 1 for silence, 2 for a phone before a break
// class of at most 2, 3 otherwise; mel-cepstrum leaf 1 after silence, else 2; log F0
// unvoiced before silence, else voiced at 120 Hz.
ModelDesc SentenceModel(std::array<int32_t, 5> phone_frames_q15 = {65536, 65536, 65536, 65536, 65536}) {
    ModelDesc m = htsmodel::MinimalModel(0, kMgcLength);
    m.dur_mean = {{32768, 32768, 32768, 32768, 32768}, phone_frames_q15, phone_frames_q15};
    m.dur_var = {{0, 0, 0, 0, 0}, {16384, 16384, 16384, 16384, 16384}, {16384, 16384, 16384, 16384, 16384}};
    m.nodes = {
        NodeDesc{-1, 1, 2, 1, 0},   // 0 duration: silence?
        NodeDesc{-2, -3, 47, 2, 2}, // 1 break class <= 2?
        NodeDesc{-1, -2, 1, 1, 0},  // 2 mgc: after silence?
        NodeDesc{-1, -2, 3, 1, 0},  // 3 lf0: before silence?
        NodeDesc{-1, -1, 2, 1, 0},  // 4 mvf: one leaf
    };
    for (int s = 0; s < 5; ++s) m.start_nodes[s] = 2, m.start_nodes[5 + s] = 3, m.start_nodes[10 + s] = 4;
    for (int s = 0; s < 5; ++s) {
        PdfDesc mgc;
        mgc.mean.assign(kMgcLength, 0);
        mgc.ivar.assign(kMgcLength, 4096);
        mgc.mean[0] = -2 * 65536;
        for (int k = 1; k < 13; ++k) mgc.mean[k] = (k % 2 ? 1 : -1) * 20000 / k;
        PdfDesc mgc2 = mgc;
        mgc2.mean[0] = -65536;
        m.pdfs[0][s] = {mgc, mgc2};
        PdfDesc unvoiced{{0, 0, 0}, {0, 0, 0}, false};
        PdfDesc voiced{{static_cast<int32_t>(std::log(120.0) * (1 << 24)), 0, 0}, {4096, 4096, 4096}, true};
        m.pdfs[1][s] = {unvoiced, voiced};
        m.pdfs[2][s] = {PdfDesc{{5 * 65536, 0, 0}, {4096, 4096, 4096}, true}};
    }
    m.gv[0].assign(2 * 13, 1 << 20);
    m.gv[1] = {1 << 20, 1 << 20};
    m.gv[2] = {1 << 20, 1 << 20};
    return m;
}

class SStreamTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        g_nTTS_SynthesisMode = 0;
        g_nTTS_Application = 0;
        g_unTTSTotalSize = 0;
        g_HTStargetVar = HTS_TargetVar{};
        lang_hts_label = 0;
    }
    void TearDown() override {
        g_nTTS_SynthesisMode = 0;
        g_HTStargetVar = HTS_TargetVar{};
        ParametricTest::TearDown();
    }
    void LoadModel(const ModelDesc& m) {
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(m))), 1);
        param_init_HTS();
    }
    // Labels from (phone, break class) pairs; one word per label after the first.
    void Labels(const std::vector<std::pair<int, int>>& phones) {
        engine.label.size = static_cast<int32_t>(phones.size());
        for (size_t k = 0; k < phones.size() && k < HTS_MAX_LABELS; ++k) {
            uint8_t* l = engine.label.label[k];
            std::memset(l, 0, htsmodel::kLabelBytes);
            l[2] = static_cast<uint8_t>(phones[k].first);
            l[47] = static_cast<uint8_t>(phones[k].second);
            if (l[2] != 0 && l[2] != 255) {
                l[1] = k > 0 ? static_cast<uint8_t>(phones[k - 1].first) : 0;
                l[3] = k + 1 < phones.size() ? static_cast<uint8_t>(phones[k + 1].first) : 0;
            }
            WordIndex_of_HTS_phone[k] = static_cast<int32_t>(k);
        }
    }
    // param_HTS until it answers 1; the number of calls.
    int Run(int limit = 100000) {
        int calls = 0;
        while (calls < limit) {
            ++calls;
            if (param_HTS()) break;
        }
        return calls;
    }
    std::vector<int32_t> Durations() {
        return std::vector<int32_t>(engine.sss.duration, engine.sss.duration + engine.sss.total_state);
    }
};

TEST_F(SStreamTest, StateDurationsCarryTheirRounding) {
    // 1.3, 1.3, 1.4, 0.2 and 1.0 frames.
    LoadModel(SentenceModel({42598, 42598, 45875, 6554, 32768}));
    Labels({{5, 3}});
    engine.speed = 256;  // the voice's own timing: no rate factor
    Run();
    EXPECT_EQ(Durations(), (std::vector<int32_t>{1, 2, 1, 1, 1}));
    EXPECT_EQ(engine.sss.total_frame, 6);
}

TEST_F(SStreamTest, SpeedHalvesTheFramesOfAWindow) {
    LoadModel(SentenceModel());
    std::vector<std::pair<int, int>> phones(20, {5, 3});
    Labels(phones);
    engine.speed = 256;
    Run();
    EXPECT_EQ(engine.sss.total_frame, 200);
    param_init_HTS();
    Labels(phones);
    engine.speed = 512;
    Run();
    EXPECT_NEAR(engine.sss.total_frame, 100, 3);
}

TEST_F(SStreamTest, PauseFramesFollowTheSpeedAndAreFlaggedSilent) {
    struct Case {
        int speed;
        int32_t frames;
    };
    for (const Case c : {Case{0, 6}, Case{-1, 4}, Case{-4, 3}}) {
        g_nTTS_SpeechSpeed = c.speed;
        LoadModel(SentenceModel());
        Labels({{0, 0}, {5, 3}, {0, 0}});
        Run();
        const std::vector<int32_t> d = Durations();
        for (int s = 0; s < 5; ++s) EXPECT_EQ(d[s], c.frames) << "speed " << c.speed << " state " << s;
        EXPECT_EQ(engine.step.frame_flag[0], 0);
        for (int f = 0; f < c.frames; ++f) EXPECT_EQ(engine.step.frame_flag[f], 0) << f;
        for (int f = c.frames; f < 5 * c.frames; ++f) EXPECT_EQ(engine.step.frame_flag[f], 1) << f;
    }
}

// [silence, "i", silence] of one syllable: h = 4, and 4 x 9 frames passes 33, so 3.
TEST_F(SStreamTest, KoreanShortVowelScalesByOneLessWhenLong) {
    SetVoice(0, TTS_LANG_KOREAN, 0);
    lang_hts_label = TTS_LANG_KOREAN;
    LoadModel(SentenceModel({65536, 65536, 65536, 65536, 32768}));  // 9 frames
    Labels({{0, 0}, {30, 3}, {0, 0}});
    uint8_t* i = engine.label.label[1];
    i[25] = 30, i[32] = 1, i[12] = 1;
    engine.speed = 256;
    Run();
    const std::vector<int32_t> d = Durations();
    EXPECT_EQ(std::vector<int32_t>(d.begin() + 5, d.begin() + 10), (std::vector<int32_t>{6, 6, 6, 6, 3}));
}

// At most 20 labels per duration or fetch step and one dimension per generation step.
TEST_F(SStreamTest, StepsStayBounded) {
    LoadModel(SentenceModel());
    std::vector<std::pair<int, int>> phones(45, {5, 3});
    phones.front() = phones.back() = {0, 0};
    Labels(phones);
    EXPECT_EQ(param_HTS(), 0);
    EXPECT_EQ(engine.step.label, 20);
    const int slices = 3;  // 45 labels
    EXPECT_EQ(1 + Run(), slices + (2 + slices + 13) + (2 + slices + 1) + (2 + slices + 1) + 1);
    EXPECT_EQ(param_HTS(), 1);  // the finished sentence is not smoothed again
}

TEST_F(SStreamTest, TargetsForTheUnitVoices) {
    std::vector<int32_t> dur(HTS_TARGET_PHONES), pitch(HTS_TARGET_FRAMES);
    std::vector<uint8_t> prev(HTS_TARGET_PHONES), cur(HTS_TARGET_PHONES), next(HTS_TARGET_PHONES);
    g_HTStargetVar = HTS_TargetVar{0, 0, dur.data(), prev.data(), cur.data(), next.data(), pitch.data()};
    g_nTTS_SynthesisMode = 1;
    LoadModel(SentenceModel());
    Labels({{0, 0}, {5, 1}, {7, 3}, {0, 0}});
    Run();
    EXPECT_EQ(g_HTStargetVar.nPhone, 4);
    EXPECT_EQ(dur[0], 30);
    EXPECT_EQ(dur[1], 10);
    EXPECT_EQ(g_HTStargetVar.nTotalFrame, engine.sss.total_frame);
    EXPECT_EQ(cur[2], 7);
    EXPECT_EQ(prev[2], 5);
    EXPECT_EQ(pitch[0], 0);
    EXPECT_NEAR(pitch[32], 16000 / 120, 2);  // a voiced frame of the first phone

    // A label count past the targets: -9999, and the step still completes.
    param_init_HTS();
    Labels(std::vector<std::pair<int, int>>(HTS_MAX_LABELS, {5, 3}));
    engine.label.size = 301;
    pitch.assign(pitch.size(), -1);
    EXPECT_LT(Run(), 100000);
    EXPECT_EQ(g_HTStargetVar.nPhone, HTS_TARGET_OVERFLOW);
    EXPECT_EQ(pitch[0], -1);
}

TEST_F(SStreamTest, SentenceThroughGenerationAndDecoding) {
    LoadModel(SentenceModel());
    Labels({{0, 0}, {5, 1}, {6, 2}, {7, 3}, {8, 1}, {9, 4}, {0, 0}});
    for (int k = 0; k < 7; ++k) WordIndex_of_HTS_phone[k] = k < 3 ? 0 : k < 6 ? 1 : 2;
    g_unTTSTotalSize = 1000;
    Run();
    const int32_t frames = engine.sss.total_frame;
    ASSERT_GT(frames, 0);
    std::vector<int16_t> pcm, chunk(HTS_FRAMES_PER_CALL * 80);
    for (int calls = 0; calls < 10000; ++calls) {
        int n = 0;
        const int done = decode_HTS(chunk.data(), &n);
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n);
        if (done) break;
    }
    // The word ends run with the labels' frames; each word starts where the last ended.
    const stTTSPcmSpan* span = g_stPlaySyncInfo.astPcmSpan;
    EXPECT_EQ(span[0].unStart, 0u);
    EXPECT_EQ(span[0].unEnd, 1000u + 160u * (30 + 10 + 10));
    EXPECT_EQ(span[1].unStart, span[0].unEnd);
    EXPECT_EQ(span[1].unEnd, 1000u + 160u * (30 + 10 + 10 + 30));
    EXPECT_EQ(span[2].unEnd, 1000u + 160u * static_cast<uint32_t>(frames));

    // Written as a WAV file, soxi counts frame total x frame period samples.
    testsupport::Bytes wav(44);
    auto put = [&](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    std::memcpy(wav.data(), "RIFF", 4), put(4, 36 + data, 4), std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4), put(20, 1, 2), put(22, 1, 2), put(24, 16000, 4), put(28, 32000, 4), put(32, 2, 2), put(34, 16, 2);
    std::memcpy(wav.data() + 36, "data", 4), put(40, data, 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    wav.insert(wav.end(), bytes, bytes + data);
    const std::string path = dir_.Path("sentence.wav");
    ASSERT_TRUE(testsupport::WriteFile(path, wav));
    const char* soxi = std::getenv("SOXI");
    EXPECT_EQ(std::atol(testsupport::CommandOutput(std::string(soxi ? soxi : "soxi") + " -s " + path).c_str()),
              frames * 80L);
    int loud = 0;
    for (int16_t s : pcm) loud += std::abs(s) > 50;
    EXPECT_GT(loud, 100);
}

// Pauses past frame 6,000 are spoken but not flagged: the flag buffer ends there, and
// the sentence's durations lie right above it in the heap.
TEST_F(SStreamTest, PausesPastTheFlagBufferLeaveTheHeapIntact) {
    LoadModel(SentenceModel({32768 * 30, 32768 * 30, 32768 * 30, 32768 * 30, 32768 * 30}));
    std::vector<std::pair<int, int>> phones(1, {0, 0});
    phones.insert(phones.end(), 40, {5, 3});    // 6,000 frames
    phones.insert(phones.end(), 20, {255, 0});  // pauses from frame 6,006 on
    phones.push_back({0, 0});
    Labels(phones);
    engine.speed = 256;
    EXPECT_LT(Run(), 100000);
    const std::vector<int32_t> d = Durations();
    ASSERT_EQ(d.size(), 5 * phones.size());
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], i >= 5 && i < 205 ? 30 : 6) << i;
    EXPECT_EQ(engine.sss.total_frame, 6 * 5 + 6000 + 21 * 30);
}

// A sentence whose arrays do not fit the heap above the model ends without speech.
TEST_F(SStreamTest, SentenceTooLongForTheHeapEndsWithoutSpeech) {
    LoadModel(SentenceModel({32768 * 200, 32768 * 200, 32768 * 200, 32768 * 200, 32768 * 200}));
    Labels(std::vector<std::pair<int, int>>(HTS_MAX_LABELS - 1, {5, 3}));
    EXPECT_LT(Run(), 100000);
    std::vector<int16_t> chunk(HTS_FRAMES_PER_CALL * 80, 7);
    int n = -1;
    EXPECT_EQ(decode_HTS(chunk.data(), &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_LE(engine.heap_used, HTS_HEAP_SIZE);
}

}  // namespace
