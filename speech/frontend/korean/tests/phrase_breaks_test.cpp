// Korean phrase breaks on eojeol records laid out as the tagger leaves them: the tree,
// its corrections and adjustments, and the bound on intonation-phrase length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"

using kortest::Iconv;

namespace {

std::string Johab(const std::string& utf8) { return Iconv(utf8, "UTF-8", "JOHAB"); }

// One record to lay out. `pos` holds one tag per morpheme, so its size becomes the eojeol's
// morpheme count.
struct Eojeol {
    const char* text;  // UTF-8, also its pronunciation
    std::vector<const char*> pos;
    // The break level before GetIPInfo runs; what the tests check is the level it leaves.
    int level = 2;
};

// The records live in the global engine state, so SetUp clears them before each test. Two
// sentences within one test share that memory without clearing.
class KoreanBreaks : public ::testing::Test {
protected:
    void SetUp() override { std::memset(static_cast<void*>(v_), 0, sizeof *v_); }

    // Writes only the eojeols and tags it is given, and never aszMorph. A morpheme text found
    // there after Levels() was therefore put there by GetIPInfo.
    void Sentence(const std::vector<Eojeol>& eojeols) {
        v_->nWordCnt = static_cast<int16_t>(eojeols.size());
        for (size_t k = 0; k < eojeols.size(); ++k) {
            stKorEojeol& e = v_->astKorEojeol[k];
            std::string j = Johab(eojeols[k].text);
            std::snprintf(e.szText, sizeof e.szText, "%s", j.c_str());
            std::snprintf(e.szPron, sizeof e.szPron, "%s", j.c_str());
            e.nMorphCnt = static_cast<int16_t>(eojeols[k].pos.size());
            for (size_t m = 0; m < eojeols[k].pos.size(); ++m)
                std::snprintf(e.aszPos[m], sizeof e.aszPos[m], "%s", eojeols[k].pos[m]);
            e.nBreak = static_cast<int16_t>(eojeols[k].level);
        }
    }
    // GetIPInfo rewrites nBreak in place, so a second call without a new Sentence() would start
    // from the first call's results. The check is an EXPECT because ASSERT needs a function
    // returning void.
    std::vector<int> Levels() {
        EXPECT_EQ(GetIPInfo(v_), 1);
        std::vector<int> out;
        for (int k = 0; k < v_->nWordCnt; ++k) out.push_back(v_->astKorEojeol[k].nBreak);
        return out;
    }
    // A run of plain noun eojeols, with other records at the given places.
    std::vector<Eojeol> Nouns(int count, std::vector<std::pair<int, const char*>> others = {}) {
        std::vector<Eojeol> s(static_cast<size_t>(count), Eojeol{"가나", {"NC"}});
        for (auto [at, pos] : others) s[static_cast<size_t>(at)] = Eojeol{"가나", {pos}};
        return s;
    }

    stTTSVar* v_ = gTI_pVariable;
};

// The default 2 is raised to 3, while a level already at 4 is kept.
TEST_F(KoreanBreaks, TheLastEojeolEndsAPhrase) {
    Sentence({{"가나", {"NC"}}});
    EXPECT_EQ(Levels(), std::vector<int>{3});
    Sentence({{"가나", {"NC"}, 4}});
    EXPECT_EQ(Levels(), std::vector<int>{4});
}

TEST_F(KoreanBreaks, LongRunsBreakAtAParticle) {
    // Eojeols that begin with a particle keep their level; the search starts at the
    // fourth eojeol of the run.
    Sentence(Nouns(13, {{2, "JX"}, {5, "JX"}}));
    std::vector<int> levels = Levels();
    EXPECT_EQ(levels[5], 3);
    EXPECT_EQ(levels[2], 2);
    Sentence(Nouns(13, {{2, "JX"}, {7, "JCS"}}));
    levels = Levels();
    EXPECT_EQ(levels[7], 3);
    // Without a particle the break falls on index 11. Index 12 is 3 as the last eojeol, so two
    // neighbouring 3s can remain here.
    Sentence(Nouns(13));
    levels = Levels();
    EXPECT_EQ(levels[11], 3);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(levels[static_cast<size_t>(k)], 2) << k;
    EXPECT_EQ(levels[12], 3);
}

// The ETM ending followed by NB lowers the first level from 2 to 1; the other two follow the usual
// pattern.
TEST_F(KoreanBreaks, AdnominalEndingJoinsTheDependentNoun) {
    Sentence({{"할", {"PV", "ETM"}}, {"수", {"NB"}}, {"있다", {"PA", "EF"}}});
    EXPECT_EQ(Levels(), (std::vector<int>{1, 2, 3}));
}

TEST_F(KoreanBreaks, NeighbouringBreaksAreReducedToOne) {
    std::vector<Eojeol> s = Nouns(6);
    // Of the pair at 2 and 3 the earlier one stays, and the later falls back to 2.
    s[2].level = s[3].level = 3;
    Sentence(s);
    EXPECT_EQ(Levels(), (std::vector<int>{2, 2, 3, 2, 2, 3}));
}

TEST_F(KoreanBreaks, PauseWordsGetACommaAndFixedWordsTheirAnalysis) {
    // Five eojeols keep index 1 away from the end, so its 3 cannot come from the rule for the last
    // eojeol.
    Sentence({{"가나", {"NC"}}, {"및", {"M"}}, {"가나", {"NC"}}, {"가나", {"NC"}}, {"가나", {"NC"}}});
    std::vector<int> levels = Levels();
    EXPECT_EQ(levels[1], 3);
    const stKorEojeol& e = v_->astKorEojeol[1];
    EXPECT_EQ(e.nMorphCnt, 2);
    EXPECT_STREQ(e.aszPos[1], "SYM_COMMA");
    EXPECT_EQ(std::string(e.szText), Johab("및,"));

    Sentence({{"주요", {"PA", "ECS"}}, {"사는", {"NC"}}, {"가나", {"NC"}}});
    // Called only for its corrections to the records: the first eojeol shrinks from two morphemes
    // to one, the second grows from one to two.
    Levels();
    EXPECT_EQ(v_->astKorEojeol[0].nMorphCnt, 1);
    EXPECT_STREQ(v_->astKorEojeol[0].aszPos[0], "NC");
    EXPECT_EQ(v_->astKorEojeol[1].nMorphCnt, 2);
    EXPECT_STREQ(v_->astKorEojeol[1].aszPos[0], "PV");
    EXPECT_STREQ(v_->astKorEojeol[1].aszPos[1], "ETM");
    EXPECT_EQ(std::string(v_->astKorEojeol[1].aszMorph[0]), Johab("사"));
}

TEST_F(KoreanBreaks, TreeReadsTheNeighboursPartsOfSpeech) {
    auto tree = [](std::vector<const char*> names) {
        // Ten inputs, at most ten names; places not named stay 0, the number an unknown tag also
        // gets.
        int32_t f[10] = {};
        for (size_t k = 0; k < names.size(); ++k) f[k] = NUM_POS(names[k]);
        int32_t out = 0;
        Kor_BreakCART(f, &out);
        return out;
    };
    EXPECT_EQ(tree({"", "", "", "", "PV", "ECX"}), 1);
    EXPECT_EQ(tree({"", "", "", "", "NC", "SYM_PERIOD"}), 3);
    EXPECT_EQ(tree({"", "", "", "", "M", "M", "AUXV"}), 1);
    EXPECT_EQ(tree({"", "", "", "", "M", "NC", "AUXV", "PV"}), 2);
    // Every condition of the last rule together gives a break, one missing none.
    EXPECT_EQ(tree({"NC", "NC", "NC", "NC", "NC", "JCO", "NC", "NC", "NC", "NC"}), 3);
    // Differs from the case above only at index 4, PV for NC, which is enough to drop 3 to 2.
    EXPECT_EQ(tree({"NC", "NC", "NC", "NC", "PV", "JCO", "NC", "NC", "NC", "NC"}), 2);
    EXPECT_EQ(NUM_POS("ADW"), 3);
    EXPECT_EQ(NUM_POS("SYM_OPEN"), 81);
    EXPECT_EQ(NUM_POS("nope"), 0);
}

}  // namespace
