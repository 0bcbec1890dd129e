// The watchdog on the test clock, with a fake agent and a fake /proc under DEVICE_ROOT
// and the setprop program: the start delay, the flag file, dead and living agents, the
// logged commands; and a real process of the agent's name found through the real /proc.
#include "watchdog.h"

#include <android/log_capture.h>
#include <cutils/properties.h>
#include <platform/clock.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StopAt : public platform::ManualClock {
public:
    explicit StopAt(int64_t limitMs) : limit_(limitMs) {}
    void SleepMillis(int64_t ms) override {
        Advance(ms);
        if (NowMillis() >= limit_) tuvo::RequestStop();
    }

private:
    int64_t limit_;
};

struct Logged {
    int64_t ms;
    std::string text;
};

struct Watchdog : testing::Test {
    testsupport::ScratchDir root;
    std::string oldPath = std::getenv("PATH");
    std::vector<Logged> logged;
    StopAt* clock = nullptr;

    void SetUp() override {
        setenv("DEVICE_ROOT", root.path().c_str(), 1);
        fs::create_directories(root.Path("bin"));
        fs::create_directories(root.Path("system/bin"));
        fs::create_directories(root.Path("data/tuvo"));
        Script("system/bin/tuvo", "#!/bin/sh\necho \"$@\" >> '" + root.Path("agent.log") + "'\n");
        setenv("PATH", (root.Path("bin") + ":" + std::getenv("OUT_DIR") + "/bin:" + oldPath).c_str(), 1);
        android_log_set_capture(
            [](int, const char* tag, const char* text, void* user) {
                auto* self = static_cast<Watchdog*>(user);
                if (std::string(tag) == "TUVO") self->logged.push_back({self->clock->NowMillis(), text});
            },
            this);
    }
    void TearDown() override {
        android_log_set_capture(nullptr, nullptr);
        platform::SetClockForTesting(nullptr);
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("DEVICE_ROOT");
    }

    void Put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(root.Path(name), testsupport::Bytes(text.begin(), text.end())));
    }
    void Script(const std::string& name, const std::string& text) {
        Put(name, text);
        chmod(root.Path(name).c_str(), 0755);
    }
    // A /proc with the agent at pid, beside processes of other names; the last one's
    // name holds blanks and parentheses.
    void Listing(const std::string& pid) {
        fs::remove_all(root.Path("proc"));
        Process(pid, "tuvo", std::string("/system/bin/tuvo\0", 17));
        Process("1", "init", std::string("/init\0", 6));
        Process("4", "kworker/0:0", "");
        Process("9", "a (tuvo) b", std::string("a\0", 2));
    }
    void Process(const std::string& pid, const std::string& comm, const std::string& cmdline) {
        fs::create_directories(root.Path("proc/" + pid));
        Put("proc/" + pid + "/stat", pid + " (" + comm + ") S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0\n");
        Put("proc/" + pid + "/cmdline", cmdline);
    }
    void RunUntil(int64_t ms) {
        StopAt c(ms);
        clock = &c;
        platform::SetClockForTesting(&c);
        testing::internal::CaptureStdout();
        EXPECT_EQ(tuvo::Run(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        for (const Logged& l : logged) EXPECT_NE(out.find("[TUVO] " + l.text + "\n"), std::string::npos) << l.text;
        platform::SetClockForTesting(nullptr);
        clock = nullptr;
    }
    std::vector<int64_t> TimesOf(const std::string& text) const {
        std::vector<int64_t> times;
        for (const Logged& l : logged)
            if (l.text == text) times.push_back(l.ms);
        return times;
    }
    int AgentKills() const {
        const testsupport::Bytes b = testsupport::ReadFile(root.Path("agent.log"));
        int n = 0;
        for (size_t i = 0; i + 1 < b.size(); ++i) n += b[i] == '-' && b[i + 1] == 'k';
        return n;
    }
};

TEST_F(Watchdog, FlagFileRestartsOnceAfterTheStartDelay) {
    Put("data/tuvo/tuvo_pid", "123\n");
    Listing("123");
    Put("data/tuvo_restart_flag", "");
    RunUntil(100000);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front().ms, 60000);
    EXPECT_EQ(TimesOf("Find out tuvo_restart_flag !"), std::vector<int64_t>{60000});
    EXPECT_FALSE(fs::exists(root.Path("data/tuvo_restart_flag")));
    EXPECT_EQ(AgentKills(), 1);
    EXPECT_EQ(TimesOf("cmd=/system/bin/tuvo -k, ret = 0"), std::vector<int64_t>{60000});
    // The property is set 5 s after the kill, off and then on again.
    EXPECT_EQ(TimesOf("cmd=setprop persist.service.tuvo.enable 0, ret = 0"), std::vector<int64_t>{65000});
    EXPECT_EQ(TimesOf("cmd=setprop persist.service.tuvo.enable 1, ret = 0"), std::vector<int64_t>{65000});
    char value[PROPERTY_VALUE_MAX];
    property_get("persist.service.tuvo.enable", value, "");
    EXPECT_STREQ(value, "1");
    // The check after the restart (65 s) and the passes at 70, ..., 95 s find the agent
    // alive, on the listing's second line.
    int alive = 0;
    for (const Logged& l : logged) alive += l.text.rfind("TUVO is alive~~!, ", 0) == 0;
    EXPECT_EQ(alive, 7);
    EXPECT_TRUE(TimesOf("restarting TUVO since TUVO process is killed ").empty());
}

// A real process named as the agent, found through this machine's /proc (what the
// phone's `ps tuvo` reads): alive on every pass, and dead once it is gone.
TEST_F(Watchdog, RealProcessIsFoundThroughProc) {
    fs::create_directory_symlink("/proc", root.Path("proc"));
    fs::copy_file("/bin/sleep", root.Path("bin/tuvo"));
    chmod(root.Path("bin/tuvo").c_str(), 0755);
    const pid_t agent = fork();
    ASSERT_GE(agent, 0);
    if (agent == 0) {
        execl(root.Path("bin/tuvo").c_str(), "tuvo", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    Put("data/tuvo/tuvo_pid", std::to_string(agent) + "\n");
    // Wait for the exec to give the child the agent's name.
    for (int tries = 0; tries < 100000; ++tries) {
        const auto stat = testsupport::ReadFile("/proc/" + std::to_string(agent) + "/stat");
        if (std::string(stat.begin(), stat.end()).find("(tuvo)") != std::string::npos) break;
        sched_yield();
    }
    RunUntil(80000);
    EXPECT_EQ(AgentKills(), 0);
    EXPECT_TRUE(TimesOf("restarting TUVO since TUVO process is killed ").empty());
    kill(agent, SIGKILL);
    waitpid(agent, nullptr, 0);
    logged.clear();
    RunUntil(70000);
    EXPECT_EQ(AgentKills(), 1);
}

// The agent is dead when the pid file is missing or its pid is no whole PID of the
// listing; a 4-digit pid without a newline is read whole. Dead agents are restarted on
// every pass (every 10 s with the wait inside the restart).
TEST_F(Watchdog, DeadAgentsAreRestartedEveryPass) {
    struct Case {
        const char* pidFile;   // null: no pid file
        const char* listed;
        int kills;
    } cases[] = {
        {"12\n", "123", 4},
        {nullptr, "123", 4},
        {"1234", "1234", 0},
        {" 77 \n", "77", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pidFile ? c.pidFile : "(no pid file)");
        fs::remove(root.Path("data/tuvo/tuvo_pid"));
        fs::remove(root.Path("agent.log"));
        logged.clear();
        if (c.pidFile) Put("data/tuvo/tuvo_pid", c.pidFile);
        Listing(c.listed);
        RunUntil(100000);
        EXPECT_EQ(AgentKills(), c.kills);
        const auto restarts = TimesOf("restarting TUVO since TUVO process is killed ");
        if (c.kills > 0) EXPECT_EQ(restarts, (std::vector<int64_t>{60000, 70000, 80000, 90000}));
        else EXPECT_TRUE(restarts.empty());
    }
}

TEST_F(Watchdog, EveryTenthPassSaysItSleeps) {
    Put("data/tuvo/tuvo_pid", "123");
    Listing("123");
    RunUntil(60000 + 20 * 5000);
    EXPECT_EQ(TimesOf("TUVO Restart Process is now in sleeping "), (std::vector<int64_t>{105000, 155000}));
}

TEST(WatchdogListing, PidMustBeAWholePidField) {
    const std::string listing = "USER PID PPID NAME\nroot 1234 1 tuvo\nshell 99 1234 sh\n";
    size_t position = 0;
    EXPECT_TRUE(tuvo::ListingHasPid(listing, "1234", &position));
    EXPECT_EQ(position, listing.find("1234"));
    EXPECT_TRUE(tuvo::ListingHasPid(listing, "99", nullptr));
    for (const char* pid : {"12", "123", "234", "1", "PID", "root"}) EXPECT_FALSE(tuvo::ListingHasPid(listing, pid, nullptr)) << pid;
}

TEST(WatchdogCommands, ArgumentsReachTheProgramUntouchedByAShell) {
    std::string out;
    EXPECT_EQ(tuvo::RunCommand({"printf", "%s|", "a b", "$(id)", ";rm -rf x"}, &out), 0);
    EXPECT_EQ(out, "a b|$(id)|;rm -rf x|");
    EXPECT_EQ(tuvo::RunCommand({"sh", "-c", "exit 300"}), 300 & 0xFF);
    EXPECT_EQ(tuvo::RunCommand({"/no/such/program"}), 127);
}

}  // namespace
