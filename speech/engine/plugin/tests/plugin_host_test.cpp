// The plug-in driven as the text-to-speech service drives it: loaded with dlopen, the
// engine object from getTtsEngine, voices installed in a system voice directory under
// DEVICE_ROOT. Streaming cases load the test build, whose decoder is scripted; the
// deliverable itself answers the language and property calls and refuses to speak.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_doubles.h"
#include "tts/TtsEngine.h"

using namespace android;

namespace {

constexpr size_t kRing = 480000;

// What the host callback saw.
struct Received {
    std::vector<size_t> sizes;
    std::vector<uint8_t> pcm;        // every pending chunk, in order
    std::vector<uint32_t> rates;
    int done = 0;
    size_t doneSize = 0;
    int haltAfter = -1;              // answer halt on this pending chunk (1-based)
    int msPerCallback = 0;
    std::function<void()> onPending;  // a host that calls the engine from its callback
    std::atomic<int> pending{0};
};
Received* s_rx = nullptr;

tts_callback_status Callback(void*& userdata, uint32_t rate, tts_audio_format format, int channels,
                             int8_t*& wav, size_t& size, tts_synth_status status) {
    Received& rx = *s_rx;
    EXPECT_EQ(userdata, &rx);
    EXPECT_EQ(format, TTS_AUDIO_FORMAT_PCM_16_BIT);
    EXPECT_EQ(channels, 1);
    rx.rates.push_back(rate);
    if (status == TTS_SYNTH_DONE) {
        ++rx.done;
        rx.doneSize = size;
        for (size_t i = 0; i < size; ++i) EXPECT_EQ(wav[i], 0);
        return TTS_CALLBACK_CONTINUE;
    }
    EXPECT_EQ(rx.done, 0) << "a chunk after done";
    // Like an audio sink that plays the buffer as it goes, the bytes are taken only at the
    // end of the time the host spends on them.
    if (rx.msPerCallback) std::this_thread::sleep_for(std::chrono::milliseconds(rx.msPerCallback));
    rx.sizes.push_back(size);
    if (rx.onPending) rx.onPending();
    rx.pcm.insert(rx.pcm.end(), reinterpret_cast<uint8_t*>(wav), reinterpret_cast<uint8_t*>(wav) + size);
    int n = ++rx.pending;
    return n == rx.haltAfter ? TTS_CALLBACK_HALT : TTS_CALLBACK_CONTINUE;
}

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/speech_plugin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        voices_ = root_ + "/system/tts/lang_zirovev/";
        std::filesystem::create_directories(voices_);
        setenv("DEVICE_ROOT", root_.c_str(), 1);
        s_rx = &rx_;
    }
    void TearDown() override {
        if (engine_) {
            engine_->shutdown();
            delete engine_;
        }
        s_rx = nullptr;
        std::filesystem::remove_all(root_);
    }

    void Load(const char* library) {
        handle_ = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        auto factory = reinterpret_cast<getTtsEngine_t>(dlsym(handle_, "getTtsEngine"));
        ASSERT_NE(factory, nullptr);
        engine_ = factory();
        ASSERT_EQ(engine_->init(Callback, nullptr), TTS_SUCCESS);
    }
    // The test build, with every voice file the engine may open.
    void LoadFake() {
        Load(FAKE_PLUGIN_LIBRARY);
        script_ = reinterpret_cast<fake::Script* (*)()>(dlsym(handle_, "FakePlugin_Script"))();
        produced_ = reinterpret_cast<uint64_t (*)()>(dlsym(handle_, "FakePlugin_Produced"));
        setTimerPeriod_ = reinterpret_cast<void (*)(int)>(dlsym(handle_, "FakePlugin_SetTimerPeriod"));
        for (const std::string& name : fake::AllDataFileNames()) Install(name);
    }
    // The real voice path: the US lexicon and the US voice our voice builder trained.
    void InstallUsVoice() {
        std::filesystem::copy_file(US_LEXICON_PATH, voices_ + "us_dic.dat");
        std::filesystem::copy_file(US_VOICE_PATH, voices_ + "us_zq2.dat");
    }
    // A player that takes each chunk at about its playing time and asks, as it does, which
    // word is being heard; each new (start, end) answer is kept.
    void AskPositionsWhilePlaying(std::vector<std::pair<int, int>>* seen) {
        auto text_position = reinterpret_cast<int (*)()>(dlsym(handle_, "nVen_TTS_GetPlayTextPosition"));
        auto sync_position = reinterpret_cast<void (*)(int16_t*)>(dlsym(handle_, "nVen_TTS_GetPlaySyncPosition"));
        ASSERT_NE(text_position, nullptr);
        ASSERT_NE(sync_position, nullptr);
        rx_.msPerCallback = 20;
        rx_.onPending = [seen, text_position, sync_position] {
            text_position();
            int16_t pos[2];
            sync_position(pos);
            const std::pair<int, int> now(pos[0], pos[1]);
            if (seen->empty() || seen->back() != now) seen->push_back(now);
        };
    }
    // The Korean data the build writes: dictionaries, emotion words, placeholder voices.
    void InstallKoreanVoices() {
        for (const auto& entry : std::filesystem::directory_iterator(KOREAN_DATA_DIR))
            if (entry.path().extension() == ".dat")
                std::filesystem::copy_file(entry.path(), voices_ + entry.path().filename().string());
    }
    void Install(const std::string& name) { std::ofstream(voices_ + name, std::ios::binary) << std::string(64, 'v'); }
    void InstallVoice(const char* model, const char* dict) {
        Install(model);
        Install(dict);
    }
    tts_result Speak(const char* text) {
        int8_t buffer[16];
        return engine_->synthesizeText(text, buffer, sizeof buffer, &rx_);
    }
    // Every pending chunk is at most 8,000 bytes and stays inside the ring.
    void ExpectChunksWithinRing() {
        size_t pos = 0;
        for (size_t size : rx_.sizes) {
            EXPECT_LE(size, 8000u);
            EXPECT_LE(pos + size, kRing) << "chunk from " << pos;
            pos = (pos + size) % kRing;
        }
    }
    void ExpectDecoderOutput() {
        ASSERT_EQ(rx_.pcm.size(), produced_());
        for (size_t k = 0; k < rx_.pcm.size(); ++k)
            ASSERT_EQ(rx_.pcm[k], fake::PatternByte(k)) << "byte " << k;
    }

    std::string root_, voices_;
    void* handle_ = nullptr;
    TtsEngine* engine_ = nullptr;
    fake::Script* script_ = nullptr;
    uint64_t (*produced_)() = nullptr;
    void (*setTimerPeriod_)(int) = nullptr;
    Received rx_;
};

TEST_F(PluginHost, InitWithoutCallbackFails) {
    Load(PLUGIN_LIBRARY);
    EXPECT_EQ(engine_->init(nullptr, nullptr), TTS_FAILURE);
    EXPECT_EQ(engine_->loadLanguage("eng", "USA", ""), TTS_FAILURE);
}

TEST_F(PluginHost, LanguageQueriesFollowTheInstalledVoices) {
    Load(PLUGIN_LIBRARY);
    InstallVoice("us_zq2.dat", "us_dic.dat");
    struct Case {
        const char *lang, *country, *variant;
        int expected;
    } cases[] = {
        {nullptr, "USA", "", TTS_LANG_NOT_SUPPORTED},
        {"xxx", "", "", TTS_LANG_NOT_SUPPORTED},
        {"eng", "", "", TTS_LANG_AVAILABLE},
        {"eng", "USA", "", TTS_LANG_COUNTRY_AVAILABLE},
        {"eng", "GBR", "", TTS_LANG_MISSING_DATA},     // uk_zq2.dat is not installed
        {"eng", "AUS", "", TTS_LANG_AVAILABLE},        // answered by the US entry
        {"eng", "USA", "MALE7", TTS_LANG_COUNTRY_AVAILABLE},
        {"eng", "USA", "FEMALE1", TTS_LANG_COUNTRY_VAR_AVAILABLE},
        {"eng", "USA", "FEMALE2", TTS_LANG_MISSING_DATA},   // its own voice, us2_zq2.dat, is not installed
        {"eng", "USA", "MALE1", TTS_LANG_MISSING_DATA},     // the US voices have no actor 5: actor 1's voice
        {"kor", "KOR", "", TTS_LANG_MISSING_DATA},
        {"fra", "", "", TTS_LANG_MISSING_DATA},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_->isLanguageAvailable(c.lang, c.country, c.variant), c.expected)
            << (c.lang ? c.lang : "null") << "-" << c.country << "-" << c.variant;
    InstallVoice("uk_zq2.dat", "uk_dic.dat");
    EXPECT_EQ(engine_->isLanguageAvailable("eng", "GBR", ""), TTS_LANG_COUNTRY_AVAILABLE);
    InstallVoice("us2_zq2.dat", "us_dic.dat");
    EXPECT_EQ(engine_->isLanguageAvailable("eng", "USA", "FEMALE2"), TTS_LANG_COUNTRY_VAR_AVAILABLE);
}

TEST_F(PluginHost, AVariantSelectsTheVoice) {
    Load(PLUGIN_LIBRARY);
    InstallVoice("kr_zq2.dat", "kr_dic.dat");
    EXPECT_EQ(engine_->isLanguageAvailable("kor", "KOR", "FEMALE3"), TTS_LANG_MISSING_DATA) << "actor 2 has a model of its own";
    Install("kr3_zq2.dat");
    EXPECT_EQ(engine_->isLanguageAvailable("kor", "KOR", "FEMALE3"), TTS_LANG_COUNTRY_VAR_AVAILABLE);
    char lang[8], country[8], variant[16];
    engine_->getLanguage(lang, country, variant);
    EXPECT_STREQ(lang, "kor");
    EXPECT_STREQ(country, "KOR");
    EXPECT_STREQ(variant, "FEMALE3");
    char value[16];
    size_t size = sizeof value;
    ASSERT_EQ(engine_->getProperty("language", value, size), TTS_SUCCESS);
    EXPECT_STREQ(value, "ko-KR");
}

TEST_F(PluginHost, SetLanguageFallsBackToAnInstalledCountry) {
    Load(PLUGIN_LIBRARY);
    InstallVoice("sp_zq1.dat", "sp_dic.dat");
    ASSERT_EQ(engine_->setLanguage("spa", "MEX", nullptr), TTS_SUCCESS);
    char value[16];
    size_t size = sizeof value;
    engine_->getProperty("language", value, size);
    EXPECT_STREQ(value, "es-ES");
    tts_audio_format format;
    uint32_t rate = 0;
    int channels = 0;
    engine_->setAudioFormat(format, rate, channels);
    EXPECT_EQ(rate, 16000u);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(engine_->setLanguage("fra", "FRA", ""), TTS_FAILURE);   // nothing French installed
    EXPECT_EQ(engine_->setLanguage("deu", "", ""), TTS_FAILURE);
    EXPECT_EQ(engine_->setLanguage(nullptr, "", ""), TTS_FAILURE);
    engine_->getProperty("language", value, size);
    EXPECT_STREQ(value, "es-ES");
}

TEST_F(PluginHost, SetLanguageKeepsAKoreanOrEnglishVoiceOnAnUnknownVariant) {
    Load(PLUGIN_LIBRARY);
    InstallVoice("us_zq2.dat", "us_dic.dat");
    InstallVoice("sp_zq1.dat", "sp_dic.dat");
    char lang[8], country[8], variant[16];
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "MALE1"), TTS_SUCCESS);
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "ROBOT"), TTS_SUCCESS);
    engine_->getLanguage(lang, country, variant);
    EXPECT_STREQ(variant, "MALE1");
    ASSERT_EQ(engine_->setLanguage("spa", "ESP", "ROBOT"), TTS_SUCCESS);
    engine_->getLanguage(lang, country, variant);
    EXPECT_STREQ(lang, "spa");
    EXPECT_STREQ(variant, "");
}

TEST_F(PluginHost, RateAndPitchAreClampedAndReadBack) {
    Load(PLUGIN_LIBRARY);
    struct Case {
        const char *property, *value, *readBack;
    } cases[] = {
        {"rate", "250", "200"}, {"rate", "100", "100"}, {"rate", "20", "60"},
        {"pitch", "10", "50"},  {"pitch", "120", "120"}, {"pitch", "999", "150"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(engine_->setProperty(c.property, c.value, 4), TTS_SUCCESS);
        char value[16];
        size_t size = sizeof value;
        ASSERT_EQ(engine_->getProperty(c.property, value, size), TTS_SUCCESS);
        EXPECT_STREQ(value, c.readBack) << c.property << " " << c.value;
    }
    EXPECT_EQ(engine_->setProperty("volume", "5", 1), TTS_SUCCESS);
    EXPECT_EQ(engine_->setProperty("speed", "5", 1), TTS_PROPERTY_UNSUPPORTED);
    EXPECT_EQ(engine_->setProperty(nullptr, "5", 1), TTS_PROPERTY_UNSUPPORTED);
    EXPECT_EQ(engine_->setProperty("rate", nullptr, 1), TTS_VALUE_INVALID);
}

TEST_F(PluginHost, GetPropertyReportsTheSizeNeeded) {
    Load(PLUGIN_LIBRARY);
    engine_->setProperty("rate", "100", 3);
    char value[16] = "untouched";
    size_t size = 2;
    EXPECT_EQ(engine_->getProperty("rate", value, size), TTS_PROPERTY_SIZE_TOO_SMALL);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(value, "untouched");
    size = sizeof value;
    EXPECT_EQ(engine_->getProperty("volume", value, size), TTS_SUCCESS);
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(engine_->getProperty("color", value, size), TTS_PROPERTY_UNSUPPORTED);
    EXPECT_EQ(engine_->getProperty(nullptr, value, size), TTS_PROPERTY_UNSUPPORTED);
    EXPECT_EQ(engine_->getProperty("rate", nullptr, size), TTS_VALUE_INVALID);
}

// Without front-ends and decoders the engine cannot start a request: the host hears
// nothing and is told so, instead of being handed silence as a spoken text.
TEST_F(PluginHost, DeliverableWithoutVoicesRefusesToSpeak) {
    Load(PLUGIN_LIBRARY);
    for (const std::string& name : fake::AllDataFileNames()) Install(name);
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    EXPECT_EQ(Speak(""), TTS_SUCCESS);
    EXPECT_TRUE(rx_.rates.empty());
    EXPECT_EQ(Speak(nullptr), TTS_FAILURE);
    EXPECT_EQ(engine_->synthesizeText("Hello.", nullptr, 0, &rx_), TTS_FAILURE);
    EXPECT_EQ(Speak("Hello."), TTS_FAILURE);
    EXPECT_TRUE(rx_.rates.empty());
}

TEST_F(PluginHost, ShortTextComesInChunksOfAtMost8000) {
    LoadFake();
    script_->sentences = {{12000, 8000}};
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    ASSERT_EQ(Speak("Hello there."), TTS_SUCCESS);
    EXPECT_EQ(rx_.sizes, (std::vector<size_t>{8000, 8000, 4000}));
    EXPECT_EQ(rx_.done, 1);
    EXPECT_EQ(rx_.doneSize, 2u);
    for (uint32_t rate : rx_.rates) EXPECT_EQ(rate, 22050u);
    ExpectDecoderOutput();
}

// More than the ring holds, read by a host that takes every chunk at once: the feed
// waits for the timer's synthesis instead of ending when it catches up, and each round
// of the ring ends with a chunk cut at the ring's end (1,056,000 bytes: two rounds).
TEST_F(PluginHost, LongTextWrapsTheRingAndArrivesWhole) {
    LoadFake();
    script_->sentences = {std::vector<int>(239, 4000), std::vector<int>(25, 4000)};
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    ASSERT_EQ(Speak("First sentence. Second sentence."), TTS_SUCCESS);
    EXPECT_EQ(produced_(), 1056000u);
    ExpectDecoderOutput();
    ExpectChunksWithinRing();
    size_t pos = 0;
    int ringEnds = 0;
    for (size_t size : rx_.sizes) {
        if (pos + size == kRing) ++ringEnds;
        pos = (pos + size) % kRing;
    }
    EXPECT_EQ(ringEnds, 2);
    EXPECT_EQ(rx_.done, 1);
}

// A host that takes its time over each chunk, as an audio sink paced at a tenth of real
// time does, against a decoder far faster than that: the ring stays full, and the bytes
// the host holds must not be written over before it has returned them.
TEST_F(PluginHost, SlowHostGetsExactlyTheDecodersBytes) {
    LoadFake();
    script_->sentences = {std::vector<int>(120, 8000)};  // two rings of PCM
    rx_.msPerCallback = 25;                               // 8,000 bytes at 16 kHz last 250 ms
    ASSERT_EQ(engine_->setLanguage("fra", "FRA", ""), TTS_SUCCESS);
    ASSERT_EQ(Speak("Une longue phrase."), TTS_SUCCESS);
    for (uint32_t rate : rx_.rates) EXPECT_EQ(rate, 16000u);
    ExpectDecoderOutput();
    EXPECT_EQ(rx_.pcm.size(), 960000u);
    EXPECT_EQ(rx_.done, 1);
}

// Hundreds of sentences read by a host that writes each chunk to a file at once: the
// ring is empty at every sentence, which is a host keeping up, not one gone away. The
// engine's timer runs fast so the sentences after the first burst take little time.
TEST_F(PluginHost, HundredsOfSentencesReachAnInstantHostWhole) {
    LoadFake();
    setTimerPeriod_(3);
    script_->sentences.assign(400, std::vector<int>{4000});
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    EXPECT_EQ(Speak("Many short sentences."), TTS_SUCCESS);
    EXPECT_EQ(produced_(), 1600000u);
    ExpectDecoderOutput();
    EXPECT_EQ(rx_.done, 1);
}

// A host that takes every chunk at once is held back by synthesis alone, not by the
// engine's timer: with a tick a minute, the host's own thread makes the steps and the
// whole text arrives before the first tick.
TEST_F(PluginHost, AnInstantHostDoesNotWaitForTheTimer) {
    LoadFake();
    setTimerPeriod_(60000);
    script_->sentences.assign(400, std::vector<int>{4000});
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Speak("Many short sentences."), TTS_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(produced_(), 1600000u);
    ExpectDecoderOutput();
    EXPECT_EQ(rx_.done, 1);
}

// A request the engine ends before the text's end (here a decoder failure) is a failure
// for the host, never "done"; a text with nothing the front-end can read is silence done.
TEST_F(PluginHost, RequestEndedEarlyIsNotReportedDone) {
    LoadFake();
    script_->sentences = {std::vector<int>(5, 8000), std::vector<int>(5, 8000), {8000}};
    script_->failDecodeOf = 1;
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    EXPECT_EQ(Speak("One. Two. Three."), TTS_FAILURE);
    EXPECT_EQ(rx_.pcm.size(), 40000u);
    EXPECT_EQ(rx_.done, 0);

    script_->failDecodeOf = -1;
    script_->failingOps = {"nVen_GetPOSTagFromTP"};
    rx_.pcm.clear();
    EXPECT_EQ(Speak("@@@"), TTS_SUCCESS);
    EXPECT_TRUE(rx_.pcm.empty());
    EXPECT_EQ(rx_.done, 1);
    EXPECT_EQ(rx_.doneSize, 2u);
}

TEST_F(PluginHost, StopFromAnotherThreadEndsTheRequest) {
    LoadFake();
    script_->sentences = {std::vector<int>(70, 10000)};
    rx_.msPerCallback = 2;
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    std::thread stopper([this] {
        while (rx_.pending < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine_->stop();
    });
    EXPECT_EQ(Speak("A long text."), TTS_SUCCESS);
    stopper.join();
    EXPECT_EQ(rx_.done, 0);
    EXPECT_LT(rx_.pcm.size(), 700000u);
    // The host sets up its next text while the stopped request still synthesises on the
    // engine's timer, until its guards or the next text end it.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        EXPECT_EQ(engine_->setLanguage(i % 2 ? "fra" : "eng", i % 2 ? "FRA" : "USA", ""), TTS_SUCCESS);
        EXPECT_EQ(engine_->setProperty("rate", i % 2 ? "150" : "100", 3), TTS_SUCCESS);
        EXPECT_EQ(engine_->setProperty("pitch", i % 2 ? "80" : "120", 3), TTS_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The next request is accepted once the stopped one has returned, and ends it. (The
    // script stays as it is: the stopped request's timer still reads it.)
    rx_.pcm.clear();
    rx_.msPerCallback = 0;
    EXPECT_EQ(Speak("Again."), TTS_SUCCESS);
    EXPECT_EQ(rx_.pcm.size(), 700000u);
    EXPECT_EQ(rx_.done, 1);
}

TEST_F(PluginHost, HaltFromTheCallbackEndsTheRequest) {
    LoadFake();
    script_->sentences = {std::vector<int>(10, 8000)};
    rx_.haltAfter = 3;
    ASSERT_EQ(engine_->setLanguage("eng", "USA", ""), TTS_SUCCESS);
    EXPECT_EQ(Speak("Stop me."), TTS_SUCCESS);
    EXPECT_EQ(rx_.sizes.size(), 3u);
    EXPECT_EQ(rx_.done, 0);
}

TEST_F(PluginHost, RealVoiceStreamsWhatAWholeTextGets) {
    Load(PLUGIN_LIBRARY);
    InstallUsVoice();
    rx_.msPerCallback = 20;  // a player that takes each chunk at about its playing time
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "FEMALE1"), TTS_SUCCESS);
    const char* text = "Hello world. This is a test of the speech engine.";
    EXPECT_EQ(Speak(text), TTS_SUCCESS);
    EXPECT_EQ(rx_.done, 1);
    ASSERT_GT(rx_.pcm.size(), 44100u);
    for (uint32_t rate : rx_.rates) EXPECT_EQ(rate, 22050u);
    ExpectChunksWithinRing();
    // The whole-text entry of the same library speaks the same samples into a file.
    auto to_file = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(handle_, "nVen_PlayTTS_To_File"));
    ASSERT_NE(to_file, nullptr);
    const std::string raw = root_ + "/whole.pcm";
    ASSERT_EQ(to_file(text, raw.c_str()), 1);
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(whole.size(), rx_.pcm.size());
    // Its first 44 bytes are the wave header the engine writes over the buffer's start.
    ASSERT_GT(whole.size(), 44u);
    EXPECT_EQ(std::string(whole.begin(), whole.begin() + 4), "RIFF");
    // The excitation noise runs on from one request to the next, so the samples are not
    // bit-equal: the same frames are silent and the rest are spoken in both. A closure
    // can be quiet enough to round to zeros in one request and not in the other; a frame
    // silent in one and audible in the other is what must not happen.
    auto sample = [](const std::vector<uint8_t>& b, size_t k) { return int16_t(b[2 * k] | b[2 * k + 1] << 8); };
    constexpr int kAudible = 64;  // -54 dB of full scale
    size_t silent_mismatch = 0;
    for (size_t f = 1; (f + 1) * 110 <= whole.size() / 2; ++f) {
        int peak[2] = {0, 0};
        for (size_t k = f * 110; k < (f + 1) * 110; ++k) {
            peak[0] = std::max(peak[0], std::abs(int(sample(whole, k))));
            peak[1] = std::max(peak[1], std::abs(int(sample(rx_.pcm, k))));
        }
        silent_mismatch += (peak[0] == 0 && peak[1] > kAudible) || (peak[1] == 0 && peak[0] > kAudible);
    }
    EXPECT_EQ(silent_mismatch, 0u);
}

TEST_F(PluginHost, RealVoiceStopsMidRequest) {
    Load(PLUGIN_LIBRARY);
    InstallUsVoice();
    rx_.msPerCallback = 20;
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "FEMALE1"), TTS_SUCCESS);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "This sentence is one of many in a long text. ";
    std::thread stopper([this] {
        while (rx_.pending < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine_->stop();
    });
    EXPECT_EQ(Speak(text.c_str()), TTS_SUCCESS);
    stopper.join();
    EXPECT_EQ(rx_.done, 0) << "a stopped request is not reported done";
    const size_t stopped = rx_.pcm.size();
    // The next request speaks whole.
    rx_.pcm.clear();
    rx_.msPerCallback = 0;
    EXPECT_EQ(Speak("Hello world."), TTS_SUCCESS);
    EXPECT_EQ(rx_.done, 1);
    EXPECT_GT(rx_.pcm.size(), 0u);
    EXPECT_LT(stopped, 30u * 44100) << "the long text was cut short";
}

// A player at real-time pace over many short sentences, as a dialogue reads them: it
// takes each chunk once its device buffer (100 ms) has room, and the next chunk must be
// there before the device has played everything it was given.
TEST_F(PluginHost, ShortSentencesNeverStallARealTimePlayer) {
    using Clock = std::chrono::steady_clock;
    Load(PLUGIN_LIBRARY);
    InstallUsVoice();
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "FEMALE1"), TTS_SUCCESS);
    // At twice the normal rate each sentence is short work for the engine's steps, and
    // the text runs past what the first burst fills before the timer takes over.
    ASSERT_EQ(engine_->setProperty("rate", "200", 3), TTS_SUCCESS);
    std::string text;
    for (int i = 0; i < 120; ++i) text += "Hi. ";
    Clock::time_point start;
    double queued = 0;  // seconds of audio handed to the device
    int stalls = 0;
    rx_.onPending = [&] {
        const auto now = Clock::now();
        if (rx_.sizes.size() == 1)
            start = now;
        else if (std::chrono::duration<double>(now - start).count() > queued + 0.05)
            ++stalls;
        queued += rx_.sizes.back() / (2.0 * 22050);
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, queued - 0.1))));
    };
    ASSERT_EQ(Speak(text.c_str()), TTS_SUCCESS);
    EXPECT_EQ(rx_.done, 1);
    EXPECT_GT(queued, 120 * 0.1) << "every sentence was spoken";
    EXPECT_EQ(stalls, 0) << "the player ran dry " << stalls << " times over " << queued << " s";
}

// A player asking, as it plays each chunk, which word is being heard: the answers walk
// through the text word by word, in order, and name whole words.
TEST_F(PluginHost, PlayPositionsStepWordByWord) {
    Load(PLUGIN_LIBRARY);
    InstallUsVoice();
    std::vector<std::pair<int, int>> seen;
    ASSERT_NO_FATAL_FAILURE(AskPositionsWhilePlaying(&seen));
    ASSERT_EQ(engine_->setLanguage("eng", "USA", "FEMALE1"), TTS_SUCCESS);
    const std::string text = "Seven hundred children were reading quietly in the library yesterday.";
    ASSERT_EQ(Speak(text.c_str()), TTS_SUCCESS);
    std::vector<std::string> words;
    int last = -1;
    for (auto [start, end] : seen) {
        // The end is the word's last byte (with the sentence's closing mark).
        ASSERT_GE(start, 0);
        ASSERT_LT(end, int(text.size()));
        ASSERT_LE(start, end);
        EXPECT_GT(start, last) << "positions go forward";
        last = start;
        std::string word = text.substr(start, end - start + 1);
        if (word.back() == '.') word.pop_back();
        words.push_back(word);
    }
    const std::vector<std::string> all = {"Seven", "hundred", "children", "were", "reading", "quietly",
                                          "in", "the", "library", "yesterday"};
    size_t k = 0;
    for (const std::string& w : words) {
        while (k < all.size() && all[k] != w) ++k;
        EXPECT_LT(k, all.size()) << "\"" << w << "\" is a word of the text, in order";
    }
    EXPECT_GE(words.size(), 7u) << "most words are heard as their own position";
}

// The same player over a Korean text. Each eojeol has its own play-sync entry, and a
// Korean entry names its whole sentence (in the engine's EUC-KR bytes): the positions
// step sentence by sentence, forward, and never past the text.
TEST_F(PluginHost, KoreanPlayPositionsStepThroughTheSentences) {
    Load(PLUGIN_LIBRARY);
    InstallKoreanVoices();
    std::vector<std::pair<int, int>> seen;
    ASSERT_NO_FATAL_FAILURE(AskPositionsWhilePlaying(&seen));
    ASSERT_EQ(engine_->setLanguage("kor", "KOR", ""), TTS_SUCCESS);
    ASSERT_EQ(Speak("친구가 학교에서 책을 읽는다. 나는 오늘 너무 기쁘다."), TTS_SUCCESS);
    EXPECT_EQ(rx_.done, 1);
    // 28 EUC-KR bytes for the first sentence; the second runs from the blank after it.
    const std::vector<std::pair<int, int>> sentences = {{0, 27}, {28, 50}};
    EXPECT_EQ(seen, sentences);
}

// A Spanish page at a player's pace through the text-processing bridge, with the Spanish
// test database and placeholder voice the build writes: every sentence is spoken, the
// positions walk forward through whole words, and a stop mid-page ends the request.
TEST_F(PluginHost, SpanishPageReachesARealTimePlayerWhole) {
    Load(PLUGIN_LIBRARY);
    for (const char* name : {"sp_dic.dat", "sp_zq1.dat"})
        std::filesystem::copy_file(std::string(MVTP_DATA_DIR) + "/" + name, voices_ + name);
    std::vector<std::pair<int, int>> seen;
    ASSERT_NO_FATAL_FAILURE(AskPositionsWhilePlaying(&seen));
    ASSERT_EQ(engine_->setLanguage("spa", "ESP", ""), TTS_SUCCESS);
    const std::string text =
        "La casa de mi abuela est\xc3\xa1 en un pueblo peque\xc3\xb1o cerca del mar. "
        "\xc2\xbfVamos ma\xc3\xb1" "ana al mercado? Mi hermana siempre quiere comprar fruta.";
    ASSERT_EQ(Speak(text.c_str()), TTS_SUCCESS);
    EXPECT_EQ(rx_.done, 1);
    for (uint32_t rate : rx_.rates) EXPECT_EQ(rate, 16000u);
    EXPECT_GT(rx_.pcm.size(), 3u * 32000) << "three sentences of over a second";
    ExpectChunksWithinRing();
    int last = -1;
    for (auto [start, end] : seen) {
        // The bridge's spans end after their word, as the library counts them.
        ASSERT_GE(start, 0);
        ASSERT_LE(end, int(text.size()));
        EXPECT_GT(start, last) << "positions go forward";
        last = start;
    }
    EXPECT_GE(seen.size(), 10u) << "words are heard as their own positions";
    EXPECT_GT(last, int(text.find("Mi hermana")) - 1) << "the last sentence is heard";

    std::string page;
    for (int i = 0; i < 20; ++i) page += "Cada verano viajamos en tren para pasar unas semanas con ella. ";
    rx_.pcm.clear();
    rx_.done = 0;
    rx_.pending = 0;
    rx_.onPending = nullptr;
    std::thread stopper([this] {
        while (rx_.pending < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine_->stop();
    });
    EXPECT_EQ(Speak(page.c_str()), TTS_SUCCESS);
    stopper.join();
    EXPECT_EQ(rx_.done, 0) << "a stopped request is not reported done";
}

TEST_F(PluginHost, KoreanTextReachesTheEngineConverted) {
    LoadFake();
    auto seen = reinterpret_cast<const char* (*)()>(dlsym(handle_, "FakePlugin_TextSeen"));
    ASSERT_EQ(engine_->setLanguage("kor", "KOR", ""), TTS_SUCCESS);
    ASSERT_EQ(Speak("똠방 가요."), TTS_SUCCESS);
    EXPECT_EQ(std::string(seen()), "\x8c\x63\xb9\xe6 \xb0\xa1\xbf\xe4.");
    EXPECT_EQ(rx_.done, 1);
}

}  // namespace
