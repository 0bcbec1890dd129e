// What a peer sends on a TCP connection to the engine: framed messages whose lengths,
// kinds and names the peer chooses. The handler must read no more than the connection
// holds, store files only inside the app's folder and end when the connection does.
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../quiet_log.h"
#include "../tavrin_setup.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_client.h"
#include "tav_client_tcp.h"
#include "tav_peer_tables.h"

namespace {

std::string g_dir;

void Setup() {
    QuietLog();
    g_dir = TavrinScratchFolder("fuzz_tavrin_tcp");
    TavrinAppAndHolder(0x0707, 0, g_dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    // The whole input is what the peer sent before it closed its side.
    if (size > 65536) return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(pair[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += size_t(n);
    }
    shutdown(pair[1], SHUT_WR);
    auto* param = static_cast<tav_tcp_client_param*>(malloc(sizeof(tav_tcp_client_param)));
    *param = {pair[0], 0x0200090a, 0};
    tav_client_handle_tcp_client(param);  // closes pair[0]
    close(pair[1]);
    return 0;
}
