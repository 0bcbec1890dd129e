// The diagnostic logger as its own process over a pty that the test holds the master of:
// mask frames split at '~' and spaced, the stream recorded byte for byte into .qmdl
// files that rotate at 100,000,000 bytes, the erase mask and the end on the property,
// refused mask names, SIGUSR1, and ioctls the pty refuses.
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kErase = std::string("\x60\x00~\x61~", 5);

std::string Text(const testsupport::Bytes& b) { return std::string(b.begin(), b.end()); }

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

TEST(MaskFrames, SplitAtTheFlagInPiecesAndWithoutTheOpenTail) {
    const std::string big(9000, 'x');
    const auto writes = odlogd::MaskWrites("\x01\x02~\x03~" + big + "~\x09\x09", odlogd::kMaskPiece);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], "\x01\x02~");
    EXPECT_EQ(writes[1], "\x03~");
    EXPECT_EQ(writes[2], big.substr(0, 8192));
    EXPECT_EQ(writes[3], big.substr(8192) + "~");
    EXPECT_EQ(odlogd::MaskWrites(std::string(5000, 'e') + "~", odlogd::kErasePiece).size(), 3u);
    EXPECT_TRUE(odlogd::MaskWrites("no flag", odlogd::kMaskPiece).empty());
}

TEST_F(Odlogd, SendsTheMaskRecordsTheStreamAndEndsOnTheProperty) {
    const std::string mask = std::string("\x01\x02~\x03~", 5) + std::string(9000, 'x') + "~\x09\x09";
    Put("sdcard/QZODL/cfg/modem.cfg", mask);
    Put("sdcard/QZODL/current_cfg.txt", "modem.cfg");
    Start();
    const auto started = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    std::vector<char> data(1 << 20);
    Stream().Fill(data.data(), data.size());
    WriteToDevice(data.data(), data.size());
    ASSERT_TRUE(WaitFor([&] { return Recorded() >= data.size(); })) << Recorded();
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= mask.size() - 2; }));
    EXPECT_EQ(Finish(), 0);

    // The three frames (the long one in two pieces), not the tail, then the erase mask.
    EXPECT_EQ(Received(), mask.substr(0, mask.size() - 2) + kErase);
    // Each frame follows the one before by at least 100 ms.
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(arrivals.size(), 5u);
        EXPECT_GE(arrivals[2] - started, std::chrono::milliseconds(200));
    }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("diag_log_", 0), 0u);
    EXPECT_EQ(files[0].extension(), ".qmdl");
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string copy = root.Path("sent");
    ASSERT_TRUE(testsupport::WriteFile(copy, testsupport::Bytes(data.begin(), data.end())));
    EXPECT_EQ(testsupport::RunCommand("cmp '" + copy + "' '" + files[0].string() + "'"), 0);

    // A pty refuses the modem ioctls: both failures are logged and the program went on.
    const std::string log = Log();
    EXPECT_NE(log.find("DeviceIOControl failed DM_DEV_TTY_MODEM_OPEN failed."), std::string::npos) << log;
    EXPECT_NE(log.find("DeviceIOControl failed DM_DEV_TTY_MODEM_CLOSE failed."), std::string::npos) << log;
    EXPECT_NE(log.find("[QZODL] End of QZODL!!"), std::string::npos) << log;
}

TEST_F(Odlogd, RotatesAfterOneHundredMillionBytes) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    const size_t total = 100000000 + 300000;
    Stream stream;
    std::vector<char> chunk(1 << 20);
    for (size_t sent = 0; sent < total; sent += chunk.size()) {
        const size_t n = std::min(chunk.size(), total - sent);
        stream.Fill(chunk.data(), n);
        WriteToDevice(chunk.data(), n);
    }
    ASSERT_TRUE(WaitFor([&] { return Recorded() >= total; }, 300)) << Recorded();
    EXPECT_EQ(Finish(), 0);
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_GE(fs::file_size(files[0]), 100000000u);
    EXPECT_LT(fs::file_size(files[0]), 100000000u + 40000u);
    EXPECT_NE(Log().find("[QZODL] Make another log file = "), std::string::npos);
    // Both files together hold the stream in order.
    Stream expect;
    testsupport::Bytes want(1 << 20);
    for (const auto& f : files) {
        const testsupport::Bytes got = testsupport::ReadFile(f);
        for (size_t at = 0; at < got.size(); at += want.size()) {
            const size_t n = std::min(want.size(), got.size() - at);
            expect.Fill(reinterpret_cast<char*>(want.data()), n);
            const auto diff = std::mismatch(want.begin(), want.begin() + long(n), got.begin() + long(at));
            ASSERT_EQ(diff.first, want.begin() + long(n)) << f << " differs at " << at + size_t(diff.first - want.begin())
                                                        << " of " << got.size();
        }
    }
}

// The selection file can be written by any app: names that reach outside the mask folder
// or are too long send no mask; a missing mask file is logged and recording goes on.
TEST_F(Odlogd, MaskNamesOutsideTheFolderAreRefused) {
    Put("sdcard/QZODL/cfg/modem.cfg", "\x01~");
    Put("sdcard/secret.cfg", "\x66~");
    const struct {
        std::string name;
        const char* logged;
    } cases[] = {
        {"../secret.cfg", "mask file name is refused"},
        {root.Path("sdcard/secret.cfg"), "mask file name is refused"},
        {std::string("modem.cfg\0x", 11), "mask file name is refused"},
        {std::string(42, 'a'), "mask file name is refused"},
        {"missing.cfg", "can't open mask file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> g(lock);
            received.clear();
        }
        Put("sdcard/QZODL/current_cfg.txt", c.name);
        ASSERT_EQ(property_set("persist.service.qze.odl_on", "false"), 0);
        Start();
        EXPECT_EQ(Finish(), 0);
        ASSERT_TRUE(WaitFor([&] { return Received().size() >= kErase.size(); }, 10));
        EXPECT_EQ(Received(), kErase);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
}

// SIGUSR1 ends the reader thread at its next pass; the program itself runs on until the
// property says otherwise.
TEST_F(Odlogd, SigusrOneEndsTheReaderOnly) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    ASSERT_EQ(kill(child, SIGUSR1), 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("[QZODL] end_qzodl") != std::string::npos; })) << Log();
    const char data[] = "after the end";
    WriteToDevice(data, sizeof data);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Recorded(), 0u);
}

}  // namespace
