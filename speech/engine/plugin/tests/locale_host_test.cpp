// The real plug-in speaking each text-processing locale of its language table through
// the service stand-in, with an empty variant as a new user's host sends: the database and
// voice the build trains for the locale (data/locales), a sentence held out from the
// voice's training. Peers: soxi for the wave's format and length, sox for its level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/speech_check.h"
#include "platform/test_support.h"

namespace {

struct Locale {
    const char* prefix;   // file prefix of its database and voice
    const char* request;  // language and country as the host passes them
    const char* model;    // the model file a request opens
    const char* rate;     // the rate the plug-in reports
};

const Locale kLocales[] = {
    {"sp", "spa ESP", "sp_zq1.dat", "16000"}, {"mx", "spa MEX", "mx_zq2.dat", "22050"},
    {"ge", "deu DEU", "ge_zq1.dat", "16000"}, {"it", "ita ITA", "it_zq1.dat", "16000"},
    {"pt", "por PRT", "pt_zq1.dat", "16000"}, {"br", "por BRA", "br_zq1.dat", "16000"},
    {"ru", "rus RUS", "ru_zq1.dat", "16000"},
};

std::string FirstLine(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

class LocaleHostTest : public ::testing::TestWithParam<Locale> {
protected:
    void SetUp() override {
        for (const char* peer : {"soxi", "sox"}) ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
        voices_ = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices_);
    }
    void Install(const std::string& name) {
        std::filesystem::copy_file(std::string(LOCALE_DATA_DIR) + "/" + name, voices_ + name);
    }
    std::string Speak(const Locale& l, const std::string& text, const std::string& wav) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY " " +
                                          l.request + " '' 100 100 " + testsupport::ShellQuoted(text) + " " + wav);
    }
    double Seconds(const std::string& wav) { return std::stod(testsupport::CommandOutput("soxi -D " + wav)); }
    double Rms(const std::string& wav) {
        const std::string stat = testsupport::CommandOutput("sox " + wav + " -n stat 2>&1");
        const size_t at = stat.find("RMS     amplitude:");
        return at == std::string::npos ? -1 : std::stod(stat.substr(at + 18));
    }

    testsupport::ScratchDir dir_;
    std::string voices_;
};

// A held-out sentence is spoken whole: at the locale's rate, for a time that fits its
// length, at a speaking level.
TEST_P(LocaleHostTest, SpeaksAHeldOutSentenceWithAnEmptyVariant) {
    const Locale& l = GetParam();
    Install(std::string(l.prefix) + "_dic.dat");
    Install(l.model);
    const std::string text = FirstLine(std::string(LOCALE_DATA_DIR) + "/" + l.prefix + "_held_out.txt");
    ASSERT_FALSE(text.empty());
    const std::string wav = dir_.Path("out.wav");
    const std::string line = Speak(l, text, wav);
    ASSERT_NE(line.find(std::string(" samples at ") + l.rate + " Hz"), std::string::npos) << line;
    EXPECT_EQ(testsupport::CommandOutput("soxi -r " + wav), std::string(l.rate) + "\n");
    // Between 25 and 150 ms a letter: the text read, not cut short nor drawn out.
    const double seconds = Seconds(wav), letters = static_cast<double>(text.size());
    EXPECT_GT(seconds, 0.025 * letters) << text;
    EXPECT_LT(seconds, 0.15 * letters) << text;
    const double rms = Rms(wav);
    EXPECT_GT(rms, 0.01) << "speech, not silence";
    EXPECT_LT(rms, 0.5) << "speech, not a saturated buzz";
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleHostTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<Locale>& info) { return std::string(info.param.prefix); });

}  // namespace
