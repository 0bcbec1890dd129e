// The work of every pass of the event loop: service discovery with the neighbours, the
// layer's timers, the periodic search and a connection attempt by policy, with the
// on-demand (QX) flow that decides when this phone forms the group.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

namespace {

constexpr uint32_t kSdRetryMs = 7500;
constexpr uint32_t kSdFastRetryMs = 3750;
constexpr uint32_t kSdRefreshMs = 10500;
constexpr uint32_t kJoinMs = 28000;
constexpr uint32_t kInviteMs = 4000;
constexpr uint32_t kWaitAssocMs = 20000;
constexpr uint32_t kAnswerRetryMs = 10000;
constexpr int kAnswerRetries = 3;

#define MAC6(m) (m)[0], (m)[1], (m)[2], (m)[3], (m)[4], (m)[5]

uint32_t Now() { return tav_conabs_now_ms(); }

bool Expired(const tav_timer& t) { return t.set && Now() - t.inittime >= t.timeout; }

void Arm(tav_timer& t, uint32_t ms) { t = {1, Now(), ms}; }

// Inviting, forming or in a group: no search, discovery or connection attempt.
bool Busy(int s) { return s == 6 || s == 8 || s == 9 || s == 10; }

void Report(uint32_t code, const uint8_t mac[6]) {
    tav_hsl_event ev = tav_conabs_state_event(code);
    ev.flag = 1;
    memcpy(ev.peer, mac, 6);
    tav_conabs_notify(&ev);
}

bool OnDemandRequester() {
    auto& c = tavrinEscnData.sd_config;
    return c.policy == 2 && (c.tavrin_cap & 0x8000) && !c.ispeer;
}

bool ValidVsCap(const tav_conabs_nbr* n) { return n->vs_capab != 0 && (n->vs_capab >> 63) == 0; }

// Whether the neighbour is asked at all in this policy; some are set aside as SD_SKIP.
bool Eligible(tav_conabs_nbr* n) {
    auto& d = tavrinEscnData;
    int policy = d.sd_config.policy;
    if (policy == 1)
        return tav_conabs_is_target(n->p2p_neighbor) && n->wfd_info != 0 && n->status != PEER_SD_COMPLETE &&
               !n->tavrin_enabled;
    if (policy == 2 && !d.sd_config.sd_proceed) return !d.sd_config.ispeer && tav_conabs_is_target(n->p2p_neighbor);
    if (policy == 0 || policy == 2) {
        if (policy == 2 && ValidVsCap(n)) {
            CONAB_LOG("SKIP to probing the peer already discovered");
            n->status = PEER_SD_SKIP;
            return false;
        }
        if (memcmp(n->p2p_neighbor, d.myMac, 6) > 0 || n->isgo) return true;
        n->status = PEER_SD_SKIP;
        return false;
    }
    CONAB_LOG("ERROR Can't be happen yet: unknown policy");
    return false;
}

// The next neighbour due for a request, scanning from the head each time.
tav_conabs_nbr* NextForSd(uint32_t interval) {
    uint32_t now = Now();
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next) {
        if (n->status == PEER_LOST || !Eligible(n)) continue;
        switch (n->status) {
            case PEER_ACTIVE:
                n->status = PEER_SD_PENDING;
                return n;
            case PEER_SD_PENDING:
                if (now - n->last_sd_transaction_time < interval) break;
                ++n->stat_sd_failure;
                CONAB_LOG("PENDING still means failure %u cnt: %d", now - n->last_sd_transaction_time,
                          n->stat_sd_failure);
                return n;
            case PEER_SD_COMPLETE:
                if (now - n->last_sd_transaction_time < kSdRefreshMs) break;
                n->status = PEER_SD_PENDING;
                return n;
            case PEER_SD_SKIP:
                if (!n->isgo) break;
                n->status = PEER_SD_PENDING;
                return n;
            default:
                break;
        }
    }
    return nullptr;
}

void ScheduleSd() {
    auto& d = tavrinEscnData;
    int policy = d.sd_config.policy;
    if (policy == 3 || policy == 4 || Busy(d.status) || d.status == 8) return;
    uint32_t interval = kSdRetryMs;
    if (OnDemandRequester()) {
        interval = kSdFastRetryMs;
        CONAB_LOG("Increase SD Rate two times");
    }
    while (tav_conabs_nbr* n = NextForSd(interval)) {
        if (policy == 2 && !d.sd_config.sd_proceed) {
            CONAB_LOG("QX REQ to %x:%x:%x:%x:%x:%x status: %s", MAC6(n->p2p_neighbor), "SD_PENDING");
            tav_conabs_cancel_all_sd_req();
        }
        n->last_sd_transaction_time = Now();
        if (n->status == PEER_SD_PENDING) tav_conabs_cancel_sd_req(n);
        if (!tav_conabs_send_sd_req(n)) CONAB_LOG("Failed to issue REQ");
        if (!OnDemandRequester()) continue;
        if (!tav_conabs_is_target(n->p2p_neighbor)) {
            CONAB_LOG("something wrong in here");
            continue;
        }
        tav_hsl_event ev = tav_conabs_state_event(0xA00B);
        memcpy(ev.peer, n->p2p_neighbor, 6);
        tav_conabs_notify(&ev);
        d.sd_config.notified = 1;
        CONAB_LOG("ONDEMAND REQ TO Target %x:%x:%x:%x:%x:%x tid: %d", MAC6(n->p2p_neighbor), n->sd.tid_req);
        if (n->sd.tid_req_ondemand == 0) {
            n->sd.tid_req_ondemand = n->sd.tid_req;
            CONAB_LOG("ONDEMAND REQ TID=%d", n->sd.tid_req_ondemand);
        }
    }
}

void CheckTimers() {
    auto& d = tavrinEscnData;
    char reply[kConabsReplyMax + 1];
    int policy = d.sd_config.policy;
    if (d.status == 9 && Expired(d.joinTimer)) {
        d.joinTimer.set = 0;
        if (policy == 2) {
            CONAB_LOG("Fail to Connect Retry -- jointing");
            d.sd_config.notified = 0;
        }
        tav_conabs_remove_direct_networks();
        THLRemoveGroup();
        tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
        d.connection_trial_cnt = 0;
        d.status = 1;
        if (policy == 1) {
            tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
            tav_conabs_remove_direct_networks();
            tav_conabs_reset_nbrs();
            tav_hsl_event ev = tav_conabs_state_event(0xA007);
            tav_conabs_notify(&ev);
            tav_conabs_clear_targets();
            d.sink_accept = 0;
        }
    }
    if (d.status == 10 && Expired(d.waitAssocTimer)) {
        if (policy == 3) {
            d.waitAssocTimer.set = 0;
            CONAB_LOG("Expire WATIMER");
            THLDisconnect();
            tav_conabs_remove_direct_networks();
            tav_conabs_reset_nbrs();
            tav_hsl_event ev = tav_conabs_state_event(0x1002);
            ev.flag = 1;
            tav_conabs_notify(&ev);
            d.status = 0;
        } else if (policy == 2) {
            d.waitAssocTimer.set = 0;
            CONAB_LOG("ToDo: Does every responded target connect? target_cnt: %d", d.sd_config.sd_target_len);
            int connected = 0;
            for (int i = 0; i < d.sd_config.sd_target_len; ++i) {
                const uint8_t* t = d.sd_config.sd_target_multi[i];
                tav_conabs_nbr* station = nullptr;
                for (tav_conabs_nbr* n = d.nbrs; n && !station; n = n->next)
                    if (memcmp(n->p2p_neighbor, t, 4) == 0 && n->p2p_neighbor[5] == t[5] && n->connected) station = n;
                if (station != nullptr) {
                    CONAB_LOG("Device %x:%x:%x:%x:%x:%x Connected", MAC6(t));
                    ++connected;
                } else if (tav_conabs_find_nbr(t) != nullptr) {
                    CONAB_LOG("Device %x:%x:%x:%x:%x:%x Not Connected", MAC6(t));
                    Report(0x1006, t);
                } else {
                    CONAB_LOG("Device %x:%x:%x:%x:%x:%x not found", MAC6(t));
                    Report(0x1007, t);
                }
            }
            if (connected == 0) tav_conabs_qx_reset();
        }
    }
    if (d.status == 6 && Expired(d.invTimer)) {
        d.invTimer.set = 0;
        CONAB_LOG("NO RESP RECEIVED CANCEL THE INV");
        if (policy == 2) {
            CONAB_LOG("1.Fail to Connect Retry[%d] -- connecting", d.connection_trial_cnt);
            d.sd_config.notified = 0;
        } else {
            CONAB_LOG("2.Fail to Connect Retry[%d] -- connecting", d.connection_trial_cnt);
        }
        d.status = 1;
    }
}

void PeriodicSearch() {
    auto& d = tavrinEscnData;
    if (Busy(d.status) || d.status == 8) return;
    if (d.scan_drop) {
        CONAB_LOG("Drop P2P Scan");
        return;
    }
    if (d.scanTimer.set && !Expired(d.scanTimer)) return;
    char reply[kConabsReplyMax + 1];
    for (int i = 0; i < 7; ++i) {
        int ok = tav_conabs_wpas_cmd("P2P_FIND 60 type=social", reply, 1) && strncmp(reply, "OK", 2) == 0;
        CONAB_LOG("@P2P_FIND - RES: %s %d", reply, ok);
        if (ok) {
            CONAB_LOG("Success: trigger P2P discovery");
            tav_conabs_arm_search();
            return;
        }
        if (d.trigger_stop || d.safe_stop) return;
        platform::SleepMillis(100);
    }
    Arm(d.scanTimer, 1000);
}

// Retries of the answering side run out: the target is reported and the layer waits again.
void GiveUpAnswering(const uint8_t* target, bool known) {
    auto& d = tavrinEscnData;
    Report(known ? 0x1006 : 0x1007, target);
    d.sd_config.sd_proceed = 1;
    d.sd_config.notified = d.sd_config.invoked = d.sd_config.ispeer = 0;
    char reply[kConabsReplyMax + 1];
    tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
    tav_conabs_remove_direct_networks();
    tav_conabs_reset_nbrs();
    d.sdOndemandTimer.set = 0;
    d.ondemand_retry = 0;
}

tav_conabs_nbr* AnsweringCandidate(bool partial) {
    auto& d = tavrinEscnData;
    uint8_t* target = d.sd_config.sd_target;
    CONAB_LOG("CHECK SD Target %x:%x:%x:%x:%x:%x", MAC6(target));
    tav_conabs_nbr* n = tav_conabs_find_nbr(target);
    if (Expired(d.sdOndemandTimer)) {
        CONAB_LOG("TIMEOUT To Connect %x:%x:%x:%x:%x:%x cnt: %d", MAC6(target), d.ondemand_retry);
        if (n != nullptr && d.ondemand_retry < kAnswerRetries) {
            ++d.ondemand_retry;
            tav_conabs_force_find();
            Arm(d.sdOndemandTimer, kAnswerRetryMs);
        } else {
            GiveUpAnswering(target, n != nullptr);
            return nullptr;
        }
    }
    if (n != nullptr) return n->isgo ? n : nullptr;
    CONAB_LOG("Can't find %x:%x:%x:%x:%x:%x sim: %d", MAC6(target), partial ? 1 : 0);
    if (!partial) return nullptr;
    for (tav_conabs_nbr* m = d.nbrs; m; m = m->next) {
        if (!m->isgo || memcmp(m->p2p_neighbor + 1, target + 1, 3) != 0) continue;
        CONAB_LOG("NOT AN ERROR: SIMILARITY FOUND");
        CONAB_LOG("FOUND MATCHING PAPRTIAL  %x:%x:%x:%x:%x:%x ~~ %x:%x:%x:%x:%x:%x", MAC6(target), MAC6(m->p2p_neighbor));
        memcpy(target, m->p2p_neighbor, 6);
        return m;
    }
    return nullptr;
}

// The requesting side: forms the group once its targets answered, or gives up.
void OnDemandEvaluation() {
    auto& d = tavrinEscnData;
    auto& c = d.sd_config;
    if (c.sd_target_len <= 0 || c.invoked) return;
    bool all_valid = true;
    int valid = 0;
    for (int i = 0; i < c.sd_target_len; ++i) {
        const uint8_t* t = c.sd_target_multi[i];
        tav_conabs_nbr* n = tav_conabs_find_nbr(t);
        if (n == nullptr) {
            CONAB_LOG("Couldn't find dev %x:%x:%x:%x:%x:%x Discard", MAC6(t));
            all_valid = false;
            continue;
        }
        if (n->ondemand_acked && n->sd.tid_resp >= n->sd.tid_req_ondemand) {
            CONAB_LOG("Found Valid Peer %x:%x:%x:%x:%x:%x", MAC6(t));
            ++valid;
        } else {
            all_valid = false;
            if (n->stat_sd_success > 0)
                CONAB_LOG("We are connecting to Non-Tavrin Device or Fileshare Device with wrong connection password "
                          "tidout: %d tidin: %d",
                          n->sd.tid_req_ondemand, n->sd.tid_resp);
        }
    }
    if (all_valid) {
        int remain = d.sdOndemandTimer.set
                         ? int(d.sdOndemandTimer.timeout) - int(Now() - d.sdOndemandTimer.inittime)
                         : 0;
        CONAB_LOG("Timer Remained - allv %d", remain);
        if (remain <= 0) CONAB_LOG("ToDo remain time is less than zero");
        d.sdOndemandTimer.set = 0;
        tav_conabs_src_invoke();
        Arm(d.waitAssocTimer, remain >= int(kWaitAssocMs) ? uint32_t(remain) : kWaitAssocMs);
        return;
    }
    if (!Expired(d.sdOndemandTimer)) return;
    d.sdOndemandTimer.set = 0;
    for (int i = 0; i < c.sd_target_len; ++i) {
        const uint8_t* t = c.sd_target_multi[i];
        tav_conabs_nbr* n = tav_conabs_find_nbr(t);
        if (n == nullptr) Report(0x1007, t);
        else if (!n->tavrin_enabled) Report(0x1006, t);
    }
    if (valid > 0) {
        tav_conabs_src_invoke();
        Arm(d.waitAssocTimer, kWaitAssocMs);
        return;
    }
    CONAB_LOG("CB_TAVRIN_HSL_EVENT_MULTIFORM_FAILURE");
    Report(0x1008, c.sd_target_multi[0]);
    tav_conabs_qx_reset();
}

tav_conabs_nbr* Candidate() {
    auto& d = tavrinEscnData;
    switch (d.sd_config.policy) {
        case 0: {
            for (tav_conabs_nbr* n = d.nbrs; n; n = n->next)
                if (n->tavrin_enabled && n->isgo) return n;
            for (tav_conabs_nbr* n = d.nbrs; n; n = n->next) {
                if (n->tavrin_enabled && memcmp(n->p2p_neighbor, d.myMac, 6) > 0 && n->status == PEER_SD_COMPLETE &&
                    n->sd.ver <= 1) {
                    CONAB_LOG("[INFO] we are connecting to %x:%x:%x:%x:%x:%x", MAC6(n->p2p_neighbor));
                    return n;
                }
            }
            return nullptr;
        }
        case 1: {
            const uint8_t* t = d.sd_config.sd_target;
            if (!d.sink_accept) {
                CONAB_LOG("[wfd skip condition] - sink_accept zero");
                return nullptr;
            }
            tav_conabs_nbr* n = tav_conabs_find_nbr(t);
            if (n == nullptr) {
                CONAB_LOG("[wfd skip condition] - Can't find %x:%x:%x:%x:%x:%x", MAC6(t));
                return nullptr;
            }
            if (!n->tavrin_enabled) {
                CONAB_LOG("[wfd skip condition] - tavrin_diabled");
                return nullptr;
            }
            return n;
        }
        case 4:
            return d.sd_config.ispeer ? AnsweringCandidate(true) : nullptr;
        case 2:
            if (d.sd_config.ispeer) return AnsweringCandidate(false);
            OnDemandEvaluation();
            return nullptr;
        default:
            return nullptr;
    }
}

void ConnectionAttempt() {
    auto& d = tavrinEscnData;
    if (Busy(d.status)) return;
    tav_conabs_nbr* n = Candidate();
    if (Busy(d.status)) return;  // the on-demand evaluation formed the group
    char cmd[200], reply[kConabsReplyMax + 1];
    const auto& type = d.connection_type;
    if (type.method == 1 && type.interactive_triggered) {
        snprintf(cmd, sizeof cmd, "P2P_CONNECT %02x:%02x:%02x:%02x:%02x:%02x pbc\n", MAC6(type.hexmac));
        if (tav_conabs_cmd_ok(cmd, 3)) {
            Arm(d.joinTimer, kJoinMs);
            d.status = 9;
        } else {
            d.status = 1;
        }
        return;
    }
    if (type.method != 0 || n == nullptr) return;
    snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG connect %.32s %02X:%02X:%02X:%02X:%02X:%02X\n", d.wifi_ssid,
             MAC6(n->p2p_neighbor));
    CONAB_LOG("[TRY CONNECT] info[%s:%d", __FILE__, __LINE__);
    if (!tav_conabs_wpas_cmd(cmd, reply, 6) || strncmp(reply, "OK", 2) != 0)
        tav_conabs_wpas_cmd("TAVRIN_CONFIG disable_prov \n", reply, 6);
    Arm(d.invTimer, kInviteMs);
    d.status = 6;
}

}  // namespace

void tav_conabs_arm_search() {
    uint32_t wait = uint32_t(rand() % 20000);
    Arm(tavrinEscnData.scanTimer, wait < 15000 ? 15000 : wait);
}

void tav_conabs_schedule_pass() {
    auto& d = tavrinEscnData;
    if (d.trigger_stop || d.trigger_term || d.safe_stop) return;
    ScheduleSd();
    CheckTimers();
    PeriodicSearch();
    ConnectionAttempt();
}
