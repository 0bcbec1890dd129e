// The signalling between two phones and the one state machine that runs both roles of an
// exchange: requests, IDLS requests, responses and acks, the timer thread, and the choice
// of channel proposed for an exchange.
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>

#include "platform/clock.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_conabs_drv_ctrl.h"
#include "tav_peer_tables.h"

std::recursive_mutex g_fsm_mutex;
tav_xfer_state g_xfer;
std::mutex g_file_mutex;

namespace {

using FsmHold = std::lock_guard<std::recursive_mutex>;

// The timer: one armed deadline, woken by every change.
std::mutex g_timer_mutex;
std::condition_variable g_timer_cv;
bool g_timer_on = false;
std::chrono::steady_clock::time_point g_timer_deadline;
uint64_t g_timer_gen = 0;
std::atomic<bool> g_in_handle_fsm{false};

const uint8_t kAckMagic[7] = {4, 210, 123, 0, 0, 4, 210};

void Put32(uint8_t* p, uint32_t v) { tav_util_put_be32(p, v); }
uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }
uint16_t Tag(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

int Debug() { return mc.cfg.debug; }

// Peers are addressed by the address they spoke from, so there is no name to resolve.
void SendTo(const uint8_t* packet, int length, uint32_t ip, const char* what) {
    if (ip == 0) {
        TAV_WARN("hostname is not found %s", what);
        return;
    }
    if (tav_util_send_udp_pkt(packet, length, ip, IDLS_PORT) != 0) fprintf(stderr, "%s", what);
}

void SwitchChannel(int channel) {
    if (channel != TAV_NO_CHANNEL) tav_conabs_freq_ch_to(channel);
}

void ReturnHome() {
    if (g_xfer.cur_channel != TAV_NO_CHANNEL) {
        g_xfer.cur_channel = g_xfer.home_channel;
        SwitchChannel(g_xfer.home_channel);
    }
}

tav_meta* FindBlockHolder(uint16_t tag, uint32_t segment, int block, bool receiving) {
    for (tav_meta* m = meta_list; m != nullptr; m = m->next) {
        if (m->deleted || m->app_tag != tag || segment < m->cid_start || segment > m->cid_end) continue;
        if (block >= tav_api_sa_meta_manager_blocks_in_segment(m, segment - m->cid_start)) continue;
        if ((m->mode == TAV_META_RX) == receiving) return m;
    }
    return nullptr;
}

void Grant(uint32_t ip, uint16_t tag) {
    auto& g = g_xfer.granted;
    int n = int(sizeof g / sizeof g[0]);
    int at = n - 1;
    for (int i = 0; i < n; ++i)
        if (g[i].ip == ip && g[i].tag == tag) at = i;
    for (int i = at; i > 0; --i) g[i] = g[i - 1];
    g[0] = {ip, tag};
}

void CountAckTimeout() {
    ++g_xfer.ack_timeouts;
    if (g_xfer.cur_channel < 14) ++g_xfer.ch_ack_timeouts[g_xfer.cur_channel];
}

}  // namespace

/* ---- record, clock, status ---- */

double tav_client_now() { return double(platform::NowMillis()) / 1000.0; }

double tav_client_get_timediff(double a, double b) { return a - b; }

void tav_client_xfer_reset() {
    FsmHold hold(g_fsm_mutex);
    g_xfer = tav_xfer_state{};
    g_xfer.cur_channel = g_xfer.home_channel = TAV_NO_CHANNEL;
    g_xfer.last_block = -1;
    std::lock_guard<std::mutex> t(g_timer_mutex);
    g_timer_on = false;
    ++g_timer_gen;
}

void tav_client_set_fsm_status(const char* name, int status) {
    FsmHold hold(g_fsm_mutex);
    if (mc.fsm_status.load() == TAVRIN_NOT_ASSOC && tavrin_rx_bye_from_go.load()) return;
    if (Debug() & 0x10) tav_log("[%s] fsm %d -> %d\n", name, mc.fsm_status.load(), status);
    mc.fsm_status = status;
    if (status == TAVRIN_INIT) g_xfer.pmc_joined = 0;
}

void tav_client_set_sending_bw(double bits_per_second) {
    if (bits_per_second <= 0) return;
    FsmHold hold(g_fsm_mutex);
    mc.cfg.idls_sending_bw = bits_per_second;
    mc.unit_interval = 11328.0 / bits_per_second;
}

/* ---- timer ---- */

void tav_client_timer_on(const char* name, long sec, long usec) {
    (void)name;
    {
        std::lock_guard<std::mutex> hold(g_timer_mutex);
        g_timer_on = true;
        g_timer_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(sec) +
                           std::chrono::microseconds(usec);
        ++g_timer_gen;
    }
    g_timer_cv.notify_all();
}

void tav_client_timer_off() {
    {
        std::lock_guard<std::mutex> hold(g_timer_mutex);
        g_timer_on = false;
        ++g_timer_gen;
    }
    g_timer_cv.notify_all();
}

int tav_client_is_timer_on() {
    std::lock_guard<std::mutex> hold(g_timer_mutex);
    return g_timer_on ? 1 : 0;
}

void tav_client_normal_tavrin_request() {
    {
        FsmHold hold(g_fsm_mutex);
        g_xfer.unit_mark = 0;
    }
    tav_client_timer_on(__func__, 0, 100000);
}

void tav_client_immediate_tavrin_request() {
    {
        FsmHold hold(g_fsm_mutex);
        g_xfer.unit_mark = 0;
    }
    tav_client_timer_on(__func__, 0, 1000);
}

void tav_client_request_thread_dist() {
    tav_client_set_fsm_status(__func__, TAVRIN_INIT);
    tav_client_immediate_tavrin_request();
}

void* tav_client_handle_fsm_tr(void*) {
    std::unique_lock<std::mutex> hold(g_timer_mutex);
    while (!mc.stop_flag.load()) {
        uint64_t gen = g_timer_gen;
        bool expired;
        if (g_timer_on) {
            expired = !g_timer_cv.wait_until(hold, g_timer_deadline, [&] {
                return gen != g_timer_gen || mc.stop_flag.load();
            });
        } else {
            // The stop flag is polled too: shutdown does not wake this wait itself.
            g_timer_cv.wait_for(hold, std::chrono::milliseconds(200),
                                [&] { return gen != g_timer_gen || mc.stop_flag.load(); });
            expired = false;
        }
        if (!expired || mc.stop_flag.load()) continue;
        hold.unlock();
        tav_client_handle_fsm();
        hold.lock();
    }
    return nullptr;
}

void tav_client_handle_fsm() {
    if (g_in_handle_fsm.exchange(true)) return;
    bool send_request = false;
    bool end_exchange = false;
    {
        std::lock_guard<std::recursive_mutex> apps(g_app_list_mutex);
        FsmHold hold(g_fsm_mutex);
        double now = tav_client_now();
        g_xfer.last_timer_event = now;
        tav_client_timer_off();
        switch (mc.fsm_status.load()) {
            case TAVRIN_INIT: {
                double since_req = tav_client_get_timediff(now, g_xfer.last_req_sent);
                double since_unit = tav_client_get_timediff(now, g_xfer.unit_mark);
                if (since_req > mc.cfg.req_intval && since_unit > mc.cfg.req_intval) {
                    if (++g_xfer.req_since_data > 30) {
                        g_xfer.req_since_data = 0;
                        g_xfer.cur_channel = TAV_NO_CHANNEL;
                        SwitchChannel(TAV_NO_CHANNEL);
                        fprintf(stderr, "RETURN to CHANNEL HOME MAYBE LOGIC BROKEN\n");
                    }
                    send_request = true;
                } else {
                    tav_client_timer_on(__func__, 0, long(mc.cfg.req_intval * 1e6));
                }
                break;
            }
            case TAVRIN_WAIT_IDLS_ACK:
                CountAckTimeout();
                tav_client_set_fsm_status(__func__, TAVRIN_INIT);
                tav_client_normal_tavrin_request();
                break;
            case TAVRIN_WAIT_P2P_DATA:
                ++g_xfer.no_data;
                if (g_xfer.cur_channel < 14) ++g_xfer.ch_no_data[g_xfer.cur_channel];
                if (Debug() & 1) tav_log("max_idls_duration EXPIRE : NON of P2P pkts received\n");
                tav_client_set_fsm_status(__func__, TAVRIN_INIT);
                ReturnHome();
                tav_client_normal_tavrin_request();
                break;
            case TAVRIN_P2P_RECV:
                if (Debug() & 1) tav_log("max_idls_duration EXPIRE : MAYBE some of P2P pkts will be lost\n");
                tav_client_set_fsm_status(__func__, TAVRIN_INIT);
                ReturnHome();
                tav_client_normal_tavrin_request();
                break;
            case TAVRIN_P2P_SEND:
            case TAVRIN_P2P_SEND_FIN:
                if (Debug() & 1) tav_log("max_idls_duration EXPIRE : MAYBE Still pended packets at the application\n");
                end_exchange = true;
                break;
            default:
                break;
        }
        if (send_request) {
            tav_client_mutex_lock_related_meta();
            tav_api_sa_meta_manager_garbage(&meta_list);
            meta_count = tav_api_sa_meta_manager_get_num(meta_list);
            tav_client_send_tavrin_request_broadcast();
            tav_client_mutex_unlock_related_meta();
        }
        if (mc.fsm_status.load() == TAVRIN_INIT) {
            tav_client_mutex_lock_related_meta();
            tav_client_do_measurement();
            tav_client_mutex_unlock_related_meta();
        }
    }
    // The exchange end waits for the sender, so the state lock is not held across it.
    if (end_exchange) tav_client_fin_p2p_session(1);
    tav_client_flush_app_outbox();
    g_in_handle_fsm = false;
}

/* ---- packets ---- */

int tav_client_signaling_min_len(uint8_t type, bool* exact) {
    *exact = true;
    switch (type) {
        case 1: return TAV_REQ_LEN;
        case 3: return TAV_IDLS_REQ_LEN;
        case 5: case 18: return TAV_IDLS_RESP_LEN;
        case 7: case 15: return TAV_IDLS_ACK_LEN;
        case 10: return 197;
    }
    // Taken at any length the layout fits in: a shorter one would be read past its end.
    *exact = false;
    switch (type) {
        case 2: return TAV_REQ_LEN;
        case 4: return TAV_IDLS_REQ_LEN;
        case 6: case 19: return TAV_IDLS_RESP_LEN;
        case 8: case 16: return TAV_IDLS_ACK_LEN;
        case 14: return 3;
        case 17: return 2;
    }
    return 1;
}

void tav_client_form_request(uint8_t out[TAV_REQ_LEN], uint8_t type, uint16_t tag, uint8_t kind, uint8_t block,
                             uint32_t segment, const uint8_t mac[6], const uint8_t bitmap[25]) {
    out[0] = type;
    out[1] = uint8_t(tag >> 8);
    out[2] = uint8_t(tag);
    out[3] = kind;
    out[4] = block;
    Put32(out + 5, segment);
    memcpy(out + 9, mac, 6);
    memcpy(out + 15, bitmap, 25);
}

uint8_t tav_client_propose_channel(uint8_t kind) {
    const double* t = g_xfer.ch_time;
    const int* n = g_xfer.ch_count;
    static const int kCandidates[4] = {1, 6, 11, 13};
    uint8_t chosen;
    if (kind == 1 && t[13] < 0.22) {
        chosen = 13;
    } else if (mc.cfg.freq_swt_enable == 0) {
        chosen = 13;
    } else {
        int e = 1;
        double best = 1000.0;
        bool any = false;
        for (int c : kCandidates) {
            if (t[c] < best) best = t[c], e = c;
            if (t[c] > 0 && t[c] < 0.22) any = true;
        }
        if (any) {
            if (n[e] > 0 && t[e] > 0 && t[e] <= 0.18) {
                chosen = lrand48() % 10 < 8 ? uint8_t(e) : uint8_t(kCandidates[lrand48() % 4]);
            } else {
                for (;;) {
                    int draw = int(lrand48() % 13);
                    if ((draw == 0 || draw == 5 || draw == 10 || draw == 12) && t[draw + 1] > 0 &&
                        t[draw + 1] <= 0.22) {
                        chosen = uint8_t(draw + 1);
                        break;
                    }
                }
            }
        } else {
            chosen = lrand48() % 10 > 4 ? uint8_t(kCandidates[lrand48() % 4]) : uint8_t(e);
        }
    }
    ++g_xfer.ch_proposals[chosen];
    return chosen;
}

void tav_client_construct_pkt_idls_req(uint8_t out[TAV_IDLS_REQ_LEN], const uint8_t* r, uint32_t source) {
    out[0] = r[0] == 1 ? 3 : 4;
    out[1] = r[1];
    out[2] = r[2];
    out[3] = r[4];
    memcpy(out + 4, r + 5, 4);
    memcpy(out + 8, &source, 4);
    memcpy(out + 12, r + 9, 6);
    if (r[3] == 1) memcpy(out + 18, r + 15, 25);
    else memset(out + 18, 0, 25);
    out[43] = tav_client_propose_channel(r[3]);
}

void tav_client_form_idls_resp_struct(uint8_t out[TAV_IDLS_RESP_LEN], const uint8_t* q, int broadcast) {
    bool udp = q[0] == 3;
    out[0] = broadcast ? (udp ? 18 : 19) : (udp ? 5 : 6);
    out[1] = q[1];
    out[2] = q[2];
    out[3] = q[3];
    memcpy(out + 4, q + 4, 4);
    tav_my_net net = tav_client_my_net();
    memcpy(out + 8, &net.ip, 4);
    memcpy(out + 12, net.mac, 6);
    out[18] = g_xfer.resp_counter;
    memcpy(out + 19, q + 13, 5);
    out[24] = q[43];
    memcpy(out + 25, q + 18, 25);
}

void tav_client_form_idls_ack_struct(uint8_t out[TAV_IDLS_ACK_LEN], const uint8_t* response) {
    out[0] = response[0] == 5 || response[0] == 18 ? 7 : 8;
    memcpy(out + 1, kAckMagic, 7);
    memcpy(out + 8, response + 18, 6);
    out[14] = g_xfer.cur_channel;
}

void tav_client_form_idls_ack_data_struct(uint8_t out[TAV_IDLS_ACK_LEN], uint8_t type, uint8_t missing,
                                          uint32_t units) {
    memset(out, 0, TAV_IDLS_ACK_LEN);
    out[0] = type;
    out[3] = missing;
    Put32(out + 4, units);
    out[14] = g_xfer.cur_channel;
}

void tav_client_send_idls_ack_data_fin(uint32_t ip, uint8_t type, uint8_t missing, uint32_t units) {
    uint8_t p[TAV_IDLS_ACK_LEN];
    tav_client_form_idls_ack_data_struct(p, type, missing, units);
    SendTo(p, sizeof p, ip, "sendmsg failed-4\n");
}

/* ---- content lookups ---- */

int tav_client_get_ctid(uint16_t tag, uint32_t segment, int block) {
    int i = 0;
    for (tav_meta* m = meta_list; m != nullptr; m = m->next) {
        if (m->deleted) continue;
        if (m->app_tag == tag && segment >= m->cid_start && segment <= m->cid_end &&
            block < tav_api_sa_meta_manager_blocks_in_segment(m, segment - m->cid_start))
            return i;
        ++i;
    }
    return -1;
}

int tav_client_do_i_complete(const char* name, uint16_t tag, uint32_t segment, int block) {
    (void)name;
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, tav_client_get_ctid(tag, segment, block));
    if (m == nullptr || block < 0 || block >= TAV_BLOCKS_PER_SEGMENT) return 0;
    const uint8_t* sbm = m->sbm[segment - m->cid_start];
    return (sbm[block / 8] & (0x80 >> (block % 8))) ? 1 : 0;
}

int tav_client_do_i_have(uint16_t tag, uint32_t segment, int block, int unit) {
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, tav_client_get_ctid(tag, segment, block));
    uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, segment, block);
    if (pbm == nullptr || unit < 0 || unit >= TAV_UNITS_PER_BLOCK) return 0;
    return (pbm[unit / 8] & (0x80 >> (unit % 8))) ? 1 : 0;
}

int tav_client_do_i_need_to_download(uint16_t tag, uint32_t segment, int block, int* index, const uint8_t* peer) {
    int i = tav_client_get_ctid(tag, segment, block);
    if (i < 0) return 0;
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, i);
    if (m == nullptr || m->mode != TAV_META_RX || m->paused) return 0;
    if (index != nullptr) *index = i;
    if (peer == nullptr) return 1;
    uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, segment, block);
    if (pbm == nullptr) return 0;
    for (int b = 0; b < 25; ++b)
        if (uint8_t(pbm[b] | peer[b]) != 0xff) return 1;
    return 0;
}

tav_meta* tav_client_get_pointer_content_from_req_info(uint16_t tag, uint32_t segment, int block) {
    int i = tav_client_get_ctid(tag, segment, block);
    if (i < 0) {
        TAV_WARN("not found this content from CID[%u]SID[%d]", segment, block);
        return nullptr;
    }
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, i);
    if (m == nullptr) TAV_WARN("pContent is NULL - index[%d]", i);
    return m;
}

bool tav_client_is_trusted_response(const uint8_t* p, uint32_t source, const tav_meta* content, bool join) {
    uint32_t named;
    memcpy(&named, p + 8, 4);
    if (named != source || source == 0 || content == nullptr) return false;
    bool holder = tav_client_is_content_peer(content, source);
    if (join) return holder;
    FsmHold hold(g_fsm_mutex);
    bool answers = Tag(p + 1) == g_xfer.last_tag && Get32(p + 4) == g_xfer.last_segment &&
                   int(p[3]) == g_xfer.last_block;
    return answers && ((g_xfer.last_req_to != 0 && source == g_xfer.last_req_to) || holder);
}

uint32_t tav_client_requester_number(const uint8_t* mac) {
    return mac[0] + 100u * mac[1] + 1000u * mac[2] + 10000u * mac[3] + 100000u * mac[4] + 1000000u * mac[5];
}

bool tav_client_is_granted_peer(uint32_t ip, uint16_t tag) {
    FsmHold hold(g_fsm_mutex);
    if (ip == 0) return false;
    for (const auto& g : g_xfer.granted)
        if (g.ip == ip && g.tag == tag) return true;
    return false;
}

/* ---- dispatch ---- */

int tav_client_process_signaling(const uint8_t* packet, int length, uint32_t source) {
    uint8_t type = packet[0];
    if (type > 100) return 0;
    uint32_t own = tav_client_my_net().ip;
    if (source != own && source != TAV_SOURCE_LOCAL) tav_client_update_all_neighbor_last_rx_time(source);
    if (type < 1 || type > 19) {
        TAV_WARN("[### @EVENT ###] Control Message Type not supported: %d", type);
        return 0;
    }
    bool exact;
    int need = tav_client_signaling_min_len(type, &exact);
    if (exact ? length != need : length < need) return 0;
    // Lock order: the app list before the state (the app dispatcher holds it when it
    // triggers a request).
    std::unique_lock<std::recursive_mutex> apps(g_app_list_mutex);
    switch (type) {
        case 1: case 2: {
            if (source == own) return 0;
            FsmHold hold(g_fsm_mutex);
            int state = mc.fsm_status.load();
            if (state == TAVRIN_P2P_SEND_FIN) {
                tav_client_timer_off();
                tav_client_set_fsm_status(__func__, TAVRIN_INIT);
                state = TAVRIN_INIT;
            }
            if (state == TAVRIN_INIT) tav_client_recv_pkt_req(packet, source);
            break;
        }
        case 3: case 4:
            tav_client_recv_pkt_idls_req(packet);
            break;
        case 5: case 6: case 18: case 19:
            // A response names its sender, who then sends the units: only the sender itself
            // may name that address.
            if (memcmp(packet + 8, &source, 4) != 0) {
                TAV_WARN("response naming 0x%x came from 0x%x", Get32(packet + 8), source);
                break;
            }
            if (type == 5 || type == 6) tav_client_recv_pkt_idls_resp(packet, 0);
            else if (source != own) tav_client_recv_pkt_idls_resp(packet, 1);
            break;
        case 7: case 8:
            tav_client_recv_pkt_idls_ack(packet, source);
            break;
        case 9:
            break;
        case 14:
            if (Debug() & 2) tav_log("RECV ASSO ACK CTID %d\n", Tag(packet + 1));
            tav_client_set_fsm_status(__func__, TAVRIN_INIT);
            break;
        case 15: case 16: {
            FsmHold hold(g_fsm_mutex);
            // Only the peer of this phone's exchange closes it.
            if (source != g_xfer.req_info.peer_ip) break;
            double elapsed = tav_client_get_timediff(tav_client_now(), g_xfer.p2p_send_start);
            int c = g_xfer.cur_channel < 14 ? g_xfer.cur_channel : TAV_NO_CHANNEL;
            g_xfer.ch_time[c] = g_xfer.ch_count[c] == 0 ? elapsed : 0.1 * g_xfer.ch_time[c] + 0.9 * elapsed;
            ++g_xfer.ch_count[c];
            if (mc.fsm_status.load() == TAVRIN_P2P_SEND_FIN) tav_client_fin_p2p_session(2);
            break;
        }
        case 17:
            // Only the local loader may stop the engine.
            if (source != TAV_SOURCE_LOCAL) return 0;
            if (packet[1] >= 1 && packet[1] <= 3) mc.exit_cause = uint8_t(TAV_EXIT_DESTROY_BASE + packet[1]);
            tav_client_request_stop(SIGTERM);
            break;
        default:
            TAV_WARN("[### @EVENT ###] Control Message Type not supported: %d", type);
            break;
    }
    apps.unlock();
    tav_client_flush_app_outbox();
    return 0;
}

void tav_client_recv_pkt_req(const uint8_t* r, uint32_t source) {
    std::lock_guard<std::recursive_mutex> apps(g_app_list_mutex);
    FsmHold hold(g_fsm_mutex);
    uint16_t tag = Tag(r + 1);
    uint8_t block = r[4];
    uint32_t segment = Get32(r + 5);
    bool serve = false;
    uint8_t idls[TAV_IDLS_REQ_LEN];
    {
        tav_client_mutex_lock_related_meta();
        tav_meta* m = FindBlockHolder(tag, segment, block, false);
        if (m != nullptr && block < TAV_BLOCKS_PER_SEGMENT &&
            (m->sbm[segment - m->cid_start][block / 8] & (0x80 >> (block % 8)))) {
            uint32_t number = tav_client_requester_number(r + 9);
            int at = -1;
            for (int i = 0; i < m->req_hash_n; ++i)
                if (m->req_hash[i] == number) at = i;
            // Past 20 requesters the list stops growing; they are still served.
            if (at < 0 && m->req_hash_n < 20) {
                at = m->req_hash_n++;
                m->req_hash[at] = number;
                tav_log("new hash in: %u\n", number);
            }
            if (at >= 0) m->req_ip[at] = source;
            serve = !(m->req_hash_n > 1 && number == m->last_served && lrand48() % 100 > 70);
            if (serve) {
                m->last_served = number;
                tav_client_construct_pkt_idls_req(idls, r, source);
            }
            tav_client_mutex_unlock_related_meta();
            if (!serve) return;
        } else {
            tav_client_mutex_unlock_related_meta();
        }
    }
    if (serve) {
        tav_client_recv_pkt_idls_req(idls);
        return;
    }
    tav_client_timer_off();
    tav_client_timer_on(__func__, 0, 1000);
}

void tav_client_recv_pkt_idls_req(const uint8_t* q) {
    FsmHold hold(g_fsm_mutex);
    if (mc.fsm_status.load() != TAVRIN_INIT) {
        if (Debug() & 4) tav_log("WRONG STATUS for iDLS_REQ %d\n", mc.fsm_status.load());
        return;
    }
    tav_client_timer_off();
    tav_req_data_info& ri = g_xfer.req_info;
    ri = tav_req_data_info{};
    ri.kind = q[0] == 3 ? 1 : 2;
    ri.unit_interval = mc.unit_interval;
    memcpy(&ri.peer_ip, q + 8, 4);
    ri.app_tag = Tag(q + 1);
    ri.segment = Get32(q + 4);
    ri.block = q[3];
    memcpy(ri.bitmap, q + 18, 25);
    memcpy(ri.peer_mac, q + 12, 6);
    if (Debug() & 1) tav_log("RECV iDLS REQ\nI am P2P sender to 0x%x %u:%d\n", ri.peer_ip, ri.segment, ri.block);
    tav_client_set_fsm_status(__func__, TAVRIN_WAIT_IDLS_ACK);
    g_xfer.cur_channel = q[43];
    g_xfer.idls_req_time = tav_client_now();
    ++g_xfer.resp_counter;
    uint8_t resp[TAV_IDLS_RESP_LEN];
    if (mc.cfg.idls_pms == 1) {
        tav_client_form_idls_resp_struct(resp, q, 1);
        if (tav_util_send_udp_pkt(resp, sizeof resp, tav_client_my_net().brd, IDLS_PORT) != 0)
            TAV_WARN("broadcast response not sent");
    } else {
        tav_client_form_idls_resp_struct(resp, q, 0);
        SendTo(resp, sizeof resp, ri.peer_ip, "sendmsg failed-2\n");
        usleep(100);
    }
    tav_client_timer_on(__func__, 0, mc.cfg.max_idls_ack_delay);
}

void tav_client_recv_pkt_idls_resp(const uint8_t* p, int broadcast) {
    std::lock_guard<std::recursive_mutex> apps(g_app_list_mutex);
    FsmHold hold(g_fsm_mutex);
    uint16_t tag = Tag(p + 1);
    uint8_t block = p[3];
    uint32_t segment = Get32(p + 4);
    uint32_t responder;
    memcpy(&responder, p + 8, 4);
    double now = tav_client_now();
    bool abandoned = false;
    if (broadcast && mc.fsm_status.load() == TAVRIN_P2P_RECV && responder == g_xfer.req_info.peer_ip &&
        tav_client_get_timediff(now, g_xfer.unit_mark) * 1e6 > mc.cfg.max_idls_t_first_data) {
        tav_client_timer_off();
        tav_client_set_fsm_status(__func__, TAVRIN_INIT);
        g_xfer.exchange_units = 0;
        ReturnHome();
        abandoned = g_xfer.new_request_due = true;
    }
    if (mc.fsm_status.load() == TAVRIN_INIT) {
        tav_my_net net = tav_client_my_net();
        bool to_me = !broadcast || memcmp(p + 19, net.mac + 1, 5) == 0;
        bool ok_content, complete, need = false;
        tav_meta* content;
        {
            tav_client_mutex_lock_related_meta();
            content = FindBlockHolder(tag, segment, block, true);
            complete = content != nullptr && tav_client_do_i_complete(__func__, tag, segment, block);
            ok_content = content != nullptr && !content->paused && tav_client_check_disk_full_and_notify(content) == 0;
            if (broadcast && !to_me && !complete) need = tav_client_do_i_need_to_download(tag, segment, block, nullptr, p + 25);
            bool join = broadcast && !to_me;
            if (ok_content && !tav_client_is_trusted_response(p, responder, content, join)) {
                TAV_WARN("response for %u:%d from 0x%x taken by no exchange here", segment, block, responder);
                ok_content = false;
            }
            tav_client_mutex_unlock_related_meta();
        }
        auto take = [&] {
            Grant(responder, tag);
            tav_req_data_info& ri = g_xfer.req_info;
            ri.counter = 0;
            ri.kind = p[0] == 5 || p[0] == 18 ? 1 : 2;
            memcpy(ri.peer_mac, p + 12, 6);
            ri.peer_ip = responder;
            ri.app_tag = tag;
            ri.segment = segment;
            ri.block = block;
            g_xfer.cur_channel = p[24];
        };
        if ((!broadcast || (to_me && !complete)) && ok_content) {
            take();
            tav_client_timer_off();
            tav_client_set_fsm_status(__func__, TAVRIN_WAIT_P2P_DATA);
            uint8_t ack[TAV_IDLS_ACK_LEN];
            tav_client_form_idls_ack_struct(ack, p);
            SendTo(ack, sizeof ack, responder, "sendmsg failed-3\n");
            tav_client_timer_on(__func__, 0, mc.cfg.max_idls_t_first_data);
            if (g_xfer.cur_channel != TAV_NO_CHANNEL) {
                usleep(useconds_t(3 * mc.cfg.freq_swt_cool_t));
                SwitchChannel(g_xfer.cur_channel);
            }
        } else if (broadcast && !to_me) {
            if (complete) {
                if (Debug() & 1) tav_log("Don't need to join this PMC group\n");
            } else if (need && ok_content) {
                take();
                g_xfer.pmc_joined = 1;
                tav_client_timer_off();
                tav_client_set_fsm_status(__func__, TAVRIN_WAIT_P2P_DATA);
                g_xfer.pmc_joined = 1;
                long wait = 3L * mc.cfg.max_idls_t_first_data;
                if (wait > mc.cfg.max_idls_t) wait = mc.cfg.max_idls_t;
                tav_client_timer_on(__func__, 0, wait);
                SwitchChannel(g_xfer.cur_channel);
            }
        }
    }
    if (abandoned && !tav_client_is_timer_on()) tav_client_normal_tavrin_request();
}

void tav_client_recv_pkt_idls_ack(const uint8_t* a, uint32_t source) {
    (void)a;
    FsmHold hold(g_fsm_mutex);
    int state = mc.fsm_status.load();
    if (state == TAVRIN_P2P_SEND || state == TAVRIN_P2P_SEND_FIN) return;
    if (state != TAVRIN_WAIT_IDLS_ACK || source != g_xfer.req_info.peer_ip) {
        ++g_xfer.late_acks;
        if (g_xfer.cur_channel < 14) ++g_xfer.ch_late_acks[g_xfer.cur_channel];
        return;
    }
    double now = tav_client_now();
    g_xfer.p2p_send_start = now;
    double used = tav_client_get_timediff(now, g_xfer.idls_req_time) * 1e6 + 1.5 * mc.cfg.freq_swt_cool_t;
    if ((mc.cfg.max_idls_t - used) / 1e6 < 0.04) {
        tav_client_set_fsm_status(__func__, TAVRIN_INIT);
        tav_client_immediate_tavrin_request();
        return;
    }
    tav_client_timer_off();
    tav_client_timer_on(__func__, 0, long(mc.cfg.max_idls_t - used));
    SwitchChannel(g_xfer.cur_channel);
    tav_client_set_fsm_status(__func__, TAVRIN_P2P_SEND);
    g_xfer.req_since_data = 0;
}

void tav_client_reset_sending_fsm_stat() {
    FsmHold hold(g_fsm_mutex);
    int state = mc.fsm_status.load();
    if (state == TAVRIN_P2P_SEND || state == TAVRIN_IDLS_EXPIRE)
        tav_client_set_fsm_status(__func__, TAVRIN_P2P_SEND_FIN);
}

void tav_client_fin_p2p_session(int kind) {
    {
        FsmHold hold(g_fsm_mutex);
        tav_client_timer_off();
        ReturnHome();
        if (Debug() & 1)
            tav_log("P2P TX DONE %u:%d to 0x%x for %f \n", g_xfer.req_info.segment, g_xfer.req_info.block,
                    g_xfer.req_info.peer_ip, tav_client_get_timediff(tav_client_now(), g_xfer.p2p_send_start));
        int state = mc.fsm_status.load();
        if (kind == 2) {
            if (state == TAVRIN_P2P_SEND || state == TAVRIN_P2P_SEND_FIN)
                tav_client_set_fsm_status(__func__, TAVRIN_INIT);
        } else if (state == TAVRIN_P2P_SEND_FIN) {
            tav_client_set_fsm_status(__func__, TAVRIN_INIT);
        } else if (state == TAVRIN_P2P_SEND) {
            tav_client_set_fsm_status(__func__, TAVRIN_IDLS_EXPIRE);
        }
    }
    if (kind == 1) {
        // The sender stops at its next unit and moves on to SEND_FIN; it is waited for
        // without the state lock, which it needs for that step (bounded: 2 s).
        for (int waited = 0; waited < 20000 && !mc.stop_flag.load(); ++waited) {
            int state = mc.fsm_status.load();
            if (state != TAVRIN_IDLS_EXPIRE) break;
            usleep(100);
        }
        FsmHold hold(g_fsm_mutex);
        int state = mc.fsm_status.load();
        if (state == TAVRIN_P2P_SEND_FIN || state == TAVRIN_IDLS_EXPIRE) tav_client_set_fsm_status(__func__, TAVRIN_INIT);
    }
    tav_client_normal_tavrin_request();
}
