#include "tav_api_response_func.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

namespace {

tav_com_head Head(const uint8_t* request) {
    tav_com_head h;
    tav_api_read_com_head(request, &h);
    return h;
}

}  // namespace

int tav_api_ea_manual_send_com_rslt_resp(const uint8_t* request, uint8_t answer_type, uint8_t result) {
    tav_com_head h = Head(request);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) return -1;
    return tav_api_send_local_udp_pkt_with_com_head_port(answer_type, h.ueatid, h.app_tag, 1, &result, app->app_port,
                                                         0) == 0 ? 0 : -1;
}

int tav_api_ea_manual_send_match_ip_resp(const uint8_t* request, uint8_t answer_type, uint32_t address) {
    tav_com_head h = Head(request);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) return -1;
    uint8_t body[4];
    memcpy(body, &address, 4);  // as the neighbour table holds it
    return tav_api_send_local_udp_pkt_with_com_head_port(answer_type, h.ueatid, h.app_tag, 4, body, app->app_port,
                                                         0) == 0 ? 0 : -1;
}

int tav_api_ea_manual_send_register_resp(const uint8_t* request, uint8_t result) {
    tav_com_head h = Head(request);
    uint8_t body[133] = {};
    body[0] = result;
    uint32_t pid = uint32_t(getpid());
    body[1] = uint8_t(pid >> 24);
    body[2] = uint8_t(pid >> 16);
    body[3] = uint8_t(pid >> 8);
    body[4] = uint8_t(pid);
    memcpy(body + 5, TAVRIN_ENGINE_VERSION, sizeof TAVRIN_ENGINE_VERSION);
    return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_APP_REG_RESP, h.ueatid, h.app_tag, sizeof body, body,
                                                         0, 0) == 0 ? 0 : -1;
}

int tav_api_ea_manual_send_status_resp(const uint8_t* request) {
    tav_com_head h = Head(request);
    uint8_t stat = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
        if (pAM_H != nullptr)
            for (tav_app_node* app = pAM_H->next; app != pAM_T; app = app->next) stat |= app->app_stat;
    }
    return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_APP_STATUS_RESP, h.ueatid, h.app_tag, 1, &stat, 0,
                                                         0) == 0 ? 0 : -1;
}

void tav_api_format_own_nbr_record(const uint8_t hash[16], const char* app_msg, uint8_t out[TAV_NBR_RECORD_LEN],
                                   uint16_t tag) {
    memset(out, 0, TAV_NBR_RECORD_LEN);
    out[0] = uint8_t(tag >> 8);
    out[1] = uint8_t(tag);
    char hex[33];
    tav_util_convert_md5_to_hex_string(hash, hex);
    tav_my_net own = tav_client_my_net();
    const uint8_t* m = own.mac;
    char cd = (tavrin_rx_bye_from_go || tav_api_neighbor_manager_count() < 1) ? 'D' : 'C';
    const char* role = (ntohl(own.ip) & 0xff) == 1 ? "GO" : "GC";
    snprintf(reinterpret_cast<char*>(out + 2), TAV_NBR_RECORD_LEN - 2, "%s\t%02x:%02x:%02x:%02x:%02x:%02x\t%c\t%s\t%s\n",
             hex, m[0], m[1], m[2], m[3], m[4], m[5], cd, role, app_msg[0] ? app_msg : "NULL");
}

int tav_api_ea_manual_send_nbr_resp(const uint8_t* request, int length) {
    tav_com_head h = Head(request);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) {
        tav_log("not found the app[0x%x]\n", h.app_tag);
        return -1;
    }
    if (length < TAV_COM_HEAD_LEN + 1) return -1;
    uint8_t mode = request[TAV_COM_HEAD_LEN];
    std::vector<uint8_t> body(1);
    auto append = [&body](const uint8_t rec[TAV_NBR_RECORD_LEN]) {
        body.insert(body.end(), rec, rec + TAV_NBR_RECORD_LEN);
        body[0]++;
    };
    uint8_t rec[TAV_NBR_RECORD_LEN];
    if (mode == 1) {
        tav_api_format_own_nbr_record(app->app_hash, app->app_msg, rec, h.app_tag);
        append(rec);
        tav_api_neighbor_manager_records_by_apptag(h.app_tag, -1, TAV_NBR_MAX_RECORDS - 1,
                                                   [&](const uint8_t* r) { append(r); });
    } else if (mode == 0) {
        if (length < TAV_COM_HEAD_LEN + 5) return -1;
        uint32_t address;
        memcpy(&address, request + TAV_COM_HEAD_LEN + 1, 4);
        if (address == tav_client_my_net().ip) {
            tav_api_format_own_nbr_record(app->app_hash, app->app_msg, rec, h.app_tag);
            append(rec);
        } else {
            tav_api_neighbor_manager_records_by_apptag(h.app_tag, int64_t(address), 1,
                                                       [&](const uint8_t* r) { append(r); });
        }
    } else {
        return -1;
    }
    if (app->app_port == 0) return -1;
    return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_NEIGHBOR_RESP, h.ueatid, h.app_tag,
                                                         uint16_t(body.size()), body.data(), app->app_port, 0) == 0
               ? 0
               : -1;
}

int tav_api_ea_manual_send_progress_resp(const uint8_t* request, int length) {
    tav_com_head h = Head(request);
    if (length < TAV_COM_HEAD_LEN + 1) return -1;
    uint8_t mode = request[TAV_COM_HEAD_LEN];
    std::vector<uint8_t> body(1);
    int found;
    if (mode == 1) {
        found = tav_api_sa_meta_manager_progress_records(h.app_tag, -1, 5, body);
        if (found < 0) return -1;  // no content at all
    } else if (mode == 0) {
        if (length < TAV_COM_HEAD_LEN + 5) return -1;
        const uint8_t* p = request + TAV_COM_HEAD_LEN + 1;
        uint32_t hash = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        found = tav_api_sa_meta_manager_progress_records(h.app_tag, int64_t(hash), 1, body);
        if (found < 0) return -1;
        if (found == 0) body.clear();  // a content of another app
    } else {
        return -1;
    }
    uint16_t len = uint16_t(body.size());
    if (!body.empty()) body[0] = uint8_t(found);
    if (found >= 5 || (mode == 0 && found == 1)) len = 66;
    body.resize(len < body.size() ? body.size() : len);
    return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_PROGRESS_RESP, h.ueatid, h.app_tag, len,
                                                         body.data(), 0, 0) == 0 ? 0 : -1;
}

int tav_api_ea_manual_send_version_resp(const uint8_t* request) {
    tav_com_head h = Head(request);
    std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
    uint16_t port = tav_api_app_reg_manager_find_by_apptag_rtn_port(h.app_tag);
    return tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_ENGINE_VERSION_RESP, h.ueatid, h.app_tag, 16,
                                                         reinterpret_cast<const uint8_t*>(TAVRIN_ENGINE_VERSION), port,
                                                         0) == 0 ? 0 : -1;
}
