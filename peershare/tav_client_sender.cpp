// The two active halves of a transfer: the requester, which asks for the next block the
// content under the cursor lacks, and the holder's data sender, which sends the units of
// the requested block over UDP, or block after block over a TCP data connection.
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_peer_tables.h"

namespace {

using Clock = std::chrono::steady_clock;

bool BitSet(const uint8_t* map, int i) { return (map[i / 8] & (0x80 >> (i % 8))) != 0; }

bool IsLastBlock(const tav_meta* m, uint32_t s, int b) { return s == m->cid_end && b == m->sid_end; }

// The pacing pause: short, and exact enough that the send rate follows the setting.
void Pause(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) sched_yield();
}

void TransferError(tav_meta* m, uint32_t peer, const char* name, int line) {
    uint8_t requester[16] = {};
    tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(m->app_tag, peer, requester);
    tav_api_send_transfer_file_error_alarm(m->app_tag, m->ctid, 1, requester, m->duid, name, line);
}

// The content's TCP data connection to the peer, made when there is none. The socket
// (a copy the list cannot close under the send), or -1.
int DataConnection(tav_meta* m, uint32_t peer) {
    std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
    tav_tcp_data_node* node = tav_client_find_tcp_data_sock_by_ip(&m->tcp_list, peer, TAV_TCP_KIND_SEND_DATA);
    if (node == nullptr) {
        node = tav_client_insert_tcp_data_sock_for_sender(&m->tcp_list, peer, TAV_TCP_KIND_SEND_DATA);
        if (node == nullptr) {
            TAV_WARN("[#insert fail] tcp data node");
            return -1;
        }
        // A peer that vanishes must not hold the sender in a send.
        timeval limit{3, 0};
        setsockopt(node->sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Units go 1,426 bytes to a send, and the sender pauses between blocks: the buffer
        // the kernel sizes by itself runs dry under those pauses on a link with delay and
        // loss (it also keeps every unit sent until the peer has it). As much as the system
        // allows keeps such a link full.
        int buffer = 4 << 20;
        setsockopt(node->sock, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    }
    if (node->sock < 3) {
        TAV_WARN("[#unknown tcp_sock] continue");
        return -1;
    }
    return node->sock;
}

void DropConnection(tav_meta* m, uint32_t peer) {
    std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
    tav_client_delete_one_tcp_data_sock_by_ip_in_one_content(&m->tcp_list, peer);
}

int State() { return mc.fsm_status.load(); }

}  // namespace

/* ---- requester ---- */

void tav_client_set_config_by_data_transfer_proto(int mode) {
    std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
    switch (mode) {
        case 1:
            mc.cfg.max_idls_t_first_data = 225000;
            mc.cfg.max_idls_t = 300000;
            mc.cfg.max_idls_ack_delay = 225000;
            break;
        case 2:
            mc.cfg.max_idls_t_first_data = 900000;
            mc.cfg.max_idls_t = 6000000;
            mc.cfg.max_idls_ack_delay = 90000;
            break;
        default:
            TAV_WARN("unknown tranfer type");
    }
}

void tav_client_update_cid_sid() {
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    if (meta_count == 0 || m == nullptr) return;
    tav_client_advance_cid_sid(m);
}

void tav_client_advance_cid_sid(tav_meta* m) {
    if (m->stats.all_blocks_complete) return;
    uint32_t segments = tav_api_sa_meta_manager_segments(m);
    bool found = false;
    for (uint32_t si = m->cur_cid - m->cid_start; si < segments && !found; ++si) {
        int blocks = tav_api_sa_meta_manager_blocks_in_segment(m, si);
        for (int b = 0; b < blocks; ++b) {
            if (BitSet(m->sbm[si], b)) continue;
            uint32_t s = m->cid_start + si;
            // A last block whose units are all in counts as complete.
            if (IsLastBlock(m, s, b)) {
                const uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, s, b);
                bool all = pbm != nullptr;
                for (int u = 0; all && u <= m->pid_end; ++u) all = BitSet(pbm, u);
                if (all) break;
            }
            m->cur_cid = s;
            m->cur_sid = uint8_t(b);
            found = true;
            break;
        }
    }
    if (found) return;
    m->cur_cid = m->cid_end;
    m->cur_sid = m->sid_end;
    m->stats.all_blocks_complete = 1;
    tav_client_write_to_bitmap(m->sbm[m->cid_end - m->cid_start], m->sid_end);
    if (m->stream != nullptr) tav_client_down_close_file_renaming(m);
}

void tav_client_schedule_multiple_download() {
    if (meta_count <= 0) return;
    meta_cursor = (meta_cursor + 1) % meta_count;
    for (int i = 0; i < meta_count; ++i) {
        int at = (meta_cursor + i) % meta_count;
        tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, at);
        if (m != nullptr && !m->stats.all_blocks_complete) {
            meta_cursor = at;
            return;
        }
    }
}

void tav_client_send_tavrin_request_broadcast() {
    long interval = long(mc.cfg.req_intval * 1e6);
    auto idle = [&] {
        tav_client_timer_on(__func__, 0, interval);
        mc.all_done = 1;
    };
    if (meta_count <= 0) return idle();
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    if (m == nullptr) {
        tav_client_schedule_multiple_download();
        m = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    }
    // Only contents this phone receives are asked for; shared ones are complete.
    if (m != nullptr && (m->stats.all_blocks_complete || m->mode != TAV_META_RX || m->paused)) {
        if (m->mode != TAV_META_RX) m->stats.all_blocks_complete = 1;
        tav_client_schedule_multiple_download();
        m = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    }
    if (m == nullptr || m->stats.all_blocks_complete || m->mode != TAV_META_RX || m->paused) return idle();
    tav_client_update_cid_sid();
    if (m->stats.all_blocks_complete) return idle();
    mc.all_done = 0;
    uint8_t bitmap[25] = {};
    uint8_t kind = 0;
    const uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, m->cur_cid, m->cur_sid);
    if (pbm != nullptr && tav_client_is_empty_bitmap(pbm, 25) != 1) {
        kind = 1;
        memcpy(bitmap, pbm, 25);
    } else {
        memcpy(bitmap, m->sbm[m->cur_cid - m->cid_start], 25);
    }
    tav_client_set_config_by_data_transfer_proto(2);
    tav_my_net net = tav_client_my_net();
    uint8_t request[TAV_REQ_LEN];
    tav_client_form_request(request, 2, m->app_tag, kind, m->cur_sid, m->cur_cid, net.mac, bitmap);
    if (g_xfer.last_tag != m->app_tag || g_xfer.last_segment != m->cur_cid || g_xfer.last_block != m->cur_sid)
        tav_api_sa_meta_manager_update_changed_time(m);
    g_xfer.last_tag = m->app_tag;
    g_xfer.last_segment = m->cur_cid;
    g_xfer.last_block = m->cur_sid;
    static const uint8_t kNone[16] = {};
    uint32_t to;
    if (memcmp(m->duid, kNone, 16) != 0) {
        to = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(m->app_tag, m->duid);
        if (to == 0) TAV_WARN("holder of the content is no neighbour");
    } else {
        to = net.brd;
    }
    g_xfer.last_req_to = to == net.brd ? 0 : to;
    if (to != 0 && tav_util_send_udp_pkt(request, sizeof request, to, IDLS_PORT) != 0) fprintf(stderr, "sendto\n");
    g_xfer.last_req_sent = tav_client_now();
    if (mc.cfg.debug & 0x20) tav_log("send Tavrin Request at %f\n", g_xfer.last_req_sent);
    tav_client_timer_on(__func__, 0, interval);
}

/* ---- holder ---- */

int tav_client_read_file(tav_meta* content, uint64_t offset, int length, uint8_t* buffer, int size) {
    if (length <= 0 || length > size) {
        TAV_WARN("read length is zero");
        return -1;
    }
    if (content == nullptr) {
        TAV_WARN("content is not found. param is null");
        return -2;
    }
    std::lock_guard<std::mutex> hold(g_file_mutex);
    if (content->stream == nullptr) {
        char path[2 * TAV_META_PATH_LEN + 2];
        snprintf(path, sizeof path, "%s/%s", content->folder, content->file_name);
        if (access(path, R_OK) != 0) {
            TAV_WARN("Can't access a file");
            return -3;
        }
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        FILE* f = fd >= 0 ? fdopen(fd, "r") : nullptr;
        if (f == nullptr) {
            if (fd >= 0) close(fd);
            TAV_WARN("[TX]open fail[%d]", fd);
            return -4;
        }
        content->stream = f;
        content->fd = fd;
    }
    ssize_t got = pread(fileno(content->stream), buffer, size_t(length), off_t(offset));
    if (got != length) {
        tav_log("ERROR to locate file NAME[%s] distance %llu len %d\n", content->file_name,
                (unsigned long long)offset, length);
        if (got < 0) tav_log("[##read fail##] error occured[%d]\n", errno);
        else tav_log("[##read fail##] size diff[%d:%d]\n", int(got), length);
        return -6;
    }
    return 0;
}

int tav_client_next_item_inc(tav_meta* content, tav_req_data_info* item) {
    tav_client_inc_cid_sid(&item->segment, &item->block);
    memset(item->bitmap, 0, sizeof item->bitmap);
    if (item->segment > content->cid_end) return 1;
    return item->segment == content->cid_end && item->block > content->sid_end ? 1 : 0;
}

int tav_client_send_one_seg_pkt_data(tav_req_data_info* item, tav_meta* c, uint8_t* unit_buffer,
                                     uint8_t* block_buffer) {
    if (item == nullptr || c == nullptr || unit_buffer == nullptr || block_buffer == nullptr) {
        TAV_WARN("check param. item[0x%x] pContent[0x%x] p_tavrin_data_pkt[0x%x] p_pkt_buf[0x%x]", item != nullptr,
                 c != nullptr, unit_buffer != nullptr, block_buffer != nullptr);
        return -1;
    }
    uint32_t s = item->segment;
    int k = item->block;
    if (s < c->cid_start || s > c->cid_end || k >= tav_api_sa_meta_manager_blocks_in_segment(c, s - c->cid_start))
        return -1;
    int sock = -1;
    if (item->kind == 2) {
        sock = DataConnection(c, item->peer_ip);
        if (sock < 0) return -1;
    }
    int n = TAV_UNITS_PER_BLOCK, bytes = int(TAV_BLOCK_BYTES);
    int fin = tav_client_find_fin(item->bitmap, TAV_UNITS_PER_BLOCK);
    if (IsLastBlock(c, s, k)) {
        n = c->pid_end + 1;
        bytes = c->pid_end * TAV_UNIT_PAYLOAD + c->epsize;
        fin = tav_client_find_fin(item->bitmap, n);
        if (fin != 255 && fin > c->pid_end) fin = c->pid_end;
    }
    bool have;
    {
        tav_client_mutex_lock_related_meta();
        have = BitSet(c->sbm[s - c->cid_start], k);
        tav_client_mutex_unlock_related_meta();
    }
    if (!have) {
        TAV_WARN("I don't have %u %d %d", 0u, k, int(s));
        return -1;
    }
    uint64_t offset = (uint64_t(s - c->cid_start) * TAV_BLOCKS_PER_SEGMENT + uint64_t(k)) * TAV_BLOCK_BYTES;
    if (tav_client_read_file(c, offset, bytes, block_buffer, int(TAV_BLOCK_BYTES)) != 0) {
        TAV_WARN("ERROR -failure tav_client_read_file");
        TransferError(c, item->peer_ip, "tav_client_read_file() error", __LINE__);
        usleep(100);
        return -1;
    }
    bool early = false, over = false;
    int lacking = 0;
    for (int u = 0; u < n && !early; ++u) {
        if (BitSet(item->bitmap, u)) continue;
        if (++lacking % 50 == 0) Pause(20 * item->unit_interval);
        int state = State();
        if (item->kind == 1) {
            if (state == TAVRIN_INIT || state == TAVRIN_NOT_ASSOC) return -1;
        } else {
            if (mc.stop_flag.load() || tavrin_rx_bye_from_go.load()) {
                DropConnection(c, item->peer_ip);
                TransferError(c, item->peer_ip, __func__, __LINE__);
                return -1;
            }
            // The exchange's time running out ends it at this block's end, never inside
            // the block: the receiver would wait for units that do not come and ask again.
            if (state != TAVRIN_P2P_SEND) over = true;
        }
        const uint8_t* payload = block_buffer + size_t(u) * TAV_UNIT_PAYLOAD;
        if (item->kind == 1) {
            bool expire = state == TAVRIN_IDLS_EXPIRE;
            unit_buffer[0] = 11;
            unit_buffer[1] = uint8_t(c->app_tag >> 8);
            unit_buffer[2] = uint8_t(c->app_tag);
            unit_buffer[3] = uint8_t(k);
            unit_buffer[4] = uint8_t(u);
            unit_buffer[5] = expire || u == fin ? 1 : 0;
            tav_util_put_be32(unit_buffer + 6, s);
            int len = IsLastBlock(c, s, k) && u == c->pid_end ? c->epsize : TAV_UNIT_PAYLOAD;
            memset(unit_buffer + TAV_TCP_UNIT_HEAD, 0, TAV_UNIT_PAYLOAD);
            memcpy(unit_buffer + TAV_TCP_UNIT_HEAD, payload, size_t(len));
            std::lock_guard<std::mutex> hold(g_meta_unit_mutex);
            int copies = u == fin ? 2 : 1;
            for (int i = 0; i < copies; ++i)
                if (tav_util_send_udp_pkt(unit_buffer, TAV_DATA_UNIT_LEN, item->peer_ip, DATA_PORT) != 0)
                    TAV_WARN("unit not sent");
            if (expire) return -1;
        } else {
            uint8_t piece[TAV_UNIT_PAYLOAD] = {};
            int len = IsLastBlock(c, s, k) && u == c->pid_end ? c->epsize : TAV_UNIT_PAYLOAD;
            memcpy(piece, payload, size_t(len));
            if (tav_client_send_p2p_data_tcp(sock, unit_buffer, s, uint8_t(k), uint8_t(u), uint8_t(fin), piece, c) !=
                0) {
                DropConnection(c, item->peer_ip);
                TransferError(c, item->peer_ip, __func__, __LINE__);
                early = true;
            }
        }
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        g_xfer.last_unit_sent = tav_client_now();
    }
    if (item->kind != 2) return 0;
    if (early) return 1;
    bool last = tav_client_next_item_inc(c, item) != 0;
    if (!last && (over || State() != TAVRIN_P2P_SEND)) return 1;
    if (last) {
        tav_log("STOP SEND DATA : NORMAL FINISH\n");
        // The receiver takes the last units before the connection goes.
        for (int i = 0; i < 10 && !mc.stop_flag.load(); ++i) usleep(100000);
        DropConnection(c, item->peer_ip);
        return 2;
    }
    return 0;
}

void* tav_client_send_data_from_mc(void*) {
    std::vector<uint8_t> block(TAV_BLOCK_BYTES), unit(TAV_DATA_UNIT_LEN);
    while (!mc.stop_flag.load()) {
        if (State() != TAVRIN_P2P_SEND) {
            usleep(1000);
            continue;
        }
        tav_req_data_info item;
        {
            std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
            item = g_xfer.req_info;
        }
        tav_meta* c = nullptr;
        {
            tav_client_mutex_lock_related_meta();
            for (tav_meta* m = meta_list; m != nullptr; m = m->next)
                if (!m->deleted && m->mode == TAV_META_TX && m->app_tag == item.app_tag &&
                    item.segment >= m->cid_start && item.segment <= m->cid_end) {
                    c = m;
                    break;
                }
            if (c == nullptr) TAV_WARN("pContent is NULL - index[%d]", -1);
            tav_api_sa_meta_manager_add_ref(c);
            tav_client_mutex_unlock_related_meta();
        }
        if (c != nullptr) {
            if (item.kind == 2) {
                tav_client_set_config_by_data_transfer_proto(2);
                int r;
                while ((r = tav_client_send_one_seg_pkt_data(&item, c, unit.data(), block.data())) == 0 &&
                       !mc.stop_flag.load())
                    usleep(1000);
            } else if (item.kind == 1) {
                tav_client_set_config_by_data_transfer_proto(1);
                tav_client_send_one_seg_pkt_data(&item, c, unit.data(), block.data());
            } else {
                TAV_WARN("NOT FOUND SEND TYPE");
            }
            tav_client_mutex_lock_related_meta();
            tav_api_sa_meta_manager_release(c);
            tav_client_mutex_unlock_related_meta();
        }
        tav_client_reset_sending_fsm_stat();
        if (item.kind == 2) tav_client_fin_p2p_session(2);
        tav_client_flush_app_outbox();
        usleep(1000);
    }
    return nullptr;
}
