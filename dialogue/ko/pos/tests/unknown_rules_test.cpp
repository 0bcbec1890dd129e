// The unknown-word rules on analysis results filled by hand (morpheme texts in Johab
// through iconv), one table row per rule that decides, and neighbours past the word
// taken as absent.
#include <dialogue/ko_pos.h>

#include <gtest/gtest.h>

#include "ko_pos_fixture.h"

namespace {

using Rule = int (*)(int, int, int, int);

// One row is a word given as its morphemes, the rule to call, the position it is asked about and
// the answer expected. The rows spell their texts in CP949; SetAnalysis converts them to Johab,
// except a lone jamo such as ㄴ, which keeps its KS code.
struct Case {
    const char* what;
    // The five rules share one signature, so a single table and a single loop can drive them all.
    Rule rule;
    std::vector<std::pair<std::string, std::string>> morphemes;
    // m is the index of the morpheme asked about, counted from 0, so a row with m of 1 also gives
    // the rule a left neighbour. n is not the number of morphemes: rows with two of them pass 3, 9
    // or 12. The rules compare it with limits, for example a noun before a noun answers 0 at 11
    // and 1 at 12.
    int m, n, expect;
};

// Many rows come in pairs that differ in one respect, to show which part of the input decides. 이
// as JC answers 0 before 는 and 1 before 다, so the neighbour's text matters; ㄴ with n of 2 answers
// 1 before NPP and 0 before NC, so its tag matters; ETM before NC answers 0 at n 4 and 1 at n 5,
// so the limit matters. When a rule changes, both rows of a pair need checking.
TEST(UnknownWordRules, DecideByTagTextAndNeighbours) {
    // The morpheme asked about need not have the tag its rule is named for. IsUnknownAdv answers 1
    // for an NN whose right neighbour is an adverb, IsUnknownEnding for a noun before NPROPER, and
    // IsUnknownDet for a verb before M. Rows that stop at the morpheme asked about test a missing
    // neighbour: a particle at the word's end answers 1, while an M with nothing before it answers
    // 0.
    const Case cases[] = {
        // particles
        {"a particle with n of 2", IsUnknownParticle, {{"도", "JX"}, {"만", "JX"}}, 0, 2, 0},
        {"도 before a particle", IsUnknownParticle, {{"도", "JX"}, {"만", "JX"}}, 0, 3, 1},
        {"도 before 로", IsUnknownParticle, {{"도", "JX"}, {"로", "JC"}}, 0, 3, 0},
        {"이 before an ending", IsUnknownParticle, {{"이", "JC"}, {"었", "EP"}}, 0, 3, 0},
        {"이 before 는", IsUnknownParticle, {{"이", "JC"}, {"는", "JX"}}, 0, 3, 0},
        {"이 before ㄴ", IsUnknownParticle, {{"이", "JC"}, {"ㄴ", "JX"}}, 0, 3, 0},
        {"이 before another particle", IsUnknownParticle, {{"이", "JC"}, {"다", "JX"}}, 0, 3, 1},
        {"particle before 인", IsUnknownParticle, {{"가", "JC"}, {"인간", "NC"}}, 0, 3, 0},
        {"particle before a noun", IsUnknownParticle, {{"가", "JC"}, {"사람", "NC"}}, 0, 3, 1},
        {"particle at the word's end", IsUnknownParticle, {{"가", "JC"}}, 0, 3, 1},
        {"XPANC 경", IsUnknownParticle, {{"학교", "NC"}, {"경", "XPANC"}}, 1, 6, 0},
        {"XPANC first in its word", IsUnknownParticle, {{"이", "XPANC"}, {"다", "NC"}}, 0, 9, 0},
        {"XPANC after XPANC, n 6", IsUnknownParticle, {{"가", "XPANC"}, {"이", "XPANC"}, {"사람", "NC"}}, 1, 6, 1},
        {"XPANC after XPANC, n 5", IsUnknownParticle, {{"가", "XPANC"}, {"이", "XPANC"}, {"사람", "NC"}}, 1, 5, 0},
        {"이 XPANC before XPANC", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"다", "XPANC"}}, 1, 3, 1},
        {"이 XPANC before XPANC 로", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"로", "XPANC"}}, 1, 3, 0},
        {"XPANC before NBU 만", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"만", "NBU"}}, 1, 3, 0},
        {"XPANC before NBU", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"개", "NBU"}}, 1, 3, 1},
        {"XPANC before NC 의자", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"의자", "NC"}}, 1, 3, 0},
        {"XPANC before NC", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"학생", "NC"}}, 1, 3, 1},
        {"XPANC 어 before NCA", IsUnknownParticle, {{"학교", "NC"}, {"어", "XPANC"}, {"공부", "NCA"}}, 1, 3, 1},
        {"XPANC otherwise, n 5", IsUnknownParticle, {{"학교", "NC"}, {"이", "XPANC"}, {"빨리", "A"}}, 1, 5, 0},
        // adverbs
        {"adverb before a symbol", IsUnknownAdv, {{"빨리", "A"}, {".", "SF"}}, 0, 3, 0},
        {"adverb before 적", IsUnknownAdv, {{"빨리", "A"}, {"적", "XSN"}}, 0, 3, 0},
        {"adverb before 게", IsUnknownAdv, {{"빨리", "A"}, {"게", "XSN"}}, 0, 3, 1},
        {"adverb with n of 2", IsUnknownAdv, {{"빨리", "A"}, {"게", "XSN"}}, 0, 2, 0},
        {"no adverb at all", IsUnknownAdv, {{"학교", "NC"}, {"게", "NC"}}, 0, 3, 0},
        {"NN before an adverb", IsUnknownAdv, {{"하나", "NN"}, {"다", "A"}}, 0, 3, 1},
        // endings
        {"게 with n below 3", IsUnknownEnding, {{"게", "EC"}}, 0, 2, 1},
        {"ㄴ before NPP with n below 3", IsUnknownEnding, {{"ㄴ", "ETM"}, {"나", "NPP"}}, 0, 2, 1},
        {"ㄴ before NC with n below 3", IsUnknownEnding, {{"ㄴ", "ETM"}, {"나", "NC"}}, 0, 2, 0},
        {"ending before 의", IsUnknownEnding, {{"는", "ETM"}, {"의", "JX"}}, 0, 3, 1},
        {"EP before 의", IsUnknownEnding, {{"었", "EP"}, {"의", "JX"}}, 0, 3, 0},
        {"ending before 것", IsUnknownEnding, {{"는", "ETM"}, {"것", "NB"}}, 0, 3, 1},
        {"ending before NB 때", IsUnknownEnding, {{"는", "ETM"}, {"때", "NB"}}, 0, 3, 0},
        {"ETM before NCA", IsUnknownEnding, {{"는", "ETM"}, {"공부", "NCA"}}, 0, 3, 1},
        {"EC before NC", IsUnknownEnding, {{"고", "EC"}, {"사람", "NC"}}, 0, 3, 1},
        {"ETM after 누 before NC", IsUnknownEnding, {{"누", "PV"}, {"는", "ETM"}, {"사람", "NC"}}, 1, 5, 0},
        {"ETM before NC, n 4", IsUnknownEnding, {{"가", "PV"}, {"는", "ETM"}, {"사람", "NC"}}, 1, 4, 0},
        {"ETM before NC, n 5", IsUnknownEnding, {{"가", "PV"}, {"는", "ETM"}, {"사람", "NC"}}, 1, 5, 1},
        {"ending after a noun before a verb", IsUnknownEnding, {{"학교", "NC"}, {"고", "EC"}, {"가", "PV"}}, 1, 5, 0},
        {"고 after a verb before a verb", IsUnknownEnding, {{"먹", "PV"}, {"고", "EC"}, {"싶", "PV"}}, 1, 5, 1},
        {"어야 before 마", IsUnknownEnding, {{"먹", "PV"}, {"어야", "EC"}, {"마", "PV"}}, 1, 5, 0},
        {"어야 before 하", IsUnknownEnding, {{"먹", "PV"}, {"어야", "EC"}, {"하", "PV"}}, 1, 5, 1},
        {"게 before 나", IsUnknownEnding, {{"먹", "PV"}, {"게", "EC"}, {"나", "XSN"}}, 1, 5, 0},
        {"ending otherwise, n 8", IsUnknownEnding, {{"먹", "PV"}, {"면", "EC"}, {"좋", "XSN"}}, 1, 8, 1},
        {"noun before NPROPER", IsUnknownEnding, {{"학교", "NC"}, {"김", "NPROPER"}}, 0, 3, 1},
        {"noun before a verb 가", IsUnknownEnding, {{"학교", "NC"}, {"가", "PV"}}, 0, 3, 0},
        {"만 before a verb", IsUnknownEnding, {{"만", "JX"}, {"하", "PV"}}, 0, 3, 1},
        {"one syllable before a verb", IsUnknownEnding, {{"집", "NC"}, {"하", "PV"}}, 0, 3, 0},
        {"two syllables before a verb", IsUnknownEnding, {{"학교", "NC"}, {"하", "PV"}}, 0, 3, 1},
        // nouns
        {"noun ending in 은 before a noun", IsUnknownNoun, {{"마음은", "NC"}, {"학교", "NC"}}, 0, 3, 1},
        {"noun before 의자", IsUnknownNoun, {{"학교", "NC"}, {"의자", "NC"}}, 0, 3, 0},
        {"noun before a noun, n 12", IsUnknownNoun, {{"학교", "NC"}, {"건물", "NC"}}, 0, 12, 1},
        {"noun before a noun, n 11", IsUnknownNoun, {{"학교", "NC"}, {"건물", "NC"}}, 0, 11, 0},
        {"의 after NPP", IsUnknownNoun, {{"나", "NPP"}, {"의", "NC"}, {"책", "NC"}}, 1, 3, 1},
        {"인 after a noun, n 6", IsUnknownNoun, {{"학교", "NC"}, {"인", "NC"}, {"다", "JX"}}, 1, 6, 1},
        {"noun ending in 가 after a noun before a particle", IsUnknownNoun, {{"학교", "NC"}, {"사가", "NC"}, {"다", "JX"}}, 1, 3, 0},
        {"noun ending in 로 before a verb", IsUnknownNoun, {{"학교로", "NC"}, {"가", "PV"}}, 0, 3, 1},
        {"noun ending in 때 before a verb", IsUnknownNoun, {{"그때", "NC"}, {"가", "PV"}}, 0, 3, 1},
        {"NCA before 안, ending in 사", IsUnknownNoun, {{"감사", "NCA"}, {"안", "NC"}}, 0, 3, 0},
        {"NCA before XPV 되", IsUnknownNoun, {{"공부", "NCA"}, {"되", "XPV"}}, 0, 9, 0},
        {"NCA before XPV, n 7", IsUnknownNoun, {{"공부", "NCA"}, {"하", "XPV"}}, 0, 7, 1},
        {"NPROPER ending in 이 before a particle", IsUnknownNoun, {{"철수이", "NPROPER"}, {"가", "JC"}}, 0, 3, 0},
        {"NPROPER before a noun, n 8", IsUnknownNoun, {{"철수", "NPROPER"}, {"학교", "NC"}}, 0, 8, 1},
        {"NB 데 before 다", IsUnknownNoun, {{"데", "NB"}, {"다", "JX"}}, 0, 3, 0},
        {"NB 데 before a noun", IsUnknownNoun, {{"데", "NB"}, {"곳", "NC"}}, 0, 3, 1},
        {"MN before a particle", IsUnknownNoun, {{"하나", "MN"}, {"가", "JC"}}, 0, 3, 0},
        {"MN at the word's end", IsUnknownNoun, {{"하나", "MN"}}, 0, 3, 1},
        {"NN 이 before a noun", IsUnknownNoun, {{"이", "NN"}, {"사람", "NC"}}, 0, 3, 1},
        // determiners
        {"MD before NBU", IsUnknownDet, {{"이", "MD"}, {"개", "NBU"}}, 0, 3, 0},
        {"MD before a noun", IsUnknownDet, {{"이", "MD"}, {"사람", "NC"}}, 0, 3, 1},
        {"이 before M 고", IsUnknownDet, {{"이", "NC"}, {"고", "M"}}, 0, 3, 0},
        {"noun before M", IsUnknownDet, {{"그", "NC"}, {"새", "M"}}, 0, 3, 0},
        {"verb before M", IsUnknownDet, {{"그", "PV"}, {"새", "M"}}, 0, 3, 1},
        {"M after a noun", IsUnknownDet, {{"학교", "NC"}, {"새", "M"}}, 1, 2, 1},
        {"M first in its word", IsUnknownDet, {{"새", "M"}}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // The record is refilled for every row, so no morpheme of the row before can pass for a
        // neighbour. Each row is the single word 0, and its text is a fixed "w", so the answers
        // have to come from the morphemes.
        SetAnalysis({{c.morphemes, "w"}});
        // The arguments are the word, the morpheme, a third value that is 0 in every call here,
        // and n.
        EXPECT_EQ(c.rule(0, c.m, 0, c.n), c.expect) << c.what;
    }
    // Once the record is released, the rule has to answer 0 by itself. With n of 12 it answers 1
    // for a noun before a noun in the table, so the zero comes from the missing analysis and not
    // from the limit.
    unloadTTS();
    EXPECT_EQ(IsUnknownNoun(0, 0, 0, 12), 0) << "no analysis: nothing is unknown";
}

TEST(UnknownWordRules, WordsOutsideTheResultAnswerZero) {
    // The word is taken from the table, where it answers 1 through 은 at the end of the first noun.
    // That answer is checked first, so that the zeros after it can come only from the indices.
    SetAnalysis({{{{"마음은", "NC"}, {"학교", "NC"}}, "w"}});
    EXPECT_EQ(IsUnknownNoun(0, 0, 0, 3), 1);
    // The result holds one word of two morphemes, so word 1 is just past the end, word -1 lies
    // before the start and morpheme 40 is far outside the word. A rule has to check both indices
    // before it reads a tag or a text.
    EXPECT_EQ(IsUnknownNoun(1, 0, 0, 3), 0);
    EXPECT_EQ(IsUnknownNoun(-1, 0, 0, 3), 0);
    EXPECT_EQ(IsUnknownNoun(0, 40, 0, 3), 0);
    // Releases the global record, so a later test does not start with this word in it.
    unloadTTS();
}

}  // namespace
