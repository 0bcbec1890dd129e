// The Wi-Fi Direct connection layer's API: initialisation, policy, start, stop and the
// calls the engine makes while the event loop runs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <vector>
#include <string>

#include "platform/device_path.h"
#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

static_assert(offsetof(tav_hsl_event, dev_name) == 26 && offsetof(tav_hsl_event, wfd_port) == 58 &&
                  offsetof(tav_hsl_event, ifname) == 64 && offsetof(tav_hsl_event, peer_kind) == 84 &&
                  offsetof(tav_hsl_event, auth_matched) == 92,
              "event record offsets");

tavrinEscnData_t tavrinEscnData;

namespace {

constexpr char kVersion[] = "1.0.11";

bool EventPortHeld() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kConabsEventPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool held = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    close(fd);
    return held;
}

// Suffix, payloads, passphrase and SSID, in the order every peer derives them.
const char* DeriveFromSuffix(const uint8_t* suffix, int len) {
    if (tav_conabs_set_surfix(suffix, len) != 0) return "can't init tavrin surfix";
    if (tav_conabs_build_sd_pkts() != 0) return "can't init SD";
    if (tav_conabs_gen_passphrase() != 0) return "can't init passphrase";
    if (tav_conabs_gen_wifi_ssid() != 0) return "can't init ssid";
    return nullptr;
}

int SendRepeated(const char* cmd, int tries) {
    char reply[kConabsReplyMax + 1];
    for (int i = 0; i < tries; ++i) {
        if (tav_conabs_wpas_cmd(cmd, reply, 5) && strncmp(reply, "OK", 2) == 0) return i;
        usleep(10 * 1000);
    }
    return tries;
}

int OpenPrivate(const char* device_path) {
    std::string path = platform::MapDevicePath(device_path);
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void PutLe32(uint8_t* p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    p[0] = static_cast<uint8_t>(d);
    p[1] = static_cast<uint8_t>(c);
    p[2] = static_cast<uint8_t>(b);
    p[3] = static_cast<uint8_t>(a);
}

// 10.b.c.d from the base and the two address bytes (a value of 128 or more carries).
void ScanAddress(uint8_t* out, uint32_t base, uint8_t x4, uint8_t x5) {
    uint32_t low = x5 <= 251 ? x5 + 2u : x5 - 2u;
    uint32_t v = base + (x4 + 128u) * 256u + low;
    PutLe32(out, v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace

void tav_conabs_notify(tav_hsl_event* ev) {
    auto& d = tavrinEscnData;
    CONAB_LOG("TAVRIN_CB >> %X", ev->code);
    if (d.trigger_stop && d.hsl_stopped) {
        CONAB_LOG("callback disable");
        return;
    }
    if (d.notifyEvent == nullptr) {
        CONAB_LOG("callback function is not initialized");
        return;
    }
    d.notifyEvent(ev);
}

tav_hsl_event tav_conabs_state_event(uint32_t code) {
    tav_hsl_event ev{};
    ev.code = code;
    ev.flag = tavrinEscnData.be_go;
    memcpy(ev.go_addr, tavrinEscnData.goAddr, 6);
    memcpy(ev.my_mac, tavrinEscnData.myMac, 6);
    return ev;
}

void tav_conabs_handle_nodevice() {
    auto& d = tavrinEscnData;
    CONAB_LOG("WIFI DIRECT Shutdown");
    if (d.nodevice_handled) {
        CONAB_LOG("Do not handle NODEVICE more than once");
        return;
    }
    d.nodevice_handled = 1;
    tav_hsl_event ev = tav_conabs_state_event(0x9001);
    tav_conabs_notify(&ev);
    d.trigger_term = 1;
    tav_conabs_reset_nbrs();
}

extern "C" {

int THLInitTavrinHslModule(const uint8_t* hash, int hash_len, uint16_t* app_tag, int tag_count, int max_sta,
                           const char*, int daemon, int, int op_type, int dev_type, int skip_check) {
    auto& d = tavrinEscnData;
    CONAB_LOG("[INIT HSL] info[%s:%d]", __FILE__, __LINE__);
    CONAB_LOG("[CONAB VERSION] [%s]", kVersion);
    if (!skip_check && EventPortHeld()) return 2;
    tav_conabs_free_nbrs();
    d.sd_config.sd_proto_ver = 1;
    d.trans_id = 0;
    d.joinTimer = d.invTimer = d.scanTimer = d.listenTimer = d.sdOndemandTimer = d.waitAssocTimer = {};
    d.ondemand_retry = 0;
    d.notifyEvent = nullptr;
    d.daemon = daemon;
    CONAB_LOG(daemon == 1 ? "$$ DAEMON MODE $$$$$$$$$" : "$$ INSTANT MODE $$$$$$$$$");
    d.group_removed = 0;
    d.opmode = op_type;
    d.devtype = dev_type;
    srand(tav_conabs_now_ms());
    const char* failure = nullptr;
    if (tag_count < 0 || tag_count > 3 || (tag_count > 0 && app_tag == nullptr)) {
        CONAB_ERR("TOO MANY CONCURRENT APPS");
        failure = "can't init svctags";
    } else {
        d.tag[0] = 0x1010;
        for (int i = 0; i < tag_count; ++i) d.tag[1 + i] = app_tag[i];
        d.tavrin_apptag_cnt = tag_count + 1;
        failure = DeriveFromSuffix(hash, hash_len);
    }
    if (failure) {
        fprintf(stderr, "%s\ncan not initialize HSL_LIB\n", failure);
        return 4;
    }
    d.max_sta = max_sta;
    d.initialized = op_type == 1;
    if (op_type == 1) {
        CONAB_LOG("lite version do not need to initialize P2P Library");
    } else if (op_type < 2 || op_type > 4) {
        fprintf(stderr, "OPMODE UNKNOWN %x\n", op_type);
    }
    return 0;
}

int THLRegCallback(int enable, tav_hsl_callback cb) {
    if (enable == 1) {
        tavrinEscnData.notifyEvent = cb;
        CONAB_LOG("TAVRIN_CB REGISTERED");
    }
    return 1;
}

int THLSetSdPolicy(int policy) {
    auto& d = tavrinEscnData;
    CONAB_LOG("[SET HSL POLICY] policy[%d] info[%s:%d]", policy, __FILE__, __LINE__);
    d.sd_config.policy = policy;
    if (policy == 3 || policy == 4) {
        d.sd_config.notified = d.sd_config.invoked = 0;
        if (policy == 3) d.sink_accept = 0;
        tav_conabs_clear_targets();
    } else if (policy == 2) {
        return tav_conabs_qx_reset() ? 1 : 0;
    }
    return 1;
}

int THLStartHSL() {
    auto& d = tavrinEscnData;
    CONAB_LOG("[START HSL] info[%s:%d]", __FILE__, __LINE__);
    if (!d.initialized) return 0;
    d.wpas_sock = d.wpas_cb_sock = -1;
    d.hsl_stopped = d.trigger_stop = d.trigger_term = d.shutdown_done = d.ipc_fin = 0;
    d.nodevice_handled = d.safe_stop = 0;
    d.status = 0;
    CONAB_LOG("type: %d", d.devtype);
    if (d.devtype == 3) {
        d.wpas_pid = tav_conabs_find_pid("wpa_supplicant");
        CONAB_LOG("wpa_supplicant's PID = %d", d.wpas_pid);
        if (tav_conabs_open_cmd_socket(tav_conabs_choose_transport()) != 0 || tav_conabs_open_event_socket() != 0) {
            CONAB_ERR("cannot open the supplicant link");
            tav_conabs_close_sockets();
        } else {
            d.started = 1;
            if (tav_conabs_wpas_setup()) {
                if (d.wfd_config.enabled) tav_conabs_wfd_settings();
                else CONAB_LOG("#### YET Initialized ####");
                CONAB_LOG("----------- initialization passed-------");
            }
            tav_conabs_wpas_event_loop();
        }
        tav_conabs_close_sockets();
    }
    CONAB_LOG("EXITED tav_conabs_wpas_event_loop");
    d.hsl_stopped = 1;
    d.started = 0;
    return 1;
}

int THLStopHSL() {
    auto& d = tavrinEscnData;
    CONAB_LOG("STOP_CONAB>>");
    if (d.ipc_fin) {
        CONAB_LOG("[## STOP HSL ##] IPC CLOSED. RETURN");
        return 1;
    }
    CONAB_LOG("[## STOP HSL ##] SET IPC FIN-FLAG");
    if (d.sd_config.policy == 2)
        CONAB_LOG(tav_conabs_l2_disc(false) == 0
                      ? "[TAV_CONAB+++]VOSS WAY BEAM PR DISC OFF SUCCESS ++++++++++++++++++++++++++"
                      : "[TAV_CONAB+++]VOSS WAY BEAM PR DISC OFF FAIL ++++++++++++++++++++++++++");
    d.ipc_fin = 1;
    tav_conabs_close_sockets();
    CONAB_LOG("STOP_CONAB<<");
    return 1;
}

int THLStopHSL_SAFE() {
    CONAB_LOG("SAFE STOP TRIGGER");
    tavrinEscnData.safe_stop = 1;
    return 0;
}

int THLStopHSL_Shutdown() {
    auto& d = tavrinEscnData;
    if (d.shutdown_done) return 0;
    d.shutdown_done = 1;
    CONAB_LOG("[@CONAB_DOWN] : STOP_FIND");
    THLStopP2pFind();
    CONAB_LOG("[@CONAB_DOWN] : 1. DISABLING");
    THLDisableSD();
    CONAB_LOG("[@CONAB_DOWN] : 2. BYE_MSG");
    if (d.sd_config.policy == 2) {
        // The peers must still recognise the hashes of the leave message: only the
        // capability and the version change.
        d.sd_config.tavrin_cap = 0x100400;
        d.sd_config.sd_proto_ver = 2;
        tav_conabs_build_sd_pkts_new();
        CONAB_LOG("[#BYE MSG] ===S[SERV-DISC-REQ BYE TO ALL]===");
        for (tav_conabs_nbr* n = d.nbrs; n; n = n->next)
            if (n->sd.common_svc) tav_conabs_send_sd_req(n);
        CONAB_LOG("[#BYE MSG] ===E[SERV-DISC-REQ BYE TO ALL]===");
    }
    tav_hsl_event ev{};
    ev.code = 0xFFFE;
    memcpy(ev.my_mac, d.myMac, 6);
    tav_conabs_notify(&ev);
    return 0;
}

int THLShutdownHSL() { return 0; }

int THLSetSdAuthPin(const uint8_t* pin, int length) {
    auto& d = tavrinEscnData;
    if (d.status != 0 && d.status != 1 && d.status != 3 && d.status != 12) {
        CONAB_LOG("Current SD state is %d", d.status.load());
        return 2;
    }
    if (const char* failure = DeriveFromSuffix(pin, length)) {
        fprintf(stderr, "%s\n", failure);
        return 1;
    }
    char cmd[400];
    snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG tavrin %s %s\n", d.sd_req_str, d.sd_resp_str);
    if (SendRepeated(cmd, 5) >= 4) return 3;
    snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG ssid %.32s %.64s\n", d.wifi_ssid, d.wifi_passphrase);
    if (SendRepeated(cmd, 5) >= 4) return 3;
    tav_conabs_reset_nbrs();
    tav_conabs_force_find();
    return 0;
}

int THLSetSdTargetMulti(const uint8_t (*macs)[6], int count, int timeout_ms, int policy) {
    auto& d = tavrinEscnData;
    if (count > 4) {
        CONAB_LOG("Maximum number of target for QX is %d", 4);
        return 1;
    }
    if (count <= 0 || timeout_ms == 0 || macs == nullptr) return 1;
    std::vector<std::array<uint8_t, 6>> targets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) memcpy(targets[size_t(i)].data(), macs[i], 6);
    if (tav_conabs_post_to_loop([targets, count, timeout_ms, policy] {
            uint8_t list[4][6];
            for (int i = 0; i < count; ++i) memcpy(list[i], targets[size_t(i)].data(), 6);
            THLSetSdTargetMulti(list, count, timeout_ms, policy);
        }))
        return 0;
    if (d.sd_config.notified || d.sd_config.ispeer) {
        CONAB_LOG(d.sd_config.ispeer ? "Already connecting to devices" : "Already in connecting state");
        return 2;
    }
    d.sd_config.ispeer = 0;
    tav_conabs_clear_targets();
    for (int i = 0; i < count; ++i) {
        const uint8_t* m = macs[i];
        tav_conabs_nbr* n = tav_conabs_find_nbr(m);
        if (n == nullptr) {
            CONAB_LOG("Couldn't find dev %x:%x:%x:%x:%x:%x Discard", m[0], m[1], m[2], m[3], m[4], m[5]);
            return 1;
        }
        memcpy(d.sd_config.sd_target_multi[i], m, 6);
        d.sd_config.sd_target_len = i + 1;
        CONAB_LOG("QX %dth Target Address is %x:%x:%x:%x:%x:%x", i, m[0], m[1], m[2], m[3], m[4], m[5]);
        n->sd.tid_req_ondemand = 0;
    }
    d.sdOndemandTimer = {1, tav_conabs_now_ms(), static_cast<uint32_t>(timeout_ms)};
    d.sd_config.policy = policy;
    d.sd_config.tavrin_cap = 0x88401;
    d.sd_config.sd_proto_ver = 2;
    if (tav_conabs_build_sd_pkts_new() != 0) return 1;
    // Every neighbour is asked again, by the loop's discovery schedule.
    for (tav_conabs_nbr* n = d.nbrs; n; n = n->next) {
        tav_conabs_clear_sd(n);
        if (n->status != PEER_LOST) n->status = PEER_ACTIVE;
    }
    d.sd_config.sd_proceed = 0;
    tav_conabs_force_find();
    return 0;
}

int THLSetGoIntent(int intent) {
    unsigned v = static_cast<unsigned>(intent);
    if (v == 0) v = 1;
    if (v > 15) v = 15;
    char cmd[40], reply[kConabsReplyMax + 1];
    snprintf(cmd, sizeof cmd, "SET p2p_go_intent %u\n", v);
    return tav_conabs_wpas_cmd(cmd, reply, 5);
}

int THLSetSdTarget(const uint8_t mac[6], int policy) {
    auto& d = tavrinEscnData;
    if (mac == nullptr) return 1;
    CONAB_LOG("Target: %x:%x:%x:%x:%x:%x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    memcpy(d.sd_config.sd_target, mac, 6);
    d.sd_config.policy = policy;
    return 1;
}

int THLConnectTo(const char* address) {
    auto& d = tavrinEscnData;
    uint8_t mac[6];
    if (address == nullptr || !tav_conabs_parse_mac(address, mac)) {
        CONAB_LOG("invalid address");
        return 0;
    }
    memcpy(d.connection_type.hexmac, mac, 6);
    d.connection_type.interactive_triggered = 1;
    return 1;
}

int THLSetConnectionType(const tav_conabs_connection_type* type) {
    auto& d = tavrinEscnData;
    if (type == nullptr) return 1;
    if (type->method >= 4 || type->method < 0) CONAB_LOG("invalid connection type %d", type->method);
    d.connection_type.method = type->method;
    d.connection_type.val = type->val;
    d.connection_type.interactive_triggered = 0;
    return 1;
}

int THLRunP2pCancel() {
    char reply[kConabsReplyMax + 1];
    int ok = tav_conabs_wpas_cmd("P2P_CANCEL", reply, 5);
    CONAB_LOG("@P2P_CANCEL - RES: %s %d", reply, ok);
    return ok;
}

int THLSetDebugLevel(int level) {
    char reply[kConabsReplyMax + 1];
    if (level == 1) tav_conabs_wpas_cmd("LOG_LEVEL INFO", reply, 2);
    else if (level == 2) tav_conabs_wpas_cmd("LOG_LEVEL DEBUG", reply, 2);
    return 1;
}

int THLEnableL2TavrinDisc() { return tav_conabs_l2_disc(true); }
int THLDisableL2TavrinDisc() { return tav_conabs_l2_disc(false); }

int debug_THLSetSdTargetMulti_all(int timeout_ms, int policy) {
    uint8_t macs[4][6];
    int count = 0;
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n && count < 4; n = n->next)
        if (n->tavrin_enabled == 1) memcpy(macs[count++], n->p2p_neighbor, 6);
    if (count == 0) {
        CONAB_LOG("Can't find valid peers");
        return 2;
    }
    CONAB_LOG("connecting to %d peers", count);
    return THLSetSdTargetMulti(macs, count, timeout_ms, policy);
}

int THLGetMyMacAddress(uint8_t* out) {
    static const uint8_t zero[6] = {};
    if (out == nullptr || memcmp(tavrinEscnData.myMac, zero, 6) == 0) return 0;
    memcpy(out, tavrinEscnData.myMac, 6);
    return 1;
}

int THLFilterScanResults(const uint8_t* body, uint8_t result[123], const uint8_t own_mac[6]) {
    auto& d = tavrinEscnData;
    CONAB_LOG("This feature is not implemented yet");
    if (body == nullptr || result == nullptr) return -1;
    int count = body[0];
    constexpr int kEntry = 46;
    CONAB_LOG("Entry Count :%d of scan results received", count);
    int out = OpenPrivate("/mnt/sdcard/out.txt");
    if (out < 0) CONAB_LOG(" file open error[%s:%d] ", __func__, __LINE__);
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = body + 1 + i * kEntry;
        char name[33];
        memcpy(name, e, 32);
        name[32] = '\0';
        char line[96];
        int n = snprintf(line, sizeof line, "id: %d ssid:%s on channel: %d\n", i, name, e[33]);
        CONAB_LOG("%s", line);
        if (out >= 0 && n > 0 && write(out, line, static_cast<size_t>(n)) != n) CONAB_LOG("short write");
    }
    if (out >= 0) close(out);
    int found = OpenPrivate("/mnt/sdcard/out_found.txt");
    if (found < 0) {
        CONAB_LOG(" file open error[%s:%d] ", __func__, __LINE__);
        return -1;
    }
    if (!d.initialized) {
        static const char kNot[] = "yet initialized";
        if (write(found, kNot, sizeof kNot - 1) < 0) CONAB_LOG("short write");
        close(found);
        fprintf(stderr, "Tavrin HSL Library has not been initialized\n");
        return -1;
    }
    close(found);
    size_t ssid_len = strlen(d.wifi_ssid);
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = body + 1 + i * kEntry;
        if (ssid_len == 0 || memcmp(e, d.wifi_ssid, ssid_len) != 0) continue;
        memcpy(result, d.wifi_ssid, ssid_len);
        result[33] = e[33];
        memcpy(result + 34, d.wifi_passphrase, strlen(d.wifi_passphrase));
        uint8_t a4 = own_mac ? own_mac[4] : 0, a5 = own_mac ? own_mac[5] : 0;
        ScanAddress(result + 107, 0x0A000000u, a4, a5);
        PutLe32(result + 111, 255, 0, 0, 0);
        ScanAddress(result + 115, 0x0AA80000u, e[42], e[43]);
        memcpy(result + 119, result + 115, 4);
    }
    return 0;
}

}  // extern "C"
