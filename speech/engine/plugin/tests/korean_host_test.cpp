// The real plug-in speaking Korean through the parametric path, driven by the
// text-to-speech service stand-in as a program, over the Korean data the build writes
// (morpheme dictionary, English-reading dictionary, emotion words, placeholder voices).
// Peer: soxi for the wave's format and length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/test_support.h"

namespace {

class KoreanSpeech : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::ProgramInstalled("soxi"));
        voices_ = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices_);
        for (const auto& entry : std::filesystem::directory_iterator(KOREAN_DATA_DIR))
            if (entry.path().extension() == ".dat")
                std::filesystem::copy_file(entry.path(), voices_ + entry.path().filename().string());
    }
    std::string Speak(const std::string& variant, const std::string& text, const std::string& wav) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY
                                          " kor KOR '" + variant + "' 100 100 '" + text + "' " + wav);
    }
    std::string Soxi(const std::string& option, const std::string& wav) {
        return testsupport::CommandOutput("soxi " + option + " " + wav + " 2>&1");
    }

    testsupport::ScratchDir dir_;
    std::string voices_;
};

const char kOne[] = "친구가 학교에서 책을 읽는다.";
const char kTwo[] = "친구가 학교에서 책을 읽는다. 나는 오늘 너무 기쁘다.";

// Every Korean voice actor (0, 1, 2 and 5) ends a request in PCM of the voice's format,
// and a second sentence is spoken too, not cut.
TEST_F(KoreanSpeech, EveryVoiceActorEndsInPcmOfTheVoicesFormat) {
    for (const char* variant : {"", "FEMALE2", "FEMALE3", "MALE1"}) {
        SCOPED_TRACE(variant);
        const std::string one = dir_.Path("one.wav"), two = dir_.Path("two.wav");
        const std::string line = Speak(variant, kOne, one);
        EXPECT_EQ(line.rfind("kor-KOR: ", 0), 0u) << line;
        EXPECT_EQ(Soxi("-r", one), "22050\n");
        EXPECT_EQ(Soxi("-c", one), "1\n");
        EXPECT_EQ(Soxi("-b", one), "16\n");
        const long samples = std::stol(Soxi("-s", one));
        EXPECT_GT(samples, 22050 / 2) << "four eojeols of over half a second";
        EXPECT_EQ(samples % 110, 0) << "whole frames of 110 samples";
        Speak(variant, kTwo, two);
        EXPECT_GT(std::stol(Soxi("-s", two)), samples + 22050 / 2) << "the second sentence is spoken";
    }
}

// A missing or cut voice file is a failed request, never a success without speech.
TEST_F(KoreanSpeech, AMissingOrCutVoiceFailsTheRequest) {
    const std::string voice = voices_ + "kr3_zq2.dat", wav = dir_.Path("out.wav");
    const std::string saved = dir_.Path("kr3_zq2.saved");
    std::filesystem::rename(voice, saved);
    EXPECT_EQ(Speak("FEMALE3", kOne, wav), "kor-KOR: synthesis failed\n");
    std::filesystem::copy_file(saved, voice);
    std::filesystem::resize_file(voice, 5000);
    EXPECT_EQ(Speak("FEMALE3", kOne, wav), "kor-KOR: synthesis failed\n");
    // The other voices do not depend on it.
    EXPECT_EQ(Speak("", kOne, wav).rfind("kor-KOR: ", 0), 0u);
    EXPECT_GT(std::stol(Soxi("-s", wav)), 0);
}

}  // namespace
