// The connection layer against the scripted supplicant, run as its own process on the
// loopback of a network namespace this test makes.
#include <android/log.h>
#include <android/log_capture.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netns.h"
#include "platform/clock.h"
#include "tav_conabs_internal.h"
#include "platform/test_support.h"

namespace {

std::mutex g_mu;
std::vector<tav_hsl_event> g_events;
std::vector<std::string> g_log;

void Record(void* ev) {
    std::lock_guard<std::mutex> hold(g_mu);
    g_events.push_back(*static_cast<tav_hsl_event*>(ev));
}

void Capture(int, const char* tag, const char* text, void*) {
    if (strcmp(tag, "TAVRIN_CONAB") == 0) g_log.emplace_back(text);
}

std::vector<tav_hsl_event> Events(uint32_t code) {
    std::lock_guard<std::mutex> hold(g_mu);
    std::vector<tav_hsl_event> out;
    for (auto& e : g_events)
        if (e.code == code) out.push_back(e);
    return out;
}

sockaddr_in Loopback(int port, const char* ip = "127.0.0.1") {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// Read from the namespace's socket table, not by binding a probe: a probe holds the port
// for a moment, and a stand-in whose own bind falls in that moment exits at once.
bool PortHeld(int port) {
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0) return true;
    }
    return false;
}

void SendFrom(const char* from_ip, int port, const std::string& text) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in src = Loopback(0, from_ip);
    bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
    sockaddr_in to = Loopback(port);
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

template <typename F>
bool WaitFor(F done, int ms = 10000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

const uint8_t kSuffixA[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const uint8_t kSuffixB[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
const char kPeer[] = "02:00:00:00:00:09";

class Conabs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnterPrivateNetwork());
        android_log_set_min_priority(ANDROID_LOG_VERBOSE);
        android_log_set_capture(Capture, nullptr);
        uint16_t tag = 0x2233;
        ASSERT_EQ(THLInitTavrinHslModule(kSuffixA, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 0), 0);
        THLRegCallback(1, Record);
    }
    void TearDown() override {
        StopStandin();
        android_log_set_capture(nullptr, nullptr);
        tav_conabs_close_sockets();
        tav_conabs_free_nbrs();
    }
    void StartStandin(std::vector<std::string> args, bool local = false) {
        const char* bin = getenv("WPAS_STANDIN");
        ASSERT_NE(bin, nullptr);
        args.insert(args.begin(), {bin, "--log", dir_.Path("commands")});
        if (local) args.push_back("--local");
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // A test that dies must not leave its supplicant holding the test's output.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (local) {
            ASSERT_TRUE(WaitFor([] { return tav_conabs_choose_transport() == 2 && g_log.back().find("=1") != std::string::npos; }));
        } else {
            ASSERT_TRUE(WaitFor([] { return PortHeld(kConabsWpasCmdPort); }, 60000));
        }
    }
    void StopStandin() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::vector<std::string> Commands() {
        std::ifstream in(dir_.Path("commands"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    void Feed(const std::string& line) { tav_conabs_handle_event(line.c_str(), line.size()); }
    std::string Found(const char* mac, const std::string& rest) {
        return std::string("<3>P2P-DEVICE-FOUND ") + mac + " p2p_dev_addr=" + mac + " " + rest;
    }

    testsupport::ScratchDir dir_;
    pid_t pid_ = -1;
};

// The layer on its own thread, as the engine's connection-control thread runs it.
struct LayerThread {
    std::thread t;
    int result = -1;
    LayerThread() : t([this] { result = THLStartHSL(); }) {}
    void Stop() {
        THLStopHSL_SAFE();
        t.join();
    }
};

bool Launched() { return !Events(0xA009).empty(); }

TEST_F(Conabs, SetUpRunsInOrderAndReportsEveryTwentyOneNotReady) {
    StartStandin({"--notready", "21"});
    THLSetSdPolicy(0);
    LayerThread layer;
    ASSERT_TRUE(WaitFor(Launched));
    layer.Stop();
    EXPECT_EQ(layer.result, 1);
    EXPECT_EQ(Events(0x9003).size(), 1u);
    EXPECT_EQ(Events(0xFFFE).size(), 1u);
    const std::vector<std::string> want = {"PING", "STATUS", "SET persistent_reconnect 1", "TAVRIN_CONFIG tavrin ",
                                           "TAVRIN_CONFIG ssid ", "P2P_FLUSH", "ENABLE_VSSD",
                                           "P2P_SET listen_channel 6", "SET update_config 0"};
    auto got = Commands();
    EXPECT_EQ(std::count(got.begin(), got.end(), "PING"), 22);
    size_t at = 0;
    for (auto& line : got)
        if (at < want.size() && line.compare(0, want[at].size(), want[at]) == 0) ++at;
    EXPECT_EQ(at, want.size()) << "stopped before " << (at < want.size() ? want[at] : "");
    uint8_t mac[6];
    ASSERT_EQ(THLGetMyMacAddress(mac), 1);
    EXPECT_EQ(mac[5], 1);
    // Nothing derived from the suffix reaches the log, the state dump included.
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    THLDebugEscnData();
    THLDebugP2pNbr();
    THLDebugSD();
    for (const std::string& secret : {std::string(tavrinEscnData.wifi_passphrase),
                                      std::string(tavrinEscnData.sd_req_str, 20), std::string(tavrinEscnData.sd_resp_str, 20)})
        for (auto& line : g_log) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(Conabs, TransportFollowsWhichServersListen) {
    struct Case {
        bool udp, local;
        int want;
    } cases[] = {{true, false, 1}, {true, true, 1}, {false, true, 2}, {false, false, 2}};
    for (const Case& c : cases) {
        int u = -1, l = -1;
        if (c.udp) {
            u = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a = Loopback(kConabsWpasCmdPort);
            ASSERT_EQ(bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        }
        if (c.local) {
            l = socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            strcpy(a.sun_path, "ztavrinwpasextension");
            a.sun_path[0] = '\0';
            ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        }
        EXPECT_EQ(tav_conabs_choose_transport(), c.want) << c.udp << c.local;
        if (u >= 0) close(u);
        if (l >= 0) close(l);
    }
}

TEST_F(Conabs, CommandExchangeDrainsStaleRepliesAndReadsFailures) {
    StartStandin({"--reply", "BAD=FAIL\n", "--reply", "SLOW=NOTREADY\n"});
    ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
    char reply[kConabsReplyMax + 1];
    SendFrom("127.0.0.1", kConabsOwnCmdPort, "STALE");
    SendFrom("127.0.0.1", kConabsOwnCmdPort, "STALE");
    EXPECT_EQ(tav_conabs_wpas_cmd("PING", reply, 5), 1);
    EXPECT_STREQ(reply, "PONG\n");
    EXPECT_EQ(tav_conabs_wpas_cmd("BAD", reply, 5), 0);
    EXPECT_EQ(tav_conabs_wpas_cmd("SLOW", reply, 5), 0);
    // A reply from another address is not the extension's.
    SendFrom("127.0.0.2", kConabsOwnCmdPort, "FAIL");
    EXPECT_EQ(tav_conabs_wpas_cmd("PING", reply, 5), 1);
    EXPECT_STREQ(reply, "PONG\n");
    // After a safe stop nothing is sent and the answer is OK.
    size_t before = Commands().size();
    THLStopHSL_SAFE();
    EXPECT_EQ(tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5), 1);
    EXPECT_STREQ(reply, "OK\n");
    EXPECT_EQ(Commands().size(), before);
}

TEST_F(Conabs, LocalServerGoneGivesWpasDownAndOneNoDevice) {
    StartStandin({"--exit-on", "PING"}, true);
    ASSERT_EQ(tav_conabs_open_cmd_socket(2), 0);
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd("PING", reply, 5);
    EXPECT_STREQ(reply, "WPAS_DOWN\n");
    EXPECT_EQ(Events(0x9001).size(), 1u);
    EXPECT_EQ(tavrinEscnData.trigger_term, 1);
    tav_conabs_handle_nodevice();
    Feed("<3>CTRL-EVENT-TERMINATING ");
    EXPECT_EQ(Events(0x9001).size(), 1u);
}

TEST_F(Conabs, EventLinesWithAndWithoutPrefixAndDamagedOnes) {
    tavrinEscnData.status = 1;
    Feed(Found("02:00:00:00:00:09", "name='Phone B two' config_methods=0x188 dev_capab=0x25 group_capab=0x9"));
    Feed("P2P-DEVICE-FOUND 02:00:00:00:00:07 p2p_dev_addr=02:00:00:00:00:07 name=C config_methods=0x8 "
         "dev_capab=0x25 group_capab=0x0");
    Feed(Found("02:00:00:00:00:05", "config_methods=0x188 dev_capab=0x25 group_capab=0x9"));
    Feed(Found("02:00:00:00:00:06", "name=" + std::string(40, 'x') + " config_methods=0 dev_capab=1 group_capab=0"));
    for (const char* damaged : {"", "<3", "<3>", "<3>P2P-DEVICE-FOUND", "<3>P2P-DEVICE-FOUND p2p_dev_addr=",
                                "<3>P2P-DEVICE-FOUND p2p_dev_addr=02:00 name=a dev_capab=1 group_capab=1",
                                "<3>P2P-DEVICE-FOUND 'x name='", "<3>P2P-SERV-DISC-REQ", "<3>P2P-SERV-DISC-RESP x",
                                "<3>AP-STA-CONNECTED", "<3>XP2P-DEVICE-LOST p2p_dev_addr=02:00:00:00:00:09"})
        Feed(damaged);
    // Keys past the hundredth token are not read.
    std::string many = "<3>P2P-DEVICE-FOUND 02:00:00:00:00:03";
    for (int i = 0; i < 60; ++i) many += " k=v";
    Feed(many + " p2p_dev_addr=02:00:00:00:00:03 name=L dev_capab=1 group_capab=0");
    auto found = Events(0x2001);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_STREQ(std::string(found[0].dev_name, 32).c_str(), "Phone B two");
    EXPECT_EQ(found[0].flag, 1u);  // "%" with group bits 0 and 3: an owner
    EXPECT_EQ(std::string(found[2].dev_name, 32), std::string(32, 'x'));
    EXPECT_EQ(tavrinEscnData.p2p_neighbor_cnt, 3);
    Feed("<3>P2P-DEVICE-LOST p2p_dev_addr=02:00:00:00:00:09");
    EXPECT_EQ(Events(0x2004).size(), 1u);

    std::string foreign = "<3>P2P-GROUP-STARTED p2p-wlan0-0 GO ssid=\"DIRECT-xyOTHER\" freq=2437 go_dev_addr=" +
                          std::string(kPeer);
    Feed(foreign);
    EXPECT_TRUE(Events(0x1001).empty());
    EXPECT_EQ(tavrinEscnData.status, 10);
    tavrinEscnData.status = 1;
    Feed("<3>P2P-GROUP-STARTED p2p-wlan0-0 client ssid=\"" + std::string(tavrinEscnData.wifi_ssid) +
         "\" freq=2437 go_dev_addr=" + kPeer);
    auto connected = Events(0x1001);
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_STREQ(connected[0].ifname, "p2p-wlan0-0");
    EXPECT_EQ(connected[0].go_addr[5], 9);
}

TEST(ConabsSd, PayloadQueryAndSuffixValues) {
    ASSERT_EQ(THLInitTavrinHslModule(kSuffixA, 10, nullptr, 0, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    auto& d = tavrinEscnData;
    EXPECT_EQ(strlen(d.sd_req_str), 46u);
    char q[128];
    ASSERT_EQ(tav_conabs_sd_query(d.sd_req_str, q, sizeof q), 0);
    EXPECT_EQ(std::string(q, 6), "1900ff");
    EXPECT_NE(std::string(d.sd_req_str, 20), std::string(d.sd_resp_str, 20));
    const uint8_t zero[10] = {};
    ASSERT_EQ(THLInitTavrinHslModule(zero, 10, nullptr, 0, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    std::string ssid = d.wifi_ssid, pass = d.wifi_passphrase;
    EXPECT_EQ(ssid.compare(0, 7, "DIRECT-"), 0);
    EXPECT_EQ(ssid.compare(9, 6, "TAVRIN"), 0);
    EXPECT_LT(atoi(ssid.c_str() + 15), 100);
    ASSERT_EQ(pass.size(), 20u);
    for (size_t i = 0; i < 20; i += 2) EXPECT_NE(pass.substr(i, 2), "00");
    // Same suffix, same values: peers must agree.
    std::string again_req = d.sd_req_str;
    ASSERT_EQ(THLInitTavrinHslModule(zero, 10, nullptr, 0, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    EXPECT_EQ(again_req, d.sd_req_str);
    EXPECT_EQ(ssid, d.wifi_ssid);
}

TEST_F(Conabs, PeerPayloadsTable) {
    auto& d = tavrinEscnData;
    const std::string own = d.sd_resp_str;
    auto with = [&](int header, uint32_t cap, const std::string& tags) {
        char mid[16];
        snprintf(mid, sizeof mid, "%02X%08X", header, cap);
        std::string p = own.substr(0, 20) + mid + tags;
        return p + std::string(46 - std::min<size_t>(46, p.size()), '0');
    };
    struct Case {
        const char* what;
        std::string payload;
        int enabled, common, auth;
    } cases[] = {
        {"version 1, own payload", own, 1, 1, 1},
        {"version 2, tag 0x1010", with(0x42, 0x400, "1010"), 1, 1, 1},
        {"version 2, other tag", with(0x42, 0x400, "5566"), 0, 0, 1},
        {"wrong hash", "0000" + with(0x42, 0x400, "1010").substr(4), 0, 1, 0},
        {"leave bit 20", with(0x42, 0x100400, "1010"), 0, 0, 0},
        {"version 2, second tag matches", with(0x82, 0x400, "77663322"), 1, 1, 1},
    };
    for (const Case& c : cases) {
        tav_conabs_nbr n{};
        size_t before = Events(0x2001).size() + Events(0x2002).size();
        EXPECT_EQ(tav_conabs_parse_sd_payload(&n, c.payload.c_str(), own.c_str()), 1) << c.what;
        EXPECT_EQ(n.tavrin_enabled, c.enabled) << c.what;
        EXPECT_EQ(n.sd.common_svc, c.common) << c.what;
        EXPECT_EQ(n.sd.auth_passwd, c.auth) << c.what;
        EXPECT_GT(Events(0x2001).size() + Events(0x2002).size(), before) << c.what;
    }
    tav_conabs_nbr n{};
    EXPECT_EQ(tav_conabs_parse_sd_payload(&n, "12", own.c_str()), 0);
}

TEST_F(Conabs, SameSuffixPeersRecogniseEachOther) {
    auto& d = tavrinEscnData;
    d.status = 1;
    std::string same = d.sd_resp_str;
    uint16_t tag = 0x2233;
    ASSERT_EQ(THLInitTavrinHslModule(kSuffixB, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    std::string other = d.sd_resp_str;
    ASSERT_EQ(THLInitTavrinHslModule(kSuffixA, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    THLRegCallback(1, Record);
    d.status = 1;
    struct Case {
        const char* mac;
        std::string resp;
        uint32_t code, sharing, auth;
    } cases[] = {
        {"02:00:00:00:00:09", same, 0x2002, 1, 1},
        // Another suffix: the hash fails, yet the tag 0x1010 that every list starts with
        // still marks a sharing peer (offset 88), as the payload rules say.
        {"02:00:00:00:00:08", other, 0x2002, 1, 0},
    };
    for (const Case& c : cases) {
        Feed(Found(c.mac, "name=P config_methods=0x188 dev_capab=0x25 group_capab=0x0"));
        Feed(std::string("<3>P2P-SERV-DISC-RESP ") + c.mac + " 0 1900ff0100" + c.resp);
        std::lock_guard<std::mutex> hold(g_mu);
        const tav_hsl_event& last = g_events.back();
        EXPECT_EQ(last.code, c.code) << c.mac;
        EXPECT_EQ(last.sharing_peer, c.sharing) << c.mac;
        EXPECT_EQ(last.auth_matched, c.auth) << c.mac;
    }
}

TEST_F(Conabs, NeighbourExpiresAfterThirtySeconds) {
    platform::ManualClock clock(1000000);
    platform::SetClockForTesting(&clock);
    tavrinEscnData.status = 1;
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    clock.Advance(30000);
    tav_conabs_expire_nbrs();
    EXPECT_EQ(tavrinEscnData.p2p_neighbor_cnt, 1);
    clock.Advance(1);
    tav_conabs_expire_nbrs();
    EXPECT_EQ(tavrinEscnData.p2p_neighbor_cnt, 0);
    EXPECT_EQ(Events(0x2004).size(), 1u);
    platform::SetClockForTesting(nullptr);
}

TEST_F(Conabs, GoIntentIsClamped) {
    StartStandin({});
    ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
    for (int v : {0, 20, -1, 7}) THLSetGoIntent(v);
    auto got = Commands();
    EXPECT_EQ(got, (std::vector<std::string>{"SET p2p_go_intent 1", "SET p2p_go_intent 15", "SET p2p_go_intent 15",
                                             "SET p2p_go_intent 7"}));
}

TEST(ConabsInit, RefusesBadSuffixTagsAndASecondInstance) {
    ASSERT_TRUE(EnterPrivateNetwork());
    uint8_t suffix[11] = {};
    uint16_t tags[4] = {1, 2, 3, 4};
    EXPECT_EQ(THLInitTavrinHslModule(suffix, 11, tags, 1, 5, "wlan0", 1, 0, 1, 3, 0), 4);
    EXPECT_EQ(THLInitTavrinHslModule(suffix, 10, tags, 4, 5, "wlan0", 1, 0, 1, 3, 0), 4);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(kConabsEventPort);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(THLInitTavrinHslModule(suffix, 10, tags, 1, 5, "wlan0", 1, 0, 1, 3, 0), 2);
    EXPECT_EQ(THLInitTavrinHslModule(suffix, 10, tags, 1, 5, "wlan0", 1, 0, 1, 3, 1), 0);
    close(fd);
}

TEST_F(Conabs, TargetsForOnDemand) {
    tavrinEscnData.status = 1;
    THLSetSdPolicy(2);
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    uint8_t five[5][6] = {};
    EXPECT_EQ(THLSetSdTargetMulti(five, 5, 1000, 2), 1);
    uint8_t two[2][6] = {{2, 0, 0, 0, 0, 9}, {2, 0, 0, 0, 0, 3}};
    EXPECT_EQ(THLSetSdTargetMulti(two, 2, 1000, 2), 1);
    EXPECT_EQ(tavrinEscnData.sd_config.sd_target_len, 1);
    EXPECT_EQ(tavrinEscnData.sd_config.sd_target_multi[0][5], 9);
    EXPECT_EQ(THLSetSdTargetMulti(two, 1, 1000, 2), 0);
    EXPECT_TRUE(Events(0xA00B).empty()) << "the loop's discovery asks the target";
    tav_conabs_schedule_pass();
    EXPECT_EQ(Events(0xA00B).size(), 1u);
    EXPECT_EQ(THLSetSdTargetMulti(two, 1, 1000, 2), 2);
}

TEST_F(Conabs, ScanFilterWritesPrivateFilesAndFollowsNoLink) {
    setenv("DEVICE_ROOT", dir_.path().c_str(), 1);
    ASSERT_EQ(testsupport::RunCommand("mkdir -p " + dir_.Path("mnt/sdcard")), 0);
    ASSERT_EQ(symlink(dir_.Path("victim").c_str(), dir_.Path("mnt/sdcard/out.txt").c_str()), 0);
    std::vector<uint8_t> body(1 + 2 * 46);
    body[0] = 2;
    memcpy(&body[1 + 46], tavrinEscnData.wifi_ssid, strlen(tavrinEscnData.wifi_ssid));
    body[1 + 46 + 33] = 6;
    body[1 + 46 + 42] = 130;
    body[1 + 46 + 43] = 7;
    uint8_t result[123] = {};
    uint8_t own[6] = {2, 0, 0, 0, 1, 255};
    THLFilterScanResults(body.data(), result, own);
    struct stat st;
    EXPECT_NE(lstat(dir_.Path("victim").c_str(), &st), 0);
    ASSERT_EQ(stat(dir_.Path("mnt/sdcard/out_found.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(memcmp(result, tavrinEscnData.wifi_ssid, strlen(tavrinEscnData.wifi_ssid)), 0);
    EXPECT_EQ(result[33], 6);
    EXPECT_EQ(memcmp(result + 34, tavrinEscnData.wifi_passphrase, 20), 0);
    // 10.0.129.253 for own bytes 1, 255; 10.169.2.9 for 130, 7 (lowest byte first).
    EXPECT_EQ(std::vector<uint8_t>(result + 107, result + 111), (std::vector<uint8_t>{253, 129, 0, 10}));
    EXPECT_EQ(std::vector<uint8_t>(result + 115, result + 119), (std::vector<uint8_t>{9, 2, 169, 10}));
    unsetenv("DEVICE_ROOT");
}

// Callbacks that call back into the layer, events through the stand-in, a forged event
// from another address, and several start/stop rounds.
void ReentrantRecord(void* ev) {
    Record(ev);
    uint8_t mac[6];
    THLGetMyMacAddress(mac);
    if (static_cast<tav_hsl_event*>(ev)->code == 0x2001) THLSetGoIntent(3);
}

TEST_F(Conabs, LoopRoundsWithReentrantCallbackAndForgedEvents) {
    StartStandin({});
    THLRegCallback(1, ReentrantRecord);
    for (int round = 0; round < 3; ++round) {
        {
            std::lock_guard<std::mutex> hold(g_mu);
            g_events.clear();
        }
        LayerThread layer;
        ASSERT_TRUE(WaitFor(Launched)) << round;
        SendFrom("127.0.0.2", kConabsEventPort, Found("02:00:00:00:00:04", "name=F config_methods=0 dev_capab=1 group_capab=0"));
        SendFrom("127.0.0.1", kConabsWpasCmdPort,
                 "STANDIN_EVENT " + Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
        SendFrom("127.0.0.1", kConabsEventPort, "<3");
        EXPECT_TRUE(WaitFor([] { return !Events(0x2001).empty(); })) << round;
        layer.Stop();
        EXPECT_EQ(layer.result, 1);
        for (auto& e : Events(0x2001)) EXPECT_EQ(e.peer[5], 9) << "forged event taken";
        tav_conabs_free_nbrs();
    }
    auto got = Commands();
    EXPECT_NE(std::find(got.begin(), got.end(), "SET p2p_go_intent 3"), got.end());
}

}  // namespace

// The API calls that only send commands, and those that must send nothing.
TEST_F(Conabs, ApiCommands) {
    StartStandin({"--reply", "TAVRIN_PR_ON=FAIL\n", "--reply",
                  "LIST_NETWORKS=network id / ssid / bssid / flags\n3\tDIRECT-xyTAVRIN5\tany\t[DISABLED][P2P-PERSISTENT]\n"
                  "7\tHome\tany\t\n"});
    ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
    THLSetDebugLevel(1);
    THLSetDebugLevel(2);
    THLSetDebugLevel(3);
    EXPECT_EQ(THLRunP2pCancel(), 1);
    EXPECT_EQ(THLEnableL2TavrinDisc(), 4);
    EXPECT_EQ(THLDisableL2TavrinDisc(), 0);
    EXPECT_EQ(THLDisconnect(), 1);
    std::vector<std::string> want = {"LOG_LEVEL INFO", "LOG_LEVEL DEBUG", "P2P_CANCEL"};
    want.insert(want.end(), 6, "TAVRIN_PR_ON");
    want.insert(want.end(), {"TAVRIN_PR_OFF", "DISCONNECT", "P2P_FLUSH", "LIST_NETWORKS", "REMOVE_NETWORK 3"});
    EXPECT_EQ(Commands(), want);
    // Another device type drives no supplicant; an operation mode other than 1 starts
    // nothing.
    ASSERT_EQ(THLInitTavrinHslModule(kSuffixA, 10, nullptr, 0, 5, "wlan0", 1, 0, 2, 2, 1), 0);
    EXPECT_EQ(THLDisconnect(), 1);
    EXPECT_EQ(THLDisableSD(), 1);
    EXPECT_EQ(THLStartHSL(), 0);
    EXPECT_EQ(Commands(), want);
}

// The WFD handshake's vendor messages in received requests, by policy and sender.
TEST_F(Conabs, WfdMessagesInRequests) {
    StartStandin({});
    ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
    auto& d = tavrinEscnData;
    const uint8_t peer[6] = {2, 0, 0, 0, 0, 9};
    struct Case {
        const char* what;
        int policy;
        bool from_target;
        const char* message;
        uint32_t event;  // 0: none
        int policy_after;
    } cases[] = {
        {"request while standing by", 3, false, "0d00ff0112EC2FD2FFFFFFFFE41234", 0xA003, 1},
        {"request from the target again", 3, true, "0d00ff0112ec2fd2ffffffffe41234", 0xA008, 3},
        {"request while one runs", 1, false, "0d00ff0112EC2FD2FFFFFFFFE41234", 0, 1},
        {"reject from another", 3, false, "0b00ff0112EC2FD2FFFFFFFFCC", 0, 3},
        {"reject from the target", 3, true, "0b00ff0112EC2FD2FFFFFFFFCC", 0xA005, 3},
        {"cancel from the target", 3, true, "0b00ff0112EC2FD2FFFFFFF6CC", 0xA004, 3},
        {"accept from another", 1, false, "0b00ff0112EC2FD2FFFFFFFAAC", 0, 1},
        {"accept from the target", 1, true, "0b00ff0112EC2FD2FFFFFFFAAC", 0xA006, 1},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> hold(g_mu);
            g_events.clear();
        }
        THLSetSdPolicy(c.policy);
        d.status = 1;
        memset(d.sd_config.sd_target, 0, 6);
        if (c.from_target) memcpy(d.sd_config.sd_target, peer, 6);
        Feed(std::string("<3>P2P-SERV-DISC-REQ 2437 ") + kPeer + " 1 0 " + c.message);
        std::vector<tav_hsl_event> wfd;
        {
            std::lock_guard<std::mutex> hold(g_mu);
            for (auto& e : g_events)
                if ((e.code & 0xF000) == 0xA000) wfd.push_back(e);
        }
        if (c.event) {
            ASSERT_EQ(wfd.size(), 1u) << c.what;
            EXPECT_EQ(wfd[0].code, c.event) << c.what;
            EXPECT_EQ(memcmp(wfd[0].peer, peer, 6), 0) << c.what;
        } else {
            EXPECT_TRUE(wfd.empty()) << c.what;
        }
        EXPECT_EQ(d.sd_config.policy, c.policy_after) << c.what;
        tav_conabs_free_nbrs();
    }
    // The accepted request made the sender the target, took its WFD number into the SSID
    // and configured the sink for the address as the supplicant wrote it.
    auto got = Commands();
    EXPECT_NE(std::find(got.begin(), got.end(), std::string("TAVRIN_CONFIG snk_config ") + kPeer), got.end());
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [](const std::string& c) { return c.find("TAVRIN_CONFIG ssid DIRECT-") == 0 && c.find("WFD1234 ") != std::string::npos; }),
              1);
}

// The QX reset and the leave message change capability and version, never the hashes.
TEST_F(Conabs, PayloadRebuildKeepsTheHashes) {
    StartStandin({});
    ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
    auto& d = tavrinEscnData;
    const std::string req = d.sd_req_str, resp = d.sd_resp_str;
    EXPECT_EQ(req.substr(20, 10), "8100000000");  // version 1, two tags, capability 0
    ASSERT_EQ(THLSetSdPolicy(2), 1);
    EXPECT_EQ(std::string(d.sd_req_str).substr(0, 20), req.substr(0, 20));
    EXPECT_EQ(std::string(d.sd_resp_str).substr(0, 20), resp.substr(0, 20));
    EXPECT_EQ(std::string(d.sd_req_str).substr(20, 10), "8200001401");
    d.status = 1;
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    tav_conabs_find_nbr(reinterpret_cast<const uint8_t*>("\x02\0\0\0\0\x09"))->sd.common_svc = 1;
    THLStopHSL_Shutdown();
    auto got = Commands();
    ASSERT_FALSE(got.empty());
    const std::string& bye = got.back();
    EXPECT_EQ(bye.find(std::string("P2P_SERV_DISC_REQ ") + kPeer), 0u) << bye;
    EXPECT_NE(bye.find(req.substr(0, 20) + "8200100400"), std::string::npos) << bye;
}

TEST_F(Conabs, WfdSettingsSsidAndRequest) {
    StartStandin({});
    THLInitTavrinHslWfdModule(0, 0, 7236, 50);
    LayerThread layer;
    ASSERT_TRUE(WaitFor(Launched));
    EXPECT_EQ(Events(0xA001).size(), 1u);
    THLResetSSID();
    EXPECT_EQ(std::string(tavrinEscnData.wifi_ssid).substr(9), "WFD1000");
    SendFrom("127.0.0.1", kConabsWpasCmdPort,
             "STANDIN_EVENT " + Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    ASSERT_TRUE(WaitFor([] { return !Events(0x2001).empty(); }));
    EXPECT_EQ(THLSendTavWfdReq("02:00:00:00:00:07", nullptr), 0);
    EXPECT_EQ(THLSendTavWfdReq(kPeer, nullptr), 1);
    layer.Stop();
    auto got = Commands();
    std::vector<std::string> want = {"WFD_SET dev_info 0x0013", "WFD_SET ctrl_port 7236", "WFD_SET max_tput 50",
                                     "WFD_SET enable 1", "TAVRIN_CONFIG ssid DIRECT-", "TAVRIN_CONFIG ssid DIRECT-",
                                     "TAVRIN_CONFIG src_config",
                                     std::string("P2P_SERV_DISC_REQ ") + kPeer + " 0d00ff",
                                     "P2P_FIND 60 type=social"};
    size_t at = 0;
    for (auto& line : got)
        if (at < want.size() && line.compare(0, want[at].size(), want[at]) == 0) ++at;
    EXPECT_EQ(at, want.size()) << "missing " << (at < want.size() ? want[at] : "");
    auto req = std::find_if(got.begin(), got.end(), [](const std::string& c) { return c.find(" 0d00ff") != std::string::npos; });
    ASSERT_NE(req, got.end());
    EXPECT_NE(req->find("12EC2FD2FFFFFFFFE4"), std::string::npos);
    // The SSID pushed for the request carries the number the request announces.
    std::string number = req->substr(req->size() - 4);
    EXPECT_NE(std::find_if(got.begin(), got.end(), [&](const std::string& c) {
                  return c.find("TAVRIN_CONFIG ssid DIRECT-") == 0 && c.find("WFD" + number + " ") != std::string::npos;
              }), got.end());
}

// Two phones, each with its own supplicant stand-in in radio mode, in network, PID and
// mount namespaces of their own, joined by a veth pair: the air between them.
namespace radio {

constexpr char kMacA[] = "02:00:00:00:00:0a";  // the smaller address asks first
constexpr char kMacB[] = "02:00:00:00:00:0b";
constexpr int kEchoPort = 7777;

struct Phone {
    const char* mac;
    const char* peer;
    const uint8_t* suffix;
    enum { ONLY_FIND, OWNER, STATION } part;
    std::string events;
    std::string peer_events;  // the other phone's events file, beside which it says it saw this one
};

bool PeerEventFor(const uint8_t* peer, bool (*pred)(const tav_hsl_event&)) {
    std::lock_guard<std::mutex> hold(g_mu);
    for (auto& e : g_events)
        if ((e.code & 0xF000) == 0x2000 && e.code != 0x2004 && memcmp(e.peer, peer, 6) == 0 && pred(e)) return true;
    return false;
}

bool Echo(bool serve) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    timeval tv{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in owner = Loopback(kEchoPort, "192.168.49.1");
    bool done = false;
    if (serve && bind(fd, reinterpret_cast<sockaddr*>(&owner), sizeof owner) != 0) {
        close(fd);
        return false;
    }
    for (int i = 0; i < 100 && !done; ++i) {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (!serve) sendto(fd, "hello", 5, 0, reinterpret_cast<sockaddr*>(&owner), sizeof owner);
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n == 5 && serve) sendto(fd, buf, 5, 0, reinterpret_cast<sockaddr*>(&from), len);
        done = n == 5;
    }
    close(fd);
    return done;
}

// The phone's part after the layer has started; 0, or the step that failed.
int Script(const Phone& p) {
    uint8_t peer[6];
    tav_conabs_parse_mac(p.peer, peer);
    auto has = [](uint32_t code) { return [code] { return !Events(code).empty(); }; };
    // The other phone's supplicant may come up a good while after this one's.
    if (!WaitFor([&] { return PeerEventFor(peer, [](const tav_hsl_event& e) { return e.sharing_peer == 1; }); }, 90000))
        return 30;
    if (p.part == Phone::ONLY_FIND) {
        // Both stay on the air until each has recognised the other: the first to see the
        // other must not leave before the other has seen it.
        if (!testsupport::WriteFile(p.events + ".saw", {})) return 34;
        if (!WaitFor([&] { return access((p.peer_events + ".saw").c_str(), F_OK) == 0; }, 90000)) return 35;
    } else if (p.part == Phone::OWNER) {
        THLSetSdPolicy(4);
        THLNfcSrcInvoke();
        if (!WaitFor(has(0x1001))) return 31;
        if (!Echo(true)) return 32;
        THLRemoveGroup();
        if (!WaitFor(has(0x1002))) return 33;
    } else if (p.part == Phone::STATION) {
        if (!WaitFor([&] { return PeerEventFor(peer, [](const tav_hsl_event& e) { return e.flag == 1; }); }, 20000))
            return 40;
        // The layer's own connection attempt joins a recognised group owner.
        if (!WaitFor(has(0x1001))) return 41;
        if (!Echo(false)) return 42;
        if (!WaitFor(has(0x1002), 20000)) return 43;
    }
    return 0;
}

int Run(const Phone& p, const std::string& log) {
    pid_t standin = fork();
    if (standin == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const char* bin = getenv("WPAS_STANDIN");
        execl(bin, bin, "--radio", "wlan0", "--mac", p.mac, "--name", p.part == Phone::OWNER ? "Phone A" : "Phone B",
              "--log", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A loaded machine may take long to start the supplicant: the bound is generous.
    if (!WaitFor([] { return PortHeld(kConabsWpasCmdPort); }, 60000)) return 20;
    uint16_t tag = 0x2233;
    if (THLInitTavrinHslModule(p.suffix, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 0) != 0) return 21;
    THLSetSdPolicy(0);
    THLRegCallback(1, Record);
    int rc;
    {
        LayerThread layer;
        rc = Script(p);
        layer.Stop();
    }
    kill(standin, SIGTERM);
    waitpid(standin, nullptr, 0);
    std::lock_guard<std::mutex> hold(g_mu);
    testsupport::WriteFile(p.events, testsupport::Bytes(reinterpret_cast<const uint8_t*>(g_events.data()),
                                                        reinterpret_cast<const uint8_t*>(g_events.data() + g_events.size())));
    return rc;
}

std::vector<tav_hsl_event> ReadEvents(const std::string& path) {
    testsupport::Bytes b = testsupport::ReadFile(path);
    std::vector<tav_hsl_event> out(b.size() / sizeof(tav_hsl_event));
    if (!out.empty()) memcpy(out.data(), b.data(), out.size() * sizeof(tav_hsl_event));
    return out;
}

// Both phones to the end of their parts; the events each layer reported.
void RunBoth(Phone a, Phone b, std::vector<tav_hsl_event>* ea, std::vector<tav_hsl_event>* eb) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    ASSERT_EQ(testsupport::RunCommand("ip link add airA type veth peer name airB"), 0);
    a.events = b.peer_events = dir.Path("events-a");
    b.events = a.peer_events = dir.Path("events-b");
    pid_t pa = ForkPhone("airA", [&] { return Run(a, dir.Path("commands-a")); });
    pid_t pb = ForkPhone("airB", [&] { return Run(b, dir.Path("commands-b")); });
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);
    int sa = 0, sb = 0;
    waitpid(pa, &sa, 0);
    waitpid(pb, &sb, 0);
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << "phone A stopped at step " << WEXITSTATUS(sa);
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << "phone B stopped at step " << WEXITSTATUS(sb);
    *ea = ReadEvents(a.events);
    *eb = ReadEvents(b.events);
}

const tav_hsl_event* Last(const std::vector<tav_hsl_event>& events, const char* peer_text) {
    uint8_t peer[6];
    tav_conabs_parse_mac(peer_text, peer);
    const tav_hsl_event* last = nullptr;
    for (auto& e : events)
        if ((e.code & 0xF000) == 0x2000 && e.code != 0x2004 && memcmp(e.peer, peer, 6) == 0) last = &e;
    return last;
}

const tav_hsl_event* First(const std::vector<tav_hsl_event>& events, uint32_t code) {
    for (auto& e : events)
        if (e.code == code) return &e;
    return nullptr;
}

TEST(ConabsRadio, SameSuffixPhonesRecogniseEachOtherAndFormAGroup) {
    std::vector<tav_hsl_event> ea, eb;
    RunBoth({kMacA, kMacB, kSuffixA, Phone::OWNER, {}, {}}, {kMacB, kMacA, kSuffixA, Phone::STATION, {}, {}}, &ea, &eb);
    for (auto [events, peer] : {std::pair{&ea, kMacB}, std::pair{&eb, kMacA}}) {
        const tav_hsl_event* seen = Last(*events, peer);
        ASSERT_NE(seen, nullptr) << peer;
        EXPECT_EQ(seen->code, 0x2002u) << peer;
        EXPECT_EQ(seen->sharing_peer, 1u) << peer;
        EXPECT_EQ(seen->auth_matched, 1u) << peer;
    }
    // A owns the group B joined; both see it end when A removes it.
    const tav_hsl_event* up_a = First(ea, 0x1001);
    const tav_hsl_event* up_b = First(eb, 0x1001);
    ASSERT_TRUE(up_a && up_b);
    EXPECT_EQ(up_a->flag, 1u);
    EXPECT_EQ(up_b->flag, 0u);
    EXPECT_STREQ(up_a->ifname, "p2p-wlan0-0");
    EXPECT_STREQ(up_b->ifname, "p2p-wlan0-0");
    uint8_t mac_a[6];
    tav_conabs_parse_mac(kMacA, mac_a);
    EXPECT_EQ(memcmp(up_b->go_addr, mac_a, 6), 0);
    const tav_hsl_event* down_a = First(ea, 0x1002);
    const tav_hsl_event* down_b = First(eb, 0x1002);
    ASSERT_TRUE(down_a && down_b);
    EXPECT_EQ(down_a->flag, 1u);
    EXPECT_EQ(down_b->flag, 0u);
}

TEST(ConabsRadio, PhonesWithAnotherSuffixAreNotAuthenticated) {
    std::vector<tav_hsl_event> ea, eb;
    RunBoth({kMacA, kMacB, kSuffixA, Phone::ONLY_FIND, {}, {}}, {kMacB, kMacA, kSuffixB, Phone::ONLY_FIND, {}, {}}, &ea, &eb);
    for (auto [events, peer] : {std::pair{&ea, kMacB}, std::pair{&eb, kMacA}}) {
        const tav_hsl_event* seen = Last(*events, peer);
        ASSERT_NE(seen, nullptr) << peer;
        EXPECT_EQ(seen->auth_matched, 0u) << peer;
        // The tag 0x1010 every list starts with still marks it a peer of the service.
        EXPECT_EQ(seen->code, 0x2002u) << peer;
        EXPECT_EQ(seen->sharing_peer, 1u) << peer;
        for (auto& e : *events) EXPECT_EQ(e.auth_matched, 0u);
    }
}

}  // namespace radio

namespace {

int Count(const std::vector<std::string>& commands, const std::string& prefix) {
    return int(std::count_if(commands.begin(), commands.end(),
                             [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

// The loop's passes on the test clock, with the scripted supplicant answering.
class ConabsSchedule : public Conabs {
protected:
    void SetUp() override {
        Conabs::SetUp();
        platform::SetClockForTesting(&clock_);
    }
    void TearDown() override {
        platform::SetClockForTesting(nullptr);
        Conabs::TearDown();
    }
    void Start(std::vector<std::string> replies = {}) {
        std::vector<std::string> args;
        for (auto& r : replies) args.insert(args.end(), {"--reply", r});
        StartStandin(args);
        ASSERT_EQ(tav_conabs_open_cmd_socket(1), 0);
        tavrinEscnData.status = 1;
        tav_conabs_parse_mac("02:00:00:00:00:01", tavrinEscnData.myMac);
        // Searching is checked on its own: here it stays quiet.
        tavrinEscnData.scanTimer = {1, tav_conabs_now_ms(), 1000000};
    }
    int Requests() { return Count(Commands(), "P2P_SERV_DISC_REQ"); }
    platform::ManualClock clock_{1000000};
};

}  // namespace

TEST_F(ConabsSchedule, DiscoveryIntervalsByStateAndPolicy) {
    Start();
    THLSetSdPolicy(0);
    // Own address 02:00:00:00:00:01 (the stand-in's): a larger one is asked, a smaller one
    // that owns no group is skipped.
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    Feed(Found("00:00:00:00:00:05", "name=S config_methods=0 dev_capab=0x25 group_capab=0x0"));
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next) n->status = PEER_ACTIVE;
    int base = Requests();
    tav_conabs_schedule_pass();
    EXPECT_EQ(Requests(), base + 1);
    uint8_t small[6] = {0, 0, 0, 0, 0, 5};
    EXPECT_EQ(tav_conabs_find_nbr(small)->status, PEER_SD_SKIP);
    struct Step {
        int advance_ms;
        int asked;
    } unanswered[] = {{7499, 0}, {1, 1}, {7499, 0}, {1, 1}};
    for (const Step& s : unanswered) {
        clock_.Advance(s.advance_ms);
        int before = Requests();
        tav_conabs_schedule_pass();
        EXPECT_EQ(Requests() - before, s.asked) << "pending, after " << s.advance_ms;
    }
    uint8_t peer[6];
    tav_conabs_parse_mac(kPeer, peer);
    EXPECT_EQ(tav_conabs_find_nbr(peer)->stat_sd_failure, 2);
    // Answered: asked again 10,500 ms after the last exchange.
    tav_conabs_find_nbr(peer)->status = PEER_SD_COMPLETE;
    for (const Step& s : {Step{10499, 0}, Step{1, 1}}) {
        clock_.Advance(s.advance_ms);
        int before = Requests();
        tav_conabs_schedule_pass();
        EXPECT_EQ(Requests() - before, s.asked) << "complete, after " << s.advance_ms;
    }
    // An on-demand request runs: twice the rate.
    THLSetSdPolicy(2);
    uint8_t targets[1][6];
    memcpy(targets[0], peer, 6);
    ASSERT_EQ(THLSetSdTargetMulti(targets, 1, 60000, 2), 0);
    int before = Requests();
    tav_conabs_schedule_pass();
    EXPECT_EQ(Requests(), before + 1);
    EXPECT_EQ(Events(0xA00B).size(), 1u);
    for (const Step& s : {Step{3749, 0}, Step{1, 1}}) {
        clock_.Advance(s.advance_ms);
        before = Requests();
        tav_conabs_schedule_pass();
        EXPECT_EQ(Requests() - before, s.asked) << "on demand, after " << s.advance_ms;
    }
    EXPECT_EQ(Count(Commands(), "P2P_SERV_DISC_REQ 00:00:00:00:00:05"), 0);
}

TEST_F(ConabsSchedule, SearchRearmsAfterSuccessOrSevenFailures) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        StopStandin();
        tav_conabs_close_sockets();
        Start(fails ? std::vector<std::string>{"P2P_FIND=FAIL\n"} : std::vector<std::string>{});
        tavrinEscnData.scanTimer.set = 0;
        int before = Count(Commands(), "P2P_FIND 60 type=social");
        tav_conabs_schedule_pass();
        EXPECT_EQ(Count(Commands(), "P2P_FIND 60 type=social") - before, fails ? 7 : 1);
        const tav_timer& t = tavrinEscnData.scanTimer;
        EXPECT_EQ(t.set, 1);
        if (fails) {
            EXPECT_EQ(t.timeout, 1000u);
        } else {
            EXPECT_GE(t.timeout, 15000u);
            EXPECT_LE(t.timeout, 19999u);
        }
        // Not again until the timer runs out.
        before = Count(Commands(), "P2P_FIND");
        tav_conabs_schedule_pass();
        EXPECT_EQ(Count(Commands(), "P2P_FIND"), before);
    }
}

TEST_F(ConabsSchedule, NoWorkWhileInvitingFormingOrInAGroup) {
    Start();
    THLSetSdPolicy(0);
    // A recognised group owner: discovery and a connection attempt would both be due.
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x9"));
    uint8_t peer[6];
    tav_conabs_parse_mac(kPeer, peer);
    tav_conabs_nbr* n = tav_conabs_find_nbr(peer);
    for (int state : {6, 9, 10}) {
        n->status = PEER_ACTIVE;
        n->tavrin_enabled = 1;
        tavrinEscnData.scanTimer.set = 0;
        tavrinEscnData.status = state;
        size_t before = Commands().size();
        tav_conabs_schedule_pass();
        EXPECT_EQ(Commands().size(), before) << "state " << state;
    }
    tavrinEscnData.status = 1;
    int asked = Count(Commands(), "P2P_SERV_DISC_REQ " + std::string(kPeer));
    tav_conabs_schedule_pass();
    std::vector<std::string> got = Commands();
    EXPECT_EQ(Count(got, "P2P_SERV_DISC_REQ " + std::string(kPeer)), asked + 1);
    EXPECT_EQ(Count(got, "P2P_FIND 60"), 1);
    EXPECT_EQ(Count(got, "TAVRIN_CONFIG connect"), 1);
    EXPECT_EQ(tavrinEscnData.status, 6) << "inviting";
    // No answer within 4 s: the invitation is given up and the owner tried again.
    clock_.Advance(3999);
    tav_conabs_schedule_pass();
    EXPECT_EQ(Count(Commands(), "TAVRIN_CONFIG connect"), 1);
    clock_.Advance(1);
    tav_conabs_schedule_pass();
    EXPECT_EQ(Count(Commands(), "TAVRIN_CONFIG connect"), 2);
}

TEST_F(ConabsSchedule, OnDemandTargetThatNeverAnswersFailsAndResets) {
    Start();
    THLSetSdPolicy(2);
    Feed(Found(kPeer, "name=P config_methods=0 dev_capab=0x25 group_capab=0x0"));
    uint8_t targets[1][6];
    tav_conabs_parse_mac(kPeer, targets[0]);
    ASSERT_EQ(THLSetSdTargetMulti(targets, 1, 10000, 2), 0);
    auto& c = tavrinEscnData.sd_config;
    EXPECT_EQ(c.tavrin_cap, 0x88401u);
    for (int i = 0; i < 3; ++i) {
        tav_conabs_schedule_pass();
        clock_.Advance(3750);
    }
    EXPECT_TRUE(Events(0x1008).empty());
    tav_conabs_schedule_pass();
    ASSERT_EQ(Events(0x1006).size(), 1u) << "known, never recognised";
    EXPECT_EQ(memcmp(Events(0x1006)[0].peer, targets[0], 6), 0);
    ASSERT_EQ(Events(0x1008).size(), 1u);
    {
        std::lock_guard<std::mutex> hold(g_mu);
        auto at = [](uint32_t code) {
            return std::find_if(g_events.begin(), g_events.end(), [code](auto& e) { return e.code == code; });
        };
        EXPECT_LT(at(0x1006), at(0x1008));
    }
    EXPECT_EQ(c.sd_proceed, 1);
    EXPECT_EQ(c.sd_target_len, 0);
    EXPECT_EQ(c.tavrin_cap, 0x1401u);
    EXPECT_EQ(c.notified, 0);
    EXPECT_EQ(Count(Commands(), "P2P_GROUP_ADD"), 0);
}
