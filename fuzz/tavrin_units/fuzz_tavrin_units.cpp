// Data units as a peer sends them, over UDP or a TCP data connection: whatever their
// tags, blocks, units and marks say, the unit handler writes only inside the content's
// file or its partial files, counts each unit once and never ends the engine. The first
// input byte picks the content (a plain file or a streamed one in partial files) and the
// state; the rest is cut into units.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../quiet_log.h"
#include "../tavrin_setup.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_peer_tables.h"

namespace {

constexpr uint16_t kTag = 0x0707;
constexpr uint32_t kPeer = 0x0200090a;
std::string g_dir;

void Setup() {
    QuietLog();
    g_dir = TavrinScratchFolder("fuzz_tavrin_units");
    tav_client_read_config();
    tav_client_xfer_reset();
    TavrinAppAndHolder(kTag, kPeer);
    // Two contents of two segments each (the second segment of 51 blocks), one of them
    // streamed into partial files.
    for (auto m : {TavrinAddMessage(kTag, TAV_META_RX, 1, g_dir + "/plain", 0, 1, 50, 0),
                   TavrinAddMessage(kTag, TAV_META_RX, 2, g_dir + "/streamed", 2, 3, 50, 1)})
        tav_client_process_ae_signaling(m.data(), int(m.size()));
    std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
    g_xfer.req_info.peer_ip = kPeer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 2 || size > 64 * TAV_DATA_UNIT_LEN) return 0;
    mc.fsm_status = data[0] & 1 ? TAVRIN_WAIT_P2P_DATA : TAVRIN_INIT;
    int sock = data[0] & 2 ? 99 : -1;  // a TCP connection, or datagrams
    for (size_t at = 1; at < size; at += TAV_DATA_UNIT_LEN) {
        size_t n = size - at < TAV_DATA_UNIT_LEN ? size - at : TAV_DATA_UNIT_LEN;
        std::vector<uint8_t> unit(data + at, data + at + n);
        unit.resize(TAV_DATA_UNIT_LEN + 1, 0);
        tav_client_data_recv_process(sock, unit[0], unit.data(), int(n), kPeer);
        tav_client_flush_app_outbox();
    }
    tav_client_timer_off();
    return 0;
}
