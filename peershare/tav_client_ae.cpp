// The app-message dispatcher: one app message from a Java native, a callback answer or
// the signalling port.
#include <arpa/inet.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/device_path.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_connectivity_manager.h"
#include "tav_api_response_func.h"
#include "tav_client.h"
#include "tav_client_tcp.h"
#include "tav_conabs.h"
#include "tav_conabs_drv_ctrl.h"
#include "tav_peer_tables.h"

namespace {

using AppHold = std::lock_guard<std::recursive_mutex>;

constexpr int kConnectEntry = 71;
constexpr int kDisconnectEntry = 70;
constexpr int kScanEntry = 46;
constexpr int kMaxTargets = 6;
const uint8_t kNotRegistered[1] = {TAV_RSLT_NOT_REGISTERED};

void LogMacLine(const char* fmt, const uint8_t* m) { tav_log(fmt, m[0], m[1], m[2], m[3], m[4], m[5]); }

void Rule() { tav_log("###################################################\n"); }

// The least body each case reads; shorter messages are dropped.
int MinBody(uint8_t type) {
    switch (type) {
        case AE_INTF_APP_REG_REQ: return 660;
        case AE_INTF_APP_SETTING_REQ: return 656;
        case AE_INTF_NEIGHBOR_REQ: return 1;
        case AE_INTF_PROGRESS_REQ: return 1;
        case AE_INTF_SCAN_AP_LIST_REQ: return 1;
        case AE_INTF_STREAMING_PROGRESS_NOTI: return 12;
        case AE_INTF_MATCH_IP_REQ: return 16;
        case AE_INTF_CONNECT_DEVICE_REQ: return 1;
        case AE_INTF_DISCONNECT_DEVICE_REQ: return 1;
        case AE_INTF_SEND_TO_TCPMSG_REQ: return 18;
        default: return 0;
    }
}

bool IsServed(uint8_t t) {
    switch (t) {
        case 101: case 103: case 105: case 107: case 109: case 111: case 114: case 120: case 122: case 124:
        case 126: case 128: case 137: case 139: case 141: case 142: case 144: case 146: case 154: case 157:
        case 158: case 160: case 161: case 163: case 165: case 167: case 170: case 172: case 240: case 243:
        case 245: case 247: case 248:
            return true;
        default:
            return false;
    }
}

timeval Now() {
    timeval t;
    gettimeofday(&t, nullptr);
    return t;
}

void RecordConnectRequest(const uint8_t mac[6]) {
    std::lock_guard<std::mutex> hold(g_connectivity_mutex);
    tav_connectivity_node* node = tav_api_connectivity_manager_find_by_cmp_mac(mac);
    if (node != nullptr) {
        tav_log("[#CONNECTIVITY] REQ EXIST\n");
        tav_connectivity_node* link = node->next;
        *node = tav_connectivity_node{};
        node->next = link;
        node->req_flg = 1;
        node->app_con_req_time = Now();
        memcpy(node->req_con_mac, mac, 6);
        memcpy(node->cmp_con_mac, mac, 6);
        node->cmp_con_mac[0] = node->cmp_con_mac[4] = 255;
    } else {
        tav_log("[#CONNECTIVITY] REQ ADD\n");
        tav_connectivity_node fresh{};
        fresh.req_flg = 1;
        fresh.app_con_req_time = Now();
        memcpy(fresh.req_con_mac, mac, 6);
        tav_api_connectivity_manager_add(&fresh);
    }
}

int Connect(const uint8_t* msg, const tav_com_head& h, tav_app_node* app) {
    const uint8_t* body = msg + TAV_COM_HEAD_LEN;
    int n = body[0];
    tav_log("REQUEST CNT[%d]\n", n);
    if (n == 0) return tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_CONNECT_DEVICE_RESP, TAV_RSLT_EMPTY_LIST);
    if (h.body_len < 1 + n * kConnectEntry) return 1;
    tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_CONNECT_DEVICE_RESP, TAV_RSLT_OK);
    uint8_t targets[kMaxTargets][6];
    int target_count = 0;
    tav_app_node* cur = mc.cur_app;
    for (int i = 0; i < n; ++i) {
        uint8_t mac[6];
        memcpy(mac, body + 1 + i * kConnectEntry + 64, 6);
        if (app->con_type == KIND_NFC) {
            if (cur == nullptr || cur->mode != 2) continue;
            mac[0] = uint8_t(mac[0] + 2);
            RecordConnectRequest(mac);
            THLNfcSinkInvoke(mac);
            Rule();
            LogMacLine("[#NFC:REQ CONNECT]THLNfcSinkInvoke %02x:%02x:%02x:%02x:%02x:%02x\n", mac);
            Rule();
        } else if (app->con_type == KIND_QX) {
            // The device list holds six; further entries are recorded but not targeted.
            if (target_count < kMaxTargets) memcpy(targets[target_count++], mac, 6);
            LogMacLine("[#SETTING MAC] %02x:%02x:%02x:%02x:%02x:%02x\n", mac);
            RecordConnectRequest(mac);
        } else {
            tav_log("NOT FOUND WISH CONNECTION TYPE[%d]\n", cur ? cur->con_type : 0);
        }
    }
    if (app->con_type == KIND_QX && target_count > 0) {
        int timeout = body[kConnectEntry];
        THLSetSdTargetMulti(targets, target_count, timeout * 1000, 2);
        for (int i = 0; i < target_count; ++i) {
            Rule();
            tav_log("[#QX:REQ CONNECT NO.%d]THLSetSdTargetMulti %02x:%02x:%02x:%02x:%02x:%02x\n", i, targets[i][0],
                    targets[i][1], targets[i][2], targets[i][3], targets[i][4], targets[i][5]);
            Rule();
        }
    }
    return 0;
}

int Disconnect(const uint8_t* msg, const tav_com_head& h, tav_app_node* app) {
    const uint8_t* body = msg + TAV_COM_HEAD_LEN;
    int n = body[0];
    tav_log("REQUEST CNT[%d]\n", n);
    if (n == 0) return tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_DISCONNECT_DEVICE_RESP, TAV_RSLT_EMPTY_LIST);
    if (h.body_len < 1 + n * kDisconnectEntry) return 1;
    tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_DISCONNECT_DEVICE_RESP, TAV_RSLT_OK);
    for (int i = 0; i < n; ++i) {
        const uint8_t* mac = body + 1 + i * kDisconnectEntry + 64;
        if (app->con_type != KIND_NFC && app->con_type != KIND_QX) {
            tav_log("NOT FOUND WISH DISCONNECTION TYPE[%d]\n", app->con_type);
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(g_network_reset_mutex);
            tav_client_reset_network_stat();
        }
        Rule();
        LogMacLine(app->con_type == KIND_NFC ? "[#NFC:REQ DISCONNECT] %02x:%02x:%02x:%02x:%02x:%02x"
                                             : "[#QX:REQ DISCONNECT] %02x:%02x:%02x:%02x:%02x:%02x\n",
                   mac);
        Rule();
        std::lock_guard<std::mutex> hold(g_connectivity_mutex);
        tav_connectivity_node* node = tav_api_connectivity_manager_find_by_cmp_mac(mac);
        if (node != nullptr) {
            tav_log("[#CONNECTIVITY] DISCONNECT REQ : UPDATE NODE\n");
            node->app_dis_req_time = Now();
        } else {
            tav_log("[#CONNECTIVITY] DISCONNECT REQ : NOT FOUND. SKIP\n");
        }
    }
    return 0;
}

int ScanList(const uint8_t* msg, const tav_com_head& h, tav_app_node* app) {
    uint8_t* body = const_cast<uint8_t*>(msg) + TAV_COM_HEAD_LEN;  // the caller's copy
    int n = body[0];
    if (h.body_len < 1 + n * kScanEntry) return 1;
    for (int i = 0; i < n; ++i) {
        uint8_t* e = body + 1 + i * kScanEntry;
        e[31] = 0;
        tav_util_rtrim(reinterpret_cast<char*>(e));
        uint32_t v;
        memcpy(&v, e + 34, 4);
        v = ntohl(v);
        memcpy(e + 34, &v, 4);
    }
    tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_SCAN_AP_LIST_RESP, TAV_RSLT_OK);
    uint8_t ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    uint8_t own[6] = {};
    tav_conabs_get_my_mac_addr(ifname, own);
    uint8_t result[123];
    THLFilterScanResults(body, result, own);
    for (int g = 0; g < 4; ++g) {
        uint8_t* p = result + 107 + g * 4;
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
    return tav_api_send_local_udp_pkt_with_com_head_port_push_queue(EA_INTF_SCAN_AP_LIST_RESULT, ueatid, h.app_tag,
                                                                    sizeof result, result, app->app_port, 0, 1);
}

int Dispatch(const uint8_t* msg, int length, const tav_com_head& h) {
    AppHold hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    switch (h.type) {
        case AE_INTF_APP_REG_REQ: {
            int r = tav_client_app_register_req_act(msg, length);
            if (r == 0) {
                tav_api_ea_manual_send_register_resp(msg, TAV_RSLT_OK);
            } else {
                tav_log("Register fail");
                tav_api_ea_manual_send_register_resp(msg, TAV_RSLT_REG_REFUSED);
            }
            if (access(platform::MapDevicePath("/system/lib/libtavconabswpas.so").c_str(), F_OK) != 0)
                tav_api_send_engine_warning_alarm2all(38, 'W', __func__, __LINE__);
            return r;
        }
        case AE_INTF_APP_UNREG_REQ:
            return tav_client_app_unregister_req_act(msg, length);
        case AE_INTF_APP_SETTING_REQ: {
            int r = tav_client_app_setting_req_act(msg, length);
            if (r != 0) tav_log("setting fail");
            tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_APP_SETTING_RESP, r == 0 ? TAV_RSLT_OK
                                                                                       : TAV_RSLT_SETTING_REFUSED);
            return r;
        }
        case AE_INTF_APP_STATUS_REQ:
            return tav_api_ea_manual_send_status_resp(msg);
        case AE_INTF_APP_HEARTBEAT_NOACK:
            return tav_client_app_heart_beat_req_act(msg, length);
        case AE_INTF_NEIGHBOR_REQ:
            return tav_api_ea_manual_send_nbr_resp(msg, length);
        case AE_INTF_PROGRESS_REQ:
            return tav_api_ea_manual_send_progress_resp(msg, length);
        case AE_INTF_ADD_META_REQ: case AE_INTF_DEL_META_REQ: case AE_INTF_RESUME_META_REQ:
        case AE_INTF_PAUSE_META_REQ: case AE_INTF_CANCEL_META_REQ: {
            tav_client_mutex_lock_related_meta();
            int r = tav_api_sa_meta_manager_action(h.type, msg, length);
            tav_client_mutex_unlock_related_meta();
            if (h.type == AE_INTF_ADD_META_REQ) {
                mc.all_done = 0;
                if (r == 0) g_amitxrx = 1;
            } else if (h.type == AE_INTF_DEL_META_REQ) {
                mc.all_done = 1;
            }
            return r;
        }
        case EA_INTF_AUTO_TX_PROGRESS:
            if (app == nullptr) {
                tav_log("[AUTO_TX_PROGRESS_SEND] NOT FOUND THE APP[0x%x]\n", h.app_tag);
                return 1;
            }
            return tav_util_send_udp_pkt(msg, length, 0, app->app_port);
        case AE_INTF_LOCAL_PROGRESS_COMPLETED_ACK:
        case AE_INTF_REMOTE_PROGRESS_COMPLETED_ACK:
            if (app == nullptr) {
                tav_log(h.type == AE_INTF_LOCAL_PROGRESS_COMPLETED_ACK
                            ? "[AE_INTF_LOCAL_PROGRESS_COMPLETED_ACK] NOT FOUND THE APP[0x%x]\n"
                            : "[AE_INTF_REMOTE_PROGRESS_COMPLETED_ACK] NOT FOUND THE APP[0x%x]\n",
                        h.app_tag);
                return 1;
            }
            [[fallthrough]];
        case AE_INTF_SELECT_AP_INFO_ACK: case AE_INTF_DEVICE_INFO_ACK: case AE_INTF_CONNECTION_EVENT_ACK:
        case AE_INTF_RECV_FROM_TCPMSG_ACK: case AE_INTF_TCPMSG_ERROR_ACK: case AE_INTF_TRANSDATA_ERROR_ACK:
        case AE_INTF_ALARM_ACK: {
            std::lock_guard<std::mutex> q(g_send_queue_mutex);
            tav_util_pop_send_msg_queue(h.app_tag, h.ueatid);
            return 0;
        }
        case AE_INTF_ACTIVE_APP_REQ:
            if (app == nullptr) {
                tav_log("[ACTIVE] NOT FOUND THE ACTIVE APP[0x%x]\n", h.app_tag);
                return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_ACTIVE_APP_RESP, h.ueatid, h.app_tag, 1,
                                                                     kNotRegistered, 0, 0);
            }
            {
                std::lock_guard<std::mutex> c(g_cur_app_mutex);
                mc.cur_app = app;
            }
            return tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_ACTIVE_APP_RESP, TAV_RSLT_OK);
        case AE_INTF_INACTIVE_APP_REQ:
            if (app == nullptr) {
                tav_log("[INACTIVE] NOT FOUND THE INACTIVE APP[0x%x]\n", h.app_tag);
                return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_INACTIVE_APP_RESP, h.ueatid, h.app_tag,
                                                                     1, kNotRegistered,
                                                                     0, 0);
            }
            {
                std::lock_guard<std::mutex> c(g_cur_app_mutex);
                if (mc.cur_app == app) mc.cur_app = nullptr;
            }
            return tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_INACTIVE_APP_RESP, TAV_RSLT_OK);
        case AE_INTF_ENGINE_VERSION_REQ:
            return tav_api_ea_manual_send_version_resp(msg);
        default:
            break;
    }
    // The cases below need the app.
    if (app == nullptr) {
        tav_log("not found the app-node");
        return 1;
    }
    switch (h.type) {
        case AE_INTF_SCAN_AP_LIST_REQ:
            return ScanList(msg, h, app);
        case AE_INTF_CONNECTED_AP_REQ: {
            uint8_t mac[6] = {};
            tav_conabs_get_my_mac_addr(ifname, mac);
            uint8_t brd[4] = {};
            tav_conabs_get_broadcast_addr(brd);
            {
                std::lock_guard<std::mutex> net(g_my_net_mutex);
                memcpy(mc.my_mac, mac, 6);
                memcpy(&mc.my_brd_ip, brd, 4);
            }
            mc.fsm_status = TAVRIN_INIT;
            tav_client_immediate_tavrin_request();
            return tav_api_ea_manual_send_com_rslt_resp(msg, EA_INTF_CONNECTED_AP_RESP, TAV_RSLT_OK);
        }
        case AE_INTF_STREAMING_PROGRESS_NOTI: {
            const uint8_t* b = msg + TAV_COM_HEAD_LEN;
            std::lock_guard<std::mutex> s(g_streaming_pos_mutex);
            mc.streaming_pos_low = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
            mc.streaming_pos_high = uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 | uint32_t(b[11]) << 24;
            return 0;
        }
        case AE_INTF_MATCH_IP_REQ: {
            uint32_t address =
                tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(h.app_tag, msg + TAV_COM_HEAD_LEN);
            return tav_api_ea_manual_send_match_ip_resp(msg, EA_INTF_MATCH_IP_RESP, address);
        }
        case AE_INTF_CONNECT_DEVICE_REQ:
            return Connect(msg, h, app);
        case AE_INTF_DISCONNECT_DEVICE_REQ:
            tav_log("[### @EVENT ###] RECV AE_INTF_DISCONNECT_DEVICE_REQ %d\n", h.type);
            return Disconnect(msg, h, app);
        case AE_INTF_DEVICE_SCAN_LIST_REQ:
            return 0;
        case AE_INTF_SEND_TO_TCPMSG_REQ: {
            std::lock_guard<std::mutex> t(g_tcp_msg_mutex);
            return tav_client_take_tcpmsg_request(msg, length);
        }
        default:
            return 1;
    }
}

}  // namespace

int tav_client_process_ae_signaling(const uint8_t* message, int length, uint32_t source) {
    if (mc.stop_flag.load()) {
        tav_log("[jni signaling] app event recv. skip it\n");
        return 1;
    }
    if (message == nullptr || length < 1) return 1;
    uint8_t type = message[0];
    if (type < 100) return 1;
    if (length < TAV_COM_HEAD_LEN) return 1;
    tav_com_head h;
    tav_api_read_com_head(message, &h);
    // App messages come from this phone only; a peer's progress report is only relayed.
    if (source != TAV_SOURCE_LOCAL && type != EA_INTF_AUTO_TX_PROGRESS) {
        tav_log("[### @EVENT ###] app message type %d from a remote source dropped\n", type);
        return 1;
    }
    tav_util_adq_add(&mc.adq, h.ueatid, h.app_tag, nullptr, 0);
    if (!IsServed(type)) {
        fprintf(stderr, "[ %s():%d] [#WARNING]", __func__, __LINE__);
        tav_log("[### @EVENT ###] Control Message Type not supported: %d\n", type);
        return 1;
    }
    // Every case reads its fields inside the message: a short one is dropped.
    int body = length - TAV_COM_HEAD_LEN;
    if (body < MinBody(type) || h.body_len > body) {
        tav_log("[### @EVENT ###] short message type %d: %d body bytes\n", type, body);
        return 1;
    }
    int r;
    if (type == EA_INTF_AUTO_TX_PROGRESS || type == AE_INTF_SCAN_AP_LIST_REQ) {
        // These cases touch the message; work on a copy.
        std::vector<uint8_t> copy(message, message + length);
        r = Dispatch(copy.data(), length, h);
    } else {
        r = Dispatch(message, length, h);
    }
    // What a request had the engine tell apps goes out after its answer.
    tav_client_flush_app_outbox();
    return r;
}
