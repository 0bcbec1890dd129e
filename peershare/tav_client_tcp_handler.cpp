// One accepted peer: the data units of a content this phone receives, the app messages a
// peer's app sends to an app of this phone (241, files stored in the app's download
// folder), and the peer engine's completion report (140) relayed to the app.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_path.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_tcp.h"
#include "tav_peer_tables.h"

std::mutex g_tcp_recv_mutex;

namespace {

enum { MSG_TYPE_DATA = 0, MSG_TYPE_REF = 1, MSG_TYPE_SEQ_DATA = 2, MSG_TYPE_SEQ_DATA_FIN = 3 };
enum { ERR_CREATE = 9, ERR_EMPTY = 15, ERR_ROOM = 20, ERR_FORMAT = 33, ERR_NO_APP = 168, ERR_DELIVERY = 171 };
constexpr int kSubHead = 23;
constexpr int kHeadAndSub = TAV_COM_HEAD_LEN + kSubHead;
constexpr int kEventType = 241;
// A peer that stops sending mid-message gives up its turn after this long.
constexpr int kRecvTimeoutSec = 3;

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

void Put32(uint8_t* p, uint32_t v) { tav_util_put_be32(p, v); }

int Peek(int sock, uint8_t* buf, int n) {
    ssize_t r = recv(sock, buf, size_t(n), MSG_PEEK | MSG_WAITALL);
    return r < 0 ? 0 : int(r);
}

struct App {
    bool found = false;
    uint16_t port = 0;
    std::string down;
    uint8_t hash[16] = {};
};

App FindApp(uint16_t tag) {
    App a;
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) return a;
    a.found = true;
    a.port = app->app_port;
    a.down = platform::MapDevicePath(std::string(app->app_downPath, strnlen(app->app_downPath, sizeof app->app_downPath)));
    memcpy(a.hash, app->app_hash, 16);
    return a;
}

// The message to the app with the app's next rolling ueatid; 0 delivered.
int Deliver(std::vector<uint8_t>& msg, uint16_t tag, uint16_t port) {
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
        if (app == nullptr) return -1;
        msg[1] = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    }
    {
        std::lock_guard<std::mutex> hold(g_send_queue_mutex);
        tav_util_push_send_msg_queue(tag, msg[1], msg.data(), int(msg.size()), 0, port);
    }
    return tav_util_send_udp_pkt(msg.data(), int(msg.size()), 0, port);
}

// The file of a MSG_TYPE_REF message: size bytes that follow the message on the
// connection, written in pieces into a private temporary file in the app's folder and
// renamed over the name, so a link planted there is replaced, never followed. The full
// path, or an error number.
int StoreFile(int sock, const App& app, const std::string& name, uint64_t size, std::string* path) {
    if (!platform::IsPlainFileName(name)) {
        TAV_WARN("w-fopen error[%s]", name.c_str());
        return ERR_CREATE;
    }
    std::string tmpl = app.down + "/.tavrin_recv.XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    int fd = mkstemp(t.data());
    if (fd < 0) {
        TAV_WARN("w-fopen error[%s]", tmpl.c_str());
        if (access(app.down.c_str(), F_OK) != 0) TAV_WARN("cannot access[%s]", app.down.c_str());
        return ERR_CREATE;
    }
    uint8_t piece[16384];
    uint64_t left = size;
    bool ok = true;
    while (left > 0 && ok) {
        int want = left < sizeof piece ? int(left) : int(sizeof piece);
        int got = tav_util_tcp_recv(sock, piece, want, 0);
        ok = got == want && write(fd, piece, size_t(got)) == got;
        left -= uint64_t(got > 0 ? got : 0);
    }
    ok = close(fd) == 0 && ok;
    *path = app.down + "/" + name;
    if (!ok || rename(t.data(), path->c_str()) != 0) {
        unlink(t.data());
        return ERR_CREATE;
    }
    return 0;
}

// Waits, holding nothing, until the peer sends or the engine stops; true when it sent.
bool AwaitData(int sock) {
    while (!mc.stop_flag.load()) {
        pollfd p{sock, POLLIN, 0};
        int r = poll(&p, 1, 200);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
    return false;
}

void UnitsBroken(tav_meta* m, uint32_t ip, const char* line, int got) {
    tav_log(line, got, TAV_DATA_UNIT_LEN);
    uint8_t sender[16] = {};
    tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(m->app_tag, ip, sender);
    tav_api_send_transfer_file_error_alarm(m->app_tag, m->ctid, 2, sender, m->duid, __func__, __LINE__);
}

// The data units of a content this phone receives, from the first one on. Only a current
// neighbour of the content's tag (its holder, when it has one) may write into it.
void ServeUnits(int sock, uint32_t ip, uint8_t* unit, int got) {
    uint16_t tag = uint16_t(unit[1] << 8 | unit[2]);
    uint32_t segment = tav_util_get_be32(unit + 6);
    tav_meta* m = nullptr;
    {
        tav_client_mutex_lock_related_meta();
        int index = -1;
        if (tav_client_do_i_need_to_download(tag, segment, unit[3], &index, nullptr))
            m = tav_api_sa_meta_manager_get_at(meta_list, index);
        if (m != nullptr && !tav_client_is_content_peer(m, ip)) {
            TAV_WARN("units for content 0x%x from 0x%x, which does not hold it", m->ctid, ip);
            m = nullptr;
        }
        tav_api_sa_meta_manager_add_ref(m);
        tav_client_mutex_unlock_related_meta();
    }
    if (m == nullptr) return;
    bool listed = false;
    {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        listed = tav_client_find_tcp_data_sock_by_ip(&m->tcp_list, ip, TAV_TCP_KIND_RECV_SEQ) != nullptr ||
                 tav_client_insert_tcp_data_sock_for_receiver(&m->tcp_list, sock, ip, TAV_TCP_KIND_RECV_SEQ) != nullptr;
        if (!listed) tav_log("[#insert fail] tcp data node\n");
    }
    for (int n = 1; listed; ++n) {
        bool deleted;
        {
            tav_client_mutex_lock_related_meta();
            deleted = m->deleted;
            tav_client_mutex_unlock_related_meta();
        }
        if (mc.stop_flag.load() || deleted) break;
        // The group went with its owner mid-content: the app hears its content broke, as
        // it does when the connection closes first (which of the two comes first is chance).
        if (tavrin_rx_bye_from_go.load()) {
            tav_client_mutex_lock_related_meta();
            bool whole = m->stats.down_complete != 0;
            tav_client_mutex_unlock_related_meta();
            if (!whole) UnitsBroken(m, ip, "[#TCP DATA-RECV CHK]- GROUP OWNER LEFT. recv_siz[%d] try_siz[%d]\n", got);
            break;
        }
        int r = tav_client_data_recv_process(sock, unit[0], unit, got, ip);
        tav_client_flush_app_outbox();
        if (r == 1 || r == -2) break;
        if (n % 200 == 0) usleep(1000);
        // Between exchanges the holder may be silent for a while; only a stop ends the wait.
        if (!AwaitData(sock)) break;
        got = tav_util_tcp_recv(sock, unit, TAV_DATA_UNIT_LEN, 0);
        if (got < 0) {
            UnitsBroken(m, ip, "[#TCP DATA-RECV NG]- CLOSE SOCKET and EXIT. recv_siz[%d] try_siz[%d]\n", got);
            break;
        }
        if (got == 0) {
            UnitsBroken(m, ip, "[#TCP DATA-RECV CHK]- CLOSE SOCKET and EXIT. recv_siz[%d] try_siz[%d]\n", got);
            break;
        }
        if (got < TAV_DATA_UNIT_LEN) {
            if (tav_client_data_recv_process(sock, unit[0], unit, got, ip) != 1)
                UnitsBroken(m, ip, "[#TCP DATA-RECV CHK]- CLOSE SOCKET and EXIT. recv_siz[%d] try_siz[%d]\n", got);
            tav_client_flush_app_outbox();
            break;
        }
    }
    {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        if (tav_client_delete_tcp_data_sock_by_sock(&m->tcp_list, sock, 0) == 0)
            tav_log("[handle tcp] RECV TCP DATA IS FIN\n");
    }
    {
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        if (mc.fsm_status.load() == TAVRIN_P2P_RECV) tav_client_set_fsm_status(__func__, TAVRIN_INIT);
    }
    tav_client_mutex_lock_related_meta();
    tav_api_sa_meta_manager_release(m);
    tav_client_mutex_unlock_related_meta();
}

// A completion report (app hash, this phone's content id, bytes, 1, the receiver's
// address) is the receiver's own: it comes from the address it names, that address is
// the neighbour whose app the hash names, and the content is one this phone shares that
// the neighbour asked for (or one whose requester list is full).
bool CompletionFromItsReceiver(const std::vector<uint8_t>& msg, uint16_t tag, uint32_t ip) {
    constexpr size_t kBody = 34;
    if (msg.size() < TAV_COM_HEAD_LEN + kBody) return false;
    const uint8_t* b = msg.data() + TAV_COM_HEAD_LEN;
    uint32_t named;
    memcpy(&named, b + 29, 4);
    if (named != ip) return false;
    uint8_t mac[6];
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> hold(g_nbr_mutex);
        for (tav_nbr_node* n = nbr_head; n != nullptr && !known; n = n->next)
            if (n->app_tag == tag && n->ip == ip && memcmp(n->app_hash, b, 16) == 0) {
                memcpy(mac, n->mac, 6);
                known = true;
            }
    }
    // A receiver whose beacon has not been heard yet (a small content can be whole before
    // its first one) is known by the address it asked from.
    uint32_t number = known ? tav_client_requester_number(mac) : 0;
    uint32_t ctid = Get32(b + 16);
    bool asked = false;
    tav_client_mutex_lock_related_meta();
    for (tav_meta* m = meta_list; m != nullptr && !asked; m = m->next) {
        if (m->deleted || m->mode != TAV_META_TX || m->app_tag != tag || (m->ctid != ctid && m->txid != ctid)) continue;
        asked = known && m->req_hash_n >= 20;
        for (int i = 0; i < m->req_hash_n; ++i)
            asked = asked || (known && m->req_hash[i] == number) || m->req_ip[i] == ip;
    }
    tav_client_mutex_unlock_related_meta();
    return asked;
}

// The error report a phone without the addressed app sends back to the phone whose app
// sent the message (its TCP server), laid out as the report to an app (type 244): event
// type 240, error 168, the message's kind and destination, the sender's id as the message
// carried it, body byte 18 of the message, 0. Without it the sending app never learns
// that nobody took its message.
constexpr uint8_t kPeerErrorType = 244;
constexpr uint16_t kPeerErrorBody = 22;

void ReportNoAppToSender(const uint8_t msg[kHeadAndSub], uint16_t tag, uint32_t ip) {
    uint8_t out[TAV_COM_HEAD_LEN + kPeerErrorBody] = {};
    tav_com_head h{kPeerErrorType, 0, tag, kPeerErrorBody};
    tav_api_write_com_head(out, &h);
    uint8_t* b = out + TAV_COM_HEAD_LEN;
    b[0] = AE_INTF_SEND_TO_TCPMSG_REQ;
    b[1] = ERR_NO_APP;
    memcpy(b + 2, msg + 6, 2);
    memcpy(b + 4, msg + 8, 16);
    b[20] = msg[24];
    if (tav_util_send_tcp_pkt(out, int(sizeof out), ip, IDLS_TCP_PORT) != 0)
        tav_log("[#NG] no-app report to 0x%x not sent\n", ip);
}

// A peer's report that its phone has no app for a message this phone's app sent: taken
// only as that report (error 168 to a request 240) and only from a neighbour of the app's
// tag, and given to the app as its own error report, naming the neighbour by its id.
void ServePeerError(const std::vector<uint8_t>& msg, uint16_t tag, uint32_t ip) {
    const uint8_t* b = msg.data() + TAV_COM_HEAD_LEN;
    if (msg.size() < TAV_COM_HEAD_LEN + kPeerErrorBody || b[0] != AE_INTF_SEND_TO_TCPMSG_REQ || b[1] != ERR_NO_APP) {
        tav_log("[#TCP EVENT#] handle tcp default case[%d]\n", msg[0]);
        return;
    }
    uint8_t report[25] = {};  // as the app's own request would give its fields back
    if (tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(tag, ip, report + 8) < 0) {
        TAV_WARN("no-app report from 0x%x, which is no neighbour of app 0x%x", ip, tag);
        return;
    }
    memcpy(report + 6, b + 2, 2);
    report[24] = b[20];
    tav_client_send_tcpmsg_error_to_app(report, tag, AE_INTF_SEND_TO_TCPMSG_REQ, ERR_NO_APP);
}

// Reads and serves one message; true when the connection carries more.
bool ServeOne(int sock, uint32_t ip) {
    uint8_t head[kHeadAndSub];
    if (!AwaitData(sock)) return false;
    std::unique_lock<std::mutex> turn(g_tcp_recv_mutex);
    int n = Peek(sock, head, TAV_COM_HEAD_LEN);
    if (n < TAV_COM_HEAD_LEN) {
        turn.unlock();
        tav_log("[#TCP PEEK_MSG ERROR]- recv_siz[%d] try_siz[%d]\n", n, TAV_COM_HEAD_LEN);
        return false;
    }
    tav_com_head h;
    tav_api_read_com_head(head, &h);
    App app;
    if (h.type > 100) {
        app = FindApp(h.app_tag);
        if (!app.found) {
            uint8_t sent[kHeadAndSub];
            bool relay = h.type == AE_INTF_SEND_TO_TCPMSG_REQ && Peek(sock, sent, kHeadAndSub) == kHeadAndSub;
            turn.unlock();
            tav_log("not found app[0x%x]\n", h.app_tag);
            tav_client_send_tcpmsg_error_to_app(nullptr, 0xffff, kEventType, ERR_NO_APP);
            if (relay) ReportNoAppToSender(sent, h.app_tag, ip);
            return false;
        }
    }
    if (h.type == AE_INTF_SEND_TO_TCPMSG_REQ) {
        n = Peek(sock, head, kHeadAndSub);
        if (n < kHeadAndSub || h.body_len < kSubHead) {
            turn.unlock();
            tav_log("[#NG]MSG_PEEK - recv_siz[%d] try_siz[%d]\n", n, kHeadAndSub);
            tav_client_send_tcpmsg_error_to_app(nullptr, h.app_tag, kEventType, ERR_FORMAT);
            return false;
        }
        uint8_t hash[16];
        if (tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(h.app_tag, ip, hash) < 0)
            tav_log("[#tav_client_handle_tcp_client] before handling, not found neighbor\n");
        if (head[6] > MSG_TYPE_SEQ_DATA_FIN) {
            turn.unlock();
            tav_log("not found the receiver tcp data type[%d]\n", head[6]);
            tav_client_send_tcpmsg_error_to_app(head, h.app_tag, kEventType, ERR_FORMAT);
            return false;
        }
    }
    if (h.type == 12 || h.type == 13) {
        uint8_t unit[TAV_DATA_UNIT_LEN];
        int got = tav_util_tcp_recv(sock, unit, TAV_DATA_UNIT_LEN, 0);
        turn.unlock();
        if (got <= TAV_TCP_UNIT_HEAD) {
            tav_log("[#TCP RECV ERROR]- recv_siz[%d] try_siz[%d]\n", got, TAV_DATA_UNIT_LEN);
            return false;
        }
        ServeUnits(sock, ip, unit, got);
        return false;
    }
    // The file of a MSG_TYPE_REF message is not part of what is read here.
    std::vector<uint8_t> msg(size_t(TAV_COM_HEAD_LEN) + h.body_len);
    int got = tav_util_tcp_recv(sock, msg.data(), int(msg.size()), 0);
    if (got != int(msg.size())) {
        turn.unlock();
        tav_log("[#TCP RECV ERROR]- recv_siz[%d] try_siz[%d]\n", got, int(msg.size()));
        if (h.type > 100) tav_client_send_tcpmsg_error_to_app(nullptr, h.app_tag, kEventType, ERR_FORMAT);
        return false;
    }
    turn.unlock();
    tav_log("handle tcp start : #msg_buf[0x%x] #type[0x%x]\n", 0, h.type);
    if (h.type == 140) {
        if (!CompletionFromItsReceiver(msg, h.app_tag, ip)) {
            TAV_WARN("completion report from 0x%x that is not its receiver's", ip);
            return false;
        }
        if (Deliver(msg, h.app_tag, app.port) != 0) {
            tav_log("[#NG] UDP EA_INTF_REMOTE_PROGRESS_COMPLETED msg send error");
            tav_api_send_engine_warning_alarm(h.app_tag, ERR_DELIVERY, 'W', app.hash, __func__, __LINE__);
        }
        return false;
    }
    if (h.type == kPeerErrorType) {
        ServePeerError(msg, h.app_tag, ip);
        return false;
    }
    if (h.type != AE_INTF_SEND_TO_TCPMSG_REQ) {
        tav_log("[#TCP EVENT#] handle tcp default case[%d]\n", h.type);
        return false;
    }
    msg[0] = kEventType;
    uint8_t kind = msg[6];
    if (kind == MSG_TYPE_DATA) {
        tav_log("MSG_TYPE_DATA\n");
    } else if (kind == MSG_TYPE_REF) {
        tav_log("MSG_TYPE_REF\n");
        uint64_t size = Get32(&msg[25]);
        if (size == 0) {
            tav_log("data_siz is zero\n");
            tav_client_send_tcpmsg_error_to_app(msg.data(), h.app_tag, kEventType, ERR_EMPTY);
            return false;
        }
        uint64_t avail = tav_util_available_size_fs(app.down.c_str());
        if (avail <= size || avail <= TAV_BLOCK_BYTES) {
            tav_log("#pNode->app_downPath[%s] #avail[%llu] #write_try_siz[%llu]\n", app.down.c_str(),
                    (unsigned long long)avail, (unsigned long long)size);
            tav_client_send_tcpmsg_error_to_app(msg.data(), h.app_tag, kEventType, ERR_ROOM);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(&msg[kHeadAndSub]), h.body_len - kSubHead);
        std::string path;
        int err = StoreFile(sock, app, name, size, &path);
        if (err != 0) {
            tav_client_send_tcpmsg_error_to_app(msg.data(), h.app_tag, kEventType, uint8_t(err));
            return false;
        }
        // The app learns the full path; 6 padding bytes follow it.
        msg.resize(kHeadAndSub);
        msg.insert(msg.end(), path.begin(), path.end());
        msg.insert(msg.end(), 6, 0);
        Put32(&msg[25], uint32_t(path.size()));
        tav_com_head out{msg[0], msg[1], h.app_tag, uint16_t(kSubHead + path.size() + 6)};
        tav_api_write_com_head(msg.data(), &out);
    } else if (kind == MSG_TYPE_SEQ_DATA) {
        tav_log("MSG_TYPE_SEQ_DATA\n");
        std::lock_guard<std::mutex> hold(g_tcp_in_list_mutex);
        if (tav_client_find_tcp_data_sock_by_ip(&g_tcp_in_list, ip, TAV_TCP_KIND_RECV_DATA) == nullptr &&
            tav_client_insert_tcp_data_sock_for_receiver(&g_tcp_in_list, sock, ip, TAV_TCP_KIND_RECV_DATA) == nullptr)
            tav_log("[#insert fail] tcp data node\n");
    }
    if (Deliver(msg, h.app_tag, app.port) != 0) {
        tav_log("[#NG] UDP connected msg send error");
        tav_client_send_tcpmsg_error_to_app(msg.data(), h.app_tag, kEventType, ERR_DELIVERY);
        return false;
    }
    if (kind == MSG_TYPE_SEQ_DATA) {
        tav_log("MSG_TYPE_SEQ_DATA\n");
        return true;
    }
    if (kind == MSG_TYPE_SEQ_DATA_FIN) {
        tav_log("MSG_TYPE_SEQ_DATA_FIN\n");
        std::lock_guard<std::mutex> hold(g_tcp_in_list_mutex);
        tav_client_delete_tcp_data_sock_by_sock(&g_tcp_in_list, sock, 0);
    }
    return false;
}

}  // namespace

void* tav_client_handle_tcp_client(void* p) {
    tav_tcp_client_param param = *static_cast<tav_tcp_client_param*>(p);
    free(p);
    tav_log("IN PARAM: sock[%d] ip[0x%x] port[%d]\n", param.sock, param.ip, param.port);
    if (mc.stop_flag.load()) {
        tav_log("[%s:%d]exit flag is true. return\n", __func__, __LINE__);
        close(param.sock);
        return nullptr;
    }
    timeval limit{kRecvTimeoutSec, 0};
    setsockopt(param.sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    while (!mc.stop_flag.load() && ServeOne(param.sock, param.ip)) {
    }
    {
        // A sequence the peer left unfinished leaves the list with the connection.
        std::lock_guard<std::mutex> hold(g_tcp_in_list_mutex);
        tav_client_delete_tcp_data_sock_by_sock(&g_tcp_in_list, param.sock, 0);
    }
    tav_log("handle tcp finish : #buf[0x%x]\n", 0);
    close(param.sock);
    return nullptr;
}
