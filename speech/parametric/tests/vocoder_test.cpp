// The synthesis filter against a floating-point reference of the same filter in numpy
// (mlsa_reference.py), and the decay of its state.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "excitation.h"
#include "fixed_point.h"
#include "parametric_fixture.h"
#include "speech/tts_state.h"
#include "vocoder.h"

namespace {

constexpr int kOrder = 24;

// A vowel that drifts slowly from frame to frame.
std::vector<int32_t> Vowel(int frame, int order = kOrder) {
    const double drift = std::sin(frame * 0.15);
    return VowelMcep(order, -1.9 + 0.4 * drift, drift);
}

class VocoderTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(0)))), 1);
        param_init_HTS();
        melp_syn_init();
        ASSERT_EQ(HTS_Vocoder_initialize(&v, kOrder, 0, 1, 16000, 80, 0), 1);
    }
    // One frame of excitation (pitch in samples, 0 unvoiced) and its PCM.
    void Frame(int f, const std::vector<int32_t>& mcep, double pitch, std::vector<int32_t>* exc,
               std::vector<int16_t>* pcm) {
        MelpFrame rec{static_cast<int32_t>(pitch * 65536), {0, 0}, static_cast<int32_t>((int64_t{12} << 24) / 51)};
        melp_syn(&rec, melp_sigsave());
        std::vector<int32_t> c = mcep;
        exc->assign(melp_sigsave(), melp_sigsave() + v.fprd);
        pcm->resize(v.fprd);
        HTS_Vocoder_synthesize_WIN32(&v, static_cast<int>(mcep.size()) - 1, c.data(), 27525, 26214, pcm->data(),
                                     melp_sigsave(), f);
    }
    // The PCM of 30 frames of a vowel at one pitch from a fresh filter, the same vowel
    // throughout or drifting.
    std::vector<int16_t> Speak(double log_gain, double pitch, bool drift, int order = kOrder) {
        melp_syn_init();
        Global_seed = 1;
        HTS_Vocoder_initialize(&v, order, 0, 1, 16000, 80, 0);
        std::vector<int16_t> pcm, out;
        std::vector<int32_t> exc;
        for (int f = 0; f < 30; ++f) {
            Frame(f, VowelMcep(order, log_gain, drift ? std::sin(f * 0.15) : 0.0), pitch, &exc, &out);
            pcm.insert(pcm.end(), out.begin(), out.end());
        }
        return pcm;
    }
};

// At the usual order and at the lower ones of the German, Mexican Spanish and Korean voices.
TEST_F(VocoderTest, MatchesTheFloatingPointFilterOverAVowel) {
    for (int order : {kOrder, 18, 12}) {
        SCOPED_TRACE(order);
        melp_syn_init();
        Global_seed = 1;
        ASSERT_EQ(HTS_Vocoder_initialize(&v, order, 0, 1, 16000, 80, 0), 1);
        const int frames = 40;
        std::ostringstream in;
        in << order << " 80 0.42 " << frames << "\n";
        std::vector<int16_t> pcm;
        for (int f = 0; f < frames; ++f) {
            std::vector<int32_t> c = Vowel(f, order), exc;
            std::vector<int16_t> out;
            Frame(f, c, 16000.0 / (110 + 20 * std::sin(f * 0.2)), &exc, &out);
            for (int32_t x : c) in << x / 65536.0 << " ";
            for (int32_t e : exc) in << e << " ";
            in << "\n";
            pcm.insert(pcm.end(), out.begin(), out.end());
        }
        const std::string input = dir_.Path("frames.txt");
        const std::string text = in.str();
        ASSERT_TRUE(testsupport::WriteFile(input, testsupport::Bytes(text.begin(), text.end())));
        const char* python = std::getenv("PYTHON3");
        const char* src = std::getenv("SOURCE_DIR");
        std::istringstream ref(testsupport::CommandOutput(std::string(python ? python : "python3") + " " +
                                                          (src ? src : ".") + "/speech/parametric/tests/mlsa_reference.py " +
                                                          input));
        double signal = 0, noise = 0, peak = 0;
        size_t n = 0;
        for (double r; ref >> r && n < pcm.size(); ++n) {
            signal += r * r;
            noise += (r - pcm[n]) * (r - pcm[n]);
            peak = std::max(peak, std::abs(r));
        }
        ASSERT_EQ(n, pcm.size()) << "the reference gave fewer samples";
        EXPECT_GT(peak, 1000.0) << "the vowel should be clearly audible";
        EXPECT_LT(peak, 32767.0);
        const double snr = 10 * std::log10(signal / std::max(noise, 1e-9));
        EXPECT_GE(snr, 30.0) << "peak " << peak;
    }
}

// A log gain of 2 does not fit exp(gain) in Q32 in 32 bits; the loud frames follow the
// quiet ones scaled by exp(3.9), and what passes 16 bits saturates with its sign.
TEST_F(VocoderTest, LoudFramesScaleAndSaturateInsteadOfWrapping) {
    const std::vector<int16_t> quiet = Speak(-1.9, 130, false), loud = Speak(2.0, 130, false);
    const double scale = std::exp(3.9);
    int clipped = 0, followed = 0;
    for (size_t i = 800; i < quiet.size(); ++i) {
        const double want = quiet[i] * scale;
        if (std::abs(want) > 34000) {
            EXPECT_EQ(loud[i], want > 0 ? 32767 : -32768) << i;
            ++clipped;
        } else if (std::abs(want) < 30000) {
            EXPECT_NEAR(loud[i], want, std::abs(want) * 0.03 + 3 * scale) << i;
            ++followed;
        }
    }
    EXPECT_GT(clipped, 10);
    EXPECT_GT(followed, 1000);
}

// Where the processor has vector instructions narrow frames take them; the waves must be
// the portable loop's, also when loud frames drive the filter's line values past 32 bits
// and the vector loop hands such a frame back.
TEST_F(VocoderTest, VectorAndPortableFiltersGiveTheSameWave) {
    struct Case {
        const char* name;
        double log_gain, pitch;
        // the vector loop takes the positions 2 to order four at a time, then two, then one:
        // orders 22 to 25 leave it one, two, three and none over its fours
        int rate, order;
    };
    const Case cases[] = {{"vowel", -1.9, 110, TTS_RATE_16K, kOrder},
                          {"loud", 2.0, 130, TTS_RATE_16K, kOrder},
                          {"lines past 32 bits", 9.0, 45, TTS_RATE_16K, kOrder},
                          {"unvoiced", -1.0, 0, TTS_RATE_16K, kOrder},
                          {"22 kHz", -1.9, 150, TTS_RATE_22K, kOrder},
                          {"22 kHz, lines past 32 bits", 9.0, 60, TTS_RATE_22K, kOrder},
                          {"odd order", -1.9, 110, TTS_RATE_16K, kOrder + 1},
                          {"order 22", -1.9, 110, TTS_RATE_22K, kOrder - 2},
                          {"order 23", -1.9, 110, TTS_RATE_16K, kOrder - 1},
                          // the German (16 kHz) and Mexican Spanish (22 kHz) voices' order
                          {"order 18", -1.9, 110, TTS_RATE_16K, 18},
                          {"order 18, 22 kHz", -1.9, 150, TTS_RATE_22K, 18},
                          {"order 18, lines past 32 bits", 9.0, 45, TTS_RATE_16K, 18},
                          // the Korean voices' order
                          {"order 12", -1.9, 150, TTS_RATE_22K, 12},
                          {"order 12, lines past 32 bits", 9.0, 60, TTS_RATE_22K, 12},
                          {"order 2", -1.0, 110, TTS_RATE_16K, 2}};
    // Without an output gain, and with the service's kind (the soft limit bends the loud cases).
    for (int gain : {0, 3})
    for (const Case& c : cases) {
        g_nTTS_SmplRate = c.rate;
        SetVocoderOutputGain(gain);
        UseVectorFilter(false);
        const std::vector<int16_t> portable = Speak(c.log_gain, c.pitch, true, c.order);
        UseVectorFilter(true);
        const std::vector<int16_t> vector = Speak(c.log_gain, c.pitch, true, c.order);
        SetVocoderOutputGain(0);
        int moving = 0;
        for (int16_t s : portable) moving += std::abs(s) > 100;
        EXPECT_GT(moving, 100) << c.name << ", gain " << gain;
        EXPECT_EQ(vector, portable) << c.name << ", gain " << gain;
    }
}

// The postfilter's frequency warp runs four passes at a time in vector lanes; its cepstra,
// warped cepstra and impulse responses equal the portable passes' at orders that leave
// passes over for the scalar code, where warped values pass 32 bits and saturate, and
// where only the sharpened cepstrum's response needs the wide products.
TEST_F(VocoderTest, VectorAndPortablePostfiltersGiveTheSameCepstra) {
    struct Case {
        const char* name;
        int m;
        int64_t scale;  // random coefficients within it from c[0] to c[upto], or a vowel's when 0
        int upto;
    };
    const Case cases[] = {{"vowel", 24, 0, 0},
                          {"vowel, order 26", 26, 0, 0},
                          {"vowel, order 18", 18, 0, 0},
                          {"vowel, order 12", 12, 0, 0},
                          {"order 5: one group", 5, 0, 0},
                          {"order 4: scalar", 4, 0, 0},
                          {"random", 35, 1 << 24, 35},
                          {"saturating", 24, INT64_C(1) << 31, 24},
                          {"saturating after two groups", 24, INT64_C(1) << 31, 12},
                          {"one response's weights past 2^31", 12, 1 << 29, 12}};
    std::srand(5);
    for (const Case& c : cases) {
        std::vector<int32_t> mcep = VowelMcep(c.m, -1.0, 0.3);
        for (int j = 0; c.scale && j <= c.upto; ++j)
            mcep[j] = static_cast<int32_t>((static_cast<int64_t>(std::rand()) * 2 - RAND_MAX) % c.scale);
        std::vector<int32_t> out[2], buffers[2];
        for (int vector = 0; vector < 2; ++vector) {
            UseVectorFilter(vector == 1);
            ASSERT_EQ(HTS_Vocoder_initialize(&v, c.m, 0, 1, 16000, 80, 0), 1);
            out[vector] = mcep;
            HTS_Vocoder_postfilter_mcp(&v, out[vector].data(), c.m);
            buffers[vector].assign(v.pf_buf, v.pf_buf + c.m + 1 + 4 * 42);
        }
        UseVectorFilter(true);
        EXPECT_NE(out[0], mcep) << c.name;
        EXPECT_EQ(out[1], out[0]) << c.name;
        EXPECT_EQ(buffers[1], buffers[0]) << c.name;
        if (c.scale > INT32_MAX && c.upto == c.m) {  // the other leaves 32 bits only inside a group
            bool saturated = false;
            for (int j = c.m + 1; j < c.m + 1 + 2 * 42; ++j)
                saturated = saturated || buffers[0][j] == INT32_MAX || buffers[0][j] == INT32_MIN;
            EXPECT_TRUE(saturated) << "the warp should saturate";
        }
    }
}

TEST_F(VocoderTest, SilentExcitationDecaysToSilence) {
    std::vector<int32_t> exc;
    std::vector<int16_t> out;
    for (int f = 0; f < 10; ++f) Frame(f, Vowel(f), 130, &exc, &out);
    int loud = 0;
    for (int16_t s : out) loud += std::abs(s) > 100;
    EXPECT_GT(loud, 0);
    std::vector<int32_t> zeros(80, 0);
    for (int f = 10; f < 40; ++f) {
        std::vector<int32_t> c = Vowel(f);
        HTS_Vocoder_synthesize_WIN32(&v, kOrder, c.data(), 27525, 26214, out.data(), zeros.data(), f);
    }
    for (int16_t s : out) EXPECT_EQ(s, 0);
}

}  // namespace
