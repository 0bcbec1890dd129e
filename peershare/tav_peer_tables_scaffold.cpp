// Stand-in for the neighbour table, the shared-content table, the beacons, the TCP
// lists and the transfer state machine until they are built: empty tables, and threads
// that wait for the stop flag.
#include "tav_client.h"
#include "tav_peer_tables.h"

uint8_t tavrin_rx_bye_from_go = 0;

int tav_api_neighbor_manager_count() { return 0; }
void tav_api_neighbor_manager_records_by_apptag(uint16_t, int64_t, int, const std::function<void(const uint8_t*)>&) {}
uint32_t tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(uint16_t, const uint8_t*) { return 0; }
void tav_api_neighbor_manager_del_all() {}

int tav_api_sa_meta_manager_progress_records(uint16_t, int64_t, int, std::vector<uint8_t>&) { return -1; }
int tav_api_sa_meta_manager_action(uint8_t, const uint8_t*, int) { return 1; }
void tav_api_sa_meta_manager_reserve_del_all(uint16_t) {}
void tav_api_sa_meta_manager_del_all() {}

void tav_client_bye_bcn() {}
void tav_client_byemsg_to_all_neighbor() {}
void tav_client_byemsg_app(tav_app_node*) {}
void tav_client_reset_network_stat() {}
void tav_client_free_nbr_report() {}
void tav_client_timer_off() {}
void tav_client_immediate_tavrin_request() {}
void tav_client_delete_tcp_lists() {}

namespace {
void* WaitForStop() {
    while (!mc.stop_flag.load()) tav_client_wait_for_stop_flag(1000);
    return nullptr;
}
}  // namespace

void* tav_client_idls_tcp_srv(void*) { return WaitForStop(); }
void* tav_client_idls_beacon_send(void*) { return WaitForStop(); }
void* tav_client_idls_beacon_recv(void*) { return WaitForStop(); }
void* tav_client_data_recv(void*) { return WaitForStop(); }
void* tav_client_send_data_from_mc(void*) { return WaitForStop(); }
void* tav_client_send_auto_neighbor_to_app_thr(void*) { return WaitForStop(); }
void* tav_client_handle_fsm_tr(void*) { return WaitForStop(); }
