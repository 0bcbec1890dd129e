// The PCM ring's writer and reader rules, the play-start fill and the play positions read
// from the play-sync table.
#include <algorithm>
#include <cstring>

#include "fake_services.h"

namespace {

std::vector<int> s_codes;
void Record(int code) { s_codes.push_back(code); }

class RingTest : public EngineTest {
protected:
    void Begin(int language) {
        g_nTTS_Language = language;
        g_nTTS_SmplRate = 4;
        nVen_TTS_AllocMemory();
        nVen_PlaySpeech_Init();
        g_bTTSSynthEndFlag = 0;
        s_codes.clear();
    }
    // Puts len bytes of the stream, from stream offset `from`, into the chunk and sends it.
    void Send(int len, uint64_t from) {
        auto* out = reinterpret_cast<unsigned char*>(gTI_pVariable->psPcmChunk);
        for (int i = 0; i < len; ++i) out[i] = fake::PatternByte(from + i);
        gTI_pVariable->nPcmChunkLen = len;
        nVen_PlaySpeech_Send2PlayBuffer(Record);
    }
    void Place(uint32_t write_pos, uint32_t write_total, uint32_t read_pos, uint32_t read_total) {
        g_unTTSBufPos = write_pos;
        g_unTTSTotalSize = write_total;
        g_unCMXBufPos = read_pos;
        g_unCMXTotalSize = read_total;
    }
};

TEST_F(RingTest, ChunkEndingExactlyAtTheRingEndWrapsToZero) {
    Begin(0);
    Place(kRing - 1000, 5000, kRing - 2000, 4000);
    Send(1000, 0);
    EXPECT_TRUE(s_codes.empty());
    EXPECT_EQ(g_unTTSBufPos, 0u);
    EXPECT_EQ(g_unTTSTotalSize, 6000u);
    EXPECT_EQ(gTI_pVariable->nPcmChunkLen, 0);
    EXPECT_EQ(ring_[kRing - 1], fake::PatternByte(999));
}

TEST_F(RingTest, ChunkAcrossTheEndContinuesAtTheStart) {
    Begin(0);
    Place(kRing - 300, 10000, 5000, 9000);
    Send(1000, 0);
    EXPECT_EQ(g_unTTSBufPos, 700u);
    EXPECT_EQ(g_unTTSTotalSize, 11000u);
    EXPECT_EQ(ring_[kRing - 300], fake::PatternByte(0));
    EXPECT_EQ(ring_[kRing - 1], fake::PatternByte(299));
    EXPECT_EQ(ring_[0], fake::PatternByte(300));
    EXPECT_EQ(ring_[699], fake::PatternByte(999));
    EXPECT_EQ(g_unSendOffset, 0u);
}


// A text's first chunk clears the play buffer before it: a buffer known to have come
// zeroed only as far as the ring wrote into it, any other whole.
TEST_F(RingTest, ATextStartsOnACleanBuffer) {
    auto clean_after = [&](uint32_t from) {
        for (uint32_t i = from; i < kRing; ++i)
            if (ring_[i] != 0) return false;
        return true;
    };
    // A buffer the ring knows nothing of.
    Begin(0);
    nven::RingZeroed(nullptr);
    std::memset(ring_.data(), 0xAB, kRing);
    Send(10, 0);
    EXPECT_TRUE(clean_after(10));
    // A zeroed buffer, written at its start, at its end and by a header; the next text.
    std::memset(ring_.data(), 0, kRing);
    nven::RingZeroed(ring_.data());
    Begin(0);
    Send(1000, 0);
    nVen_MakeWaveHeader(1000);
    Place(kRing - 300, 5000, kRing - 400, 4900);
    Send(200, 0);
    Place(0, 0, 0, 0);
    Send(10, 0);
    EXPECT_EQ(ring_[9], fake::PatternByte(9));
    EXPECT_TRUE(clean_after(10));
    // Swapped for another buffer behind the ring's back: cleared whole again.
    std::vector<unsigned char> other(kRing, 0xCD);
    g_ucTTSPlayBuffer = other.data();
    Place(0, 0, 0, 0);
    Send(10, 0);
    EXPECT_TRUE(std::all_of(other.begin() + 10, other.end(), [](unsigned char b) { return b == 0; }));
    g_ucTTSPlayBuffer = ring_.data();
    nven::RingZeroed(nullptr);
}

// Equal positions mean an empty ring as well as a full one: the totals decide.
TEST_F(RingTest, RoomComesFromTheTotals) {
    struct Case {
        const char* name;
        uint32_t wpos, wtotal, rpos, rtotal, len;
        bool refused;
    } cases[] = {
        {"fresh request", 0, 0, 0, 0, 4000, false},
        {"reader caught up at a non-zero position", 1234, 1234 + kRing, 1234, 1234 + kRing, 4000, false},
        {"full ring at equal positions", 1234, 1234 + kRing, 1234, 1234, 1, true},
        {"writer behind the reader, room left", 100, 2 * kRing + 100, 5100, kRing + 5100, 4000, false},
        {"writer behind the reader, chunk too big", 100, 2 * kRing + 100, 5100, kRing + 5100, 5001, true},
        {"player abandoned the ring", kRing + 5, 90000, kRing + 5, 90000, 10, true},
    };
    for (const Case& c : cases) {
        Begin(0);
        Place(c.wpos, c.wtotal, c.rpos, c.rtotal);
        uint32_t before = g_unTTSTotalSize;
        Send(static_cast<int>(c.len), 0);
        EXPECT_EQ(!s_codes.empty() && s_codes[0] == TTS_DONE_RING_FULL, c.refused) << c.name;
        EXPECT_EQ(g_unTTSTotalSize - before, c.refused ? 0u : c.len) << c.name;
        EXPECT_LE(g_unTTSTotalSize - g_unCMXTotalSize, kRing) << c.name;
    }
}

TEST_F(RingTest, RefusedRestIsWrittenOnceOnRetry) {
    Begin(0);
    // 300 bytes fit before the end; the reader sits at 200, so the rest must wait.
    Place(kRing - 300, 2 * kRing - 100, 200, kRing + 200);
    Send(1000, 0);
    ASSERT_EQ(s_codes, std::vector<int>{TTS_DONE_RING_FULL});
    EXPECT_EQ(g_unTTSBufPos, 0u);
    EXPECT_EQ(gTI_pVariable->nPcmChunkLen, 700);
    EXPECT_EQ(g_unSendOffset, 300u);
    // The player takes 800 bytes; the retry writes exactly the 700 bytes left.
    g_unCMXBufPos = 1000;
    g_unCMXTotalSize = kRing + 1000;
    s_codes.clear();
    nVen_PlaySpeech_Send2PlayBuffer(Record);
    EXPECT_TRUE(s_codes.empty());
    EXPECT_EQ(g_unTTSBufPos, 700u);
    EXPECT_EQ(g_unTTSTotalSize, 2 * kRing + 900);
    EXPECT_EQ(ring_[0], fake::PatternByte(300));
    EXPECT_EQ(ring_[699], fake::PatternByte(999));
    EXPECT_EQ(g_unSendOffset, 0u);
}

TEST_F(RingTest, PlayStartFillByRate) {
    struct Case { int lang; uint32_t fill; } cases[] = {{1, 128000}, {0, kStart22}};
    for (Case c : cases) {
        Begin(c.lang);
        uint32_t chunk = 16000;
        uint64_t written = 0;
        while (written + chunk < c.fill) {
            Send(static_cast<int>(chunk), written);
            written += chunk;
            g_unCMXTotalSize = g_unTTSTotalSize.load();  // keep room
            g_unCMXBufPos = g_unTTSBufPos.load();
            ASSERT_EQ(g_bttsSynthRoutineExitFlag, 0) << c.lang << " at " << written;
        }
        int last = static_cast<int>(c.fill - written) - 1;  // one byte short
        Send(last, written);
        EXPECT_EQ(g_bttsSynthRoutineExitFlag, 0) << c.lang;
        Send(1, written + last);
        EXPECT_EQ(g_bttsSynthRoutineExitFlag, 1) << c.lang;
        EXPECT_EQ(g_unTTSTotalSize, c.fill);
    }
}

TEST_F(RingTest, ReadGrantNeverCrossesTheRingEnd) {
    Begin(0);
    Place(20000, 500000, kRing - 10000, 490000);
    EXPECT_EQ(nVen_CMX_GetReadSize(510000, 490000), 10000u);
    EXPECT_EQ(g_unCMXBufPos, kRing);
    EXPECT_EQ(nVen_CMX_GetPosition(), 0u);  // the reader wraps on its next position query
    EXPECT_EQ(nVen_CMX_GetCMXReadSize(), 10000u);
    // Once synthesis has ended the grant stops at the write position.
    g_bTTSSynthEndFlag = 1;
    EXPECT_EQ(nVen_CMX_GetReadSize(530000, 500000), 20000u);
    EXPECT_EQ(nVen_CMX_GetReadSize(530000, 520000), 0u);
    EXPECT_EQ(nVen_CMX_CheckEnd(), 1);
    bTTSStopFlag = 1;
    g_unCMXBufPos = 0;
    EXPECT_EQ(nVen_CMX_GetReadSize(100, 0), 0u);
}

// A table of three words whose PCM lies at [0,1000), [1000,3000), [3000,3500).
class PlaySyncTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        Begin(0);
        nVen_TTS_InitGlobalData();
        stPlaySyncInfo& s = g_stPlaySyncInfo;
        const int16_t spans[3][2] = {{0, 4}, {6, 9}, {11, 15}};
        const uint32_t pcm[3][2] = {{0, 999}, {1000, 2999}, {3000, 3499}};
        for (int i = 0; i < 3; ++i) {
            s.astWordSpan[i] = {spans[i][0], spans[i][1]};
            s.astSentSpan[i] = {0, 15};
            s.astPcmSpan[i] = {pcm[i][0], pcm[i][1]};
        }
        s.nNextEntry = 3;
        g_unTTSTotalSize = 3500;
        g_unTTSBufPos = 3500;
        nVen_TTS_PlayCB = Record;
    }
    void Read(unsigned n) {
        nVen_CMX_GetReadSize(g_unCMXTotalSize + n, g_unCMXTotalSize);
        nVen_TTS_PlaySyncWord();
    }
    std::pair<int, int> Position() {
        int16_t pos[2];
        nVen_TTS_GetPlaySyncPosition(pos);
        return {pos[0], pos[1]};
    }
};

TEST_F(PlaySyncTest, WordsAreReportedAsTheirPcmIsRead) {
    Read(500);
    EXPECT_EQ(Position(), std::make_pair(0, 4));
    EXPECT_EQ(s_codes, std::vector<int>{TTS_CB_NEW_WORD});
    Read(1000);  // ends word 0 and starts word 1
    EXPECT_EQ(g_stPlaySyncInfo.nCurrEntry, 1u);
    EXPECT_EQ(Position(), std::make_pair(6, 9));
    EXPECT_EQ(s_codes.size(), 2u);
    Read(100);   // still word 1: no new report
    EXPECT_EQ(s_codes.size(), 2u);
    EXPECT_EQ(nVen_TTS_GetPlayTextPosition(), 1);
    Read(1450);  // through word 1's end into word 2
    EXPECT_EQ(Position(), std::make_pair(11, 15));
    EXPECT_EQ(nVen_TTS_GetPlayTextPosition(), 2);
    g_bTTSSynthEndFlag = 1;
    Read(1000);
    EXPECT_EQ(Position(), std::make_pair(-1, -1));  // playback has ended
}

TEST_F(PlaySyncTest, ResumedRequestReportsPositionsInTheWholeText) {
    g_bTTSResumed = 1;
    g_unTTSStartPos = 100;
    Read(10);
    EXPECT_EQ(Position(), std::make_pair(100, 104));
}

TEST_F(PlaySyncTest, TextPositionSkipsWordsAlreadyPlayed) {
    g_unCMXTotalSize = 3100;  // read past words 0 and 1 without word reports
    EXPECT_EQ(nVen_TTS_GetPlayTextPosition(), 2);
    EXPECT_EQ(g_stPlaySyncInfo.nCurrEntry, 2u);
}

TEST_F(RingTest, WaveHeaderDescribesTheRingContent) {
    Begin(1);  // 16 kHz
    nVen_MakeWaveHeader(1044);
    const unsigned char* h = ring_.data();
    auto le32 = [&](int o) { return h[o] | h[o + 1] << 8 | h[o + 2] << 16 | h[o + 3] << 24; };
    EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
    EXPECT_EQ(le32(4), 1036);
    EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(24), 16000);
    EXPECT_EQ(le32(28), 32000);
    EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
    EXPECT_EQ(le32(40), 1000);
    // sox reads the header as 500 samples of 16-bit mono at 16 kHz.
    std::string path = root_ + "/ring.wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(h, 1, 1044, f), 1044u);
    ASSERT_EQ(std::fclose(f), 0);
    auto soxi = [&](const char* option) {
        std::string cmd = std::string("soxi ") + option + " " + path;
        FILE* p = popen(cmd.c_str(), "r");
        char line[64] = {};
        if (p == nullptr || std::fgets(line, sizeof line, p) == nullptr) line[0] = 0;
        if (p) pclose(p);
        return std::string(line);
    };
    EXPECT_EQ(soxi("-r"), "16000\n");
    EXPECT_EQ(soxi("-s"), "500\n");
    EXPECT_EQ(soxi("-c"), "1\n");
    EXPECT_EQ(soxi("-b"), "16\n");
}

}  // namespace
