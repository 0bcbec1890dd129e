// Beacons and the neighbour table in one process: the table a stream of beacons builds,
// the report layout, and the timeout with its liveness probe on the engine clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "netns.h"
#include "platform/clock.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_tcp.h"
#include "tav_peer_tables.h"

namespace {

constexpr uint16_t kTag = 0x0707;

uint32_t Ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

struct Mac {
    uint8_t b[6];
};

std::vector<uint8_t> Beacon(Mac mac, const char* ip, uint16_t tag, uint8_t status, const char* msg) {
    std::vector<uint8_t> b(197);
    b[0] = 10;
    memcpy(&b[1], "TAVRIN_NEIGHBOR_PROBING", 23);
    uint32_t a = Ip(ip);
    memcpy(&b[28], &a, 4);
    memcpy(&b[32], mac.b, 6);
    b[38] = status;
    memcpy(&b[43], "0103", 4);
    b[51] = uint8_t(tag >> 8);
    b[52] = uint8_t(tag);
    memset(&b[53], 0xab, 16);
    snprintf(reinterpret_cast<char*>(&b[69]), 128, "%s", msg);
    return b;
}

class TavrinNeighbours : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnterPrivateNetwork());
        ASSERT_EQ(tav_api_app_reg_manager_create(), 0);
        tav_app_node app{};
        app.app_sock = -1;
        app.app_tag = kTag;
        memset(app.app_hash, 0x11, 16);
        snprintf(app.app_msg, sizeof app.app_msg, "mine");
        app_ = tav_api_app_reg_manager_add(&app);
        tav_client_refresh_app_count();
        // The phone's group interface: a veth end whose peer end has no address, so
        // nothing behind it answers.
        ASSERT_EQ(testsupport::RunCommand("ip link add eth0 type veth peer name eth0p && ip addr add 10.3.0.9/24 brd +"
                                          " dev eth0 && ip link set eth0 up && ip link set eth0p up"), 0);
        snprintf(ifname, sizeof ifname, "eth0");
        MCS_global = socket(AF_INET, SOCK_DGRAM, 0);
        mc.sock_ifctl = MCS_global;
        tav_client_read_own_identity();
        ASSERT_EQ(tav_client_self_check_net_stat(), 0);
        mc.fsm_status = TAVRIN_INIT;
        tavrin_rx_bye_from_go = 0;
        tav_api_jni_set_app_sink([this](const uint8_t* m, int n) {
            std::lock_guard<std::mutex> hold(lock_);
            if (m[0] == 113) reports_.emplace_back(m, m + n);
        });
    }
    void TearDown() override {
        if (content_ != nullptr) {
            std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
            tav_client_delete_all_tcp_data_sock_in_one_content(&content_->tcp_list);
            meta_list = nullptr;
        }
        for (int fd : far_ends_) close(fd);
        tav_api_jni_set_app_sink(nullptr);
        platform::SetClockForTesting(nullptr);
        tav_api_neighbor_manager_del_all();
        tav_api_app_reg_manager_del_all();
        tav_api_app_reg_manager_destroy();
        close(MCS_global);
        MCS_global = -1;
        mc.sock_ifctl = -1;
    }
    void Feed(const std::vector<uint8_t>& beacon, const char* source) {
        std::vector<uint8_t> d = beacon;
        tav_util_pkt_bidirection_cryption(d.data(), int(d.size()));
        tav_client_handle_beacon_datagram(d.data(), int(d.size()), Ip(source));
    }
    size_t Reports() {
        std::lock_guard<std::mutex> hold(lock_);
        return reports_.size();
    }
    std::string LastReportLine(int entry) {
        std::lock_guard<std::mutex> hold(lock_);
        const std::vector<uint8_t>& r = reports_.back();
        return std::string(reinterpret_cast<const char*>(&r[6 + 1 + entry * 170 + 2]));
    }
    // A content with a data connection to the neighbour at ip; the far end of that
    // connection, which sees it end.
    int ConnectionTo(const char* ip) {
        if (content_ == nullptr) {
            content_ = std::make_unique<tav_meta>();
            content_->app_tag = kTag;
            meta_list = content_.get();
        }
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        tav_client_insert_tcp_data_sock_for_receiver(&content_->tcp_list, pair[0], Ip(ip), TAV_TCP_KIND_RECV_SEQ);
        far_ends_.push_back(pair[1]);
        return pair[1];
    }
    static bool Ended(int far_end) {
        pollfd p{far_end, POLLIN, 0};
        char c;
        return poll(&p, 1, 0) == 1 && recv(far_end, &c, 1, MSG_DONTWAIT) == 0;
    }
    int Connections() {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        int n = 0;
        for (tav_tcp_data_node* t = content_ ? content_->tcp_list.first : nullptr; t != nullptr; t = t->next) ++n;
        return n;
    }
    std::unique_ptr<tav_meta> content_;
    std::vector<int> far_ends_;
    tav_app_node* app_ = nullptr;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> reports_;
};

}  // namespace

TEST_F(TavrinNeighbours, BeaconsBuildTheTableAndLeavingBeaconsEmptyIt) {
    const Mac member{{2, 0x11, 0x22, 0x33, 0x44, 2}}, other{{2, 0x11, 0x22, 0x33, 0x44, 3}},
        owner{{2, 0x11, 0x22, 0x33, 0x44, 1}};
    tav_my_net own = tav_client_my_net();
    Mac mine;
    memcpy(mine.b, own.mac, 6);
    // Beacons that must change nothing.
    const struct { std::vector<uint8_t> beacon; const char* source; const char* why; } ignored[] = {
        {Beacon(mine, "10.3.0.2", kTag, 244, "x"), "10.3.0.2", "own MAC"},
        {Beacon(member, "10.3.0.9", kTag, 244, "x"), "10.3.0.9", "own address"},
        {Beacon(Mac{{2, 0, 0, 0, 0, 7}}, "10.3.0.7", kTag, 244, "x"), "10.3.0.7", "MAC of zeros and a last byte"},
        {Beacon(member, "10.3.0.2", 0x0808, 244, "x"), "10.3.0.2", "tag no app has"},
        {Beacon(member, "10.3.0.2", kTag, 255, "x"), "10.3.0.2", "leaving beacon of a stranger"},
        {Beacon(member, "10.3.0.2", kTag, 244, "x"), "192.168.7.2", "source outside the group network"},
    };
    for (const auto& c : ignored) {
        Feed(c.beacon, c.source);
        EXPECT_EQ(tav_api_neighbor_manager_count(), 0) << c.why;
    }
    std::vector<uint8_t> cut = Beacon(member, "10.3.0.2", kTag, 244, "x");
    cut.pop_back();
    Feed(cut, "10.3.0.2");
    EXPECT_EQ(tav_api_neighbor_manager_count(), 0) << "196 bytes";
    EXPECT_EQ(Reports(), 0u);

    Feed(Beacon(member, "10.3.0.2", kTag, 244, "hello"), "10.3.0.2");
    ASSERT_EQ(tav_api_neighbor_manager_count(), 1);
    ASSERT_EQ(Reports(), 1u);
    EXPECT_EQ(LastReportLine(1), std::string(32, 'a').replace(0, 32, "abababababababababababababababab") +
                                     "\t02:11:22:33:44:02\tC\tGC\thello\n");
    EXPECT_EQ(LastReportLine(0).substr(0, 33), "11111111111111111111111111111111\t");
    // The same beacon again reports nothing; a changed message is reported at once.
    Feed(Beacon(member, "10.3.0.2", kTag, 244, "hello"), "10.3.0.2");
    EXPECT_EQ(Reports(), 1u);
    Feed(Beacon(member, "10.3.0.2", kTag, 244, "changed"), "10.3.0.2");
    ASSERT_EQ(Reports(), 2u);
    EXPECT_NE(LastReportLine(1).find("\tchanged\n"), std::string::npos);

    Feed(Beacon(other, "10.3.0.3", kTag, 244, ""), "10.3.0.3");
    Feed(Beacon(owner, "10.3.0.1", kTag, 244, ""), "10.3.0.1");
    ASSERT_EQ(tav_api_neighbor_manager_count(), 3);
    EXPECT_NE(LastReportLine(1).find("\tC\tGO\tNULL\n"), std::string::npos);
    // Another phone speaking for the owner: its leaving beacon from another address,
    // naming the owner's address or its own, neither ends nor moves the owner's record.
    struct { const char* named; uint8_t status; } forged[] = {{"10.3.0.1", 255}, {"10.3.0.7", 255}, {"10.3.0.7", 244}};
    for (auto f : forged) {
        Feed(Beacon(owner, f.named, kTag, f.status, ""), "10.3.0.7");
        EXPECT_EQ(tav_api_neighbor_manager_count(), 3) << f.named;
        EXPECT_EQ(mc.fsm_status.load(), TAVRIN_INIT) << f.named;
        EXPECT_EQ(tav_api_neighbor_manager_find_by_mac_apptag(owner.b, kTag)->ip, Ip("10.3.0.1")) << f.named;
    }
    // A member leaving takes only its own record, and its data connection goes with it.
    int to_other = ConnectionTo("10.3.0.3"), to_member = ConnectionTo("10.3.0.2");
    Feed(Beacon(other, "10.3.0.3", kTag, 255, ""), "10.3.0.3");
    EXPECT_EQ(tav_api_neighbor_manager_count(), 2);
    EXPECT_TRUE(Ended(to_other));
    EXPECT_FALSE(Ended(to_member));
    EXPECT_EQ(Connections(), 1);
    EXPECT_NE(tav_api_neighbor_manager_find_by_mac_apptag(member.b, kTag), nullptr);
    // The group owner leaving drops the network.
    Feed(Beacon(owner, "10.3.0.1", kTag, 255, ""), "10.3.0.1");
    EXPECT_EQ(tav_api_neighbor_manager_count(), 0);
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_NOT_ASSOC);
    EXPECT_EQ(tavrin_rx_bye_from_go.load(), 1);
    EXPECT_EQ(tav_client_get_bcn_status(), BCN_STAT_BYE);
    EXPECT_EQ(tav_client_reset_network_stat(), 1);
    // Without an own address nothing is taken in.
    {
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        mc.my_ip = 0;
    }
    Feed(Beacon(member, "10.3.0.2", kTag, 244, "hello"), "10.3.0.2");
    EXPECT_EQ(tav_api_neighbor_manager_count(), 0);
}

TEST_F(TavrinNeighbours, ReportHoldsThisPhoneAndAtMostNinetyNineNeighbours) {
    const struct { int same_tag, other_tag; size_t entries; } cases[] = {
        {0, 2, 1}, {12, 3, 13}, {99, 0, 100}, {150, 5, 100},
    };
    for (const auto& c : cases) {
        tav_api_neighbor_manager_del_all();
        for (int i = 0; i < c.same_tag + c.other_tag; ++i) {
            tav_nbr_node n{};
            n.mac[0] = 2;
            n.mac[4] = uint8_t(i >> 8);
            n.mac[5] = uint8_t(i);
            n.app_tag = i < c.same_tag ? kTag : 0x0808;
            n.ip = htonl(0x0a030000u + 2 + uint32_t(i));
            snprintf(n.app_msg, sizeof n.app_msg, "%s", std::string(127, 'm').c_str());
            tav_api_neighbor_manager_add(&n);
        }
        std::vector<uint8_t> body;
        {
            std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
            tav_client_build_nbr_report(app_, 0, body);
        }
        EXPECT_EQ(body[0], c.entries) << c.same_tag;
        EXPECT_EQ(body.size(), c.entries * 170 + 1) << c.same_tag;
        // Every line keeps its tag and its NUL, however long the message.
        for (size_t e = 0; e < c.entries; ++e) {
            EXPECT_EQ(body[1 + e * 170] << 8 | body[2 + e * 170], kTag);
            EXPECT_EQ(body[170 + e * 170], 0);
        }
    }
    EXPECT_EQ(tav_api_neighbor_manager_count(), 155);
    std::vector<uint8_t> body;
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_client_build_nbr_report(app_, 1, body);
    }
    // Once the group owner has left, every line says so.
    for (size_t e = 0; e < 100; ++e)
        EXPECT_NE(std::string(reinterpret_cast<const char*>(&body[3 + e * 170])).find("\tD\t"), std::string::npos);
}

TEST_F(TavrinNeighbours, SilentNeighbourIsProbedAndRemovedOnlyWhenUnreachable) {
    platform::ManualClock clock(1000000);
    platform::SetClockForTesting(&clock);
    auto add = [](uint8_t id, const char* ip) {
        tav_nbr_node n{};
        n.mac[0] = 2;
        n.mac[5] = id;
        n.app_tag = kTag;
        n.ip = ip ? Ip(ip) : 0;
        n.last_rx = double(platform::NowMillis()) / 1000.0;
        tav_api_neighbor_manager_add(&n);
    };
    // The live one's engine takes beacons; nothing listens on its port 3, so the probe is
    // refused, which still shows the host is there.
    int engine = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(BCN_PORT);
    at.sin_addr.s_addr = Ip("127.0.0.2");
    ASSERT_EQ(bind(engine, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    add(2, "127.0.0.2");
    add(5, "10.3.0.5");   // behind the silent veth end: no answer
    add(6, nullptr);      // no address yet: due only after 50 s
    int to_live = ConnectionTo("127.0.0.2"), to_unreachable = ConnectionTo("10.3.0.5");
    clock.Advance(19000);
    tav_client_check_neighbor_validity();
    EXPECT_EQ(tav_api_neighbor_manager_count(), 3);
    clock.Advance(2000);
    tav_client_check_neighbor_validity();
    EXPECT_EQ(tav_api_neighbor_manager_count(), 2);
    const uint8_t alive[6] = {2, 0, 0, 0, 0, 2}, unreachable[6] = {2, 0, 0, 0, 0, 5};
    tav_nbr_node* kept = tav_api_neighbor_manager_find_by_mac_apptag(alive, kTag);

    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->last_rx, double(platform::NowMillis()) / 1000.0);
    EXPECT_EQ(tav_api_neighbor_manager_find_by_mac_apptag(unreachable, kTag), nullptr);
    // The one that timed out loses its data connection; the live one keeps its own.
    EXPECT_TRUE(Ended(to_unreachable));
    EXPECT_FALSE(Ended(to_live));
    clock.Advance(30000);
    tav_client_check_neighbor_validity();
    // The one without an address has no probe to pass.
    EXPECT_EQ(tav_api_neighbor_manager_count(), 1);
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_INIT);
    close(engine);
}

// Made-up neighbours: a full table makes room by dropping the longest silent record, and
// silent ones are probed a pass's worth at a time with neither the app list nor the table
// held, so app requests and beacons go on while a probe waits.
TEST_F(TavrinNeighbours, MadeUpNeighboursNeitherHoldTheLocksNorGrowTheTable) {
    platform::ManualClock clock(1000000);
    platform::SetClockForTesting(&clock);
    auto mac = [](int i) { return Mac{{2, 0x11, 0x22, 0x33, uint8_t(i >> 8), uint8_t(i)}}; };
    auto address = [](int i) { return "10.3.0." + std::to_string(10 + i); };
    for (int i = 0; i < 120; ++i) {
        Feed(Beacon(mac(i), address(i).c_str(), kTag, 244, ""), address(i).c_str());
        clock.Advance(10);
    }
    EXPECT_EQ(tav_api_neighbor_manager_count(), 100);
    for (int i : {0, 19}) EXPECT_EQ(tav_api_neighbor_manager_find_by_mac_apptag(mac(i).b, kTag), nullptr) << i;
    EXPECT_NE(tav_api_neighbor_manager_find_by_mac_apptag(mac(20).b, kTag), nullptr);

    // Every record silent now; the probes go to addresses nobody answers behind eth0, and
    // the first address resolution seen there shows a probe waiting.
    int arp = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
    ASSERT_GE(arp, 0);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ARP);
    at.sll_ifindex = int(if_nametoindex("eth0p"));
    ASSERT_EQ(bind(arp, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    clock.Advance(21000);
    std::atomic<bool> done{false};
    std::thread check([&] {
        tav_client_check_neighbor_validity();
        done = true;
    });
    pollfd p{arp, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "no probe went out";
    bool apps_free = g_app_list_mutex.try_lock();
    if (apps_free) g_app_list_mutex.unlock();
    bool table_free = g_nbr_mutex.try_lock();
    if (table_free) g_nbr_mutex.unlock();
    EXPECT_FALSE(done.load()) << "the probe was still waiting";
    EXPECT_TRUE(apps_free);
    EXPECT_TRUE(table_free);
    check.join();
    close(arp);
    EXPECT_EQ(tav_api_neighbor_manager_count(), 92) << "one pass probes eight";
}
