#include "tav_api_neighbor_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tav_client.h"

std::recursive_mutex g_nbr_mutex;
tav_nbr_node* nbr_head = nullptr;
int nbr_count = 0;

namespace {
using Hold = std::lock_guard<std::recursive_mutex>;
}

tav_nbr_node* tav_api_neighbor_manager_add(const tav_nbr_node* record) {
    if (record == nullptr) return nullptr;
    auto* node = static_cast<tav_nbr_node*>(malloc(sizeof(tav_nbr_node)));
    if (node == nullptr) return nullptr;
    memcpy(node, record, sizeof *node);
    Hold hold(g_nbr_mutex);
    node->next = nbr_head;
    nbr_head = node;
    nbr_count++;
    return node;
}

int tav_api_neighbor_manager_del_by_cur_node(tav_nbr_node* record) {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node** p = &nbr_head; *p != nullptr; p = &(*p)->next) {
        if (*p != record) continue;
        *p = record->next;
        free(record);
        nbr_count--;
        return 0;
    }
    return -1;
}

void tav_api_neighbor_manager_del_all() {
    Hold hold(g_nbr_mutex);
    while (nbr_head != nullptr) {
        tav_nbr_node* next = nbr_head->next;
        free(nbr_head);
        nbr_head = next;
    }
    nbr_count = 0;
}

int tav_api_neighbor_manager_is_node_in_list(const tav_nbr_node* record) {
    Hold hold(g_nbr_mutex);
    int i = 0;
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next, ++i) {
        if (n == record) {
            tav_log("[#OK]find node by nbr-node-addr[%d]\n", i);
            return 1;
        }
    }
    tav_log("[#NOT]not found node by nbr-node-addr[%d]\n", i);
    return 0;
}

tav_nbr_node* tav_api_neighbor_manager_find_one_by_apptag_uid(uint16_t tag, const uint8_t hash[16]) {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (n->app_tag == tag && memcmp(n->app_hash, hash, 16) == 0) return n;
    return nullptr;
}

tav_nbr_node* tav_api_neighbor_manager_find_by_mac_apptag(const uint8_t mac[6], uint16_t tag) {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (n->app_tag == tag && memcmp(n->mac, mac, 6) == 0) return n;
    return nullptr;
}

uint32_t tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(uint16_t tag, const uint8_t hash[16]) {
    Hold hold(g_nbr_mutex);
    tav_nbr_node* n = tav_api_neighbor_manager_find_one_by_apptag_uid(tag, hash);
    return n == nullptr ? 0 : n->ip;
}

int tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(uint16_t tag, uint32_t ip, uint8_t hash[16]) {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next) {
        if (n->app_tag == tag && n->ip == ip) {
            memcpy(hash, n->app_hash, 16);
            return 0;
        }
    }
    memset(hash, 0, 16);
    return -1;
}

tav_nbr_node* tav_api_neighbor_manager_find_first_by_apptag(uint16_t tag) {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (n->app_tag == tag) return n;
    return nullptr;
}

tav_nbr_node* tav_api_neighbor_manager_find_next_by_apptag(tav_nbr_node* record, uint16_t tag) {
    Hold hold(g_nbr_mutex);
    if (record == nullptr) return nullptr;
    for (tav_nbr_node* n = record->next; n != nullptr; n = n->next)
        if (n->app_tag == tag) return n;
    return nullptr;
}

int tav_api_neighbor_manager_set_mac_addr_all(uint8_t (*out)[6], int max) {
    Hold hold(g_nbr_mutex);
    int i = 0;
    for (tav_nbr_node* n = nbr_head; n != nullptr && i < max; n = n->next) memcpy(out[i++], n->mac, 6);
    return i;
}

int tav_api_neighbor_manager_total_nbr_count(uint16_t tag) {
    Hold hold(g_nbr_mutex);
    int i = 0;
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next)
        if (tag == 0 || n->app_tag == tag) i++;
    return i;
}

int tav_api_neighbor_manager_count() {
    Hold hold(g_nbr_mutex);
    return nbr_count;
}

void tav_api_neighbor_manager_show_all() {
    Hold hold(g_nbr_mutex);
    for (tav_nbr_node* n = nbr_head; n != nullptr; n = n->next) tav_api_neighbor_manager_show_one(n);
}

void tav_api_neighbor_manager_show_one(const tav_nbr_node*) {}

void tav_api_neighbor_manager_format_record(const tav_nbr_node* n, uint8_t flag, uint8_t out[170]) {
    memset(out, 0, 170);
    out[0] = uint8_t(n->app_tag >> 8);
    out[1] = uint8_t(n->app_tag);
    char hex[33];
    tav_util_convert_md5_to_hex_string(n->app_hash, hex);
    const uint8_t* m = n->mac;
    // A long app message is cut at the end of the line's room, as the report allows.
    char text[200];
    snprintf(text, sizeof text, "%s\t%02x:%02x:%02x:%02x:%02x:%02x\t%c\t%s\t%.127s\n", hex, m[0],
             m[1], m[2], m[3], m[4], m[5], flag == 1 ? 'D' : 'C', n->is_go ? "GO" : "GC",
             n->app_msg[0] ? n->app_msg : "NULL");
    memcpy(out + 2, text, strnlen(text, 167));
}

void tav_api_neighbor_manager_records_by_apptag(uint16_t tag, int64_t address, int max,
                                                const std::function<void(const uint8_t*)>& emit, uint8_t flag) {
    Hold hold(g_nbr_mutex);
    uint8_t line[170];
    int sent = 0;
    for (tav_nbr_node* n = nbr_head; n != nullptr && sent < max; n = n->next) {
        if (n->app_tag != tag || (address >= 0 && n->ip != uint32_t(address))) continue;
        tav_api_neighbor_manager_format_record(n, flag, line);
        emit(line);
        sent++;
    }
}
