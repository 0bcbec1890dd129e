// Tables of cases for the shared pass-to-synthesis helpers: boundary strengths, position
// classes, phrase grouping, play-sync word spans, break features, the value reader and
// the cut of the per-phone arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "speech/tts_linguistic.h"

// The engine state the helpers work on; the engine itself is not needed here.
extern "C" {
// These globals live through the whole test program, so a test starts with whatever an earlier one
// left and has to set each field it depends on.
stTTSVar g_stTTSVarBase;
stTTSVar* const gTI_pVariable = &g_stTTSVarBase;
stPlaySyncInfo g_stPlaySyncInfo;
uint8_t alphabet_ID[TTS_MAX_PHONES];
uint8_t st_Bnd[TTS_MAX_PHONES];
int16_t WordIndex_of_phone[TTS_MAX_PHONES];
uint8_t xpit[TTS_MAX_PHONES];
uint8_t xLdur[TTS_MAX_PHONES];
uint8_t xRdur[TTS_MAX_PHONES];
int32_t g_nPhones;
}

namespace {

// Makes one word for each character of marks, with that character as its break mark and one
// syllable unless counts are given. An array of counts needs an entry for each mark. Other fields
// of the words keep their former values.
void SetWords(const char* marks, const int* syllables = nullptr) {
    stTTSVar* v = gTI_pVariable;
    int n = static_cast<int>(std::strlen(marks));
    v->nWordCnt = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        v->astWord[i].cBreak = marks[i];
        v->astWord[i].nSylCount = static_cast<int16_t>(syllables ? syllables[i] : 1);
    }
}

}  // namespace

TEST(LinguisticRecords, BoundaryStrengthOfEachMark) {
    struct Case { int mark; int strength; } cases[] = {
        {'^', 4}, {'Z', 3}, {'[', 3}, {'_', 2}, {'\\', 1}, {'d', 1}, {']', 1}, {'`', 1}, {0, 1},
    };
    for (Case c : cases) EXPECT_EQ(get_st_Bnd(c.mark), c.strength) << c.mark;
}

TEST(LinguisticRecords, PositionClasses) {
    // Each row is an index, a count and the expected classes. The class three is the index capped
    // at 2. The class six is 5 for the last, 1 for the first, 2 for the second, 4 for the last but
    // one, 6 where those two coincide, as at 1 of 3, and 3 for the rest. A single item counts as
    // last, so it gets 5 and not 1.
    struct Case { int i, n, three, six, last; } cases[] = {
        {0, 1, 0, 5, 1}, {0, 2, 0, 1, 0}, {1, 2, 1, 5, 1}, {0, 3, 0, 1, 0}, {1, 3, 1, 6, 0},
        {2, 3, 2, 5, 1}, {0, 4, 0, 1, 0}, {1, 4, 1, 2, 0}, {2, 4, 2, 4, 0}, {3, 4, 2, 5, 1},
        {3, 5, 2, 4, 0}, {2, 6, 2, 3, 0},
    };
    for (Case c : cases) {
        EXPECT_EQ(get_syll_loc_phrase(c.i, c.n), c.three) << c.i << "/" << c.n;
        EXPECT_EQ(get_syll_loc_word(c.i, c.n), c.three) << c.i << "/" << c.n;
        EXPECT_EQ(get_syll_loc_phrase_6(c.i, c.n), c.six) << c.i << "/" << c.n;
        EXPECT_EQ(get_flag_boundary_syll(c.i, c.n), c.last) << c.i << "/" << c.n;
        EXPECT_EQ(isLastPhomanCode(c.i, c.n), c.last) << c.i << "/" << c.n;
    }
}

TEST(LinguisticRecords, PhraseGroupingByBreakMarks) {
    // The marks "^", "Z", "[" and "d" end a phrase here, "d" even though its strength is only 1;
    // the remaining marks let it run on.
    struct Case {
        const char* marks;
        std::vector<std::pair<int, int>> phrases;  // first word, word count
    } cases[] = {
        {"", {}},
        {"\\Z^", {{0, 2}, {2, 1}}},
        {"_]`\\Z", {{0, 5}}},
        {"[d^", {{0, 1}, {1, 1}, {2, 1}}},
        {"\\\\", {{0, 2}}},  // the last word closes the phrase whatever its mark
    };
    for (const Case& c : cases) {
        // Uneven counts make a wrong start visible: for the marks "\Z^" the first phrase has 2 + 3
        // = 5 syllables, so the second must start at syllable 5 and have 1.
        const int syllables[] = {2, 3, 1, 4, 2};
        SetWords(c.marks, syllables);
        ASSERT_EQ(Build_PhraseStructure(gTI_pVariable), 1);
        stTTSVar* v = gTI_pVariable;
        ASSERT_EQ(v->nPhraseCnt, static_cast<int>(c.phrases.size())) << c.marks;
        int syllable = 0;
        for (size_t k = 0; k < c.phrases.size(); ++k) {
            const stTTSPhrase& p = v->astPhrase[k];
            EXPECT_EQ(p.nFirstWord, c.phrases[k].first) << c.marks << " phrase " << k;
            EXPECT_EQ(p.nWordNum, c.phrases[k].second) << c.marks << " phrase " << k;
            EXPECT_EQ(p.ptFirstWord, &v->astWord[p.nFirstWord]);
            int sum = 0;
            for (int w = p.nFirstWord; w < p.nFirstWord + p.nWordNum; ++w) sum += syllables[w];
            EXPECT_EQ(p.nSylNum, sum) << c.marks << " phrase " << k;
            EXPECT_EQ(p.ptFirstSyllable, &v->astSyllable[syllable]) << c.marks << " phrase " << k;
            syllable += sum;
        }
    }
}

TEST(LinguisticRecords, PlaySyncSpansWrapAtTheRingEnd) {
    stTTSVar* v = gTI_pVariable;
    v->nWordCnt = 2;
    v->astWord[0].nTextStart = 10;
    v->astWord[0].nTextEnd = 14;
    v->astWord[1].nTextStart = 15;
    v->astWord[1].nTextEnd = 12;  // an end before its start reports the start
    // Starting in slot 299 puts the first word there and the second in slot 0, which leaves 1 as
    // the next entry.
    g_stPlaySyncInfo.nNextEntry = 299;
    ASSERT_EQ(Get_IP_Info_French(nullptr, 0, 2), 1);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 1u);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[299].nStart, 10);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[299].nEnd, 14);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[0].nStart, 15);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[0].nEnd, 15);
    for (int slot : {299, 0}) {
        EXPECT_EQ(g_stPlaySyncInfo.astSentSpan[slot].nStart, 10);
        // The sentence span ends at the last word's end as stored, 12, while that word's own span
        // was raised to 15. Both slots carry the same sentence span.
        EXPECT_EQ(g_stPlaySyncInfo.astSentSpan[slot].nEnd, 12);
    }
    // With no words the call still succeeds and the next entry stays where it was.
    EXPECT_EQ(Get_IP_Info_French(nullptr, 0, 0), 1);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 1u);
}

TEST(LinguisticRecords, BreakFeaturesOfEachWord) {
    stTTSVar* v = gTI_pVariable;
    const int16_t pos[] = {11, 22, 33, 300};  // 300: both bytes of the 16-bit code
    const char punct[] = {0, 0, 1, 0};
    const int syllables[] = {1, 2, 3, 1};
    SetWords("\\\\\\Z", syllables);
    for (int i = 0; i < 4; ++i) {
        TTS_SetWordPosCode(&v->astWord[i], pos[i]);
        v->astWord[i].cPunct = punct[i];
    }
    // The function keeps running totals in these two, so the words have to be passed in order from
    // zero: with 1, 2, 3 and 1 syllables, value 10 goes 1, 3, 6, 7.
    int32_t syl = 0, words = 0;
    // Values 0 to 4 are the codes of the two words before, the word itself and the two after, with
    // 0 beyond the sentence. Value 7 is the distance to the next punctuated word or, failing that,
    // to the last word: word 0 is 2 away from word 2, and word 2 is 1 away from word 3. Value 9 is
    // the word count.
    int32_t expected[4][12] = {
        {0, 0, 11, 22, 33, 0, 0, 2, 7, 4, 1, 1},
        {0, 11, 22, 33, 300, 2, 1, 1, 7, 4, 3, 2},
        {11, 22, 33, 300, 0, 4, 2, 1, 7, 4, 6, 3},
        {22, 33, 300, 0, 0, 6, 3, 0, 7, 4, 7, 4},
    };
    for (int i = 0; i < 4; ++i) {
        int32_t out[TTS_BI_FEATURES];
        GetBIFeature_French(v, 7, &syl, &words, i, out);
        for (int k = 0; k < TTS_BI_FEATURES; ++k) EXPECT_EQ(out[k], expected[i][k]) << "word " << i << " value " << k;
    }
    // A one-word sentence: no neighbours, position 0, no distance.
    SetWords("Z");
    v->astWord[0].cPunct = 0;
    // A new sentence starts its totals from zero again.
    syl = words = 0;
    int32_t out[TTS_BI_FEATURES];
    GetBIFeature_UK(v, 1, &syl, &words, 0, out);
    // The 11 is the code given to word 0 further up; SetWords does not touch it.
    const int32_t one[12] = {0, 0, 11, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int k = 0; k < TTS_BI_FEATURES; ++k) EXPECT_EQ(out[k], one[k]) << k;
}

// Three code bytes, as the text-processing bridge writes them; the 16-bit code that the
// English and French front-ends and the label builder read spans the first two.
TEST(LinguisticRecords, PartOfSpeechFieldIsThreeBytes) {
    stTTSWord word{};
    static_assert(sizeof word.acPos == 3);
    const uint8_t written[3] = {0x2C, 0x01, 0x07};
    std::memcpy(word.acPos, written, sizeof written);
    // The first byte is the low one: 0x2C + 0x01 * 256 = 300, which is 0x012C.
    EXPECT_EQ(TTS_WordPosCode(&word), 0x012C);
    // The code is signed: -2 is stored as 0xFFFE, low byte first, and has to come back as -2.
    TTS_SetWordPosCode(&word, -2);
    EXPECT_EQ(word.acPos[0], 0xFE);
    EXPECT_EQ(word.acPos[1], 0xFF);
    EXPECT_EQ(word.acPos[2], 0x07);  // the third code is left alone
    EXPECT_EQ(TTS_WordPosCode(&word), -2);
}

TEST(LinguisticRecords, TreeValueReader) {
    const unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78};
    uint16_t host16;
    uint32_t host32;
    // Copying the bytes gives the value in the machine's own order, so the unswapped expectations
    // hold on either kind of machine.
    std::memcpy(&host16, bytes, 2);
    std::memcpy(&host32, bytes, 4);
    EXPECT_EQ(ltstree_read_value(1, bytes, 1), 0x12u);
    EXPECT_EQ(ltstree_read_value(2, bytes, 0), host16);
    EXPECT_EQ(ltstree_read_value(2, bytes, 1), static_cast<uint16_t>(host16 >> 8 | host16 << 8));
    EXPECT_EQ(ltstree_read_value(4, bytes, 0), host32);
    // A size of 3 is read as four bytes, like size 4, here with the bytes reversed.
    EXPECT_EQ(ltstree_read_value(3, bytes, 1), __builtin_bswap32(host32));
}

namespace {

TEST(CutToSpoken, PausePairOrTwoNewPauses) {
    // One word per 100 entries, from play-sync slot 295.
    auto lay = [](int n) {
        g_nPhones = n;
        for (int p = 0; p < TTS_MAX_PHONES; ++p) {
            alphabet_ID[p] = p < n ? 'a' : 0;
            st_Bnd[p] = 0;
            WordIndex_of_phone[p] = static_cast<int16_t>((295 + p / 100) % TTS_PLAY_SYNC_ENTRIES);
        }
    };
    // A sequence of 289 entries is left whole, and the word count passed in comes back.
    lay(289);
    EXPECT_EQ(TTS_CutToSpoken(295, 3, 0), 3);
    EXPECT_EQ(g_nPhones, 289);
    lay(400);
    // With a pause pair at 288 and 289 the cut falls between them: the first pause is the last
    // counted entry. Entry 289 belongs to slot 297, so 297 - 295 = 2 words count as spoken.
    alphabet_ID[288] = alphabet_ID[289] = '#';
    EXPECT_EQ(TTS_CutToSpoken(295, 4, 0), 2);
    EXPECT_EQ(g_nPhones, 289);
    // The cut changes the arrays and the count, so each case lays them out anew.
    lay(400);
    EXPECT_EQ(TTS_CutToSpoken(295, 4, 1), 2);
    EXPECT_EQ(g_nPhones, 290);
    // Without a pair two pauses are written in, and again the count of 290 ends between them:
    // entry 289 is inside and entry 290 just behind.
    EXPECT_EQ(alphabet_ID[289], '#');
    EXPECT_EQ(alphabet_ID[290], '#');
    EXPECT_EQ(st_Bnd[288], 3);
    EXPECT_EQ(st_Bnd[290], 3);
    // Entry 290 past a sequence of exactly 290: its word is that of entry 289.
    lay(290);
    // The stray 7 would give another word count if entry 290 were consulted; entry 289 lies in
    // slot 297, which gives 2.
    WordIndex_of_phone[290] = 7;
    EXPECT_EQ(TTS_CutToSpoken(295, 4, 0), 2);
}

}  // namespace
