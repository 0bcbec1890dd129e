/* Interface control on the engine's control socket. */
#pragma once

#include <stdio.h>

#include <cstdint>

int tav_conabs_sockets_open();
int tav_conabs_ifconfig(const char* ipv4, int up);
int tav_conabs_get_my_mac_addr(const char* ifname, uint8_t mac[6]);
void tav_conabs_get_broadcast_addr(uint8_t out[4]);
int tav_conabs_get_mac_addr(uint32_t ip, uint8_t mac[6]);
void tav_conabs_init_channel();
int tav_conabs_freq_ch_to(int channel);
int tav_conabs_update_idls_table();
void tav_conabs_feature_control();
int64_t tav_conabs_get_filesize(FILE* file);

/* The connection layer's callback: its events become app messages, connection-record
 * updates and calls back into the layer. */
void tav_client_cb_rx_event_from_hsl_lib(void* record);
