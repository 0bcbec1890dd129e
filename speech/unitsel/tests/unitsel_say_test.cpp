// unitsel_say as a program over the voices our builders make into the build tree (the
// lexicon, the parametric voice for the targets, the unit voice): the wave it writes, its
// sentence silences, and pocketsphinx's word errors on the held-out sentences beside those
// of flite's slt, the voice the units were cut from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    ASSERT_EQ(testsupport::HeldOutSentences().size(), 20u);
    const testsupport::HeldOutScore score = testsupport::ScoreHeldOut(
        dir_.path(), "slt", [&](const std::string& text, const std::string& wav) { return Say(text, wav) == 0; });
    std::printf("word error rate: unit selection %.1f%%, flite slt %.1f%% over %zu words\n", score.OurRate(),
                score.ReferenceRate(), score.said);
    EXPECT_TRUE(score.spoken);
    EXPECT_LE(score.OurRate(), 35.0);
}

}  // namespace
