// Stand-in for the transfer state machine and the data receiver and sender until they are
// built: threads that wait for the stop flag.
#include "tav_client.h"
#include "tav_peer_tables.h"

void tav_client_timer_off() {}
void tav_client_immediate_tavrin_request() {}

namespace {
void* WaitForStop() {
    while (!mc.stop_flag.load()) tav_client_wait_for_stop_flag(1000);
    return nullptr;
}
}  // namespace

void* tav_client_data_recv(void*) { return WaitForStop(); }
void* tav_client_send_data_from_mc(void*) { return WaitForStop(); }
void* tav_client_handle_fsm_tr(void*) { return WaitForStop(); }
