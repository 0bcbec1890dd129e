// The older library version: its lookups start afresh for hash lexicons and match a
// variant by the stored name's start, and its word segmentation picks the cut of a run of
// Chinese characters that covers most with the fewest, most even lexicon words.
#include "lex_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters that stand for A, B, C, D in the cases.
const std::string A = "\xe4\xb8\x80", B = "\xe4\xba\x8c", C = "\xe4\xb8\x89", D = "\xe5\x9b\x9b";

class Segmenter {
public:
    explicit Segmenter(const std::string &lexicon_text) {
        MVTP_lexhash *h = MVTP_deserialise_lexhash(("header\n" + lexicon_text).c_str());
        m_ = MVTP_lexmgr_new();
        MVTP_lexmgr_insert(m_, "main", MVTP_LEX_HASH_OWN, h, -1);
        MVTP_lex_release(h, MVTP_LEX_HASH_OWN);
        state_ = MVTP_lexmgr_lkp_new(m_);
        words_ = MVTP_dystrarray_new(3);
    }
    ~Segmenter() {
        MVTP_dystrarray_delete(words_);
        MVTP_complkp_lkp_delete(state_);
        MVTP_lexmgr_delete(m_);
    }
    int First(const std::string &text) {
        int32_t cand[3] = {0, 0, 0}, best[3] = {0, 0, 0};
        return MVTP_lexmgr_word_disam_n(m_, state_, text.c_str(), words_, cand, best);
    }
    MVTP_lexmgr *mgr() { return m_; }
    MVTP_complkp_lkp *state() { return state_; }

private:
    MVTP_lexmgr *m_;
    MVTP_complkp_lkp *state_;
    MVTP_array *words_;
};

TEST(WordSegmentation, TheBestCutGivesItsFirstWordsLength) {
    struct Case {
        std::string lexicon, text;
        int want;
    } cases[] = {
        {A + B + " x\n" + A + B + C + " x\n" + C + D + " x\n" + D + " x\n", A + B + C + D, 2},  // even beats uneven
        {A + " x\n" + A + B + " x\n", A + B, 2},                                                   // coverage first
        {A + B + C + D + " x\n", A + B + C + D, 4},                                                // one long word
        {A + B + C + D + " x\n", A + B + C + D + A, 4},
        {B + " x\n", A + B, 0},                                                                    // nothing starts it
        {A + " x\n" + B + " x\n" + C + " x\n" + D + " x\n", A + B + C + D, 1},
        // Eleven characters are never one word.
        {std::string() + A + A + A + A + A + A + A + A + A + A + A + " x\n" + A + " x\n", A + A + A + A + A + A + A + A + A + A + A, 1},
    };
    for (const Case &c : cases) {
        Segmenter s(c.lexicon);
        EXPECT_EQ(s.First(c.text), c.want) << c.text;
    }
}

TEST(WordSegmentation, TheScorerPrefersCoverageThenMeanThenEvennessThenALongerFirstWord) {
    struct Case {
        int32_t cand[3];
        int n;
        int32_t best[3];
        int m;
        bool wins;
    } cases[] = {
        {{1, 1, 0}, 2, {0, 0, 0}, 0, true},   // anything beats nothing
        {{2, 1, 0}, 2, {2, 2, 0}, 2, false},  // less coverage
        {{4, 0, 0}, 1, {2, 2, 0}, 2, true},   // same coverage, higher mean
        {{2, 2, 0}, 2, {3, 1, 0}, 2, true},   // same mean, more even
        {{3, 1, 0}, 2, {2, 2, 0}, 2, false},
        {{3, 1, 0}, 2, {1, 3, 0}, 2, true},   // all equal: the longer first word
        {{1, 3, 0}, 2, {3, 1, 0}, 2, false},
    };
    for (const Case &c : cases) {
        int32_t best[3] = {c.best[0], c.best[1], c.best[2]};
        int count = c.m;
        MVTP_word_disam_score(c.cand, best, c.n, &count);
        EXPECT_EQ(count == c.n && best[0] == c.cand[0] && (c.n < 2 || best[1] == c.cand[1]), c.wins) << c.cand[0] << c.cand[1];
    }
}

TEST(WordSegmentation, HashLookupsOfThisVersionStartAfreshAndMatchVariantStarts) {
    Segmenter s("ba b_aa1 entry_full\nba b_ah0 entry_red\n");
    int len = 0;
    EXPECT_STREQ(MVTP_lexmgr_lookup(s.mgr(), "ba", nullptr, nullptr, s.state(), &len), "b_aa1 entry_full");
    EXPECT_EQ(len, 5);
    EXPECT_EQ(MVTP_lexmgr_lookup(s.mgr(), "", nullptr, nullptr, s.state(), &len), nullptr);
    EXPECT_STREQ(MVTP_lexmgr_lookup(s.mgr(), "ba", nullptr, "reduced", s.state(), &len), "b_ah0 entry_red");
    EXPECT_EQ(MVTP_lexmgr_lookup(s.mgr(), "ba", nullptr, "re", s.state(), &len), nullptr);
}

TEST(WordSegmentation, TheDatabaseEntrySegmentsThroughItsDefaultManager) {
    testsupport::ScratchDir dir;
    lex_test::Language lang(dir);
    // Letters are words too; "ba" + "badek" covers all seven with the fewest words.
    EXPECT_EQ(MVTP_disam_test(lang.db(), "babadek", 3), 2);
    EXPECT_EQ(MVTP_disam_test(lang.db(), "basoba", 3), 6);
    EXPECT_EQ(MVTP_disam_test(lang.db(), "zzz", 3), 0);
    EXPECT_EQ(MVTP_disam_test(lang.db(), "ba", 2), 0);  // too few buffers for the search
}

}  // namespace
