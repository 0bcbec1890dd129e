// Language codes, the sampling-rate resolver and the work-area layout of the state record.
#include "fake_services.h"

namespace {

#ifdef NVEN_SERVICE_BUILD
constexpr int kLast = 12;
#else
constexpr int kLast = 13;
#endif

TEST(EngineState, LanguageOutOfRangeSelectsUsEnglish) {
    for (int bad : {kLast + 1, -1, 100}) {
        // Starting each round from language 5 makes the 0 read afterwards proof that a bad code
        // replaces the selection instead of leaving it alone.
        nVen_SetTTS_Language(5);
        EXPECT_EQ(nVen_SetTTS_Language(bad), 0) << bad;
        EXPECT_EQ(nVen_GetTTS_Language(), 0) << bad;
    }
    EXPECT_EQ(nVen_SetTTS_Language(kLast), 1);
    EXPECT_EQ(nVen_GetTTS_Language(), kLast);
}

TEST(EngineState, RateResolverFollowsLanguageDefaults) {
#ifdef NVEN_SERVICE_BUILD
    const int k22[] = {0, 2, 6, 7};
#else
    const int k22[] = {0, 2, 6, 7, 13};
#endif
    for (int lang = 0; lang <= kLast; ++lang) {
        g_nTTS_Language = lang;
        bool is22 = std::find(std::begin(k22), std::end(k22), lang) != std::end(k22);
        // Code 4 leaves the choice to the language, so the answer is 3 for the languages in k22
        // and 0 for the others; codes 0 and 3 below override the language.
        g_nTTS_SmplRate = 4;
        EXPECT_EQ(nVen_GetTTS_DBSmplRate(), is22 ? 3 : 0) << lang;
        g_nTTS_SmplRate = 0;
        EXPECT_EQ(nVen_GetTTS_DBSmplRate(), 0) << lang;
        g_nTTS_SmplRate = 3;
        EXPECT_EQ(nVen_GetTTS_DBSmplRate(), 3) << lang;
        g_nTTS_SmplRate = 1;  // any other code behaves like the default
        EXPECT_EQ(nVen_GetTTS_DBSmplRate(), is22 ? 3 : 0) << lang;
    }
}

TEST(EngineState, PcmChunkAreaEndsAtTheScratchMemoryEnd) {
    struct Case { int lang; ptrdiff_t offset; };
    // With rate code 4, language 1 resolves to 0 and language 0 to 3. The second chunk area starts
    // 102004 - 86004 = 16000 bytes earlier, so with the same end it is that much larger.
    for (Case c : {Case{1, 102004}, Case{0, 86004}}) {
        g_nTTS_Language = c.lang;
        g_nTTS_SmplRate = 4;
        ASSERT_EQ(nVen_TTS_AllocMemory(), 1);
        auto* chunk = reinterpret_cast<unsigned char*>(g_stTTSVar->psPcmChunk);
        EXPECT_EQ(chunk - g_pcShareMemory, c.offset) << c.lang;
        EXPECT_EQ(g_stTTSVar->pScratchLex, g_pcShareMemory + 4);
        EXPECT_EQ(g_stTTSVar->pWorkArea1, g_pcShareMemory + 131592);
        EXPECT_EQ(g_stTTSVar->pWorkArea4, g_pcShareMemory + 65796);
    }
}

TEST(EngineState, StatusChangeKeepsTheStatusFromBeforeARingWait) {
    nVen_TTS_SetStatus(10);
    // Going from 10 to 20 keeps 10, going from 20 to 14 keeps it still, and only the ordinary
    // change from 14 to 15 stores a new value, 14.
    nVen_TTS_SetStatus(20);
    EXPECT_EQ(nVen_TTS_GetPrevStatus(), 10);
    nVen_TTS_SetStatus(14);  // leaving the wait does not overwrite the kept status
    EXPECT_EQ(nVen_TTS_GetPrevStatus(), 10);
    nVen_TTS_SetStatus(15);
    EXPECT_EQ(nVen_TTS_GetPrevStatus(), 14);
}

TEST(EngineState, MillisecondClockWrapsEveryThousandSeconds) {
    EXPECT_LT(nVen_TTS_GetTime_msec(), 1000u * 1000u);
    EXPECT_EQ(nVen_CheckValueInRange(2, 4, 4), 1);
    EXPECT_EQ(nVen_CheckValueInRange(2, 4, 5), 0);
    // As an unsigned number -1 is the largest value there is, so it has to fail the upper bound.
    EXPECT_EQ(nVen_CheckValueInRange(0, 4, static_cast<unsigned>(-1)), 0);
}

}  // namespace
