// The output level of the parametric voice in each build: the gain of each language,
// voice and volume step, and the soft limit over the loud peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "output_level.h"
#include "speech/tts_state.h"

namespace {

#ifdef NVEN_SERVICE_BUILD
constexpr bool kService = true;
#else
constexpr bool kService = false;
#endif

struct GainCase {
    int rate, language, actor;
    const char* text;
    int step;
    int plugin, service;  // the multiplier in each build
};

TEST(OutputGain, FollowsLanguageVoiceAndStep) {
    const GainCase cases[] = {
        {TTS_RATE_22K, TTS_LANG_US_ENGLISH, 0, "hello", 0, 32, 18},    // (18 x 2 x 90) / 100
        {TTS_RATE_22K, TTS_LANG_US_ENGLISH, 0, "hello", 2, 36, 20},
        {TTS_RATE_16K, TTS_LANG_US_ENGLISH, 5, "hello", 0, 43, 24},
        {TTS_RATE_16K, TTS_LANG_US_ENGLISH, 3, "hello", -2, 16, 9},
        {TTS_RATE_16K, TTS_LANG_KOREAN, 0, "7", 0, 58, 29},            // 22 + 22 / 3
        {TTS_RATE_16K, TTS_LANG_KOREAN, 0, "77", 0, 44, 22},           // not a single digit
        {TTS_RATE_16K, TTS_LANG_KOREAN, 0, "8", 0, 44, 22},
        {TTS_RATE_22K, TTS_LANG_KOREAN, 2, "\xC0\xB0", 0, 10, 5},      // the reading of 6: 10 / 2
        {TTS_RATE_22K, TTS_LANG_KOREAN, 1, "\xC0\xCF", 0, 40, 20},     // the reading of 1: 15 + 5
        {TTS_RATE_22K, TTS_LANG_KOREAN, 5, "6", 0, 18, 9},
        {TTS_RATE_22K, TTS_LANG_JAPANESE, 0, "a", 0, 22, 15},          // (15 x 150) / 100
        {TTS_RATE_16K, TTS_LANG_MANDARIN, 0, "a", 0, 22, 10},
        {TTS_RATE_22K, TTS_LANG_UK_ENGLISH, 0, "a", 0, 26, 13},
        {TTS_RATE_16K, TTS_LANG_RUSSIAN, 0, "a", 1, 40, 20},
        {TTS_RATE_16K, TTS_LANG_FRENCH, 0, "a", 0, 20, 10},
        {1, TTS_LANG_RUSSIAN, 0, "a", 0, 20, 10},                      // any other rate code
        {TTS_RATE_16K, 14, 0, "a", 0, 20, 10},                         // no such language
    };
    for (const GainCase& c : cases) {
        HTS_SetVolume(c.step);
        EXPECT_EQ(nven::HtsOutputGain(c.rate, c.language, c.actor, c.text), kService ? c.service : c.plugin)
            << "rate " << c.rate << " language " << c.language << " actor " << c.actor << " step " << c.step;
    }
    const int steps[][2] = {{5, 2}, {-7, -2}, {1, 1}, {0, 0}};
    for (const auto& s : steps) {
        EXPECT_EQ(HTS_SetVolume(s[0]), 0);
        EXPECT_EQ(hts_tune_gain, s[1]) << s[0];
    }
}

TEST(OutputGain, SoftLimitBendsPeaksAtHalfSlope) {
    g_nTTS_SmplRate = TTS_RATE_22K;
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    g_nTTS_VoiceActor = 0;
    HTS_SetVolume(0);
    // The plug-in multiplies by 32 and bends at 30,000; the service by 18 at 28,000.
    struct { int16_t in, plugin, service; } cases[] = {
        {0, 0, 0},
        {937, 29984, 16866},
        {938, 30008, 16884},
        {1000, 31000, 18000},
        {1600, 32700, 28400},
        {2000, 32700, 32000},
        {32767, 32700, 32000},
        {-938, -30008, -16884},
        {-1600, -32700, -28400},
        {-2000, -32700, -32000},
        {-32768, -32700, -32000},
    };
    for (const auto& c : cases) {
        int16_t s = c.in;
        EXPECT_EQ(Adjust_HTS_Volume(&s, 1), 1);
        EXPECT_EQ(s, kService ? c.service : c.plugin) << c.in;
    }
    // Every sample value in one buffer (eight at a time where the processor has the
    // lanes) and three more after it (one at a time), against the rule, at this gain and
    // at odd ones, where a negative half rounds toward zero.
    const int knee = kService ? 28000 : 30000, limit = kService ? 32000 : 32700;
    struct Voice { int rate, language, actor; };
    for (Voice v : {Voice{TTS_RATE_22K, TTS_LANG_US_ENGLISH, 0}, Voice{TTS_RATE_16K, TTS_LANG_US_ENGLISH, 5},
                    Voice{TTS_RATE_22K, TTS_LANG_KOREAN, 1}}) {
        g_nTTS_SmplRate = v.rate;
        g_nTTS_Language = v.language;
        g_nTTS_VoiceActor = v.actor;
        const int gain = nven::HtsOutputGain(v.rate, v.language, v.actor, nullptr);
        std::vector<int16_t> all;
        for (int x = INT16_MIN; x <= INT16_MAX; ++x) all.push_back(static_cast<int16_t>(x));
        for (int16_t x : {-1000, 999, 1600}) all.push_back(x);
        std::vector<int16_t> want;
        for (int16_t x : all) {
            int32_t s = gain * x;
            if (s > knee) s = std::min((s - knee) / 2 + knee, limit);
            if (s < -knee) s = std::max((s + knee) / 2 - knee, -limit);
            want.push_back(static_cast<int16_t>(s));
        }
        Adjust_HTS_Volume(all.data(), static_cast<int>(all.size()));
        EXPECT_EQ(all, want) << "gain " << gain;
    }
}

}  // namespace
