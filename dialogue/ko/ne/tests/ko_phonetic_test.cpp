// The phonetic name score on phoneme strings and on CP949 names, and the readers of
// digits spoken as number syllables.
#include "ko_fixture.h"

#include <dialogue/ko_ne.h>
#include <dialogue/ko_ne_search.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(KoPhonemeScore, AlignedPhonemeStrings) {
    const struct {
        const char* a;
        const char* b;
        int score;
    } cases[] = {
        {"hoQgildoQ", "hoQgildoQ", 100},
        {"gildoQ", "hoQgildoQ", 60},    // three leading insertions, no refund
        {"hoQgildoQ", "gildoQ", 10},    // rejected early at row 5
        {"hoQgildoQ", "hoQgil", 94},    // three deletions with a refund of 25
        {"kimcvlsu", "gimcvlsu", 92},   // one substitution of 7
        {"jvQhi", "jvQhI", 90},         // one substitution of 5 in vowel group 4
        {"", "gildoQ", 0},
        {"gildoQ", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Get_PhonemeScore(c.a, c.b), c.score) << c.a << " / " << c.b;

    // The shared alignment tables have 500 rows: a longer string scores 0, never past them.
    const std::string long_string(500, 'a');
    EXPECT_EQ(Get_PhonemeScore(long_string.c_str(), "a"), 0);
    EXPECT_EQ(Get_PhonemeScore("a", long_string.c_str()), 0);
    EXPECT_EQ(Get_PhonemeScore(long_string.substr(1).c_str(), long_string.substr(1).c_str()), 100);

    EXPECT_EQ(Get_Sub_Dist('g', 'G'), 5);
    EXPECT_EQ(Get_Sub_Dist('a', 'o'), 6);
    EXPECT_EQ(Get_Sub_Dist('i', 'a'), 7);
    EXPECT_EQ(Get_Sub_Dist('g', 'a'), 10);
    EXPECT_EQ(Get_Sub_Dist_Vowel('g', '\0'), 10);
    EXPECT_EQ(TargetDist_Contact(0, 0, 'g', 'k', 'a', 'o'), 7 + 3 + 5);
}

TEST(KoPhonemeScore, ContactNames) {
    KoStoreRoot root;  // the transcription's tables come with the store's text side
    const auto score = [](const char* a, const char* b) { return NLU_Compare_Contact_KOR(Cp(a).c_str(), Cp(b).c_str()); };
    EXPECT_EQ(score("홍길동", "홍길동"), 100);
    EXPECT_LT(score("홍길동", "김철수"), 50);
    // A title after the name is cut off before scoring.
    EXPECT_EQ(score("이영희 과장님", "이영희"), 100);
    EXPECT_EQ(score("이영희", "이영희 과장님"), 100);
    EXPECT_EQ(score("이영희과장", "이영희"), 100);
    // 60 bytes without a title: nothing to cut, no score.
    std::string long_name;
    for (int i = 0; i < 30; ++i) long_name += "가";
    EXPECT_EQ(score(long_name.c_str(), "홍길동"), 0);
    EXPECT_EQ(score("홍길동", long_name.c_str()), 0);
    // The native hands over up to 499 bytes: a long second name beside a titled first one
    // is transcribed whole (720 letters) and scores 0 rather than overrun the tables.
    std::string titled = "이영희 과장님";
    while (Cp(titled).size() < 60) titled += " 안녕";
    std::string longest;
    for (int i = 0; i < 240; ++i) longest += "각";
    EXPECT_EQ(score(titled.c_str(), longest.c_str()), 0);
    EXPECT_EQ(score(titled.c_str(), "이영희"), 100);

    char syllables[49][3];
    EXPECT_EQ(get_syll(Cp("김 a1-철").c_str(), syllables), 4);
    EXPECT_EQ(Utf8(syllables[0]), "김");
    EXPECT_STREQ(syllables[1], "a");
    EXPECT_EQ(Utf8(syllables[3]), "철");
}

TEST(KoSpokenNumbers, SyllablesAndContactNumbers) {
    const std::pair<const char*, int> syllables[] = {
        {"영", 0}, {"하나", 1}, {"일곱", 7}, {"일", 1}, {"공", 0}, {"구", 9}, {"여덟", 8}, {"가", -1},
    };
    for (const auto& [text, digit] : syllables) {
        int length = -1;
        EXPECT_EQ(ISDIGIT_SYLL_GET_LEN(Cp(text).c_str(), &length), digit) << text;
        EXPECT_EQ(length, digit < 0 ? 0 : static_cast<int>(Cp(text).size())) << text;
        EXPECT_EQ(ISDIGIT_SYLL(Cp(text).c_str()), digit) << text;
    }

    const std::pair<const char*, const char*> numbers[] = {
        {"공일공", ""}, {"공일공일이삼사", "0101234"}, {"홍길동", ""}, {"010일이삼사", "0101234"},
        {"010 1234", ""}, {"01234567890123456789", "0123456789012345"},
    };
    for (const auto& [text, digits] : numbers) {
        char out[17] = "x";
        EXPECT_EQ(Check_Contact_Number(Cp(text).c_str(), out), digits[0] ? 1 : 0) << text;
        if (digits[0]) EXPECT_STREQ(out, digits) << text;
    }
}

class KoPhoneNumber : public ::testing::Test {
protected:
    void SetUp() override {
        info_ = std::make_unique<NluInfo>();
        new_nlu_info = info_.get();
    }
    void TearDown() override { new_nlu_info = nullptr; }
    // "name:digits@start-end" of the number found, or "" when none was added.
    std::string Found(const std::string& utf8, const std::vector<std::pair<std::string, std::string>>& tokens = {}) {
        info_->pre_cand = {};
        info_->sentence = {};
        SetKoSentence(&info_->sentence, utf8, tokens);
        const int added = GetPhoneNumber(&info_->sentence);
        EXPECT_EQ(added, info_->pre_cand.count);
        if (!added) return "";
        const ENTITY_CAND& c = info_->pre_cand.cand[0];
        EXPECT_STREQ(c.txt, c.txt_out);
        return std::string(c.ne_name) + ":" + c.txt + "@" + std::to_string(c.start) + "-" + std::to_string(c.end);
    }
    std::unique_ptr<NluInfo> info_;
};

TEST_F(KoPhoneNumber, SpeedDialsAndNumbers) {
    EXPECT_EQ(Found("1번으로 전화", {{"1", "NN"}, {"번", "NBU"}, {"으로", "JCA"}, {"전화", "NC"}}), "vc_shortcut:1@0-1");
    EXPECT_EQ(Found("01번"), "vc_shortcut:1@0-2");
    EXPECT_EQ(Found("0번"), "");
    EXPECT_EQ(Found("3번지"), "");
    EXPECT_EQ(Found("3시에 전화"), "") << "one or two digits need 번";
    EXPECT_EQ(Found("전화 010 1234 5678"), "vc_number:01012345678@5-18") << "read without its spaces";
    // Number syllables that end a morpheme extend the number, to 11 digits in all.
    std::vector<std::pair<std::string, std::string>> tokens = {{"010", "NN"}};
    std::string text = "010";
    for (int i = 0; i < 9; ++i) {
        text += "일";
        tokens.push_back({"일", "NN"});
    }
    EXPECT_EQ(Found(text, tokens), "vc_number:01011111111@0-19");
    EXPECT_EQ(Found("010일이로", {{"010", "NN"}, {"일", "NN"}, {"이로", "NC"}}), "vc_number:0101@0-5");
    // A run of 16 digits is no telephone number; the scan goes on after it.
    EXPECT_EQ(Found("1234567890123456 또는 5551234"), "vc_number:5551234@22-29");
    info_->pre_cand.count = ENTITY_CAND_MAX;
    EXPECT_EQ(GetPhoneNumber(&info_->sentence), 0);
}

}  // namespace
