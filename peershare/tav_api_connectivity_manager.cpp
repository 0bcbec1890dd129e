#include "tav_api_connectivity_manager.h"

#include <cstdlib>
#include <cstring>

#include "tav_client.h"

namespace {

bool IsZero(const uint8_t mac[6]) {
    static const uint8_t zero[6] = {};
    return memcmp(mac, zero, 6) == 0;
}

// A device's P2P device address and interface address differ in bytes 0 and 4.
void Masked(const uint8_t in[6], uint8_t out[6]) {
    memcpy(out, in, 6);
    out[0] = 255;
    out[4] = 255;
}

void LogMac(const char* label, const uint8_t m[6]) {
    tav_log("%s[%02x:%02x:%02x:%02x:%02x:%02x]", label, m[0], m[1], m[2], m[3], m[4], m[5]);
}

}  // namespace

tav_connectivity_node* tav_api_connectivity_manager_add(const tav_connectivity_node* record) {
    tav_connectivity_node* node = static_cast<tav_connectivity_node*>(malloc(sizeof *node));
    if (node == nullptr) {
        TAV_ERROR_EXIT("error exit");
        return nullptr;
    }
    *node = *record;
    if (!IsZero(node->req_con_mac)) {
        tav_log("Request mac is set\n");
        Masked(node->req_con_mac, node->cmp_con_mac);
    }
    if (!IsZero(node->est_con_mac)) {
        tav_log("established mac is set\n");
        Masked(node->est_con_mac, node->cmp_con_mac);
    }
    node->next = mc.con_head;
    mc.con_head = node;
    mc.con_count++;
    return node;
}

int tav_api_connectivity_manager_del_by_cur_node(tav_connectivity_node* record) {
    for (tav_connectivity_node** at = &mc.con_head; *at != nullptr; at = &(*at)->next) {
        if (*at == record) {
            *at = record->next;
            free(record);
            mc.con_count--;
            return 0;
        }
    }
    return -1;
}

void tav_api_connectivity_manager_del_all() {
    while (mc.con_head != nullptr) {
        tav_connectivity_node* next = mc.con_head->next;
        free(mc.con_head);
        mc.con_head = next;
    }
    mc.con_count = 0;
}

tav_connectivity_node* tav_api_connectivity_manager_find_by_req_mac(const uint8_t mac[6]) {
    for (tav_connectivity_node* n = mc.con_head; n != nullptr; n = n->next)
        if (memcmp(n->req_con_mac, mac, 6) == 0) return n;
    return nullptr;
}

tav_connectivity_node* tav_api_connectivity_manager_find_by_est_mac(const uint8_t mac[6]) {
    for (tav_connectivity_node* n = mc.con_head; n != nullptr; n = n->next)
        if (memcmp(n->est_con_mac, mac, 6) == 0) return n;
    return nullptr;
}

tav_connectivity_node* tav_api_connectivity_manager_find_by_cmp_mac(const uint8_t mac[6]) {
    uint8_t want[6];
    Masked(mac, want);
    for (tav_connectivity_node* n = mc.con_head; n != nullptr; n = n->next) {
        if (memcmp(n->cmp_con_mac, want, 6) == 0) {
            LogMac("CMP1", n->cmp_con_mac);
            LogMac("CMP2", want);
            return n;
        }
    }
    return nullptr;
}

void tav_api_connectivity_manager_show_one(const tav_connectivity_node* n) {
    tav_log("##### current node[%p] #####\n", static_cast<const void*>(n));
    tav_log("req_flg[%d]\n", n->req_flg);
    tav_log("is_go[%d]\n", n->is_go);
    tav_log("est_flg[%d]\n", n->est_flg);
    tav_log("fail_num[%d]\n", n->fail_num);
    const struct { const char* name; const timeval* t; } times[] = {
        {"fail_occur_time", &n->fail_occur_time}, {"app_con_req_time", &n->app_con_req_time},
        {"app_dis_req_time", &n->app_dis_req_time}, {"connected_time", &n->connected_time},
        {"disconnected_time", &n->disconnected_time}, {"join_time", &n->join_time},
        {"left_time", &n->left_time}, {"nbr_in_time", &n->nbr_in_time}, {"nbr_out_time", &n->nbr_out_time}};
    for (const auto& t : times)
        tav_log("%s[%lu.%06lu]\n", t.name, (unsigned long)t.t->tv_sec, (unsigned long)t.t->tv_usec);
    LogMac("req_con_mac", n->req_con_mac);
    LogMac("est_con_mac", n->est_con_mac);
    LogMac("cmp_con_mac", n->cmp_con_mac);
    tav_log("##### current node[%p] #####\n", static_cast<const void*>(n));
}

void tav_api_connectivity_manager_show_all() {
    for (tav_connectivity_node* n = mc.con_head; n != nullptr; n = n->next) tav_api_connectivity_manager_show_one(n);
}
