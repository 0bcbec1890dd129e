#include "tav_client_tcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device_path.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_response_func.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

tav_tcp_data_list g_tcp_msg_list{0, nullptr};
tav_tcp_data_list g_tcp_in_list{0, nullptr};
std::mutex g_tcp_msg_list_mutex, g_tcp_in_list_mutex, g_content_tcp_mutex;

namespace {

enum { MSG_TYPE_DATA = 0, MSG_TYPE_REF = 1, MSG_TYPE_SEQ_DATA = 2, MSG_TYPE_SEQ_DATA_FIN = 3 };
constexpr int kMsgFixed = 29;  // head and the fields up to the name
constexpr int kAddrRetries = 10;
constexpr int kAddrRetryMs = 400;
constexpr int kReplyPolls = 180;
constexpr int kReplyPollMs = 100;

sockaddr_in Address(uint32_t ip, uint16_t port) { return tav_util_inet_addr(ip, port); }

tav_tcp_data_node* NewNode(uint8_t kind, int sock, uint32_t ip, bool owned) {
    auto* n = new (std::nothrow) tav_tcp_data_node{};
    if (n == nullptr) return nullptr;
    n->reply = static_cast<uint8_t*>(calloc(1, TAV_TCP_MSG_MAX));
    if (n->reply == nullptr) {
        delete n;
        return nullptr;
    }
    n->kind = kind;
    n->sock = sock;
    n->ip = ip;
    n->state = TAV_TCP_NEW;
    n->owned = owned;
    return n;
}

void PushFront(tav_tcp_data_list* list, tav_tcp_data_node* n) {
    n->next = list->first;
    list->first = n;
    if (list->count < INT8_MAX) ++list->count;
}

// Ends a connection as the list lets go of it. Sockets the list opened are closed; an
// accepted one is only shut down, which wakes the thread that serves and closes it.
void Release(tav_tcp_data_node* n, bool shut) {
    if (n->sock >= 0) {
        if (shut || n->owned) shutdown(n->sock, SHUT_RDWR);
        if (n->owned) close(n->sock);
    }
    free(n->reply);
    delete n;
}

// Connects within a bound: list connections are made under the list's mutex, which the
// network reset and the engine's exit also take, so a peer that no longer answers must not
// hold them for the kernel's minutes of retries.
constexpr int kConnectMs = 3000;
int ConnectWithin(int fd, uint32_t ip, uint16_t port) {
    sockaddr_in to = Address(ip, port);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        rc = poll(&p, 1, kConnectMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0
                                                                                                           : -1;
    }
    if (fcntl(fd, F_SETFL, flags) < 0) return -1;
    return rc;
}

void Unlinked(tav_tcp_data_list* list) {
    if (list->count > 0) --list->count;
}

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

void Put32(uint8_t* p, uint32_t v) { tav_util_put_be32(p, v); }

}  // namespace

/* ---- server ---- */

int tav_tcp_server_conf(uint16_t* port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("socket");
        return -1;
    }
    tav_log("http conf-1\n");
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) {
        close(fd);
        TAV_ERROR_EXIT("setsockopt SO_REUSEADDR");
        return -1;
    }
    tav_log("http conf-2\n");
    sockaddr_in a = Address(htonl(INADDR_ANY), *port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        perror("bind");
        close(fd);
        return -1;
    }
    if (*port == 0) {
        socklen_t len = sizeof a;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
            perror("getsockname");
            close(fd);
            return -1;
        }
        *port = ntohs(a.sin_port);
    }
    tav_log("http conf-3\n");
    if (listen(fd, backlog) < 0) {
        perror("listen");
        close(fd);
        return -1;
    }
    tav_log("http conf-4\n");
    return fd;
}

void* tav_client_idls_tcp_srv(void*) {
    uint16_t port = IDLS_TCP_PORT;
    int srv = tav_tcp_server_conf(&port, 100);
    if (srv < 0) {
        TAV_ERROR_EXIT("tcp_srv_sock creating fail");
        return nullptr;
    }
    mc.sock_tcp_srv = srv;
    while (!mc.stop_flag.load()) {
        pollfd p{srv, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int fd = accept4(srv, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
        if (mc.stop_flag.load()) {
            if (fd >= 0) close(fd);
            if (fd < 0) tav_log("accept fail : exit flag is true\n");
            break;
        }
        if (fd < 0) {
            TAV_WARN("TCP ACCEPT IS FAILED. SOCK[%d]", srv);
            usleep(100);
            continue;
        }
        // Only phones of the group network may talk to the engine.
        if (!tav_client_is_from_group_net(from.sin_addr.s_addr)) {
            tav_log("[#TCP] connection from 0x%x outside the group network closed\n", from.sin_addr.s_addr);
            close(fd);
            continue;
        }
        auto* param = static_cast<tav_tcp_client_param*>(malloc(sizeof(tav_tcp_client_param)));
        if (param == nullptr) {
            TAV_WARN("malloc fail. tcp server can't create the param info for client");
            close(fd);
            continue;
        }
        *param = {fd, from.sin_addr.s_addr, from.sin_port};
        if (tav_util_start_detached(tav_client_handle_tcp_client, param) != 0) {
            close(fd);
            free(param);
            TAV_ERROR_EXIT("tav_client_handle_tcp_client thread create error");
            break;
        }
    }
    return nullptr;
}

/* ---- connection lists ---- */

tav_tcp_data_node* tav_client_insert_tcp_data_sock_for_receiver(tav_tcp_data_list* list, int sock, uint32_t ip,
                                                                uint8_t kind) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return nullptr;
    }
    tav_tcp_data_node* n = NewNode(kind, sock, ip, false);
    if (n != nullptr) PushFront(list, n);
    return n;
}

tav_tcp_data_node* tav_client_insert_tcp_data_sock_for_sender(tav_tcp_data_list* list, uint32_t ip, uint8_t kind) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return nullptr;
    }
    int fd = tav_util_create_tcp_socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0, 0xC0);
    if (fd < 0) {
        TAV_ERROR_EXIT("[#send data tcp-socket] creating socket fail");
        return nullptr;
    }
    if (ConnectWithin(fd, ip, IDLS_TCP_PORT) < 0) {
        TAV_WARN("[#NG] connect fail");
        close(fd);
        return nullptr;
    }
    tav_tcp_data_node* n = NewNode(kind, fd, ip, true);
    if (n == nullptr) {
        close(fd);
        return nullptr;
    }
    PushFront(list, n);
    return n;
}

tav_tcp_data_node* tav_client_find_tcp_data_sock_by_ip(tav_tcp_data_list* list, uint32_t ip, uint8_t kind) {
    if (list == nullptr) return nullptr;
    for (tav_tcp_data_node* n = list->first; n != nullptr; n = n->next)
        if (n->ip == ip && n->kind == kind) return n;
    return nullptr;
}

int tav_client_is_tcp_node_by_node_addr(tav_tcp_data_list* list, const tav_tcp_data_node* node, uint8_t kind) {
    if (list == nullptr) return 0;
    for (tav_tcp_data_node* n = list->first; n != nullptr; n = n->next)
        if (n == node && n->kind == kind) return 1;
    return 0;
}

int tav_client_is_tcp_data_sock_by_fd(tav_tcp_data_list* list, int sock, uint8_t kind) {
    if (list == nullptr) return 0;
    for (tav_tcp_data_node* n = list->first; n != nullptr; n = n->next)
        if (n->sock == sock && n->kind == kind) return 1;
    return 0;
}

int tav_client_delete_tcp_data_sock_by_sock(tav_tcp_data_list* list, int sock, int shutdown_flag) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return -1;
    }
    for (tav_tcp_data_node** at = &list->first; *at != nullptr; at = &(*at)->next) {
        tav_tcp_data_node* n = *at;
        if (n->sock != sock) continue;
        *at = n->next;
        Unlinked(list);
        Release(n, shutdown_flag == 1);
        return 0;
    }
    return -1;
}

int tav_client_delete_one_tcp_data_sock_by_ip_in_one_content(tav_tcp_data_list* list, uint32_t ip) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return -1;
    }
    tav_log("DELETE ONE BY IP[0x%x] IN\n", ip);
    for (tav_tcp_data_node** at = &list->first; *at != nullptr; at = &(*at)->next) {
        tav_tcp_data_node* n = *at;
        if (n->ip != ip) continue;
        *at = n->next;
        Unlinked(list);
        Release(n, true);
        tav_log("DELETE ONE BY IP OUT\n");
        return 0;
    }
    tav_log("DELETE ONE BY IP OUT\n");
    return -1;
}

void tav_client_delete_all_tcp_data_sock_in_one_content(tav_tcp_data_list* list) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return;
    }
    tav_tcp_data_node* n = list->first;
    while (n != nullptr) {
        tav_tcp_data_node* next = n->next;
        Release(n, true);
        n = next;
    }
    list->first = nullptr;
    list->count = 0;
}

void tav_client_close_all_tcp_data_sock_in_one_content(tav_tcp_data_list* list) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return;
    }
    tav_log("CLOSE ALL IN\n");
    for (tav_tcp_data_node* n = list->first; n != nullptr; n = n->next) {
        if (n->sock < 0) continue;
        tav_log("SHUTDOWN SOCK[%d]\n", n->sock);
        shutdown(n->sock, SHUT_RDWR);
        if (n->owned) close(n->sock);
        n->sock = -1;
    }
    tav_log("CLOSE ALL OUT\n");
}

void tav_client_show_all_tcp_data_sock_in_cur_content(tav_tcp_data_list* list) {
    if (list == nullptr) {
        TAV_WARN("p_tcp_head is null");
        return;
    }
    tav_log("TCP LIST COUNT[%d]\n", list->count);
    for (tav_tcp_data_node* n = list->first; n != nullptr; n = n->next)
        tav_log("  SOCK[%d] IP[0x%x] KIND[%d] STATE[%d]\n", n->sock, n->ip, n->kind, n->state.load());
}

void tav_client_delete_tcp_lists() {
    {
        std::lock_guard<std::mutex> hold(g_tcp_msg_list_mutex);
        tav_client_delete_all_tcp_data_sock_in_one_content(&g_tcp_msg_list);
    }
    {
        std::lock_guard<std::mutex> hold(g_tcp_in_list_mutex);
        tav_client_delete_all_tcp_data_sock_in_one_content(&g_tcp_in_list);
    }
    std::lock_guard<std::mutex> hold(g_meta_list_mutex);
    tav_api_sa_meta_cur_delete_all_tcp_sock();
}

/* ---- data units ---- */

int tav_client_send_p2p_data_tcp(int sock, uint8_t* buffer, uint32_t segment, uint8_t block, uint8_t unit,
                                 uint8_t fin, const uint8_t* payload, tav_meta* content) {
    if (buffer == nullptr || content == nullptr || (fin != 255 && payload == nullptr)) {
        TAV_WARN("param is illegal. p_data_pkt[0x%x] data[0x%x] pContent[0x%x]", buffer != nullptr,
                 payload != nullptr, content != nullptr);
        return -1;
    }
    int out;
    {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        if (!tav_client_is_tcp_data_sock_by_fd(&content->tcp_list, sock, TAV_TCP_KIND_SEND_DATA)) {
            TAV_WARN("send data socket is not existed in the list");
            return -1;
        }
        // The list may drop the connection while the unit goes out; a copy keeps the
        // number from being closed and reused under the send.
        out = dup(sock);
    }
    if (out < 0) return -2;
    bool end = fin == 255;
    buffer[0] = end ? 13 : 12;
    buffer[1] = uint8_t(content->app_tag >> 8);
    buffer[2] = uint8_t(content->app_tag);
    buffer[3] = block;
    buffer[4] = unit;
    buffer[5] = !end && unit == fin ? 1 : 0;
    Put32(buffer + 6, segment);
    int n = end ? TAV_TCP_UNIT_HEAD : TAV_TCP_UNIT_LEN;
    if (!end) memcpy(buffer + TAV_TCP_UNIT_HEAD, payload, TAV_UNIT_PAYLOAD);
    int sent = tav_util_tcp_send(out, buffer, n, 0);
    close(out);
    if (sent <= 0) return -2;
    if (sent < n) return -3;
    return end ? 1 : 0;
}

/* ---- app TCP messages ---- */

int tav_client_send_tcpmsg_error_to_app(const uint8_t* message, uint16_t tag, uint8_t event_type, uint8_t number) {
    if (tag == 0xffff) {
        TAV_WARN("[#NG] TCPMSG - apptag[%d]", tag);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) {
        TAV_WARN("[#NG] TCPMSG - not found node");
        return -1;
    }
    tav_log("[ %s():%d] [#ERROR][#EA_INTF_TCPMSG_ERROR#] APP_TAG[0x%x] ERR_EVT_TYP[%d] ERR_NUM[%d]", __func__, __LINE__,
            tag, event_type, number);
    uint8_t body[22] = {};
    body[0] = event_type;
    body[1] = number;
    if (message != nullptr) {
        memcpy(body + 2, message + 6, 2);
        memcpy(body + 4, message + 8, 16);
        body[20] = message[24];
    }
    uint8_t ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    int r = tav_api_send_local_udp_pkt_with_com_head_port_push_queue(244, ueatid, tag, sizeof body, body,
                                                                     app->app_port, 0, 1);
    if (r != 0) TAV_WARN("[#NG:EA_INTF_TCPMSG_ERROR] ueatid[%d]", ueatid);
    return r;
}

namespace {

// What a send needs of the app, copied out under the app list.
struct AppInfo {
    bool found;
    uint8_t hash[16];
    std::string down;
};

AppInfo LookUpApp(uint16_t tag) {
    AppInfo info{false, {}, {}};
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) return info;
    info.found = true;
    memcpy(info.hash, app->app_hash, 16);
    info.down.assign(app->app_downPath, strnlen(app->app_downPath, sizeof app->app_downPath));
    return info;
}

// The file of a file message: it lies in the app's download folder, whatever the name
// says; a name that would reach elsewhere is refused like a missing file.
int OpenAppFile(const AppInfo& app, const std::string& name, bool full_path, int* fd_out) {
    std::string down = platform::MapDevicePath(app.down);
    std::string path;
    if (full_path) {
        path = name;
    } else {
        if (!platform::IsPlainFileName(name)) return -1;
        path = down + "/" + name;
    }
    char real_file[PATH_MAX], real_down[PATH_MAX];
    if (realpath(path.c_str(), real_file) == nullptr) {
        TAV_WARN("r-fopen error[%s]", path.c_str());
        if (access(path.c_str(), F_OK) != 0) TAV_WARN("cannot access[%s]", path.c_str());
        return -1;
    }
    const char* slash = strrchr(real_file, '/');
    std::string folder(real_file, size_t(slash - real_file));
    if (folder.empty()) folder = "/";
    if (realpath(down.c_str(), real_down) == nullptr || folder != real_down) return -1;
    int fd = open(real_file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        TAV_WARN("r-fopen error[%s]", path.c_str());
        return -1;
    }
    *fd_out = fd;
    return 0;
}

// A file message on one new connection: the message, then the file in pieces.
int SendFileMessage(const uint8_t* head, int head_len, int file, uint32_t ip) {
    int fd = tav_util_create_tcp_socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0, 0xC0);
    if (fd < 0) return -1;
    int result = -1;
    if (ConnectWithin(fd, ip, IDLS_TCP_PORT) == 0 &&
        tav_util_tcp_send(fd, head, head_len, 0) == head_len) {
        uint8_t piece[16384];
        ssize_t n;
        if (lseek(file, 0, SEEK_SET) == 0) {
            result = 0;
            while ((n = read(file, piece, sizeof piece)) > 0)
                if (tav_util_tcp_send(fd, piece, int(n), 0) != int(n)) {
                    result = -1;
                    break;
                }
            if (n < 0) result = -1;
        }
    }
    close(fd);
    return result;
}

uint32_t FindPeer(uint16_t tag, const uint8_t id[16]) {
    uint32_t ip = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(tag, id);
    for (int i = 1; ip == 0 && i <= kAddrRetries && !mc.stop_flag.load(); ++i) {
        TAV_WARN("[#RETRY:%d]not found the matching addr from DUID", i);
        tav_client_wait_for_stop_flag(kAddrRetryMs);
        ip = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(tag, id);
    }
    return ip;
}

// A kept connection to the peer, made when there is none. Sends the message on it; with
// wait, then waits for the peer's reply (copied into msg, its length returned), or the
// end of the exchange (0). -1 when sending failed.
int SendKept(uint32_t ip, const uint8_t* msg, int n, bool wait, uint8_t* reply_out) {
    tav_tcp_data_node* node;
    int sock;
    {
        std::lock_guard<std::mutex> hold(g_tcp_msg_list_mutex);
        if (mc.stop_flag.load()) return -1;
        node = tav_client_find_tcp_data_sock_by_ip(&g_tcp_msg_list, ip, TAV_TCP_KIND_MSG);
        if (node == nullptr) node = tav_client_insert_tcp_data_sock_for_sender(&g_tcp_msg_list, ip, TAV_TCP_KIND_MSG);
        if (node == nullptr) {
            TAV_WARN("[#insert fail] tcp msg node");
            return -1;
        }
        node->state = TAV_TCP_WAIT_REPLY;
        // The list may drop the connection while this thread sends; a copy of the socket
        // keeps the number from being reused under the send.
        sock = node->sock >= 0 ? dup(node->sock) : -1;
    }
    int ok = sock >= 0 ? tav_util_send_keep_tcp_pkt(sock, msg, n) : -1;
    if (sock >= 0) close(sock);
    if (ok != 0) {
        TAV_WARN("[#NG] tav_util_send_keep_tcp_pkt");
        return -1;
    }
    if (!wait) return 0;
    for (int poll_no = 0; poll_no < kReplyPolls && !mc.stop_flag.load(); ++poll_no) {
        {
            std::lock_guard<std::mutex> hold(g_tcp_msg_list_mutex);
            if (!tav_client_is_tcp_node_by_node_addr(&g_tcp_msg_list, node, TAV_TCP_KIND_MSG)) {
                TAV_WARN("===[SENDER: UNKNOWN NODE] tcp_msg_node[0x%x] is not exist in the list ===", 0);
                return 0;
            }
            uint8_t state = node->state.load();
            if (state == TAV_TCP_FINISHED) return 0;
            if (state == TAV_TCP_REPLY) {
                int len = node->reply_len > 0 && node->reply_len <= TAV_TCP_MSG_MAX ? node->reply_len
                                                                                     : TAV_TCP_MSG_MAX;
                memcpy(reply_out, node->reply, size_t(len));
                return len;
            }
        }
        tav_client_wait_for_stop_flag(kReplyPollMs);
    }
    std::lock_guard<std::mutex> hold(g_tcp_msg_list_mutex);
    if (tav_client_is_tcp_node_by_node_addr(&g_tcp_msg_list, node, TAV_TCP_KIND_MSG)) node->state = TAV_TCP_FINISHED;
    return 0;
}

// One message from the app (or a reply that continues it). Returns the length of the next
// message placed in msg, or 0 when the exchange ends.
int SendOne(uint8_t* msg, int n) {
    tav_com_head h;
    tav_api_read_com_head(msg, &h);
    AppInfo app = LookUpApp(h.app_tag);
    if (!app.found) {
        TAV_WARN("not found app[0x%x]", h.app_tag);
        return 0;
    }
    uint8_t report[25];  // the request's fields as the error report gives them back
    memcpy(report, msg, sizeof report);
    uint8_t peer[16];
    memcpy(peer, msg + 8, 16);
    memcpy(msg + 8, app.hash, 16);
    uint8_t kind = msg[6], dest = msg[7];
    auto fail = [&](uint8_t number) {
        tav_client_send_tcpmsg_error_to_app(report, h.app_tag, AE_INTF_SEND_TO_TCPMSG_REQ, number);
        return 0;
    };
    // The message as it travels: head and body as the app gave them.
    int msg_len = TAV_COM_HEAD_LEN + h.body_len;
    if (msg_len > n) msg_len = n;
    uint32_t name_len = Get32(msg + 25);
    std::string name;
    if (n >= kMsgFixed && name_len <= uint32_t(n - kMsgFixed))
        name.assign(reinterpret_cast<const char*>(msg + kMsgFixed), name_len);
    int file = -1;
    struct FileCloser {
        int& fd;
        ~FileCloser() {
            if (fd >= 0) close(fd);
        }
    } closer{file};
    if (kind == MSG_TYPE_REF) {
        if (name.empty() || OpenAppFile(app, name.c_str(), dest == 1, &file) != 0) return fail(TAV_TCPMSG_ERR_OPEN);
        struct stat st;
        if (fstat(file, &st) != 0 || st.st_size < 1) {
            TAV_WARN("ref-path file size[%d]", int(st.st_size));
            return fail(TAV_TCPMSG_ERR_EMPTY);
        }
        if (uint64_t(st.st_size) > UINT32_MAX) return fail(TAV_TCPMSG_ERR_SEND);
        Put32(msg + 25, uint32_t(st.st_size));
    } else if (kind != MSG_TYPE_DATA && kind != MSG_TYPE_SEQ_DATA) {
        TAV_WARN("not found the send tcp data type[%d]", kind);
        if (kind != MSG_TYPE_SEQ_DATA_FIN) return 0;
    }
    std::vector<uint32_t> peers;
    if (dest == 0) {
        uint32_t ip = FindPeer(h.app_tag, peer);
        if (ip == 0) {
            TAV_WARN("[#NG] not found the matching addr from DUID");
            return fail(TAV_TCPMSG_ERR_NOADDR);
        }
        peers.push_back(ip);
    } else {
        std::lock_guard<std::recursive_mutex> hold(g_nbr_mutex);
        for (tav_nbr_node* nb = tav_api_neighbor_manager_find_first_by_apptag(h.app_tag); nb != nullptr;
             nb = tav_api_neighbor_manager_find_next_by_apptag(nb, h.app_tag))
            peers.push_back(nb->ip);
        if (peers.empty()) TAV_WARN("not found the first nei-node[0x%x]", h.app_tag);
    }
    for (uint32_t ip : peers) {
        if (kind == MSG_TYPE_SEQ_DATA || kind == MSG_TYPE_SEQ_DATA_FIN) {
            uint8_t reply[TAV_TCP_MSG_MAX];
            int r = SendKept(ip, msg, msg_len, kind == MSG_TYPE_SEQ_DATA && dest == 0, reply);
            if (r < 0) return fail(TAV_TCPMSG_ERR_SEND);
            if (r > 0) {
                memcpy(msg, reply, size_t(r));
                return r;
            }
            if (kind == MSG_TYPE_SEQ_DATA_FIN) return 0;
        } else {
            int r = kind == MSG_TYPE_REF ? SendFileMessage(msg, msg_len, file, ip)
                                         : tav_util_send_tcp_pkt(msg, msg_len, ip, IDLS_TCP_PORT);
            if (r != 0) {
                TAV_WARN("[#NG] tav_util_send_tcp_pkt");
                fail(TAV_TCPMSG_ERR_SEND);
                if (dest == 0) return 0;
            }
        }
    }
    return 0;
}

}  // namespace

void* tav_client_send_connected_msg_from_app(void* p) {
    auto* param = static_cast<tav_tcpmsg_param*>(p);
    if (param == nullptr || param->length < 0) {
        TAV_WARN("PARAM IS WRONG. EXIT TCP SEND THREAD. param[0x%x] recv_len[%d]", param != nullptr,
                 param != nullptr ? param->length : 0);
        free(param);
        return nullptr;
    }
    uint8_t msg[TAV_TCP_MSG_MAX] = {};
    int n = param->length < TAV_TCP_MSG_MAX ? param->length : TAV_TCP_MSG_MAX;
    memcpy(msg, param->message, size_t(n));
    free(param);
    while (n >= TAV_COM_HEAD_LEN && !mc.stop_flag.load()) n = SendOne(msg, n);
    return nullptr;
}

int tav_client_take_tcpmsg_request(const uint8_t* message, int length) {
    tav_com_head h;
    tav_api_read_com_head(message, &h);
    const uint8_t* body = message + TAV_COM_HEAD_LEN;
    uint32_t ip = tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(h.app_tag, body + 2);
    if (ip != 0 && (body[0] == MSG_TYPE_SEQ_DATA || body[0] == MSG_TYPE_SEQ_DATA_FIN)) {
        std::unique_lock<std::mutex> hold(g_tcp_msg_list_mutex);
        tav_tcp_data_node* node = tav_client_find_tcp_data_sock_by_ip(&g_tcp_msg_list, ip, TAV_TCP_KIND_MSG);
        if (node != nullptr) {
            // A busy connection is waited for, unless it goes or the engine stops.
            while (node->state.load() == TAV_TCP_REPLY && !mc.stop_flag.load()) {
                hold.unlock();
                tav_client_wait_for_stop_flag(100);
                hold.lock();
                if (!tav_client_is_tcp_node_by_node_addr(&g_tcp_msg_list, node, TAV_TCP_KIND_MSG)) {
                    node = nullptr;
                    break;
                }
            }
            // The sequence goes on over the kept connection: the earlier message's wait for
            // a reply ends, and this one is sent on it (refusing it would leave every later
            // message of the sequence unsendable).
            if (node != nullptr) node->state = TAV_TCP_FINISHED;
        }
    }
    auto* param = static_cast<tav_tcpmsg_param*>(calloc(1, sizeof(tav_tcpmsg_param)));
    if (param == nullptr) {
        tav_log("malloc fail. tcp server can't create the param info for client");
        return 1;
    }
    param->length = length < TAV_TCP_MSG_MAX ? length : TAV_TCP_MSG_MAX;
    memcpy(param->message, message, size_t(param->length));
    if (tav_util_start_detached(tav_client_send_connected_msg_from_app, param) != 0) {
        free(param);
        TAV_ERROR_EXIT("tav_client_handle_tcp_client thread create error");
        return 1;
    }
    return tav_api_ea_manual_send_com_rslt_resp(message, EA_INTF_SEND_TO_TCPMSG_ACK, TAV_RSLT_OK);
}
