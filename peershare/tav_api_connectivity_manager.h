/* Connection records, one per peer device an app asked for or that connected. Callers
 * hold g_connectivity_mutex around every call. */
#pragma once

#include <sys/time.h>

#include <cstdint>

struct tav_connectivity_node {
    uint8_t req_flg;
    uint8_t is_go;
    uint8_t est_flg;
    int fail_num;
    timeval fail_occur_time;
    timeval app_con_req_time;
    timeval app_dis_req_time;
    timeval connected_time;
    timeval disconnected_time;
    timeval join_time;
    timeval left_time;
    timeval nbr_in_time;
    timeval nbr_out_time;
    uint8_t req_con_mac[6];
    uint8_t est_con_mac[6];
    uint8_t cmp_con_mac[6];
    tav_connectivity_node* next;
};

tav_connectivity_node* tav_api_connectivity_manager_add(const tav_connectivity_node* record);
int tav_api_connectivity_manager_del_by_cur_node(tav_connectivity_node* record);
void tav_api_connectivity_manager_del_all();
tav_connectivity_node* tav_api_connectivity_manager_find_by_req_mac(const uint8_t mac[6]);
tav_connectivity_node* tav_api_connectivity_manager_find_by_est_mac(const uint8_t mac[6]);
tav_connectivity_node* tav_api_connectivity_manager_find_by_cmp_mac(const uint8_t mac[6]);
void tav_api_connectivity_manager_show_one(const tav_connectivity_node* record);
void tav_api_connectivity_manager_show_all();
