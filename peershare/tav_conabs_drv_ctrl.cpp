#include "tav_conabs_drv_ctrl.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "android/log.h"
#include "platform/clock.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_connectivity_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_conabs.h"
#include "tav_peer_tables.h"

namespace {
int g_cur_channel = 0;

bool FillName(ifreq* req, const char* name) {
    memset(req, 0, sizeof *req);
    if (name == nullptr || strlen(name) >= IFNAMSIZ) return false;
    strcpy(req->ifr_name, name);
    return true;
}
}  // namespace

int tav_conabs_sockets_open() {
    const int families[] = {AF_INET, AF_IPX, AF_APPLETALK};
    for (int family : families) {
        int fd = socket(family, SOCK_DGRAM, 0);
        if (fd >= 0) return fd;
    }
    return -1;
}

int tav_conabs_ifconfig(const char* ipv4, int up) {
    ifreq req;
    if (!FillName(&req, ifname)) return -1;
    if (up) {
        sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&req.ifr_addr);
        a->sin_family = AF_INET;
        if (ipv4 == nullptr || inet_pton(AF_INET, ipv4, &a->sin_addr) != 1) return -1;
        if (ioctl(MCS_global, SIOCSIFADDR, &req) < 0) return -1;
    }
    if (ioctl(MCS_global, SIOCGIFFLAGS, &req) < 0) return -1;
    if (up) req.ifr_flags |= IFF_UP;
    else req.ifr_flags &= ~IFF_UP;
    return ioctl(MCS_global, SIOCSIFFLAGS, &req) < 0 ? -1 : 0;
}

int tav_conabs_get_my_mac_addr(const char* name, uint8_t mac[6]) {
    tav_log("##### [#MY_MAC]Search Interface [%s] #####", name ? name : "");
    if (MCS_global < 0) {
        TAV_WARN("control socket is [%d]", MCS_global);
        return 0;
    }
    ifreq req;
    if (!FillName(&req, name) || ioctl(MCS_global, SIOCGIFHWADDR, &req) < 0) {
        TAV_WARN("##### [#MY_MAC][FAIL]get interface info[%s]", name ? name : "");
        return 0;
    }
    memcpy(mac, req.ifr_hwaddr.sa_data, 6);
    tav_log("##### [#MY_MAC]OK - FIND MAC[%02x:%02x:%02x:%02x:%02x:%02x] IF_NAME[%s]", mac[0], mac[1], mac[2], mac[3],
            mac[4], mac[5], name);
    return 1;
}

void tav_conabs_get_broadcast_addr(uint8_t out[4]) {
    ifreq req;
    if (!FillName(&req, ifname) || ioctl(MCS_global, SIOCGIFBRDADDR, &req) < 0) {
        tav_log("SIOCGIFBRDADDR %s\n", strerror(errno));
        return;
    }
    in_addr a = reinterpret_cast<sockaddr_in*>(&req.ifr_broadaddr)->sin_addr;
    {
        // The beacon threads read it while the app interface may renew it.
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        inet_ntop(AF_INET, &a, g_broadcast_ip, sizeof g_broadcast_ip);
    }
    memcpy(out, &a, 4);
}

int tav_conabs_get_mac_addr(uint32_t ip, uint8_t mac[6]) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    arpreq req{};
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&req.arp_pa);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = ip;
    snprintf(req.arp_dev, sizeof req.arp_dev, "%s", ifname);
    int r = ioctl(fd, SIOCGARP, &req);
    close(fd);
    if (r < 0) {
        tav_log("SIOCGARP %s\n", strerror(errno));
        return 0;
    }
    static const uint8_t zero[6] = {};
    if (memcmp(req.arp_ha.sa_data, zero, 6) == 0) return 0;
    memcpy(mac, req.arp_ha.sa_data, 6);
    return 1;
}

void tav_conabs_init_channel() {
    g_cur_channel = 13;
    platform::SleepMillis(mc.cfg.freq_swt_cool_t / 1000);
}

int tav_conabs_freq_ch_to(int channel) {
    if (mc.cfg.freq_swt_enable == 0) return channel;
    tav_conabs_init_channel();
    return g_cur_channel;
}

int tav_conabs_update_idls_table() { return 1; }

void tav_conabs_feature_control() { fprintf(stderr, "WARNING CONABS_CONTROL is not defined check pre-processor"); }

int64_t tav_conabs_get_filesize(FILE* file) {
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) return -1;
    int64_t size = ftello(file);
    rewind(file);
    return size;
}

/* ---- events of the connection layer ---- */

namespace {

enum { EA_INTF_DEVICE_INFO = 169, EA_INTF_CONNECTION_EVENT = 171 };
constexpr int kDeviceInfoLen = 76;

// What the handler needs of the current app, read once under the app list's lock.
struct CurrentApp {
    uint16_t tag = 0, port = 0;
    uint8_t hash[16] = {};
    uint8_t con_type = 0, mode = 0;
};

std::string MacText(const uint8_t* m) {
    char s[18];
    snprintf(s, sizeof s, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return s;
}

// Engine messages to the current app carry its next transaction number and stay queued
// until it answers.
void ToCurrentApp(uint8_t type, const uint8_t* body, uint16_t len, const char* name) {
    uint16_t tag, port;
    uint8_t ueatid;
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        if (mc.cur_app == nullptr) return;
        tag = mc.cur_app->app_tag;
        port = mc.cur_app->app_port;
        ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(mc.cur_app);
    }
    if (tav_api_send_local_udp_pkt_with_com_head_port_push_queue(type, ueatid, tag, len, body, port, 0, 1) != 0) {
        fprintf(stderr, "[ %s():%d] [#WARNING]one device info send fail[%s]\n", __func__, __LINE__, name);
        __android_log_print(ANDROID_LOG_WARN, TAVRIN_LOG_TAG, "[%s:%d][#WARNING][SYSMSG%d:%s]\none device info send fail[%s]",
                            __func__, __LINE__, errno, strerror(errno), name);
    }
}

void DeviceInfo(const tav_hsl_event& ev, bool lost, bool sharing_fields) {
    uint8_t body[kDeviceInfoLen] = {};
    body[0] = lost ? 1 : 0;
    body[1] = uint8_t(ev.flag);
    if (sharing_fields) {
        body[3] = ev.auth_matched ? 1 : 0;
        body[4] = ev.sharing_peer ? 1 : 0;
    }
    memcpy(body + 5, ev.dev_name, strnlen(ev.dev_name, sizeof ev.dev_name));
    memcpy(body + 69, ev.peer, 6);
    body[75] = lost ? 0 : 1;
    ToCurrentApp(EA_INTF_DEVICE_INFO, body, sizeof body, "EA_INTF_DEVICE_INFO");
}

timeval Now() {
    timeval t;
    gettimeofday(&t, nullptr);
    return t;
}

// The record an app made when it asked for the device, or the one matched on the bytes a
// device's interface address shares with its device address.
tav_connectivity_node* FindRecord(const uint8_t mac[6]) {
    tav_connectivity_node* n = tav_api_connectivity_manager_find_by_req_mac(mac);
    return n != nullptr ? n : tav_api_connectivity_manager_find_by_cmp_mac(mac);
}

// Updates the record of mac under the records' lock; false when there is none.
bool UpdateRecord(const uint8_t mac[6], const char* what, const std::function<void(tav_connectivity_node*)>& change) {
    std::lock_guard<std::mutex> hold(g_connectivity_mutex);
    tav_connectivity_node* n = FindRecord(mac);
    if (n == nullptr) {
        tav_log("[#CONNECTIVITY] %s : NOT FOUND. SKIP\n", what);
        return false;
    }
    tav_log("[#CONNECTIVITY] %s : UPDATE NODE\n", what);
    change(n);
    return true;
}

// A neighbour that did not answer, vanished, failed to form or to authenticate: the app is
// warned once unless the connection already stands, and a group that is up is removed.
void ConnectionFailure(const tav_hsl_event& ev, const CurrentApp& app, const char* what, int code, uint8_t warning) {
    const std::string addr = MacText(ev.peer);
    bool warn = false;
    {
        std::lock_guard<std::mutex> hold(g_connectivity_mutex);
        tav_connectivity_node* n = FindRecord(ev.peer);
        if (n == nullptr) {
            tav_log("[#CONNECTIVITY] %s : NOT FOUND. SKIP\n", what);
            return;
        }
        tav_log("[#CONNECTIVITY] %s : UPDATE NODE\n", what);
        if (n->est_flg) {
            tav_log("EST. IGNORE WROING HSL_EVT\n");
            return;
        }
        n->fail_num = code;
        n->fail_occur_time = Now();
        warn = true;
    }
    if (warn) tav_api_send_engine_warning_alarm(app.tag, warning, 'W', app.hash, addr.c_str(), __LINE__);
    if (tav_client_my_net().ip != 0) {
        tav_log("[IF UP] CALL REMOVE_GRP[%s:%d]\n", __func__, __LINE__);
        THLRemoveGroup();
    }
}

void Launched(const CurrentApp& app) {
    tav_log("CB_TAVRIN_HSL_EVENT_LAUNCHED\n");
    mc.hsl_fin = 0;
    if (app.con_type == KIND_NFC) {
        if (app.mode == 1) {
            tav_log("NFC...SENDER - find2 and call THLNfcSrcInvoke\n");
            THLStartP2pFind();
            THLNfcSrcInvoke();
        } else if (app.mode == 2) {
            tav_log("NFC...RECEIVER - do nothing\n");
        } else {
            tav_log("not found position[%d]\n", app.mode);
        }
    } else if (app.con_type == KIND_QX) {
        tav_log("VOSSWAY... - do nothing\n");
    } else {
        tav_log("NOT FOUND CONNECTION TYPE[%d]\n", app.con_type);
    }
    uint8_t ready = 0;
    ToCurrentApp(EA_INTF_CONNECTION_EVENT, &ready, 1, "EA_INTF_CONNECTION_EVENT");
    tav_log("EA_INTF_ENGINE_CONNECT_READY END.............\n");
}

}  // namespace

void tav_client_cb_rx_event_from_hsl_lib(void* record) {
    if (record == nullptr) return;
    tav_hsl_event ev;
    memcpy(&ev, record, sizeof ev);
    if (ev.code == 0xFFFE) {
        tav_log("=====CB_TAVRIN_HSL_EVENT_CONAB_FIN=====\n");
        mc.hsl_fin = 1;
        return;
    }
    if (mc.stop_flag.load()) {
        tav_log("[#HSL EVENT]exit handler is true. skip conabs event\n");
        return;
    }
    CurrentApp app;
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        if (mc.cur_app == nullptr) {
            tav_log("[#HSL EVENT]current app is not found[%s:%d]\n", __func__, __LINE__);
            return;
        }
        app.tag = mc.cur_app->app_tag;
        app.port = mc.cur_app->app_port;
        memcpy(app.hash, mc.cur_app->app_hash, 16);
        app.con_type = mc.cur_app->con_type;
        app.mode = mc.cur_app->mode;
        mc.app_count = tav_api_app_reg_manager_total_app_count();
    }
    if (mc.app_count.load() == 0) {
        tav_log("[#HSL EVENT]app info is not found[%s:%d]\n", __func__, __LINE__);
        return;
    }
    const std::string peer = MacText(ev.peer);
    switch (ev.code) {
        case 0x2002:
        case 0x2001: {
            bool sharing = ev.code == 0x2002;
            tav_log("@FOUND DEV(%s) - #TAVRIN[%d] #TAV_PWD[%d] #ADDR[%s] GO:%d\n", sharing ? "WIF" : "NON",
                    int(ev.sharing_peer), int(ev.auth_matched), peer.c_str(), int(ev.flag));
            DeviceInfo(ev, false, sharing);
            break;
        }
        case 0x2003:
        case 0x9002:
            break;
        case 0x2004:
            tav_log("@LOST DEV - #ADDR[%s]\n", peer.c_str());
            DeviceInfo(ev, true, false);
            break;
        case 0x1001: {
            tav_log("CB_TAVRIN_HSL_EVENT_CONNECTED\n");
            size_t len = strnlen(ev.ifname, sizeof ev.ifname);
            tav_log("CB_TAVRIN_HSL_EVENT_CONNECTED. IFNAME[%.*s:%zu]\n", int(len), ev.ifname, len);
            {
                std::lock_guard<std::mutex> hold(g_my_net_mutex);
                memset(mc.my_ifname, 0, sizeof mc.my_ifname);
                memcpy(mc.my_ifname, ev.ifname, std::min(len, sizeof mc.my_ifname - 1));
            }
            // The layer names no peer for this event: the record is the group owner's.
            UpdateRecord(ev.go_addr, "CONNECTED", [](tav_connectivity_node* n) {
                n->est_flg = 0;
                n->connected_time = Now();
            });
            if (tavrin_rx_bye_from_go.load() == 1 && mc.fsm_status.load() == TAVRIN_NOT_ASSOC) {
                tavrin_rx_bye_from_go = 0;
                tav_log("WAIT FOR IP CONFIGURATION\n");
            }
            break;
        }
        case 0x1002: {
            tav_log("CB_TAVRIN_HSL_EVENT_DISCONNECTED\n");
            tav_log("=== [#STOP THL]SUPPLICANT DETECTED ===\n");
            UpdateRecord(ev.go_addr, "DISCONNECTED", [](tav_connectivity_node* n) {
                n->est_flg = 0;
                n->disconnected_time = Now();
            });
            tav_log("NOT DEL GO IN HALF\n");
            std::vector<uint16_t> tags;
            {
                std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
                if (pAM_H != nullptr)
                    for (tav_app_node* a = pAM_H->next; a != pAM_T; a = a->next) tags.push_back(a->app_tag);
            }
            for (uint16_t t : tags) tav_client_send_immediate_neighbor_to_app(t, 1);
            {
                std::lock_guard<std::mutex> hold(g_network_reset_mutex);
                tav_client_reset_network_stat();
            }
            const std::string go = MacText(ev.go_addr);
            tav_log("[#WARN] CB_TAVRIN_HSL_EVENT_DISCONNECTED[%s]\n", go.c_str());
            tav_api_send_engine_warning_alarm(app.tag, 26, 'W', app.hash, go.c_str(), __LINE__);
            break;
        }
        case 0x1003:
            tav_log("CB_TAVRIN_HSL_EVENT_FAIL_TO_CONNECT_LIMIT\n");
            tav_api_send_engine_warning_alarm2all(30, 'W', __func__, __LINE__);
            break;
        case 0x1004:
            tav_log("=====CB_TAVRIN_HSL_EVENT_NEW_STA_JOIN=====\n");
            tav_log("[#INFO] CB_TAVRIN_HSL_EVENT_NEW_STA_JOIN[%s]\n", peer.c_str());
            UpdateRecord(ev.peer, "STA_JOIN", [](tav_connectivity_node* n) {
                n->est_flg = 1;
                n->join_time = Now();
            });
            break;
        case 0x1006:
            tav_log("=====CB_TAVRIN_HSL_EVENT_NEIGHBOR_NOT_RESPOND=====\n");
            tav_log("[#WARN] CB_TAVRIN_HSL_EVENT_NEIGHBOR_NOT_RESPOND[%s]\n", peer.c_str());
            ConnectionFailure(ev, app, "NOT_RESPOND", 0x1006, 175);
            break;
        case 0x1007:
            tav_log("=====CB_TAVRIN_HSL_EVENT_NEIGHBOR_DISAPPEAR=====\n");
            tav_log("[#WARN] CB_TAVRIN_HSL_EVENT_NEIGHBOR_DISAPPEAR[%s]\n", peer.c_str());
            ConnectionFailure(ev, app, "DISAPPEAR", 0x1007, 174);
            break;
        case 0x1008:
            tav_log("=====CB_TAVRIN_HSL_EVENT_MULTIFORM_FAILURE=====\n");
            tav_log("[#WARN] CB_TAVRIN_HSL_EVENT_MULTIFORM_FAILURE[%s]\n", peer.c_str());
            ConnectionFailure(ev, app, "MULTIFORM_FAILURE", 0x1008, 176);
            break;
        case 0x1009:
            tav_log("=====CB_TAVRIN_HSL_EVENT_STA_LEFT=====\n");
            tav_log("[#INFO] CB_TAVRIN_HSL_EVENT_STA_LEFT[%s]\n", peer.c_str());
            UpdateRecord(ev.peer, "STA_LEFT", [](tav_connectivity_node* n) {
                n->est_flg = 0;
                n->left_time = Now();
            });
            break;
        case 0x100A:
            tav_log("=====CB_TAVRIN_HSL_EVENT_NEIGHBOR_AUTH_FAIL=====\n");
            ConnectionFailure(ev, app, "AUTH_FAIL", 0x100A, 177);
            break;
        case 0x100B:
            tav_log("CB_TAVRIN_HSL_EVENT_DISCONNECTED_FREQ_CONFLICT\n");
            tav_api_send_engine_warning_alarm2all(178, 'W', __func__, __LINE__);
            break;
        case 0x9001:
            tav_log("CB_TAVRIN_HSL_EVENT_NODEVICE\n");
            break;
        case 0x9003:
            tav_log("Wi-Fi Direct is not turned on or L2 does not support Tavrin\n");
            break;
        case 0x9004:
            tav_log("CB_TAVRIN_HSL_EVENT_WPAS_PID_CHG\n");
            tav_api_send_engine_warning_alarm(app.tag, 180, 'W', app.hash, __func__, __LINE__);
            break;
        case 0xA009:
            Launched(app);
            break;
        case 0xA00A:
            tav_log("=====CB_TAVRIN_HSL_EVENT_TAV_RX_ONDEMAND_REQ=====\n");
            tav_log("[#INFO] CB_TAVRIN_HSL_EVENT_TAV_RX_ONDEMAND_REQ[%s]\n", peer.c_str());
            break;
        case 0xA00B:
            tav_log("=====CB_TAVRIN_HSL_EVENT_TAV_TX_ONDEMAND_REQ=====\n");
            tav_log("[#INFO] CB_TAVRIN_HSL_EVENT_TAV_TX_ONDEMAND_REQ[%s]\n", peer.c_str());
            break;
        case 0xA00C:
            tav_log("=====CB_TAVRIN_HSL_EVENT_EXISTING_P2P_GROUP_FOUND=====\n");
            tav_log("call THLRemoveGroup\n");
            THLRemoveGroup();
            break;
        default:
            tav_log("not found the hsl callback event type[%d]\n", int(ev.code));
            break;
    }
}
