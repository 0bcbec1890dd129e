// The engine's two sentence phases on Korean text in process, over the data the build
// writes (dictionary, emotion words, placeholder voices), for every Korean voice actor:
// the labels of a known sentence phone by phone, the emotion field of the emotional voice
// under each use mode with the real scorers, its model reloads, and the label
// adjustments of the short sentences that reach them.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hts_engine.h"
#include "korean_test_support.h"
#include "platform/test_support.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_settings.h"
#include "speech/tts_state.h"

using kortest::EucKr;

// The model reload of the emotional voice, counted on its way through (linked with
// --wrap, so the engine's own reload runs underneath).
namespace {
int s_reloads = 0;
}
extern "C" int __real_nVen_TTS_OpenHTSDB(void);
extern "C" int __wrap_nVen_TTS_OpenHTSDB(void) {
    ++s_reloads;
    return __real_nVen_TTS_OpenHTSDB();
}

namespace {

using Label = std::array<uint8_t, 54>;

// What one pair of phases left for a sentence.
struct Analysed {
    int phase1 = 0, phase2 = 0;
    std::vector<Label> labels;
    int emotion = 0, sentenceClass = 0, reloads = 0;
};

bool IsPhone(const Label& l) { return l[2] != 0 && l[2] != 255; }

class KoreanRequest : public ::testing::Test {
protected:
    void TearDown() override { nVen_TTS_CloseDB(); }

    // Sets the voice as a host does and prepares the request: the data opens here.
    void Start(int actor, const std::string& utf8, int emotion = -1, const char* dir = std::getenv("KOREAN_DATA_DIR")) {
        ASSERT_NE(dir, nullptr);
        ASSERT_EQ(nVen_SetTTS_Language(TTS_LANG_KOREAN), 1);
        ASSERT_EQ(nVen_SetTTS_SmplRate(TTS_RATE_22K), 1);
        ASSERT_EQ(nVen_SetTTS_DBPATH((std::string(dir) + "/").c_str()), 1);
        ASSERT_EQ(nVen_SetTTS_VoiceActor(actor), 1);
        if (emotion >= 0) {
            ASSERT_EQ(nVen_SetTTS_Emotion(emotion), 1);
        }
        nVen_SetTTS_SynthesisMode(0);
        ASSERT_EQ(nVen_TTS_AllocMemory(), 1);
        ASSERT_EQ(nVen_TTS_InitGlobalData(), 1);
        text_ = EucKr(utf8);
        ASSERT_EQ(nVen_TTS_SetInputData(text_.data()), 1) << gTI_pVariable->nErrCode;
    }

    static Analysed Next() {
        Analysed a;
        a.phase1 = nVen_TTS_PreprocessPhase1(nullptr);
        if (a.phase1 != 1) return a;
        a.phase2 = nVen_TTS_PreprocessPhase2(nullptr);
        for (int k = 0; k < engine.label.size; ++k) {
            Label l;
            std::memcpy(l.data(), engine.label.label[k], l.size());
            a.labels.push_back(l);
        }
        a.emotion = g_nTTS_VoiceEmotion;
        a.sentenceClass = g_nTTS_PASentence;
        a.reloads = s_reloads;
        return a;
    }

    // Every sentence of the request, until the first phase reports the end.
    static std::vector<Analysed> All() {
        std::vector<Analysed> out;
        for (Analysed a = Next(); a.phase1 == 1; a = Next()) out.push_back(a);
        return out;
    }

    std::string text_;
};

class KoreanEngine : public KoreanRequest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Actors, KoreanEngine, ::testing::Values(0, 1, 2, 5));

// One syllable of the known sentence: its phones as parametric phone ids.
using Syllable = std::vector<int>;

TEST_P(KoreanEngine, KnownSentenceGivesThePhonesOfItsPronunciation) {
    const int actor = GetParam();
    // Read as 달기 갑쓸 조아 할 쑤 읻따.
    Start(actor, "닭이 값을 좋아 할 수 있다.");
    const std::vector<std::vector<Syllable>> words = {
        {{3, 21, 41}, {1, 30}},         // d a L . g i
        {{1, 21, 40}, {19, 29, 41}},    // g a P . S f L
        {{10, 25}, {21}},               // j o . a
        {{15, 21, 41}},                 // h a L
        {{19, 27}},                     // S u
        {{30, 39}, {17, 21}},           // i T . D a
    };
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 1u);
    const Analysed& a = sentences[0];
    ASSERT_EQ(a.phase2, 1);
    // Choosing the emotional voice means emotion from the text: 좋 is on the joy list.
    if (actor == 2) {
        EXPECT_EQ(a.emotion, 1);
    }
    const std::vector<Label>& labels = a.labels;
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front(), Label{});
    EXPECT_EQ(labels.back(), Label{});

    const stTTSVar* v = gTI_pVariable;
    ASSERT_EQ(v->nWordCnt, static_cast<int>(words.size()));
    size_t k = 1;
    int phrase = 0, inPhrase = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        if (inPhrase == v->astPhrase[phrase].nWordNum) {
            // Phrases are parted by a pause label.
            ASSERT_LT(k, labels.size());
            EXPECT_EQ(labels[k][2], 255) << "before word " << w;
            ++k, ++phrase, inPhrase = 0;
        }
        ++inPhrase;
        const int syllables = static_cast<int>(words[w].size());
        for (int m = 0; m < syllables; ++m) {
            const Syllable& s = words[w][m];
            const int n = static_cast<int>(s.size());
            const int vowel = n == 1 || (n == 2 && s[0] >= 21 && s[0] <= 37) ? s[0] : s[1];
            for (int t = 0; t < n; ++t, ++k) {
                ASSERT_LT(k, labels.size());
                const Label& l = labels[k];
                SCOPED_TRACE("word " + std::to_string(w) + " syllable " + std::to_string(m) + " phone " +
                             std::to_string(t));
                EXPECT_EQ(l[2], s[t]);
                EXPECT_EQ(l[1], labels[k - 1][2]);
                EXPECT_EQ(l[3], labels[k + 1][2]);
                EXPECT_EQ(l[5], t);
                EXPECT_EQ(l[6], n - 1 - t);
                EXPECT_EQ(l[12], n);
                EXPECT_EQ(l[13], m);
                EXPECT_EQ(l[14], syllables - 1 - m);
                EXPECT_EQ(l[25], vowel);
                EXPECT_EQ(l[32], syllables);
                EXPECT_EQ(l[53], actor == 2 ? 1 : 0);
            }
        }
    }
    EXPECT_EQ(k + 1, labels.size());
    EXPECT_EQ(phrase + 1, v->nPhraseCnt);
    // The sentence's last word ends it: break class 4.
    EXPECT_EQ(labels[k - 1][47], 4);
}

// The adjustments the label builder makes for two short sentences, as the front-end
// delivers them: a lone "i", and "g" + "u" opening a phrase that ends on a break.
TEST_P(KoreanEngine, ShortSentencesGetTheirLabelAdjustments) {
    const int actor = GetParam();
    // One request each: the splitter would join two short sentences into one.
    Start(actor, "이.");
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 1u);
    const std::vector<Label> lone = sentences[0].labels;
    nVen_TTS_CloseDB();
    Start(actor, "구.");
    sentences = All();
    ASSERT_EQ(sentences.size(), 1u);
    const std::vector<Label> gu = sentences[0].labels;

    ASSERT_EQ(lone.size(), 3u);
    ASSERT_EQ(lone[1][2], 30);
    if (actor <= 2) {
        EXPECT_EQ(lone[1][1], 31);
        EXPECT_EQ(lone[1][3], 255);
        EXPECT_EQ(lone[1][47], 3);
    } else {
        EXPECT_EQ(lone[1][31], 1);
        EXPECT_EQ(lone[1][1], 255);
        EXPECT_EQ(lone[1][3], 0);
        EXPECT_EQ(lone[1][47], 4);
    }

    ASSERT_EQ(gu.size(), 4u);
    ASSERT_EQ(gu[1][2], 1);
    ASSERT_EQ(gu[2][2], 27);
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        if (actor == 2) {
            for (int f : {14, 16, 28}) EXPECT_EQ(gu[k][f], 1) << f;
            for (int f : {32, 43}) EXPECT_EQ(gu[k][f], 2) << f;
            EXPECT_EQ(gu[k][47], 4);
        } else {
            EXPECT_EQ(gu[k][47], 2);
            EXPECT_EQ(gu[k][32], 1);
        }
    }
}

// The two whole-sentence adjustments that hold for every voice: 홈 alone ("h o M") gets
// the positions of a longer phrase, and a final "E" after "g" becomes "e".
TEST_F(KoreanRequest, WholeSentenceAdjustments) {
    Start(0, "홈.");
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 1u);
    const std::vector<Label>& home = sentences[0].labels;
    ASSERT_EQ(home.size(), 5u);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        for (int f : {9, 15, 16, 30, 40, 47}) EXPECT_EQ(home[k][f], 2) << f;
        for (int f : {28, 33, 34, 35, 37}) EXPECT_EQ(home[k][f], 1) << f;
        EXPECT_EQ(home[k][43], 5);
        EXPECT_EQ(home[k][44], 3);
    }
    nVen_TTS_CloseDB();

    Start(0, "계.");
    sentences = All();
    ASSERT_EQ(sentences.size(), 1u);
    const std::vector<Label>& gye = sentences[0].labels;
    ASSERT_EQ(gye.size(), 4u);
    EXPECT_EQ(gye[1][2], 1);
    EXPECT_EQ(gye[1][3], 31);
    EXPECT_EQ(gye[1][25], 31);
    EXPECT_EQ(gye[2][2], 31);
    EXPECT_EQ(gye[2][25], 31);
}

// The emotion field of the emotional voice and its model reloads, per use mode.
class KoreanEmotion : public KoreanRequest {
protected:
    void SetUp() override { s_reloads = 0; }
    static void ExpectEmotionField(const Analysed& a, int emotion) {
        ASSERT_EQ(a.phase2, 1);
        for (const Label& l : a.labels) EXPECT_EQ(l[53], IsPhone(l) ? emotion : 0);
    }
};

TEST_F(KoreanEmotion, FixedEmotionMarksEveryPhoneAndNeverReloads) {
    Start(2, "친구가 학교에서 책을 읽는다. 너무 슬퍼요.", 3);
    ASSERT_EQ(g_nTTS_UseEmotionMode, 1);
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 2u);
    for (const Analysed& a : sentences) ExpectEmotionField(a, 3);
    EXPECT_EQ(s_reloads, 0);
}

TEST_F(KoreanEmotion, TextChoosesEachSentencesEmotionAndReloadsOnChange) {
    // Choosing the voice sets emotion 6: emotion from the text.
    Start(2, "정말 고마워요. 친구가 좋다. 너무 슬퍼요. 친구가 학교에서 책을 읽는다.");
    ASSERT_EQ(g_nTTS_UseEmotionMode, 2);
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 4u);
    struct Expected {
        int emotion, sentenceClass, reloads;
    };
    const Expected expected[] = {
        {1, 2, 1},  // a whole-sentence pattern (201): joy, consistent; the first sentence loads
        // The joy list outweighs the warmth list: same emotion, no reload; the similarity
        // checks find words outside the lists, so the class stays 0.
        {1, 0, 1},
        {3, 3, 2},  // pattern 303: sadness, to unit selection in the mixed mode
        {0, 0, 3},  // the calm lists win; back to emotion 0
    };
    for (size_t i = 0; i < sentences.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sentences[i].emotion, expected[i].emotion);
        EXPECT_EQ(sentences[i].sentenceClass, expected[i].sentenceClass);
        EXPECT_EQ(sentences[i].reloads, expected[i].reloads);
        ExpectEmotionField(sentences[i], expected[i].emotion);
    }
}

TEST_F(KoreanEmotion, RandomEmotionReloadsOnlyWhenTheDrawChanges) {
    Start(2, "친구가 학교에서 책을 읽는다. 너무 슬퍼요. 정말 고마워요. 친구가 좋다. 학교에서 책을 읽는다. "
             "친구가 가방을 든다. 정말 좋다. 책을 읽는다.", 5);
    ASSERT_EQ(g_nTTS_UseEmotionMode, 3);
    // The draws the engine will make, from a seed of the test's own.
    srand48(29);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(static_cast<int>(lrand48() % 5));
    srand48(29);
    std::vector<Analysed> sentences = All();
    ASSERT_GE(sentences.size(), 5u);
    ASSERT_LE(sentences.size(), draws.size());
    int loaded = 0, reloads = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        SCOPED_TRACE(i);
        if (draws[i] != loaded) ++reloads, loaded = draws[i];
        EXPECT_EQ(sentences[i].emotion, draws[i]);
        EXPECT_EQ(sentences[i].reloads, reloads);
        ExpectEmotionField(sentences[i], draws[i]);
    }
    // The seed repeats a draw, so some sentence keeps the loaded model.
    EXPECT_LT(reloads, static_cast<int>(sentences.size()));
}

TEST_F(KoreanEmotion, CutWordFileFallsBackToEmotionZero) {
    // The build's data, but with half of the emotion word file.
    namespace fs = std::filesystem;
    testsupport::ScratchDir scratch;
    const fs::path data = std::getenv("KOREAN_DATA_DIR");
    for (const fs::directory_entry& e : fs::directory_iterator(data))
        if (e.path().filename() != "kr_dic_emo_unit.dat")
            fs::create_symlink(e.path(), fs::path(scratch.path()) / e.path().filename());
    testsupport::Bytes words = testsupport::ReadFile((data / "kr_dic_emo_unit.dat").string());
    ASSERT_GT(words.size(), 16u);
    std::ofstream(scratch.Path("kr_dic_emo_unit.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() / 2));

    Start(2, "너무 슬퍼요. 정말 고마워요.", -1, (scratch.path() + "/").c_str());
    EXPECT_EQ(g_nTTS_VoiceEmotion, 0);
    std::vector<Analysed> sentences = All();
    ASSERT_EQ(sentences.size(), 2u);
    for (const Analysed& a : sentences) {
        EXPECT_EQ(a.emotion, 0);
        ExpectEmotionField(a, 0);
    }
    EXPECT_EQ(s_reloads, 0);
}

}  // namespace
