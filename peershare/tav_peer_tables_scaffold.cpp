// Stand-in for the transfer state machine, the data receiver and sender, and the handler
// of accepted TCP peers until they are built: threads that wait for the stop flag, and a
// handler that reads a peer's connection to its end.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "tav_client.h"
#include "tav_client_tcp.h"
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

void* tav_client_handle_tcp_client(void* p) {
    tav_tcp_client_param param = *static_cast<tav_tcp_client_param*>(p);
    free(p);
    uint8_t sink[1500];
    while (!mc.stop_flag.load()) {
        pollfd w{param.sock, POLLIN, 0};
        if (poll(&w, 1, 200) <= 0) continue;
        if (recv(param.sock, sink, sizeof sink, 0) <= 0) break;
    }
    close(param.sock);
    return nullptr;
}
