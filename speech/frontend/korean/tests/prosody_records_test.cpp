// Sentence structure and syllable prosody records, from word and eojeol records as the
// tagger and the break prediction leave them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "speech/frontend_korean.h"

using kortest::Iconv;

namespace {

std::string Johab(const std::string& utf8) { return Iconv(utf8, "UTF-8", "JOHAB"); }

class KoreanProsodyRecords : public ::testing::Test {
protected:
    void SetUp() override { std::memset(static_cast<void*>(v_), 0, sizeof *v_); }

    // Eojeols given as pronunciation and break level.
    void Sentence(const std::vector<std::pair<const char*, int>>& eojeols) {
        v_->nWordCnt = static_cast<int16_t>(eojeols.size());
        for (size_t k = 0; k < eojeols.size(); ++k) {
            std::string j = Johab(eojeols[k].first);
            stTTSWord& w = v_->astWord[k];
            std::memcpy(w.szKorPron, j.data(), j.size());
            w.nKorPronLen = static_cast<int16_t>(j.size());
            AnalSyl(j.c_str(), static_cast<int>(j.size()), w.acKorJamo);
            stKorEojeol& e = v_->astKorEojeol[k];
            e.nBreak = static_cast<int16_t>(eojeols[k].second);
            e.nMorphCnt = 2;
            std::strcpy(e.aszPos[0], "NC");
            std::strcpy(e.aszPos[1], "JCS");
        }
        ASSERT_EQ(GetCartInfo(v_), 1);
    }
    static std::vector<int> Bytes(int syllable, int from, int to) {
        std::vector<int> out;
        for (int b = from; b <= to; ++b) out.push_back(Cinfo[syllable][b]);
        return out;
    }

    stTTSVar* v_ = gTI_pVariable;
};

TEST_F(KoreanProsodyRecords, OneSyllableSentence) {
    Sentence({{"가", 3}});
    EXPECT_EQ(Sent.cPhraseCnt, 1);
    EXPECT_EQ(Sent.astPhrase[0].cEojeolCnt, 1);
    const KorSentEojeol& e = Sent.astPhrase[0].astEojeol[0];
    EXPECT_EQ(e.cSylCnt, 1);
    EXPECT_STREQ(e.szFirstPos, "NC");
    EXPECT_STREQ(e.szLastPos, "JCS");
    EXPECT_STREQ(e.astSyl[0].szType, "CV");
    EXPECT_EQ(Sent.nSylTotal, 1);
    // ㄱ, ㅏ, no final; CV; first of phrase and eojeol; one syllable; last of the phrase.
    EXPECT_EQ(Bytes(0, 0, 13), (std::vector<int>{2, 35, 65, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(0, 14, 25), (std::vector<int>{0, 2, 35, 0, 2, 35, 0, 5, 0, 0, 0, 0}));
}

TEST_F(KoreanProsodyRecords, ContextsAndTypesInsideAnEojeol) {
    Sentence({{"학꾜", 2}, {"안", 3}});
    EXPECT_EQ(Sent.cPhraseCnt, 1);
    EXPECT_EQ(Sent.nSylTotal, 3);
    // 학: CVC, right context of its final is 꾜's initial ㄲ.
    EXPECT_EQ(Bytes(0, 0, 3), (std::vector<int>{20, 35, 66, 3}));
    EXPECT_EQ(Bytes(0, 14, 25), (std::vector<int>{0, 20, 35, 2, 20, 35, 66, 5, 35, 66, 3, 0}));
    // 꾜 takes 학's final as the left context of its first phone.
    EXPECT_EQ(Bytes(1, 14, 21), (std::vector<int>{66, 3, 51, 0, 3, 51, 0, 6}));
    EXPECT_EQ(Bytes(1, 4, 13), (std::vector<int>{1, 1, 3, 2, 1, 0, 1, 1, 2, 0}));
    // 안 begins a new eojeol: vowel-initial and closed, ㅏ then ㄴ, no left context.
    EXPECT_STREQ(Sent.astPhrase[0].astEojeol[1].astSyl[0].szType, "VC");
    EXPECT_EQ(Bytes(2, 0, 3), (std::vector<int>{13, 35, 69, 2}));
    EXPECT_EQ(Bytes(2, 14, 21), (std::vector<int>{0, 35, 69, 5, 35, 69, 0, 3}));
    EXPECT_EQ(Bytes(2, 4, 5), (std::vector<int>{2, 0}));
    EXPECT_EQ(Cinfo[2][12], 0);  // last of its phrase
}

TEST_F(KoreanProsodyRecords, PhrasesCloseAtBreaksAndRecordsStayInBounds) {
    Sentence({{"가나", 3}, {"다", 2}, {"라", 4}});
    EXPECT_EQ(Sent.cPhraseCnt, 2);
    EXPECT_EQ(Sent.astPhrase[0].cEojeolCnt, 1);
    EXPECT_EQ(Sent.astPhrase[1].cEojeolCnt, 2);
    EXPECT_EQ(Cinfo[2][6], 2);   // 다 is in a phrase of two syllables
    EXPECT_EQ(Cinfo[3][4], 1);   // 라 second in it

    // Thirteen eojeols in one phrase and an eojeol of 16 syllables: the records keep 12
    // and 15.
    std::vector<std::pair<const char*, int>> many(13, {"가", 2});
    many.back().second = 3;
    Sentence(many);
    EXPECT_EQ(Sent.astPhrase[0].cEojeolCnt, 12);
    EXPECT_EQ(Sent.nSylTotal, 12);
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "가";
    Sentence({{sixteen.c_str(), 3}});
    EXPECT_EQ(Sent.astPhrase[0].astEojeol[0].cSylCnt, 15);
}

// A sentence after a longer one leaves the records byte for byte as it leaves them alone:
// nothing of the longer one's later phrases stays behind.
TEST_F(KoreanProsodyRecords, ASentenceKeepsNothingOfALongerOneBefore) {
    const std::vector<std::pair<const char*, int>> shorter = {{"가나", 3}, {"다", 2}, {"라", 4}};
    auto bytes = [] {
        const auto* p = reinterpret_cast<const unsigned char*>(&Sent);
        return std::vector<unsigned char>(p, p + sizeof Sent);
    };
    std::memset(static_cast<void*>(&Sent), 0, sizeof Sent);
    Sentence(shorter);
    const std::vector<unsigned char> alone = bytes();
    Sentence(std::vector<std::pair<const char*, int>>(TTS_MAX_WORDS, {"가나다", 3}));
    ASSERT_EQ(Sent.cPhraseCnt, TTS_MAX_WORDS);
    Sentence(shorter);
    EXPECT_TRUE(bytes() == alone);
}

// The older break features over the same records: jamo and count per word, the mark that
// ends it, its POS numbers, its break level and its place in the intonation phrase.
TEST_F(KoreanProsodyRecords, BreakFeaturesPerWord) {
    Sentence({{"친구가", 2}, {"안", 1}, {"와요", 3}, {"네", 4}});
    std::strcpy(v_->astKorEojeol[0].szText, "x");
    std::strcpy(v_->astKorEojeol[2].szText, "x,");
    std::strcpy(v_->astKorEojeol[3].szText, "x?");
    v_->astKorEojeol[3].nMorphCnt = 0;
    KorBIFeature pg;
    ASSERT_EQ(GetBIFeature(v_, &pg), 4);
    EXPECT_EQ(pg.num, 3 * (3 + 1 + 2 + 1));
    const KorBIWord* w = pg.pword.word;
    EXPECT_EQ(w[0].nSylCnt, 3);
    EXPECT_EQ(std::vector<int>(w[0].acJamo, w[0].acJamo + 10), (std::vector<int>{16, 29, 5, 2, 20, 1, 2, 3, 1, 0}));
    EXPECT_EQ(std::vector<int>(w[1].acJamo, w[1].acJamo + 3), (std::vector<int>{13, 3, 5})) << "안: silent initial";
    const int punct[] = {0, 0, 1, 3}, position[] = {KOR_BI_PHRASE_FIRST, KOR_BI_PHRASE_INSIDE, KOR_BI_PHRASE_LAST,
                                                    KOR_BI_PHRASE_ALONE};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w[k].cPunct, punct[k]) << k;
        EXPECT_EQ(w[k].cPosition, position[k]) << k;
        EXPECT_EQ(w[k].cBreak, v_->astKorEojeol[k].nBreak) << k;
    }
    EXPECT_EQ(w[0].cFirstPos, NUM_POS("NC"));
    EXPECT_EQ(w[0].cLastPos, NUM_POS("JCS"));
    EXPECT_EQ(w[3].cFirstPos, 0) << "an eojeol without morphemes";
    KorBIWord one{};
    EXPECT_EQ(GetPosInfo(v_, 3, &one), 0);
    EXPECT_EQ(GetPosInfo(v_, 0, &one), 1);
}

// Past its room the builder says so and keeps within its records.
TEST_F(KoreanProsodyRecords, BreakFeaturesKeepToTheirLimits) {
    std::vector<std::pair<const char*, int>> words(40, {"가나다라마", 2});
    Sentence(words);
    KorBIFeature pg;
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetBIFeature(v_, &pg), 40);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: num > 500  in num, 510 \n");
    EXPECT_LE(pg.num, KOR_BI_JAMO_TOTAL);
    EXPECT_EQ(pg.pword.word[33].nSylCnt, 1) << "the word that reaches the bound keeps what fits";
    EXPECT_EQ(pg.pword.word[34].nSylCnt, 0);

    v_->nWordCnt = 151;  // more words than the features hold
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetBIFeature(v_, &pg), TTS_MAX_WORDS);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERROR: ( pg->pword.num > 150 ) pg->pword.num = 151 \n", 0),
              0u);
}

TEST_F(KoreanProsodyRecords, Tables) {
    EXPECT_EQ(NUM_SYLLTYPE("CVC"), 3);
    EXPECT_EQ(NUM_SYLLTYPE("X"), 0);
    EXPECT_EQ(NUM_SYLLLOCPHR("2"), 2);
    EXPECT_EQ(NUM_PHRLOC("9"), 0);
    EXPECT_EQ(get_PHONE_TYPE(14), 1);
    EXPECT_EQ(get_PHONE_TYPE(20), 2);
    EXPECT_EQ(get_PHONE_TYPE(87), 3);
    EXPECT_EQ(get_PHONE_TYPE(73), 4);
    EXPECT_EQ(get_PHONE_TYPE(61), 5);
    EXPECT_EQ(get_PHONE_TYPE(60), 6);
    EXPECT_EQ(get_PHONE_TYPE(66), 0);
    EXPECT_EQ(GetPunctuationIndex('?'), 3);
    EXPECT_EQ(GetPunctuationIndex('x'), 5);
}

}  // namespace
