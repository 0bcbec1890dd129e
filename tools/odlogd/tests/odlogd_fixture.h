// The diagnostic logger as its own process over a pty that the test holds the master of:
// the program's log, its .qmdl files, and what it sends to the device.
#pragma once

#include "mask_frames.h"

#include <cutils/properties.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace odlogdtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kErase = std::string("\x60\x00~\x61~", 5);

inline std::string Text(const testsupport::Bytes& b) { return std::string(b.begin(), b.end()); }

// Deterministic bytes, so a long stream can be checked without keeping it.
struct Stream {
    uint32_t state = 2463534242u;
    void Fill(char* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            out[i] = char(state);
        }
    }
};

struct Odlogd : testing::Test {
    testsupport::ScratchDir root;
    int master = -1, slave = -1;
    pid_t child = -1;
    std::thread reader;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::string received;                            // what the program sent to the device
    std::vector<Clock::time_point> arrivals;          // when each '~' arrived

    void SetUp() override {
        setenv("DEVICE_ROOT", root.path().c_str(), 1);
        for (const char* d : {"dev", "sdcard/QZODL/cfg", "system/etc/qzodl"}) fs::create_directories(root.Path(d));
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string slavePath = ptsname(master);
        // A raw line, so the stream passes untouched; held open so the master never hangs up.
        slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        fs::create_symlink(slavePath, root.Path("dev/qze_dm_dev_tty0"));
        Put("system/etc/qzodl/erase.cfg", kErase);
        reader = std::thread([this] {
            char buffer[65536];
            while (!stop) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                std::lock_guard<std::mutex> g(lock);
                for (ssize_t i = 0; i < n; ++i)
                    if (buffer[i] == '~') arrivals.push_back(Clock::now());
                received.append(buffer, size_t(n));
            }
        });
    }
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        stop = true;
        const char wake = 0;
        (void)!write(slave, &wake, 1);
        reader.join();
        close(slave);
        close(master);
        unsetenv("DEVICE_ROOT");
    }

    void Put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(root.Path(name), testsupport::Bytes(text.begin(), text.end())));
    }
    void Start() {
        const std::string program = std::string(std::getenv("OUT_DIR")) + "/bin/odlogd";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, root.Path("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    std::string Log() { return Text(testsupport::ReadFile(root.Path("stderr"))); }
    bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }
    // Sets the property that ends the program and waits for its exit status.
    int Finish() {
        EXPECT_EQ(property_set("persist.service.qze.odl_on", "false"), 0);
        int status = -1;
        EXPECT_TRUE(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }));
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<fs::path> LogFiles() {
        std::vector<fs::path> files;
        if (fs::exists(root.Path("sdcard/QZODL/logs")))
            for (const auto& e : fs::directory_iterator(root.Path("sdcard/QZODL/logs"))) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    uintmax_t Recorded() {
        uintmax_t total = 0;
        for (const auto& f : LogFiles()) total += fs::file_size(f);
        return total;
    }
    std::string Received() {
        std::lock_guard<std::mutex> g(lock);
        return received;
    }
    void WriteToDevice(const char* data, size_t n) {
        while (n > 0) {
            const ssize_t w = write(master, data, n);
            ASSERT_GT(w, 0);
            data += w;
            n -= size_t(w);
        }
    }
};

}  // namespace odlogdtest
