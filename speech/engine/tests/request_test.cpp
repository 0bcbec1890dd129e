// Whole requests through the command machine: a multi-sentence text read back byte for
// byte by a paced player across ring wraps and timer steps, texts that finish in the
// first burst, silence texts, failing and skipped sentences, stop, pause and refusals.
#include <cstring>

#include <android/log.h>
#include <android/log_capture.h>

#include "fake_services.h"
#include "speech/frontend_services.h"

namespace {

// Chunk sizes of up to 64,000 bytes that add up to at least `bytes`.
std::vector<int> Chunks(int bytes, int seed) {
    std::vector<int> sizes;
    for (int total = 0, i = seed; total < bytes; ++i) {
        int len = 64000 - (i * 7919) % 40000;
        len -= len % 2;
        sizes.push_back(len);
        total += len;
    }
    return sizes;
}

class RequestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WriteAllDataFiles();
        g_nTTS_Language = 0;  // US English, 22.05 kHz
    }
    // The plug-in's way of reading: at most 8,000 bytes from the read position, never past
    // the ring's end. Checks every byte against the stream and returns how many it took.
    uint32_t ReadChunk(uint32_t limit = 8000) {
        uint32_t unread = g_unTTSTotalSize - g_unCMXTotalSize;
        uint32_t pos = g_unCMXBufPos;
        uint32_t n = std::min({limit, unread, kRing - pos});
        for (uint32_t i = 0; i < n; ++i) {
            if (ring_[pos + i] != fake::PatternByte(read_ + i)) {
                ADD_FAILURE() << "byte " << read_ + i << " differs";
                return 0;
            }
        }
        pos += n;
        g_unCMXBufPos = pos >= kRing ? 0 : pos;
        g_unCMXTotalSize += n;
        read_ += n;
        return n;
    }
    // Reads until synthesis has ended and everything written was read, one tick after
    // every `perTick` bytes; returns the number of ticks.
    int Play(uint32_t perTick) {
        int tick = 0;
        while (!(nVen_TTS_GetSynthEndFlag() && g_unCMXTotalSize == g_unTTSTotalSize)) {
            for (uint32_t got = 0; got < perTick;) {
                uint32_t n = ReadChunk();
                if (n == 0) break;
                got += n;
            }
            ticks_.Fire();
            sawRingWait_ |= nVen_TTS_GetStatus() == TTS_ST_WAIT_RING;
            if (++tick > 100000) {
                ADD_FAILURE() << "request never ended";
                break;
            }
        }
        return tick;
    }
    uint64_t read_ = 0;
    bool sawRingWait_ = false;
};

TEST_F(RequestTest, PacedPlayerGetsEveryByteOnceAcrossWrapsAndTimerSteps) {
    const int each = static_cast<int>(kRing / 2);  // three sentences: the ring wraps, then fills
    fake::script.sentences = {Chunks(each, 0), Chunks(each, 5), Chunks(each, 11)};
    fake::script.msPerChunk = 20;  // six chunks per 120 ms decode slice
    ASSERT_EQ(nVen_PlayTTS("One sentence. Another one. And a third.", nullptr), 1);
    uint32_t firstBurst = g_unTTSTotalSize;
    EXPECT_GE(firstBurst, kStart22);  // the play-start fill, written on this thread
    ASSERT_TRUE(nven::TimerRegistered());
    EXPECT_EQ(ticks_.period, 140);
    int ticks = Play(16000);
    EXPECT_GE(fake::produced, 600000u);
    EXPECT_EQ(read_, fake::produced);
    EXPECT_GT(read_, kRing);  // the ring wrapped
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(sawRingWait_);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_FALSE(nven::TimerRegistered());
    EXPECT_FALSE(ticks_.running);
    EXPECT_EQ(g_bTTSDBOpened, 0);
    EXPECT_EQ(pcTextCopied, nullptr);
}

TEST_F(RequestTest, TextThatFitsTheFirstBurstEndsWithoutATimer) {
    fake::script.sentences = {{20000}, {12000}};
    ASSERT_EQ(nVen_PlayTTS("Short.", nullptr), 1);
    EXPECT_EQ(nVen_TTS_GetSynthEndFlag(), 1);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_EQ(ticks_.starts, 0);
    EXPECT_EQ(g_unTTSTotalSize, 32000u);
    EXPECT_EQ(g_bTTSDBOpened, 0);
    Play(8000);
    EXPECT_EQ(read_, 32000u);
}

// The excitation noise of a request starts from the load value whatever the requests
// before it drew, so the same text gives the same sound.
TEST_F(RequestTest, EveryRequestStartsTheNoiseAfresh) {
    fake::script.sentences = {{20000}};
    Global_seed = 777;  // what an earlier request's noise left
    ASSERT_EQ(nVen_PlayTTS("Short.", nullptr), 1);
    EXPECT_EQ(Global_seed, 1);
    Play(8000);
}

// The first burst runs on the caller's thread only until the play-start fill is written;
// the timer does the rest. A sentence that ends on the chunk reaching the fill is not left
// to be decoded again: the timer goes on with the next sentence.
TEST_F(RequestTest, FirstBurstStopsAtThePlayStartFill) {
    struct Case {
        int lang;
        std::vector<std::vector<int>> sentences;
        bool endWithLastChunk;
        uint32_t burst;
    } cases[] = {
        {1, {std::vector<int>(100, 8000)}, false, 128000},
        {0, {std::vector<int>(100, 8000)}, false, (kStart22 / 8000 + 1) * 8000},  // passing the fill
        {1, {std::vector<int>(16, 8000), std::vector<int>(10, 8000)}, true, 128000},
    };
    for (const Case& c : cases) {
        g_nTTS_Language = c.lang;
        fake::script.sentences = c.sentences;
        fake::script.endWithLastChunk = c.endWithLastChunk;
        fake::produced = 0;
        read_ = 0;
        ASSERT_EQ(nVen_PlayTTS("Long enough.", nullptr), 1);
        EXPECT_EQ(g_unTTSTotalSize, c.burst) << c.lang;
        EXPECT_TRUE(nven::TimerRegistered());
        Play(16000);
        EXPECT_EQ(read_, fake::produced);
        EXPECT_EQ(fake::produced, c.sentences.size() == 1 ? 800000u : 208000u);
        EXPECT_TRUE(nven::TextFinished());
    }
}

// The unit step's idle guard ends a request whose player has PCM waiting and reads none
// of it (here after the first burst), and such a request is not a finished text.
TEST_F(RequestTest, PlayerThatStopsReadingIsEndedByTheUnitStep) {
    fake::script.sentences.assign(600, std::vector<int>{1000});
    ASSERT_EQ(nVen_PlayTTS("Many sentences.", nullptr), 1);
    while (ReadChunk() > 0) {
    }
    for (int tick = 0; tick < 5000 && nVen_TTS_GetStatus() != TTS_ST_IDLE; ++tick) ticks_.Fire();
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_EQ(g_unTTSTotalSize - g_unCMXTotalSize, 201000u);  // 201 sentences nobody read
    EXPECT_FALSE(nven::TextFinished());
}

TEST_F(RequestTest, SilenceTexts) {
    struct Case { int lang; const char* text; int samples; } cases[] = {
        {0, "", 4410}, {0, " ", 4410}, {0, "  ", 8820}, {1, "", 3200}, {1, "  ", 6400}, {0, "   ", 0},
    };
    for (Case c : cases) {
        g_nTTS_Language = c.lang;
        ASSERT_EQ(nVen_PlayTTS(c.text, nullptr), 1) << c.lang << " '" << c.text << "'";
        EXPECT_EQ(AVR_SILENCE_LENGTH, c.samples) << c.lang << " '" << c.text << "'";
        EXPECT_EQ(g_stTTSVar->nTextLen, c.samples ? 1 : 3);
    }
}

TEST_F(RequestTest, UnanalysableFirstSentenceEndsWithError7) {
    fake::script.failAnalysisOf = 0;
    fake::script.failAnalysisTimes = 1;
    EXPECT_EQ(nVen_PlayTTS("???", nullptr), 1);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_ANALYSIS);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_EQ(g_bTTSDBOpened, 0);
}

// A sentence whose analysis fails is retried once and then skipped; the rest is spoken.
TEST_F(RequestTest, FailingSentenceIsSkippedAfterOneRetry) {
    struct Case { const char* name; int firstBytes; int failures; uint64_t spoken; } cases[] = {
        {"in the first burst, always failing", 20000, 1000000, 20000 + 30000},
        {"on a timer step, always failing", 400000, 1000000, 400000 + 30000},
        {"failing once, then analysed", 20000, 1, 20000 + 25000 + 30000},
    };
    for (const Case& c : cases) {
        fake::produced = 0;
        read_ = 0;
        fake::analysisCalls = 0;
        fake::script.sentences = {Chunks(c.firstBytes, 1), {25000}, {30000}};
        fake::script.sentences[0].back() -= static_cast<int>(
            [&] { int t = 0; for (int n : fake::script.sentences[0]) t += n; return t; }() - c.firstBytes);
        fake::script.failAnalysisOf = 1;
        fake::script.failAnalysisTimes = c.failures;
        ASSERT_EQ(nVen_PlayTTS("Fine. Broken. Fine.", nullptr), 1) << c.name;
        Play(40000);
        EXPECT_EQ(read_, c.spoken) << c.name;
        EXPECT_EQ(fake::produced, c.spoken) << c.name;
        EXPECT_LE(fake::analysisCalls, 4) << c.name;
        EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE) << c.name;
    }
}

TEST_F(RequestTest, StopFlagEndsTheRequestAtTheNextSynthesisCommand) {
    fake::script.sentences = {std::vector<int>(100, 8000)};
    ASSERT_EQ(nVen_PlayTTS("Long.", nullptr), 1);
    ASSERT_TRUE(nven::TimerRegistered());
    nVen_TTS_CmdProcess(TTS_CMD_STOP_FLAG);
    int calls = fake::decodeCalls;
    while (g_unTTSTotalSize - g_unCMXTotalSize > kRing - 150000) ReadChunk();  // room for a step
    ticks_.Fire();
    EXPECT_EQ(fake::decodeCalls, calls);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_FALSE(nven::TimerRegistered());
    EXPECT_EQ(nVen_CMX_CheckEnd(), 1);
    EXPECT_EQ(nVen_CMX_GetReadSize(100, 0), 0u);
}

TEST_F(RequestTest, NewRequestEndsTheRunningOne) {
    fake::script.sentences = {std::vector<int>(100, 8000)};
    ASSERT_EQ(nVen_PlayTTS("First.", nullptr), 1);
    ASSERT_EQ(ticks_.starts, 1);
    fake::events.clear();
    fake::produced = 0;
    ASSERT_EQ(nVen_PlayTTS("Second.", nullptr), 1);
    EXPECT_EQ(ticks_.starts, 2);
    EXPECT_TRUE(ticks_.running);
    // The first request's data were closed before the second opened its own.
    auto& e = fake::events;
    auto unload = std::find(e.begin(), e.end(), "unload_HTS");
    auto reopen = std::find(e.begin(), e.end(), "open us_dic.dat");
    EXPECT_TRUE(unload != e.end() && reopen != e.end() && unload < reopen);
    // Counters restarted with the new request; the chunk left over waits for room.
    EXPECT_EQ(g_unTTSTotalSize + gTI_pVariable->nPcmChunkLen, fake::produced);
    Play(40000);
    EXPECT_EQ(read_, fake::produced);
}

TEST_F(RequestTest, RefusedRequests) {
    static std::vector<std::string> errors;
    android_log_set_capture([](int prio, const char*, const char* text, void*) {
        if (prio == ANDROID_LOG_ERROR) errors.push_back(text);
    }, nullptr);
    std::string tooLong(40000, 'a');
    EXPECT_EQ(nVen_PlayTTS(tooLong.c_str(), nullptr), 0);
    android_log_set_capture(nullptr, nullptr);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_TEXT);
    EXPECT_EQ(errors, std::vector<std::string>{"[TTS] text of 40000 bytes refused: the engine plays at most 32767"})
        << "the length is the cause, not an empty text";
    EXPECT_EQ(g_bTTSDBOpened, 0);
    EXPECT_TRUE(TakeOpened().empty());

    std::string edge(32767, 'a');
    fake::script.sentences = {{1000}};
    EXPECT_EQ(nVen_PlayTTS(edge.c_str(), nullptr), 1);

    EXPECT_EQ(nVen_PlayTTS(nullptr, nullptr), 0);
    char text[] = "abc";
    EXPECT_EQ(nVen_ResumeTTS(text, 4, nullptr), 0);

    RemoveDataFile("us_zq2.dat");
    static std::vector<int> codes;
    EXPECT_EQ(nVen_PlayTTS("Hello.", [](int code) { codes.push_back(code); }), 0);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_DB_OPEN);
    EXPECT_EQ(codes, std::vector<int>{TTS_CB_DATA_FILE});
}

TEST_F(RequestTest, RingWithoutMemoryFailsTheSetUp) {
    g_ucTTSPlayBuffer = nullptr;
    static std::vector<int> codes;
    EXPECT_EQ(nVen_PlayTTS("Hello.", [](int code) { codes.push_back(code); }), 0);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_PLAY_BUFFER);
    EXPECT_EQ(codes, std::vector<int>{TTS_CB_PLAY_BUFFER_FAILED});
    EXPECT_EQ(g_bTTSDBOpened, 0);
}

TEST_F(RequestTest, UnknownAndPlayerOnlyCommandsLeaveTheRequestAlone) {
    fake::script.sentences = {std::vector<int>(100, 8000)};
    ASSERT_EQ(nVen_PlayTTS("Long.", nullptr), 1);
    int status = nVen_TTS_GetStatus();
    uint32_t written = g_unTTSTotalSize;
    for (int command : {3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 21, 99}) {
        nVen_TTS_CmdProcess(command);
        EXPECT_EQ(nVen_TTS_GetStatus(), status) << command;
        EXPECT_EQ(g_unTTSTotalSize, written) << command;
        EXPECT_TRUE(nven::TimerRegistered()) << command;
    }
}

TEST_F(RequestTest, PauseReturnsThePlayedWordOrMinusOne) {
    fake::script.sentences = {std::vector<int>(100, 8000)};
    ASSERT_EQ(nVen_PlayTTS("Long.", nullptr), 1);
    EXPECT_EQ(nVen_PauseTTS(), -1);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);

    fake::produced = 0;
    ASSERT_EQ(nVen_PlayTTS("Long again.", nullptr), 1);
    g_stPlaySyncInfo.astWordSpan[0] = {5, 9};
    g_stPlaySyncInfo.astPcmSpan[0] = {0, 100000};
    g_stPlaySyncInfo.nNextEntry = 1;
    nVen_TTS_CmdProcess(TTS_CMD_CMX_SUCCESS);
    ReadChunk();
    EXPECT_EQ(nVen_PauseTTS(), 5);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
}

}  // namespace
