/* Beacons, the beacon states, neighbour reports and the network reset. */
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

struct tav_app_node;
struct tav_nbr_node;

enum {
    BCN_STAT_RESET = 0,
    BCN_STAT_READY = 1,
    BCN_STAT_START = 2,
    BCN_STAT_STOP = 3,
    BCN_STAT_RUN = 4,
    BCN_STAT_CHANGED = 5,
    BCN_STAT_BYE = 6,
};

#define TAV_BEACON_LEN 197
#define TAV_BEACON_TYPE 10
#define TAV_BEACON_BYE 255
#define TAV_BEACON_ALIVE 244

/* The own network identity (my_ip, my_brd_ip, my_mac of mc and the netmask), guarded by
 * one mutex since the beacon threads, the app interface and the signalling read it. */
extern std::mutex g_my_net_mutex;
struct tav_my_net {
    uint32_t ip, brd, mask;  // network order
    uint8_t mac[6];
};
tav_my_net tav_client_my_net();
/* Reads MAC, address, netmask and broadcast address of ifname. */
void tav_client_read_own_identity();
void tav_client_set_my_net(const tav_my_net& net);
/* True when the source (network order) lies in the subnet of the interface in use; false
 * while there is none. */
bool tav_client_is_from_group_net(uint32_t source);

void tav_client_form_idls_beacon_struct(uint8_t beacon[TAV_BEACON_LEN], uint32_t seq, tav_app_node* app);

void tav_client_set_bcn_status(int status);
int tav_client_get_bcn_status();
int tav_client_start_bcn();
int tav_client_stop_bcn();
int tav_client_bye_bcn();

void tav_client_byemsg_to_all_by_reg_one_app_node(tav_app_node* app);
void tav_client_byemsg_to_all_neighbor();
void tav_client_idls_send_immediate_neighbor(tav_app_node* app);
void tav_client_idls_send_immediate_neighbor_unicast(uint32_t ip, tav_app_node* app, int seq);

/* Body of the neighbour report of a tag (type 113): own entry, then the neighbours of the
 * tag, at most 100 entries in all. The caller holds the app list. */
void tav_client_build_nbr_report(tav_app_node* app, uint8_t flag, std::vector<uint8_t>& body);
void tav_client_send_immediate_neighbor_to_app(uint16_t tag, uint8_t flag);

void tav_client_update_neighbor_last_rx_time(uint32_t ip, uint16_t tag);
void tav_client_update_all_neighbor_last_rx_time(uint32_t ip);
int tav_client_get_avg_rssi(tav_nbr_node* record);
void tav_client_check_neighbor_validity();
void tav_client_update_neighbor_information();
int tav_client_get_number_neighbor();
int tav_client_Is_live_neighbor(const tav_nbr_node* record);
/* 1 reachable, 0 not (errno says why). */
int tav_client_ping_host(uint32_t ip);
int tav_client_find_up_interface_name(char name[16]);
/* Drops the network state; 1 when already unassociated. Callers hold g_network_reset_mutex. */
int tav_client_reset_network_stat();
int tav_client_self_check_net_stat();
/* One unscrambled beacon from a neighbour; the receiver's work after its checks. */
void tav_client_update_neighbor(const uint8_t beacon[TAV_BEACON_LEN]);
/* A received datagram as the beacon receiver handles it (scrambled, any length). */
void tav_client_handle_beacon_datagram(uint8_t* data, int length, uint32_t source);
