// The French pass to unit selection: the layout of phones and pauses, boundary
// strengths, tree targets on phones only, the cut to what unit selection takes and the
// play-sync words, over sentences laid out in the engine state and finished by the
// syllabification and phrase records.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../phrasing.h"
#include "phrasing_fixture.h"

namespace {

using frtest::Lay;
using frtest::W;

std::string Letters(int n) { return std::string(reinterpret_cast<const char*>(alphabet_ID), static_cast<size_t>(n)); }

std::vector<int> Strengths(int n) { return std::vector<int>(st_Bnd, st_Bnd + n); }

void Finish(stTTSVar* v) {
    SentenceSyllableAnalysis_French(v);
    Build_PhraseStructure(v);
}

class FrenchPass : public ::testing::Test {
protected:
    void SetUp() override { g_stPlaySyncInfo = {}; }
};

TEST_F(FrenchPass, AOneWordStatementOfTwoPhonesGivesSixEntries) {
    for (char mark : {'Z', '^'}) {
        stTTSVar* v = Lay({{"la", 0, "L A", mark}});
        Finish(v);
        EXPECT_EQ(Pass_To_Synthesis_French(), 1);
        ASSERT_EQ(g_nPhones, 6);
        EXPECT_EQ(Letters(6), "##la##");
        const int s = mark == '^' ? 4 : 3;
        EXPECT_EQ(Strengths(6), (std::vector<int>{3, 3, 0, s, s, s}));
        for (int p : {0, 1, 4, 5}) EXPECT_EQ(xpit[p] | xLdur[p] | xRdur[p], 0) << p;
        for (int p : {2, 3}) {
            EXPECT_GE(xpit[p], 46);
            EXPECT_LE(xpit[p], 81);
            EXPECT_GE(xLdur[p], 17);
            EXPECT_GE(xRdur[p], 11);
        }
    }
}

TEST_F(FrenchPass, MinorAndPlainBoundariesRunOn) {
    stTTSVar* v = Lay({{"un", 0, "UN", '_'}, {"bon", 0, "B ON", '\\'}, {"ami", 0, "A M I", '['},
                       {"oui", 0, "W I", 'Z'}});
    Finish(v);
    Pass_To_Synthesis_French();
    ASSERT_EQ(g_nPhones, 2 + 1 + 2 + 3 + 2 + 2 + 2);
    EXPECT_EQ(Letters(g_nPhones), "##UbOami##wi##");
    EXPECT_EQ(Strengths(g_nPhones), (std::vector<int>{3, 3, 2, 0, 1, 0, 0, 3, 3, 3, 0, 3, 3, 3}));
    const int16_t words[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int p = 0; p < g_nPhones; ++p) EXPECT_EQ(WordIndex_of_phone[p], words[p]) << p;
    // Pauses after the phrase break get no targets; the next phrase's phones do.
    EXPECT_EQ(xpit[8] | xpit[9], 0);
    EXPECT_NE(xpit[10], 0);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 4u);
}

TEST_F(FrenchPass, LettersOfTheMap) {
    // A code past the map gets no letter rather than a byte from beyond it.
    stTTSVar* v = Lay({{"la", 0, "L A", 'Z'}});
    v->astWord[0].acPhone[1] = 60;
    Finish(v);
    Pass_To_Synthesis_French();
    EXPECT_EQ(alphabet_ID[2], 'l');
    EXPECT_EQ(alphabet_ID[3], 0);
    EXPECT_EQ(ptbl_french[0], '#');
    EXPECT_EQ(ptbl_french[1], 'a');
    EXPECT_EQ(ptbl_french[2], 'a');
    EXPECT_EQ(ptbl_french[41], 'P');
    EXPECT_EQ(ptbl_french[42], 0);
}

// Words of the given phone counts joined by plain boundaries, the last ending the sentence.
stTTSVar* WordsOf(const std::vector<int>& counts, char last = 'Z') {
    std::vector<W> words;
    for (int count : counts) {
        std::string phones;
        for (int k = 0; k < count; ++k) phones += k % 2 ? "A " : "T ";
        words.push_back({"ta", 0, phones});
    }
    words.back().mark = last;
    stTTSVar* v = Lay(words);
    Finish(v);
    return v;
}

TEST_F(FrenchPass, CutsToWhatUnitSelectionTakes) {
    WordsOf({120, 120, 45});   // 289 entries: not cut
    Pass_To_Synthesis_French();
    EXPECT_EQ(g_nPhones, 289);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 3u);

    g_stPlaySyncInfo = {};
    WordsOf({120, 120, 46});   // 290, the final pause pair at 288 and 289
    Pass_To_Synthesis_French();
    EXPECT_EQ(g_nPhones, 289);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);   // not the word just before the pair

    g_stPlaySyncInfo = {};
    WordsOf({120, 120, 56});   // 300: the cut falls inside the last word
    Pass_To_Synthesis_French();
    EXPECT_EQ(g_nPhones, 290);
    EXPECT_EQ(alphabet_ID[289], '#');
    EXPECT_EQ(alphabet_ID[290], '#');
    EXPECT_EQ(st_Bnd[289], 3);
    EXPECT_EQ(st_Bnd[290], 3);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
}

TEST_F(FrenchPass, LongSentencesStopBeforeTheArraysEnd) {
    // Eight joined words of 120 phones end at entry 962; a ninth would run past the
    // arrays, so the sequence closes before it.
    std::fill(std::begin(WordIndex_of_phone), std::end(WordIndex_of_phone), -1);
    WordsOf(std::vector<int>(10, 120));
    Pass_To_Synthesis_French();
    EXPECT_EQ(WordIndex_of_phone[961], 7);
    EXPECT_EQ(WordIndex_of_phone[962], 8);
    EXPECT_EQ(WordIndex_of_phone[963], 8);
    for (int p = 964; p < TTS_MAX_PHONES; ++p) ASSERT_EQ(WordIndex_of_phone[p], -1) << p;
    EXPECT_EQ(xpit[962] | xpit[963], 0);
    EXPECT_NE(xpit[960], 0);
    EXPECT_EQ(g_nPhones, 290);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
}

TEST_F(FrenchPass, PlaySyncIndexesWrap) {
    g_stPlaySyncInfo.nNextEntry = 298;
    WordsOf({2, 2, 2});
    Pass_To_Synthesis_French();
    EXPECT_EQ(WordIndex_of_phone[2], 298);
    EXPECT_EQ(WordIndex_of_phone[4], 299);
    EXPECT_EQ(WordIndex_of_phone[6], 0);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 1u);
}

}  // namespace
