// Sentence drivers: each language's chain in order, the stop at the first failing
// operation, the completion codes, and the emotional Korean voice's emotion choice,
// hand-over of the records in place and model reloads.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_services.h"
#include "speech/frontend_services.h"
#include "speech/tts_services.h"

namespace {

// A file-level list because the completion callback gets only a code, with no context to reach the
// fixture.
std::vector<int> s_codes;
void Collect(int code) { s_codes.push_back(code); }

// Drives the two phases against the fakes, which record operations by name in fake::calls and take
// their results from fake::script.
class DriversTest : public EngineTest {
protected:
    // Writes the globals directly, past the setters and their checks, so a case can combine values
    // a setter would refuse, such as US actor 5 with mode 2.
    void Begin(int language, int actor = 0, int mode = 0, int use_mode = 0) {
        g_nTTS_Language = language;
        g_nTTS_VoiceActor = actor;
        g_nTTS_SynthesisMode = mode;
        g_nTTS_UseEmotionMode = use_mode;
        g_nTTS_PASentence = 0;
        stTTSVar* v = gTI_pVariable;
        v->cLanguage = static_cast<int8_t>(language);
        // sizeof takes in the whole array, so the length passed is 31 although the text has 22
        // characters.
        nVen_SetRequestText(v, text_, static_cast<int32_t>(sizeof text_ - 1));
        // Enough for four calls of Sentence. A test that needs more, or the end of the text, puts
        // in its own list after Begin.
        fake::script.sentences = {{1000}, {1000}, {1000}, {1000}};
        fake::calls.clear();
        fake::statesSeen.clear();
        s_codes.clear();
    }
    // One sentence through both phases; the front-end calls made.
    std::vector<std::string> Sentence() {
        fake::calls.clear();
        // Phase 2 is skipped when phase 1 returns 0. The calls are those of this sentence alone,
        // while s_codes grows until the next Begin.
        if (nVen_TTS_PreprocessPhase1(Collect)) nVen_TTS_PreprocessPhase2(Collect);
        return fake::calls;
    }
    char text_[32] = "One. Two. Three. Four.";
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(DriversTest, EachLanguageRunsItsChainInOrder) {
    // US actors 1 and 5 expect the US2 break pass and actor 0 does not. Begin leaves
    // g_nTTS_PASentence at 0, so the Korean mode 1 row expects no PassToSynthesis_Kor, while the
    // mode 2 row expects it with the same class.
    struct Case { const char* name; int lang, actor, mode; Calls calls; } cases[] = {
        {"US", 0, 0, 0, {"nVen_tokenStructMemAssign", "nVen_ExtractOneSentence", "nVen_GetPOSTagFromTP",
                         "nVen_GetPhoneInfo", "nVen_Predict_BreakIndex", "Make_HTS_Feature"}},
        {"US actor 1", 0, 1, 0, {"nVen_tokenStructMemAssign", "nVen_ExtractOneSentence", "nVen_GetPOSTagFromTP",
                                 "nVen_GetPhoneInfo", "nVen_Predict_BreakIndex", "nVen_Predict_BreakIndex_US2",
                                 "Make_HTS_Feature"}},
        {"US actor 5 units", 0, 5, 2, {"nVen_tokenStructMemAssign", "nVen_ExtractOneSentence",
                                       "nVen_GetPOSTagFromTP", "nVen_GetPhoneInfo", "nVen_Predict_BreakIndex",
                                       "nVen_Predict_BreakIndex_US2", "Make_HTS_Feature", "Pass_To_Synthesis_US"}},
        {"French units", 1, 0, 2, {"nVen_tokenStructMemAssign", "nVen_ExtractOneSentence_French",
                                   "nVen_GetPOSTagFromTP_French", "nVen_GetPhoneInfo_French",
                                   "nVen_Predict_BreakIndex_French", "nVfr_Liaison", "Make_HTS_Feature",
                                   "Pass_To_Synthesis_French"}},
        {"UK", 2, 0, 0, {"nVen_tokenStructMemAssign", "nVen_ExtractOneSentence", "nVen_GetPOSTagFromTP",
                         "nVen_GetPhoneInfo_UK", "nVen_Predict_BreakIndex", "nVen_Predict_BreakIndex_UK",
                         "Make_HTS_Feature"}},
        {"German units", 4, 0, 2, {"nVen_ExtractOneSentence_MVTP", "Process_MVTP", "Adjust_MVTP",
                                   "Make_HTS_Feature", "Pass_To_Synthesis_MVTP"}},
        {"Japanese", 13, 0, 0, {"nVen_ExtractOneSentence_MVTP", "Process_MVTP", "Adjust_MVTP", "Make_HTS_Feature"}},
        {"Korean", 6, 0, 0, {"Kor_ExtractOneSentence", "GetPosTagging", "GetIPInfo", "GetCartInfo",
                             "Kor_AdjustPhonemeForHTS", "Make_HTS_Feature"}},
        {"Korean mode 1 unit class", 6, 2, 1, {"Kor_ExtractOneSentence", "GetPosTagging", "GetIPInfo",
                                               "GetCartInfo", "Kor_AdjustPhonemeForHTS", "Make_HTS_Feature"}},
        {"Korean units", 6, 2, 2, {"Kor_ExtractOneSentence", "GetPosTagging", "GetIPInfo", "GetCartInfo",
                                   "Kor_AdjustPhonemeForHTS", "Make_HTS_Feature", "PassToSynthesis_Kor"}},
    };
    for (const Case& c : cases) {
        // Use mode 1 means an emotion fixed by the host, so the Korean rows expect no emotion
        // scorer between GetIPInfo and GetCartInfo.
        Begin(c.lang, c.actor, c.mode, 1);
        EXPECT_EQ(Sentence(), c.calls) << c.name;
        // Each phase reports once, so a good sentence gives two codes.
        EXPECT_EQ(s_codes, (std::vector<int>{TTS_DONE_OK, TTS_DONE_OK})) << c.name;
        EXPECT_EQ(gTI_pVariable->nPhraseIdx, 0);
    }
}

TEST_F(DriversTest, ChainStopsAtTheFirstFailingOperation) {
    // The lists hold the calls of phase 2 alone and end with the failing operation itself, which
    // is recorded although it fails.
    struct Case { int lang, actor, mode; const char* failing; Calls calls; } cases[] = {
        {0, 1, 2, "nVen_GetPhoneInfo", {"nVen_GetPOSTagFromTP", "nVen_GetPhoneInfo"}},
        {0, 1, 2, "nVen_Predict_BreakIndex_US2", {"nVen_GetPOSTagFromTP", "nVen_GetPhoneInfo",
                                                  "nVen_Predict_BreakIndex", "nVen_Predict_BreakIndex_US2"}},
        {0, 0, 2, "Pass_To_Synthesis_US", {"nVen_GetPOSTagFromTP", "nVen_GetPhoneInfo", "nVen_Predict_BreakIndex",
                                           "Make_HTS_Feature", "Pass_To_Synthesis_US"}},
        {1, 0, 2, "nVfr_Liaison", {"nVen_GetPOSTagFromTP_French", "nVen_GetPhoneInfo_French",
                                   "nVen_Predict_BreakIndex_French", "nVfr_Liaison"}},
        {2, 0, 0, "nVen_Predict_BreakIndex", {"nVen_GetPOSTagFromTP", "nVen_GetPhoneInfo_UK",
                                              "nVen_Predict_BreakIndex"}},
        {3, 0, 2, "Make_HTS_Feature", {"Process_MVTP", "Adjust_MVTP", "Make_HTS_Feature"}},
        {6, 0, 0, "GetIPInfo", {"GetPosTagging", "GetIPInfo"}},
        {6, 0, 0, "GetCartInfo", {"GetPosTagging", "GetIPInfo", "GetCartInfo"}},
    };
    for (const Case& c : cases) {
        Begin(c.lang, c.actor, c.mode, 1);
        fake::script.failingOps = {c.failing};
        ASSERT_EQ(nVen_TTS_PreprocessPhase1(Collect), 1);
        fake::calls.clear();
        EXPECT_EQ(nVen_TTS_PreprocessPhase2(Collect), 0) << c.failing;
        EXPECT_EQ(fake::calls, c.calls) << c.failing;
        EXPECT_EQ(s_codes, (std::vector<int>{TTS_DONE_OK, TTS_DONE_NOTHING})) << c.failing;
    }
    // The UK second break pass is run for nothing: its failure is ignored.
    Begin(2);
    // Only the UK pass fails here; for the same language a failing nVen_Predict_BreakIndex stops
    // the chain in the table above.
    fake::script.failingOps = {"nVen_Predict_BreakIndex_UK"};
    nVen_TTS_PreprocessPhase1(nullptr);
    EXPECT_EQ(nVen_TTS_PreprocessPhase2(nullptr), 1);
}

TEST_F(DriversTest, NoWordFromTheLibraryFailsTheAnalysis) {
    Begin(TTS_LANG_ITALIAN);
    // No operation is set to fail: the word count of 0 alone must stop the chain before
    // Adjust_MVTP.
    fake::script.words = 0;
    EXPECT_EQ(Sentence(), (Calls{"nVen_ExtractOneSentence_MVTP", "Process_MVTP"}));
    EXPECT_EQ(s_codes, (std::vector<int>{TTS_DONE_OK, TTS_DONE_NOTHING}));
}

TEST_F(DriversTest, ExtractionCompletionCodes) {
    Begin(TTS_LANG_US_ENGLISH);
    fake::script.sentences = {{1000}};
    EXPECT_EQ(nVen_TTS_PreprocessPhase1(Collect), 1);
    EXPECT_EQ(nVen_TTS_PreprocessPhase1(Collect), 0);  // the text has ended
    fake::script.extractResult = -1;                   // a splitter that found nothing
    // Undoes the end of the text so that the splitter is asked again. Both outcomes return 0, and
    // only the code tells an ended text from a splitter that found nothing.
    gTI_pVariable->nTextEnded = 0;
    EXPECT_EQ(nVen_TTS_PreprocessPhase1(Collect), 0);
    EXPECT_EQ(s_codes, (std::vector<int>{TTS_DONE_OK, TTS_DONE_TEXT_ENDED, TTS_DONE_NOTHING}));
    // No text at all ends the text at once, without asking a splitter.
    for (int language : {0, 1, 3, 6}) {
        Begin(language);
        gTI_pVariable->pcText = nullptr;
        EXPECT_EQ(nVen_TTS_PreprocessPhase1(Collect), 0);
        EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
        EXPECT_EQ(s_codes, std::vector<int>{TTS_DONE_TEXT_ENDED});
        EXPECT_TRUE(fake::calls.empty());
    }
}

TEST_F(DriversTest, EmotionFromTheTextReadsTheSentenceInPlace) {
    WriteAllDataFiles();
    Begin(TTS_LANG_KOREAN, 2, 1, 2);
    g_nTTS_VoiceEmotion = 6;
    // Differs from the emotion 3 that the words will give, so exactly one reload is expected.
    g_nLoadedEmotion = 4;
    fake::script.emotionOfWords = 3;
    // The first similarity check finds nothing, so the second is asked and its 2 becomes the
    // class.
    fake::script.similarity = 0;
    fake::script.similarity2 = 2;
    fake::events.clear();
    Calls calls = Sentence();
    // Patterns and fragments come before the word scores, which are asked only when those find no
    // emotion; the similarity checks then supply the class.
    Calls expected = {"Kor_ExtractOneSentence", "GetPosTagging", "GetIPInfo",
                      "GetEmotion_PA 0-" + std::to_string(gTI_pVariable->nTextLen), "GetEmotion_PA 0-1",
                      "GetEmotion_PA_RPT 0-1", "GetEmotion", "CheckSimilarity 3", "CheckSimilarity_2",
                      "GetCartInfo", "Kor_AdjustPhonemeForHTS", "Make_HTS_Feature", "PassToSynthesis_Kor"};
    EXPECT_EQ(calls, expected);
    // Every scorer got the engine state itself: no copy of the linguistic area.
    ASSERT_FALSE(fake::statesSeen.empty());
    for (const void* state : fake::statesSeen) EXPECT_EQ(state, gTI_pVariable);
    EXPECT_EQ(g_nTTS_VoiceEmotion, 3);
    EXPECT_EQ(g_nTTS_PASentence, 2);
    EXPECT_EQ(g_nLoadedEmotion, 3);
    EXPECT_EQ(std::count(fake::events.begin(), fake::events.end(), "load_HTS"), 1);

    // The next sentence finds its emotion as a pattern; the class comes with it.
    fake::script.emotionOfSentence = 3;
    // similarity2 is still 2, so a class of 1 can only have come from the pattern.
    fake::script.patternClass = 1;
    fake::events.clear();
    calls = Sentence();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetEmotion"), 0);
    EXPECT_EQ(g_nTTS_PASentence, 1);
    EXPECT_EQ(std::count(fake::events.begin(), fake::events.end(), "load_HTS"), 0);  // same emotion
}

TEST_F(DriversTest, ChosenVoiceResetsTheLoadedEmotion) {
    WriteAllDataFiles();
    Begin(TTS_LANG_KOREAN, 2, 0, 2);
    g_nTTS_VoiceEmotion = 6;
    // A loaded 4 against the result 0 would call for a reload if the reset did not come first.
    g_nLoadedEmotion = 4;
    fake::events.clear();
    Sentence();  // no pattern, no word scores: emotion 0, which the reset makes current
    EXPECT_EQ(g_nTTS_VoiceEmotion, 0);
    EXPECT_EQ(g_nLoadedEmotion, 0);
    EXPECT_EQ(std::count(fake::events.begin(), fake::events.end(), "load_HTS"), 0);
}

TEST_F(DriversTest, RandomEmotionReloadsOnlyOnChange) {
    WriteAllDataFiles();
    Begin(TTS_LANG_KOREAN, 2, 0, 3);
    // Begin's four sentences would run out before the 40 rounds are done.
    fake::script.sentences = std::vector<std::vector<int>>(40, {1000});
    g_nLoadedEmotion = 0;
    srand48(7);
    // Starts at the loaded emotion, so changes counts what the driver must reload: draws of 2, 2,
    // 0 make two changes and two loads.
    int previous = 0, changes = 0;
    fake::events.clear();
    for (int i = 0; i < 40; ++i) {
        Sentence();
        EXPECT_GE(g_nTTS_VoiceEmotion, 0);
        EXPECT_LE(g_nTTS_VoiceEmotion, 4);
        if (g_nTTS_VoiceEmotion != previous) ++changes;
        previous = g_nTTS_VoiceEmotion;
    }
    // Without a change the next check would hold with 0 on both sides and prove nothing.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(std::count(fake::events.begin(), fake::events.end(), "load_HTS"), changes);
}

TEST_F(DriversTest, FailedModelReloadFailsTheSentence) {
    WriteAllDataFiles();
    Begin(TTS_LANG_KOREAN, 2, 0, 1);
    g_nTTS_UseEmotionMode = 3;
    g_nLoadedEmotion = -1;  // whatever is drawn differs
    fake::script.failingLoaders = {"load_HTS"};
    Calls calls = Sentence();
    // The reload comes before GetCartInfo in the chain, so its failure must keep that call from
    // being made.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetCartInfo"), 0);
    EXPECT_EQ(s_codes.back(), TTS_DONE_NOTHING);
}

// The service build sends sentences with a fixed phrase to the parametric voice.
TEST_F(DriversTest, FixedPhraseSentenceSkipsUnitSelectionInTheServiceBuild) {
    WriteAllDataFiles();
    Begin(TTS_LANG_KOREAN, 2, 1, 2);  // mixed mode: the class decides
    fake::script.emotionOfText = 2;
    // Class 1 in mode 1 would send the sentence to unit selection; the phrase alone has to prevent
    // it.
    fake::script.patternClass = 1;
    static char text[] = "\xc0\xbd\xbe\xc7\xc0\xbb \xc0\xe7\xbb\xfd\xc7\xd5\xb4\xcf\xb4\xd9.";  // 음악을 재생합니다.
    // Replaces the text given by Begin; static storage keeps it valid for as long as the record
    // points at it.
    gTI_pVariable->pcText = text;
    gTI_pVariable->nTextLen = static_cast<int32_t>(sizeof text - 1);
    // The scripted splitter takes the whole text as the sentence, so the phrase lies inside it.
    fake::script.extractResult = gTI_pVariable->nTextLen;
    Calls calls = Sentence();
    bool passed = std::count(calls.begin(), calls.end(), "PassToSynthesis_Kor") == 1;
#ifdef NVEN_SERVICE_BUILD
    EXPECT_FALSE(passed);
    // The class ends as 0 in spite of the scripted 1, which keeps a mode 1 sentence off the units.
    EXPECT_EQ(g_nTTS_PASentence, 0);
#else
    EXPECT_TRUE(passed);
    EXPECT_EQ(g_nTTS_PASentence, 1);
#endif
}
