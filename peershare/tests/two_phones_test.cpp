// Two phones: two engines in two network namespaces joined by a veth pair, each end named
// "eth0" (the group owner's at 10.9.0.1). Each app registers and reports the connected
// network (158); they must then hear of each other, of a changed app message and of a
// message one app sends the other over TCP, and the member must drop the network when the
// group owner leaves.
#include <gtest/gtest.h>

#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "netns.h"
#include "platform/test_support.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"
#include "wire.h"

namespace {

constexpr uint16_t kTag = 0x0707;

std::vector<uint8_t> Message(uint8_t type, uint8_t ueatid, std::vector<uint8_t> body) {
    return ::Message(type, ueatid, kTag, std::move(body));
}

// The phone's side: its engine, its app's hash and what the app was told.
class Phone {
public:
    explicit Phone(uint8_t hash_byte) : hash_byte_(hash_byte) {}
    bool Start(const std::string& console) {
        setenv("TAVRIN_CONSOLE", console.c_str(), 1);
        tav_api_jni_set_app_sink([this](const uint8_t* m, int n) {
            if (m[0] == 241) {
                std::lock_guard<std::mutex> hold(lock_);
                tcp_text_.assign(reinterpret_cast<const char*>(m) + 29, size_t(n - 29));
            }
            if (m[0] != 113) return;
            std::lock_guard<std::mutex> hold(lock_);
            last_report_.assign(reinterpret_cast<const char*>(m) + 6, size_t(n - 6));
            for (char& c : last_report_)
                if (c == 0) c = '|';
        });
        char name[] = "tavrin";
        char* argv[] = {name, nullptr};
        if (tav_client_main(1, argv) != 0) return false;
        std::vector<uint8_t> reg(661);
        reg[3] = 1;  // pid 1: never taken for a dead app
        memset(reg.data() + 4, hash_byte_, 16);
        memcpy(reg.data() + 20, "hello", 5);
        std::vector<uint8_t> m = Message(AE_INTF_APP_REG_REQ, 1, reg);
        if (tav_client_process_ae_signaling(m.data(), int(m.size())) != 0) return false;
        m = Message(AE_INTF_CONNECTED_AP_REQ, 2, {});
        return tav_client_process_ae_signaling(m.data(), int(m.size())) == 0;
    }
    void SetMessage(const char* text) {
        std::vector<uint8_t> body(657);
        memset(body.data(), hash_byte_, 16);
        snprintf(reinterpret_cast<char*>(body.data() + 16), 128, "%s", text);
        std::vector<uint8_t> m = Message(AE_INTF_APP_SETTING_REQ, 3, body);
        tav_client_process_ae_signaling(m.data(), int(m.size()));
    }
    // A plain message over TCP to the app of the other phone (its hash byte).
    void SendOverTcp(uint8_t to, const std::string& text) {
        std::vector<uint8_t> body(23);
        memset(body.data() + 2, to, 16);
        body.insert(body.end(), text.begin(), text.end());
        std::vector<uint8_t> m = Message(AE_INTF_SEND_TO_TCPMSG_REQ, 5, body);
        tav_client_process_ae_signaling(m.data(), int(m.size()));
    }
    bool GotOverTcp(const std::string& text, int ms = 10000) {
        return WaitFor([&] {
            std::lock_guard<std::mutex> hold(lock_);
            return tcp_text_ == text;
        }, ms);
    }
    void Unregister() {
        std::vector<uint8_t> m = Message(AE_INTF_APP_UNREG_REQ, 4, {});
        tav_client_process_ae_signaling(m.data(), int(m.size()));
    }
    // True once a report holds the other phone's line: its hash, any MAC, then the rest.
    bool Heard(const std::pair<std::string, std::string>& line, int ms = 15000) {
        for (int waited = 0; waited <= ms; waited += 50) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                size_t at = last_report_.find(line.first);
                if (at != std::string::npos && last_report_.compare(at + line.first.size() + 17, line.second.size(),
                                                                    line.second) == 0)
                    return true;
            }
            usleep(50000);
        }
        std::lock_guard<std::mutex> hold(lock_);
        fprintf(stderr, "no \"%s\" in the last report: %s\n", line.second.c_str(), last_report_.c_str());
        return false;
    }
    void Stop() {
        tav_client_request_stop(SIGTERM);
        tav_client_wait_stopped(10000);
        tav_api_jni_set_app_sink(nullptr);
    }

private:
    uint8_t hash_byte_;
    std::mutex lock_;
    std::string last_report_;
    std::string tcp_text_;
};

// A report line of the other phone: its app hash and tab, then after the MAC its status,
// role and message.
std::pair<std::string, std::string> Line(uint8_t hash_byte, const char* role, const char* msg) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", hash_byte);
    std::string h;
    for (int i = 0; i < 16; ++i) h += hex;
    return {h + "\t", std::string("\tC\t") + role + "\t" + msg + "\n"};
}

// The member: runs in the child, on its end of the link; its answer is the exit code.
int Member(int to_owner, const std::string& console) {
    Phone phone(0x22);
    if (!phone.Start(console)) return 13;
    int result = 0;
    if (!phone.Heard(Line(0x11, "GO", "hello"))) result = 14;
    // The owner changes its message only once this phone has heard the first one.
    if (write(to_owner, "h", 1) != 1) result = 19;
    if (result == 0 && !phone.Heard(Line(0x11, "GO", "changed"))) result = 15;
    // The owner's app then writes to this one over TCP.
    if (result == 0 && !phone.GotOverTcp("over tcp")) result = 18;
    if (write(to_owner, "c", 1) != 1) result = 16;
    if (result == 0 &&
        !WaitFor([] { return tav_api_neighbor_manager_count() == 0 && mc.fsm_status.load() == TAVRIN_NOT_ASSOC; },
                 10000))
        result = 17;
    phone.Stop();
    return result;
}

}  // namespace

TEST(TavrinTwoPhones, NeighboursHearEachOtherAndTheOwnerLeaving) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    int up[2];
    ASSERT_EQ(pipe(up), 0);
    pid_t child = ForkJoinedPeer([&] { return Member(up[1], dir.Path("member")); });
    ASSERT_GT(child, 0);
    char c = 0;

    int saved_out = dup(1), saved_err = dup(2);
    Phone owner(0x11);
    ASSERT_TRUE(owner.Start(dir.Path("owner")));
    bool heard = owner.Heard(Line(0x22, "GC", "hello"));
    pollfd p{up[0], POLLIN, 0};
    bool first = poll(&p, 1, 30000) == 1 && read(up[0], &c, 1) == 1 && c == 'h';
    owner.SetMessage("changed");
    owner.SendOverTcp(0x22, "over tcp");
    // The member says when it has the new message (or gave up); then the owner leaves.
    bool told = poll(&p, 1, 30000) == 1 && read(up[0], &c, 1) == 1 && c == 'c';
    owner.Unregister();
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 30000);
    if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
    owner.Stop();
    RestoreConsole(saved_out, saved_err);
    EXPECT_TRUE(heard);
    EXPECT_TRUE(first);
    EXPECT_TRUE(told);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the member's step that failed (see its console)";
    if (HasFailure()) {
        for (const char* who : {"owner", "member"}) {
            testsupport::Bytes log = testsupport::ReadFile(dir.Path(who));
            printf("---- %s ----\n", who);
            fwrite(log.data(), 1, log.size(), stdout);
        }
    }
}
