// Stand-in for the shared-content table, the TCP
// lists and the transfer state machine until they are built: empty tables, and threads
// that wait for the stop flag.
#include "tav_client.h"
#include "tav_peer_tables.h"

int tav_api_sa_meta_manager_progress_records(uint16_t, int64_t, int, std::vector<uint8_t>&) { return -1; }
int tav_api_sa_meta_manager_action(uint8_t, const uint8_t*, int) { return 1; }
void tav_api_sa_meta_manager_reserve_del_all(uint16_t) {}
void tav_api_sa_meta_manager_del_all() {}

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
void* tav_client_data_recv(void*) { return WaitForStop(); }
void* tav_client_send_data_from_mc(void*) { return WaitForStop(); }
void* tav_client_handle_fsm_tr(void*) { return WaitForStop(); }
