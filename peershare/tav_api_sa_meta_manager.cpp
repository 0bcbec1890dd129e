#include "tav_api_sa_meta_manager.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/device_path.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

tav_meta* meta_list = nullptr;
int meta_count = 0;
int meta_cursor = 0;

namespace {

tav_meta* g_pAtCache = nullptr;
int g_nAtIndex = -1;
tav_meta* g_pSrchCache = nullptr;

constexpr uint64_t kMinFreeBytes = TAV_BLOCK_BYTES;

double Now() {
    timeval t;
    gettimeofday(&t, nullptr);
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

void Put64(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

bool Live(const tav_meta* m) { return m != nullptr && !m->deleted; }
bool Active(const tav_meta* m) { return Live(m) && !m->paused; }
bool TagMatches(const tav_meta* m, uint16_t tag) { return tag == 0xffff || m->app_tag == tag; }
bool Covers(const tav_meta* m, uint32_t segment) { return segment >= m->cid_start && segment <= m->cid_end; }

void ResetCaches() {
    g_pAtCache = nullptr;
    g_nAtIndex = -1;
    g_pSrchCache = nullptr;
}

void Failure(const char* name) {
    fprintf(stderr, "[ %s():%d] [#WARNING]%s\n", __func__, __LINE__, name);
    tav_log("[%s:%d][#WARNING][SYSMSG%d:%s]\n", __FILE__, __LINE__, 0, name);
}

int Answer(const uint8_t* message, uint8_t result) {
    tav_com_head h;
    tav_api_read_com_head(message, &h);
    uint16_t port = tav_api_app_reg_manager_find_by_apptag_rtn_port(h.app_tag);
    const uint8_t body[3] = {result, 0, 0};
    tav_api_send_local_udp_pkt_with_com_head_port(uint8_t(h.type + 1), h.ueatid, h.app_tag, sizeof body, body, port,
                                                  0);
    return result;
}

void CopyProgressToOthers(tav_meta* list, const tav_meta* record) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (m != record && Live(m) && m->ctid == record->ctid) memcpy(m->progress, record->progress, 13);
}

void DropConnections(tav_meta* m) {
    std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
    tav_client_delete_all_tcp_data_sock_in_one_content(&m->tcp_list);
}

void MarkDeleted(tav_meta* list, tav_meta* m) {
    m->deleted = 1;
    DropConnections(m);
    CopyProgressToOthers(list, m);
    if (tav_api_sa_meta_manager_is_can_remove_file(list, m)) m->remove_file = 1;
}

enum class Reserve { Del, Resume, Pause, RemoveFile };

// The caches hold the first match and the index among active records; any change of the
// live or active set can move both, so it clears them.
int ReserveEach(tav_meta* list, uint16_t tag, const uint32_t* ctid, Reserve what) {
    int matched = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (!Live(m) || !TagMatches(m, tag) || (ctid != nullptr && m->ctid != *ctid)) continue;
        matched = 1;
        switch (what) {
            case Reserve::Del:
                MarkDeleted(list, m);
                break;
            case Reserve::Resume:
                m->paused = 0;
                tav_api_sa_meta_manager_update_changed_time(m);
                break;
            case Reserve::Pause:
                m->paused = 1;
                CopyProgressToOthers(list, m);
                break;
            case Reserve::RemoveFile:
                if (tav_api_sa_meta_manager_is_can_remove_file(list, m)) m->remove_file = 1;
                break;
        }
    }
    if (matched && what != Reserve::RemoveFile) ResetCaches();
    return matched;
}

void CloseFiles(tav_meta* m) {
    if (m->stream != nullptr) {
        fclose(m->stream);  // closes fd too
        m->stream = nullptr;
        m->fd = -1;
    } else if (m->fd >= 0) {
        close(m->fd);
        m->fd = -1;
    }
    for (FILE*& f : m->partial) {
        if (f != nullptr) fclose(f);
        f = nullptr;
    }
}

void RemoveFiles(tav_meta* m) {
    char path[2 * TAV_META_PATH_LEN + 16];
    if (tav_api_sa_meta_manager_is_streaming_service(m)) {
        int n = tav_api_sa_meta_manager_partial_count(m);
        for (int i = 0; i < n; ++i) {
            snprintf(path, sizeof path, "%s/%s_p_%d", m->folder, m->file_name, i);
            unlink(path);
        }
    }
    snprintf(path, sizeof path, "%s/%s", m->folder, m->file_name);
    unlink(path);
    if (m->mode == TAV_META_RX) {
        tav_client_receiving_path(m, path, sizeof path);
        unlink(path);
    }
}

tav_meta* NewRecord() {
    tav_meta* m = static_cast<tav_meta*>(calloc(1, sizeof(tav_meta)));
    if (m == nullptr) return nullptr;
    m->fd = -1;
    memset(m->all_ones, 0xff, sizeof m->all_ones);
    return m;
}

void FreeRecord(tav_meta* m) {
    CloseFiles(m);
    DropConnections(m);
    tav_api_sa_meta_manager_free_sbm(m);
    free(m);
}

// The fields of an add request; false when the body does not describe a content the
// bitmaps can hold (the code to answer in *code).
struct AddRequest {
    uint8_t mode;
    uint32_t ctid;
    uint8_t duid[16];
    uint32_t txid;
    char path[TAV_META_PATH_LEN];
    uint8_t svckind;
    uint32_t cid_start, cid_end;
    uint8_t sid_start, sid_end, pid_end;
    uint16_t epsize;
    uint32_t rate;
};

AddRequest Decode(const uint8_t* b) {
    AddRequest r{};
    r.mode = b[0];
    r.ctid = Get32(b + 1);
    memcpy(r.duid, b + 5, 16);
    r.txid = Get32(b + 21);
    // The path field is 1,023 bytes; whatever it holds, the text ends inside it.
    memcpy(r.path, b + 25, TAV_META_PATH_LEN - 1);
    r.path[TAV_META_PATH_LEN - 1] = 0;
    r.svckind = b[1049];
    r.cid_start = Get32(b + 1051);
    r.cid_end = Get32(b + 1055);
    r.sid_start = b[1059];
    r.sid_end = b[1060];
    r.pid_end = b[1061];
    r.epsize = uint16_t(b[1062] << 8 | b[1063]);
    r.rate = Get32(b + 1064);
    return r;
}

// Ranges the bitmaps can index: at most 200 segments, blocks and units below 200, a
// last unit no longer than a unit. Wider ranges exceed what the table holds.
bool WithinRange(const AddRequest& r) {
    if (r.cid_start > r.cid_end || r.cid_end - r.cid_start >= TAV_META_MAX_SEGMENTS) return false;
    if (r.sid_end >= TAV_BLOCKS_PER_SEGMENT || r.pid_end >= TAV_UNITS_PER_BLOCK) return false;
    if (r.sid_start >= TAV_BLOCKS_PER_SEGMENT || (r.cid_start == r.cid_end && r.sid_start > r.sid_end)) return false;
    return r.epsize <= TAV_UNIT_PAYLOAD;
}

bool OverlapsSameApp(tav_meta* list, const tav_meta* rec) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && m->app_tag == rec->app_tag && (Covers(m, rec->cid_start) || Covers(m, rec->cid_end)))
            return true;
    return false;
}

// Step 11 of an add: the file made ready for the transfer; 0 when that failed.
int ProcessFile(tav_meta* m, bool fresh) {
    if (m->mode == TAV_META_TX) {
        int r = tav_client_load_library_file(m, fresh ? 1 : 0);
        if (r == 1) {
            m->completed = 1;
            return 1;
        }
        return m->stream != nullptr ? 1 : 0;
    }
    if (fresh) {
        // A content already here whole is not fetched again.
        if (tav_client_take_whole_local_file(m)) return 1;
        char path[2 * TAV_META_PATH_LEN + 16];
        snprintf(path, sizeof path, "%s/%s", m->folder, m->file_name);
        unlink(path);  // a link in its place goes, never what it points to
        // What a receiver that stopped midway left is not this content's.
        tav_client_receiving_path(m, path, sizeof path);
        unlink(path);
    }
    m->stats.disk_full = 0;
    return tav_client_check_local_availability(m, 1);
}

int ActionCommon(const uint8_t* message, int length, Reserve what, bool is_delete) {
    tav_com_head h;
    tav_api_read_com_head(message, &h);
    if (tav_api_app_reg_manager_find_by_apptag(h.app_tag) == nullptr) return 255;
    if (h.body_len != TAV_META_ACT_BODY_LEN || length < TAV_COM_HEAD_LEN + TAV_META_ACT_BODY_LEN) {
        Failure("ENGINE_FAILURE_PACKET_BODY_SIZE");
        return Answer(message, ENGINE_FAILURE_PACKET_BODY_SIZE);
    }
    const uint8_t* b = message + TAV_COM_HEAD_LEN;
    uint8_t all = b[0];
    uint32_t ctid = Get32(b + 1);
    tav_meta* remembered = tav_api_sa_meta_manager_get_at(meta_list, meta_cursor);
    if (is_delete)
        tav_log("[META] DELETE OK - ENTRY_CNT[%d]:TAG[0x%x]:CTID[%u]:bALL[%d]\n", meta_count, h.app_tag, ctid, all);
    int matched;
    if (all == 1) {
        if (is_delete) tav_log("[META] DELETE ALL\n");
        ReserveEach(meta_list, h.app_tag, nullptr, what);
        matched = 1;  // every content of the app, however many there are
    } else {
        if (is_delete) tav_log("[META] DELETE NOT ALL\n");
        matched = ReserveEach(meta_list, h.app_tag, &ctid, what);
    }
    if (!matched) {
        Failure("ENGINE_FAILURE_NOT_FOUND_META_INFO");
        return Answer(message, ENGINE_FAILURE_NOT_FOUND_META_INFO);
    }
    if (is_delete) ResetCaches();
    meta_count = tav_api_sa_meta_manager_get_num(meta_list);
    if (meta_count == 0) {
        if (what != Reserve::Resume) meta_cursor = 0;
    } else if (remembered != nullptr) {
        int at = tav_api_sa_meta_manager_get_index(meta_list, remembered);
        meta_cursor = at < 0 ? 0 : at;
    }
    return Answer(message, TAV_RSLT_OK);
}

}  // namespace

/* ---- sizes ---- */

uint32_t tav_api_sa_meta_manager_segments(const tav_meta* m) { return m->cid_end - m->cid_start + 1; }

int tav_api_sa_meta_manager_blocks_in_segment(const tav_meta* m, uint32_t index) {
    uint32_t n = tav_api_sa_meta_manager_segments(m);
    if (index >= n) return 0;
    return index + 1 == n ? m->sid_end + 1 : TAV_BLOCKS_PER_SEGMENT;
}

int tav_api_sa_meta_manager_partial_count(const tav_meta* m) {
    return int(((m->cid_end - m->cid_start) * TAV_BLOCKS_PER_SEGMENT + m->sid_end) / TAV_PARTIAL_BLOCKS) + 1;
}

void tav_api_sa_meta_manager_set_progress(tav_meta* m, uint64_t bytes_done) {
    m->progress[0] = uint8_t(m->ctid >> 24);
    m->progress[1] = uint8_t(m->ctid >> 16);
    m->progress[2] = uint8_t(m->ctid >> 8);
    m->progress[3] = uint8_t(m->ctid);
    Put64(m->progress + 4, bytes_done);
    m->progress[12] = m->mode;
}

/* ---- actions ---- */

int tav_api_sa_meta_manager_recv_add_meta_action(const uint8_t* message, int length) {
    tav_com_head h;
    tav_api_read_com_head(message, &h);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) return 255;
    if (h.body_len != TAV_META_ADD_BODY_LEN || length < TAV_COM_HEAD_LEN + TAV_META_ADD_BODY_LEN) {
        tav_log("ENGINE_FAILURE_PACKET_BODY_SIZE -  bodyLen[%d] AE_INTF_BODY_ADD_META_REQ[%d]\n", h.body_len,
                TAV_META_ADD_BODY_LEN);
        Failure("ENGINE_FAILURE_PACKET_BODY_SIZE");
        return Answer(message, ENGINE_FAILURE_PACKET_BODY_SIZE);
    }
    AddRequest r = Decode(message + TAV_COM_HEAD_LEN);
    tav_util_rtrim(r.path);
    std::string mapped = platform::MapDevicePath(r.path);
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s", mapped.c_str());
    struct stat st;
    if (lstat(path, &st) != 0) {
        tav_log("[#NG] lstat fail");
    } else if (S_ISLNK(st.st_mode) && r.mode == TAV_META_TX) {
        // A shared file may be reached through a link; a received one never is: the link
        // in its place is removed and the content gets a file of its own.
        tav_log("file is symbolic*\n");
        char real[PATH_MAX];
        if (realpath(path, real) != nullptr) snprintf(path, sizeof path, "%s", real);
    }
    // A content's file needs a folder and a name, each within the record's text fields.
    size_t path_len = strlen(path);
    const char* slash = strrchr(path, '/');
    if (slash == nullptr || slash[1] == 0 || path_len >= TAV_META_PATH_LEN) {
        Failure("ENGINE_FAILURE_CANT_ACCESS_FILE");
        return Answer(message, ENGINE_FAILURE_CANT_ACCESS_FILE);
    }

    uint32_t txip = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(h.app_tag, r.duid);
    if (r.mode == TAV_META_RX && txip == 0) {
        tav_log("ENGINE_FAILURE_NOADDR_FROM_DUID");
        tav_api_neighbor_manager_show_all();
        Failure("ENGINE_FAILURE_NOADDR_FROM_DUID");
        return Answer(message, ENGINE_FAILURE_NOADDR_FROM_DUID);
    }
    tav_log("[META] IN - APPTAG[0x%x]:MODE[%d]:HASH[%u]:TXIP[0x%x]:TXID[%u]:SVCKIND[%d]:PATH[%s]:NAME[-]\n", h.app_tag,
            r.mode, r.ctid, txip, r.txid, r.svckind, path);
    tav_log("[META] DETAIL - CTID[%d] CID[%u-%u]:SID[%d-%d]:PID[0-%d]:EPSIZE[%d]:RATE[%u]\n",
            message[TAV_COM_HEAD_LEN + 1050], r.cid_start, r.cid_end, r.sid_start, r.sid_end, r.pid_end, r.epsize,
            r.rate);
    if (!tav_api_sa_meta_manager_is_supported_service(r.svckind)) {
        tav_log("ENGINE_FAILURE_SERVICE_NOT_SUPPORTED - svckind[%d]\n", r.svckind);
        Failure("ENGINE_FAILURE_SERVICE_NOT_SUPPORTED");
        return Answer(message, ENGINE_FAILURE_SERVICE_NOT_SUPPORTED);
    }
    if (!WithinRange(r)) {
        Failure("ENGINE_FAILURE_EXCEEDS_MAXIMUM_ALLOWED");
        return Answer(message, ENGINE_FAILURE_EXCEEDS_MAXIMUM_ALLOWED);
    }
    tav_meta* m = NewRecord();
    if (m == nullptr) {
        tav_log("ENGINE_FAILURE_EXCEEDS_MEMORY");
        Failure("ENGINE_FAILURE_EXCEEDS_MEMORY");
        return Answer(message, ENGINE_FAILURE_EXCEEDS_MEMORY);
    }
    m->app_tag = h.app_tag;
    m->ctid = r.ctid;
    m->mode = r.mode;
    tav_util_get_path_and_name_from_fullpath(path, m->folder, m->file_name);
    size_t folder_len = strlen(m->folder);
    if (folder_len > 1 && m->folder[folder_len - 1] == '/') m->folder[folder_len - 1] = 0;
    if (r.mode == TAV_META_RX) {
        memcpy(m->duid, r.duid, 16);
        memcpy(m->sender_id, r.duid, 16);
    }
    m->txid = r.txid;
    m->rate = double(r.rate);
    m->cur_cid = r.cid_start;
    m->cur_sid = r.sid_start;
    m->stream_threshold = 3.0;
    m->cid_start = r.cid_start;
    m->cid_end = r.cid_end;
    m->sid_start = 0;
    m->sid_end = r.sid_end;
    m->pid_start = 0;
    m->pid_end = r.pid_end;
    m->epsize = r.epsize;
    m->svckind = r.svckind;
    m->total_size = ((uint64_t(r.cid_end - r.cid_start) * TAV_SEGMENT_UNITS + uint64_t(r.sid_end) * 200 + r.pid_end) *
                     TAV_UNIT_PAYLOAD) +
                    r.epsize;
    tav_api_sa_meta_manager_set_progress(m, 0);
    if (tav_api_sa_meta_manager_is_streaming_service(m)) {
        std::lock_guard<std::mutex> hold(g_streaming_pos_mutex);
        m->stats.stream_start = Now();
        m->stats.stream_pos = 0;
    }

    auto refuse = [&](uint8_t code, const char* name) {
        Failure(name);
        FreeRecord(m);
        return Answer(message, code);
    };
    if (tav_api_sa_meta_manager_is_exist_meta_info(meta_list, m))
        return refuse(ENGINE_FAILURE_EXISTS_META_INFO, "ENGINE_FAILURE_EXISTS_META_INFO");
    if (tav_api_sa_meta_manager_is_exist_conflict_content(meta_list, m))
        return refuse(ENGINE_FAILURE_CONFLICT_CONTENT, "ENGINE_FAILURE_CONFLICT_CONTENT");
    if (OverlapsSameApp(meta_list, m)) return refuse(ENGINE_FAILURE_OVERLAP_CID, "ENGINE_FAILURE_OVERLAP_CID");
    char file[2 * TAV_META_PATH_LEN + 2];
    snprintf(file, sizeof file, "%s/%s", m->folder, m->file_name);
    if (m->mode == TAV_META_RX) {
        uint64_t avail = tav_util_available_size_fs(m->folder);
        if (avail <= m->total_size || avail <= kMinFreeBytes) {
            Failure("ENGINE_FAILURE_DISK_SHORTAGE");
            FreeRecord(m);
            Answer(message, ENGINE_FAILURE_DISK_SHORTAGE);
            tav_api_send_engine_warning_alarm(h.app_tag, ENGINE_FAILURE_DISK_SHORTAGE, 'W', app->app_hash, __func__,
                                              __LINE__);
            return ENGINE_FAILURE_DISK_SHORTAGE;
        }
    } else {
        if (access(file, F_OK) != 0) return refuse(ENGINE_FAILURE_CANT_ACCESS_FILE, "ENGINE_FAILURE_CANT_ACCESS_FILE");
        int64_t found = tav_client_content_file_size(m);
        if (found < 0) tav_log("[#NG] stat fail - size check");
        uint64_t size = found < 0 ? 0 : uint64_t(found);
        if (size != m->total_size) {
            tav_log("total_size[%llu] st_size[%llu]\n", (unsigned long long)m->total_size, (unsigned long long)size);
            tav_log("total[%llu] st_size[%llu]\n", (unsigned long long)m->total_size, (unsigned long long)size);
            return refuse(ENGINE_FAILURE_INCORRECT_META_INFO, "ENGINE_FAILURE_INCORRECT_META_INFO");
        }
    }
    bool fresh = tav_api_sa_meta_manager_search_all_by_content_id(meta_list, m->ctid) == nullptr;
    if (!fresh) {
        if (!tav_api_sa_meta_manager_is_exist_compatibility_content_all(meta_list, m))
            return refuse(ENGINE_FAILURE_FILE_IS_USED, "ENGINE_FAILURE_FILE_IS_USED");
        if (m->svckind == 0) {
            tav_meta* old = tav_api_sa_meta_manager_get_content_if_compatibility_all(meta_list, m->ctid, m->mode);
            if (old != nullptr && m->mode == TAV_META_RX && old->completed)
                return refuse(ENGINE_FAILURE_FILE_DOWNLOAD_COMPLETED, "ENGINE_FAILURE_FILE_DOWNLOAD_COMPLETED");
            if (old != nullptr) {
                if (tav_api_sa_meta_manager_memcpy_sbm(m, old) != 0)
                    return refuse(ENGINE_FAILURE_EXCEEDS_MEMORY, "ENGINE_FAILURE_EXCEEDS_MEMORY");
                memcpy(m->sbm, old->sbm, sizeof m->sbm);
                m->completed = old->completed;
                memcpy(m->progress, old->progress, 13);
                m->stats = old->stats;
                m->cur_cid = old->cur_cid + (m->cid_start - old->cid_start);
                m->cur_sid = uint8_t(old->cur_sid + (m->sid_start - old->sid_start));
                tav_log("Add_Action : ReUsed");
            }
        }
    }
    // The app hears of the content once, when its file is ready (or could not be made so).
    if (ProcessFile(m, fresh) == 0) {
        tav_log("tav_api_sa_meta_manager_process_file() fail");
        FreeRecord(m);
        return Answer(message, ENGINE_FAILURE_PREPARE_FILE);
    }
    tav_api_sa_meta_manager_add(&meta_list, m);
    meta_count = tav_api_sa_meta_manager_get_num(meta_list);
    tav_log("[META] IN OK - APPTAG[0x%x]:MODE[%s]:CTID[0x%x]:DEST[0x%x]\n", h.app_tag,
            m->mode == TAV_META_RX ? "RX" : "TX", m->ctid, txip);
    return Answer(message, TAV_RSLT_OK);
}

int tav_api_sa_meta_manager_recv_del_meta_action(const uint8_t* message, int length) {
    return ActionCommon(message, length, Reserve::Del, true);
}
int tav_api_sa_meta_manager_recv_resume_meta_action(const uint8_t* message, int length) {
    return ActionCommon(message, length, Reserve::Resume, false);
}
int tav_api_sa_meta_manager_recv_pause_meta_action(const uint8_t* message, int length) {
    return ActionCommon(message, length, Reserve::Pause, false);
}
int tav_api_sa_meta_manager_recv_cancel_meta_action(const uint8_t* message, int length) {
    return ActionCommon(message, length, Reserve::Del, false);
}

int tav_api_sa_meta_manager_action(uint8_t type, const uint8_t* message, int length) {
    switch (type) {
        case AE_INTF_ADD_META_REQ: return tav_api_sa_meta_manager_recv_add_meta_action(message, length);
        case AE_INTF_DEL_META_REQ: return tav_api_sa_meta_manager_recv_del_meta_action(message, length);
        case AE_INTF_RESUME_META_REQ: return tav_api_sa_meta_manager_recv_resume_meta_action(message, length);
        case AE_INTF_PAUSE_META_REQ: return tav_api_sa_meta_manager_recv_pause_meta_action(message, length);
        case AE_INTF_CANCEL_META_REQ: return tav_api_sa_meta_manager_recv_cancel_meta_action(message, length);
        default: return 1;
    }
}

int tav_api_sa_meta_manager_progress_records(uint16_t tag, int64_t hash, int max, std::vector<uint8_t>& body) {
    if (hash >= 0) {
        tav_meta* m = tav_api_sa_meta_manager_search_all_by_content_id(meta_list, uint32_t(hash));
        if (m == nullptr) return -1;
        if (m->app_tag != tag) return 0;
        body.insert(body.end(), m->progress, m->progress + 13);
        return 1;
    }
    if (tav_api_sa_meta_manager_get_first_stat_pause(meta_list) == nullptr) return -1;
    int n = 0;
    for (tav_meta* m = tav_api_sa_meta_manager_get_first_stat_pause(meta_list); m != nullptr && n < max;
         m = tav_api_sa_meta_manager_get_next_stat_pause(m)) {
        if (m->app_tag != tag) continue;
        body.insert(body.end(), m->progress, m->progress + 13);
        ++n;
    }
    return n;
}

/* ---- reserve operations ---- */

int tav_api_sa_meta_manager_reserve_del(tav_meta* list, uint16_t tag, uint32_t ctid) {
    return ReserveEach(list, tag, &ctid, Reserve::Del);
}
int tav_api_sa_meta_manager_reserve_resume(tav_meta* list, uint16_t tag, uint32_t ctid) {
    return ReserveEach(list, tag, &ctid, Reserve::Resume);
}
int tav_api_sa_meta_manager_reserve_pause(tav_meta* list, uint16_t tag, uint32_t ctid) {
    return ReserveEach(list, tag, &ctid, Reserve::Pause);
}
int tav_api_sa_meta_manager_reserve_remove_file(tav_meta* list, uint16_t tag, uint32_t ctid) {
    return ReserveEach(list, tag, &ctid, Reserve::RemoveFile);
}
int tav_api_sa_meta_manager_reserve_del_all(tav_meta* list, uint16_t tag) {
    return ReserveEach(list, tag, nullptr, Reserve::Del);
}
int tav_api_sa_meta_manager_reserve_resume_all(tav_meta* list, uint16_t tag) {
    return ReserveEach(list, tag, nullptr, Reserve::Resume);
}
int tav_api_sa_meta_manager_reserve_pause_all(tav_meta* list, uint16_t tag) {
    return ReserveEach(list, tag, nullptr, Reserve::Pause);
}
int tav_api_sa_meta_manager_reserve_remove_file_all(tav_meta* list, uint16_t tag) {
    return ReserveEach(list, tag, nullptr, Reserve::RemoveFile);
}
int tav_api_sa_meta_manager_reserve_range_del(tav_meta* list, uint16_t tag, uint32_t segment) {
    int matched = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (!Live(m) || !TagMatches(m, tag) || !Covers(m, segment)) continue;
        MarkDeleted(list, m);
        matched = 1;
    }
    if (matched) ResetCaches();
    return matched;
}

/* ---- lookups ---- */

int tav_api_sa_meta_manager_get_num(tav_meta* list) {
    int n = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) n += Active(m);
    return n;
}

tav_meta* tav_api_sa_meta_manager_get_at(tav_meta* list, int index) {
    if (index < 0) return nullptr;
    if (g_nAtIndex == index && Active(g_pAtCache)) return g_pAtCache;
    int i = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (!Active(m)) continue;
        if (i++ == index) {
            g_pAtCache = m;
            g_nAtIndex = index;
            return m;
        }
    }
    return nullptr;
}

tav_meta* tav_api_sa_meta_manager_get_first(tav_meta* list) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Active(m)) return m;
    return nullptr;
}
tav_meta* tav_api_sa_meta_manager_get_next(tav_meta* record) {
    return record == nullptr ? nullptr : tav_api_sa_meta_manager_get_first(record->next);
}
tav_meta* tav_api_sa_meta_manager_get_first_stat_pause(tav_meta* list) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m)) return m;
    return nullptr;
}
tav_meta* tav_api_sa_meta_manager_get_next_stat_pause(tav_meta* record) {
    return record == nullptr ? nullptr : tav_api_sa_meta_manager_get_first_stat_pause(record->next);
}

int tav_api_sa_meta_manager_get_index(tav_meta* list, const tav_meta* record) {
    if (!Active(record)) return -1;
    int i = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (m == record) return i;
        i += Active(m);
    }
    return -1;
}
int tav_api_sa_meta_manager_get_index_if_same_meta_info(tav_meta* list, const tav_meta* record) {
    return tav_api_sa_meta_manager_get_index(list, record);
}

tav_meta* tav_api_sa_meta_manager_search_all_by_content_id(tav_meta* list, uint32_t ctid) {
    if (Live(g_pSrchCache) && g_pSrchCache->ctid == ctid) return g_pSrchCache;
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && m->ctid == ctid) return g_pSrchCache = m;
    return nullptr;
}

namespace {
tav_meta* SearchByTagSegment(tav_meta* list, uint16_t tag, uint32_t segment, bool (*ok)(const tav_meta*)) {
    auto matches = [&](const tav_meta* m) { return ok(m) && m->app_tag == tag && Covers(m, segment); };
    if (g_pSrchCache != nullptr && matches(g_pSrchCache)) return g_pSrchCache;
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (matches(m)) return g_pSrchCache = m;
    return nullptr;
}
}  // namespace

tav_meta* tav_api_sa_meta_manager_search_by_apptag_and_cid(tav_meta* list, uint16_t tag, uint32_t segment) {
    return SearchByTagSegment(list, tag, segment, Active);
}
tav_meta* tav_api_sa_meta_manager_search_all_by_apptag_and_cid(tav_meta* list, uint16_t tag, uint32_t segment) {
    return SearchByTagSegment(list, tag, segment, Live);
}

tav_meta* tav_api_sa_meta_manager_search_by_name(tav_meta* list, const char* name) {
    tav_meta* found = nullptr;
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && strcmp(m->file_name, name) == 0) found = m;
    return found;
}

tav_meta* tav_api_sa_meta_manager_search_match_name(tav_meta* list, const char* text) {
    tav_meta* found = nullptr;
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && m->mode == TAV_META_RX && tav_api_sa_meta_manager_is_streaming_service(m) &&
            m->file_name[0] != 0 && strcmp(text, m->file_name) == 0)
            found = m;
    return found;
}

namespace {
bool Incompatible(const tav_meta* m, uint8_t mode) {
    return m->mode != mode && !(m->mode == TAV_META_RX && m->completed);
}
}  // namespace

tav_meta* tav_api_sa_meta_manager_get_content_if_compatibility_all(tav_meta* list, uint32_t ctid, uint8_t mode) {
    tav_meta* newest = nullptr;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (!Live(m) || m->ctid != ctid) continue;
        if (Incompatible(m, mode)) return nullptr;
        if (m->svckind == 0 && (newest == nullptr || m->change_time >= newest->change_time)) newest = m;
    }
    return newest;
}

uint8_t* tav_api_sa_meta_manager_get_pbm(tav_meta* record, uint32_t segment, int block) {
    if (record == nullptr || !Covers(record, segment)) return nullptr;
    uint32_t index = segment - record->cid_start;
    if (block < 0 || block >= tav_api_sa_meta_manager_blocks_in_segment(record, index)) return nullptr;
    if (record->completed) return record->all_ones;
    if (record->pbm[index] == nullptr && tav_api_sa_meta_manager_malloc_sbm(record) != 0) return nullptr;
    return record->pbm[index] + size_t(block) * TAV_PBM_ENTRY;
}

int tav_api_sa_meta_manager_is_exist_meta_info(tav_meta* list, const tav_meta* r) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && m->app_tag == r->app_tag && m->ctid == r->ctid && m->cid_start == r->cid_start &&
            m->cid_end == r->cid_end && m->sid_start == r->sid_start && m->sid_end == r->sid_end &&
            m->pid_start == r->pid_start && m->pid_end == r->pid_end && m->epsize == r->epsize && m->mode == r->mode)
            return 1;
    return 0;
}

int tav_api_sa_meta_manager_is_exist_conflict_content(tav_meta* list, const tav_meta* r) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (Live(m) && strcmp(m->file_name, r->file_name) == 0 && strcmp(m->folder, r->folder) == 0 &&
            (m->ctid != r->ctid || m->total_size != r->total_size))
            return 1;
    return 0;
}

int tav_api_sa_meta_manager_is_exist_compatibility_content_all(tav_meta* list, const tav_meta* r) {
    int same_file = 0;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (!Live(m) || m->ctid != r->ctid) continue;
        if (Incompatible(m, r->mode)) return 0;
        if (tav_api_sa_meta_manager_is_same_file(m, r)) same_file = 1;
    }
    return same_file;
}

int tav_api_sa_meta_manager_is_can_remove_file(tav_meta* list, const tav_meta* r) {
    if (r->mode != TAV_META_RX) return 0;
    if (r->completed && !tav_api_sa_meta_manager_is_streaming_service(r)) return 0;
    return tav_api_sa_meta_manager_is_using_file(list, r) ? 0 : 1;
}

int tav_api_sa_meta_manager_is_using_file(tav_meta* list, const tav_meta* r) {
    for (tav_meta* m = list; m != nullptr; m = m->next)
        if (m != r && Live(m) && m->mode == TAV_META_RX && !m->completed && m->ctid == r->ctid) return 1;
    return 0;
}

int tav_api_sa_meta_manager_is_supported_service(int kind) { return kind < 2 ? 1 : 0; }
int tav_api_sa_meta_manager_is_streaming_service(const tav_meta* r) { return r->svckind == 1; }
int tav_api_sa_meta_manager_is_partial_save(const tav_meta* r) { return r->svckind == 1; }
int tav_api_sa_meta_manager_is_same_apptag(const tav_meta* r, uint16_t tag) { return r->app_tag == tag; }
int tav_api_sa_meta_manager_is_same_file(const tav_meta* a, const tav_meta* b) {
    return tav_api_sa_meta_manager_segments(a) == tav_api_sa_meta_manager_segments(b) && a->sid_end == b->sid_end &&
           a->pid_end == b->pid_end && a->epsize == b->epsize;
}
int tav_api_sa_meta_manager_is_using(const char* text) { return text == nullptr || text[0] == 0; }

/* ---- other operations ---- */

void tav_api_sa_meta_manager_add(tav_meta** list, tav_meta* record) {
    record->next = nullptr;
    tav_meta** at = list;
    while (*at != nullptr) at = &(*at)->next;
    *at = record;
    tav_api_sa_meta_manager_update_changed_time(record);
    ResetCaches();
}

void tav_api_sa_meta_manager_add_ref(tav_meta* record) {
    if (record != nullptr && record->ref_count < 255) ++record->ref_count;
}
void tav_api_sa_meta_manager_release(tav_meta* record) {
    if (record != nullptr && record->ref_count > 0) --record->ref_count;
}

void tav_api_sa_meta_manager_update_changed_time(tav_meta* record) { record->change_time = Now(); }

void tav_api_sa_meta_manager_update_other_meta(tav_meta* list, tav_meta* record) {
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        if (m == record || !Live(m) || m->ctid != record->ctid || !tav_api_sa_meta_manager_is_same_file(m, record))
            continue;
        memcpy(m->sbm, record->sbm, sizeof m->sbm);
        tav_api_sa_meta_manager_memcpy_sbm(m, record);
        m->completed = record->completed;
        memcpy(m->progress, record->progress, 13);
        m->stats = record->stats;
        m->cur_cid = record->cur_cid + (m->cid_start - record->cid_start);
        m->cur_sid = uint8_t(record->cur_sid + (m->sid_start - record->sid_start));
    }
}

int tav_api_sa_meta_manager_malloc_sbm(tav_meta* record) {
    uint32_t n = tav_api_sa_meta_manager_segments(record);
    for (uint32_t s = 0; s < n && s < TAV_META_MAX_SEGMENTS; ++s) {
        if (record->pbm[s] != nullptr) continue;
        size_t bytes = size_t(tav_api_sa_meta_manager_blocks_in_segment(record, s)) * TAV_PBM_ENTRY;
        record->pbm[s] = static_cast<uint8_t*>(calloc(1, bytes));
        if (record->pbm[s] == nullptr) return -1;
    }
    return 0;
}

int tav_api_sa_meta_manager_memcpy_sbm(tav_meta* to, const tav_meta* from) {
    // Only records of the same shape share their unit bitmaps.
    if (!tav_api_sa_meta_manager_is_same_file(to, from)) return -1;
    uint32_t n = tav_api_sa_meta_manager_segments(to);
    for (uint32_t s = 0; s < n; ++s) {
        if (from->pbm[s] == nullptr) continue;
        size_t bytes = size_t(tav_api_sa_meta_manager_blocks_in_segment(to, s)) * TAV_PBM_ENTRY;
        if (to->pbm[s] == nullptr) to->pbm[s] = static_cast<uint8_t*>(malloc(bytes));
        if (to->pbm[s] == nullptr) return -1;
        memcpy(to->pbm[s], from->pbm[s], bytes);
    }
    return 0;
}

void tav_api_sa_meta_manager_free_sbm(tav_meta* record) {
    for (uint8_t*& p : record->pbm) {
        free(p);
        p = nullptr;
    }
}

void tav_api_sa_meta_manager_free_node(tav_meta** list, tav_meta* record, int force) {
    if (record == nullptr) return;
    for (tav_meta** at = list; *at != nullptr; at = &(*at)->next)
        if (*at == record) {
            *at = record->next;
            break;
        }
    bool remove = (force == 1 || record->remove_file) && tav_api_sa_meta_manager_is_can_remove_file(*list, record);
    CloseFiles(record);
    if (remove) RemoveFiles(record);
    if (g_pAtCache == record || g_pSrchCache == record) ResetCaches();
    FreeRecord(record);
}

void tav_api_sa_meta_manager_del_all(tav_meta** list) {
    while (*list != nullptr) tav_api_sa_meta_manager_free_node(list, *list, 1);
    ResetCaches();
    meta_count = 0;
    meta_cursor = 0;
}

void tav_api_sa_meta_manager_garbage(tav_meta** list) {
    for (tav_meta* m = *list; m != nullptr; m = m->next)
        if (m->completed && m->ref_count == 0) tav_api_sa_meta_manager_free_sbm(m);
    tav_meta** at = list;
    while (*at != nullptr) {
        tav_meta* m = *at;
        // A record in use by a sender or a receiving connection stays until released.
        if (m->deleted && m->ref_count == 0) {
            tav_api_sa_meta_manager_free_node(list, m, 0);
        } else {
            at = &m->next;
        }
    }
    ResetCaches();
}

void tav_api_sa_meta_cur_delete_all_tcp_sock() {
    for (tav_meta* m = meta_list; m != nullptr; m = m->next) DropConnections(m);
}

void tav_api_sa_meta_shutdown_all_tcp_sock_by_ip(uint32_t ip) {
    for (tav_meta* m = meta_list; m != nullptr; m = m->next) {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        tav_client_delete_one_tcp_data_sock_by_ip_in_one_content(&m->tcp_list, ip);
    }
}

void tav_api_sa_meta_manager_show_all(tav_meta* list) {
    FILE* f = tav_log_user_get_fp(2);
    if (f == nullptr) return;
    for (tav_meta* m = list; m != nullptr; m = m->next) {
        char hex[33];
        tav_util_convert_md5_to_hex_string(m->duid, hex);
        fprintf(f, "%s\n", hex);
    }
}

void tav_api_sa_meta_manager_rename_swap_file() {}
