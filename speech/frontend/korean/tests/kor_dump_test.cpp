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
        "닭이\t닭/NC+이/JCS\t달기\t2\t_",
        "값을\t값/NC+을/JCO\t갑쓸\t2\t_",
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

// Held-out sentences (none is in the tagged corpus) whose best path the placeholder
// transitions and the small dictionary got wrong: unknown nouns swallowed their particles
// (기차가/nc, 연습을/nc), 는 after a pronoun was taken for an ending, adverbs for nouns
// (매일, 조용히, 계속), verbs for nouns (늘어난다/nc) and stems cut apart (들어갔다 as
// 듣+어+가, 선물을 as 서+ㄴ+묻+을, 채소와 as 채소오+아).
TEST_F(KorDump, HeldOutSentencesTakeTheirAnalyses) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"이 식당은 음식이 정말 맛있다.", "이/dn 식당/nc+은/pt 음식/nc+이/ps 정말/ad 맛있/vj+다/ef+./se"},
        {"기차가 역에 도착했다.", "기차/nc+가/ps 역/nc+에/pa 도착/nc+하/xv+었/ep+다/ef+./se"},
        {"나는 매일 아침 운동을 한다.", "나/np+는/pt 매일/ad 아침/nc 운동/nc+을/po 하/vb+ㄴ다/ef+./se"},
        {"지하철역이 어디에 있어요?", "지하철역/nc+이/ps 어디/np+에/pa 있/vj+어요/ef+?/se"},
        {"친구에게 선물을 주었다.", "친구/nc+에게/pa 선물/nc+을/po 주/vb+었/ep+다/ef+./se"},
        {"그는 조용히 방으로 들어갔다.", "그/np+는/pt 조용히/ad 방/nc+으로/pa 들어가/vb+았/ep+다/ef ./se"},
        {"도시의 인구가 계속 늘어난다.", "도시/nc+의/pd 인구/nc+가/ps 계속/ad 늘어나/vb+ㄴ다/ef ./se"},
        {"언니는 은행에서 일한다.", "언니/nc+는/pt 은행/nc+에서/pa 일하/vb+ㄴ다/ef+./se"},
    };
    std::string text;
    for (const auto& c : cases) text += c.first + "\n";
    std::ofstream(input_, std::ios::binary | std::ios::trunc) << kortest::EucKr(text);
    std::vector<std::string> paths;
    std::istringstream in(Run(""));
    for (std::string line; std::getline(in, line);) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.rfind("eojeol\t", 0) == 0 || line.rfind("label\t", 0) == 0) continue;
        paths.push_back(line.substr(tab + 1));
    }
    ASSERT_EQ(paths.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(paths[i], cases[i].second) << cases[i].first;
}
