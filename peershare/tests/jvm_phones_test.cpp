// Two phones, each with its own network, PID and mount namespaces, its radio stand-in and
// its sharing application in a JVM of its own (java -Xcheck:jni) that loads the
// deliverable: the phones find each other, form a group and a file moves between them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "netns.h"
#include "platform/test_support.h"
#include "radio.h"
#include "wire.h"

namespace {

std::string Text(const testsupport::Bytes& b) { return std::string(b.begin(), b.end()); }

// Starts the phone's app in a JVM; its output (and, once the engine runs, the engine's
// console) goes to console. The JVM's pid.
pid_t StartApp(const std::string& console, const std::vector<std::string>& args) {
    pid_t jvm = fork();
    if (jvm == 0) {
        int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) _exit(126);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        setenv("TAVRIN_CONSOLE", console.c_str(), 1);
        setenv("ANDROID_LOG_LEVEL", "D", 1);
        // The JVM is not built with the sanitizers: it loads their runtimes first.
        if (const char* preload = getenv("JVM_PRELOAD"); preload && *preload) {
            setenv("LD_PRELOAD", preload, 1);
            setenv("ASAN_OPTIONS", "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1", 1);
        }
        std::string libs = std::string("-Djava.library.path=") + getenv("JVM_LIBRARY_PATH");
        // Both phones' JVMs have the same pid in their namespaces: no shared perf file.
        std::vector<std::string> argv = {getenv("JAVA"), "-Xcheck:jni", "-XX:-UsePerfData", libs, "-cp",
                                         getenv("JVM_CLASS_PATH"), "tavrintest.TavrinPhone"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> c;
        for (std::string& s : argv) c.push_back(s.data());
        c.push_back(nullptr);
        execv(c[0], c.data());
        _exit(127);
    }
    return jvm;
}

// The app's exit code: its failed step, or 0.
int WaitApp(pid_t jvm) {
    int status = 0;
    if (jvm < 0 || waitpid(jvm, &status, 0) != jvm) return 125;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunApp(const std::string& console, const std::vector<std::string>& args) {
    return WaitApp(StartApp(console, args));
}

// Neither JVM was warned about its use of JNI, and each app got to its end.
void ExpectCleanApps(const testsupport::ScratchDir& dir, const char* a_role, const char* b_role) {
    for (auto [who, role] : {std::pair{"a.console", a_role}, std::pair{"b.console", b_role}}) {
        std::string console = Text(testsupport::ReadFile(dir.Path(who)));
        EXPECT_EQ(console.find("WARNING in native method"), std::string::npos) << who;
        EXPECT_EQ(console.find("FATAL ERROR in native method"), std::string::npos) << who;
        EXPECT_NE(console.find(std::string("TavrinPhone ") + role + " OK"), std::string::npos)
            << who << ": the app did not finish";
    }
}

// A shares a file with B; streamed: B plays it while it arrives (see TavrinPhone.play).
void ShareBetweenTwoJvms(const char* policy, bool streamed = false) {
    ASSERT_TRUE(EnterPrivateNetwork());
    ASSERT_TRUE(testsupport::ProgramInstalled("cmp"));
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("in").c_str(), 0700), 0);
    // A streamed content is long enough to be played at the phone's own pace before it is in.
    const size_t size = (streamed ? 30 : 5) * 283200 + 77;
    const char* kind = streamed ? "stream" : "file";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("clip.bin"), SeededBytes(size, 11)));
    ASSERT_EQ(testsupport::RunCommand("ip link add airA type veth peer name airB"), 0);
    std::string n = std::to_string(size);
    pid_t a = ForkPhone("airA", [&] {
        return WithRadio(kMacA, dir.Path("a.commands"),
                         [&](pid_t) { return RunApp(dir.Path("a.console"), {"a", policy, dir.Path("clip.bin"), n, kind}); });
    });
    pid_t b = ForkPhone("airB", [&] {
        return WithRadio(kMacB, dir.Path("b.commands"),
                         [&](pid_t) { return RunApp(dir.Path("b.console"), {"b", policy, dir.Path("in/clip.bin"), n, kind}); });
    });
    ExpectPhonesPass(a, b);
    // A streamed content is kept in the receiver's partial files, which its player reads.
    if (!streamed) {
        EXPECT_EQ(testsupport::RunCommand("cmp '" + dir.Path("clip.bin") + "' '" + dir.Path("in/clip.bin") + "'"), 0);
    } else {
        EXPECT_EQ(testsupport::RunCommand("cmp '" + dir.Path("clip.bin") + "' '" + dir.Path("in/played.bin") + "'"), 0);
        EXPECT_EQ(testsupport::RunCommand("cmp -i 283200:0 '" + dir.Path("clip.bin") + "' '" +
                                          dir.Path("in/played_tail.bin") + "'"),
                  0);
    }
    ExpectGroupFormedByA(dir, std::string(policy) == "nfc");
    ExpectCleanApps(dir, "a", "b");
    if (::testing::Test::HasFailure()) PrintTails(dir, {"a.console", "b.console", "a.commands", "b.commands"});
}

}  // namespace

TEST(TavrinJvmPhones, OnDemandConnectionFormsTheGroupAndAContentArrives) { ShareBetweenTwoJvms("qx"); }

TEST(TavrinJvmPhones, NfcSenderOwnsTheGroupTheReceiverJoinsAndAContentArrives) { ShareBetweenTwoJvms("nfc"); }

TEST(TavrinJvmPhones, StreamedContentIsPlayedOverHttpWhileItArrives) { ShareBetweenTwoJvms("qx", true); }

// A asks for a phone whose app has another password: the request is never answered as it
// must be, and A's app is warned and told the group could not be formed. Then A's
// supplicant dies: the layer reports it once, however often it goes on asking.
TEST(TavrinJvmPhones, UnansweredTargetFailsTheFormationAndALostSupplicantIsReportedOnce) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    ASSERT_EQ(testsupport::RunCommand("ip link add airA type veth peer name airB"), 0);
    pid_t a = ForkPhone("airA", [&] {
        return WithRadio(kMacA, dir.Path("a.commands"), [&](pid_t radio) {
            pid_t app = StartApp(dir.Path("a.console"), {"ask", "qx", dir.Path(""), "0"});
            if (!WaitFor([&] { return access(dir.Path("asked").c_str(), F_OK) == 0; }, 60000)) {
                kill(app, SIGKILL);
                WaitApp(app);
                return 30;
            }
            kill(radio, SIGKILL);
            auto nodevice = [&] { return Occurrences(dir.Path("a.console"), "CB_TAVRIN_HSL_EVENT_NODEVICE\n"); };
            int rc = WaitFor([&] { return nodevice() > 0; }, 30000) ? 0 : 31;
            WaitFor([] { return false; }, 3000);
            if (rc == 0 && nodevice() != 1) rc = 32;
            testsupport::WriteFile(dir.Path("done"), {});
            int app_rc = WaitApp(app);
            return rc ? rc : app_rc;
        }, true);
    });
    pid_t b = ForkPhone("airB", [&] {
        return WithRadio(kMacB, dir.Path("b.commands"),
                         [&](pid_t) { return RunApp(dir.Path("b.console"), {"other", "qx", dir.Path(""), "0"}); });
    });
    ExpectPhonesPass(a, b, [&] { testsupport::WriteFile(dir.Path("done"), {}); });
    ExpectCleanApps(dir, "ask", "other");
    if (::testing::Test::HasFailure()) PrintTails(dir, {"a.console", "b.console", "a.commands", "b.commands"});
}
