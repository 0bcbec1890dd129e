// Supplicant event lines, the neighbour list, the service-discovery payload and the
// values the connection suffix gives (SSID, passphrase, hashes).
#include <strings.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

namespace {

// Protocol values: every device of the system derives the same hashes from a suffix.
constexpr uint32_t kReqConst = 0x5A17C3E1;
constexpr uint32_t kRespConst = 0x2B9D4F07;
constexpr uint32_t kPassConst = 0x71E2A6C5;
constexpr uint32_t kExpiryMs = 30000;

const char* const kEvents[] = {
    "WPAS-EVEN-NULL",           "CTRL-EVENT-CONNECTED ",       "CTRL-EVENT-DISCONNECTED ",
    "CTRL-EVENT-ASSOC-REJECT ", "P2P-GROUP-STARTED ",          "P2P-GROUP-REMOVED ",
    "P2P-SERV-DISC-REQ ",       "P2P-SERV-DISC-RESP ",         "CTRL-EVENT-STATE-CHANGE ",
    "CTRL-EVENT-TERMINATING ",  "P2P-DEVICE-FOUND ",           "P2P-DEVICE-LOST ",
    "P2P-GO-NEG-REQUEST ",      "P2P-GO-NEG-SUCCESS ",         "P2P-GO-NEG-FAILURE ",
    "P2P-GROUP-FORMATION-SUCCESS ", "P2P-GROUP-FORMATION-FAILURE ", "P2P-PROV-DISC-PBC-REQ ",
    "P2P-PROV-DISC-PBC-RESP ",  "P2P-INVITATION-RECEIVED ",    "P2P-INVITATION-RESULT ",
    "TAVRIN_P2P_PROGRESS_EVENT", "AP-STA-CONNECTED",           "AP-STA-DISCONNECTED",
};
constexpr int kUnknownEvent = 24;
enum {
    EV_ASSOC_REJECT = 3, EV_GROUP_STARTED, EV_GROUP_REMOVED, EV_SD_REQ, EV_SD_RESP, EV_STATE_CHANGE,
    EV_TERMINATING, EV_DEVICE_FOUND, EV_DEVICE_LOST, EV_GO_NEG_REQUEST, EV_INVITATION_RESULT = 20,
    EV_STA_CONNECTED = 22, EV_STA_DISCONNECTED
};

struct Tokens {
    char* tok[kConabsMaxTokens];
    int count = 0;
    // The first token that begins with the key; its value is the token after it.
    const char* Value(const char* key) const {
        size_t n = strlen(key);
        for (int i = 0; i + 1 < count; ++i)
            if (strncmp(tok[i], key, n) == 0) return tok[i + 1];
        return nullptr;
    }
    bool Has(const char* word) const {
        for (int i = 0; i < count; ++i)
            if (strcmp(tok[i], word) == 0) return true;
        return false;
    }
};

void LoadWords(const uint8_t* s, uint32_t w[3]) {
    for (int i = 0; i < 3; ++i) w[i] = s[4 * i] | s[4 * i + 1] << 8 | s[4 * i + 2] << 16 | uint32_t(s[4 * i + 3]) << 24;
}

void StoreWords(const uint32_t w[3], uint8_t* s) {
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) s[4 * i + b] = static_cast<uint8_t>(w[i] >> (8 * b));
}

// Adds the constant to each of the suffix's three words in place.
void AddConstant(uint8_t* s, uint32_t c) {
    uint32_t w[3];
    LoadWords(s, w);
    for (auto& x : w) x += c;
    StoreWords(w, s);
}

void ToHex(const uint8_t* b, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) snprintf(out + 2 * i, 3, "%02X", b[i]);
}

uint32_t HexValue(const char* p, int digits) {
    char tmp[9] = {};
    memcpy(tmp, p, digits);
    return static_cast<uint32_t>(strtoul(tmp, nullptr, 16));
}

void FillPayload(uint8_t* p) {
    auto& d = tavrinEscnData;
    p[10] = static_cast<uint8_t>((d.sd_config.sd_proto_ver & 0x0F) | (d.tavrin_apptag_cnt & 3) << 6);
    uint32_t cap = d.sd_config.tavrin_cap;
    for (int i = 0; i < 4; ++i) p[11 + i] = static_cast<uint8_t>(cap >> (24 - 8 * i));
    memset(p + 15, 0, 8);
    for (int i = 0; i < d.tavrin_apptag_cnt && i < 4; ++i) {
        p[15 + 2 * i] = static_cast<uint8_t>(d.tag[i]);
        p[16 + 2 * i] = static_cast<uint8_t>(d.tag[i] >> 8);
    }
}

tav_hsl_event BaseEvent(uint32_t code) {
    tav_hsl_event ev{};
    ev.code = code;
    memcpy(ev.go_addr, tavrinEscnData.goAddr, 6);
    memcpy(ev.my_mac, tavrinEscnData.myMac, 6);
    return ev;
}

void PeerEvent(uint32_t code, const tav_conabs_nbr* n) {
    tav_hsl_event ev = BaseEvent(code);
    memcpy(ev.peer, n->p2p_neighbor, 6);
    memcpy(ev.dev_name, n->dev_name, strnlen(n->dev_name, sizeof ev.dev_name));
    tav_conabs_notify(&ev);
}

bool ValidVsCap(const tav_conabs_nbr* n) { return n->vs_capab != 0 && (n->vs_capab >> 63) == 0; }

// Address order: descending list, compared as unsigned bytes.
int CompareMac(const uint8_t* a, const uint8_t* b) { return memcmp(a, b, 6); }

void SetStatus(int s) {
    auto& d = tavrinEscnData;
    if (d.status.load() != s) CONAB_LOG("[FSM] change status from %d -> %d", d.status.load(), s);
    d.status = s;
}

tav_conabs_nbr* AddNbr(const uint8_t mac[6]) {
    auto& d = tavrinEscnData;
    auto* n = static_cast<tav_conabs_nbr*>(calloc(1, sizeof(tav_conabs_nbr)));
    if (n == nullptr) return nullptr;
    memcpy(n->p2p_neighbor, mac, 6);
    n->status = PEER_ACTIVE;
    n->first_shown_time = n->last_shown_time = tav_conabs_now_ms();
    if (d.nbrs == nullptr) CONAB_LOG("ADD NEIGHBOR NODE");
    tav_conabs_nbr** at = &d.nbrs;
    while (*at && CompareMac((*at)->p2p_neighbor, mac) > 0) at = &(*at)->next;
    n->next = *at;
    *at = n;
    ++d.p2p_neighbor_cnt;
    return n;
}

void ClearSd(tav_conabs_nbr* n) {
    n->tavrin_enabled = n->sd.common_svc = n->sd.auth_passwd = 0;
}

void SetName(tav_conabs_nbr* n, const char* name) {
    size_t len = strlen(name);
    if (len > 32) {
        fprintf(stderr, "illegal length of devname!!!\n");
        len = 32;
    }
    memcpy(n->dev_name, name, len);
    n->dev_name[len] = '\0';
}

void DeviceFound(const Tokens& t) {
    auto& d = tavrinEscnData;
    const char* devcap = t.Value("dev_capab");
    const char* groupcap = t.Value("group_capab");
    const char* name = t.Value("name");
    const char* addr = t.Value("p2p_dev_addr");
    CONAB_LOG("going to update neighboring peer %d %d %d %d", devcap != nullptr, groupcap != nullptr,
              name != nullptr, addr != nullptr);
    uint8_t mac[6];
    if (!devcap || !groupcap || !name || !addr || !tav_conabs_parse_mac(addr, mac)) return;
    if (memcmp(mac, d.myMac, 6) == 0) {
        CONAB_LOG("[WARNING] sense myself as peer");
        return;
    }
    const char* v;
    uint16_t wfd_info = (v = t.Value("wfd_dev_info")) ? static_cast<uint16_t>(strtoul(v, nullptr, 16)) : 0;
    uint16_t wfd_port = (v = t.Value("wfd_ctrl_port")) ? static_cast<uint16_t>(strtoul(v, nullptr, 10)) : 0;
    uint32_t wfd_tput = (v = t.Value("wfd_max_tput")) ? static_cast<uint32_t>(strtoul(v, nullptr, 10)) : 0;
    uint64_t vs = 0;
    if ((v = t.Value("p2p_vs_capab"))) {
        uint64_t raw = strtoull(v, nullptr, 16);
        if (((raw >> 16) & 0xFFFFFFFFu) == 0x000F01EF) {
            if ((raw & 0x8001) == 0x8001) vs = raw;
            else CONAB_LOG("Tavrin L2 Param parsing Error");
        } else {
            CONAB_LOG("VS CAP Parse Error");
        }
    }
    tav_conabs_nbr* n = tav_conabs_find_nbr(mac);
    bool fresh = n == nullptr;
    if (fresh && (n = AddNbr(mac)) == nullptr) return;
    n->devcap = static_cast<uint8_t>(strtoul(devcap, nullptr, 16));
    n->groupcap = static_cast<uint8_t>(strtoul(groupcap, nullptr, 16));
    n->wfd_info = wfd_info;
    n->wfd_port = wfd_port;
    n->wfd_max_thpt = wfd_tput;
    n->isgo = (n->devcap == 0x25 || n->devcap == 0x21) && (n->groupcap & 0x09) == 0x09;
    n->vs_capab = vs;
    SetName(n, name);
    uint32_t now = tav_conabs_now_ms();
    if (!fresh) {
        if (n->status == PEER_LOST) n->status = PEER_ACTIVE;
        n->last_shown_time = now;
        if (n->status == PEER_SD_SKIP && now - n->last_sd_transaction_time > kExpiryMs) ClearSd(n);
    }
    tav_conabs_nbr_event(n);
    if (!fresh || d.status == 10) return;
    int policy = d.sd_config.policy;
    bool target = memcmp(mac, d.sd_config.sd_target, 6) == 0;
    for (int i = 0; i < d.sd_config.sd_target_len; ++i) target |= memcmp(mac, d.sd_config.sd_target_multi[i], 6) == 0;
    bool ask = false;
    if (policy == 0) {
        if (CompareMac(mac, d.myMac) < 0 && !n->isgo) n->status = PEER_SD_SKIP;
        else ask = true;
    } else if (policy == 1) {
        ask = target && n->wfd_info != 0;
    } else if (policy == 2) {
        ask = target;
    }
    if (ask) {
        n->last_sd_transaction_time = now;
        n->status = PEER_SD_PENDING;
        tav_conabs_send_sd_req(n);
    }
}

void DeviceLost(const Tokens& t) {
    const char* addr = t.Value("p2p_dev_addr");
    uint8_t mac[6];
    if (!addr || !tav_conabs_parse_mac(addr, mac)) return;
    tav_conabs_nbr* n = tav_conabs_find_nbr(mac);
    if (n == nullptr) return;
    PeerEvent(0x2004, n);
    n->status = PEER_LOST;
}

void GroupStarted(const Tokens& t, int event_at) {
    auto& d = tavrinEscnData;
    if (t.Has("GO")) d.be_go = 1;
    const char* ssid = t.Value("ssid");
    if (ssid && *ssid == '"') ++ssid;
    if (ssid == nullptr || strncmp(ssid, d.wifi_ssid, strlen(d.wifi_ssid)) != 0) {
        CONAB_LOG("it's worng SSID never asked");
        SetStatus(10);
        return;
    }
    d.netifname[0] = '\0';
    if (event_at + 1 < t.count) {
        snprintf(d.netifname, sizeof d.netifname, "%s", t.tok[event_at + 1]);
        CONAB_LOG("NETIF Found: %s", d.netifname);
    } else {
        CONAB_LOG("NETIF NOT Found");
    }
    const char* f = t.Value("freq");
    int freq = f ? atoi(f) : 0;
    CONAB_LOG("GO FREQ = [%d]", freq);
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd("P2P_STOP_FIND", reply, 3);
    d.connection_trial_cnt = 0;
    const char* go = t.Value("go_dev_addr");
    if (go) tav_conabs_parse_mac(go, d.goAddr);
    SetStatus(10);
    tav_hsl_event ev = BaseEvent(0x1001);
    ev.flag = d.be_go;
    memcpy(ev.ifname, d.netifname, strnlen(d.netifname, sizeof ev.ifname));
    tav_conabs_notify(&ev);
    d.sdOndemandTimer.set = 0;
    if (d.be_go && d.sd_config.policy != 2) {
        d.waitAssocTimer = {1, tav_conabs_now_ms(), 15000};
        CONAB_LOG("Set WATIMER");
    }
    if (d.sd_config.policy == 2) d.sd_config.notified = 0;
    if (d.be_go && freq != 2412 && freq != 2437 && freq != 2462)
        tav_conabs_wpas_cmd("P2P_FIND 10 type=social", reply, 2);
}

void GroupRemoved(const Tokens& t) {
    auto& d = tavrinEscnData;
    d.group_removed = 1;
    CONAB_LOG("Del WATIMER");
    d.waitAssocTimer.set = 0;
    const char* reason = t.Value("reason");
    bool conflict = reason && strcmp(reason, "FREQ_CONFLICT") == 0;
    if (conflict) CONAB_LOG("Freq Conflict: group removed!");
    tav_hsl_event ev = BaseEvent(conflict ? 0x100B : 0x1002);
    int policy = d.sd_config.policy;
    if (d.be_go) {
        CONAB_LOG("[INFO] GO REMOVE");
        THLDisconnect();
        tav_conabs_remove_direct_networks();
        tav_conabs_reset_nbrs();
        ev.flag = 1;
        tav_conabs_notify(&ev);
        SetStatus(0);
        if (policy == 2) {
            THLSetSdPolicy(2);
            d.sdOndemandTimer.set = 0;
        }
    } else {
        CONAB_LOG("###[INFO] GC REMOVE without CONNECTION LOST");
        CONAB_LOG("[INFO] NOTIFY");
        ev.flag = 0;
        tav_conabs_notify(&ev);
        SetStatus(0);
        if (policy == 4) {
            d.sd_config.ispeer = 0;
            tav_conabs_clear_targets();
            d.sdOndemandTimer.set = 0;
        } else if (policy == 2) {
            THLSetSdPolicy(2);
            d.sdOndemandTimer.set = 0;
        }
        if (tav_conabs_nbr* go = tav_conabs_find_nbr(d.goAddr)) {
            PeerEvent(0x2004, go);
            go->status = PEER_LOST;
        }
        tav_conabs_reset_nbrs();
        THLDisconnect();
        d.connection_trial_cnt = 0;
        SetStatus(1);
        tav_conabs_remove_direct_networks();
    }
    // The next group may be joined as a client: the owner flag belongs to this one.
    d.be_go = 0;
    CONAB_LOG("[INFO] GROUP REMOVE DETECTED");
}

bool Marker(const char* data, const char* marker) { return strncasecmp(data, marker, 18) == 0; }

// The vendor messages of the WFD handshake, carried in requests. True when the request
// was one of them.
bool WfdMessage(tav_conabs_nbr* n, const char* data, const char* sender_text) {
    auto& d = tavrinEscnData;
    const uint8_t* mac = n->p2p_neighbor;
    bool target = memcmp(mac, d.sd_config.sd_target, 6) == 0;
    if (Marker(data, "12EC2FD2FFFFFFFFE4")) {
        if (d.sd_config.policy == 3) {
            if (target) {
                PeerEvent(0xA008, n);
                d.sd_config.notified = 0;
                CONAB_LOG("################################");
                CONAB_LOG("REJECT REQUEST: overlap");
                CONAB_LOG("################################");
                return true;
            }
            memcpy(d.sd_config.sd_target, mac, 6);
            d.sd_config.policy = 1;
            d.sink_accept = 0;
        } else if (d.sd_config.policy == 1) {
            CONAB_LOG("REJECT REQUEST: wrong state");
            return true;
        }
        char digits[5] = {};
        size_t len = strnlen(data + 18, 4);
        memcpy(digits, data + 18, len);
        bool number = len == 4 && strspn(digits, "0123456789") == 4;
        if (!number || tav_conabs_gen_wfd_ssid(atoi(digits)) != 0) {
            CONAB_LOG("REJECT REQUEST: no WFD number");
            return true;
        }
        std::string cmd = std::string("TAVRIN_CONFIG snk_config ") + sender_text + "\n";
        while (!tav_conabs_cmd_ok(cmd.c_str(), 5)) {
            if (d.trigger_stop || d.trigger_term || d.safe_stop || d.hsl_stopped) return true;
            platform::SleepMillis(300);
        }
        n->status = PEER_SD_COMPLETE;
        n->tavrin_enabled = 1;
        CONAB_LOG("####### RX: WFD_REQ; tavrin_enabled");
        PeerEvent(0xA003, n);
        d.sd_config.notified = 1;
        tav_conabs_force_find();
        return true;
    }
    bool reject = Marker(data, "12EC2FD2FFFFFFFFCC");
    bool cancel = Marker(data, "12EC2FD2FFFFFFF6CC");
    bool accept = Marker(data, "12EC2FD2FFFFFFFAAC");
    if (!reject && !cancel && !accept) return false;
    if (!target) {
        CONAB_LOG(reject ? "### Cancel from WRONG PEER " : "### SRC Cancel from WRONG PEER ");
        return true;
    }
    if (accept) {
        PeerEvent(0xA006, n);
        d.sd_config.notified = 1;
    } else {
        if (reject) memset(d.sd_config.sd_target, 0, 6);
        else tav_conabs_clear_targets();
        n->status = PEER_ACTIVE;
        n->tavrin_enabled = 0;
        PeerEvent(reject ? 0xA005 : 0xA004, n);
    }
    tav_conabs_force_find();
    return true;
}

// An on-demand request from a peer that waits to become group owner: answer as sink.
void RequestStep(tav_conabs_nbr* n) {
    auto& d = tavrinEscnData;
    int policy = d.sd_config.policy;
    if (policy != 0 && policy != 2) {
        CONAB_LOG("NO-OP");
        return;
    }
    if (!(n->sd.tavrin_cap & (1u << 15))) return;
    const uint8_t* m = n->p2p_neighbor;
    if (!n->sd.auth_passwd) {
        CONAB_LOG("NOT ERROR RX ondemand req from a non-authorized device");
        return;
    }
    CONAB_LOG("Connect to %x:%x:%x:%x:%x:%x", m[0], m[1], m[2], m[3], m[4], m[5]);
    memcpy(d.sd_config.sd_target, m, 6);
    d.sd_config.sd_proceed = 0;
    d.sd_config.ispeer = 1;
    tav_conabs_remove_direct_networks();
    char cmd[80];
    snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG snk_config %02X:%02X:%02X:%02X:%02X:%02X\n", m[0], m[1], m[2], m[3], m[4],
             m[5]);
    while (!tav_conabs_cmd_ok(cmd, 5)) {
        if (d.trigger_stop || d.trigger_term || d.safe_stop || d.hsl_stopped) return;
        platform::SleepMillis(300);
    }
    platform::SleepMillis(500);
    tav_conabs_device_find(m);
    n->sd.lock = 1;
    if (!d.sd_config.notified) {
        PeerEvent(0xA00A, n);
        d.sd_config.notified = 1;
        d.sdOndemandTimer = {1, tav_conabs_now_ms(), 10000};
    }
}

void SdRequest(const Tokens& t, int event_at) {
    auto& d = tavrinEscnData;
    uint8_t mac[6];
    if (event_at + 2 >= t.count || !tav_conabs_parse_mac(t.tok[event_at + 2], mac)) return;
    const char* sender_text = t.tok[event_at + 2];
    tav_conabs_nbr* n = tav_conabs_find_nbr(mac);
    if (n == nullptr) {
        CONAB_LOG("Couldn't find the peer - Add Manual");
        if (memcmp(mac, d.myMac, 6) == 0 || (n = AddNbr(mac)) == nullptr) {
            CONAB_LOG("Couldn't find the peer - Add Manual - fail");
            return;
        }
        n->devcap = n->groupcap = 1;
        SetName(n, "resolving...");
    }
    ++n->stat_sd_success;
    const char* q = t.tok[t.count - 1];
    if (event_at + 3 >= t.count || strlen(q) < 8) {
        CONAB_LOG("Couldn't find REQ MSG ");
        return;
    }
    const char* data = q + 8;
    if (WfdMessage(n, data, sender_text)) return;
    bool parsed = false;
    if (strlen(data) < strlen(d.sd_req_str)) {
        n->tavrin_enabled = n->sd.auth_passwd = 0;
    } else {
        CONAB_LOG("Let's Parse");
        parsed = tav_conabs_parse_sd_payload(n, data, d.sd_req_str) == 1;
    }
    if (parsed) RequestStep(n);
    if (d.sd_config.policy == 2 && !d.sd_config.ispeer && tav_conabs_is_target(mac))
        CONAB_LOG("Now connecting, so don't change the state of peer");
    else
        n->status = PEER_SD_COMPLETE;
    n->last_shown_time = n->last_sd_transaction_time = tav_conabs_now_ms();
}

void SdResponse(const Tokens& t, int event_at) {
    auto& d = tavrinEscnData;
    uint8_t mac[6];
    if (event_at + 1 >= t.count || !tav_conabs_parse_mac(t.tok[event_at + 1], mac)) return;
    tav_conabs_nbr* n = tav_conabs_find_nbr(mac);
    if (n == nullptr) return;
    ++n->stat_sd_success;
    bool target = tav_conabs_is_target(mac);
    if (target) CONAB_LOG("RESP FROM SD_TARGET ");
    const char* data = event_at + 2 < t.count ? t.tok[t.count - 1] : "";
    size_t len = strlen(data);
    if (len > 8) {
        n->sd.tid_resp = static_cast<int>(HexValue(data + 6, 2));
        CONAB_LOG("Transid: %d", n->sd.tid_resp);
    }
    if (len > 9) {
        const char* body = data + 10;
        if (Marker(body, "12EC2FD2FFFFFFFAAC")) {
            CONAB_LOG("Marlin AUTH AUCCESS");
        } else if (Marker(body, "12EC2FD2FFFFFFFF4A")) {
            CONAB_LOG("Marlin AUTH FAILURE");
            tav_conabs_remove_direct_networks();
            PeerEvent(0x1005, n);
        }
        if (strlen(body) >= strlen(d.sd_resp_str)) {
            tav_conabs_parse_sd_payload(n, body, d.sd_resp_str);
        } else if (d.sd_config.policy == 2 && target) {
            CONAB_LOG("Too short Don't Parse");
            n->tavrin_enabled = n->sd.auth_passwd = 0;
        }
    } else {
        CONAB_LOG("Too short SD RESP %s", data);
    }
    // The answer to an on-demand request.
    if (d.sd_config.policy != 2) {
        CONAB_LOG("NO-OP");
    } else if (!d.sd_config.sd_proceed && target) {
        if (n->sd.auth_passwd) {
            CONAB_LOG("Received Response for On-demand Req - AUTH-successed");
            n->sd.lock = n->tavrin_enabled = n->ondemand_acked = 1;
        } else {
            CONAB_LOG("Received Response for On-demand Req - AUTH-failed");
            PeerEvent(0x100A, n);
        }
    }
    n->status = PEER_SD_COMPLETE;
    n->last_shown_time = n->last_sd_transaction_time = tav_conabs_now_ms();
}

bool ActsIn(int event) {
    int s = tavrinEscnData.status;
    switch (event) {
        case EV_GROUP_REMOVED: return s == 1 || s == 10;
        case EV_SD_REQ: return s == 0 || s == 1 || s == 3 || (s == 10 && tavrinEscnData.be_go);
        case EV_SD_RESP: return s == 0 || s == 1 || s == 3;
        case EV_DEVICE_FOUND: return s == 0 || s == 1 || s == 3 || s == 6 || s == 10 || s == 12;
        case EV_DEVICE_LOST: return s == 0 || s == 1 || s == 3 || s == 12;
        default: return true;
    }
}

}  // namespace

void tav_conabs_clear_sd(tav_conabs_nbr* n) {
    ClearSd(n);
    n->ondemand_acked = 0;
    n->sd.lock = 0;
}

bool tav_conabs_parse_mac(const char* text, uint8_t mac[6]) {
    unsigned v[6];
    int used = 0;
    if (text == nullptr || sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used) != 6 ||
        used != 17)
        return false;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
    return true;
}

int tav_conabs_set_surfix(const uint8_t* s, int len) {
    if (s == nullptr || len < 0 || len > 10) {
        CONAB_ERR("CANNOT INIT SURFIX");
        return -1;
    }
    memset(tavrinEscnData.tavrin_surfix, 0, sizeof tavrinEscnData.tavrin_surfix);
    memcpy(tavrinEscnData.tavrin_surfix, s, len);
    return 0;
}

int tav_conabs_build_sd_pkts() {
    auto& d = tavrinEscnData;
    uint8_t s[12];
    memcpy(s, d.tavrin_surfix, 12);
    AddConstant(s, kReqConst);
    memcpy(d.sd_req, s, 10);
    AddConstant(d.tavrin_surfix, kRespConst);
    memcpy(d.sd_resp, d.tavrin_surfix, 10);
    return tav_conabs_build_sd_pkts_new();
}

int tav_conabs_build_sd_pkts_new() {
    auto& d = tavrinEscnData;
    FillPayload(d.sd_req);
    FillPayload(d.sd_resp);
    ToHex(d.sd_req, 23, d.sd_req_str);
    ToHex(d.sd_resp, 23, d.sd_resp_str);
    return 0;
}

bool tav_conabs_qx_reset() {
    auto& d = tavrinEscnData;
    d.sd_config.sd_proceed = 1;
    d.sd_config.notified = d.sd_config.invoked = d.sd_config.ispeer = 0;
    tav_conabs_clear_targets();
    d.sd_config.tavrin_cap = 0x1401;
    d.sd_config.sd_proto_ver = 2;
    if (tav_conabs_build_sd_pkts_new() != 0) {
        CONAB_ERR("can't init SD");
        return false;
    }
    return true;
}

bool tav_conabs_is_target(const uint8_t mac[6]) {
    auto& c = tavrinEscnData.sd_config;
    if (memcmp(mac, c.sd_target, 6) == 0) return true;
    for (int i = 0; i < c.sd_target_len && i < 4; ++i)
        if (memcmp(mac, c.sd_target_multi[i], 6) == 0) return true;
    return false;
}

void tav_conabs_clear_targets() {
    auto& c = tavrinEscnData.sd_config;
    memset(c.sd_target, 0, 6);
    memset(c.sd_target_multi, 0, sizeof c.sd_target_multi);
    c.sd_target_len = 0;
}

int tav_conabs_gen_wfd_ssid(int r) {
    auto& d = tavrinEscnData;
    if (r < 1000 || r > 9999) return -1;
    char digits[11];
    snprintf(digits, sizeof digits, "%010d", r);
    memset(d.tavrin_surfix, 0, sizeof d.tavrin_surfix);
    memcpy(d.tavrin_surfix, digits, 10);
    uint32_t w[3];
    LoadWords(d.tavrin_surfix, w);
    snprintf(d.wifi_ssid, sizeof d.wifi_ssid, "DIRECT-%c%cWFD%04d", 'a' + static_cast<int>(w[0] % 23),
             'a' + static_cast<int>(w[1] % 23), r);
    tav_conabs_gen_passphrase();
    CONAB_LOG("reconfig ssid");
    CONAB_LOG("reconfig ssid: %s", d.wifi_ssid);
    char cmd[200];
    snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG ssid %.32s %.64s\n", d.wifi_ssid, d.wifi_passphrase);
    while (!tav_conabs_cmd_ok(cmd, 5)) {
        if (d.trigger_stop || d.trigger_term || d.safe_stop || d.hsl_stopped) return -1;
        platform::SleepMillis(1);
    }
    return 0;
}

int tav_conabs_gen_passphrase() {
    auto& d = tavrinEscnData;
    AddConstant(d.tavrin_surfix, kPassConst);
    uint8_t b[10];
    for (int i = 0; i < 10; ++i) b[i] = d.tavrin_surfix[i] ? d.tavrin_surfix[i] : 0xFE;
    ToHex(b, 10, d.wifi_passphrase);
    return 0;
}

int tav_conabs_gen_wifi_ssid() {
    auto& d = tavrinEscnData;
    uint32_t w[3];
    LoadWords(d.tavrin_surfix, w);
    snprintf(d.wifi_ssid, sizeof d.wifi_ssid, "DIRECT-%c%cTAVRIN%u", 'a' + static_cast<int>(w[0] % 23),
             'a' + static_cast<int>(w[1] % 23), w[0] % 100);
    CONAB_LOG("---> construct ssid as %s", d.wifi_ssid);
    d.myname_rnd = 1000 + rand() % 9000;
    return 0;
}

int tav_conabs_sd_query(const char* payload_hex, char* out, size_t out_size, int tid) {
    size_t digits = strlen(payload_hex);
    unsigned len = static_cast<unsigned>(digits / 2 + 2);
    unsigned swapped = (len & 0xFF) << 8 | (len >> 8 & 0xFF);
    unsigned id = tid >= 0 ? static_cast<unsigned>(tid & 0xFF) : tavrinEscnData.trans_id.load();
    int n = snprintf(out, out_size, "%04xff%02x%s", swapped, id, payload_hex);
    return n > 0 && static_cast<size_t>(n) < out_size ? 0 : -1;
}

namespace {

// Requests and cancels go out from the loop and from callers' threads (WFD requests, the
// leave message); the neighbour's handle and transaction id are kept under this lock,
// taken before the supplicant's.
std::mutex g_sd_mutex;

int SendQuery(tav_conabs_nbr* n, const char* payload, int retry) {
    std::lock_guard<std::mutex> hold(g_sd_mutex);
    auto& d = tavrinEscnData;
    uint8_t tid = ++d.trans_id;
    char query[128], cmd[200], reply[kConabsReplyMax + 1];
    if (tav_conabs_sd_query(payload, query, sizeof query, tid) != 0) return 0;
    const uint8_t* m = n->p2p_neighbor;
    snprintf(cmd, sizeof cmd, "P2P_SERV_DISC_REQ %02x:%02x:%02x:%02x:%02x:%02x %s", m[0], m[1], m[2], m[3], m[4], m[5],
             query);
    if (!tav_conabs_wpas_cmd(cmd, reply, retry)) {
        CONAB_LOG("[FAIL] FAIL to issue SERV_REQ");
        return 0;
    }
    SetStatus(3);
    // The handle is kept as the supplicant wrote it, cut to its 20 characters.
    size_t hl = strcspn(reply, " \n");
    if (hl > 20) hl = 20;
    memcpy(n->sd_handle_str, reply, hl);
    n->sd_handle_str[hl] = '\0';
    n->sd_handle = d.last_wpa_sd_handle = static_cast<int>(strtoul(n->sd_handle_str, nullptr, 16));
    n->sd.tid_req = tid;
    return 1;
}

}  // namespace

int tav_conabs_send_sd_req(tav_conabs_nbr* n) { return SendQuery(n, tavrinEscnData.sd_req_str, 3); }

void tav_conabs_cancel_sd_req(tav_conabs_nbr* n) {
    std::lock_guard<std::mutex> hold(g_sd_mutex);
    if (n->sd_handle_str[0] == '\0') {
        CONAB_LOG("SKIP Cancel %s", n->dev_name);
        return;
    }
    char cmd[64], reply[kConabsReplyMax + 1];
    snprintf(cmd, sizeof cmd, "P2P_SERV_DISC_CANCEL_REQ %s", n->sd_handle_str);
    tav_conabs_wpas_cmd(cmd, reply, 1);
    if (strncmp(reply, "FAIL", 4) == 0) CONAB_LOG("FAIL to issue SERV_REQ_CANCEL");
    n->sd_handle_str[0] = '\0';
}

void tav_conabs_cancel_all_sd_req() {
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next)
        if (n->sd_handle_str[0] && !tav_conabs_is_target(n->p2p_neighbor)) tav_conabs_cancel_sd_req(n);
}

int tav_conabs_send_sd_msg(tav_conabs_nbr* n, const char* message) {
    int ok = SendQuery(n, message, 5);
    std::lock_guard<std::mutex> hold(g_sd_mutex);
    CONAB_LOG("HANDLE: %s %x", n->sd_handle_str, n->sd_handle);
    return ok;
}

int tav_conabs_parse_sd_payload(tav_conabs_nbr* n, const char* p, const char* own) {
    auto& d = tavrinEscnData;
    size_t plen = strlen(p);
    if (plen < 30) return 0;
    bool changed = false;
    int auth = strncasecmp(p, own, 20) == 0;
    int header = static_cast<int>(HexValue(p + 20, 2));
    int ver = header & 0x0F, tagc = header >> 6;
    uint32_t cap = HexValue(p + 22, 8);
    int enabled = n->tavrin_enabled, common = n->sd.common_svc;
    changed |= auth != n->sd.auth_passwd || cap != n->sd.tavrin_cap;
    if (ver < 2) {
        CONAB_LOG("Ver1 peer detected compatability mode");
        if (strncasecmp(p, own, strlen(own)) == 0) {
            changed |= enabled == 0;
            enabled = common = auth = 1;
        }
    }
    bool match = false;
    uint16_t tags[3] = {};
    for (int i = 0; i < tagc && 30 + 4 * (i + 1) <= static_cast<int>(plen); ++i) {
        // Tags travel low byte first; read back as the number they stand for.
        uint32_t v = HexValue(p + 30 + 4 * i, 4);
        uint16_t tag = static_cast<uint16_t>((v & 0xFF) << 8 | v >> 8);
        if (i < 3) {
            tags[i] = tag;
            changed |= n->sd.tag[i] != tag;
        }
        for (int k = 0; k < d.tavrin_apptag_cnt; ++k) match |= d.tag[k] == tag;
    }
    if (tagc > 0 || ver >= 2) {
        changed |= static_cast<int>(match) != common;
        common = match;
    }
    int new_enabled = common && auth;
    changed |= new_enabled != enabled;
    if (!n->sd.lock) {
        n->sd.auth_passwd = auth;
        n->sd.ver = ver;
        n->sd.tavrin_cap = cap;
        n->sd.apptag_cnt = tagc;
        memcpy(n->sd.tag, tags, sizeof tags);
        n->sd.common_svc = common;
        n->tavrin_enabled = new_enabled;
    }
    if (cap & (1u << 20)) {
        CONAB_LOG("A STA LEAVE:");
        ClearSd(n);
        tav_conabs_nbr_event(n);
    } else if (changed) {
        CONAB_LOG("Neighbor TAV SD Status Changed");
        tav_conabs_nbr_event(n);
    }
    return 1;
}

tav_conabs_nbr* tav_conabs_find_nbr(const uint8_t mac[6]) {
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next) {
        int c = CompareMac(n->p2p_neighbor, mac);
        if (c == 0) return n;
        if (c < 0) break;
    }
    return nullptr;
}

void tav_conabs_nbr_event(tav_conabs_nbr* n) {
    bool valid = ValidVsCap(n);
    bool wfd = n->wfd_port && n->wfd_max_thpt && n->wfd_info;
    tav_hsl_event ev = BaseEvent(0);
    ev.flag = n->isgo;
    memcpy(ev.peer, n->p2p_neighbor, 6);
    memcpy(ev.dev_name, n->dev_name, strnlen(n->dev_name, sizeof ev.dev_name));
    ev.wfd_port = n->wfd_port;
    ev.wfd_max_thpt = static_cast<uint16_t>(n->wfd_max_thpt);
    ev.wfd_info = n->wfd_info & 0x10;
    ev.peer_kind = ((n->devcap == '#' || n->devcap == '!') && n->groupcap == 0x0A && n->wfd_port) ? 9 : 3;
    ev.sharing_peer = valid ? 1 : n->sd.common_svc;
    ev.auth_matched = valid ? 1 : n->sd.auth_passwd;
    ev.code = ev.sharing_peer == 1 ? (wfd ? 0x2007 : 0x2002) : (wfd ? 0x200A : 0x2001);
    CONAB_LOG("Discover %s %x %x", n->dev_name, n->devcap, n->groupcap);
    tav_conabs_notify(&ev);
}

void tav_conabs_expire_nbrs() {
    auto& d = tavrinEscnData;
    uint32_t now = tav_conabs_now_ms();
    for (tav_conabs_nbr** at = &d.nbrs; *at;) {
        tav_conabs_nbr* n = *at;
        if (now - n->last_shown_time > kExpiryMs) {
            *at = n->next;
            --d.p2p_neighbor_cnt;
            CONAB_LOG("[#NBR] PLUMB %d", d.p2p_neighbor_cnt);
            PeerEvent(0x2004, n);
            free(n);
        } else {
            at = &n->next;
        }
    }
}

void tav_conabs_reset_nbrs() {
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next) {
        n->status = PEER_LOST;
        ClearSd(n);
        n->sd.lock = 0;
        n->sd_handle_str[0] = '\0';
    }
}

void tav_conabs_free_nbrs() {
    auto& d = tavrinEscnData;
    while (d.nbrs) {
        tav_conabs_nbr* n = d.nbrs;
        d.nbrs = n->next;
        free(n);
    }
    d.p2p_neighbor_cnt = 0;
}

int tav_conabs_classify_event(const char* line, int* prefixed) {
    size_t len = strlen(line);
    for (int shift = 0; shift <= 3; shift += 3) {
        if (len < static_cast<size_t>(shift)) break;
        for (int i = 1; i < kUnknownEvent; ++i) {
            if (strncmp(line + shift, kEvents[i], strlen(kEvents[i])) == 0) {
                if (prefixed) *prefixed = shift != 0;
                return i;
            }
        }
    }
    return kUnknownEvent;
}

int tav_conabs_tokenize(char* line, char** tokens, int max) {
    int n = 0;
    for (char* p = strtok(line, " =>\n"); p && n < max; p = strtok(nullptr, " =>\n")) tokens[n++] = p;
    return n;
}

void tav_conabs_handle_event(const char* line, size_t len) {
    if (len == 0 || len > static_cast<size_t>(kConabsMaxDatagram)) return;
    std::string original(line, strnlen(line, len));
    std::string work = original;
    int prefixed = 0;
    int event = tav_conabs_classify_event(original.c_str(), &prefixed);
    Tokens t;
    t.count = tav_conabs_tokenize(work.data(), t.tok, kConabsMaxTokens);
    if (t.count == 0) {
        CONAB_LOG("ERROR Token is null");
        return;
    }
    if (event == kUnknownEvent) return;
    int at = prefixed ? 1 : 0;
    const char* text = kEvents[event];
    if (at >= t.count || strncmp(text, t.tok[at], strlen(t.tok[at])) != 0) {
        CONAB_LOG("[FSM] Illegal operation :");
        return;
    }
    // A quoted name with blanks is one value: from the first quote to " config_methods=".
    std::string merged;
    for (int i = at + 1; i < t.count; ++i) {
        if (t.tok[i][0] != '\'') continue;
        size_t q = original.find('\'');
        size_t end = original.find(" config_methods=", q);
        if (end == std::string::npos) break;
        merged = original.substr(q + 1, end - q - 1);
        if (!merged.empty() && merged.back() == '\'') merged.pop_back();
        t.tok[i] = merged.data();
        CONAB_LOG("MERGED AS %s", merged.c_str());
        break;
    }
    if (!ActsIn(event)) return;
    CONAB_LOG("[EVT HANDLE] %s", text);
    auto& d = tavrinEscnData;
    char reply[kConabsReplyMax + 1];
    switch (event) {
        case EV_ASSOC_REJECT:
            tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
            d.joinTimer.set = 0;
            break;
        case EV_GROUP_STARTED: GroupStarted(t, at); break;
        case EV_GROUP_REMOVED: GroupRemoved(t); break;
        case EV_SD_REQ: SdRequest(t, at); break;
        case EV_SD_RESP: SdResponse(t, at); break;
        case EV_STATE_CHANGE: {
            static const char* const kNames[] = {
                "TAV-WPA-DISCONNECTED", "TAV-WPA-INTERFACE-DISABLED", "TAV-WPA-INACTIVE", "TAV-WPA-SCANNING",
                "TAV-WPA-AUTHENTICATING", "TAV-WPA-ASSOCIATING", "TAV-WPA-ASSOCIATED", "TAV-WPA-4WAY-HANDSHAKE ",
                "TAV-WPA-GROUP-HANDSHAKE ", "TAV-WPA-COMPLETED", "TAV-WPA-MAX-STATUS"};
            auto name = [](int v) { return v >= 0 && v <= 10 ? kNames[v] : kNames[10]; };
            const char* st = t.Value("state");
            if (st == nullptr) {
                CONAB_LOG("[WARN] could not track wpas status");
                break;
            }
            d.last_wpas_status = d.current_wpas_status;
            d.current_wpas_status = atoi(st);
            if (d.current_wpas_status != d.last_wpas_status)
                CONAB_LOG("WPAS STATE CHANGES FROM %s => %s", name(d.last_wpas_status), name(d.current_wpas_status));
            break;
        }
        case EV_TERMINATING: tav_conabs_handle_nodevice(); break;
        case EV_DEVICE_FOUND: DeviceFound(t); break;
        case EV_DEVICE_LOST: DeviceLost(t); break;
        case EV_GO_NEG_REQUEST:
            d.joinTimer = {1, tav_conabs_now_ms(), 28000};
            SetStatus(9);
            break;
        case EV_INVITATION_RESULT: {
            const char* st = t.Value("status");
            if (d.status == 6 && st && atoi(st) == 0) {
                d.joinTimer = {1, tav_conabs_now_ms(), 28000};
                d.invTimer.set = 0;
                SetStatus(9);
            } else {
                if (d.status == 6 && st) CONAB_LOG("Connection Fail result:%d", atoi(st));
                CONAB_LOG("[INVITE FAIL] GO RETRY");
                SetStatus(1);
                if (d.sd_config.policy == 1) {
                    CONAB_LOG("[INVITE FAIL] RESET TARGET");
                    tav_conabs_clear_targets();
                    d.sink_accept = 0;
                }
            }
            break;
        }
        case EV_STA_DISCONNECTED:
            if (d.sd_config.policy == 1 || d.sd_config.policy == 3) {
                CONAB_LOG("Remove Group for WFD");
                THLRemoveGroup();
                break;
            }
            CONAB_LOG("STA disconnected");
            [[fallthrough]];
        case EV_STA_CONNECTED: {
            const char* a = t.Value("dev_addr");
            if (a == nullptr) a = event == EV_STA_CONNECTED ? t.Value("p2p_dev_addr") : (at + 1 < t.count ? t.tok[at + 1] : nullptr);
            uint8_t mac[6];
            if (!a || !tav_conabs_parse_mac(a, mac)) {
                CONAB_LOG("Error: Can't find an address of the connected dev");
                break;
            }
            for (tav_conabs_nbr* n = d.nbrs; n; n = n->next) {
                bool same = event == EV_STA_CONNECTED
                                ? memcmp(n->p2p_neighbor, mac, 4) == 0 && n->p2p_neighbor[5] == mac[5]
                                : memcmp(n->p2p_neighbor, mac, 6) == 0;
                if (same) n->connected = event == EV_STA_CONNECTED;
            }
            if (d.sd_config.policy == 2) {
                tav_hsl_event ev = BaseEvent(event == EV_STA_CONNECTED ? 0x1004 : 0x1009);
                if (event == EV_STA_CONNECTED) ev.flag = d.be_go;
                memcpy(ev.peer, mac, 6);
                tav_conabs_notify(&ev);
            } else if (d.sd_config.policy == 3 && event == EV_STA_CONNECTED) {
                CONAB_LOG("Del WATIMER -- policy %d", d.sd_config.policy.load());
                d.waitAssocTimer.set = 0;
                if (!d.sd_config.notified) {
                    tav_hsl_event ev = BaseEvent(0xA006);
                    memcpy(ev.peer, mac, 6);
                    tav_conabs_notify(&ev);
                    d.sd_config.notified = 1;
                }
            }
            break;
        }
        default: break;
    }
}
