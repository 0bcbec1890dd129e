// The real plug-in speaking US English through the parametric path, driven by the
// text-to-speech service stand-in as a program: the lexicon comes from the front-end's
// builder and the voice is a steady placeholder written by the model writer at test time.
// Peers: soxi for the wave's format and length, aubiopitch for the pitch heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace {

class ParametricHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* peer : {"soxi", "sox", "aubiopitch"}) ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
        voices_ = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices_);
        std::filesystem::copy_file(US_LEXICON_PATH, voices_ + "us_dic.dat");
        ASSERT_EQ(testsupport::RunCommand(std::string(MODEL_WRITER) + " " + STEADY_VOICE + " " + voices_ + "us_zq2.dat"), 0);
    }
    // Speaks the text with the first US voice; the host's line.
    std::string Speak(const std::string& text, const std::string& wav, int rate = 100, int pitch = 100) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY
                                          " eng USA FEMALE1 " + std::to_string(rate) + " " + std::to_string(pitch) +
                                          " '" + text + "' " + wav);
    }
    std::string Soxi(const std::string& option, const std::string& wav) {
        return testsupport::CommandOutput("soxi " + option + " " + wav);
    }
    double MedianPitch(const std::string& wav) {
        std::istringstream lines(testsupport::CommandOutput("aubiopitch -i " + wav + " -p yinfft -u Hz"));
        std::vector<double> hz;
        for (double t, f; lines >> t >> f;)
            if (f > 0) hz.push_back(f);
        if (hz.size() < 20) return 0;
        std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
        return hz[hz.size() / 2];
    }
    double Peak(const std::string& wav) {
        std::string stat = testsupport::CommandOutput("sox " + wav + " -n stat 2>&1");
        size_t at = stat.find("Maximum amplitude:");
        return at == std::string::npos ? -1 : std::stod(stat.substr(at + 18));
    }

    testsupport::ScratchDir dir_;
    std::string voices_;
};

const char kSentences[] = "Hello world. This is a test of the speech engine.";

TEST_F(ParametricHostTest, SpeaksAtTheVoicesRateAndLevel) {
    const std::string wav = dir_.Path("out.wav");
    const std::string line = Speak(kSentences, wav);
    EXPECT_EQ(line.rfind("eng-USA: ", 0), 0u) << line;
    EXPECT_EQ(Soxi("-r", wav), "22050\n");
    EXPECT_EQ(Soxi("-c", wav), "1\n");
    EXPECT_EQ(Soxi("-b", wav), "16\n");
    const long samples = std::stol(Soxi("-s", wav));
    EXPECT_GT(samples, 22050) << "two sentences of over a second";
    EXPECT_EQ(samples % 110, 0) << "whole frames of 110 samples";
    const double peak = Peak(wav);
    EXPECT_GT(peak, 0.1) << "the voice's gain brings the engine's output up";
    EXPECT_LE(peak, 32700.0 / 32768 + 1e-6);

    // Texts of one and two spaces: 200 and 400 ms of silence and nothing else.
    struct { const char* text; const char* samples; } silences[] = {{" ", "4410\n"}, {"  ", "8820\n"}};
    for (const auto& s : silences) {
        Speak(s.text, wav);
        EXPECT_EQ(Soxi("-s", wav), s.samples) << "'" << s.text << "'";
        EXPECT_EQ(Peak(wav), 0.0) << "'" << s.text << "'";
    }
}

TEST_F(ParametricHostTest, RateAndPitchChangeTheSpeech) {
    const std::string plain = dir_.Path("plain.wav"), fast = dir_.Path("fast.wav"), high = dir_.Path("high.wav");
    Speak(kSentences, plain);
    Speak(kSentences, fast, 200);
    Speak(kSentences, high, 100, 150);
    const double ratio = std::stod(Soxi("-D", fast)) / std::stod(Soxi("-D", plain));
    EXPECT_NEAR(ratio, 256.0 / 358, 0.1 * 256 / 358);
    const double base = MedianPitch(plain);
    ASSERT_GT(base, 0);
    EXPECT_NEAR(MedianPitch(high) / base, 1.2, 0.05 * 1.2);
}

}  // namespace
