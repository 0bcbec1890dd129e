// The real plug-in speaking US and UK English through the parametric path, driven by the
// text-to-speech service stand-in as a program: the lexicons come from the front-end's
// builders and the voices from our voice builder, trained into the build tree. Peers: soxi
// for the wave's format and length, aubiopitch for the pitch heard, pocketsphinx for the
// words understood, flite for the recogniser's score on the voice we learnt from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "platform/speech_check.h"
#include "platform/test_support.h"

namespace {

// What a request of one English voice opens and how the host asks for it.
struct Accent {
    const char* request;  // language, country and variant as the host passes them
    std::vector<std::pair<const char*, const char*>> files;  // installed name, built file
    const char* work;     // the voice builder's work folder
    const char* labels;   // label_dump's text mode and its data files
    const char* reader;   // the flite voice whose reading of the training text it learnt from
};

const Accent kUS{"eng USA FEMALE1", {{"us_dic.dat", US_LEXICON_PATH}, {"us_zq2.dat", US_VOICE_PATH}}, US_VOICE_WORK,
                 "--text " US_LEXICON_PATH, "kal16"};
// The voice a US request without a variant gets: the engine's default US actor (1).
const Accent kUSDefault{"eng USA ''", {{"us2_zq2.dat", US2_VOICE_PATH}}, US2_VOICE_WORK, "--text " US_LEXICON_PATH,
                        "rms"};
const Accent kUK{"eng GBR ''",
                 {{"uk_dic.dat", UK_LEXICON_PATH}, {"uk_lts.dat", UK_LTS_PATH}, {"uk_zq2.dat", UK_VOICE_PATH}},
                 UK_VOICE_WORK, "--text-uk " UK_LEXICON_PATH " " UK_LTS_PATH, "kal16"};

class ParametricHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* peer : {"soxi", "sox", "aubiopitch", "pocketsphinx_continuous", "flite"})
            ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
        voices_ = dir_.Path("system/tts/lang_zirovev/");
        std::filesystem::create_directories(voices_);
        for (const Accent* accent : {&kUS, &kUSDefault, &kUK})
            for (const auto& [name, built] : accent->files) std::filesystem::copy_file(built, voices_ + name);
    }
    // Speaks the text with the accent's first voice; the host's line.
    std::string Speak(const std::string& text, const std::string& wav, int rate = 100, int pitch = 100,
                      const Accent& accent = kUS) {
        return testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY " " +
                                          accent.request + " " + std::to_string(rate) + " " + std::to_string(pitch) +
                                          " " + Quoted(text) + " " + wav);
    }
    // Word errors of the accent's voice over the held-out sentences, flite's beside them.
    testsupport::HeldOutScore HeldOut(const Accent& accent) {
        EXPECT_EQ(testsupport::HeldOutSentences().size(), 20u);
        const testsupport::HeldOutScore score =
            testsupport::ScoreHeldOut(dir_.path(), "kal16", [&](const std::string& text, const std::string& wav) {
                return Speak(text, wav, 100, 100, accent).find(" samples at 22050 Hz") != std::string::npos;
            });
        std::printf("%s: word error rate: ours %.1f%%, flite kal16 %.1f%% over %zu words\n", accent.request,
                    score.OurRate(), score.ReferenceRate(), score.said);
        EXPECT_TRUE(score.spoken);
        return score;
    }
    void ExpectTrainingSentencesSpokenFromTheirLabels(const Accent& accent);
    static std::string Quoted(const std::string& text) { return testsupport::ShellQuoted(text); }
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
    // The samples of a wave's data chunk; empty when it has none.
    static std::vector<int16_t> Samples(const std::string& wav) {
        const testsupport::Bytes bytes = testsupport::ReadFile(wav);
        const std::string tag = "data";
        const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
        std::vector<int16_t> out;
        if (at == bytes.end() || bytes.end() - at < 8) return out;
        for (size_t i = static_cast<size_t>(at - bytes.begin()) + 8; i + 2 <= bytes.size(); i += 2)
            out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return out;
    }
    // The largest mean of one 110-sample frame of the wave's samples: speech swings around
    // zero, so a frame far off it is a burst of direct current.
    static double LargestFrameMean(const std::string& wav) {
        const std::vector<int16_t> x = Samples(wav);
        if (x.empty()) return -1;
        double largest = 0;
        for (size_t f = 0; f + 110 <= x.size(); f += 110) {
            long sum = 0;
            for (size_t i = f; i < f + 110; ++i) sum += x[i];
            largest = std::max(largest, std::abs(sum / 110.0));
        }
        return largest;
    }
    // The wave's mean power, or that of its 4..8 kHz band (sox's band-pass).
    double Power(const std::string& wav, bool high_band = false) {
        std::string stat = testsupport::CommandOutput("sox " + wav + " -n " + (high_band ? "sinc 4000-8000 " : "") +
                                                      "stat 2>&1");
        size_t at = stat.find("RMS     amplitude:");
        if (at == std::string::npos) return -1;
        const double rms = std::stod(stat.substr(at + 18));
        return rms * rms;
    }
    void ExpectTheRecordingsHighBand(const Accent& accent);
    // Seconds from the first to the last 10-ms frame of the wave louder than a hundredth
    // of its loudest (the first 30 ms, where the synthesis filter starts, left out).
    double SpeechSeconds(const std::string& wav) {
        const int rate = std::stoi(Soxi("-r", wav));
        const std::vector<int16_t> x = Samples(wav);
        if (x.empty() || rate < 100) return -1;
        const size_t hop = static_cast<size_t>(rate / 100);
        std::vector<double> rms;
        for (size_t f = 0; f + hop <= x.size(); f += hop) {
            double sum = 0;
            for (size_t i = f; i < f + hop; ++i) sum += static_cast<double>(x[i]) * x[i];
            rms.push_back(std::sqrt(sum / hop));
        }
        const double loudest = rms.empty() ? 0 : *std::max_element(rms.begin(), rms.end());
        int on = -1, off = -1;
        for (int f = 3; f < static_cast<int>(rms.size()); ++f)
            if (rms[f] > 0.01 * loudest) {
                if (on < 0) on = f;
                off = f;
            }
        return on < 0 ? 0 : (off - on + 1) / 100.0;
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

// Each voice opens with the first state of its leading pause, synthesised: it must be as
// quiet as the pause (it was a burst of noise, peaks of 950 to 1,700, before the silence),
// and the output keeps all 16 bits instead of steps of the voice's gain (18, 26 or 32).
TEST_F(ParametricHostTest, UtterancesStartQuietAndKeepEveryBit) {
    for (const Accent* accent : {&kUS, &kUSDefault, &kUK}) {
        const std::string wav = dir_.Path("start.wav");
        Speak("Hello there.", wav, 100, 100, *accent);
        const std::vector<int16_t> x = Samples(wav);
        ASSERT_GT(x.size(), 2205u) << accent->request;
        int lead = 0, divisor = 0;
        for (size_t i = 0; i < 441; ++i) lead = std::max(lead, std::abs(int{x[i]}));  // 20 ms
        for (int16_t v : x) divisor = std::gcd(divisor, std::abs(int{v}));
        EXPECT_LT(lead, 300) << accent->request;
        EXPECT_EQ(divisor, 1) << accent->request;
    }
}

// Whatever variant a host passes (none, one the table does not know, any of the table's
// names), a US request speaks: with the actor the name selects, or the default one.
TEST_F(ParametricHostTest, EveryVariantAHostMayPassSpeaks) {
    for (const char* variant : {"''", "NOBODY", "FEMALE1", "FEMALE2", "FEMALE3", "NULL2", "NULL3", "MALE1"}) {
        const std::string wav = dir_.Path("variant.wav");
        const std::string line = testsupport::CommandOutput("DEVICE_ROOT=" + dir_.path() + " " HOST_PROGRAM " " PLUGIN_LIBRARY
                                                            " eng USA " + variant + " 100 100 " + Quoted(kSentences) +
                                                            " " + wav);
        EXPECT_NE(line.find(" samples at 22050 Hz"), std::string::npos) << variant << ": " << line;
    }
}

// An empty text is the plug-in's success with nothing to say, and the host says so.
TEST_F(ParametricHostTest, AnEmptyTextIsNotAFailure) {
    const std::string line = Speak("", dir_.Path("empty.wav"));
    EXPECT_NE(line.find("nothing to say"), std::string::npos) << line;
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

TEST_F(ParametricHostTest, ARecogniserUnderstandsHeldOutSentences) {
    EXPECT_LE(HeldOut(kUS).OurRate(), 25.0);
}

// What a host without a variant speaks with is as clear as the named voice (the default
// actor plays the model at its own pitch, rate and level).
TEST_F(ParametricHostTest, ARecogniserUnderstandsTheDefaultUsVoice) {
    EXPECT_LE(HeldOut(kUSDefault).OurRate(), 25.0);
}

// The UK voice speaks the UK front-end's phones (its lexicon and letter-to-sound trees)
// from kal16 reading the text, its timings aligned to those phones. Trained on kal16
// speaking the phones as bare strings instead, it lost one word in five here.
TEST_F(ParametricHostTest, ARecogniserUnderstandsTheUkVoice) {
    EXPECT_LE(HeldOut(kUK).OurRate(), 16.0);
}

// The label records of each sentence of label_dump --text's output, as text lines.
std::vector<std::vector<std::string>> LabelSentences(const std::string& dump) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sentence ", 0) == 0)
            out.emplace_back();
        else if (!line.empty() && !out.empty())
            out.back().push_back(line);
    }
    return out;
}

// Each line of the training text, spoken alone through the host, is a wave of the voice's
// format without a burst of direct current, and the labels our front-end makes of it at
// run time are those the voice was trained on.
void ParametricHostTest::ExpectTrainingSentencesSpokenFromTheirLabels(const Accent& accent) {
    const std::string work = accent.work;
    const auto trained = LabelSentences(testsupport::CommandOutput("cat " + work + "/labels.txt"));
    std::ifstream corpus(work + "/corpus.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(corpus, line);)
        if (!line.empty()) lines.push_back(line);
    ASSERT_GT(lines.size(), 100u);

    size_t next = 0;  // the first trained sentence of the line
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string one = dir_.Path("line.txt");
        std::ofstream(one) << lines[i] << "\n";
        const auto labels = LabelSentences(
            testsupport::CommandOutput(std::string(LABEL_DUMP) + " " + accent.labels + " " + one));
        ASSERT_FALSE(labels.empty()) << lines[i];
        for (const auto& sentence : labels) {
            ASSERT_LT(next, trained.size()) << lines[i];
            EXPECT_EQ(sentence, trained[next]) << "line " << i + 1 << ": " << lines[i];
            ++next;
        }
    }
    EXPECT_EQ(next, trained.size());

    // Four hosts at a time: each waits out the plug-in's start delay.
    auto speak = [&](size_t i) {
        const std::string wav = dir_.Path("line" + std::to_string(i) + ".wav");
        Speak(lines[i], wav, 100, 100, accent);
        const std::string format = Soxi("-r", wav) + Soxi("-c", wav) + Soxi("-b", wav);
        const bool speech = std::stol(Soxi("-s", wav)) > 22050 / 2;
        const double burst = LargestFrameMean(wav);
        std::remove(wav.c_str());
        EXPECT_LT(burst, 4000) << "line " << i + 1 << ": " << lines[i];
        return format == "22050\n1\n16\n" && speech;
    };
    for (size_t i = 0; i < lines.size(); i += 4) {
        std::vector<std::future<bool>> runs;
        for (size_t k = i; k < lines.size() && k < i + 4; ++k) runs.push_back(std::async(std::launch::async, speak, k));
        for (size_t k = 0; k < runs.size(); ++k) EXPECT_TRUE(runs[k].get()) << "line " << i + k + 1 << ": " << lines[i + k];
    }
}

TEST_F(ParametricHostTest, EveryTrainingSentenceIsSpokenFromTheLabelsItWasTrainedOn) {
    ExpectTrainingSentencesSpokenFromTheirLabels(kUS);
}

TEST_F(ParametricHostTest, EveryUkTrainingSentenceIsSpokenFromTheLabelsItWasTrainedOn) {
    ExpectTrainingSentencesSpokenFromTheirLabels(kUK);
}

// The share of the power at 4..8 kHz (the fricatives, the bursts, the voice's upper
// formants) that the voice keeps of its own recordings, over their first sentences: the
// synthesis filter is driven by the engine's excitation, whose noise lies some 10 dB under
// its pulses, and a voice that does not allow for it speaks with a twentieth of the band.
// The postfilter's sharpening takes a little of the band by design.
void ParametricHostTest::ExpectTheRecordingsHighBand(const Accent& accent) {
    std::ifstream labels(std::string(accent.work) + "/labels.txt");
    double ours = 0, ours_high = 0, recorded = 0, recorded_high = 0;
    int spoken = 0;
    for (std::string line; spoken < 6 && std::getline(labels, line);) {
        char text[512];
        int n;
        if (std::sscanf(line.c_str(), "sentence %d %511[^\n]", &n, text) != 2) continue;
        char name[32];
        std::snprintf(name, sizeof name, "/recordings/%04d.wav", n);
        const std::string recording = std::string(accent.work) + name, wav = dir_.Path("band.wav");
        Speak(std::string(text) + ".", wav, 100, 100, accent);
        ours += Power(wav);
        ours_high += Power(wav, true);
        recorded += Power(recording);
        recorded_high += Power(recording, true);
        std::remove(wav.c_str());
        ++spoken;
    }
    ASSERT_EQ(spoken, 6);
    const double kept = (ours_high / ours) / (recorded_high / recorded);
    std::printf("%s: 4-8 kHz share %.3f%% of the recordings' %.3f%%\n", accent.request, 100 * ours_high / ours,
                100 * recorded_high / recorded);
    EXPECT_GT(kept, 0.35);
    EXPECT_LT(kept, 2.0);
}

TEST_F(ParametricHostTest, TheVoicesKeepTheirRecordingsHighBand) {
    ExpectTheRecordingsHighBand(kUS);
    ExpectTheRecordingsHighBand(kUSDefault);
    ExpectTheRecordingsHighBand(kUK);
}

// Each US actor learns its timing from a flite voice reading the training text: on short
// everyday sentences it keeps close to that reader's own pace. Trained on kal16 speaking
// our phone strings as they are (no phrasing), the voice spoke them a sixth faster.
TEST_F(ParametricHostTest, TheUsVoicesSpeakShortSentencesAtTheirReadersPace) {
    for (const Accent* accent : {&kUS, &kUSDefault}) {
        double ours = 0, flite = 0;
        for (const std::string& text : testsupport::HeldOutSentences()) {
            const std::string wav = dir_.Path("pace.wav"), reference = dir_.Path("pace_flite.wav");
            ASSERT_NE(Speak(text, wav, 100, 100, *accent).find(" samples at 22050 Hz"), std::string::npos) << text;
            ASSERT_EQ(testsupport::RunCommand("flite -voice " + std::string(accent->reader) + " -t " + Quoted(text) +
                                              " -o " + reference),
                      0);
            ours += SpeechSeconds(wav);
            flite += SpeechSeconds(reference);
            std::remove(wav.c_str());
            std::remove(reference.c_str());
        }
        std::printf("%s: speech of the held-out sentences %.2f s, flite %s %.2f s\n", accent->request, ours,
                    accent->reader, flite);
        ASSERT_GT(flite, 10.0);
        EXPECT_GT(ours / flite, 0.88) << accent->request;
        EXPECT_LT(ours / flite, 1.15) << accent->request;
    }
}

}  // namespace
