// The label builder over hand-filled phrase, word and syllable records, and label_dump.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "label_records.h"
#include "labels.h"
#include "parametric_fixture.h"
#include "speech/frontend_services.h"
#include "speech/tts_state.h"

namespace {

using Syl = htslabel::SylDesc;
using Word = htslabel::WordDesc;
using Phrase = htslabel::PhraseDesc;

// FillSentence answers with an empty string once the records are filled. The ASSERT leaves only
// Build, so after a failure the calling test is marked failed but still runs on.
void Build(int language, const std::vector<Phrase>& phrases) {
    ASSERT_EQ(htslabel::FillSentence(htslabel::SentenceDesc{language, phrases}), "");
}

// The second list runs parallel to the phone codes, 2 for a vowel and 1 for a consonant: CV(3, 5)
// holds codes {3, 5} with kinds {1, 2}.
Syl V(int code) { return Syl{{code}, {2}}; }       // a one-vowel syllable
Syl CV(int c, int vowel) { return Syl{{c, vowel}, {1, 2}}; }

// A test fills the records with Build, runs Make_HTS_Feature and reads the result from the
// engine's global label table. L(k) points into that table, so a pointer kept across another
// Make_HTS_Feature shows the newer labels.
class LabelTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        g_nTTS_SynthesisMode = 0;
        // The play-sync table is global and its entry count is asserted, so each test has to start
        // with it empty.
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
    // Field 2 is the phone itself; fields 1 and 3 are its neighbours, 0 here because silence
    // stands on both sides.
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
        // One opening silence, then two phones and a pause per phrase. Two phrases give 7 labels:
        // phones at 1, 2 and 4, 5, the pause (255) at 3 and the closing silence (0) at 6.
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
    // The third word is the only content word. Word 1 sees it at distance 2 and word 2 at distance
    // 1; label 3 has four zeros because a word does not count itself.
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
            // Label 2 is the phone of the closing '^' word. After codes 43 to 46 its break is 4,
            // the value a Spanish 'Z' gives in the first test; after 47 it is 5.
            EXPECT_EQ(L(2)[47], code == 47 ? 5 : 4) << lang << " code " << code;
        }
    }
}

TEST_F(LabelTest, FrenchSyllableWithoutVowelBorrowsOrTakesE) {
    Build(TTS_LANG_FRENCH, {{Word{1, '\\', {Syl{{17}, {1}}}}, Word{1, '\\', {V(2)}}, Word{1, '\\', {Syl{{17}, {1}}}},
                             Word{1, '\\', {CV(7, 2)}}, Word{1, 'Z', {Syl{{17}, {1}}}}}});
    Make_HTS_Feature();
    // The words' phones sit at 1, 2, 3, 4-5 and 6 between the two silences, so labels 1, 3 and 6
    // are the lone consonants 17. Field 25 is the syllable's vowel.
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
    // Each word has six phones after the opening silence: label 247 is phone 246 counted from
    // zero, and 246 / 6 gives word 41.
    EXPECT_EQ(WordIndex_of_HTS_phone[247], 41);
    EXPECT_EQ(WordIndex_of_HTS_phone[248], 40);
    // More words than the records hold never read past them.
    gTI_pVariable->nWordCnt = 400;
    // Both counts are raised by hand after Build, so the sentence total and the phrase agree on
    // 400.
    gTI_pVariable->astPhrase[0].nWordNum = 400;
    Make_HTS_Feature();
    EXPECT_EQ(Size(), 249);
}

TEST_F(LabelTest, KoreanLoneIForVoiceActorOne) {
    SetVoice(0, TTS_LANG_KOREAN, 1);
    Build(TTS_LANG_KOREAN, {{Word{11, 'Z', {V(30)}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 3);
    // The lone Spanish phone has 0 on both sides; here 31 stands before and 255 after, with the
    // label count still three.
    EXPECT_EQ(L(1)[1], 31);
    EXPECT_EQ(L(1)[3], 255);
    EXPECT_EQ(L(1)[47], 3);
}

TEST_F(LabelTest, MandarinPhrasesCountAsOneWordWithTones) {
    Build(TTS_LANG_MANDARIN, {{Word{0, '\\', {Syl{{5, 1}, {1, 2}, "03"}, Syl{{6, 2}, {1, 2}, "01"}}},
                               Word{0, 'Z', {Syl{{7, 3}, {1, 2}, "44"}}}}});
    Make_HTS_Feature();
    ASSERT_EQ(Size(), 8);
    // The tone string holds one digit per phone: "03" gives 0 to the consonant and 3 to the vowel,
    // "44" gives 4 to both. The two words built count as one word of three syllables, hence 1 in
    // field 44 and 3 in field 32.
    const int tones[6] = {0, 3, 0, 1, 4, 4};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(L(k)[44], 1) << k;
        EXPECT_EQ(L(k)[47], k >= 5 ? 4 : 1) << k;  // the phrase's last syllable keeps its break
        EXPECT_EQ(L(k)[32], 3) << k;
        EXPECT_EQ(L(k)[53], tones[k - 1]) << k;
    }
    EXPECT_EQ(L(3)[13], 1);
}

// label_dump prints a label a line and, with a written model, five durations a label;
// a description it cannot read fails the program.
TEST_F(LabelTest, LabelDumpPrintsLabelsAndDurations) {
    const std::string description = dir_.Path("sentence.txt"), model = dir_.Path("dump_zq1.dat");
    const std::string text = "language 3\nphrase\nword 0 Z\nsyllable 4 5:2\n";
    ASSERT_TRUE(testsupport::WriteFile(description, testsupport::Bytes(text.begin(), text.end())));
    htsmodel::ModelDesc m = htsmodel::MinimalModel(0, 39);
    m.dur_mean = {{65536, 65536, 65536, 65536, 65536}};
    ASSERT_EQ(htsmodel::WriteModelFile(model, htsmodel::EncodeModel(m), 0), "");
    const char* dump = std::getenv("LABEL_DUMP");
    ASSERT_NE(dump, nullptr);
    std::istringstream out(testsupport::CommandOutput(std::string(dump) + " " + description + " " + model));
    std::vector<std::vector<int>> rows;
    for (std::string line; std::getline(out, line);) {
        std::istringstream in(line);
        rows.emplace_back();
        for (int v; in >> v;) rows.back().push_back(v);
    }
    ASSERT_EQ(rows.size(), 8u);  // four labels, then their durations
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[k].size(), 54u) << k;
    EXPECT_EQ(rows[1][2], 4);
    EXPECT_EQ(rows[2][2], 5);
    EXPECT_EQ(rows[1][3], 5);
    // One stored row serves all labels: its 65536 comes out as 2 on a phone, while the opening
    // silence gets 6 in each state.
    EXPECT_EQ(rows[4], (std::vector<int>{6, 6, 6, 6, 6}));
    EXPECT_EQ(rows[5], (std::vector<int>{2, 2, 2, 2, 2}));

    // The syllable line comes before any word line, so there is no word to hold it.
    const std::string bad = dir_.Path("bad.txt"), badText = "phrase\nsyllable 4\n";
    ASSERT_TRUE(testsupport::WriteFile(bad, testsupport::Bytes(badText.begin(), badText.end())));
    EXPECT_NE(testsupport::RunCommand(std::string(dump) + " " + bad + " 2>/dev/null"), 0);
}

}  // namespace
