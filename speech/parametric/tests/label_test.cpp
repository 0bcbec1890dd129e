// The label builder over hand-filled phrase, word and syllable records.
#include <cstring>
#include <string>
#include <vector>

#include "labels.h"
#include "parametric_fixture.h"
#include "speech/frontend_services.h"
#include "speech/tts_state.h"

namespace {

struct Syl {
    std::vector<int> phones;  // phone codes
    std::vector<int> types;   // 2 marks the vowel
    std::string marks = "";   // per-phone marks (tones), '0' when short
};
struct Word {
    int pos = 0;
    char brk = '\\';
    std::vector<Syl> syls;
};
using Phrase = std::vector<Word>;

// Fills the engine state as a front-end leaves it.
void Build(int language, const std::vector<Phrase>& phrases) {
    stTTSVar* v = gTI_pVariable;
    std::memset(v->astPhrase, 0, sizeof v->astPhrase);
    std::memset(v->astWord, 0, sizeof v->astWord);
    std::memset(v->astSyllable, 0, sizeof(stTTSSyllable) * 400);
    v->cLanguage = static_cast<int8_t>(language);
    int nw = 0, ns = 0;
    for (size_t j = 0; j < phrases.size(); ++j) {
        stTTSPhrase& p = v->astPhrase[j];
        p.nFirstWord = static_cast<int16_t>(nw);
        p.nWordNum = static_cast<int16_t>(phrases[j].size());
        p.ptFirstWord = &v->astWord[nw];
        p.ptFirstSyllable = &v->astSyllable[ns];
        for (const Word& wd : phrases[j]) {
            stTTSWord& w = v->astWord[nw++];
            TTS_SetWordPosCode(&w, static_cast<int16_t>(wd.pos));
            w.cBreak = wd.brk;
            w.ptSyllable = &v->astSyllable[ns];
            w.nSylCount = static_cast<int16_t>(wd.syls.size());
            w.nTextStart = static_cast<int16_t>(10 * nw);
            w.nTextEnd = static_cast<int16_t>(10 * nw + 5);
            p.nSylNum = static_cast<int16_t>(p.nSylNum + wd.syls.size());
            for (const Syl& sd : wd.syls) {
                stTTSSyllable& s = v->astSyllable[ns++];
                s.pcPhone = w.acPhone + w.nPhoneCount;
                s.pcPhoneType = w.acPhoneType + w.nPhoneCount;
                s.pcStressMark = w.acStressMark + w.nPhoneCount;
                s.nPhoneNum = static_cast<int16_t>(sd.phones.size());
                for (size_t t = 0; t < sd.phones.size(); ++t) {
                    w.acPhone[w.nPhoneCount] = static_cast<uint8_t>(sd.phones[t]);
                    w.acPhoneType[w.nPhoneCount] = static_cast<uint8_t>(t < sd.types.size() ? sd.types[t] : 1);
                    w.acStressMark[w.nPhoneCount] = t < sd.marks.size() ? sd.marks[t] : '0';
                    ++w.nPhoneCount;
                }
            }
        }
    }
    v->nPhraseCnt = static_cast<int16_t>(phrases.size());
    v->nWordCnt = static_cast<int16_t>(nw);
    v->nSylTotal = static_cast<int16_t>(ns);
}

Syl V(int code) { return Syl{{code}, {2}}; }       // a one-vowel syllable
Syl CV(int c, int vowel) { return Syl{{c, vowel}, {1, 2}}; }

class LabelTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        g_nTTS_SynthesisMode = 0;
        g_stPlaySyncInfo = stPlaySyncInfo{};
    }
    const uint8_t* L(int k) { return engine.label.label[k]; }
    int Size() { return engine.label.size; }
};

TEST_F(LabelTest, OnePhoneGivesThreeLabels) {
    Build(TTS_LANG_SPANISH, {{Word{1, 'Z', {V(5)}}}});
    EXPECT_EQ(Make_HTS_Feature(), 1);
    ASSERT_EQ(Size(), 3);
    for (int f = 0; f < 54; ++f) EXPECT_EQ(L(0)[f], 0) << f;
    for (int f = 0; f < 54; ++f) EXPECT_EQ(L(2)[f], 0) << f;
    EXPECT_EQ(L(1)[2], 5);
    EXPECT_EQ(L(1)[45], 2);
    EXPECT_EQ(L(1)[46], 0);
    for (int f : {5, 6, 33, 34, 1, 3}) EXPECT_EQ(L(1)[f], 0) << f;
    EXPECT_EQ(L(1)[25], 5);
    EXPECT_EQ(L(1)[47], 4);
    // The word's text range goes to the play-sync table.
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 1u);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[0].nStart, 10);
}

TEST_F(LabelTest, PhrasePositionsAndPauses) {
    struct Case {
        int phrases;
        std::vector<std::pair<int, int>> classes;  // fields 45/46 of each phrase
    };
    for (const Case& c : {Case{2, {{0, 2}, {2, 0}}}, Case{3, {{0, 2}, {1, 1}, {2, 0}}}}) {
        std::vector<Phrase> phrases(c.phrases, Phrase{Word{1, 'Z', {CV(3, 5)}}});
        Build(TTS_LANG_SPANISH, phrases);
        Make_HTS_Feature();
        ASSERT_EQ(Size(), 1 + 3 * c.phrases);
        for (int j = 0; j < c.phrases; ++j) {
            const uint8_t* first = L(1 + 3 * j);
            EXPECT_EQ(first[45], c.classes[j].first) << j;
            EXPECT_EQ(first[46], c.classes[j].second) << j;
            EXPECT_EQ(L(3 + 3 * j)[2], j + 1 < c.phrases ? 255 : 0) << j;
        }
        EXPECT_EQ(L(2)[1], 3);  // neighbours within the phrase
        EXPECT_EQ(L(2)[3], 255);  // the pause follows
    }
}

TEST_F(LabelTest, ContentWordCountsAndDistances) {
    // Spanish code 9 is class 0, code 0 class 1 (content).
    Build(TTS_LANG_SPANISH, {{Word{9, '\\', {V(5)}}, Word{9, '\\', {V(6)}}, Word{0, 'Z', {V(7)}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 5);
    struct Want {
        int label, before, after, back, forward;
    };
    for (const Want w : {Want{1, 0, 1, 0, 2}, Want{2, 0, 1, 0, 1}, Want{3, 0, 0, 0, 0}}) {
        EXPECT_EQ(L(w.label)[35], w.before) << w.label;
        EXPECT_EQ(L(w.label)[36], w.after) << w.label;
        EXPECT_EQ(L(w.label)[37], w.back) << w.label;
        EXPECT_EQ(L(w.label)[38], w.forward) << w.label;
    }
    EXPECT_EQ(L(3)[31], 1);
    EXPECT_EQ(L(2)[39], 1);  // class of the next word
}

TEST_F(LabelTest, EnglishQuestionOpenedByAWhWordBreaksAsAPhrase) {
    for (int lang : {TTS_LANG_US_ENGLISH, TTS_LANG_UK_ENGLISH}) {
        for (int code : {43, 44, 45, 46, 47}) {
            Build(lang, {{Word{code, '\\', {V(10)}}, Word{12, '^', {V(10)}}}});
            Make_HTS_Feature();
            ASSERT_EQ(Size(), 4);
            EXPECT_EQ(L(2)[47], code == 47 ? 5 : 4) << lang << " code " << code;
        }
    }
}

TEST_F(LabelTest, FrenchSyllableWithoutVowelBorrowsOrTakesE) {
    Build(TTS_LANG_FRENCH, {{Word{1, '\\', {Syl{{17}, {1}}}}, Word{1, '\\', {V(2)}}, Word{1, '\\', {Syl{{17}, {1}}}},
                             Word{1, '\\', {CV(7, 2)}}, Word{1, 'Z', {Syl{{17}, {1}}}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 1 + 1 + 1 + 1 + 2 + 1 + 1);
    EXPECT_EQ(L(1)[25], 2);  // the next word starts with a vowel
    EXPECT_EQ(L(3)[25], 8);  // the next word starts with a consonant
    EXPECT_EQ(L(6)[25], 8);  // the phrase's last word
}

TEST_F(LabelTest, LongSentenceStopsAfterLabel248) {
    Phrase words(TTS_MAX_WORDS, Word{1, '\\', {Syl{{1, 2, 3, 4, 5, 6}, {1, 2, 1, 1, 1, 1}}}});
    Build(TTS_LANG_SPANISH, {words});
    g_stPlaySyncInfo.nNextEntry = 0;
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 249);
    for (int f = 0; f < 54; ++f) EXPECT_EQ(L(248)[f], 0) << f;
    EXPECT_EQ(WordIndex_of_HTS_phone[247], 41);
    EXPECT_EQ(WordIndex_of_HTS_phone[248], 40);
    // More words than the records hold never read past them.
    gTI_pVariable->nWordCnt = 400;
    gTI_pVariable->astPhrase[0].nWordNum = 400;
    Make_HTS_Feature();
    EXPECT_EQ(Size(), 249);
}

TEST_F(LabelTest, KoreanLoneIForVoiceActorOne) {
    SetVoice(0, TTS_LANG_KOREAN, 1);
    Build(TTS_LANG_KOREAN, {{Word{11, 'Z', {V(30)}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 3);
    EXPECT_EQ(L(1)[1], 31);
    EXPECT_EQ(L(1)[3], 255);
    EXPECT_EQ(L(1)[47], 3);
}

TEST_F(LabelTest, MandarinPhrasesCountAsOneWordWithTones) {
    Build(TTS_LANG_MANDARIN, {{Word{0, '\\', {Syl{{5, 1}, {1, 2}, "03"}, Syl{{6, 2}, {1, 2}, "01"}}},
                               Word{0, 'Z', {Syl{{7, 3}, {1, 2}, "44"}}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 8);
    const int tones[6] = {0, 3, 0, 1, 4, 4};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(L(k)[44], 1) << k;
        EXPECT_EQ(L(k)[47], k >= 5 ? 4 : 1) << k;  // the phrase's last syllable keeps its break
        EXPECT_EQ(L(k)[32], 3) << k;
        EXPECT_EQ(L(k)[53], tones[k - 1]) << k;
    }
    EXPECT_EQ(L(3)[13], 1);
}

}  // namespace
