// The synthesis timer: periods, the room threshold, idle counting and its stop, ticks
// skipped while a command holds the engine, and one short run on the real timer thread.
#include <atomic>
#include <thread>

#include "fake_services.h"

namespace {

#ifdef NVEN_SERVICE_BUILD
constexpr uint32_t kRing = 661500;
#else
constexpr uint32_t kRing = 480000;
#endif

class TimerTest : public EngineTest {
protected:
    // A request with its first burst done and plenty of PCM still to come.
    void StartLongRequest(int language) {
        WriteAllDataFiles();
        g_nTTS_Language = language;
        fake::script.sentences = {std::vector<int>(200, 8000)};
        ASSERT_EQ(nVen_PlayTTS("Long text.", nullptr), 1);
        ASSERT_TRUE(nven::TimerRegistered());
    }
};

TEST_F(TimerTest, PeriodFollowsTheVoiceRate) {
    struct Case { int lang; int period; } cases[] = {{1, 100}, {0, 140}, {6, 140}, {3, 100}};
    for (Case c : cases) {
        StartLongRequest(c.lang);
        EXPECT_EQ(ticks_.period, c.period) << c.lang;
        nVen_StopTTS();
        EXPECT_FALSE(ticks_.running);
        EXPECT_FALSE(nven::TimerRegistered());
    }
}

// A tick synthesises only while the free room threshold holds, and resets the idle count
// either way.
TEST_F(TimerTest, TickSynthesisesOnlyWithEnoughFreeRoom) {
    struct Case { int lang; uint32_t unread; bool synthesises; } cases[] = {
        {1, kRing - 100000, true}, {1, kRing - 100000 + 1, false},
        {0, kRing - 150000, true}, {0, kRing - 150000 + 1, false},
    };
    for (Case c : cases) {
        StartLongRequest(c.lang);
        // Move the totals far on, leaving `unread` bytes between reader and writer.
        g_unTTSTotalSize = 3 * kRing;
        g_unCMXTotalSize = 3 * kRing - c.unread;
        g_unCMXBufPos = (g_unTTSBufPos + kRing - c.unread) % kRing;
        g_nTTS_Status = TTS_ST_DECODING;
        int calls = fake::decodeCalls;
        ticks_.Fire();
        EXPECT_EQ(fake::decodeCalls > calls, c.synthesises) << c.lang << " " << c.unread;
        EXPECT_EQ(nven::TimerIdleTicks(), 0);
        nVen_StopTTS();
    }
}

// Once playback can start, a step decodes until its time budget is used up.
TEST_F(TimerTest, DecodeSliceStopsAtItsBudget) {
#ifdef NVEN_SERVICE_BUILD
    const int chunks16k = 4;  // 70 ms at 20 ms a chunk
#else
    const int chunks16k = 5;  // 90 ms
#endif
    struct Case { int lang; int mode; int chunks; } cases[] = {
        {1, 0, chunks16k}, {0, 0, 6}, {6, 2, 1},  // 120 ms at 22.05 kHz; 10 ms for unit sentences
    };
    for (Case c : cases) {
        // Only the emotional Korean voice may synthesise from units; requests re-check it.
        g_nTTS_VoiceActor = c.lang == 6 ? 2 : 0;
        g_nTTS_UseEmotionMode = c.lang == 6 ? 1 : 0;
        g_nTTS_SynthesisMode = c.mode;
        StartLongRequest(c.lang);
        fake::script.msPerChunk = 20;
        g_unCMXTotalSize = g_unTTSTotalSize.load();  // the player took everything
        g_unCMXBufPos = g_unTTSBufPos.load();
        if (g_nTTS_Status == TTS_ST_WAIT_RING) ticks_.Fire();  // send what waited
        g_nTTS_Status = TTS_ST_DECODING;
        int calls = fake::decodeCalls;
        ticks_.Fire();
        EXPECT_EQ(fake::decodeCalls - calls, c.chunks) << c.lang << " mode " << c.mode;
        EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_BUDGET_USED);
        nVen_StopTTS();
        fake::script.msPerChunk = 0;
    }
}

TEST_F(TimerTest, PlayerThatStopsReadingEndsTheRequestAtTheIdleLimit) {
    StartLongRequest(1);
    // The player never reads; decoding takes no time, so the timer's steps fill the ring.
    for (int i = 0; i < 20 && nVen_TTS_GetStatus() != TTS_ST_WAIT_RING; ++i) ticks_.Fire();
    ASSERT_EQ(nVen_TTS_GetStatus(), TTS_ST_WAIT_RING);
    ASSERT_GT(g_unTTSTotalSize, kRing - 8000);
    ASSERT_EQ(nVen_PlaySpeech_IsBufferCollision(), 1);
    for (int i = 1; i <= 201; ++i) {
        ticks_.Fire();
        ASSERT_EQ(nVen_TTS_GetStatus(), TTS_ST_WAIT_RING) << i;
    }
    EXPECT_EQ(nven::TimerIdleTicks(), 201);
    ticks_.Fire();  // the 202nd idle tick
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_EQ(nVen_TTS_GetSynthEndFlag(), 1);
    EXPECT_FALSE(nven::TimerRegistered());
    EXPECT_EQ(g_bTTSDBOpened, 0);
}

// A request keeps the rate it started with when the host selects another language for
// its next text: the 22,050 Hz room threshold still holds the writer back.
TEST_F(TimerTest, RequestKeepsItsRateWhenTheLanguageChanges) {
    StartLongRequest(0);
    ASSERT_EQ(nVen_SetTTS_Language(1), 1);  // a 16,000 Hz voice
    EXPECT_EQ(nVen_GetTTS_DBSmplRate(), TTS_RATE_22K);
    uint32_t unread = kRing - 140000;       // room enough at 16 kHz, not at 22.05 kHz
    g_unTTSTotalSize = 3 * kRing;
    g_unCMXTotalSize = 3 * kRing - unread;
    g_unCMXBufPos = (g_unTTSBufPos + kRing - unread) % kRing;
    g_nTTS_Status = TTS_ST_DECODING;
    int calls = fake::decodeCalls;
    ticks_.Fire();
    EXPECT_EQ(fake::decodeCalls, calls);
    nVen_StopTTS();
    EXPECT_EQ(nVen_GetTTS_DBSmplRate(), TTS_RATE_16K);
}

TEST_F(TimerTest, TickWhileACommandHoldsTheEngineSkipsTheBeat) {
    StartLongRequest(1);
    g_unCMXTotalSize = g_unTTSTotalSize.load();
    g_unCMXBufPos = g_unTTSBufPos.load();
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    uint32_t written = g_unTTSTotalSize;  // the burst left a chunk waiting for room
    ticks_.Fire();
    EXPECT_EQ(g_unTTSTotalSize, written);
    EXPECT_EQ(nven::TimerIdleTicks(), 1);
    release = true;
    holder.join();
    ticks_.Fire();
    EXPECT_GT(g_unTTSTotalSize, written);
    EXPECT_EQ(nven::TimerIdleTicks(), 0);
}

TEST_F(TimerTest, TimerThatCannotStartEndsTheRequest) {
    WriteAllDataFiles();
    g_nTTS_Language = 1;
    ticks_.startResult = false;
    fake::script.sentences = {std::vector<int>(200, 8000)};
    EXPECT_EQ(nVen_PlayTTS("Long text.", nullptr), 0);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_FALSE(nven::TimerRegistered());
    EXPECT_EQ(g_bTTSDBOpened, 0);
    EXPECT_GE(g_unTTSTotalSize, 128000u);  // what the first burst wrote stays playable
}

// The real timer thread: a paced reader on this thread, synthesis on the timer's.
TEST_F(TimerTest, RealTimerThreadFinishesARequest) {
    nven::SetTickSourceForTesting(nullptr);
    platform::SetClockForTesting(nullptr);
    WriteAllDataFiles();
    g_nTTS_Language = 1;  // 16 kHz: 100 ms ticks
    // Decoding takes real time, so the timer's steps do part of the work.
    fake::script.sentences.assign(3, std::vector<int>(6, 16000));
    fake::script.msPerChunk = 30;
    ASSERT_EQ(nVen_PlayTTS("Three. Short. Sentences.", nullptr), 1);
    ASSERT_TRUE(nven::TimerRegistered());
    EXPECT_LT(g_unTTSTotalSize, 18u * 16000u);  // the rest is the timer's work
    uint64_t read = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(nVen_TTS_GetSynthEndFlag() && g_unCMXTotalSize == g_unTTSTotalSize)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        uint32_t pos = nVen_CMX_GetPosition();
        uint32_t unread = g_unTTSTotalSize - g_unCMXTotalSize;
        // Like a player with a jitter buffer, keep a lead until synthesis has ended; a
        // player that drains the ring looks like one that went away.
        if (!nVen_TTS_GetSynthEndFlag() && unread < 64000) unread = 0;
        uint32_t n = std::min<uint32_t>({unread, 4000, kRing - pos});
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ring_[pos + i], fake::PatternByte(read + i));
        g_unCMXBufPos = pos + n;
        g_unCMXTotalSize += n;
        read += n;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(read, 18u * 16000u);
    // Command 20 ran on the timer thread; this thread's stop joins it.
    nVen_StopTTS();
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
    EXPECT_FALSE(nven::TimerRegistered());
}

}  // namespace
