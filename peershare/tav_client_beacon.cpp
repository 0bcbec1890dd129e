#include "tav_client_beacon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_connectivity_manager.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_response_func.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_transfer.h"
#include "tav_conabs.h"
#include "tav_conabs_drv_ctrl.h"
#include "tav_peer_tables.h"

std::mutex g_my_net_mutex;
std::atomic<uint8_t> tavrin_rx_bye_from_go{0};

namespace {

using AppHold = std::lock_guard<std::recursive_mutex>;
using NbrHold = std::lock_guard<std::recursive_mutex>;

std::mutex g_bcn_mutex;
uint32_t g_my_netmask = 0;
std::vector<uint8_t> g_report;  // the periodic report's buffer

constexpr char kProbing[] = "TAVRIN_NEIGHBOR_PROBING";
constexpr double kDueWithAddress = 20.0;
constexpr double kDueWithoutAddress = 50.0;
// Silent neighbours probed in one pass of the report thread.
constexpr size_t kProbesPerPass = 8;
// Records the table keeps; a newcomer beyond them replaces the longest silent one.
constexpr int kMaxNeighbours = 100;
constexpr double kNoNeighbourReset = 60.0;

double Now() { return double(platform::NowMillis()) / 1000.0; }

void Put32(uint8_t* p, uint32_t v) { tav_util_put_be32(p, v); }

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

bool IsGroupOwnerAddress(uint32_t ip) { return ip != 0 && (ntohl(ip) & 0xff) == 1; }

int SendBeaconTo(int fd, tav_app_node* app, uint32_t seq, uint32_t ip) {
    uint8_t b[TAV_BEACON_LEN];
    tav_client_form_idls_beacon_struct(b, seq, app);
    tav_util_pkt_bidirection_cryption(b, TAV_BEACON_LEN);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(BCN_PORT);
    to.sin_addr.s_addr = ip;
    return sendto(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof b) ? 0 : -1;
}

uint32_t BroadcastAddress() {
    std::lock_guard<std::mutex> hold(g_my_net_mutex);
    in_addr a{};
    if (inet_pton(AF_INET, g_broadcast_ip, &a) != 1) return 0;
    return a.s_addr;
}

int BroadcastSocket() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        TAV_ERROR_EXIT("socket create error");
        return -1;
    }
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) {
        close(fd);
        TAV_ERROR_EXIT("reuseaddr opt error");
        return -1;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0) {
        close(fd);
        TAV_ERROR_EXIT("broadcast opt error");
        return -1;
    }
    return fd;
}

// The common operation type: the smallest of our own (1) and every neighbour's.
int CommonOpType() {
    int op = 1;
    NbrHold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next) {
        if (n->op[0] < '0' || n->op[0] > '9' || n->op[1] < '0' || n->op[1] > '9') continue;
        int v = (n->op[0] - '0') * 10 + (n->op[1] - '0');
        if (v < op) op = v;
    }
    return op;
}

void MarkConnectivityAbsent(const uint8_t mac[6], const char* found, const char* missing) {
    std::lock_guard<std::mutex> hold(g_connectivity_mutex);
    tav_connectivity_node* c = tav_api_connectivity_manager_find_by_est_mac(mac);
    if (c == nullptr) {
        tav_log("%s", missing);
        return;
    }
    tav_log("%s", found);
    c->est_flg = 0;
    gettimeofday(&c->nbr_out_time, nullptr);
}

void MarkConnectivityPresent(const uint8_t mac[6]) {
    std::lock_guard<std::mutex> hold(g_connectivity_mutex);
    tav_connectivity_node* c = tav_api_connectivity_manager_find_by_est_mac(mac);
    if (c != nullptr) {
        tav_log("[#CONNECTIVITY] NBR ADD : UPDATE NODE\n");
        c->est_flg = 1;
        gettimeofday(&c->nbr_in_time, nullptr);
        return;
    }
    tav_log("[#CONNECTIVITY] NBR ADD : NOT FOUND. ADD NODE\n");
    tav_connectivity_node fresh{};
    fresh.est_flg = 1;
    memcpy(fresh.est_con_mac, mac, 6);
    gettimeofday(&fresh.nbr_in_time, nullptr);
    tav_api_connectivity_manager_add(&fresh);
}

void ResetNetworkSerialised() {
    std::lock_guard<std::mutex> hold(g_network_reset_mutex);
    tav_client_reset_network_stat();
}

}  // namespace

void tav_client_read_own_identity() {
    tav_my_net net{};
    tav_conabs_get_my_mac_addr(ifname, net.mac);
    if (memcmp(net.mac, "\0\0\0\0\0\0", 6) == 0) TAV_WARN("[#FAIL] get my mac");
    ifreq req{};
    snprintf(req.ifr_name, sizeof req.ifr_name, "%s", ifname);
    int ctl = mc.sock_ifctl.load();
    if (ioctl(ctl, SIOCGIFADDR, &req) < 0) {
        TAV_WARN("#ERROR ifr_.ifr_name[%s] #error happens[%s]", req.ifr_name, strerror(errno));
    } else {
        net.ip = reinterpret_cast<sockaddr_in*>(&req.ifr_addr)->sin_addr.s_addr;
        if (ioctl(ctl, SIOCGIFNETMASK, &req) == 0)
            net.mask = reinterpret_cast<sockaddr_in*>(&req.ifr_netmask)->sin_addr.s_addr;
    }
    uint8_t brd[4] = {};
    tav_conabs_get_broadcast_addr(brd);
    memcpy(&net.brd, brd, 4);
    if (net.ip == 0) TAV_WARN("[#FAIL] get my ip");
    tav_client_set_my_net(net);
}

void tav_client_set_my_net(const tav_my_net& net) {
    std::lock_guard<std::mutex> hold(g_my_net_mutex);
    memcpy(mc.my_mac, net.mac, 6);
    mc.my_ip = net.ip;
    mc.my_brd_ip = net.brd;
    g_my_netmask = net.mask;
}

namespace {

// The network this phone was on when it last went off it (its group owner left, or
// timed out): a link that stayed up still carries that owner's beacons when it comes
// back, and hearing one is what lets the phone rejoin (see OwnerHeardAgain).
struct LastNetwork {
    char ifname[sizeof mc.my_ifname];
    uint32_t ip, mask;
};
LastNetwork g_last_net{};             // under g_my_net_mutex
std::atomic<uint32_t> g_owner_back{0};  // the owner's address once heard again, else 0

void ClearOwnIdentity() {
    std::lock_guard<std::mutex> hold(g_my_net_mutex);
    // The cycle read its address from `ifname` (the interface the connection came up on,
    // or the default one an app's "connected" request takes).
    if (mc.my_ip != 0 && g_my_netmask != 0) {
        snprintf(g_last_net.ifname, sizeof g_last_net.ifname, "%s", ifname);
        g_last_net.ip = mc.my_ip;
        g_last_net.mask = g_my_netmask;
    }
    g_owner_back = 0;
    memset(mc.my_ifname, 0, sizeof mc.my_ifname);
    memset(mc.my_mac, 0, sizeof mc.my_mac);
    mc.my_ip = 0;
    mc.my_brd_ip = 0;
    g_my_netmask = 0;
}

// Members gone (a leaving beacon, or a time-out): their data connections go with them,
// taken down once the table and app list are no longer held (elsewhere the content locks
// come first).
void ShutDownConnectionsTo(const std::vector<uint32_t>& gone) {
    for (uint32_t ip : gone) {
        std::lock_guard<std::mutex> hold(g_meta_list_mutex);
        tav_api_sa_meta_shutdown_all_tcp_sock_by_ip(ip);
    }
}

// Off the network, a beacon of a group owner of the last network, from the address it
// names, for an app registered here, marks the owner as back. Anything else is dropped,
// as every beacon is while this phone has no address.
void NoteOwnerWhileAway(const uint8_t* data, int length, uint32_t source) {
    if (length != TAV_BEACON_LEN || mc.fsm_status.load() != TAVRIN_NOT_ASSOC || g_owner_back.load() != 0) return;
    LastNetwork last;
    {
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        last = g_last_net;
    }
    if (last.ifname[0] == 0 || (source & last.mask) != (last.ip & last.mask) || source == last.ip ||
        !IsGroupOwnerAddress(source))
        return;
    uint8_t b[TAV_BEACON_LEN];
    memcpy(b, data, sizeof b);
    tav_util_pkt_bidirection_cryption(b, TAV_BEACON_LEN);
    uint32_t sender;
    memcpy(&sender, b + 28, 4);
    if (b[0] != TAV_BEACON_TYPE || sender != source || b[38] == TAV_BEACON_BYE) return;
    uint16_t tag = uint16_t(b[51] << 8 | b[52]);
    {
        AppHold hold(g_app_list_mutex);
        if (tav_api_app_reg_manager_find_by_apptag(tag) == nullptr) return;
    }
    g_owner_back = source;
}

// The wait for the interface, after the group owner left: when the owner is heard again
// on the last network's interface, still up with its address, the phone takes that
// interface as the connection layer would have given it, and its receptions go on.
bool OwnerHeardAgain(char name[16]) {
    if (g_owner_back.load() == 0) return false;
    {
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        if (mc.my_ifname[0] != 0) return false;
        memcpy(mc.my_ifname, g_last_net.ifname, sizeof mc.my_ifname);
    }
    if (tav_client_find_up_interface_name(name)) {
        tav_log("group owner 0x%x heard again on %s: rejoin\n", g_owner_back.load(), name);
        return true;
    }
    std::lock_guard<std::mutex> hold(g_my_net_mutex);
    if (strncmp(mc.my_ifname, g_last_net.ifname, sizeof mc.my_ifname) == 0) memset(mc.my_ifname, 0, sizeof mc.my_ifname);
    g_owner_back = 0;
    return false;
}

}  // namespace

/* ---- own identity ---- */

tav_my_net tav_client_my_net() {
    std::lock_guard<std::mutex> hold(g_my_net_mutex);
    tav_my_net n{mc.my_ip, mc.my_brd_ip, g_my_netmask, {}};
    memcpy(n.mac, mc.my_mac, 6);
    return n;
}

bool tav_client_is_from_group_net(uint32_t source) {
    tav_my_net n = tav_client_my_net();
    if (n.ip == 0 || n.mask == 0) return false;
    return (source & n.mask) == (n.ip & n.mask);
}

int tav_client_self_check_net_stat() {
    tav_my_net n = tav_client_my_net();
    if (n.ip == 0) {
        TAV_WARN("ip is not allocated[%d]", -1);
        return -1;
    }
    if (n.brd == 0) {
        TAV_WARN("broadcast ip is not allocated[%d]", -2);
        return -2;
    }
    if (memcmp(n.mac, "\0\0\0\0\0\0", 6) == 0) {
        TAV_WARN("mac addr is not allocated");
        return -3;
    }
    return 0;
}

/* ---- beacon layout and states ---- */

void tav_client_form_idls_beacon_struct(uint8_t b[TAV_BEACON_LEN], uint32_t seq, tav_app_node* app) {
    memset(b, 0, TAV_BEACON_LEN);
    b[0] = TAV_BEACON_TYPE;
    memcpy(b + 1, kProbing, 23);
    Put32(b + 24, seq);
    tav_my_net n = tav_client_my_net();
    memcpy(b + 28, &n.ip, 4);
    memcpy(b + 32, n.mac, 6);
    bool leaving = mc.stop_flag.load() || tav_client_get_bcn_status() == BCN_STAT_BYE;
    if (app != nullptr && app->unregistered) {
        tav_log("setting exit flag\n");
        leaving = true;
    }
    b[38] = leaving ? TAV_BEACON_BYE : TAV_BEACON_ALIVE;
    Put32(b + 39, 0);  // meta_cursor comes with the shared-content table
    char op[6];
    snprintf(op, sizeof op, "%02d%02d", CommonOpType() % 100, 3);
    memcpy(b + 43, op, 4);
    if (app == nullptr) return;
    b[51] = uint8_t(app->app_tag >> 8);
    b[52] = uint8_t(app->app_tag);
    memcpy(b + 53, app->app_hash, 16);
    memcpy(b + 69, app->app_msg, 128);
    b[196] = 0;
}

void tav_client_set_bcn_status(int status) {
    std::lock_guard<std::mutex> hold(g_bcn_mutex);
    mc.bcn_status = uint8_t(status);
    tav_log("[## TAV_BEACON_STAT ##] ==[%d]==\n", status);
}

int tav_client_get_bcn_status() {
    std::lock_guard<std::mutex> hold(g_bcn_mutex);
    return mc.bcn_status;
}

int tav_client_start_bcn() {
    int s = tav_client_get_bcn_status();
    if (s != BCN_STAT_READY && s != BCN_STAT_STOP) {
        TAV_WARN("can not start beacon : current beacon status[%d]", s);
        return -1;
    }
    tav_client_set_bcn_status(BCN_STAT_START);
    return 0;
}

int tav_client_stop_bcn() {
    int s = tav_client_get_bcn_status();
    if (s != BCN_STAT_START && s <= BCN_STAT_STOP) {
        TAV_WARN("can not stop beacon : current beacon status[%d]", s);
        return -1;
    }
    tav_client_set_bcn_status(BCN_STAT_STOP);
    return 0;
}

int tav_client_bye_bcn() {
    int s = tav_client_get_bcn_status();
    if (s != BCN_STAT_RUN && s != BCN_STAT_CHANGED && s != BCN_STAT_BYE && s != 7) {
        TAV_WARN("can not set bye beacon : current beacon status[%d]", s);
        return -1;
    }
    tav_client_set_bcn_status(BCN_STAT_BYE);
    return 0;
}

/* ---- leaving beacons and announcements ---- */

namespace {
void ByeFromApp(tav_app_node* app, uint32_t seq) {
    app->unregistered = 1;
    int fd = BroadcastSocket();
    if (fd < 0) return;
    for (int i = 0; i < 7; ++i) SendBeaconTo(fd, app, seq, BroadcastAddress());
    close(fd);
}
}  // namespace

void tav_client_byemsg_to_all_by_reg_one_app_node(tav_app_node* app) {
    if (app == nullptr) return;
    AppHold hold(g_app_list_mutex);
    ByeFromApp(app, 0);
}

void tav_client_byemsg_app(tav_app_node* app) { tav_client_byemsg_to_all_by_reg_one_app_node(app); }

void tav_client_byemsg_to_all_neighbor() {
    tav_client_set_bcn_status(BCN_STAT_BYE);
    AppHold hold(g_app_list_mutex);
    if (pAM_H == nullptr || pAM_H->next == pAM_T) {
        tav_log("pC is null[%s:%d]\n", __func__, __LINE__);
        return;
    }
    uint32_t seq = 0;
    for (tav_app_node* a = pAM_H->next; a != pAM_T; a = a->next) {
        ByeFromApp(a, seq++);
        platform::SleepMillis(100);
    }
}

void tav_client_idls_send_immediate_neighbor(tav_app_node* app) {
    int fd = BroadcastSocket();
    if (fd < 0) return;
    if (SendBeaconTo(fd, app, 0, BroadcastAddress()) != 0) TAV_WARN("[CHK NET]send beacon");
    close(fd);
}

void tav_client_idls_send_immediate_neighbor_unicast(uint32_t ip, tav_app_node* app, int seq) {
    int fd = BroadcastSocket();
    if (fd < 0) return;
    for (int i = 0; i < 7; ++i)
        if (SendBeaconTo(fd, app, uint32_t(seq), ip) != 0) TAV_WARN("[CHK NET]send beacon");
    close(fd);
}

/* ---- neighbour reports ---- */

void tav_client_build_nbr_report(tav_app_node* app, uint8_t flag, std::vector<uint8_t>& body) {
    body.assign(1, 0);
    uint8_t line[TAV_NBR_RECORD_LEN];
    auto append = [&body](const uint8_t* rec) {
        body.insert(body.end(), rec, rec + TAV_NBR_RECORD_LEN);
        body[0]++;
    };
    tav_api_format_own_nbr_record(app->app_hash, app->app_msg, line, app->app_tag);
    if (flag == 1) line[2 + 32 + 1 + 17 + 1] = 'D';
    append(line);
    tav_api_neighbor_manager_records_by_apptag(app->app_tag, -1, TAV_NBR_MAX_RECORDS - 1, append, flag);
}

void tav_client_send_immediate_neighbor_to_app(uint16_t tag, uint8_t flag) {
    AppHold hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    int count = tav_api_neighbor_manager_count();
    if (app == nullptr || count == 0) {
        TAV_WARN("[#WARN] not exist pDestAM[0x%x] total neighbor[%d]", tag, count);
        return;
    }
    std::vector<uint8_t> body;
    tav_client_build_nbr_report(app, flag, body);
    if (mc.app_count.load() == 0) return;
    if (tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_NEIGHBOR_NOTI, 255, tag, uint16_t(body.size()),
                                                      body.data(), app->app_port, 0) != 0)
        TAV_WARN("[#NG#] MANUAL NEIGHBOR SEND NG");
}

void* tav_client_send_auto_neighbor_to_app_thr(void*) {
    while (!mc.stop_flag.load()) {
        // An app whose process has gone loses its registrations.
        tav_client_watchdog_all_apps();
        // Probes take seconds: never with the app list held.
        tav_client_check_neighbor_validity();
        {
            AppHold hold(g_app_list_mutex);
            if (pAM_H == nullptr) {
                tav_log("pC_AM is null[%s:%d]\n", __func__, __LINE__);
                break;
            }
            for (tav_app_node* a = pAM_H->next; a != pAM_T && !mc.stop_flag.load(); a = a->next) {
                {
                    std::lock_guard<std::mutex> c(g_cur_app_mutex);
                    mc.cur_app = a;
                }
                if (tav_client_get_bcn_status() == BCN_STAT_READY) tav_client_set_bcn_status(BCN_STAT_START);
                if (mc.app_count.load() == 0) continue;
                // The report buffer is rebuilt at its full size before anything is written.
                tav_client_build_nbr_report(a, tavrin_rx_bye_from_go, g_report);
                if (tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_NEIGHBOR_NOTI, 255, a->app_tag,
                                                                  uint16_t(g_report.size()), g_report.data(),
                                                                  a->app_port, 0) != 0)
                    TAV_WARN("[#NG#] NEIGHBOR SEND NG");
            }
        }
        tav_client_wait_for_stop_flag(1500);
    }
    tav_client_free_nbr_report();
    return nullptr;
}

void tav_client_free_nbr_report() { std::vector<uint8_t>().swap(g_report); }

/* ---- reception times, validity, liveness ---- */

void tav_client_update_neighbor_last_rx_time(uint32_t ip, uint16_t tag) {
    NbrHold hold(g_nbr_mutex);
    double now = Now();
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (n->ip == ip && n->app_tag == tag) n->last_rx = now;
}

void tav_client_update_all_neighbor_last_rx_time(uint32_t ip) {
    NbrHold hold(g_nbr_mutex);
    double now = Now();
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (n->ip == ip) n->last_rx = now;
}

int tav_client_get_avg_rssi(tav_nbr_node* record) {
    if (record == nullptr) return 0;
    int count = record->rssi_cnt < 5 ? record->rssi_cnt : 5;
    if (count == 0) return record->last_stat;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += record->rssi[i];
    record->last_stat = uint8_t(sum / count);
    return record->last_stat;
}

int tav_client_ping_host(uint32_t ip) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(3);
    to.sin_addr.s_addr = ip;
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    int reachable;
    if (rc == 0) {
        reachable = 1;
    } else if (errno != EINPROGRESS && errno != EAGAIN) {
        reachable = 0;
    } else {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        int r = poll(&p, 1, 3000);
        int err = 0;
        socklen_t len = sizeof err;
        if (r > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            (err == EHOSTUNREACH || err == ENETUNREACH)) {
            // A failed address resolution is no answer from the host.
            reachable = 0;
            errno = err;
        } else if (r > 0) {
            reachable = 1;
        } else {
            reachable = 0;
            errno = ETIMEDOUT;
        }
    }
    int saved = errno;
    close(fd);
    errno = saved;
    return reachable;
}

int tav_client_Is_live_neighbor(const tav_nbr_node* record) {
    tav_app_node* app;
    {
        AppHold hold(g_app_list_mutex);
        app = tav_api_app_reg_manager_find_by_apptag(record->app_tag);
    }
    if (app == nullptr) {
        TAV_WARN("[@NG]not found the app[0x%x]", record->app_tag);
        return 0;
    }
    if (record->ip == 0) {
        TAV_WARN("ip is zero. lite hsl return the false stat");
        return 0;
    }
    tav_log(">>>>>> CHECKING NET[0x%x] <<<<<<\n", record->ip);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &record->ip, text, sizeof text);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(BCN_PORT);
    to.sin_addr.s_addr = record->ip;
    uint8_t b[TAV_BEACON_LEN];
    {
        AppHold hold(g_app_list_mutex);
        tav_client_form_idls_beacon_struct(b, 0, app);
    }
    tav_util_pkt_bidirection_cryption(b, TAV_BEACON_LEN);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    if (connected && write(fd, b, sizeof b) < 0) {}  // the probe below decides
    int reachable = tav_client_ping_host(record->ip);
    int why = errno;
    int alive = 0;
    if (!reachable && why == EHOSTUNREACH) {
        tav_log(">>>>>> No route to host - IP : %s\n", text);
    } else if (!reachable && why == ETIMEDOUT) {
        tav_log(">>>>>> Connect time out - IP : %s\n", text);
    } else if (connected && write(fd, b, sizeof b) == ssize_t(sizeof b)) {
        alive = 1;
    } else if (errno == ECONNREFUSED) {
        tav_log(">>>>>> Connect Refused - IP : %s\n", text);
    } else if (errno == EHOSTUNREACH) {
        tav_log(">>>>>> No route to host - IP : %s\n", text);
    } else {
        tav_log(">>>>>> write fail to host - IP : %s\n", text);
    }
    close(fd);
    return alive;
}

void tav_client_check_neighbor_validity() {
    // The silent records are found under the locks, probed without them (a probe may wait
    // 3 s, and signalling and app requests need those locks), a few at a time, at once,
    // and then settled under the locks again, each only if it is still the record probed.
    struct Due {
        tav_nbr_node copy;
        std::atomic<int> alive{0};
    };
    std::vector<std::unique_ptr<Due>> due;
    {
        NbrHold hold(g_nbr_mutex);
        double now = Now();
        for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
            if (now > n->last_rx + (n->ip != 0 ? kDueWithAddress : kDueWithoutAddress)) {
                due.push_back(std::make_unique<Due>());
                due.back()->copy = *n;
            }
    }
    if (due.empty()) return;
    // The longest silent first, and no more than a pass's worth: the others wait for the
    // next pass, so made-up neighbours cannot hold the reports up for long.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->copy.last_rx < b->copy.last_rx; });
    if (due.size() > kProbesPerPass) due.resize(kProbesPerPass);
    if (!tavrin_rx_bye_from_go) {
        std::vector<std::thread> probes;
        for (auto& d : due) probes.emplace_back([&d] { d->alive = tav_client_Is_live_neighbor(&d->copy); });
        for (auto& t : probes) t.join();
    }
    bool reset = false;
    std::vector<uint32_t> gone;
    {
        AppHold apps(g_app_list_mutex);
        NbrHold hold(g_nbr_mutex);
        for (auto& d : due) {
            tav_nbr_node* n = tav_api_neighbor_manager_find_by_mac_apptag(d->copy.mac, d->copy.app_tag);
            // Heard again meanwhile, or gone: nothing to settle.
            if (n == nullptr || n->ip != d->copy.ip || n->last_rx != d->copy.last_rx) continue;
            if (d->alive && !tavrin_rx_bye_from_go) {
                n->last_rx = Now();
                continue;
            }
            tav_log("find net strange\n");
            if (nbr_count < 1 || tavrin_rx_bye_from_go) {
                TAV_WARN("neighbor ping check delay. neighbor count is zero!!");
                break;
            }
            tav_log("[NEBR OUT] TIME_OUT - COUNT[%d]:TAG[0x%x]:IP[0x%x]\n", nbr_count - 1, n->app_tag, n->ip);
            MarkConnectivityAbsent(n->mac, "[#CONNECTIVITY] NBR TIME OUT : UPDATE NODE\n",
                                   "[#CONNECTIVITY] NBR TIME OUT : NOT FOUND. SKIP\n");
            if (n->is_go) {
                tav_log("=== [#STOP THL]NBR TIME OUT(is GO) ===\n");
                tav_api_neighbor_manager_del_by_cur_node(n);
                reset = true;
                break;
            }
            tav_log("=== [#STOP THL]NBR TIME OUT(is GC) ===\n");
            gone.push_back(n->ip);
            tav_log("del net-out node1[0x%x]\n", n->ip);
            tav_api_neighbor_manager_del_by_cur_node(n);
        }
        if (reset && pAM_H != nullptr) {
            // Every app hears that the group owner left before its table is dropped.
            for (tav_app_node* a = pAM_H->next; a != pAM_T; a = a->next) {
                std::vector<uint8_t> body;
                tav_client_build_nbr_report(a, 1, body);
                tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_NEIGHBOR_NOTI, 255, a->app_tag,
                                                              uint16_t(body.size()), body.data(), a->app_port, 0);
            }
        }
    }
    ShutDownConnectionsTo(gone);
    if (reset) ResetNetworkSerialised();
}

void tav_client_update_neighbor_information() { tav_client_check_neighbor_validity(); }

int tav_client_get_number_neighbor() {
    tav_client_check_neighbor_validity();
    return tav_api_neighbor_manager_count();
}

/* ---- network reset ---- */

int tav_client_reset_network_stat() {
    if (mc.fsm_status.load() == TAVRIN_NOT_ASSOC) return 1;
    if (!tavrin_rx_bye_from_go) {
        tavrin_rx_bye_from_go = 1;
        tav_client_set_bcn_status(BCN_STAT_BYE);
        tav_client_delete_tcp_lists();
        mc.fsm_status = TAVRIN_NOT_ASSOC;
        tav_api_neighbor_manager_del_all();
        THLRemoveGroup();
    }
    return 0;
}

/* ---- interfaces ---- */

int tav_client_find_up_interface_name(char name[16]) {
    int ctl = mc.sock_ifctl.load();
    if (ctl < 0) {
        TAV_WARN("control socket is [%d]", ctl);
        return 0;
    }
    char buf[2048];
    ifconf conf{};
    conf.ifc_len = sizeof buf;
    conf.ifc_buf = buf;
    if (ioctl(ctl, SIOCGIFCONF, &conf) < 0) {
        TAV_WARN("[#SIOCGIFCONF fail]control socket is [%d]", ctl);
        return 0;
    }
    char wanted[sizeof mc.my_ifname];
    {
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        memcpy(wanted, mc.my_ifname, sizeof wanted);
    }
    wanted[sizeof wanted - 1] = 0;
    int count = conf.ifc_len / int(sizeof(ifreq));
    for (int i = 0; i < count; ++i) {
        ifreq entry = conf.ifc_req[i];
        if (entry.ifr_addr.sa_family != AF_INET) continue;
        ifreq hw = entry;
        if (ioctl(ctl, SIOCGIFHWADDR, &hw) < 0) {
            tav_log("##### [FAIL]get interface info[%s]\n", entry.ifr_name);
            continue;
        }
        in_addr a = reinterpret_cast<sockaddr_in*>(&entry.ifr_addr)->sin_addr;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, text, sizeof text);
        if (a.s_addr == htonl(INADDR_LOOPBACK) || wanted[0] == 0 || strncmp(entry.ifr_name, wanted, IFNAMSIZ) != 0)
            continue;
        const uint8_t* m = reinterpret_cast<const uint8_t*>(hw.ifr_hwaddr.sa_data);
        tav_log("##### OK - INTERFACE UP\n");
        tav_log("##### IP[%s]\n", text);
        tav_log("##### IFNAME[%s] - MAC[%02x:%02x:%02x:%02x:%02x:%02x]\n", entry.ifr_name, m[0], m[1], m[2], m[3],
                m[4], m[5]);
        if (a.s_addr == 0) {
            tav_log("##### IP[%s] is not allocated\n", text);
            continue;
        }
        snprintf(name, 16, "%.15s", entry.ifr_name);
        return 1;
    }
    return 0;
}

/* ---- beacon threads ---- */

void* tav_client_idls_beacon_send(void*) {
    uint32_t cycle = 0;
    {
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        g_last_net = LastNetwork{};  // a network of an earlier run of the engine is not this one's
    }
    while (!mc.stop_flag.load()) {
        ClearOwnIdentity();
        tav_app_exit_info_reset();
        tav_client_set_bcn_status(BCN_STAT_RESET);
        {
            std::lock_guard<std::mutex> hold(g_connectivity_mutex);
            tav_api_connectivity_manager_del_all();
        }
        bool rejoined = false;
        while (mc.fsm_status.load() == TAVRIN_NOT_ASSOC) {
            if (mc.stop_flag.load()) return nullptr;
            // The interface the connection came up on is the one the cycle reads.
            if (tav_client_find_up_interface_name(ifname)) {
                tav_log("up ifname and start init\n");
                mc.fsm_status = TAVRIN_INIT;
                break;
            }
            if (OwnerHeardAgain(ifname)) {
                mc.fsm_status = TAVRIN_INIT;
                rejoined = true;
                break;
            }
            tav_client_wait_for_stop_flag(1000);
        }
        tav_app_exit_info_reset();
        tav_client_read_own_identity();
        // The contents still arriving ask again at once, not at the idle timer's next turn.
        if (rejoined) tav_client_immediate_tavrin_request();
        int fd = tav_util_create_udp_sock(1, 1);
        if (fd < 0) return nullptr;
        tav_client_set_bcn_status(BCN_STAT_READY);
        double alone_since = Now();
        for (;;) {
            if (tav_api_neighbor_manager_count() > 0) alone_since = Now();
            if (Now() - alone_since > kNoNeighbourReset && tav_api_neighbor_manager_count() == 0) {
                tav_log("####[TIME CHK %.2f - NO NEIGHBOR]####\n", kNoNeighbourReset);
                ResetNetworkSerialised();
                alone_since = Now();
            }
            bool changed = false;
            {
                AppHold hold(g_app_list_mutex);
                for (tav_app_node* a = pAM_H ? pAM_H->next : nullptr; a != nullptr && a != pAM_T; a = a->next) {
                    int s = tav_client_get_bcn_status();
                    if (s == BCN_STAT_READY || s == BCN_STAT_STOP) {
                        tav_log("READY STAT...[%d]\n", s);
                        break;
                    }
                    if (s == BCN_STAT_START) {
                        tav_log("START STAT...[%d]\n", s);
                        tav_client_set_bcn_status(BCN_STAT_RUN);
                        break;
                    }
                    if (s != BCN_STAT_RUN && s != BCN_STAT_CHANGED && s != BCN_STAT_BYE) continue;
                    if (mc.app_count.load() == 0) {
                        tav_log("TOTAL REG APP IS ZERO\n");
                        break;
                    }
                    int times = s == BCN_STAT_CHANGED ? 7 : 1;
                    changed = changed || s == BCN_STAT_CHANGED;
                    for (int i = 0; i < times; ++i) {
                        if (SendBeaconTo(fd, a, cycle, BroadcastAddress()) != 0) TAV_WARN("[CHK NET]send beacon");
                        if (times > 1) platform::SleepMillis(150);
                    }
                }
            }
            if (changed && tav_client_get_bcn_status() == BCN_STAT_CHANGED) tav_client_set_bcn_status(BCN_STAT_RUN);
            if (mc.stop_flag.load()) {
                close(fd);
                return nullptr;
            }
            if (mc.fsm_status.load() == TAVRIN_NOT_ASSOC) {
                TAV_WARN("TAVRIN_NOT_ASSOC -> INIT BEACON");
                close(fd);
                break;
            }
            int interval = g_amitxrx ? mc.cfg.probing_interval_non_idle : mc.cfg.probing_interval_idle;
            tav_client_wait_for_stop_flag(interval / 1000);
            cycle++;
        }
    }
    return nullptr;
}

void tav_client_handle_beacon_datagram(uint8_t* data, int length, uint32_t source) {
    if (tav_client_self_check_net_stat() < 0) {
        TAV_WARN("[#NG]self network check");
        NoteOwnerWhileAway(data, length, source);
        return;
    }
    if (length != TAV_BEACON_LEN) {
        TAV_WARN("beacon size is strange[%d]", length);
        return;
    }
    // Only phones of our own group network speak to us.
    if (!tav_client_is_from_group_net(source)) return;
    tav_util_pkt_bidirection_cryption(data, length);
    uint32_t own = tav_client_my_net().ip;
    if (source != own) tav_client_update_all_neighbor_last_rx_time(source);
    uint32_t sender;
    memcpy(&sender, data + 28, 4);
    // The address a beacon names is answered with beacons and probes: it must be one of
    // the group's too.
    if (!tav_client_is_from_group_net(sender)) return;
    // A beacon speaks for the phone at the address it came from, and for no other: a
    // phone's beacons always leave from its own address.
    if (sender != source) {
        tav_log("beacon naming 0x%x came from 0x%x\n", sender, source);
        return;
    }
    if (data[0] == TAV_BEACON_TYPE && sender != own) tav_client_update_neighbor(data);
}

void* tav_client_idls_beacon_recv(void*) {
    int fd = tav_util_bind_udp_sock_any(BCN_PORT);
    if (fd < 0) {
        TAV_ERROR_EXIT("bind beacon port[%d]", BCN_PORT);
        return nullptr;
    }
    mc.sock_bcn_recv = fd;
    uint8_t packet[1500];
    while (!mc.stop_flag.load()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0 || mc.stop_flag.load()) continue;
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        ssize_t n = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            TAV_WARN("[#NG] RECV BEACON");
            if (errno == EINTR) TAV_WARN("might be interuppted");
            continue;
        }
        tav_client_handle_beacon_datagram(packet, int(n), from.sin_addr.s_addr);
    }
    return nullptr;
}

/* ---- neighbour update ---- */

namespace {

// Makes room in a full table: out goes the record heard from longest ago, never the group
// owner's (the neighbour mutex held).
void DropLongestSilent() {
    tav_nbr_node* oldest = nullptr;
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (!n->is_go && (oldest == nullptr || n->last_rx < oldest->last_rx)) oldest = n;
    if (oldest == nullptr) return;
    tav_log("[NEBR OUT] TABLE FULL - TAG[0x%x]:IP[0x%x]\n", oldest->app_tag, oldest->ip);
    MarkConnectivityAbsent(oldest->mac, "[#CONNECTIVITY] NBR TABLE FULL : UPDATE NODE\n",
                           "[#CONNECTIVITY] NBR TABLE FULL : NOT FOUND. SKIP\n");
    tav_api_neighbor_manager_del_by_cur_node(oldest);
}

}  // namespace

void tav_client_update_neighbor(const uint8_t* b) {
    const uint8_t* mac = b + 32;
    tav_my_net own = tav_client_my_net();
    if (memcmp(mac, own.mac, 6) == 0) return;
    if (mac[2] == 0 && mac[3] == 0 && mac[4] == 0 && mac[5] != 0) return;
    uint16_t tag = uint16_t(b[51] << 8 | b[52]);
    uint32_t ip;
    memcpy(&ip, b + 28, 4);
    bool reset = false;
    uint8_t report_flag = 0;
    bool report = false;
    tav_app_node* answer_with = nullptr;
    std::vector<uint32_t> gone;
    {
        AppHold apps(g_app_list_mutex);
        NbrHold hold(g_nbr_mutex);
        tav_nbr_node* n = tav_api_neighbor_manager_find_by_mac_apptag(mac, tag);
        // The record stays its phone's: a beacon under its MAC from another address
        // neither moves nor ends it (the record times out if the phone really moved).
        if (n != nullptr && n->ip != 0 && n->ip != ip) {
            tav_log("beacon for 0x%x from 0x%x ignored\n", n->ip, ip);
            return;
        }
        if (n != nullptr && b[38] == TAV_BEACON_BYE) {
            tav_log("[NEBR OUT] EXIT_OUT - COUNT[%d]:TAG[0x%x]:IP[0x%x]\n", nbr_count - 1, tag, n->ip);
            MarkConnectivityAbsent(mac, "[#CONNECTIVITY] NBR EXIT OUT : UPDATE NODE\n",
                                   "[#CONNECTIVITY] NBR EXIT OUT : NOT FOUND. SKIP\n");
            if (n->is_go) {
                tav_log("=== [#STOP THL]NBR EXIT OUT ===\n");
                tav_api_neighbor_manager_del_by_cur_node(n);
                report = true;
                report_flag = 1;
                reset = true;
            } else {
                gone.push_back(n->ip);
                tav_api_neighbor_manager_del_by_cur_node(n);
            }
        } else if (n != nullptr) {
            bool sample = b[38] >= 101 && b[38] <= 240;
            if (sample) {
                n->rssi[n->rssi_idx % 5] = b[38];
                n->rssi_idx = uint8_t((n->rssi_idx + 1) % 5);
                n->rssi_cnt++;
                n->last_stat = b[38];
            } else {
                n->last_stat = 0;
            }
            n->ip = ip;
            n->is_go = IsGroupOwnerAddress(ip);
            memcpy(n->op, b + 43, 8);
            memcpy(n->app_hash, b + 53, 16);
            char msg[128];
            memcpy(msg, b + 69, 128);
            msg[127] = 0;
            if (memcmp(msg, n->app_msg, 128) != 0) {
                memcpy(n->app_msg, msg, 128);
                report = true;
            }
            report = report || sample;
            n->last_rx = Now();
            n->last_seq = Get32(b + 24);
        } else if (b[38] != TAV_BEACON_BYE) {
            tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
            if (app != nullptr) {
                tav_nbr_node fresh{};
                memcpy(fresh.mac, mac, 6);
                fresh.last_rx = Now();
                fresh.last_seq = Get32(b + 24);
                fresh.ip = ip;
                fresh.is_go = IsGroupOwnerAddress(ip);
                memcpy(fresh.op, b + 43, 8);
                fresh.app_tag = tag;
                memcpy(fresh.app_hash, b + 53, 16);
                memcpy(fresh.app_msg, b + 69, 128);
                fresh.app_msg[127] = 0;
                MarkConnectivityPresent(mac);
                if (nbr_count >= kMaxNeighbours) DropLongestSilent();
                tav_api_neighbor_manager_add(&fresh);
                report = true;
                const uint8_t* a = reinterpret_cast<const uint8_t*>(&ip);
                tav_log("[NEBR-IN] COUNT[%d]:TAG[0x%x]:IP[%d.%d.%d.%d]:MAC[%02x:%02x:%02x:%02x:%02x:%02x]\n", nbr_count,
                        tag, a[0], a[1], a[2], a[3], mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
                tavrin_rx_bye_from_go = 0;
                answer_with = app;
            }
        }
        if (report) tav_client_send_immediate_neighbor_to_app(tag, report_flag);
        if (answer_with != nullptr) tav_client_idls_send_immediate_neighbor_unicast(ip, answer_with, 0);
    }
    ShutDownConnectionsTo(gone);
    if (reset) ResetNetworkSerialised();
}
