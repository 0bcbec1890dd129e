// What the API and the event handlers share: source and sink invocations for NFC and
// Wi-Fi Display, the WFD request and its answers, the Wi-Fi Display settings, searches,
// group removal and the removal of stale "DIRECT" networks.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

namespace {

constexpr const char* kWfdReq = "12EC2FD2FFFFFFFFE4";
constexpr const char* kWfdReqQr = "12EC2FD2FFFFFFFA4A";
constexpr const char* kWfdReject = "12EC2FD2FFFFFFFFCC";
constexpr const char* kWfdSrcCancel = "12EC2FD2FFFFFFF6CC";

// The loops that repeat a command until it succeeds end when the layer stops: the command
// exchange then skips commands and answers "OK".
bool Stopped() {
    auto& d = tavrinEscnData;
    return d.trigger_stop || d.trigger_term || d.safe_stop || d.hsl_stopped;
}

int SendUntilOk(const char* cmd, int retry, int tries, int gap_ms) {
    for (int i = 0; tries <= 0 || i < tries; ++i) {
        if (tav_conabs_cmd_ok(cmd, retry)) return 1;
        if (Stopped()) return 0;
        platform::SleepMillis(gap_ms);
    }
    return 0;
}

std::string MacText(const uint8_t* m, bool upper) {
    char b[20];
    snprintf(b, sizeof b, upper ? "%02X:%02X:%02X:%02X:%02X:%02X" : "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2],
             m[3], m[4], m[5]);
    return b;
}

bool InvocationAllowed(const char* what, const uint8_t* mac) {
    auto& d = tavrinEscnData;
    int policy = d.sd_config.policy;
    if ((policy == 3 || policy == 4) && !d.sd_config.invoked) return true;
    static const uint8_t none[6] = {};
    const uint8_t* m = mac ? mac : none;
    CONAB_LOG("[INFO] could't connect to %02x:%02x:%02x:%02x:%02x:%02x policy: %d invoke: %d%s", m[0], m[1], m[2], m[3],
              m[4], m[5], policy, d.sd_config.invoked.load(), what);
    return false;
}

// Source configuration, stop the search, create the group; tries <= 0 retries without
// limit. False when a command kept failing.
bool CreateGroup(int tries) {
    auto& d = tavrinEscnData;
    if (!SendUntilOk("TAVRIN_CONFIG src_config \n", 5, tries, 10)) return false;
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd("P2P_STOP_FIND", reply, 3);
    if (!SendUntilOk("P2P_GROUP_ADD persistent=0\n", 5, tries, 10)) return false;
    d.sd_config.invoked = 1;
    CONAB_LOG("################################");
    CONAB_LOG("[GROUP ADD] info[%s:%d", __FILE__, __LINE__);
    CONAB_LOG("################################");
    d.joinTimer = {1, tav_conabs_now_ms(), 28000};
    d.status = 9;
    return true;
}

// Reject and source cancel: policy 3, the peer back to ACTIVE and unrecognised, then the
// message; tries <= 0 sends until it is taken.
int AnswerWfd(const char* address, const char* message, int tries) {
    uint8_t mac[6];
    tav_conabs_nbr* n = tav_conabs_parse_mac(address, mac) ? tav_conabs_find_nbr(mac) : nullptr;
    if (n == nullptr) {
        CONAB_LOG("UNKNOWN TARGET");
        return 0;
    }
    THLSetSdPolicy(3);
    n->status = PEER_ACTIVE;
    n->tavrin_enabled = 0;
    for (int i = 0; tries <= 0 || i < tries; ++i) {
        if (tav_conabs_send_sd_msg(n, message)) return 1;
        if (Stopped()) return 0;
        platform::SleepMillis(300);
    }
    CONAB_LOG("Can't connect to wpas lib");
    return 0;
}

}  // namespace

void tav_conabs_src_invoke() {
    auto& d = tavrinEscnData;
    CONAB_LOG("Going to invoke SRC policy: %d invoked: %d", d.sd_config.policy.load(), d.sd_config.invoked.load());
    if (d.sd_config.invoked) return;
    tav_conabs_remove_direct_networks();
    THLRemoveGroup();
    d.sd_config.ispeer = 0;
    CreateGroup(0);
}

int tav_conabs_cmd_ok(const char* cmd, int retry) {
    char reply[kConabsReplyMax + 1];
    return tav_conabs_wpas_cmd(cmd, reply, retry) && strncmp(reply, "OK", 2) == 0;
}

void tav_conabs_remove_direct_networks() {
    char reply[kConabsReplyMax + 1];
    for (int i = 0; !tav_conabs_wpas_cmd("LIST_NETWORKS", reply, 5); ++i) {
        if (i == 2) {
            CONAB_LOG("Can't connect to wpas lib failed to remove group");
            return;
        }
        platform::SleepMillis(10);
    }
    char* tok[kConabsMaxTokens];
    int count = 0;
    char* save = nullptr;
    for (char* p = strtok_r(reply, " =>][\t\n", &save); p && count < kConabsMaxTokens; p = strtok_r(nullptr, " =>][\t\n", &save))
        tok[count++] = p;
    for (int i = 1; i < count; ++i) {
        if (strncmp(tok[i], "DIRECT", 6) != 0) continue;
        char* end;
        long id = strtol(tok[i - 1], &end, 10);
        if (*end != '\0' || end == tok[i - 1]) continue;
        char cmd[40];
        snprintf(cmd, sizeof cmd, "REMOVE_NETWORK %ld\n", id);
        SendUntilOk(cmd, 5, 0, 10);
    }
}

int tav_conabs_l2_disc(bool on) {
    const char* cmd = on ? "TAVRIN_PR_ON" : "TAVRIN_PR_OFF";
    for (int failures = 0; failures < 6; ++failures) {
        char reply[kConabsReplyMax + 1];
        int ok = tav_conabs_wpas_cmd(cmd, reply, 3);
        if (ok && strncmp(reply, "OK", 2) == 0) return 0;
        if (ok) CONAB_LOG(on ? "FAIL to TAVRIN_PR_ON" : "FAIL to TAVRIN_PR_OFF");
        if (Stopped()) break;
        platform::SleepMillis(10);
    }
    CONAB_LOG(on ? "Fail to enalbe tavrin pr disc" : "Fail to disalbe tavrin pr disc");
    return 4;
}

int tav_conabs_force_find() {
    CONAB_LOG("FINTRANS-1");
    char reply[kConabsReplyMax + 1];
    int ok = 0;
    for (int i = 0; i < 5 && !ok; ++i) {
        ok = tav_conabs_wpas_cmd("P2P_FIND 60 type=social", reply, 1);
        if (!ok) platform::SleepMillis(300);
    }
    CONAB_LOG("FINTRANS-2 -- force success: %d", ok);
    return ok;
}

int tav_conabs_device_find(const uint8_t mac[6]) {
    std::string cmd = "P2P_FIND dev_id=" + MacText(mac, false);
    char reply[kConabsReplyMax + 1];
    int ok = 0;
    for (int i = 0; i < 5 && !ok; ++i) {
        ok = tav_conabs_wpas_cmd(cmd.c_str(), reply, 1);
        if (!ok) platform::SleepMillis(300);
    }
    CONAB_LOG("FINTRANS-3 -- force success: %d", ok);
    return ok;
}

bool tav_conabs_find_p2p_ifname(char* out, size_t size) {
    FILE* f = fopen("/proc/net/dev", "r");
    if (f == nullptr) return false;
    bool found = false;
    char line[256];
    while (!found && fgets(line, sizeof line, f)) {
        char* p = line;
        while (*p == ' ') ++p;
        if (strncmp(p, "p2p-wlan", 8) != 0 && strncmp(p, "p2p-p2p", 7) != 0) continue;
        size_t n = strcspn(p, ":");
        if (n >= size) n = size - 1;
        memcpy(out, p, n);
        out[n] = '\0';
        found = true;
    }
    fclose(f);
    return found;
}

int tav_conabs_wfd_settings() {
    auto& d = tavrinEscnData;
    if (!d.wfd_config.enabled) {
        CONAB_LOG("#### YET Initialized ####");
        return 0;
    }
    char reply[kConabsReplyMax + 1];
    for (;;) {
        bool alive = false;
        while (!d.trigger_stop && !Stopped()) {
            tav_conabs_wpas_cmd("PING", reply, 5);
            if (strncmp(reply, "PONG", 4) == 0) {
                alive = true;
                break;
            }
            platform::SleepMillis(300);
        }
        if (!alive) {
            CONAB_LOG("#### PING FAILED ####");
            break;
        }
        char cmds[4][48];
        snprintf(cmds[0], sizeof cmds[0], "WFD_SET dev_info 0x%04x", d.wfd_config.dev_info);
        snprintf(cmds[1], sizeof cmds[1], "WFD_SET ctrl_port %d", d.wfd_config.ctrl_port);
        snprintf(cmds[2], sizeof cmds[2], "WFD_SET max_tput %u", d.wfd_config.max_tput);
        snprintf(cmds[3], sizeof cmds[3], "WFD_SET enable %d", 1);
        bool all = true;
        for (auto& cmd : cmds) {
            bool ok = false;
            for (int i = 0; i < 3 && !ok; ++i) {
                ok = tav_conabs_cmd_ok(cmd, 5);
                if (!ok) platform::SleepMillis(100);
            }
            all = all && ok;
        }
        if (all || Stopped()) break;
    }
    tav_hsl_event ev{};
    ev.code = 0xA001;
    tav_conabs_notify(&ev);
    return 1;
}

int tav_conabs_send_wfd_req(tav_conabs_nbr* n, const char* qr) {
    int r = 1000 + rand() % 9000;
    CONAB_LOG("###########################");
    CONAB_LOG("tav_wpas_sd_req_ping %d", r);
    CONAB_LOG("###########################");
    tav_conabs_gen_wfd_ssid(r);
    while (!tav_conabs_cmd_ok("TAVRIN_CONFIG src_config \n", 5) && !Stopped()) platform::SleepMillis(300);
    CONAB_LOG("CONFIG DONE-1");
    char msg[80];
    if (qr && *qr) {
        CONAB_LOG("QR: %.32s", qr);
        snprintf(msg, sizeof msg, "%s%04d%.32s", kWfdReqQr, r, qr);
    } else {
        snprintf(msg, sizeof msg, "%s%04d", kWfdReq, r);
    }
    return tav_conabs_send_sd_msg(n, msg);
}

extern "C" {

int THLDisconnect() {
    auto& d = tavrinEscnData;
    if (d.devtype != 3) {
        CONAB_LOG("ERROR: tavrinEscnData.devtype unknown in THLDisconnect");
        return 1;
    }
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd("DISCONNECT", reply, 3);
    tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
    tav_conabs_remove_direct_networks();
    d.connection_trial_cnt = 0;
    return 1;
}

int THLDisconnectScan(int, int, int flag) {
    if (tavrinEscnData.devtype == 3 && flag) CONAB_LOG("ERROR: NOT Implemented");
    return THLDisconnect();
}

int THLDisableSD() {
    if (tavrinEscnData.devtype != 3) {
        CONAB_LOG("ERROR: tavrinEscnData.devtype unknown in THLDisableSD");
        return 1;
    }
    std::string off = "TAVRIN_CONFIG tavrin " + std::string(26, 'f') + " " + std::string(26, 'f') + "\n";
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd(off.c_str(), reply, 3);
    return 1;
}

int THLRemoveGroup() {
    if (tav_conabs_post_to_loop([] { THLRemoveGroup(); })) return 1;
    auto& d = tavrinEscnData;
    char reply[kConabsReplyMax + 1];
    auto remove = [&](const char* ifname, int retry) {
        char cmd[64];
        snprintf(cmd, sizeof cmd, "P2P_GROUP_REMOVE %s\n", ifname);
        for (int i = 0; i < 5; ++i) {
            tav_conabs_wpas_cmd(cmd, reply, retry);
            if (d.group_removed || Stopped()) break;
            platform::SleepMillis(300);
        }
    };
    d.group_removed = 0;
    if (d.status == 10) {
        CONAB_LOG("remove group - start %s", d.netifname);
        if (d.netifname[0]) remove(d.netifname, 5);
        CONAB_LOG("remove group done: %s", d.netifname);
        d.netifname[0] = '\0';
    } else {
        CONAB_LOG("remove group request but not vaild state %d", d.status.load());
        CONAB_LOG(" Let's remove current group ");
        char ifname[20];
        if (tav_conabs_find_p2p_ifname(ifname, sizeof ifname)) {
            remove(ifname, 3);
            tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
            tav_conabs_remove_direct_networks();
        }
    }
    d.sd_config.invoked = 0;
    return 1;
}

int THLStartP2pFind() {
    if (tav_conabs_post_to_loop([] { THLStartP2pFind(); })) return 1;
    tavrinEscnData.scan_drop = 0;
    tav_conabs_force_find();
    return 1;
}

int THLStopP2pFind() {
    tavrinEscnData.scan_drop = 1;
    for (int i = 0; i < 6; ++i) {
        char reply[kConabsReplyMax + 1];
        int ok = tav_conabs_wpas_cmd("P2P_STOP_FIND", reply, 3);
        CONAB_LOG("@P2P_STOP_FIND - RES: %s %d", reply, ok);
        if (ok) return 1;
        platform::SleepMillis(10);
    }
    CONAB_LOG("Fail to stop p2p_find");
    return 1;
}

int THLNfcSinkInvoke(const uint8_t mac[6]) {
    auto& d = tavrinEscnData;
    if (mac == nullptr) return 0;
    std::array<uint8_t, 6> m;
    memcpy(m.data(), mac, 6);
    if (tav_conabs_post_to_loop([m] { THLNfcSinkInvoke(m.data()); })) return 0;
    if (!InvocationAllowed(" wrong policy", mac)) return 0;
    tav_conabs_remove_direct_networks();
    THLRemoveGroup();
    std::string addr = MacText(mac, false);
    CONAB_LOG("[INFO] connecting to %s", addr.c_str());
    std::string cmd = "TAVRIN_CONFIG snk_config " + addr + "\n";
    if (!SendUntilOk(cmd.c_str(), 5, 4, 10)) return 0;
    CONAB_LOG("config success");
    d.sd_config.ispeer = 1;
    memcpy(d.sd_config.sd_target, mac, 6);
    tav_conabs_force_find();
    d.sdOndemandTimer = {1, tav_conabs_now_ms(), 20000};
    return 0;
}

int THLNfcSrcInvoke() {
    if (tav_conabs_post_to_loop([] { THLNfcSrcInvoke(); })) return 0;
    auto& d = tavrinEscnData;
    if (!InvocationAllowed("", nullptr)) return 0;
    CONAB_LOG("Going to invoke SRC policy: %d invoked: %d", d.sd_config.policy.load(), d.sd_config.invoked.load());
    tav_conabs_remove_direct_networks();
    THLRemoveGroup();
    CreateGroup(5);
    return 0;
}

int THLWfdSinkInvoke(const uint8_t mac[6]) {
    if (mac == nullptr || !InvocationAllowed("", mac)) return 1;
    tav_conabs_remove_direct_networks();
    std::string cmd = "TAVRIN_CONFIG snk_config " + MacText(mac, false) + "\n";
    SendUntilOk(cmd.c_str(), 5, 0, 10);
    return 1;
}

int THLWfdSrcInvoke() {
    auto& d = tavrinEscnData;
    if (!InvocationAllowed("", nullptr)) return 1;
    CONAB_LOG("Going to invoke SRC policy: %d invoked: %d", d.sd_config.policy.load(), d.sd_config.invoked.load());
    tav_conabs_remove_direct_networks();
    CreateGroup(0);
    return 1;
}

int THLSendTavWfdReq(const char* address, const char* qr) {
    auto& d = tavrinEscnData;
    THLRemoveGroup();
    CONAB_LOG("SD_TARGET %s", address ? address : "");
    tav_conabs_remove_direct_networks();
    uint8_t mac[6];
    tav_conabs_nbr* n = address && tav_conabs_parse_mac(address, mac) ? tav_conabs_find_nbr(mac) : nullptr;
    if (n == nullptr) {
        CONAB_LOG("UNKNOWN TARGET");
        return 0;
    }
    for (;;) {
        memcpy(d.sd_config.sd_target, mac, 6);
        if (tav_conabs_send_wfd_req(n, qr) || Stopped()) break;
        platform::SleepMillis(300);
    }
    tav_conabs_force_find();
    return 1;
}

int THLSendTavWfdAcceptReq() {
    CONAB_LOG("Accept_TARGET ");
    CONAB_LOG("trigger connection");
    tavrinEscnData.sink_accept = 1;
    return 1;
}

int THLSendTavWfdRejectReq(const char* address) { return AnswerWfd(address, kWfdReject, 0); }

int THLCancelWFDGroupFormation(const char* address) {
    int sent = AnswerWfd(address, kWfdSrcCancel, 3);
    tav_conabs_force_find();
    return sent;
}

int THLInitTavrinHslWfdModule(int, int, int ctrl_port, int max_tput) {
    auto& w = tavrinEscnData.wfd_config;
    w.enabled = 1;
    w.dev_info = 0x13;
    w.ctrl_port = static_cast<uint16_t>(ctrl_port);
    w.max_tput = static_cast<uint32_t>(max_tput);
    return 1;
}

int THLUpdateTavrinHslWfdModule(int a, int b, int ctrl_port, int max_tput, int mode) {
    THLInitTavrinHslWfdModule(a, b, ctrl_port, max_tput);
    auto& w = tavrinEscnData.wfd_config;
    w.dev_info = mode ? 0x13 : 3;
    CONAB_LOG("tavrinEscnData.wfd_config.dev_info : %x", w.dev_info);
    tav_conabs_wfd_settings();
    return 1;
}

int THLDenitWpasWfd() {
    int ok = tav_conabs_cmd_ok("WFD_SET enable 0", 5);
    CONAB_LOG(ok ? "Off Success!" : "Off Failure!");
    return ok;
}

int THLResetSSID() {
    tav_conabs_gen_wfd_ssid(1000);
    return 1;
}

}  // extern "C"
