// Link-time doubles of what the engine core calls of its neighbours (settings, sentence
// drivers, front-end loaders, unit selection, parametric synthesis, decoders), driven by
// a script a test fills, plus a fixture that gives each test a data directory under
// DEVICE_ROOT, a ring, a hand-fired tick source and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_config.h"
#include "engine_internal.h"
#include "platform/clock.h"
#include "speech/nven.h"

// The same tests run against both engine builds; the service build's cases carry their
// own suite names so CTest tells them apart.
#ifdef NVEN_SERVICE_BUILD
#define EngineState ServiceEngineState
#define RingTest ServiceRingTest
#define PlaySyncTest ServicePlaySyncTest
#define TimerTest ServiceTimerTest
#define VoiceDataTest ServiceVoiceDataTest
#define RequestTest ServiceRequestTest
#define SettingsTest ServiceSettingsTest
#define UserDictionaryTest ServiceUserDictionaryTest
#define DriversTest ServiceDriversTest
#endif

namespace fake {

// What the doubles do for one request.
struct Script {
    // Per sentence, the PCM chunk sizes in bytes that the decoder produces.
    std::vector<std::vector<int>> sentences{{1000}};
    // Sentence whose analysis fails, and how many times in a row (-1: none; big: always).
    int failAnalysisOf = -1;
    int failAnalysisTimes = 0;
    // Manual clock advance per decoded chunk (milliseconds).
    int msPerChunk = 0;
    // Loaders that report failure ("Load_MVTP", "load_HTS", "Load_tts_table",
    // "nVen_init_automata_uk", "loadTTS_Korean", "LoadEmotion").
    std::vector<std::string> failingLoaders;
    // Front-end operations that report failure, and the words an analysis yields.
    std::vector<std::string> failingOps;
    int words = 1;
    int extractResult = 0;   // nonzero: what every splitter returns instead
    // Emotion scorers: results of the pattern look-ups (-1 not found), the class they
    // set on a hit, the word scoring and the similarity checks.
    int emotionOfText = -1;
    int emotionOfSentence = -1;
    int emotionOfFragment = -1;
    int patternClass = 0;
    int emotionOfWords = -1;
    int similarity = 0;
    int similarity2 = 0;
};

extern Script script;
extern std::vector<std::string> events;   // loader calls and file opens, in order
extern uint64_t produced;                 // PCM bytes handed to the engine so far
extern int decodeCalls;
extern int analysisCalls;
extern std::vector<std::string> calls;     // front-end operations, in order
extern std::vector<const void*> statesSeen;
extern std::string textSeen;               // request text as sentence extraction saw it // state pointers handed to the front-ends

// Byte k of the deterministic PCM stream.
inline uint8_t PatternByte(uint64_t k) {
    return static_cast<uint8_t>((static_cast<uint32_t>(k) * 2654435761u) >> 24);
}

// A tick source the test fires by hand.
class ManualTicks : public nven::TickSource {
public:
    bool Start(int period_ms, void (*tick)()) override {
        period = period_ms;
        tick_ = tick;
        running = true;
        ++starts;
        return startResult;
    }
    void Stop() override { running = false; }
    void Fire() {
        if (running && tick_) tick_();
    }
    int period = 0;
    int starts = 0;
    bool running = false;
    bool startResult = true;

private:
    void (*tick_)() = nullptr;
};

}  // namespace fake

// Data directory, ring, ticks and clock for one test (each test runs in its own process).
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the voice data directory (device path /sdcard/ZIdOvarORIV/name).
    void WriteDataFile(const std::string& name, size_t size = 64);
    void RemoveDataFile(const std::string& name);
    // Writes every file a language may open.
    void WriteAllDataFiles();
    // Names of data files opened since the last call, in order.
    std::vector<std::string> TakeOpened();

    std::string root_;
    std::string dataDir_;
    std::vector<unsigned char> ring_;
    fake::ManualTicks ticks_;
    platform::ManualClock clock_;
};
