// kor_dump over the build tree's dictionary: per eojeol its tags, pronunciation and
// break, the sentence's labels and, when asked, the per-phone arrays; bad invocations
// fail.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "platform/test_support.h"

namespace {

// The lines of the output that begin with kind and a tab, without it.
std::vector<std::string> Lines(const std::string& output, const std::string& kind) {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + "\t", 0) == 0) out.push_back(line.substr(kind.size() + 1));
    return out;
}

class KorDump : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = scratch_.Path("in.txt");
        std::ofstream(input_, std::ios::binary) << kortest::EucKr("닭이 값을 좋아 할 수 있다.");
    }
    std::string Run(const std::string& options) {
        return testsupport::CommandOutput(std::string(KOR_DUMP) + " -d " + KOREAN_DATA_DIR + " " + options + " " +
                                          input_);
    }
    testsupport::ScratchDir scratch_;
    std::string input_;
};

TEST_F(KorDump, PrintsTagsPronunciationsBreaksAndLabels) {
    const std::string output = Run("");
    const std::vector<std::string> expected = {
        "닭이\t닭이/NC\t달기\t2\t_",
        "값을\t값을/NC\t갑쓸\t2\t_",
        "좋아\t좋/PA+아/ECS\t조아\t2\t_",
        "할\t하/PV+ㄹ/ETM\t할\t1\t\\",
        "수\t수/NB\t쑤\t2\t_",
        "있다.\t있/AUXV+다/EF+./SYM_PERIOD\t읻따\t3\tZ",
    };
    EXPECT_EQ(Lines(output, "eojeol"), expected) << output;

    std::string names;
    for (const std::string& label : Lines(output, "label")) {
        std::istringstream fields(label);
        std::string name;
        fields >> name;
        names += (names.empty() ? "" : " ") + name;
        int value, count = 0;
        while (fields >> value) ++count;
        EXPECT_EQ(count, 54) << label;
    }
    EXPECT_EQ(names, "xx d a L g i g a P S f L j o a h a L S u i T D a xx");
    EXPECT_TRUE(Lines(output, "entry").empty());
    EXPECT_EQ(output.find("failed"), std::string::npos);
}

// A number is one word: read with blanks inside, "13개월" became the eojeols "십" and
// "삼개월", tagged and phrased apart.
TEST_F(KorDump, NumbersReadAsOneEojeol) {
    std::ofstream(input_, std::ios::binary | std::ios::trunc) << kortest::EucKr("13개월 뒤에 116명이 왔다.");
    const std::vector<std::string> eojeols = Lines(Run(""), "eojeol");
    ASSERT_EQ(eojeols.size(), 4u);
    EXPECT_EQ(eojeols[0].substr(0, eojeols[0].find('\t')), "십삼개월");
    EXPECT_EQ(eojeols[2].substr(0, eojeols[2].find('\t')), "백심뉵명이");
}

// A sentence without its final mark lists every eojeol, as the labels hold them.
TEST_F(KorDump, ASentenceWithoutItsMarkListsEveryEojeol) {
    std::ofstream(input_, std::ios::binary | std::ios::trunc) << kortest::EucKr("사과 배");
    const std::vector<std::string> eojeols = Lines(Run(""), "eojeol");
    ASSERT_EQ(eojeols.size(), 2u);
    EXPECT_EQ(eojeols[1].substr(0, eojeols[1].find('\t')), "배.");
}

TEST_F(KorDump, ArraysHoldLettersStrengthsAndWordsOfEachPhone) {
    std::string letters, strengths, words;
    const std::string output = Run("--arrays");
    EXPECT_EQ(Lines(output, "eojeol").size(), 6u);
    for (const std::string& entry : Lines(output, "entry")) {
        std::istringstream fields(entry);
        int index, strength, word;
        char letter;
        fields >> index >> letter >> strength >> word;
        letters += letter;
        strengths += std::to_string(strength);
        words += std::to_string(word);
    }
    EXPECT_EQ(letters, "##daLgigaPSfLjoahaLSuiTDa##");
    // Each eojeol's last phone carries its break level; pauses close the sentence.
    EXPECT_EQ(strengths, "33" "00002" "000002" "002" "001" "02" "0003" "33");
    // Play positions step once per eojeol, from the table's first slot.
    EXPECT_EQ(words, "00" "00000" "111111" "222" "333" "44" "5555" "66");
}

TEST_F(KorDump, BadInvocationsFail) {
    const std::string dump = KOR_DUMP;
    EXPECT_EQ(testsupport::RunCommand(dump + " " + scratch_.Path("missing.txt") + " 2>/dev/null"), 1);
    EXPECT_EQ(testsupport::RunCommand(dump + " --unknown " + input_ + " 2>/dev/null"), 2);
}

}  // namespace
