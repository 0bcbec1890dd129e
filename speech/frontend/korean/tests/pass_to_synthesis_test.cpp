// The Korean pass to synthesis over whole sentences from the build tree's dictionary:
// the word records with parametric phone ids, and the per-phone arrays with their
// letters, strengths, cut and play-sync word indices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "korean_dictionary.h"
#include "korean_test_support.h"
#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"
#include "speech/mvtp_bridge.h"

using kortest::EucKr;

namespace {

class KoreanPass : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kortest::LoadDictionary(); }
    static void TearDownTestSuite() { kortest::UnloadDictionary(); }

    // Runs the sentence through the Korean steps of the analysis; the phone letters laid
    // out for synthesis.
    std::string Letters(const std::string& utf8) {
        stTTSVar* v = gTI_pVariable;
        std::string euc = EucKr(utf8);
        std::memset(g_szSentence, 0, sizeof g_szSentence);
        std::memcpy(g_szSentence, euc.data(), std::min(euc.size(), sizeof g_szSentence - 1));
        EXPECT_GT(SentenceToKorean_New(v), 0);
        EXPECT_EQ(GetPosTagging(v->acKorText, v), 1);
        EXPECT_EQ(GetIPInfo(v), 1);
        EXPECT_EQ(GetCartInfo(v), 1);
        EXPECT_EQ(Kor_AdjustPhonemeForHTS(), 1);
        EXPECT_EQ(PassToSynthesis_Kor(v), 1);
        return std::string(reinterpret_cast<const char*>(alphabet_ID), static_cast<size_t>(g_nPhones));
    }
};

TEST_F(KoreanPass, LettersFollowTheSoundRules) {
    EXPECT_NE(Letters("신라.").find("Ll"), std::string::npos);
    EXPECT_EQ(Letters("좋다.").find('h'), std::string::npos);
    EXPECT_NE(Letters("전화.").find("nC"), std::string::npos);
    std::string first = Letters("의사.");
    EXPECT_EQ(first.substr(0, 3), "##I");
}

TEST_F(KoreanPass, ArraysHoldPausesStrengthsAndWordIndices) {
    std::string letters = Letters("친구가 학교에서 책을 읽는다.");
    ASSERT_GE(letters.size(), 6u);
    EXPECT_EQ(letters.substr(0, 2), "##");
    EXPECT_EQ(st_Bnd[0], 3);
    // The sentence ends on a break: two pauses with its strength.
    EXPECT_EQ(letters.substr(letters.size() - 2), "##");
    EXPECT_EQ(st_Bnd[g_nPhones - 1], 3);
    EXPECT_EQ(alphabet_ID[g_nPhones], 0);
    // Play positions step once per eojeol.
    int start = WordIndex_of_phone[0];
    EXPECT_EQ(WordIndex_of_phone[2], start);
    int steps = 0;
    for (int k = 3; k < g_nPhones; ++k) steps += WordIndex_of_phone[k] != WordIndex_of_phone[k - 1];
    EXPECT_EQ(steps, 4);

    // The word records carry parametric phone ids within the table and phone types.
    const stTTSVar* v = gTI_pVariable;
    for (int i = 0; i < v->nWordCnt; ++i) {
        const stTTSWord& w = v->astWord[i];
        ASSERT_GT(w.nPhoneCount, 0) << i;
        for (int p = 0; p < w.nPhoneCount; ++p) {
            EXPECT_GE(w.acPhone[p], 1) << i << " " << p;
            EXPECT_LE(w.acPhone[p], 48) << i << " " << p;
            EXPECT_GE(w.acPhoneType[p], 1);
            EXPECT_LE(w.acPhoneType[p], 3);
        }
    }
    EXPECT_EQ(v->astWord[v->nWordCnt - 1].cBreak, 'Z');
}

TEST_F(KoreanPass, LongSentencesAreCutAt197) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "작전 ";  // six phones an eojeol
    Letters(text);
    EXPECT_EQ(g_nPhones, 197);
    EXPECT_EQ(alphabet_ID[197], 0);
}

TEST_F(KoreanPass, EmoticonPatternsAreMarked) {
    uint8_t phones[32] = {};
    std::memcpy(phones, "##tOWri#", 8);
    ProcessRealEmo(phones);
    EXPECT_EQ(real_emoticon[1], 0);
    for (int k = 2; k < 8; ++k) EXPECT_EQ(real_emoticon[k], 2) << k;  // "tOWri#" is pattern 2
}

}  // namespace
