// French break prediction: the break tree against its rules, the expression lists and
// their search, and the marks of whole sentences (punctuation, joined words, fixed
// expressions, phrase openers, the French rules after the tree, the final mark).
#include <random>

#include "../break_tree.h"
#include "../phrasing.h"
#include "../pos_codes.h"
#include "phrasing_fixture.h"

namespace {

using frtest::Lay;
using frtest::Marks;
using frtest::W;

// A record that meets the rule: the first code of each set, the first code outside each
// excluded set, each threshold itself.
BreakFeatureFrRecord RecordFor(const fr::BreakRule& rule) {
    BreakFeatureFrRecord r{};
    for (const fr::BreakTest& t : rule.tests) {
        if (t.kind == fr::BreakTest::kNone) break;
        int v = 0;
        switch (t.kind) {
        case fr::In: while (!(t.value >> v & 1)) ++v; break;
        case fr::NotIn: while (t.value >> v & 1) ++v; break;
        default: v = static_cast<int>(t.value); break;
        }
        r.value[t.field] = v;
    }
    return r;
}

TEST(FrenchBreakTree, EachRuleAnswersWithItsClassAndNoTwoOverlap) {
    int per_class[4] = {};
    for (int k = 0; k < fr::kBreakRuleCount; ++k) {
        const fr::BreakRule& rule = fr::kBreakRules[k];
        ++per_class[rule.tree_class];
        BreakFeatureFrRecord r = RecordFor(rule);
        int32_t answer = 0;
        mk_ipd(&r, &answer);
        EXPECT_EQ(answer, rule.tree_class) << "rule " << k + 1;
    }
    EXPECT_EQ(per_class[1], 27);
    EXPECT_EQ(per_class[2], 25);
    EXPECT_EQ(per_class[3], 8);
    // Every record meets exactly one rule: the rules are the tree's leaves.
    std::mt19937 random(74);
    std::uniform_int_distribution<int> code(0, 33), count(0, 12);
    for (int n = 0; n < 50000; ++n) {
        BreakFeatureFrRecord r{};
        for (int f = 0; f < 5; ++f) r.value[f] = code(random);
        r.value[fr::kDist] = count(random);
        r.value[fr::kSyll] = count(random);
        r.value[fr::kWords] = count(random);
        int matches = 0;
        for (const fr::BreakRule& rule : fr::kBreakRules) matches += fr::BreakRuleHolds(rule, r.value);
        ASSERT_EQ(matches, 1) << r.value[0] << ' ' << r.value[1] << ' ' << r.value[2] << ' ' << r.value[3] << ' '
                              << r.value[4] << ' ' << r.value[7] << ' ' << r.value[10] << ' ' << r.value[11];
    }
}

TEST(FrenchBreakLists, RowsAreSortedAndFoundByTheirSearch) {
    const struct {
        const char (*rows)[FR_EXPRESSION_ROW];
        int count;
    } lists[] = {{chunk_word_2, chunk_word_2_rows}, {chunk_word_3, chunk_word_3_rows},
                 {chunk_word_4, chunk_word_4_rows}, {ip_word_2, ip_word_2_rows},
                 {ip_word_3, ip_word_3_rows},       {ip_word_4, ip_word_4_rows}};
    for (const auto& list : lists) {
        for (int k = 0; k < list.count; ++k) {
            if (k > 0) EXPECT_LT(std::strcmp(list.rows[k - 1], list.rows[k]), 0) << list.rows[k];
            EXPECT_EQ(Search_Chunk_French(list.rows[k], list.rows, 0, list.count - 1), k);
        }
        EXPECT_EQ(Search_Chunk_French("rendez", list.rows, 0, list.count - 1), -1);
    }
    EXPECT_EQ(Search_Chunk_French("rendez-vous-rendez-vous-rendez-vous-rendez-vous", chunk_word_2, 0,
                                  chunk_word_2_rows - 1),
              -1);
    EXPECT_EQ(Search_Chunk_French("a-priori", chunk_word_2, 2, 1), -1);
}

TEST(FrenchBreaks, OneWordSentencesGetOnlyTheirFinalMark) {
    Lay({{"oui", FR_AV, "W I", '\\', 4}});
    EXPECT_EQ(nVen_Predict_BreakIndex_French(), 1);
    EXPECT_EQ(Marks(gTI_pVariable), "^");
    EXPECT_EQ(Check_Question_End_French(), 1);
    Lay({{"non", FR_AV, "N ON", '\\', 2}});
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(Marks(gTI_pVariable), "Z");
    EXPECT_EQ(Check_Question_End_French(), 0);
}

TEST(FrenchBreaks, ASentenceWithoutWordsGetsNoMark) {
    stTTSVar* v = Lay({{"x", 0, "K S", '#'}});
    v->nWordCnt = 0;
    EXPECT_EQ(nVen_Predict_BreakIndex_French(), 1);
    EXPECT_EQ(v->astWord[0].cBreak, '#');
}

TEST(FrenchBreaks, CommasAlwaysOpenAPhrase) {
    // Even inside a fixed expression and after a hyphen.
    stTTSVar* v = Lay({{"rendez", FR_NNS, "R AN D EH", '\\', 1, 1}, {"vous", FR_NNS, "V U"}, {"ici", FR_AV, "I S I"}});
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(Marks(v), "[\\Z");
}

TEST(FrenchBreaks, TheTwoWordBoundaryOfClassThreeIsMinor) {
    // An adverb before a coordinating conjunction: the tree says phrase break.
    stTTSVar* v = Lay({{"ici", FR_AV, "I S I"}, {"et", FR_CJC, "EH"}});
    BreakFeatureFrRecord r{};
    int32_t s = 0, w = 0, c = 0;
    Get_SyllableCount_French(v);
    GetBIFeature_French(v, 3, &s, &w, 0, r.value);
    mk_ipd(&r, &c);
    EXPECT_EQ(c, 3);
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(Marks(v), "_Z");
}

TEST(FrenchBreaks, JoinedWordsAndFixedExpressionsStayTogether) {
    // Adverb before conjunction everywhere: class 3 wherever the tree is asked.
    std::vector<W> words = {{"lA", FR_AV, "L A"},  {"rendez", FR_AV, "R AN D EH", '\\', 0, 1},
                            {"vous", FR_CJC, "V U"}, {"y", FR_AV, "I"},
                            {"compris", FR_CJC, "K ON P R I"}, {"ici", FR_AV, "I S I"},
                            {"et", FR_CJC, "EH"},   {"lA", FR_AV, "L A"}, {"fin", FR_NNS, "F AE"}};
    stTTSVar* v = Lay(words);
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(v->astWord[1].cBreak, '\\');   // hyphen
    EXPECT_EQ(v->astWord[3].cBreak, '\\');   // a row of the two-word expressions
    EXPECT_EQ(v->astWord[5].cBreak, '[');    // the tree and no rule against it
    for (int i = 0; i < v->nWordCnt; ++i) EXPECT_NE(v->astWord[i].cBreak, ']') << i;
}

TEST(FrenchBreaks, APhraseOpenerBreaksOnlyAfterFiveWords) {
    // Plain-boundary words (adjective before adjective: tree class 1), then "tandis que".
    auto sentence = [](int before) {
        std::vector<W> words;
        for (int k = 0; k < before; ++k) words.push_back({"grand", FR_AD, "G R AN"});
        words.push_back({"tandis", FR_CJS, "T AN D I"});
        words.push_back({"que", FR_CJS, "K E"});
        words.push_back({"lui", FR_RPS, "L UY I"});
        return words;
    };
    stTTSVar* v = Lay(sentence(7));
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(Marks(v), std::string(6, '\\') + "[\\\\Z");
    v = Lay(sentence(3));
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(v->astWord[2].cBreak, '\\');
}

TEST(FrenchBreaks, FrenchRulesCorrectTheTree) {
    // Adverb before conjunction gives class 3; the words around choose the rule.
    struct Case {
        const char* word;
        const char* next;
        char mark;
    } cases[] = {{"ne", "et", '\\'}, {"donc", "et", '_'}, {"trDs", "pas", '\\'}, {"ici", "et", '['}};
    for (const Case& c : cases) {
        stTTSVar* v = Lay({{"le", FR_ATD, "L E"}, {"chat", FR_NNS, "SH A"}, {c.word, FR_AV, "N E"},
                           {c.next, FR_CJC, "EH"}, {"lui", FR_RPS, "L UY I"}, {"aussi", FR_AV, "O S I"}});
        EXPECT_EQ(PostProcessBI_French(v, 2, 3), c.mark) << c.word;
        EXPECT_EQ(PostProcessBI_French(v, 2, 1), '\\');
        EXPECT_EQ(PostProcessBI_French(v, 2, 2), '_');
    }
    stTTSVar* v = Lay({{"il", FR_RPS, "I L"}, {"mange", FR_VB, "M AN ZH"}, {"vous", FR_RPS, "V U"},
                       {"et", FR_CJC, "EH"}, {"moi", FR_RPS, "M W A"}});
    EXPECT_EQ(PostProcessBI_French(v, 1, 3), '\\');   // a verb before "vous"
    EXPECT_EQ(PostProcessBI_French(v, 0, 3), '_');    // the first boundary
}

TEST(FrenchBreaks, VFPBecomesVBAndSchwasCountAsSyllables) {
    stTTSVar* v = Lay({{"parlE", FR_VFP, "P A R L EH"}, {"petite", FR_AQS, "P E T I T E"}});
    nVen_Predict_BreakIndex_French();
    EXPECT_EQ(TTS_WordPosCode(&v->astWord[0]), FR_VB);
    EXPECT_EQ(v->astWord[1].nSylCount, 3);
    EXPECT_EQ(v->nSylTotal, 5);
}

}  // namespace
