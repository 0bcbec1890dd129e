// The transfer tests' fixture: one registered app, the content's holder as a neighbour on
// the loopback, and what the engine tells the app.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_peer_tables.h"

inline constexpr uint16_t kTag = 0x0707;
inline constexpr uint8_t kHolder = 0x5a;

inline uint32_t Ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// A UDP socket of the test on a free loopback port.
struct Port {
    int fd = -1;
    uint16_t port = 0;
    Port() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = Ip("127.0.0.1");
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Port() { close(fd); }
    // Every datagram that comes within ms of the last one.
    std::vector<std::vector<uint8_t>> Drain(int ms = 300) {
        std::vector<std::vector<uint8_t>> got;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, ms) == 1) {
            uint8_t buf[2048];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) got.emplace_back(buf, buf + n);
        }
        return got;
    }
};

inline testsupport::Bytes Pattern(size_t n, int seed) {
    testsupport::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed + i / 1416);
    return b;
}

// Unit u of block b (segment 0) of data, as the holder sends it.
inline std::vector<uint8_t> Unit(uint8_t type, const testsupport::Bytes& data, int b, int u, bool last) {
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN, 0);
    unit[0] = type;
    unit[1] = uint8_t(kTag >> 8);
    unit[2] = uint8_t(kTag);
    unit[3] = uint8_t(b);
    unit[4] = uint8_t(u);
    unit[5] = last ? 1 : 0;
    size_t at = (size_t(b) * 200 + size_t(u)) * TAV_UNIT_PAYLOAD;
    size_t n = std::min<size_t>(TAV_UNIT_PAYLOAD, data.size() - at);
    memcpy(unit.data() + 10, data.data() + at, n);
    return unit;
}

class TavrinTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        tav_client_read_config();
        tav_client_init_mc();
        tav_client_xfer_reset();
        tav_client_port_change(signalling_.port, data_.port, 0, 0);
        tav_my_net net{Ip("10.9.0.1"), Ip("10.9.0.255"), Ip("255.255.255.0"), {2, 0, 0, 0, 0, 1}};
        tav_client_set_my_net(net);
        ASSERT_EQ(tav_api_app_reg_manager_create(), 0);
        tav_app_node app{};
        app.app_sock = -1;
        app.app_tag = kTag;
        app.app_port = 11100;
        memset(app.app_hash, 0x11, 16);
        tav_api_app_reg_manager_add(&app);
        tav_nbr_node n{};
        n.app_tag = kTag;
        memset(n.app_hash, kHolder, 16);
        n.ip = Ip("127.0.0.1");
        tav_api_neighbor_manager_add(&n);
        tav_client_refresh_app_count();
        tav_api_jni_set_app_sink([this](const uint8_t* m, int len) {
            std::lock_guard<std::mutex> hold(lock_);
            to_app_.emplace_back(m, m + len);
        });
        mc.fsm_status = TAVRIN_INIT;
    }
    void TearDown() override {
        tav_client_timer_off();
        tav_api_jni_set_app_sink(nullptr);
        tav_client_mutex_lock_related_meta();
        tav_api_sa_meta_manager_del_all(&meta_list);
        tav_client_mutex_unlock_related_meta();
        tav_api_neighbor_manager_del_all();
        tav_api_app_reg_manager_del_all();
        tav_api_app_reg_manager_destroy();
    }
    // A content this phone receives into the scratch folder.
    ContentAdd Receiving(const char* name) {
        ContentAdd a;
        a.mode = TAV_META_RX;
        a.path = dir_.Path(name);
        return a;
    }
    // Registers the content; its record.
    tav_meta* AddContent(ContentAdd a) {
        std::vector<uint8_t> m = AddContentMessage(a);
        tav_client_process_ae_signaling(m.data(), int(m.size()));
        for (tav_meta* c = meta_list; c != nullptr; c = c->next)
            if (!c->deleted && c->ctid == a.ctid && c->mode == a.mode) return c;
        return nullptr;
    }
    // The state a taken response from peer leaves: its exchange of block b, and its
    // units welcome on data connections.
    void ExchangeWith(const char* peer, int b = 0) {
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        g_xfer.req_info.peer_ip = Ip(peer);
        g_xfer.req_info.app_tag = kTag;
        g_xfer.req_info.segment = 0;
        g_xfer.req_info.block = uint8_t(b);
        g_xfer.granted[0] = {Ip(peer), kTag};
    }
    // The requester's next step, which finishes a content whose blocks are all in.
    void Finish() {
        tav_client_mutex_lock_related_meta();
        meta_count = tav_api_sa_meta_manager_get_num(meta_list);
        meta_cursor = 0;
        tav_client_update_cid_sid();
        tav_client_mutex_unlock_related_meta();
        tav_client_flush_app_outbox();
    }
    int Feed(const std::vector<uint8_t>& unit, const char* from) {
        return tav_client_data_recv_process(-1, unit[0], unit.data(), int(unit.size()), Ip(from));
    }
    std::vector<std::vector<uint8_t>> ToApp(uint8_t type) {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::vector<uint8_t>> out;
        for (auto& m : to_app_)
            if (m[0] == type) out.push_back(m);
        return out;
    }
    Port signalling_, data_;
    testsupport::ScratchDir dir_;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> to_app_;
};

