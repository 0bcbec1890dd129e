// The phone context rules over single pairs and over a whole analysed sentence.
#include <cstring>

#include <gtest/gtest.h>

#include "speech/mvtp_japanese.h"

namespace {

struct PairCase {
    int previous, current, mode;  // -1: no phone on that side
    int want_previous, want_current;
};

TEST(JapanesePhonesTest, PairRulesRewriteByNeighbourAndPause) {
    const PairCase cases[] = {
        {6, 6, 0, 33, 43},      // closure before a consonant, then the released variant
        {-1, 7, 'Z', -1, 38},   // sentence-initial after a pause
        {-1, 8, '[', -1, 39},
        {20, -1, 'Z', 35, -1},  // before the final pause
        {13, 7, '[', 32, 38},   // a pause: both sides by the pause rule only
        {28, 8, 0, 36, 8},      // the nasal takes the place of the following consonant
        {28, 19, 0, 34, 19},
        {28, 22, 0, 35, 22},
        {28, 10, 0, 28, 37},    // an end phone before 10
        {8, 10, 0, 31, 37},
        {5, 9, 0, 5, 12},       // unconditional rewrites
        {1, 29, 0, 1, 3},
        {1, 30, '\\', 1, 5},
        {6, 2, 0, 6, 2},        // no consonant follows: no closure
    };
    for (const PairCase& c : cases) {
        uint8_t p = static_cast<uint8_t>(c.previous), q = static_cast<uint8_t>(c.current);
        cngPhnJpn(c.previous < 0 ? nullptr : &p, c.current < 0 ? nullptr : &q, c.mode);
        if (c.previous >= 0) {
            EXPECT_EQ(p, c.want_previous) << c.previous << " " << c.current;
        }
        if (c.current >= 0) {
            EXPECT_EQ(q, c.want_current) << c.previous << " " << c.current;
        }
    }
}

TEST(JapanesePhonesTest, ClassesCoverTheirListsOnly) {
    for (int i = -2; i < 46; ++i) {
        bool consonant = (i >= 6 && i <= 20) || i == 22 || i == 23 || (i >= 38 && i <= 43);
        bool end = i == 28 || (i >= 31 && i <= 36);
        EXPECT_EQ(isJpnConsonant(i), consonant ? 1 : 0) << i;
        EXPECT_EQ(isJpnEndConst(i), end ? 1 : 0) << i;
    }
}

void SetWord(stTTSWord& w, std::initializer_list<uint8_t> phones, char mark) {
    std::memset(w.acPhone, 0, sizeof w.acPhone);
    int n = 0;
    for (uint8_t p : phones) w.acPhone[n++] = p;
    w.nPhoneCount = static_cast<int16_t>(n);
    w.cBreak = mark;
}

TEST(JapanesePhonesTest, SentenceRunsPairsInOrderAcrossWordsAndSkipsEmptyWords) {
    static stTTSVar v;  // large: keep it off the stack
    SetWord(v.astWord[0], {7, 6}, '\\');
    SetWord(v.astWord[1], {}, 'Z');       // no phones: its break mark takes no part
    SetWord(v.astWord[2], {6, 1}, 'Z');
    SetWord(v.astWord[3], {8}, 'Z');
    v.nWordCnt = 4;
    doChangePhoneInfoJP(&v);
    // The closure of word 0's last phone is seen by word 2's first; the break after word 2
    // is a pause, so word 3's first phone takes its sentence-initial variant.
    EXPECT_EQ(v.astWord[0].acPhone[0], 38);
    EXPECT_EQ(v.astWord[0].acPhone[1], 33);
    EXPECT_EQ(v.astWord[2].acPhone[0], 43);
    EXPECT_EQ(v.astWord[2].acPhone[1], 1);
    EXPECT_EQ(v.astWord[3].acPhone[0], 39);

    v.nWordCnt = 0;
    SetWord(v.astWord[0], {7}, 'Z');
    doChangePhoneInfoJP(&v);
    EXPECT_EQ(v.astWord[0].acPhone[0], 7);
}

}  // namespace
