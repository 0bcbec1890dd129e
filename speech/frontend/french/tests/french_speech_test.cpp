// French requests spoken to the end by the real plug-in under the text-to-speech service
// stand-in: the tagger dictionary built from hunspell-fr-classical and the placeholder
// parametric voice written by the model writer. soxi checks the wave the host wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/test_support.h"

namespace {

class FrenchSpeech : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::ProgramInstalled("soxi"));
        const std::string voices = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices);
        std::filesystem::copy_file(FR_LEXICON_PATH, voices + "fr_dic.dat");
        std::filesystem::copy_file(FR_VOICE_PATH, voices + "fr_zq1.dat");
    }
    std::string Speak(const std::string& text, const std::string& wav) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY
                                          " fra FRA '' 100 100 '" + text + "' " + wav);
    }
    std::string Soxi(const std::string& option, const std::string& wav) {
        return testsupport::CommandOutput("soxi " + option + " " + wav);
    }
    testsupport::ScratchDir dir_;
};

TEST_F(FrenchSpeech, RequestsEndWithPcm) {
    const std::string wav = dir_.Path("fr.wav");
    const std::string line = Speak("Le Dr. Martin arrive \xc3\xa0 10h30. Il parle, et nous mangeons au caf\xc3\xa9?", wav);
    EXPECT_EQ(line.rfind("fra-FRA: ", 0), 0u) << line;
    EXPECT_EQ(Soxi("-r", wav), "16000\n");
    EXPECT_EQ(Soxi("-c", wav), "1\n");
    EXPECT_EQ(Soxi("-b", wav), "16\n");
    EXPECT_GT(std::stol(Soxi("-s", wav)), 16000) << "two sentences of over a second";
}

}  // namespace
