// The log stand-in: line format, the priority filter and its environment variable,
// the capture hook, and whole lines under concurrent writers.
#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds copies of the strings, because the text handed to the hook belongs to a local of the log
// call and is gone once that returns.
struct Line {
    int prio;
    std::string tag;
    std::string text;
};

// What the hook collects for one test; its address travels through the hook's user pointer.
struct Captured {
    std::mutex lock;
    std::vector<Line> lines;
};

void Record(int prio, const char* tag, const char* text, void* user) {
    auto* c = static_cast<Captured*>(user);
    std::lock_guard<std::mutex> hold(c->lock);
    c->lines.push_back({prio, tag, text});
}

// Removes the hook after each test, before the captured member is destroyed, since the log keeps a
// raw pointer to it.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override { android_log_set_capture(nullptr, nullptr); }
    Captured captured;
};

TEST_F(LogTest, WritesPriorityLetterTagAndTextToStderr) {
    // The default filter would drop the debug and verbose lines expected below.
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    ::testing::internal::CaptureStderr();
    __android_log_print(ANDROID_LOG_DEBUG, "ZA DI RAVE ZAZ", "rate %d pitch %s", 3, "high");
    __android_log_write(ANDROID_LOG_ERROR, "evui", "failed");
    __android_log_write(ANDROID_LOG_VERBOSE, "t", "v");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "D/ZA DI RAVE ZAZ: rate 3 pitch high\nE/evui: failed\nV/t: v\n");
}

TEST_F(LogTest, DefaultFilterIsInfoAndAbove) {
    // Must come before the first log call, which is when the variable is read.
    unsetenv("ANDROID_LOG_LEVEL");
    android_log_set_capture(Record, &captured);
    EXPECT_EQ(__android_log_write(ANDROID_LOG_DEBUG, "t", "hidden"), 0);
    EXPECT_GT(__android_log_write(ANDROID_LOG_INFO, "t", "shown"), 0);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].text, "shown");
    EXPECT_EQ(android_log_min_priority(), ANDROID_LOG_INFO);
}

// Each case runs in its own process, so the variable is read fresh here.
TEST_F(LogTest, EnvironmentLetterSetsFilter) {
    // A lower-case letter works as well. Warn is 5, so the info line (4) is dropped while warn (5)
    // and fatal (7) pass.
    setenv("ANDROID_LOG_LEVEL", "w", 1);
    android_log_set_capture(Record, &captured);
    __android_log_write(ANDROID_LOG_INFO, "t", "info");
    __android_log_write(ANDROID_LOG_WARN, "t", "warn");
    __android_log_write(ANDROID_LOG_FATAL, "t", "fatal");
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0].prio, ANDROID_LOG_WARN);
    EXPECT_EQ(captured.lines[1].prio, ANDROID_LOG_FATAL);
}

TEST_F(LogTest, EnvironmentNumberSetsFilterAndIsReadOnce) {
    setenv("ANDROID_LOG_LEVEL", "3", 1);
    EXPECT_EQ(android_log_min_priority(), ANDROID_LOG_DEBUG);
    // Changing the variable after the first read has no effect, so the filter stays at debug.
    setenv("ANDROID_LOG_LEVEL", "E", 1);
    EXPECT_EQ(android_log_min_priority(), ANDROID_LOG_DEBUG);
}

TEST_F(LogTest, SilentFiltersEverything) {
    setenv("ANDROID_LOG_LEVEL", "S", 1);
    android_log_set_capture(Record, &captured);
    // Silent is 8 and fatal only 7, so even a fatal line returns 0 and never reaches the hook.
    EXPECT_EQ(__android_log_write(ANDROID_LOG_FATAL, "t", "x"), 0);
    EXPECT_TRUE(captured.lines.empty());
}

TEST_F(LogTest, CaptureSeesTagPriorityAndFormattedText) {
    android_log_set_min_priority(ANDROID_LOG_DEBUG);
    android_log_set_capture(Record, &captured);
    __android_log_print(ANDROID_LOG_DEBUG, "libkx", "angle=%d", -45);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].prio, ANDROID_LOG_DEBUG);
    EXPECT_EQ(captured.lines[0].tag, "libkx");
    EXPECT_EQ(captured.lines[0].text, "angle=-45");
    android_log_set_capture(nullptr, nullptr);
    // This line passes the filter and goes to standard error, but with the hook gone the count
    // stays at 1.
    __android_log_print(ANDROID_LOG_ERROR, "libkx", "after removal");
    EXPECT_EQ(captured.lines.size(), 1u);
}

TEST_F(LogTest, NullTagAndTextAndOverlongTextAreSafe) {
    android_log_set_capture(Record, &captured);
    __android_log_write(ANDROID_LOG_INFO, nullptr, nullptr);
    std::string huge(100000, 'x');
    // The 100000 characters are cut while being formatted, leaving the 4068 checked below.
    __android_log_print(ANDROID_LOG_INFO, "t", "%s", huge.c_str());
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0].tag, "");
    EXPECT_EQ(captured.lines[0].text, "(null)");
    EXPECT_EQ(captured.lines[1].text.size(), 4068u);
}

TEST_F(LogTest, UnknownPrioritiesLogAsInfo) {
    android_log_set_capture(Record, &captured);
    // Default (1) lies below the real priorities and 99 above them; the hook receives the replaced
    // value, not the one passed in.
    __android_log_write(ANDROID_LOG_DEFAULT, "t", "a");
    __android_log_write(99, "t", "b");
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0].prio, ANDROID_LOG_INFO);
    EXPECT_EQ(captured.lines[1].prio, ANDROID_LOG_INFO);
}

TEST_F(LogTest, ConcurrentWritersKeepLinesWhole) {
    android_log_set_capture(Record, &captured);
    // 8 threads of 200 lines make the 1600 records expected both from the hook and on standard
    // error.
    constexpr int kThreads = 8, kLines = 200;
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                __android_log_print(ANDROID_LOG_WARN, "thr", "%d:%d:%s", t, i, "payload-payload-payload");
        });
    // All writers must have finished before the lines are read, because the checks below do not
    // take the lock.
    for (auto& th : threads) th.join();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(captured.lines.size(), static_cast<size_t>(kThreads * kLines));
    size_t count = 0, pos = 0;
    while ((pos = err.find('\n', pos)) != std::string::npos) ++count, ++pos;
    EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
    // Every stderr line is one whole record.
    size_t start = 0;
    // Lines from different threads may come in any order, so only the shape of each is checked.
    // The search from position 0 backwards matches the prefix at the start alone.
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        std::string line = err.substr(start, end - start);
        ASSERT_EQ(line.rfind("W/thr: ", 0), 0u) << line;
        ASSERT_NE(line.find(":payload-payload-payload"), std::string::npos) << line;
        start = end + 1;
    }
}

}  // namespace
