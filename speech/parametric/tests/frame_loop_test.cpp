// The frame loop over hand-filled generated streams, driven through decode_HTS as the
// parametric decode step drives it: slices per call, the pitch a listener hears (by
// Debian's aubiopitch), silent frames and the fade-in after them, streams that do not fit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "fixed_point.h"
#include "parametric_fixture.h"
#include "speech/tts_state.h"

namespace {

constexpr int kOrder = 24;
constexpr int32_t kBand12 = static_cast<int32_t>((int64_t{12} << 24) / 51);

class FrameLoopTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(0)))), 1);
    }
    // A new sentence of the given frames at a steady pitch (Hz, 0 unvoiced).
    void Sentence(int frames, double hz = 120) {
        param_init_HTS();
        Global_seed = 1;
        FillStreams(frames, kOrder, {hz > 0 ? static_cast<int32_t>(16000.0 / hz * 65536) : 0}, kBand12, VowelMcep(kOrder, -1.9));
    }
    // Calls decode_HTS until it completes; the sample count and result of each call.
    std::vector<std::pair<int, int>> Decode(std::vector<int16_t>* pcm = nullptr) {
        std::vector<std::pair<int, int>> calls;
        std::vector<int16_t> room(HTS_FRAMES_PER_CALL * 80);
        for (int guard = 0; guard < 1000; ++guard) {
            int n = -7;
            int done = decode_HTS(room.data(), &n);
            calls.emplace_back(n, done);
            if (pcm && n > 0) pcm->insert(pcm->end(), room.begin(), room.begin() + n);
            if (done) break;
        }
        return calls;
    }
};

TEST_F(FrameLoopTest, SentencesComeInSlicesOfTheCallersRoom) {
    const int slice = HTS_FRAMES_PER_CALL;
    for (int frames : {45, 40, 1, 2 * slice + 3}) {
        Sentence(frames);
        std::vector<std::pair<int, int>> calls = Decode();
        std::vector<std::pair<int, int>> want;
        for (int left = frames; left > 0; left -= slice)
            want.emplace_back(80 * std::min(left, slice), left <= slice ? 1 : 0);
        EXPECT_EQ(calls, want) << frames;
        int n = -7;
        EXPECT_EQ(decode_HTS(nullptr, &n), 1) << "a finished sentence stays finished";
        EXPECT_EQ(n, -7) << "and writes nothing";
    }
    Sentence(0);
    EXPECT_EQ(Decode(), (std::vector<std::pair<int, int>>{{0, 1}})) << "a sentence without frames";
}

// The engine drops a sentence at any slice (a stop, a new request): the next sentence
// starts clean, and a voice closed in the middle of a sentence ends it without PCM.
TEST_F(FrameLoopTest, ASentenceCutShortLeavesNothingForTheNext) {
    Sentence(45);
    std::vector<int16_t> fresh;
    Decode(&fresh);
    for (int cut = 1; cut <= 2; ++cut) {
        Sentence(45);
        std::vector<int16_t> room(HTS_FRAMES_PER_CALL * 80);
        int n = 0;
        for (int i = 0; i < cut; ++i) decode_HTS(room.data(), &n);
        Sentence(45);
        std::vector<int16_t> again;
        Decode(&again);
        EXPECT_EQ(again, fresh) << "cut after " << cut << " slices";
    }
    Sentence(45);
    std::vector<int16_t> room(HTS_FRAMES_PER_CALL * 80);
    int n = 0;
    EXPECT_EQ(decode_HTS(room.data(), &n), 0);
    unload_HTS();
    n = -7;
    EXPECT_EQ(decode_HTS(room.data(), &n), 1);
    EXPECT_EQ(n, 0);
}

// The host may change the rate or the language while a voice is loaded; the slices
// already made stand, and the sentence ends instead of writing longer frames.
TEST_F(FrameLoopTest, ARateChangeInTheMiddleEndsTheSentence) {
    Sentence(45);
    std::vector<int16_t> room(HTS_FRAMES_PER_CALL * 80);
    int n = 0;
    EXPECT_EQ(decode_HTS(room.data(), &n), 0);
    EXPECT_EQ(n, HTS_FRAMES_PER_CALL * 80);
    g_nTTS_SmplRate = TTS_RATE_22K;
    n = -7;
    EXPECT_EQ(decode_HTS(room.data(), &n), 1);
    EXPECT_EQ(n, 0);
}

// Silence flags exist for the first 6,000 frames; a longer sentence must not read the
// heap behind them as flags (here: a block of ones right after the flag buffer).
TEST_F(FrameLoopTest, FramesPastTheFlagBufferAreSpoken) {
    param_init_HTS();
    auto* behind = static_cast<uint8_t*>(HTS_calloc(400, 1));
    ASSERT_EQ(behind, engine.step.frame_flag + HTS_MAX_FRAMES);
    std::memset(behind, 1, 400);
    Global_seed = 1;
    FillStreams(6100, kOrder, {static_cast<int32_t>(16000.0 / 120 * 65536)}, kBand12, VowelMcep(kOrder, -1.9));
    std::vector<int16_t> pcm;
    Decode(&pcm);
    ASSERT_EQ(pcm.size(), 6100u * 80);
    for (int f = 6000; f < 6100; ++f)
        EXPECT_TRUE(std::any_of(pcm.begin() + f * 80, pcm.begin() + (f + 1) * 80, [](int16_t x) { return x != 0; })) << f;
}

// 16-bit mono WAVE at 16,000 Hz.
testsupport::Bytes Wave(const std::vector<int16_t>& pcm) {
    testsupport::Bytes b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(16000, 4), put(32000, 4), put(2, 2), put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (int16_t s : pcm) put(static_cast<uint16_t>(s), 2);
    return b;
}

TEST_F(FrameLoopTest, ASecondAt120HzSoundsAt120Hz) {
    Sentence(200);
    std::vector<int16_t> pcm;
    Decode(&pcm);
    ASSERT_EQ(pcm.size(), 16000u);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 32767) << "a clipped voice would hide the pitch test";
    const std::string wav = dir_.Path("x.wav");
    ASSERT_TRUE(testsupport::WriteFile(wav, Wave(pcm)));
    const char* aubio = std::getenv("AUBIOPITCH");
    std::istringstream lines(testsupport::CommandOutput(std::string(aubio ? aubio : "aubiopitch") + " -i " + wav +
                                                        " -p yinfft -u Hz"));
    std::vector<double> pitches;
    for (double t, hz; lines >> t >> hz;)
        if (hz > 0) pitches.push_back(hz);
    ASSERT_GT(pitches.size(), 20u);
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    EXPECT_NEAR(pitches[pitches.size() / 2], 120.0, 2.4);
}

TEST_F(FrameLoopTest, SilentFramesWriteZerosAndTheNextFrameFadesIn) {
    // Reference: no frame flagged.
    Sentence(12);
    std::vector<int16_t> plain;
    Decode(&plain);
    // The first frame is synthesised even when flagged; the frame after it fades in.
    Sentence(12);
    engine.step.frame_flag[0] = 1;
    std::vector<int16_t> faded;
    Decode(&faded);
    ASSERT_EQ(faded.size(), plain.size());
    for (int i = 0; i < 80; ++i) ASSERT_EQ(faded[i], plain[i]) << i;
    bool loud = false;
    for (int i = 0; i < 80; ++i) {
        const int16_t want = i < 20 ? static_cast<int16_t>(i * plain[80 + i] / 20) : plain[80 + i];
        EXPECT_EQ(faded[80 + i], want) << i;
        loud = loud || std::abs(plain[80 + i]) > 200;
    }
    EXPECT_TRUE(loud);
    // Flagged frames later in the sentence are silence.
    Sentence(12);
    for (int f = 4; f < 8; ++f) engine.step.frame_flag[f] = 1;
    std::vector<int16_t> gap;
    Decode(&gap);
    for (int i = 4 * 80; i < 8 * 80; ++i) ASSERT_EQ(gap[i], 0) << i;
    EXPECT_EQ(gap[8 * 80], 0) << "fade-in starts from zero";
    EXPECT_TRUE(std::any_of(gap.begin() + 8 * 80, gap.begin() + 9 * 80, [](int16_t s) { return s != 0; }));
}

TEST_F(FrameLoopTest, StreamsThatDoNotFitEndTheSentenceWithoutPcm) {
    struct Case {
        const char* what;
        void (*damage)();
    };
    const Case cases[] = {
        {"lf0 of two dimensions", [] { engine.pss.pstream[1].static_length = 2; }},
        {"two streams", [] { engine.pss.nstream = 2; }},
        {"mvf shorter than the sentence", [] { engine.pss.pstream[2].length = 10; }},
        {"no pitch", [] { engine.pss.pstream[1].msd_flag = nullptr; }},
    };
    for (const Case& c : cases) {
        Sentence(30);
        c.damage();
        EXPECT_EQ(Decode(), (std::vector<std::pair<int, int>>{{0, 1}})) << c.what;
    }
}

}  // namespace
