// Content files and reception: the files made ready as a content is registered, the
// transfer bitmaps, the units stored at their place, blocks and contents completed, and
// the progress told to the apps and to the holders.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_api_neighbor_manager.h"
#include "tav_client.h"
#include "tav_qos_http.h"
#include "tav_client_beacon.h"
#include "tav_conabs_drv_ctrl.h"

namespace {

void OpenFailed(tav_meta* content, const char* what, const char* path) {
    TAV_WARN("%s", what);
    tav_log("%s[%s] errno[%d]\n", what, path, errno);
    uint8_t id[16] = {};
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(content->app_tag);
        if (app != nullptr) memcpy(id, app->app_hash, 16);
    }
    tav_api_send_engine_warning_alarm(content->app_tag, 9, 'W', id, __func__, __LINE__);
}

// A received content's name never leads through a link to a file elsewhere. An existing
// file is kept: another record of the content may have received part of it already.
FILE* CreateForReceiving(const char* path) {
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w+");
    if (f == nullptr) close(fd);
    return f;
}

// The partial file units of a streamed content go to, opened when first needed; only a
// few stay open at once (the file mutex held).
constexpr int kOpenPartials = 4;

FILE* OpenPartial(tav_meta* m, uint64_t part) {
    if (part >= TAV_MAX_PARTIAL_FILES) return nullptr;
    if (m->partial[part] != nullptr) return m->partial[part];
    int open_now = 0;
    for (FILE* f : m->partial) open_now += f != nullptr;
    for (uint64_t i = 0; open_now >= kOpenPartials && i < TAV_MAX_PARTIAL_FILES; ++i) {
        if (m->partial[i] == nullptr) continue;
        fclose(m->partial[i]);
        m->partial[i] = nullptr;
        --open_now;
    }
    char path[2 * TAV_META_PATH_LEN + 32];
    snprintf(path, sizeof path, "%s/%s_p_%d", m->folder, m->file_name, int(part));
    int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd >= 0 ? fdopen(fd, "r+") : nullptr;
    if (f == nullptr && fd >= 0) close(fd);
    m->partial[part] = f;
    return f;
}

}  // namespace

int tav_client_write_to_bitmap(uint8_t* map, int i) {
    uint8_t mask = uint8_t(0x80 >> (i % 8));
    int was = (map[i / 8] & mask) ? 1 : 0;
    map[i / 8] |= mask;
    return was;
}

void tav_client_receiving_path(const tav_meta* content, char* out, size_t size) {
    if (tav_api_sa_meta_manager_is_partial_save(content))
        snprintf(out, size, "%s/%s", content->folder, content->file_name);
    else
        snprintf(out, size, "%s/.%s.part", content->folder, content->file_name);
}

int tav_client_check_local_availability(tav_meta* content, int receive) {
    char path[2 * TAV_META_PATH_LEN + 16];
    snprintf(path, sizeof path, "%s/%s", content->folder, content->file_name);
    if (receive) {
        tav_client_receiving_path(content, path, sizeof path);
        FILE* f = CreateForReceiving(path);
        if (f == nullptr) {
            OpenFailed(content, "[RX]CAN NOT OPEN FILE TO WRITE in LIB ", path);
            return 0;
        }
        content->stream = f;
        content->fd = fileno(f);
        if (tav_api_sa_meta_manager_is_partial_save(content)) {
            int n = tav_api_sa_meta_manager_partial_count(content);
            for (int i = 0; i < n && i < TAV_MAX_PARTIAL_FILES; ++i) {
                snprintf(path, sizeof path, "%s/%s_p_%d", content->folder, content->file_name, i);
                FILE* part = CreateForReceiving(path);
                // The app's request fails, not the engine.
                if (part == nullptr) {
                    OpenFailed(content, "CAN NOT OPEN Partial FILE TO WRITE in LIB ", path);
                    return 0;
                }
                // Opened again when units come for it (a long content has hundreds).
                fclose(part);
            }
        }
        return 1;
    }
    // Sharing only reads the file, so a read-only one can be shared.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        OpenFailed(content, "[TX]CAN NOT OPEN FILE TO READ in LIB ", path);
        return 0;
    }
    FILE* f = fdopen(fd, "r");
    if (f == nullptr) {
        close(fd);
        OpenFailed(content, "[TX]fdopen is fail", path);
        return 0;
    }
    content->stream = f;
    content->fd = fd;
    return 1;
}

int64_t tav_client_content_file_size(const tav_meta* content) {
    char path[2 * TAV_META_PATH_LEN + 16];
    snprintf(path, sizeof path, "%s/%s", content->folder, content->file_name);
    struct stat st;
    return stat(path, &st) == 0 ? int64_t(st.st_size) : -1;
}

int tav_client_load_library_file(tav_meta* content, int /*shared*/) {
    int64_t size = tav_client_content_file_size(content);
    if (size < 0) TAV_WARN("[#NG] stat fail for size");
    uint64_t left = size < 0 ? 0 : uint64_t(size);
    uint32_t segments = tav_api_sa_meta_manager_segments(content);
    for (uint32_t s = 0; s < segments; ++s) {
        int blocks = tav_api_sa_meta_manager_blocks_in_segment(content, s);
        for (int b = 0; b < blocks; ++b) {
            bool last = s + 1 == segments && b + 1 == blocks;
            uint64_t need = last ? uint64_t(content->pid_end) * TAV_UNIT_PAYLOAD + content->epsize : TAV_BLOCK_BYTES;
            if (left < need) return tav_client_check_local_availability(content, 0) ? 0 : -1;
            left -= need;
            tav_client_write_to_bitmap(content->sbm[s], b);
        }
    }
    return 1;
}

bool tav_client_take_whole_local_file(tav_meta* content) {
    if (content->mode != TAV_META_RX || content->total_size == 0 || tav_api_sa_meta_manager_is_partial_save(content))
        return false;
    int64_t size = tav_client_content_file_size(content);
    if (size < 0 || uint64_t(size) != content->total_size) return false;
    uint32_t segments = tav_api_sa_meta_manager_segments(content);
    for (uint32_t s = 0; s < segments; ++s) {
        int blocks = tav_api_sa_meta_manager_blocks_in_segment(content, s);
        for (int b = 0; b < blocks; ++b) tav_client_write_to_bitmap(content->sbm[s], b);
    }
    tav_meta_stats& st = content->stats;
    st.bytes_recv = content->total_size;
    st.down_complete = 1;
    st.all_blocks_complete = 1;
    st.done_time = tav_client_now();
    content->completed = 1;
    content->cur_cid = content->cid_end;
    content->cur_sid = content->sid_end;
    tav_api_sa_meta_manager_set_progress(content, st.bytes_recv);
    tav_log("[RX] already whole here: %s\n", content->file_name);
    tav_client_send_progress_complete_to_app(content);
    return true;
}

/* ---- bitmaps ---- */

int tav_client_clear_to_bitmap(uint8_t* map, int i) {
    uint8_t mask = uint8_t(0x80 >> (i % 8));
    int was = (map[i / 8] & mask) ? 1 : 0;
    map[i / 8] &= uint8_t(~mask);
    return was;
}

int tav_client_get_zerobit_loc_in_map(const uint8_t* map, int n) {
    for (int i = 0; i < n; ++i)
        if (map[i] != 0xff) return i;
    return -1;
}

int tav_client_get_zerobit_loc(uint8_t byte) {
    for (int i = 0; i < 8; ++i)
        if (!(byte & (0x80 >> i))) return i;
    return -1;
}

int tav_client_is_empty_bitmap(const uint8_t* map, int n) {
    for (int i = 0; i < n; ++i)
        if (map[i] != 0) return -1;
    return 1;
}

int tav_client_count_ones(const uint8_t* map, int n) {
    int ones = 0;
    for (int i = 0; i < n; ++i) ones += __builtin_popcount(map[i]);
    return ones;
}

int tav_client_count_zeros(const uint8_t* map) { return 200 - tav_client_count_ones(map, TAV_BITMAP_LEN); }

int tav_client_find_fin(const uint8_t* map, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (!(map[i / 8] & (0x80 >> (i % 8)))) return i;
    return 255;
}

void tav_client_construct_sbm(uint8_t out[25], uint16_t tag, uint32_t segment) {
    memset(out, 0, 25);
    tav_meta* m = tav_api_sa_meta_manager_search_all_by_apptag_and_cid(meta_list, tag, segment);
    if (m != nullptr) memcpy(out, m->sbm[segment - m->cid_start], 25);
}

void tav_client_construct_pbm(uint8_t out[25], uint16_t tag, uint32_t segment, int block) {
    memset(out, 0, 25);
    tav_meta* m = tav_api_sa_meta_manager_search_all_by_apptag_and_cid(meta_list, tag, segment);
    const uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, segment, block);
    if (pbm != nullptr) memcpy(out, pbm, 25);
}

void tav_client_inc_cid_sid(uint32_t* segment, uint8_t* block) {
    if (*block >= TAV_BLOCKS_PER_SEGMENT - 1) {
        *block = 0;
        ++*segment;
    } else {
        ++*block;
    }
}

/* ---- messages to apps, sent once the content group is released ---- */

namespace {

enum {
    EA_INTF_PROGRESS_NOTI = 116,
    EA_INTF_SC_START_PLAYOUT_ACTION = 117,
    EA_INTF_LOCAL_PROGRESS_COMPLETED = 138,
    EA_INTF_REMOTE_PROGRESS_COMPLETED = 140,
};

thread_local std::vector<std::function<void()>> t_outbox;

void Later(std::function<void()> send) { t_outbox.push_back(std::move(send)); }

void Put64(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

struct AppAddress {
    bool found = false;
    uint16_t port = 0;
    uint8_t ueatid = 0;
    uint8_t hash[16] = {};
};

// Looked up when the message goes out; the ueatid is taken only when asked for, since it
// rolls.
AppAddress FindApp(uint16_t tag, bool take_ueatid) {
    AppAddress a;
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) return a;
    a.found = true;
    a.port = app->app_port;
    memcpy(a.hash, app->app_hash, 16);
    if (take_ueatid) a.ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    return a;
}

void ToApp(uint8_t type, uint16_t tag, std::vector<uint8_t> body, bool rolling, bool keep, const char* warn) {
    Later([=] {
        AppAddress a = FindApp(tag, rolling);
        if (!a.found) {
            TAV_WARN("[#NG] not found the dest-application");
            return;
        }
        uint8_t ueatid = rolling ? a.ueatid : 255;
        int r = keep ? tav_api_send_local_udp_pkt_with_com_head_port_push_queue(type, ueatid, tag, uint16_t(body.size()),
                                                                               body.data(), a.port, 0, 1)
                     : tav_api_send_local_udp_pkt_with_com_head_port(type, ueatid, tag, uint16_t(body.size()),
                                                                     body.data(), a.port, 0);
        if (r != 0 && warn != nullptr) TAV_WARN("%s", warn);
    });
}

// What the holder is told of a content it sends: the receiving app, the holder's content
// id, the bytes received and a 1 (29 bytes).
void RemoteRecord(uint8_t* b, const AppAddress& app, uint32_t txid, uint64_t done) {
    memcpy(b, app.hash, 16);
    tav_util_put_be32(b + 16, txid);
    Put64(b + 20, done);
    b[28] = 1;
}

// The holders of a content being received: its own and those of other records of the
// same content with another holder content id.
std::vector<std::pair<uint32_t, uint32_t>> Holders(tav_meta* content) {
    std::vector<std::pair<uint32_t, uint32_t>> out;  // (address, holder content id)
    for (tav_meta* m = meta_list; m != nullptr; m = m->next) {
        if (m->deleted || m->mode != TAV_META_RX || m->ctid != content->ctid) continue;
        if (m != content && m->txid == content->txid) continue;
        uint32_t ip = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(m->app_tag, m->duid);
        if (ip == 0) {
            TAV_WARN("[#WARN] SEND REMOTE PROGRESS - ENGINE_FAILURE_NOADDR_FROM_DUID");
            continue;
        }
        out.emplace_back(ip, m->txid);
    }
    return out;
}

uint64_t StreamPosition(const tav_meta* m) {
    return uint64_t(m->cur_cid - m->cid_start) * (TAV_SEGMENT_UNITS * TAV_UNIT_PAYLOAD) +
           uint64_t(m->cur_sid) * TAV_BLOCK_BYTES;
}

bool IsLastUnit(const tav_meta* m, uint32_t s, int b, int u) {
    return s == m->cid_end && b == m->sid_end && u == m->pid_end;
}

bool BlockComplete(const tav_meta* m, uint32_t s, int b, const uint8_t* pbm) {
    if (s == m->cid_end && b == m->sid_end) {
        for (int u = 0; u <= m->pid_end; ++u)
            if (!(pbm[u / 8] & (0x80 >> (u % 8)))) return false;
        return true;
    }
    return tav_client_get_zerobit_loc_in_map(pbm, TAV_BITMAP_LEN) < 0;
}

int MissingUnits(const tav_meta* m, uint32_t s, int b, const uint8_t* pbm) {
    int n = s == m->cid_end && b == m->sid_end ? m->pid_end + 1 : TAV_UNITS_PER_BLOCK;
    int missing = 0;
    for (int u = 0; u < n; ++u) missing += (pbm[u / 8] & (0x80 >> (u % 8))) ? 0 : 1;
    return missing;
}

}  // namespace

void tav_client_flush_app_outbox() {
    std::vector<std::function<void()>> pending;
    pending.swap(t_outbox);
    for (auto& send : pending) send();
}

void tav_client_send_progress_to_app(tav_meta* content) {
    std::vector<uint8_t> body(21);
    tav_util_put_be32(body.data(), content->ctid);
    Put64(body.data() + 4, content->stats.bytes_recv);
    Put64(body.data() + 12, StreamPosition(content));
    body[20] = content->stats.recv_state;
    ToApp(EA_INTF_PROGRESS_NOTI, content->app_tag, body, false, false, nullptr);
    if (content->mode != TAV_META_RX) return;
    // The holders hear every other time.
    if (g_xfer.remote_progress_turn % 2 == 1) {
        ++g_xfer.remote_progress_turn;
        return;
    }
    uint64_t done = tav_api_sa_meta_manager_is_streaming_service(content) ? StreamPosition(content)
                                                                          : content->stats.bytes_recv;
    uint16_t tag = content->app_tag;
    for (const auto& holder : Holders(content)) {
        uint32_t ip = holder.first, txid = holder.second;
        ++g_xfer.remote_progress_turn;
        Later([=] {
            uint8_t b[29];
            RemoteRecord(b, FindApp(tag, false), txid, done);
            tav_api_send_remote_udp_pkt_with_com_head_port_ip(EA_INTF_AUTO_TX_PROGRESS, 255, tag, sizeof b, b,
                                                              ntohl(ip), IDLS_PORT);
        });
    }
}

void tav_client_send_progress_complete_to_app(tav_meta* content) {
    if (!content->stats.down_complete) return;
    uint16_t tag = content->app_tag;
    uint64_t done = content->stats.bytes_recv;
    uint32_t own = tav_client_my_net().ip;
    for (const auto& holder : Holders(content)) {
        uint32_t ip = holder.first, txid = holder.second;
        // A TCP connect may take seconds: never with the content group held.
        Later([=] {
            AppAddress a = FindApp(tag, true);
            uint8_t b[34];
            RemoteRecord(b, a, txid, done);
            memcpy(b + 29, &own, 4);
            b[33] = a.ueatid;
            if (tav_api_send_remote_tcp_pkt_with_com_head_port_ip(EA_INTF_REMOTE_PROGRESS_COMPLETED, a.ueatid, tag,
                                                                  sizeof b, b, ntohl(ip), IDLS_TCP_PORT) != 0)
                TAV_WARN("[#NG:EA_INTF_REMOTE_PROGRESS_COMPLETED] my-dest_ip[0x%x] my-ueatid[%d] tx_ctid[%u]", ip,
                         a.ueatid, txid);
        });
    }
    std::vector<uint8_t> body(13);
    tav_util_put_be32(body.data(), content->ctid);
    Put64(body.data() + 4, done);
    body[12] = 1;
    ToApp(EA_INTF_LOCAL_PROGRESS_COMPLETED, tag, body, true, true, "[#NG:EA_INTF_LOCAL_PROGRESS_COMPLETED]");
}

void tav_client_send_start_player(const char* url, uint16_t tag) {
    std::vector<uint8_t> body(1026, 0);
    size_t n = strnlen(url, 1024);
    body[0] = uint8_t(n >> 8);
    body[1] = uint8_t(n);
    memcpy(body.data() + 2, url, n);
    ToApp(EA_INTF_SC_START_PLAYOUT_ACTION, tag, body, true, false, "EA_INTF_SC_START_PLAYOUT_ACTION");
}

int tav_client_check_disk_full_and_notify(tav_meta* content) {
    if (tav_util_available_size_fs(content->folder) > TAV_BLOCK_BYTES) {
        content->stats.disk_full = 0;
        return 0;
    }
    if (!content->stats.disk_full) {
        content->stats.disk_full = 1;
        uint16_t tag = content->app_tag;
        Later([tag] {
            AppAddress a = FindApp(tag, false);
            if (!a.found) TAV_WARN("[#NG] not found the dest-application");
            else tav_api_send_engine_warning_alarm(tag, ENGINE_FAILURE_DISK_SHORTAGE, 'W', a.hash, __func__, __LINE__);
        });
    }
    return 1;
}

void tav_client_down_close_file_renaming(tav_meta* content) {
    {
        std::lock_guard<std::mutex> hold(g_file_mutex);
        if (content->stream != nullptr) {
            tav_log("FSYNC S\n");
            fflush(content->stream);
            fsync(fileno(content->stream));
            tav_log("FSYNC E\n");
            fclose(content->stream);
            content->stream = nullptr;
            content->fd = -1;
            tav_log("WRITE DONE\n");
            // Whole now: it takes its final name (replacing, never following, what is there).
            if (content->mode == TAV_META_RX && content->stats.down_complete &&
                !tav_api_sa_meta_manager_is_partial_save(content)) {
                char from[2 * TAV_META_PATH_LEN + 16], to[2 * TAV_META_PATH_LEN + 16];
                tav_client_receiving_path(content, from, sizeof from);
                snprintf(to, sizeof to, "%s/%s", content->folder, content->file_name);
                if (rename(from, to) != 0 && errno != ENOENT) TAV_WARN("[#NG] rename to[%s]", to);
            }
        }
        for (FILE*& f : content->partial) {
            if (f == nullptr) continue;
            fflush(f);
            fsync(fileno(f));
            fclose(f);
            f = nullptr;
        }
    }
    if (content->mode == TAV_META_RX && content->stats.down_complete) {
        content->completed = 1;
        tav_api_sa_meta_manager_update_other_meta(meta_list, content);
    }
    tav_client_send_progress_complete_to_app(content);
}

namespace {

// Blocks of the content, and how many of them are complete.
std::pair<uint64_t, uint64_t> BlockCounts(const tav_meta* m) {
    uint64_t blocks = 0, complete = 0;
    uint32_t segments = tav_api_sa_meta_manager_segments(m);
    for (uint32_t s = 0; s < segments; ++s) {
        int n = tav_api_sa_meta_manager_blocks_in_segment(m, s);
        blocks += uint64_t(n);
        complete += uint64_t(tav_client_count_ones(m->sbm[s], (n + 7) / 8));
    }
    return {blocks, complete};
}

}  // namespace

uint8_t tav_client_confirm_app_status(uint16_t tag) {
    uint8_t stat = 0;
    bool sent_lately = tav_client_get_timediff(tav_client_now(), g_xfer.last_unit_sent) < 1.5;
    for (tav_meta* m = tav_api_sa_meta_manager_get_first_stat_pause(meta_list); m != nullptr;
         m = tav_api_sa_meta_manager_get_next_stat_pause(m)) {
        auto [blocks, complete] = BlockCounts(m);
        bool incomplete = complete < blocks;
        if (m->mode == TAV_META_RX && m->app_tag == tag && incomplete)
            stat |= m->paused ? 16 : m->remove_file ? 64 : 2;
        if (m->mode == TAV_META_TX) {
            if (incomplete || sent_lately) stat |= 4;
            else stat &= uint8_t(~4);
            stat |= m->paused ? 32 : m->remove_file ? 128 : 0;
        }
    }
    if ((stat & 2) && (stat & 4)) stat |= 8;
    if (stat & 6) stat |= 1;
    return stat;
}

void tav_client_do_measurement() {
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    if (m == nullptr) {
        g_amitxrx = 0;
        return;
    }
    // The app list is locked before the contents elsewhere: its record is written once
    // the contents are let go.
    uint8_t stat = tav_client_confirm_app_status(m->app_tag);
    uint16_t tag = m->app_tag;
    Later([tag, stat] {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        if (tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag)) app->app_stat = stat;
    });
    double pos = double(uint64_t(m->cur_cid - m->cid_start) * TAV_BLOCKS_PER_SEGMENT + m->cur_sid);
    uint64_t blocks = BlockCounts(m).first;
    m->stats.download_percent = blocks ? 100.0 * std::min(pos + 1, double(blocks)) / double(blocks) : 0;
    double received = double(g_xfer.bytes_joined + g_xfer.bytes_own);
    m->stats.joined_ratio = received > 0 ? double(g_xfer.bytes_joined) / received : 0;
    m->stats.own_ratio = received > 0 ? double(g_xfer.bytes_own) / received : 0;
    if (m->mode != TAV_META_RX || !tav_api_sa_meta_manager_is_streaming_service(m)) return;
    if (pos > m->stream_threshold && !m->stats.player_started && mc.fsm_status.load() != TAVRIN_NOT_ASSOC) {
        m->stats.player_started = 1;
        char encoded[3 * TAV_META_PATH_LEN + 1];
        tav_util_url_encode(m->file_name, encoded);
        // At most 1,024 bytes go out; a longer name is cut there.
        std::vector<char> url(strlen(encoded) + 40);
        snprintf(url.data(), url.size(), "%s:%d/%s", "http://127.0.0.1", tav_qos_get_port(), encoded);
        tav_client_send_start_player(url.data(), m->app_tag);
    }
    double now = tav_client_now();
    if (now - m->stats.last_progress >= 1.0) {
        m->stats.last_progress = now;
        tav_client_send_progress_to_app(m);
    }
}

/* ---- reception ---- */

bool tav_client_is_content_peer(const tav_meta* content, uint32_t ip) {
    uint8_t hash[16];
    if (tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(content->app_tag, ip, hash) < 0) return false;
    static const uint8_t kNone[16] = {};
    if (memcmp(content->duid, kNone, 16) == 0) return true;
    return tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(content->app_tag, content->duid) == ip;
}

int tav_client_recv_data_pkt(const uint8_t* unit, uint8_t type, int* duplicate, int* index) {
    uint16_t tag = uint16_t(unit[1] << 8 | unit[2]);
    int b = unit[3], u = unit[4];
    uint32_t s = tav_util_get_be32(unit + 6);
    *duplicate = 0;
    g_xfer.req_since_data = 0;
    if (u >= TAV_UNITS_PER_BLOCK) return -1;
    int i = -1;
    if (!tav_client_do_i_need_to_download(tag, s, b, &i, nullptr)) {
        *duplicate = 1;
        return 0;
    }
    *index = i;
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, i);
    uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, s, b);
    if (pbm == nullptr) return -1;
    if (m->completed || (pbm[u / 8] & (0x80 >> (u % 8)))) {
        *duplicate = 1;
        return unit[5];
    }
    // A unit past the content's last one is not part of it.
    if (s == m->cid_end && b == m->sid_end && u > m->pid_end) {
        *duplicate = 1;
        return 0;
    }
    if (type == 11 || type == 12) ++g_xfer.exchange_units;
    g_xfer.unit_mark = tav_client_now();
    tav_api_sa_meta_manager_update_changed_time(m);
    int length = IsLastUnit(m, s, b, u) ? m->epsize : TAV_UNIT_PAYLOAD;
    if (m->stream == nullptr) return -1;
    if (mc.stop_flag.load()) {
        TAV_WARN("tav_client_recv_data_pkt : exit flag is true");
        return -1;
    }
    uint64_t block_no = uint64_t(s - m->cid_start) * TAV_BLOCKS_PER_SEGMENT + uint64_t(b);
    uint64_t p = (block_no * TAV_UNITS_PER_BLOCK + uint64_t(u)) * TAV_UNIT_PAYLOAD;
    {
        std::lock_guard<std::mutex> hold(g_file_mutex);
        int fd;
        off_t at;
        if (tav_api_sa_meta_manager_is_partial_save(m)) {
            uint64_t part = block_no / TAV_PARTIAL_BLOCKS;
            FILE* f = OpenPartial(m, part);
            if (f == nullptr) {
                TAV_WARN("PARTIAL_FILE ERROR");
                return -1;
            }
            fd = fileno(f);
            at = off_t(p % (TAV_PARTIAL_BLOCKS * TAV_BLOCK_BYTES));
        } else {
            fd = m->fd;
            at = off_t(p);
        }
        ssize_t w = pwrite(fd, unit + TAV_TCP_UNIT_HEAD, size_t(length), at);
        if (w != length) {
            if (w < 0) tav_log("[##write fail##] error occured[%d]\n", errno);
            else tav_log("[##write fail##] size diff[%d:%d]\n", int(w), length);
            fprintf(stderr, "Can't write\n");
            return -1;
        }
    }
    tav_client_write_to_bitmap(pbm, u);
    tav_meta_stats& st = m->stats;
    if (type == 11 || type == 12) ++st.p2p_units;
    st.recv_state = m->mode == TAV_META_RX ? 2 : 1;
    st.bytes_recv += uint64_t(length);
    if (st.bytes_recv >= m->total_size) {
        st.bytes_recv = m->total_size;
        if (!st.down_complete) {
            st.down_complete = 1;
            st.done_time = tav_client_now();
        }
    }
    tav_api_sa_meta_manager_set_progress(m, st.bytes_recv);
    if (!tav_api_sa_meta_manager_is_streaming_service(m) &&
        (((type == 11 || type == 12) && st.p2p_units % 200 == 0) || st.down_complete))
        tav_client_send_progress_to_app(m);
    return unit[5];
}

namespace {

// A completed block's bytes start for the disk at once, so that the sync when the content
// ends waits for its last blocks only, not for all of it.
void FlushBlock(tav_meta* m, int block_no) {
    std::lock_guard<std::mutex> hold(g_file_mutex);
    int fd = m->fd;
    off_t at = off_t(block_no) * off_t(TAV_BLOCK_BYTES);
    if (tav_api_sa_meta_manager_is_partial_save(m)) {
        FILE* f = m->partial[block_no / TAV_PARTIAL_BLOCKS];
        if (f == nullptr) return;
        fflush(f);
        fd = fileno(f);
        at %= off_t(TAV_PARTIAL_BLOCKS * TAV_BLOCK_BYTES);
    }
    if (fd >= 0) sync_file_range(fd, at, off_t(TAV_BLOCK_BYTES), SYNC_FILE_RANGE_WRITE);
}

// The request after an exchange's last unit: soon, unless a streamed content already plays
// and is far enough ahead (or this phone only joined another's exchange).
void RequestAgain(tav_meta* m, bool complete) {
    bool playing = tav_api_sa_meta_manager_is_streaming_service(m) && m->stats.player_started;
    if (g_xfer.pmc_joined) {
        if (lrand48() % 10 < 3) tav_client_normal_tavrin_request();
        else tav_client_immediate_tavrin_request();
    } else if (!complete && playing && m->stats.pace <= 4) {
        tav_client_normal_tavrin_request();
    } else {
        tav_client_immediate_tavrin_request();
    }
    if (complete && !playing) m->stats.pace = 5;
    tav_client_set_fsm_status(__func__, TAVRIN_INIT);
}

int StoreAndAccount(uint8_t type, const uint8_t* unit, uint32_t source) {
    bool exchange = type == 11 || type == 12;
    if (exchange) {
        if (g_xfer.first_unit_time == 0) g_xfer.first_unit_time = tav_client_now();
        if (mc.fsm_status.load() == TAVRIN_WAIT_P2P_DATA) {
            tav_client_timer_on(__func__, 0, mc.cfg.max_idls_t - mc.cfg.max_idls_t_first_data);
            tav_client_set_fsm_status(__func__, TAVRIN_P2P_RECV);
        }
    }
    int duplicate = 0, index = -1;
    int last = tav_client_recv_data_pkt(unit, type, &duplicate, &index);
    if (last < 0 || duplicate) return 0;
    tav_meta* m = tav_api_sa_meta_manager_get_at(meta_list, index);
    if (m == nullptr) return 0;
    uint16_t tag = uint16_t(unit[1] << 8 | unit[2]);
    int b = unit[3], u = unit[4];
    uint32_t s = tav_util_get_be32(unit + 6);
    uint64_t length = IsLastUnit(m, s, b, u) ? m->epsize : TAV_UNIT_PAYLOAD;
    if (g_xfer.pmc_joined) g_xfer.bytes_joined += length;
    else g_xfer.bytes_own += length;
    int block_no = int((s - m->cid_start) * TAV_BLOCKS_PER_SEGMENT + uint32_t(b));
    if (block_no > m->stats.highest_block) m->stats.highest_block = block_no;
    uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(m, s, b);
    uint8_t* sbm = m->sbm[s - m->cid_start];
    bool was_complete = (sbm[b / 8] & (0x80 >> (b % 8))) != 0;
    // Checked with every new unit: the unit that completes a block need not be the one
    // marked last (that one may have come twice).
    bool complete = pbm != nullptr && !was_complete && BlockComplete(m, s, b, pbm);
    if (last == 1 && exchange) {
        fprintf(stderr, "PMem (%d) ST for %.2f (%s) %.1f %u:%d CH: %d: PMC: %.1f Normal: %.1f cnt:%d NA:%d ND:%d\n",
                0, tav_client_get_timediff(tav_client_now(), g_xfer.first_unit_time),
                g_xfer.exchange_units >= 200 ? "F" : "P", double(m->stats.bytes_recv), s, b, g_xfer.cur_channel,
                double(g_xfer.bytes_joined), double(g_xfer.bytes_own), int(g_xfer.exchange_units),
                g_xfer.ack_timeouts, g_xfer.no_data);
        tav_client_timer_off();
        if (!g_xfer.pmc_joined)
            tav_client_send_idls_ack_data_fin(source, type == 11 ? 15 : 16,
                                              uint8_t(pbm != nullptr ? MissingUnits(m, s, b, pbm) : 0),
                                              g_xfer.exchange_units);
        g_xfer.exchange_units = 0;
        if (g_xfer.cur_channel != TAV_NO_CHANNEL) {
            usleep(useconds_t(mc.cfg.freq_swt_cool_t));
            g_xfer.cur_channel = g_xfer.home_channel;
            tav_conabs_freq_ch_to(g_xfer.home_channel);
        }
    }
    if (u == 0) g_xfer.first_unit_time = tav_client_now();
    if (complete) {
        if (tav_api_sa_meta_manager_is_streaming_service(m)) {
            int pos = int((m->cur_cid - m->cid_start) * TAV_BLOCKS_PER_SEGMENT + m->cur_sid);
            m->stats.stream_pos = uint32_t(pos);
            m->stats.pace = m->stats.highest_block - pos;
        }
        FlushBlock(m, block_no);
        tav_client_write_to_bitmap(sbm, b);
        if (last == 1 && exchange) RequestAgain(m, true);
    } else if (last == 1 && exchange) {
        RequestAgain(m, false);
    }
    (void)tag;
    if (m->stats.down_complete) {
        tav_log("DOWN FINISH - P2P END\n");
        // Finished now, not at the requester's next turn (up to a request interval away):
        // nothing is left to ask for.
        tav_client_advance_cid_sid(m);
        return 1;
    }
    return 0;
}

}  // namespace

int tav_client_data_recv_process(int sock, uint8_t type, const uint8_t* unit, int length, uint32_t source) {
    std::lock_guard<std::recursive_mutex> fsm(g_fsm_mutex);
    if (mc.stop_flag.load()) {
        tav_log("tav_client_data_recv_process : exit flag is true\n");
        return -2;
    }
    if (type == 13) return 1;
    if (type != 0 && type != 11 && type != 12) return 0;
    if (length < TAV_DATA_UNIT_LEN) return 0;
    // A datagram unit counts only from the peer of this phone's exchange and for its
    // block; units on a data connection (block after block) only from a peer whose
    // response this phone took for the content's tag.
    uint16_t tag = uint16_t(unit[1] << 8 | unit[2]);
    if (sock < 0) {
        const tav_req_data_info& ri = g_xfer.req_info;
        int state = mc.fsm_status.load();
        bool exchange = type == 11 || type == 12;
        if (source != ri.peer_ip || (exchange && state != TAVRIN_WAIT_P2P_DATA && state != TAVRIN_P2P_RECV) ||
            tag != ri.app_tag || unit[3] != ri.block || tav_util_get_be32(unit + 6) != ri.segment)
            return 0;
    } else if (!tav_client_is_granted_peer(source, tag)) {
        return 0;
    }
    tav_client_mutex_lock_related_meta();
    int r = StoreAndAccount(type, unit, source);
    tav_client_mutex_unlock_related_meta();
    return r;
}

void* tav_client_data_recv(void*) {
    tav_client_recv_datagrams(DATA_PORT, mc.sock_data_recv, "data", [](uint8_t* packet, int length, uint32_t source) {
        if (!tav_client_is_from_group_net(source)) return;
        tav_client_data_recv_process(-1, packet[0], packet, length, source);
        tav_client_flush_app_outbox();
    });
    return nullptr;
}
