// The engine started in a network namespace of its own: loader link, port options,
// stops, and app datagrams on the signalling port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "netns.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_client.h"
#include "wire.h"

namespace {

class TavrinEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnterPrivateNetwork()) << "unshare(CLONE_NEWNET) failed";
        setenv("TAVRIN_CONSOLE", console_.Path("console").c_str(), 1);
        fflush(stdout);
        saved_out_ = dup(1);
        saved_err_ = dup(2);
    }
    void TearDown() override {
        if (tav_client_engine_state() == TAV_ENGINE_RUNNING) tav_client_request_stop(SIGTERM);
        EXPECT_EQ(tav_client_wait_stopped(10000), 1);
        // The engine sent the console to its file: put the test's own output back and
        // show what the engine printed.
        fflush(stdout);
        fflush(stderr);
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(saved_out_);
        close(saved_err_);
        testsupport::Bytes console = testsupport::ReadFile(console_.Path("console"));
        if (HasFailure() && !console.empty()) fwrite(console.data(), 1, console.size(), stdout);
    }
    int saved_out_ = -1, saved_err_ = -1;
    int Start(std::vector<std::string> args) {
        args.insert(args.begin(), "tavrin");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return tav_client_main(int(argv.size()), argv.data());
    }
    testsupport::ScratchDir console_;
};

int BindLocal(uint16_t port, const char* ip = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sent from the given source address (any of 127.0.0.0/8).
void SendFrom(const char* source, uint16_t port, const std::vector<uint8_t>& data) {
    int fd = BindLocal(0, source);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(data.size()));
    close(fd);
}

std::vector<uint8_t> Register(uint16_t tag, uint32_t pid, const std::string& settings = "", int tokens = 0) {
    std::vector<uint8_t> body(661);
    body[0] = uint8_t(pid >> 24);
    body[1] = uint8_t(pid >> 16);
    body[2] = uint8_t(pid >> 8);
    body[3] = uint8_t(pid);
    memset(body.data() + 4, 0x5a, 16);
    memcpy(body.data() + 20, "hello", 5);
    body[148] = uint8_t(tokens);
    memcpy(body.data() + 149, settings.data(), settings.size());
    return Message(AE_INTF_APP_REG_REQ, 1, tag, body);
}

// What the app-data queue holds for a pair: -1 nothing, else the resend count, read
// under the queue's lock.
int AdqResends(uint8_t ueatid, uint16_t tag) {
    std::lock_guard<std::mutex> hold(mc.adq.lock);
    for (const auto& s : mc.adq.slot)
        if (s.used && s.ueatid == ueatid && s.app_tag == tag && s.data != nullptr) return s.resend_cnt;
    return -1;
}

tav_app_node* CurrentApp() {
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    return mc.cur_app;
}

}  // namespace

TEST_F(TavrinEngine, SendsPidToLoaderAndStopsOnLoaderCommand) {
    for (uint8_t n : {1, 2, 3}) {
        int loader = BindLocal(20112);
        ASSERT_GE(loader, 0);
        ASSERT_EQ(Start({}), 0);
        uint8_t msg[64];
        pollfd p{loader, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        ASSERT_EQ(recv(loader, msg, sizeof msg, 0), 24);
        close(loader);
        uint32_t pid = uint32_t(getpid());
        const uint8_t head[8] = {5, 1, 0, 0, uint8_t(pid >> 24), uint8_t(pid >> 16), uint8_t(pid >> 8), uint8_t(pid)};
        EXPECT_EQ(memcmp(msg, head, 8), 0);
        EXPECT_EQ(memcmp(msg + 8, "P2P_PRIVATE_PID", 16), 0);
        // The loader's command becomes a datagram to the signalling port: both must listen
        // (their threads bind in their own time).
        ASSERT_TRUE(WaitFor([] { return mc.sock_loader.load() >= 0 && mc.sock_signaling.load() >= 0; }));
        SendFrom("127.0.0.1", 20112, {2, n});
        ASSERT_EQ(tav_client_wait_stopped(10000), 1) << int(n);
        EXPECT_EQ(mc.exit_cause.load(), 26 + n);
    }
}

TEST_F(TavrinEngine, RtypeOptionMovesPorts) {
    const struct { const char* value; uint16_t idls, data, bcn, tcp; } cases[] = {
        {"NFC", 21000, 21001, 21002, 22000}, {"nfc", 21000, 21001, 21002, 22000},
        {"nFc", 21000, 21001, 21002, 22000}, {"FS", 11000, 11001, 11002, 12000},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Start({"-rtype", c.value}), 0);
        EXPECT_EQ(IDLS_PORT, c.idls) << c.value;
        EXPECT_EQ(DATA_PORT, c.data);
        EXPECT_EQ(BCN_PORT, c.bcn);
        EXPECT_EQ(IDLS_TCP_PORT, c.tcp);
        // The signalling receiver listens on the port the option chose.
        ASSERT_TRUE(WaitFor([] { return mc.sock_signaling.load() >= 0; }));
        EXPECT_LT(BindLocal(c.idls, "0.0.0.0"), 0);
        tav_client_request_stop(SIGTERM);
        ASSERT_EQ(tav_client_wait_stopped(10000), 1);
    }
    // Without a value nothing moves.
    ASSERT_EQ(Start({"-rtype"}), 0);
    EXPECT_EQ(IDLS_PORT, 11000);
}

TEST_F(TavrinEngine, SignalsStopOnTheStopperThreadAndSigpipeIsHarmless) {
    ASSERT_EQ(Start({}), 0);
    raise(SIGPIPE);
    usleep(100000);
    EXPECT_EQ(tav_client_engine_state(), TAV_ENGINE_RUNNING);
    EXPECT_EQ(mc.stop_flag.load(), 0);
    raise(SIGQUIT);
    ASSERT_EQ(tav_client_wait_stopped(10000), 1);
    EXPECT_EQ(mc.exit_cause.load(), TAV_EXIT_SIGNAL);
    // A second stop during or after shutdown does nothing.
    tav_client_exit_handler(SIGTERM);
    EXPECT_EQ(tav_client_engine_state(), TAV_ENGINE_STOPPED);
}

TEST_F(TavrinEngine, RepeatedDatagramIsAnsweredFromTheQueue) {
    ASSERT_EQ(Start({}), 0);
    ASSERT_TRUE(WaitFor([] { return mc.sock_signaling.load() >= 0; }));
    SendFrom("127.0.0.1", 11000, Register(0x0707, uint32_t(getpid())));
    ASSERT_TRUE(WaitFor([] { return tav_api_app_reg_manager_find_by_apptag(0x0707) != nullptr; }));
    // 142 makes the app current; undo that behind the queue's back, then repeat the
    // datagram: it is answered from the queue and the case does not run again.
    SendFrom("127.0.0.1", 11000, Message(AE_INTF_ACTIVE_APP_REQ, 7, 0x0707, {}));
    ASSERT_TRUE(WaitFor([] { return AdqResends(7, 0x0707) == 0; }));
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        mc.cur_app = nullptr;
    }
    SendFrom("127.0.0.1", 11000, Message(AE_INTF_ACTIVE_APP_REQ, 7, 0x0707, {}));
    ASSERT_TRUE(WaitFor([] { return AdqResends(7, 0x0707) == 1; }));
    EXPECT_EQ(CurrentApp(), nullptr);
    // The same request through the native road runs again.
    std::vector<uint8_t> m = Message(AE_INTF_ACTIVE_APP_REQ, 7, 0x0707, {});
    EXPECT_EQ(tav_client_process_ae_signaling(m.data(), int(m.size())), 0);
    EXPECT_NE(CurrentApp(), nullptr);
}

TEST_F(TavrinEngine, AppMessagesAndDestroyFromOtherHostsAreDropped) {
    ASSERT_EQ(Start({}), 0);
    ASSERT_TRUE(WaitFor([] { return mc.sock_signaling.load() >= 0; }));
    SendFrom("127.0.0.2", 11000, Register(0x0808, uint32_t(getpid())));
    SendFrom("127.0.0.2", 11000, {17, 1});
    usleep(400000);
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag(0x0808), nullptr);
    EXPECT_EQ(tav_client_engine_state(), TAV_ENGINE_RUNNING);
    SendFrom("127.0.0.1", 11000, Register(0x0808, uint32_t(getpid())));
    ASSERT_TRUE(WaitFor([] { return tav_api_app_reg_manager_find_by_apptag(0x0808) != nullptr; }));
}

TEST_F(TavrinEngine, ShortMessagesAreDropped) {
    ASSERT_EQ(Start({}), 0);
    std::vector<uint8_t> reg = Register(0x0909, 1, "-port\t5000", 2);
    // Every length short of the fields the case reads, head included.
    for (size_t cut : {size_t(3), size_t(6), size_t(100), reg.size() - 2}) {
        std::vector<uint8_t> m(reg.begin(), reg.begin() + long(cut));
        EXPECT_EQ(tav_client_process_ae_signaling(m.data(), int(m.size())), 1) << cut;
    }
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag(0x0909), nullptr);
    std::vector<uint8_t> short_match = Message(AE_INTF_MATCH_IP_REQ, 1, 0x0909, std::vector<uint8_t>(5));
    EXPECT_EQ(tav_client_process_ae_signaling(short_match.data(), int(short_match.size())), 1);
    EXPECT_EQ(tav_client_process_ae_signaling(reg.data(), int(reg.size())), 0);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(0x0909);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->app_port, 5000);
    // Settings that announce more tokens than they hold leave the record untouched.
    std::vector<uint8_t> set_body(657);
    set_body[144] = 3;
    memcpy(set_body.data() + 145, "-port\t6000", 10);
    std::vector<uint8_t> set = Message(AE_INTF_APP_SETTING_REQ, 2, 0x0909, set_body);
    EXPECT_EQ(tav_client_process_ae_signaling(set.data(), int(set.size())), 0);
    EXPECT_EQ(app->app_port, 5000);
}

// An app whose process has gone loses its registration; with none left the engine stops,
// telling why (36).
TEST_F(TavrinEngine, AppWhoseProcessEndedIsDroppedAndTheEngineStops) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    ASSERT_EQ(Start({}), 0);
    std::vector<uint8_t> live = Register(0x0707, uint32_t(getpid())), dead = Register(0x0808, uint32_t(gone));
    ASSERT_EQ(tav_client_process_ae_signaling(live.data(), int(live.size())), 0);
    ASSERT_EQ(tav_client_process_ae_signaling(dead.data(), int(dead.size())), 0);
    EXPECT_TRUE(WaitFor([] {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        return tav_api_app_reg_manager_find_by_apptag(0x0808) == nullptr;
    }, 20000));
    EXPECT_EQ(tav_client_engine_state(), TAV_ENGINE_RUNNING) << "one app is still there";
    {
        // The live app's registration now names the ended process too.
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_api_app_reg_manager_find_by_apptag(0x0707)->app_pid = uint32_t(gone);
    }
    ASSERT_EQ(tav_client_wait_stopped(20000), 1);
    EXPECT_EQ(mc.exit_cause.load(), TAV_EXIT_APP_DEAD);
}

// A process that leaves with the engine running (a JVM exiting) stops the engine first.
TEST_F(TavrinEngine, AProcessExitingWithTheEngineRunningStopsItFirst) {
    const std::string stopped = console_.Path("stopped");
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        // The engine's exit tells every app it ends (150).
        tav_api_jni_set_app_sink([stopped](const uint8_t* m, int) {
            if (m[0] == 150) testsupport::WriteFile(stopped, {});
        });
        if (Start({}) != 0) _exit(3);
        std::vector<uint8_t> reg = Register(0x0707, uint32_t(getpid()));
        tav_client_process_ae_signaling(reg.data(), int(reg.size()));
        exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(access(stopped.c_str(), F_OK), 0) << "the engine's exit ran before the process ended";
}
