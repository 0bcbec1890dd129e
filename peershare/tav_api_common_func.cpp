#include "tav_api_common_func.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tav_api_app_reg_manager.h"
#include "tav_api_native_jni.h"
#include "tav_client.h"

void tav_api_read_com_head(const uint8_t* m, tav_com_head* h) {
    h->type = m[0];
    h->ueatid = m[1];
    h->app_tag = uint16_t(m[2] << 8 | m[3]);
    h->body_len = uint16_t(m[4] << 8 | m[5]);
}

void tav_api_write_com_head(uint8_t* m, const tav_com_head* h) {
    m[0] = h->type;
    m[1] = h->ueatid;
    m[2] = uint8_t(h->app_tag >> 8);
    m[3] = uint8_t(h->app_tag);
    m[4] = uint8_t(h->body_len >> 8);
    m[5] = uint8_t(h->body_len);
}

namespace {

// Head and body in one new buffer; nullptr with the result code set on failure.
uint8_t* Compose(uint8_t type, uint8_t ueatid, uint16_t tag, uint16_t body_len, const uint8_t* body, int* result) {
    if (body == nullptr && body_len != 0) {
        tav_log("[#NG] pPkt_body-param is null");
        *result = -1;
        return nullptr;
    }
    uint8_t* packet = static_cast<uint8_t*>(malloc(size_t(body_len) + TAV_COM_HEAD_LEN));
    if (packet == nullptr) {
        tav_log("[#NG] fail malloc() - send packet ");
        *result = -2;
        return nullptr;
    }
    tav_com_head head{type, ueatid, tag, body_len};
    tav_api_write_com_head(packet, &head);
    if (body_len) memcpy(packet + TAV_COM_HEAD_LEN, body, body_len);
    *result = 0;
    return packet;
}

int SendDatagram(const uint8_t* packet, int length, uint32_t ip_network, uint16_t port, bool broadcast) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        tav_log("[#NG] fail to create sock with option");
        return -3;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ip_network;
    to.sin_port = htons(port ? port : TAV_DEFAULT_APP_PORT);
    ssize_t sent = sendto(fd, packet, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    if (sent != length) {
        tav_log("[#NG] sendto size error - try-cnt[%d]-real-cnt[%d]", length, int(sent));
        return -4;
    }
    return 0;
}

int DeliverLocal(uint8_t type, uint8_t ueatid, uint16_t tag, uint16_t body_len, const uint8_t* body,
                 uint16_t port, int broadcast, bool need_socket) {
    int result;
    uint8_t* packet = Compose(type, ueatid, tag, body_len, body, &result);
    if (packet == nullptr) return result;
    int length = body_len + TAV_COM_HEAD_LEN;
    if (broadcast) {
        result = SendDatagram(packet, length, inet_addr(g_broadcast_ip), port, true);
    } else {
        if (need_socket) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            if (fd < 0) {
                tav_log("[#NG] fail to create sock with option");
                free(packet);
                return -3;
            }
            close(fd);
        }
        tav_api_jni_send_to_app(packet, length);
    }
    if (result == 0) tav_util_adq_add(&mc.adq, ueatid, tag, packet, length);
    free(packet);
    return result;
}

}  // namespace

int tav_api_send_local_udp_pkt_with_com_head_port(uint8_t type, uint8_t ueatid, uint16_t tag, uint16_t body_len,
                                                  const uint8_t* body, uint16_t port, int broadcast) {
    return DeliverLocal(type, ueatid, tag, body_len, body, port, broadcast, true);
}

int tav_api_send_local_udp_pkt_with_com_head_port_push_queue(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                             uint16_t body_len, const uint8_t* body,
                                                             uint16_t port, int broadcast, int keep) {
    if (keep == 1 && body_len != 0 && body != nullptr) {
        std::lock_guard<std::mutex> hold(g_send_queue_mutex);
        tav_util_push_send_msg_queue(tag, ueatid, body, body_len, htonl(INADDR_LOOPBACK), port);
    }
    return DeliverLocal(type, ueatid, tag, body_len, body, port, broadcast, true);
}

int tav_api_send_local_udp_pkt_with_com_head_port_sock(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                       uint16_t body_len, const uint8_t* body) {
    return DeliverLocal(type, ueatid, tag, body_len, body, 0, 0, false);
}

int tav_api_send_remote_udp_pkt_with_com_head_port_ip(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                      uint16_t body_len, const uint8_t* body, uint32_t ip,
                                                      uint16_t port) {
    int result;
    uint8_t* packet = Compose(type, ueatid, tag, body_len, body, &result);
    if (packet == nullptr) return result;
    result = SendDatagram(packet, body_len + TAV_COM_HEAD_LEN, htonl(ip), port, false);
    free(packet);
    return result;
}

int tav_api_send_remote_udp_pkt_with_com_head_port_ip_push_queue(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                                 uint16_t body_len, const uint8_t* body,
                                                                 uint32_t ip, uint16_t port, int keep) {
    if (keep == 1) {
        std::lock_guard<std::mutex> hold(g_send_queue_mutex);
        tav_util_push_send_msg_queue(tag, ueatid, body, body_len, htonl(ip), port);
    }
    return tav_api_send_remote_udp_pkt_with_com_head_port_ip(type, ueatid, tag, body_len, body, ip, port);
}

int tav_api_send_remote_tcp_pkt_with_com_head_port_ip(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                      uint16_t body_len, const uint8_t* body, uint32_t ip,
                                                      uint16_t port) {
    int result;
    uint8_t* packet = Compose(type, ueatid, tag, body_len, body, &result);
    if (packet == nullptr) return result;
    result = tav_util_send_tcp_pkt(packet, body_len + TAV_COM_HEAD_LEN, htonl(ip), port);
    if (result < 0) tav_log("[#NG] tav_util_send_tcp_pkt send fail");
    free(packet);
    return result < 0 ? -1 : 0;
}

/* ---- alarms ---- */

namespace {

constexpr int kAlarmLen = 82;

void BuildAlarm(uint8_t out[kAlarmLen], uint8_t error, char kind, const uint8_t id[16], const char* text) {
    memset(out, 0, kAlarmLen);
    out[0] = error;
    out[1] = uint8_t(kind);
    if (id != nullptr) memcpy(out + 2, id, 16);
    tav_util_omit_string(text, reinterpret_cast<char*>(out + 18), 63);
}

int SendWarning(tav_app_node* app, uint8_t error, char kind, const uint8_t* id, const char* text) {
    uint8_t body[kAlarmLen];
    BuildAlarm(body, error, kind, id ? id : app->app_hash, text);
    uint8_t ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    int r = tav_api_send_local_udp_pkt_with_com_head_port_push_queue(EA_INTF_WARN_ENGINE_ALRM, ueatid, app->app_tag,
                                                                     kAlarmLen, body, app->app_port, 0, 1);
    if (r != 0) tav_log("engine warning alarm fail");
    return r;
}

}  // namespace

int tav_api_send_engine_error_alarm2all(const char* message, const char* function, int line) {
    tav_log("[#EA_INTF_ERROR_ENGINE_EXIT#] ERR_MSG[%s] ERR_FUN[%s] ERR_LIN[%d]", message, function, line);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pF is null[%s:%d]\n", __func__, __LINE__);
        return -1;
    }
    char text[512];
    snprintf(text, sizeof text, "%s:%d %s", function, line, message);
    for (tav_app_node* app = pAM_H->next; app != pAM_T; app = app->next) {
        uint8_t body[kAlarmLen];
        BuildAlarm(body, mc.exit_cause.load(), 'E', app->app_hash, text);
        if (tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_ERROR_ENGINE_EXIT, 255, app->app_tag, kAlarmLen,
                                                          body, app->app_port, 0) != 0)
            tav_log("engine exit alarm fail");
    }
    return 0;
}

int tav_api_send_engine_warning_alarm(uint16_t tag, uint8_t error, char kind, const uint8_t id[16],
                                      const char* text, int line) {
    tav_log("[#EA_INTF_WARN_ENGINE_ALRM#] APP_TAG[0x%x] ERR_NUM[%d] ERR_KIND[%c] ERR_MSG[%s] ERR_LIN[%d]", tag, error,
            kind, text, line);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) {
        tav_log("[#NG] find node");
        return -1;
    }
    char composed[512];
    snprintf(composed, sizeof composed, "%s:%d", text, line);
    return SendWarning(app, error, kind, id, composed);
}

int tav_api_send_engine_warning_msgset_alarm(uint16_t tag, uint8_t error, char kind, const uint8_t id[16],
                                             const char* text) {
    tav_log("[#EA_INTF_WARN_ENGINE_ALRM#] APP_TAG[0x%x] ERR_NUM[%d] ERR_KIND[%c] ERR_MSG[%s]", tag, error, kind, text);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) {
        tav_log("[#NG] find node");
        return -1;
    }
    return SendWarning(app, error, kind, id, text);
}

int tav_api_send_engine_warning_alarm2all(uint8_t error, char kind, const char* text, int line) {
    tav_log("[#EA_INTF_WARN_ENGINE_ALRM#] ERR_NUM[%d] ERR_KIND[%c] ERR_MSG[%s] ERR_LIN[%d]", error, kind, text, line);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pF is null[%s:%d]\n", __func__, __LINE__);
        return -1;
    }
    char composed[512];
    snprintf(composed, sizeof composed, "%s:%d", text, line);
    for (tav_app_node* app = pAM_H->next; app != pAM_T; app = app->next) SendWarning(app, error, kind, nullptr, composed);
    return 0;
}

int tav_api_send_engine_heartbeat2all() {
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pF is null[%s:%d]\n", __func__, __LINE__);
        return -1;
    }
    uint32_t pid = uint32_t(getpid());
    uint8_t body[4] = {uint8_t(pid >> 24), uint8_t(pid >> 16), uint8_t(pid >> 8), uint8_t(pid)};
    for (tav_app_node* app = pAM_H->next; app != pAM_T; app = app->next)
        tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_ENGINE_HEARTBEAT, 255, app->app_tag, 4, body,
                                                      app->app_port, 0);
    return 0;
}

int tav_api_send_transfer_file_error_alarm(uint16_t tag, uint32_t ctid, uint8_t direction, const uint8_t id1[16],
                                           const uint8_t id2[16], const char* name, int line) {
    char text[512];
    snprintf(text, sizeof text, "%s:%d", name, line);
    tav_log("[#EA_INTF_TRANSDATA_ERROR#] ctid[0x%x] err_direct[%d] err_detail[%s]", ctid, direction, text);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) {
        tav_log("[#NG] find node");
        return -1;
    }
    uint8_t body[101] = {};
    tav_util_put_be32(body, ctid);
    if (id1 != nullptr) memcpy(body + 4, id1, 16);
    if (id2 != nullptr) memcpy(body + 20, id2, 16);
    body[36] = direction;
    memcpy(body + 37, text, strnlen(text, 62));
    uint8_t ueatid = tav_api_app_reg_manager_get_current_ea_ueatid(app);
    int r = tav_api_send_local_udp_pkt_with_com_head_port_push_queue(EA_INTF_TRANSDATA_ERROR, ueatid, tag,
                                                                     sizeof body, body, app->app_port, 0, 1);
    if (r != 0) tav_log("engine warning alarm fail");
    return r;
}
