// The engine tests' fixture over the link-time doubles (fake_doubles.h): each test gets a
// data directory under DEVICE_ROOT, a ring, a hand-fired tick source and a manual clock.
// The engine tests use it; the doubles it drives stand in for the engine's neighbours.
#pragma once

#include <gtest/gtest.h>

#include "engine_config.h"
#include "fake_doubles.h"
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
#define WholeTextTest ServiceWholeTextTest
#define DownSampling ServiceDownSampling
#endif

// What the build under test must have: its ring size and its play-start fill at
// 22,050 Hz, stated here rather than taken from the engine so a wrong build shows.
#ifdef NVEN_SERVICE_BUILD
constexpr uint32_t kRing = 661500;
constexpr uint32_t kStart22 = 176400;
#else
constexpr uint32_t kRing = 480000;
constexpr uint32_t kStart22 = 352800;
#endif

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
