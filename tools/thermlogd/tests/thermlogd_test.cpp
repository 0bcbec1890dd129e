// The thermal logging daemon on a tree of sysfs files and the test clock: both profile
// lines with their failure values and conversions, on standard output and in the
// time-stamped file; bms averages; an unwritable /data.
#include "therm_logger.h"

#include <platform/clock.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

constexpr int64_t kStartWall = 1766145723;  // 2025-12-19 12:02:03 UTC

// Moves time at each sleep, runs the test's hook, and stops the daemon at the limit.
class ScriptedClock : public platform::ManualClock {
public:
    // limitMs counts the clock's own milliseconds, not wall time. The default hook is empty, which
    // is why SleepMillis tests it before calling.
    ScriptedClock(int64_t limitMs, std::function<void(int64_t)> hook = {}) : limit_(limitMs), hook_(hook) {
        SetWallSeconds(kStartWall);
    }
    // The hook runs after time has moved and before the stop check, so file changes it makes are
    // in place for the reading that follows, and it also sees the last sleep. Wall time follows in
    // whole seconds: at 2500 ms it is the start plus 2.
    void SleepMillis(int64_t ms) override {
        Advance(ms);
        SetWallSeconds(kStartWall + NowMillis() / 1000);
        if (hook_) hook_(NowMillis());
        if (NowMillis() >= limit_) thermlogd::RequestStop();
    }

private:
    int64_t limit_;
    std::function<void(int64_t)> hook_;
};

struct ThermLog : testing::Test {
    testsupport::ScratchDir root;

    void SetUp() override {
        setenv("DEVICE_ROOT", root.path().c_str(), 1);
        // Pins local time to UTC, so the expected 12:02:03 stamps do not depend on the machine's
        // zone. tzset applies the change even for localtime_r, which need not look at TZ itself.
        setenv("TZ", "UTC", 1);
        tzset();
        // Zone 5 gets no file, so the sixth PROF_S column must show the failure value -1.
        for (int z = 0; z < 11; ++z)
            if (z != 5) Put("/sys/devices/virtual/thermal/thermal_zone" + std::to_string(z) + "/temp", std::to_string(30 + z));
        Put("/sys/class/hwmon/hwmon1/device/pa_therm0", "Result:41 Raw:9000");
        // Lacks the "Result:" prefix of its neighbours: the file can be read but not parsed, which
        // shows as 0 rather than -1.
        Put("/sys/class/hwmon/hwmon1/device/pa_therm1", "41 degrees");
        Put("/sys/class/hwmon/hwmon1/device/die_temp", "Result:45123 Raw:1");
        Put("/sys/class/hwmon/hwmon1/device/batt_therm", "Result:287 Raw:2");
        for (int c = 0; c < 4; ++c) {
            Put("/sys/devices/system/cpu/cpu" + std::to_string(c) + "/cpufreq/scaling_max_freq", "1512000");
            // cpu2 has a maximum but no current frequency; here a missing file shows as 0.
            if (c != 2) Put("/sys/devices/system/cpu/cpu" + std::to_string(c) + "/cpufreq/scaling_cur_freq", "384000");
        }
        Put("/sys/class/leds/lcd-backlight/max_brightness", "255");
        Put("/sys/class/kgsl/kgsl-3d0/max_gpuclk", "400000000");
        Put("/sys/class/kgsl/kgsl-3d0/gpuclk", "200000999");
        fs::create_directories(root.Path("data"));
    }
    void TearDown() override {
        // The clock is a local of the test body and already destroyed, so the platform must stop
        // pointing at it.
        platform::SetClockForTesting(nullptr);
        unsetenv("DEVICE_ROOT");
    }

    void Put(const std::string& devicePath, const std::string& text) {
        // Plain string joining, so devicePath needs its leading slash; the / operator of fs::path
        // would let an absolute path replace the root.
        const fs::path p = root.path() + devicePath;
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(testsupport::WriteFile(p, testsupport::Bytes(text.begin(), text.end())));
    }

    // Returns only once the clock has requested a stop, so its limit must be reachable through
    // sleeps.
    std::string RunDaemon(bool bms, ScriptedClock& clock) {
        platform::SetClockForTesting(&clock);
        testing::internal::CaptureStdout();
        EXPECT_EQ(thermlogd::Run(bms), 0);
        return testing::internal::GetCapturedStdout();
    }
};

std::vector<std::string> LinesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) out.push_back(line);
    return out;
}

// Conversions from the fixture: 45123 becomes 45.1 and 287 becomes 28.7.
const char kProfS[] = "\tPROF_S:\t 30\t 31\t 32\t 33\t 34\t -1\t 36\t 37\t 38\t 39\t 40\t 41\t 0\t -1\t 45.1\t 28.7";
// Clock rates are divided by 1000 and cut, not rounded: 200000999 gives 200000.
const char kProfA[] = "\tPROF_A:\t 1512000\t 384000\t 1512000\t 384000\t 1512000\t 0\t 1512000\t 384000\t 255\t -1\t 400000\t 200000";

TEST_F(ThermLog, ProfileLinesGoToStandardOutputAndTheTimeStampedFile) {
    ScriptedClock clock(12000);  // lines at 0, 5 and 10 s
    const std::string out = RunDaemon(false, clock);
    EXPECT_EQ(out.rfind("Thermal Logging deamon started\n", 0), 0u) << out;
    const std::string file = root.Path("data/therm_log_20251219_120203.txt");
    EXPECT_NE(out.find(file + "\n"), std::string::npos) << out;
    EXPECT_EQ(LinesWith(out, "PROF_S"), std::vector<std::string>(3, kProfS));
    EXPECT_EQ(LinesWith(out, "PROF_A"), std::vector<std::string>(3, kProfA));

    const testsupport::Bytes bytes = ReadFile(file);
    const std::string logged(bytes.begin(), bytes.end());
    // Only the file carries stamps; they join the line directly because each profile begins with a
    // tab.
    const std::string want = std::string("12:02:03") + kProfS + "\n12:02:03" + kProfA + "\n12:02:08" + kProfS +
                             "\n12:02:08" + kProfA + "\n12:02:13" + kProfS + "\n12:02:13" + kProfA + "\n";
    EXPECT_EQ(logged, want);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The average of each 50 readings closes PROF_A every 5 s; a period without one good
// reading keeps the last average.
TEST_F(ThermLog, BmsModeAveragesFiftyReadings) {
    Put("/sys/class/power_supply/battery/current_now", "-250999");
    int step = 0;
    ScriptedClock clock(10000, [&](int64_t now) {
        // Readings 26..50 of the first period read -150 mA; the second period has none.
        if (now == 2500) Put("/sys/class/power_supply/battery/current_now", "-150000");
        if (now == 5000) fs::remove(root.Path("sys/class/power_supply/battery/current_now"));
        ++step;
    });
    const std::string out = RunDaemon(true, clock);
    const auto profA = LinesWith(out, "PROF_A");
    ASSERT_EQ(profA.size(), 2u) << out;
    // 25 readings of -250.999 mA and 25 of -150 mA average -200.4995, printed as -200.
    EXPECT_EQ(profA[0], std::string(kProfA) + "\t -200");
    EXPECT_EQ(profA[1], std::string(kProfA) + "\t -200");
    EXPECT_EQ(LinesWith(out, "Error: BMS current read").size(), 50u);
    EXPECT_EQ(step, 100);
}

TEST_F(ThermLog, UnwritableDataStillPrintsEveryLine) {
    fs::remove(root.Path("data"));
    // A plain file in place of the directory makes opening anything below it fail even for root,
    // whom permission bits would not stop.
    Put("/data", "not a directory");
    ScriptedClock clock(10000);
    const std::string out = RunDaemon(false, clock);
    const auto refused = LinesWith(out, "cannot open file " + root.Path("data/therm_log_2025121"));
    // Two rounds, at 0 and 5 s, of two lines each: the open is tried again for every line.
    EXPECT_EQ(refused.size(), 4u) << out;
    // Each refusal comes right before the line it could not store.
    const auto lines = LinesWith(out, "");
    // An empty search string matches every line: the greeting plus four pairs of refusal and
    // profile line.
    ASSERT_EQ(lines.size(), 9u) << out;
    for (size_t i = 1; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i].rfind("cannot open file", 0), 0u) << lines[i];
        // Refusals sit at 1, 3, 5 and 7, so PROF_S is expected at 2 and 6, PROF_A at 4 and 8.
        EXPECT_NE(lines[i + 1].find(i % 4 == 1 ? "PROF_S" : "PROF_A"), std::string::npos) << lines[i + 1];
    }
}

}  // namespace
