// The real plug-in speaking each locale of its language table that has a trained voice
// beside English through the service stand-in, with an empty variant as a new user's host
// sends (and each Korean voice actor by its variant): the data and voice the build trains
// for the locale (data/locales), a sentence held out from the voice's training, and the
// first training sentences beside their recordings. Peers: soxi for the wave's format and
// length, sox for its level, aubiopitch for the pitch heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/speech_check.h"
#include "platform/test_support.h"

namespace {

struct Locale {
    const char* name;
    const char* prefix;   // file prefix of its held-out text
    const char* request;  // language, country and variant as the host passes them
    const char* model;    // the model file a request opens
    const char* rate;     // the rate the plug-in reports
};

const Locale kLocales[] = {
    {"sp", "sp", "spa ESP ''", "sp_zq1.dat", "16000"}, {"mx", "mx", "spa MEX ''", "mx_zq2.dat", "22050"},
    {"ge", "ge", "deu DEU ''", "ge_zq1.dat", "16000"}, {"it", "it", "ita ITA ''", "it_zq1.dat", "16000"},
    {"pt", "pt", "por PRT ''", "pt_zq1.dat", "16000"}, {"br", "br", "por BRA ''", "br_zq1.dat", "16000"},
    {"ru", "ru", "rus RUS ''", "ru_zq1.dat", "16000"}, {"fr", "fr", "fra FRA ''", "fr_zq1.dat", "16000"},
    {"kr", "kr", "kor KOR ''", "kr_zq2.dat", "22050"},  // no variant: the first actor
    {"kr_female1", "kr", "kor KOR FEMALE1", "kr_zq2.dat", "22050"},
    {"kr_female2", "kr", "kor KOR FEMALE2", "kr2_zq2.dat", "22050"},
    {"kr_female3", "kr", "kor KOR FEMALE3", "kr3_zq2.dat", "22050"},  // the emotional actor
    {"kr_male1", "kr", "kor KOR MALE1", "kr6_zq2.dat", "22050"},
    {"cn", "cn", "zho CHN ''", "cn_zq1.dat", "16000"}, {"hk", "hk", "zho HKG ''", "hk_zq1.dat", "16000"},
    {"jp", "jp", "jpn JPN ''", "jp_zq2.dat", "22050"},
};

std::string FirstLine(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

// aubiopitch's median pitch over the waves' frames between 50 and 500 Hz; 0 with fewer
// than 20 such frames.
double MedianPitch(const std::vector<std::string>& waves) {
    std::vector<double> hz;
    for (const std::string& wav : waves) {
        std::istringstream lines(testsupport::CommandOutput("aubiopitch -i " + wav + " -p yinfft -u Hz"));
        for (double t, f; lines >> t >> f;)
            if (f > 50 && f < 500) hz.push_back(f);
    }
    if (hz.size() < 20) return 0;
    std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
    return hz[hz.size() / 2];
}

class LocaleHostTest : public ::testing::TestWithParam<Locale> {
protected:
    void SetUp() override {
        for (const char* peer : {"soxi", "sox"}) ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
        voices_ = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices_);
    }
    void Install(const std::string& name, const std::string& dir = LOCALE_DATA_DIR) {
        std::filesystem::copy_file(dir + "/" + name, voices_ + name);
    }
    // The front-end's data beside the model: the locale's database, the French lexicon
    // or the Korean dictionaries with the first actor's model, which the plug-in's
    // installed-voice check looks for whichever actor speaks.
    void InstallData(const Locale& l) {
        const std::string prefix = l.prefix;
        if (prefix == "fr") {
            std::filesystem::copy_file(FR_LEXICON_PATH, voices_ + "fr_dic.dat");
        } else if (prefix == "kr") {
            for (const char* name : {"kr_dic.dat", "kr_dic_eng1.dat", "kr_dic_eng2.dat", "kr_dic_emo_unit.dat"})
                Install(name, KOREAN_DATA_DIR);
            if (std::string(l.model) != "kr_zq2.dat") Install("kr_zq2.dat");
        } else {
            Install(prefix + "_dic.dat");
        }
    }
    std::string Speak(const Locale& l, const std::string& text, const std::string& wav) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY " " +
                                          l.request + " 100 100 " + testsupport::ShellQuoted(text) + " " + wav);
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
// length (Korean letters are syllables, so it gets more time a byte), at a speaking level.
TEST_P(LocaleHostTest, SpeaksAHeldOutSentenceWithAnEmptyVariant) {
    const Locale& l = GetParam();
    InstallData(l);
    Install(l.model);
    const std::string text = FirstLine(std::string(LOCALE_DATA_DIR) + "/" + l.prefix + "_held_out.txt");
    ASSERT_FALSE(text.empty());
    const std::string wav = dir_.Path("out.wav");
    const std::string line = Speak(l, text, wav);
    ASSERT_NE(line.find(std::string(" samples at ") + l.rate + " Hz"), std::string::npos) << line;
    EXPECT_EQ(testsupport::CommandOutput("soxi -r " + wav), std::string(l.rate) + "\n");
    // Between 25 and 150 ms a letter: the text read, not cut short nor drawn out.
    const double seconds = Seconds(wav), letters = static_cast<double>(text.size());
    const double most = std::string(l.prefix) == "kr" ? 0.3 : 0.15;
    EXPECT_GT(seconds, 0.025 * letters) << text;
    EXPECT_LT(seconds, most * letters) << text;
    const double rms = Rms(wav);
    EXPECT_GT(rms, 0.01) << "speech, not silence";
    EXPECT_LT(rms, 0.5) << "speech, not a saturated buzz";
}

// The voice speaks at the pitch of the recordings it learnt from: the first sentences of
// its training text, spoken through the plug-in and as recorded, measured alike.
TEST_P(LocaleHostTest, SpeaksAtItsRecordingsPitch) {
    const Locale& l = GetParam();
    ASSERT_TRUE(testsupport::ProgramInstalled("aubiopitch"));
    InstallData(l);
    Install(l.model);
    const std::string model = l.model;
    const std::string work = std::string(LOCALE_DATA_DIR) + "/work/" + model.substr(0, model.size() - 4) + "/";
    std::ifstream labels(work + "labels.txt");
    std::vector<std::string> ours, theirs;
    for (std::string line; ours.size() < 3 && std::getline(labels, line);) {
        std::istringstream fields(line);
        std::string word, text;
        int n = -1;
        if (!(fields >> word >> n) || word != "sentence") continue;
        std::getline(fields >> std::ws, text);
        char stem[16];
        std::snprintf(stem, sizeof stem, "%04d.wav", n);
        theirs.push_back(work + "recordings/" + stem);
        ours.push_back(dir_.Path(stem));
        Speak(l, text, ours.back());
    }
    ASSERT_EQ(ours.size(), 3u) << work;
    const double spoken = MedianPitch(ours), recorded = MedianPitch(theirs);
    ASSERT_GT(recorded, 0);
    EXPECT_NEAR(spoken / recorded, 1.0, 0.1) << spoken << " Hz spoken, " << recorded << " Hz recorded";
}

// Each Korean voice actor speaks with a voice of its own: the man lowest, the second
// woman highest, as their recordings were made.
TEST(KoreanActors, SpeakAtTheirOwnPitch) {
    ASSERT_TRUE(testsupport::ProgramInstalled("aubiopitch"));
    testsupport::ScratchDir dir;
    const std::string voices = dir.Path("system/tts/lang_zirovev/");
    std::filesystem::create_directories(voices);
    for (const char* name : {"kr_dic.dat", "kr_dic_eng1.dat", "kr_dic_eng2.dat", "kr_dic_emo_unit.dat"})
        std::filesystem::copy_file(std::string(KOREAN_DATA_DIR) + "/" + name, voices + name);
    for (const char* name : {"kr_zq2.dat", "kr2_zq2.dat", "kr3_zq2.dat", "kr6_zq2.dat"})
        std::filesystem::copy_file(std::string(LOCALE_DATA_DIR) + "/" + name, voices + name);
    const std::string text = FirstLine(std::string(LOCALE_DATA_DIR) + "/kr_held_out.txt") + " " +
                             FirstLine(std::string(LOCALE_DATA_DIR) + "/kr_text.txt");
    std::vector<double> pitch;
    for (const char* variant : {"MALE1", "FEMALE1", "FEMALE2"}) {
        const std::string wav = dir.Path(std::string(variant) + ".wav");
        testsupport::CommandOutput("DEVICE_ROOT=" + dir.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY " kor KOR " +
                                   variant + " 100 100 " + testsupport::ShellQuoted(text) + " " + wav);
        pitch.push_back(MedianPitch({wav}));
        EXPECT_GT(pitch.back(), 0) << variant;
    }
    EXPECT_LT(pitch[0] * 1.2, pitch[1]) << "the man below the first woman";
    EXPECT_LT(pitch[1], pitch[2]) << "the second woman above the first";
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleHostTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<Locale>& info) { return std::string(info.param.name); });

}  // namespace
