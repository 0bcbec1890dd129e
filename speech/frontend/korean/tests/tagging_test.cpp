// The tagging driver: the sentence prepared for the analyser, then tagged over the build
// tree's dictionary into eojeol and word records, as the sentence analysis reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "korean_dictionary.h"
#include "korean_test_support.h"
#include "speech/frontend_korean.h"

using kortest::EucKr;
using kortest::Iconv;

namespace {

std::string FromJohab(const std::string& johab) { return Iconv(johab, "JOHAB", "UTF-8"); }

class KoreanTagging : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kortest::LoadDictionary(); }
    static void TearDownTestSuite() { kortest::UnloadDictionary(); }

    // The prepared text of an UTF-8 sentence, back in UTF-8.
    std::string Prepared(const std::string& utf8, int* stopped = nullptr) {
        std::string euc = EucKr(utf8);
        int at = PreprocessText(euc.c_str(), state_->acKorText, state_.get());
        if (stopped) *stopped = at;
        return FromJohab(state_->acKorText);
    }
    void Tag(const std::string& utf8) {
        Prepared(utf8);
        ASSERT_EQ(GetPosTagging(state_->acKorText, state_.get()), 1);
    }
    std::unique_ptr<stTTSVar> state_ = std::make_unique<stTTSVar>();
};

TEST_F(KoreanTagging, PreparationEndsWithOneSentenceMark) {
    EXPECT_EQ(Prepared("친구가 온다"), "친구가 온다.");
    EXPECT_EQ(Prepared("친구가 온다,"), "친구가 온다.");
    EXPECT_EQ(Prepared("친구가 온다?  "), "친구가 온다?");
    EXPECT_EQ(Prepared("#"), "");
    int stopped = -1;
    Prepared("", &stopped);
    EXPECT_EQ(stopped, 0);
}

TEST_F(KoreanTagging, PreparationStopsAfter49EojeolsAndNear190Bytes) {
    std::string many;
    for (int i = 0; i < 60; ++i) many += "가 ";
    std::string out = Prepared(many);
    EXPECT_EQ(state_->nKorEojeolCnt, 49);
    size_t blanks = 0;
    for (char c : out) blanks += c == ' ';
    EXPECT_EQ(blanks, 48u);  // 49 eojeols, the last one closed by the final mark

    // One long run: the output is cut back to a blank below the cut, never inside a
    // syllable, however its trail bytes look.
    std::string words;
    for (int i = 0; i < 30; ++i) words += "학교에 ";
    out = Prepared(words);
    std::string johab = state_->acKorText;
    EXPECT_LE(johab.size(), 192u);
    EXPECT_EQ(johab.back(), '.');
    EXPECT_EQ(out.substr(out.size() - 4), "에.");  // whole eojeols only
}

TEST_F(KoreanTagging, SentencesBecomeEojeolRecords) {
    Tag("친구가 학교에서 책을 읽는다.");
    ASSERT_EQ(state_->nWordCnt, 4);
    struct Expect {
        std::vector<std::pair<const char*, const char*>> morphs;
        const char* spoken;
        int level;
    } expected[] = {
        {{{"친구", "NC"}, {"가", "JCS"}}, "친구가", 2},
        {{{"학교", "NC"}, {"에서", "JCA"}}, "학꾜에서", 2},
        {{{"책", "NC"}, {"을", "JCO"}}, "채글", 2},
        {{{"읽", "PV"}, {"는다", "EF"}, {".", "SYM_PERIOD"}}, "잉는다.", 3},
    };
    int syllables = 0;
    for (int k = 0; k < 4; ++k) {
        const stKorEojeol& e = state_->astKorEojeol[k];
        ASSERT_EQ(e.nMorphCnt, static_cast<int>(expected[k].morphs.size())) << k;
        for (int m = 0; m < e.nMorphCnt; ++m) {
            EXPECT_EQ(FromJohab(e.aszMorph[m]), expected[k].morphs[static_cast<size_t>(m)].first) << k << " " << m;
            EXPECT_STREQ(e.aszPos[m], expected[k].morphs[static_cast<size_t>(m)].second) << k << " " << m;
        }
        EXPECT_EQ(e.nBreak, expected[k].level) << k;
        // The word record holds the even-length pronunciation and its jamo.
        const stTTSWord& w = state_->astWord[k];
        std::string spoken = FromJohab(std::string(w.szKorPron, static_cast<size_t>(w.nKorPronLen)));
        std::string want = expected[k].spoken;
        if (want.back() == '.') want.pop_back();  // the odd '.' byte is cut
        EXPECT_EQ(spoken, want) << k;
        syllables += w.nKorPronLen / 2;
    }
    EXPECT_EQ(state_->nSylTotal, syllables);
    const stTTSWord& w0 = state_->astWord[0];  // 친: ㅊ ㅣ ㄴ
    EXPECT_EQ(w0.acKorJamo[0], 16);
    EXPECT_EQ(w0.acKorJamo[1], 29);
    EXPECT_EQ(w0.acKorJamo[2], 5);

    Tag("친구가 온다?");
    EXPECT_EQ(state_->astKorEojeol[state_->nWordCnt - 1].nBreak, 4);
    Tag("친구가, 온다");
    EXPECT_EQ(state_->astKorEojeol[0].nBreak, 3);
}

TEST_F(KoreanTagging, TagsMapToEngineNames) {
    struct Case {
        const char* tag;
        const char* name;
    } cases[] = {{"sy", "SYM_OTHER"}, {"su", "SYM_OTHER"}, {"ni", "NC"}, {"ef", "EF"}, {"xa", "xa"}, {"it", "I"}};
    char out[TTS_KOR_POS_NAME];
    for (const Case& c : cases) {
        EXPECT_EQ(copyPosMap(out, c.tag), 1) << c.tag;
        EXPECT_STREQ(out, c.name) << c.tag;
    }
    EXPECT_EQ(copyPosMap(out, "zz"), 0);
    EXPECT_STREQ(out, "");
    uint8_t jamo[6];
    EXPECT_EQ(AnalSyl("\x88\x61\x88\x61", 4, jamo), 6);
    EXPECT_EQ(jamo[0], 2);
    EXPECT_EQ(jamo[1], 3);
    EXPECT_EQ(jamo[2], 1);
    EXPECT_EQ(AnalSyl("", 0, jamo), 0);
}

TEST_F(KoreanTagging, AdverbSuffixCollapsesTheEojeol) {
    auto ta = std::make_unique<stKorTextAnalysis>();
    char morphs[4][KOR_MA_MORPH_TEXT] = {"gg", "hh", "ii", "jj"};
    char tags[4][4] = {"nc", "xa", "1nc", "pc"};
    char texts[2][8] = {"abcd", "ef"};
    ta->nEojeolCnt = 2;
    ta->apszEojeol[0] = texts[0];
    ta->apszEojeol[1] = texts[1];
    ta->astEojeol[0] = {2, morphs, tags, nullptr, nullptr};
    ta->astEojeol[1] = {2, morphs + 2, tags + 2, nullptr, nullptr};
    GetTagsFromTA(state_.get(), ta.get());
    const stKorEojeol& a = state_->astKorEojeol[0];
    EXPECT_EQ(a.nMorphCnt, 1);
    EXPECT_STREQ(a.aszMorph[0], "abcd");
    EXPECT_STREQ(a.aszPos[0], "A");
    const stKorEojeol& b = state_->astKorEojeol[1];
    EXPECT_EQ(b.nMorphCnt, 2);
    EXPECT_STREQ(b.aszPos[0], "NC");  // the digit before the tag is not part of it
    EXPECT_STREQ(b.aszPos[1], "JCJ");
}

}  // namespace
