// The service build's playback cycle with the real US voice, driven from the threads a
// Java service uses: a player that reads the ring at the audio device's pace while the
// engine's timer thread synthesises, and a stop from another thread. The natives add only
// the copy into the Java array to what runs here; ThreadSanitizer runs it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_support.h"
#include "speech/nven.h"
#include "speech/tts_settings.h"
#include "speech/tts_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRingSize = 661500;
constexpr uint32_t kPiece = 4410;          // 100 ms at 22,050 Hz
constexpr uint32_t kBytesPerSecond = 44100;
unsigned char s_ring[kRingSize];

const char kText[] = "The old lighthouse stood at the edge of the cliff for many years. "
                     "Every evening the keeper climbed the narrow stairs to light the great lamp. "
                     "Ships far out at sea watched for its steady beam through rain and fog.";

class ServiceCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string voices = dir_.Path("sdcard/ZIdOvarORIV/");
        std::filesystem::create_directories(voices);
        std::filesystem::copy_file(US_VOICE_PATH, voices + "us_zq2.dat");
        std::filesystem::copy_file(US_LEXICON_PATH, voices + "us_dic.dat");
        setenv("DEVICE_ROOT", dir_.path().c_str(), 1);
        g_ucTTSPlayBuffer = s_ring;
        ASSERT_EQ(nVen_SetTTS_Language(0), 1);
    }
    void TearDown() override {
        nVen_StopTTS();
        g_ucTTSPlayBuffer = nullptr;
    }

    // What the player reads, 100 ms at a time at the pace of its playing, until the
    // engine reports the end; it asks for the word being played after each piece.
    std::vector<unsigned char> Play() {
        std::vector<unsigned char> out;
        uint32_t read = 0;
        const auto start = Clock::now();
        for (;;) {
            const uint32_t total = nVen_GetSynthTotalSize();
            const uint32_t position = nVen_CMX_GetPosition();
            const uint32_t unread = total - read;
            const unsigned n = unread > 0 ? nVen_CMX_GetReadSize(read + std::min(unread, kPiece), read) : 0;
            if (n > 0) {
                out.insert(out.end(), s_ring + position, s_ring + position + n);
                read += n;
                read_ = out.size();
                nVen_TTS_GetPlayTextPosition();
                int16_t word[2];
                nVen_TTS_GetPlaySyncPosition(word);
                std::this_thread::sleep_until(start + std::chrono::microseconds(uint64_t(out.size()) * 1000000 /
                                                                                 kBytesPerSecond));
            } else if (nVen_CMX_CheckEnd()) {
                return out;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    size_t WholeTextBytes(const char* text) {
        std::vector<int16_t> buffer(2646000);
        return 2 * static_cast<size_t>(nVen_PlayTTS_To_Buffer(text, buffer.data(), static_cast<int>(buffer.size())));
    }

    testsupport::ScratchDir dir_;
    std::atomic<size_t> read_{0};  // what the player has read, for the stopping thread
};

TEST_F(ServiceCycleTest, APlayerAtTheDevicesPaceReadsTheWholeText) {
    nVen_SetTTS_SmplRate(4);
    const size_t whole = WholeTextBytes(kText);
    ASSERT_GT(whole, 8u * kBytesPerSecond) << "longer than the first burst, so the timer speaks the rest";
    nVen_SetTTS_SmplRate(4);
    ASSERT_EQ(nVen_PlayTTS(kText, nullptr), 1);
    std::thread player([&] { EXPECT_EQ(Play().size(), whole); });
    player.join();
    int16_t word[2];
    nVen_TTS_GetPlaySyncPosition(word);
    EXPECT_EQ(word[0], -1);
    EXPECT_EQ(word[1], -1);
    EXPECT_EQ(nVen_TTS_GetStatus(), 0) << "the request ended with its text";
}

// Stops at once, inside the first burst's fill, and after the timer took over; each ends
// the player and leaves nothing behind (the leak check runs at exit).
TEST_F(ServiceCycleTest, AStopFromAnotherThreadEndsThePlayerMidText) {
    const size_t whole = WholeTextBytes(kText);
    for (int after_ms : {0, 300, 1000, 5000}) {
        read_ = 0;
        ASSERT_EQ(nVen_PlayTTS(kText, nullptr), 1) << after_ms;
        size_t heard = 0, at_stop = 0;
        std::thread player([&] { heard = Play().size(); });
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
            nVen_TTS_CmdProcess(TTS_CMD_STOP_FLAG);
            nVen_StopTTS();
            at_stop = read_;
        });
        stopper.join();
        player.join();
        EXPECT_LE(heard, at_stop + kPiece) << after_ms << ": at most the piece being read goes on";
        EXPECT_LT(heard, whole) << after_ms;
        EXPECT_EQ(nVen_CMX_GetReadSize(kRingSize, 0), 0u) << after_ms;
        EXPECT_EQ(nVen_CMX_CheckEnd(), 1) << after_ms;
        EXPECT_EQ(nVen_TTS_GetStatus(), 0) << after_ms;
    }
}

// The service build's bridge (no Japanese in it) over the Spanish test database and its
// placeholder voice: a player at the device's pace hears what a whole-text request makes.
TEST_F(ServiceCycleTest, ASpanishTextReachesAPlayerAtTheDevicesPaceWhole) {
    const std::string voices = dir_.Path("sdcard/ZIdOvarORIV/");
    for (const char* name : {"sp_dic.dat", "sp_zq1.dat"})
        std::filesystem::copy_file(std::string(MVTP_DATA_DIR) + "/" + name, voices + name);
    ASSERT_EQ(nVen_SetTTS_Language(TTS_LANG_SPANISH), 1);
    const char text[] = "Cada verano viajamos en tren para pasar unas semanas con ella. "
                        "\xc2\xbfQui\xc3\xa9n no recuerda los d\xc3\xad" "as largos de su infancia? "
                        "Mi abuela cocina pescado fresco y pan caliente.";
    nVen_SetTTS_SmplRate(TTS_RATE_16K);
    const size_t whole = WholeTextBytes(text);
    ASSERT_GT(whole, 3u * 32000) << "three sentences of over a second each";
    nVen_SetTTS_SmplRate(TTS_RATE_16K);
    ASSERT_EQ(nVen_PlayTTS(text, nullptr), 1);
    std::thread player([&] { EXPECT_EQ(Play().size(), whole); });
    player.join();
    EXPECT_EQ(nVen_TTS_GetStatus(), 0) << "the request ended with its text";
}

}  // namespace
