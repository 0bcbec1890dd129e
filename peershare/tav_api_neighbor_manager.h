/* Neighbour table: one record per (MAC, app tag) heard in beacons. Every call takes the
 * neighbour mutex itself; walks hold it too, so a removal never frees a record under a
 * reader. Lock order: app list, then neighbours, then connectivity. */
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

struct tav_nbr_node {
    uint8_t mac[6];
    uint8_t rssi[5];
    uint8_t rssi_idx;
    uint16_t rssi_cnt;
    uint8_t last_stat;
    double last_rx;  // seconds on the engine clock
    uint32_t last_seq;
    uint8_t is_go;
    uint32_t ip;  // network order
    char op[8];
    uint16_t app_tag;
    uint8_t app_hash[16];
    char app_msg[128];
    tav_nbr_node* next;
};

extern std::recursive_mutex g_nbr_mutex;
extern tav_nbr_node* nbr_head;
extern int nbr_count;

tav_nbr_node* tav_api_neighbor_manager_add(const tav_nbr_node* record);
int tav_api_neighbor_manager_del_by_cur_node(tav_nbr_node* record);
void tav_api_neighbor_manager_del_all();
int tav_api_neighbor_manager_is_node_in_list(const tav_nbr_node* record);
tav_nbr_node* tav_api_neighbor_manager_find_one_by_apptag_uid(uint16_t tag, const uint8_t hash[16]);
tav_nbr_node* tav_api_neighbor_manager_find_by_mac_apptag(const uint8_t mac[6], uint16_t tag);
uint32_t tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(uint16_t tag, const uint8_t hash[16]);
int tav_api_neighbor_manager_matching_duid_find_one_by_apptag_ip(uint16_t tag, uint32_t ip, uint8_t hash[16]);
tav_nbr_node* tav_api_neighbor_manager_find_first_by_apptag(uint16_t tag);
tav_nbr_node* tav_api_neighbor_manager_find_next_by_apptag(tav_nbr_node* record, uint16_t tag);
/* MACs of all records into out (room for max of them); their number. */
int tav_api_neighbor_manager_set_mac_addr_all(uint8_t (*out)[6], int max);
int tav_api_neighbor_manager_total_nbr_count(uint16_t tag);
int tav_api_neighbor_manager_count();
void tav_api_neighbor_manager_show_all();
void tav_api_neighbor_manager_show_one(const tav_nbr_node* record);

/* Report lines (170 bytes) of the records of a tag, at most max; address -1: every
 * record of the tag. flag 1 marks them "D" (the group owner left). */
void tav_api_neighbor_manager_records_by_apptag(uint16_t tag, int64_t address, int max,
                                                const std::function<void(const uint8_t*)>& emit,
                                                uint8_t flag = 0);
void tav_api_neighbor_manager_format_record(const tav_nbr_node* record, uint8_t flag, uint8_t out[170]);
