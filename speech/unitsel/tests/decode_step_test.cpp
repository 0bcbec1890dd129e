// The parametric decode step over real pieces of the parametric engine: the level of each
// piece, the fixed silences, the whole-text buffer cut, the messages the engine receives
// and the sentences that have no voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode_state.h"
#include "engine_internal.h"
#include "fixed_point.h"
#include "heap.h"
#include "output_level.h"
#include "parametric_fixture.h"
#include "speech/tts_state.h"
#include "speech/tts_whole_text.h"

namespace {

// The model heap can be made to fail, as the system heap does when memory runs out.
bool g_failHeap = false;

}  // namespace

extern "C" void* __real_DefHeap_New(size_t size);
extern "C" void* __wrap_DefHeap_New(size_t size) { return g_failHeap ? nullptr : __real_DefHeap_New(size); }

namespace {

constexpr int kOrder = 24;
constexpr int32_t kBand12 = static_cast<int32_t>((int64_t{12} << 24) / 51);

class DecodeStepTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        Voice(TTS_RATE_22K, TTS_LANG_US_ENGLISH, 0, "hello");
        chunk_.assign(20000, 0x5555);
        gTI_pVariable->psPcmChunk = chunk_.data();
        gTI_pVariable->nPhraseCnt = 3;
        gTI_pVariable->nPhraseIdx = 0;
        AVR_SILENCE_LENGTH = 0;
        IS_PLAYTTS_TO_BUFFER = 0;
        DECODE_START_FLAG = 0;
        HTS_SetVolume(0);
    }
    void TearDown() override {
        g_nTTS_Status = TTS_ST_IDLE;
        IS_PLAYTTS_TO_BUFFER = 0;
        pLongPcmBuffer = nullptr;
        nLongPcmBufferSize = nLongPcmBufferCapacity = 0;
        gTI_pVariable->psPcmChunk = nullptr;
        AVR_SILENCE_LENGTH = 0;
        g_failHeap = false;
        ParametricTest::TearDown();
    }
    void Voice(int rate, int language, int actor, const char* text) {
        SetVoice(rate, language, actor);
        text_ = text;
        gTI_pVariable->pcText = text_.data();
        gTI_pVariable->cLanguage = static_cast<int8_t>(language);
        g_nTTS_Status = TTS_ST_IDLE;
        nven::FixRequestRate();
    }
    void LoadVoice() { ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(TTS_RATE_22K)), "voice_zq2.dat")), 1); }
    void Sentence(int frames) {
        param_init_HTS();
        Global_seed = 1;
        FillStreams(frames, kOrder, {static_cast<int32_t>(22050.0 / 120 * 65536)}, kBand12, VowelMcep(kOrder, 0.5));
    }
    // Runs the decode step until the sentence ends, as the engine does; what the engine saw.
    struct Seen {
        std::vector<int> messages;
        std::vector<int16_t> pcm;
        int calls = 0;
    };
    static Seen* seen_;
    static void Callback(int code) {
        seen_->messages.push_back(code);
        if (code == TTS_DONE_CHUNK) {
            const stTTSVar* v = gTI_pVariable;
            seen_->pcm.insert(seen_->pcm.end(), v->psPcmChunk, v->psPcmChunk + v->nPcmChunkLen / 2);
        }
    }
    Seen Run(TTSCompletionCB cb = Callback) {
        Seen s;
        seen_ = &s;
        while (s.calls < 1000) {
            ++s.calls;
            if (DECODE_TTS2(cb) == 1) break;
        }
        seen_ = nullptr;
        return s;
    }
    std::vector<int16_t> chunk_;
    std::string text_;
};
DecodeStepTest::Seen* DecodeStepTest::seen_ = nullptr;

TEST_F(DecodeStepTest, EmptyTextsGiveOneSilentPiece) {
    for (int samples : {4410, 8820}) {
        AVR_SILENCE_LENGTH = samples;
        Seen s = Run();
        EXPECT_EQ(s.calls, 1);
        EXPECT_EQ(s.messages, (std::vector<int>{TTS_DONE_CHUNK, TTS_DONE_SENTENCE}));
        ASSERT_EQ(s.pcm.size(), static_cast<size_t>(samples));
        EXPECT_EQ(std::count(s.pcm.begin(), s.pcm.end(), 0), samples);
        EXPECT_EQ(chunk_[samples], 0x5555) << "nothing past the silence";
        EXPECT_EQ(gTI_pVariable->nPhraseIdx, 2) << "the engine ends the sentence on message 6";
        EXPECT_EQ(DECODE_START_FLAG, 0);
    }
}

TEST_F(DecodeStepTest, SpeechComesInPiecesAtTheVoiceLevel) {
    LoadVoice();
    // The engine's own pieces at the filter's level, scaled by hand after their rounding:
    // the step gives the same level and limit but applies the gain before the rounding,
    // so each sample lies within one gain step of these and keeps its low bits.
    Sentence(45);
    std::vector<int16_t> coarse, room(HTS_FRAMES_PER_CALL * 110);
    for (int guard = 0; guard < 100; ++guard) {
        int n = 0;
        int done = decode_HTS(room.data(), &n);
        coarse.insert(coarse.end(), room.begin(), room.begin() + n);
        if (done) break;
    }
    ASSERT_EQ(coarse.size(), 45u * 110);
    const int gain = 32;
    const int knee = 30000, top = 32700;
    bool bent = false;
    for (int16_t& s : coarse) {
        int v = gain * s;
        if (v > knee) v = std::min(((v - knee) >> 1) + knee, top), bent = true;
        if (v < -knee) v = std::max((v + knee) / 2 - knee, -top), bent = true;
        s = static_cast<int16_t>(v);
    }

    Sentence(45);
    Seen s = Run();
    EXPECT_EQ(s.messages, (std::vector<int>{TTS_DONE_CHUNK, TTS_DONE_CHUNK, TTS_DONE_CHUNK, TTS_DONE_SENTENCE}));
    ASSERT_EQ(s.pcm.size(), coarse.size());
    double energy = 0, coarse_energy = 0;
    int off_step = 0, peak = 0;
    for (size_t i = 0; i < coarse.size(); ++i) {
        EXPECT_LT(std::abs(s.pcm[i] - coarse[i]), gain) << "sample " << i;
        energy += double{s.pcm[i]} * s.pcm[i];
        coarse_energy += double{coarse[i]} * coarse[i];
        off_step += s.pcm[i] % gain != 0;
        peak = std::max(peak, std::abs(int{s.pcm[i]}));
    }
    EXPECT_NEAR(energy / coarse_energy, 1.0, 0.02) << "the same level";
    EXPECT_GT(off_step, static_cast<int>(coarse.size()) / 2) << "not steps of the gain";
    EXPECT_TRUE(bent) << "the fixture's loud vowel reaches the soft limit";
    EXPECT_LE(peak, top);
    EXPECT_EQ(g_unit_size, 5 * 110);

    // Without a callback the step still produces and reports completion.
    Sentence(45);
    EXPECT_EQ(Run(nullptr).calls, 3);
}

TEST_F(DecodeStepTest, RingFullHoldsTheEndForTheNextCall) {
    LoadVoice();
    Sentence(10);
    Seen s;
    seen_ = &s;
    auto full = [](int code) {
        seen_->messages.push_back(code);
        if (code == TTS_DONE_CHUNK) g_nTTS_Status = TTS_ST_WAIT_RING;
    };
    EXPECT_EQ(DECODE_TTS2(full), 1);
    EXPECT_EQ(s.messages, (std::vector<int>{TTS_DONE_CHUNK})) << "no sentence end while the chunk waits";
    EXPECT_EQ(DECODE_START_FLAG, 1);
    seen_ = nullptr;
}

TEST_F(DecodeStepTest, CallerBufferStopsAtItsEnd) {
    LoadVoice();
    // A buffer smaller than one piece: filled to its end, never past it, then the
    // sentence ends with an empty piece.
    std::vector<int16_t> buffer(1000, 0x5555);
    pLongPcmBuffer = buffer.data();
    nLongPcmBufferCapacity = static_cast<int32_t>(buffer.size());
    nLongPcmBufferSize = 0;
    IS_PLAYTTS_TO_BUFFER = 1;
    Sentence(45);
    Seen s = Run();
    EXPECT_EQ(s.calls, 2);
    EXPECT_EQ(nLongPcmBufferSize, 1000);
    EXPECT_EQ(s.messages, (std::vector<int>{TTS_DONE_SENTENCE})) << "no chunk goes to the ring";
    EXPECT_NE(std::count(buffer.begin(), buffer.end(), 0x5555), 1000);

    // At 22,050 Hz the buffer holds at most 1,278,900 samples, whatever its size.
    std::vector<int16_t> big(1278900 + 5000, 0x5555);
    pLongPcmBuffer = big.data();
    nLongPcmBufferCapacity = static_cast<int32_t>(big.size());
    nLongPcmBufferSize = 1278900 - 100;
    Sentence(45);
    s = Run();
    EXPECT_EQ(s.calls, 2);
    EXPECT_EQ(nLongPcmBufferSize, 1278900);
    EXPECT_EQ(big[1278900], 0x5555);
}

TEST_F(DecodeStepTest, SentencesWithoutAVoiceEnd) {
    // A rate code without a parametric voice ends at once with an empty piece instead of
    // sending the previous piece again.
    int n = -1;
    g_unit_size = 777;
    EXPECT_EQ(nven::HtsDecodePiece(1, chunk_.data(), &n), 1);
    EXPECT_EQ(n, 0);
    // A model heap the system cannot give fails the load, and decoding ends empty.
    const std::string model = WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(TTS_RATE_22K)), "voice_zq2.dat");
    g_failHeap = true;
    EXPECT_EQ(Load(model), 0);
    EXPECT_EQ(engine.heap, nullptr);
    param_init_HTS();
    Seen s = Run();
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.messages, (std::vector<int>{TTS_DONE_SENTENCE}));
    EXPECT_EQ(gTI_pVariable->nPcmChunkLen, 0);
}

}  // namespace
