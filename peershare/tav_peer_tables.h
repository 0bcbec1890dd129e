/* What the start-up, shutdown and app interface use of the neighbour table, the
 * shared-content table, the beacons, the TCP lists and the transfer state machine. */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct tav_app_node;

extern std::atomic<uint8_t> tavrin_rx_bye_from_go;

#include "tav_api_neighbor_manager.h"
#include "tav_client_beacon.h"

/* Shared-content table (the rest in tav_api_sa_meta_manager.h). Appends 13-byte progress
 * records to body; the number appended, -1 when nothing matches at all (no live content,
 * or none with the hash). hash -1: every live content of the tag. */
int tav_api_sa_meta_manager_progress_records(uint16_t tag, int64_t hash, int max, std::vector<uint8_t>& body);
/* The add, delete, resume, pause and cancel actions; they answer the app themselves. */
int tav_api_sa_meta_manager_action(uint8_t type, const uint8_t* message, int length);

/* Beacons and network state (the rest in tav_client_beacon.h). */
void tav_client_byemsg_app(tav_app_node* app);
void tav_client_free_nbr_report();

/* Threads of those parts. */
void* tav_client_idls_tcp_srv(void*);
void* tav_client_idls_beacon_send(void*);
void* tav_client_idls_beacon_recv(void*);
void* tav_client_data_recv(void*);
void* tav_client_send_data_from_mc(void*);
void* tav_client_send_auto_neighbor_to_app_thr(void*);
void* tav_client_handle_fsm_tr(void*);
/* Drops every TCP connection: the engine's two lists and each content's. */
void tav_client_delete_tcp_lists();
