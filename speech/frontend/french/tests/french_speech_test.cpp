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

TEST_F(FrenchSpeech, LongAndDamagedTextsStillEndWithPcm) {
    // Sixty words without a mark (two sentences of the word limit, the first cut at 290
    // entries for unit selection's sake), a very long digit run and bytes that are no
    // UTF-8 at all.
    std::string many;
    for (int k = 0; k < 60; ++k) many += "anticonstitutionnellement ";
    const std::string texts[] = {many, "123456789012345678901234567890123456789012345678901234567890 ans.",
                                 "Il \xff\xfe parle \xc3 vite."};
    for (const std::string& text : texts) {
        const std::string wav = dir_.Path("long.wav");
        const std::string line = Speak(text, wav);
        EXPECT_EQ(line.rfind("fra-FRA: ", 0), 0u) << line;
        EXPECT_GT(std::stol("0" + Soxi("-s", wav)), 0) << text;
    }
}

TEST_F(FrenchSpeech, AVoiceThatGivesNoPcmLeavesAnEmptyWave) {
    // A voice whose pitch stream is never voiced: every sentence fails in synthesis, the
    // request ends without PCM and the host writes a wave of no samples.
    std::string text = "rate 0\nlengths 3 3 3\n";
    for (int k = 0; k < 2; ++k) text += "duration 98304 98304 98304 98304 98304  1 1 1 1 1\n";
    for (int stream = 0; stream < 3; ++stream)
        for (int state = 2; state <= 6; ++state)
            for (int leaf = 1; leaf <= 2; ++leaf)
                text += "pdf " + std::to_string(stream) + " " + std::to_string(state) + " unvoiced " +
                        std::to_string(768 * leaf) + " 8 16  4096 4096 4096\n";
    text += "gv 0 100 200\ngv 1 5 6\ngv 2 7 8\nstart 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nnode -1 -2 2 0 0\nmacro 0 255\n";
    const std::string description = dir_.Path("mute.txt"), voice = dir_.Path("system/tts/lang_zirovev/fr_zq1.dat");
    ASSERT_TRUE(testsupport::WriteFile(description, testsupport::Bytes(text.begin(), text.end())));
    std::filesystem::remove(voice);
    ASSERT_EQ(testsupport::RunCommand(std::string(MODEL_WRITER) + " " + description + " " + voice), 0);
    const std::string wav = dir_.Path("none.wav");
    Speak("Bonjour.", wav);
    EXPECT_EQ(Soxi("-s", wav), "0\n");
}

}  // namespace
