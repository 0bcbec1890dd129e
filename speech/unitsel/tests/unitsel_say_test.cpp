// unitsel_say as a program over the voices our builders make into the build tree (the
// lexicon, the parametric voice for the targets, the unit voice): the wave it writes, its
// sentence silences, and pocketsphinx's word errors on the held-out sentences beside those
// of flite's slt, the voice the units were cut from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "platform/speech_check.h"
#include "platform/test_support.h"

namespace {

class UnitselSay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* peer : {"soxi", "sox", "pocketsphinx_continuous", "flite"})
            ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
    }
    // Speaks the text into wav; the program's exit status.
    int Say(const std::string& text, const std::string& wav) {
        const std::string file = wav + ".txt";
        EXPECT_TRUE(testsupport::WriteFile(file, testsupport::Bytes(text.begin(), text.end())));
        return testsupport::RunCommand(std::string(UNITSEL_SAY " " US_LEXICON_PATH " " US_VOICE_PATH " " US_UNIT_VOICE_DIR " ") +
                                       file + " " + wav + " >/dev/null");
    }
    std::string Soxi(const std::string& option, const std::string& wav) {
        return testsupport::CommandOutput("soxi " + option + " " + wav);
    }
    // The wave's samples after its 44-byte header.
    static std::vector<int16_t> Samples(const std::string& wav) {
        const testsupport::Bytes b = testsupport::ReadFile(wav);
        std::vector<int16_t> out;
        for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
        return out;
    }
    testsupport::ScratchDir dir_;
};

TEST_F(UnitselSay, WritesTheUnitVoicesWaveWithItsSentenceSilences) {
    const std::string wav = dir_.Path("hello.wav");
    ASSERT_EQ(Say("Hello world.", wav), 0);
    EXPECT_EQ(Soxi("-r", wav), "22050\n");
    EXPECT_EQ(Soxi("-c", wav), "1\n");
    EXPECT_EQ(Soxi("-b", wav), "16\n");
    const std::vector<int16_t> x = Samples(wav);
    ASSERT_GT(x.size(), 22050u / 2) << "half a second of speech at least";
    // 50 ms of silence before the sentence and 100 ms after it; speech between.
    for (int i = 0; i < 1102; ++i) ASSERT_EQ(x[i], 0) << i;
    for (size_t i = x.size() - 2205; i < x.size(); ++i) ASSERT_EQ(x[i], 0) << i;
    int loud = 0;
    for (int16_t v : x) loud += v > 1000 || v < -1000;
    EXPECT_GT(loud, 2000);

    // A text without words is an empty wave, not a failure.
    ASSERT_EQ(Say("   ", wav), 0);
    EXPECT_EQ(Soxi("-s", wav), "0\n");
}

TEST_F(UnitselSay, ARecogniserUnderstandsHeldOutSentences) {
    struct Score {
        size_t said = 0, ours = 0, theirs = 0;
        std::string heard;
    };
    const std::vector<std::string> held_out = testsupport::HeldOutSentences();
    ASSERT_EQ(held_out.size(), 20u);
    auto score = [&](size_t i) {
        const std::string sentence = held_out[i];
        std::string text = sentence;
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const std::string wav = dir_.Path("ours" + std::to_string(i) + ".wav");
        const std::string reference = dir_.Path("slt" + std::to_string(i) + ".wav");
        Score s;
        EXPECT_EQ(Say(text + ".", wav), 0) << sentence;
        EXPECT_EQ(testsupport::RunCommand("flite -voice slt -t " + testsupport::ShellQuoted(sentence) + " -o " + reference), 0);
        const std::vector<std::string> words = testsupport::Words(sentence), heard = testsupport::HeardWords(wav);
        s.said = words.size();
        s.ours = testsupport::WordErrors(words, heard);
        s.theirs = testsupport::WordErrors(words, testsupport::HeardWords(reference));
        for (const std::string& w : heard) s.heard += (s.heard.empty() ? "" : " ") + w;
        return s;
    };
    // Four sentences at a time: the recogniser spends most of its time loading its model.
    Score total;
    const size_t n = held_out.size();
    for (size_t i = 0; i < n; i += 4) {
        std::vector<std::future<Score>> runs;
        for (size_t k = i; k < n && k < i + 4; ++k) runs.push_back(std::async(std::launch::async, score, k));
        for (size_t k = 0; k < runs.size(); ++k) {
            const Score s = runs[k].get();
            std::printf("said \"%s\", heard \"%s\"\n", held_out[i + k].c_str(), s.heard.c_str());
            total.said += s.said, total.ours += s.ours, total.theirs += s.theirs;
        }
    }
    const double rate = 100.0 * total.ours / total.said;
    std::printf("word error rate: unit selection %.1f%%, flite slt %.1f%% over %zu words\n", rate,
                100.0 * total.theirs / total.said, total.said);
    EXPECT_LE(rate, 35.0);
}

}  // namespace
