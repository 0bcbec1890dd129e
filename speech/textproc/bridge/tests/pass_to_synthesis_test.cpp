// The pass to synthesis of the text-processing languages: the layout of hand-filled
// sentences (pauses, strengths, the 970 and 1,000 limits, the 290 cut, play-sync slots),
// and sentences of each language's test database through the bridge, whose feature
// vectors are seen reaching that language's own prosody trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "speech/frontend_services.h"
#include "speech/mvtp_engine.h"
#include "speech/prosody_trees.h"
#include "speech/tts_file.h"
#include "speech/tts_linguistic.h"
#include "speech/tts_services.h"

namespace {

// What the trees were asked, by language (the pitch tree; both duration trees read the
// same positions).
struct TreeCall {
    int language;
    std::vector<int8_t> features;
};
std::vector<TreeCall> s_calls;

}  // namespace

// The trees run underneath (linked with --wrap); each call is recorded on its way.
#define RECORDING_TREE(suffix, code)                                                   \
    extern "C" void __real_PitCART_##suffix(const int8_t*, int8_t*);                   \
    extern "C" void __wrap_PitCART_##suffix(const int8_t* f, int8_t* out) {            \
        s_calls.push_back({code, std::vector<int8_t>(f, f + PIT_FEATURES)});           \
        __real_PitCART_##suffix(f, out);                                               \
    }
RECORDING_TREE(SPN, TTS_LANG_SPANISH)
RECORDING_TREE(GER, TTS_LANG_GERMAN)
RECORDING_TREE(ITA, TTS_LANG_ITALIAN)
RECORDING_TREE(MEX, TTS_LANG_MEXICAN_SPANISH)
RECORDING_TREE(POR, TTS_LANG_PORTUGUESE)
RECORDING_TREE(BRA, TTS_LANG_BRAZILIAN_PORTUGUESE)
RECORDING_TREE(RUS, TTS_LANG_RUSSIAN)

namespace {

class PassLayout : public ::testing::Test {
protected:
    void SetUp() override {
        v_ = gTI_pVariable;
        std::memset(v_->astWord, 0, sizeof v_->astWord);
        std::memset(v_->astPhrase, 0, sizeof v_->astPhrase);
        v_->nWordCnt = v_->nSylTotal = v_->nPhraseCnt = 0;
        v_->cLanguage = TTS_LANG_SPANISH;
        g_stPlaySyncInfo.nNextEntry = 0;
        s_calls.clear();
    }
    // A word of one syllable over `phones` copies of the Spanish phone 1 ("a").
    void Word(int phones, char mark, char stress = '0') {
        stTTSWord& w = v_->astWord[v_->nWordCnt];
        for (int i = 0; i < phones; ++i) {
            w.acPhone[i] = static_cast<uint8_t>(1 + i % 2 * 17);  // a, s, a, s, ...
            w.acStressMark[i] = i == phones - 1 ? stress : '0';
            w.acPhoneType[i] = 2;
        }
        w.nPhoneCount = static_cast<int16_t>(phones);
        w.cBreak = mark;
        w.nTextStart = static_cast<int16_t>(3 * v_->nWordCnt);
        w.nTextEnd = static_cast<int16_t>(3 * v_->nWordCnt + 2);
        w.ptSyllable = &v_->astSyllable[v_->nSylTotal];
        w.nSylCount = 1;
        v_->astSyllable[v_->nSylTotal].nPhoneNum = static_cast<int16_t>(phones);
        ++v_->nSylTotal;
        ++v_->nWordCnt;
    }
    int Pass() {
        Build_PhraseStructure(v_);
        return Pass_To_Synthesis_MVTP();
    }
    std::vector<int> Strengths() const { return std::vector<int>(st_Bnd, st_Bnd + g_nPhones); }
    std::string Letters() const { return std::string(alphabet_ID, alphabet_ID + g_nPhones); }
    stTTSVar* v_ = nullptr;
};

TEST_F(PassLayout, AOneWordSentenceHasItsPausesOnBothSides) {
    struct Case {
        char mark, stress;
        std::vector<int> strengths;
    } cases[] = {
        {'Z', '0', {3, 3, 0, 3, 3, 3}},
        {'Z', '1', {3, 3, 0, 8, 3, 3}},
        {'^', '0', {3, 3, 0, 4, 4, 4}},
        {'^', '1', {3, 3, 0, 9, 4, 4}},
    };
    for (const Case& c : cases) {
        SetUp();
        Word(2, c.mark, c.stress);
        ASSERT_EQ(Pass(), 1);
        EXPECT_EQ(Strengths(), c.strengths) << c.mark << c.stress;
        EXPECT_EQ(Letters(), "##as##");
        EXPECT_EQ(std::vector<int>(WordIndex_of_phone, WordIndex_of_phone + 6), std::vector<int>(6, 0));
        EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 1u);
        EXPECT_EQ(s_calls.size(), 2u) << "one pitch target per phone";
    }
}

TEST_F(PassLayout, ALongSentenceIsCutAt290AndOnlyItsSpokenWordsAreSynced) {
    for (int w = 0; w < 30; ++w) Word(10, w == 29 ? 'Z' : '\\');
    ASSERT_EQ(Pass(), 1);
    ASSERT_EQ(g_nPhones, 290);
    EXPECT_EQ(alphabet_ID[288], 'a');
    EXPECT_EQ(alphabet_ID[289], '#');
    EXPECT_EQ(alphabet_ID[290], '#');
    EXPECT_EQ(st_Bnd[289], 3);
    // Position 290 belongs to word 28: the 28 words before it are spoken.
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 28u);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[27].nStart, 81);
}

TEST_F(PassLayout, WordsStopBeingLaidOutAfterPosition970) {
    for (int w = 0; w < 50; ++w) Word(20, '\\');
    ASSERT_EQ(Pass(), 1);
    // 48 words end at 962, the 49th runs past 970: a closing pair owned by the 50th.
    EXPECT_EQ(alphabet_ID[981], 18);  // past 970: the index stays, never read
    EXPECT_EQ(st_Bnd[982], 3);
    EXPECT_EQ(st_Bnd[983], 3);
    EXPECT_EQ(WordIndex_of_phone[982], 49);
    EXPECT_EQ(alphabet_ID[984], 0);
    // Targets are asked up to 970 only.
    EXPECT_EQ(s_calls.size(), 969u);
}

// Long words near the end of the arrays: the word that would run past them is not begun.
TEST_F(PassLayout, AWordThatWouldRunPastTheArraysIsNotBegun) {
    for (int w = 0; w < 9; ++w) Word(TTS_WORD_PHONES, '\\');
    ASSERT_EQ(Pass(), 1);
    // Eight words end at 962; the ninth would need 120 more and the closing pair.
    EXPECT_EQ(WordIndex_of_phone[962], 8);
    EXPECT_EQ(st_Bnd[962], 3);
    EXPECT_EQ(st_Bnd[963], 3);
    for (int p = 964; p < TTS_MAX_PHONES; ++p) ASSERT_EQ(st_Bnd[p], 0) << p;
    EXPECT_EQ(s_calls.size(), 960u);
}

TEST_F(PassLayout, PlaySyncSlotsWrapAfterTheLastOne) {
    g_stPlaySyncInfo.nNextEntry = 298;
    for (int w = 0; w < 4; ++w) Word(2, w == 3 ? 'Z' : '\\');
    ASSERT_EQ(Pass(), 1);
    EXPECT_EQ(std::vector<int>(WordIndex_of_phone, WordIndex_of_phone + 12),
              (std::vector<int>{298, 298, 298, 298, 299, 299, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[299].nStart, 3);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[1].nStart, 9);
}

TEST_F(PassLayout, LanguagesWithoutTreesKeepThePhoneIndices) {
    for (int language : {TTS_LANG_MANDARIN, TTS_LANG_CANTONESE, TTS_LANG_JAPANESE}) {
        SetUp();
        v_->cLanguage = static_cast<int8_t>(language);
        Word(2, 'Z');
        ASSERT_EQ(Pass(), 1);
        EXPECT_EQ(std::vector<int>(alphabet_ID, alphabet_ID + 6), (std::vector<int>{0, 0, 1, 18, 0, 0}));
        EXPECT_EQ(xpit[2], 0);
        EXPECT_TRUE(s_calls.empty());
    }
}

// A sentence of a language's test database through the whole bridge.
struct LanguageCase {
    int language;
    const char* sentence;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << "language " << c.language; }

class PassLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PassLanguages, TheLanguagesTreesSeeTheLaidOutPhones) {
    const LanguageCase& c = GetParam();
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = static_cast<int8_t>(c.language);
    std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s/", BRIDGE_TEST_DATA);
    const std::string path = std::string(g_TTSDB_PATH) + MVTP_DatabaseName(c.language);
    ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb"), 1) << path;
    ASSERT_EQ(Load_MVTP(), 1);
    std::string text = c.sentence;
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    g_stPlaySyncInfo.nNextEntry = 0;
    s_calls.clear();
    ASSERT_GT(nVen_ExtractOneSentence_MVTP(), 0);
    ASSERT_EQ(Process_MVTP(), 1);
    ASSERT_GE(v->nWordCnt, 3);
    ASSERT_EQ(Adjust_MVTP(), 1);
    ASSERT_EQ(Pass_To_Synthesis_MVTP(), 1);
    Unload_MVTP();
    nVen_TTS_fclose(&g_iorec_TagDict);

    // The phones, in order, as the voice's letters; one tree call each.
    const char* letters = MVTP_PhoneLetters(c.language);
    std::vector<int> phone_positions;
    std::string expected;
    for (int w = 0; w < v->nWordCnt; ++w)
        for (int p = 0; p < v->astWord[w].nPhoneCount; ++p) expected += letters[v->astWord[w].acPhone[p]];
    std::string laid_out;
    for (int p = 2; p < g_nPhones; ++p)
        if (alphabet_ID[p] != '#') {
            laid_out += static_cast<char>(alphabet_ID[p]);
            phone_positions.push_back(p);
        }
    EXPECT_EQ(laid_out, expected);
    ASSERT_EQ(s_calls.size(), phone_positions.size());
    int syllables = 0;
    for (int w = 0; w < v->nWordCnt; ++w) syllables += v->astWord[w].nSylCount;
    for (size_t k = 0; k < s_calls.size(); ++k) {
        const std::vector<int8_t>& f = s_calls[k].features;
        const int p = phone_positions[k];
        EXPECT_EQ(s_calls[k].language, c.language);
        EXPECT_EQ(letters[f[6]], alphabet_ID[p]) << k;
        EXPECT_EQ(f[2], st_Bnd[p]) << k;
        EXPECT_EQ(f[1], st_Bnd[p - 1]) << k;
        EXPECT_EQ(f[15], syllables) << "one phrase";
    }
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, static_cast<uint32_t>(v->nWordCnt));
}

INSTANTIATE_TEST_SUITE_P(Databases, PassLanguages,
                         ::testing::Values(LanguageCase{TTS_LANG_SPANISH, "La casa de mi abuela."},
                                           LanguageCase{TTS_LANG_MEXICAN_SPANISH, "La casa de mi abuela."},
                                           LanguageCase{TTS_LANG_GERMAN, "haus mein tee."},
                                           LanguageCase{TTS_LANG_ITALIAN, "casa pane mare vino."},
                                           LanguageCase{TTS_LANG_PORTUGUESE, "mesa porta livro dia."},
                                           LanguageCase{TTS_LANG_BRAZILIAN_PORTUGUESE, "mesa porta livro dia."},
                                           LanguageCase{TTS_LANG_RUSSIAN, "дом мама вода нет."}),
                         [](const auto& info) { return std::to_string(info.param.language); });

}  // namespace
