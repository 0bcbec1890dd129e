// Signalling datagrams from peers, in any state: requests, IDLS requests, responses, acks
// and exchange ends whose lengths, tags, blocks and bitmaps the peer chooses. The state
// machine must read only what the datagram holds, index its bitmaps only inside the
// contents, and never end the engine. The first input byte picks the state and the
// sender (a peer, or this phone itself); the rest is the datagram.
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
constexpr uint32_t kOwn = 0x0100090a, kPeer = 0x0200090a;
std::string g_dir;

void Setup() {
    QuietLog();
    g_dir = TavrinScratchFolder("fuzz_tavrin_sig");
    FILE* f = fopen((g_dir + "/shared").c_str(), "wb");
    std::vector<uint8_t> data(283200 + 2932, 0x3c);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    tav_client_read_config();
    tav_client_xfer_reset();
    tav_client_set_my_net({kOwn, 0xff00090a, 0x00ffffff, {2, 0, 0, 0, 0, 1}});
    TavrinAppAndHolder(kTag, kPeer);
    // One content shared and one received, in segments 0 and 1, of two blocks each.
    for (auto m : {TavrinAddMessage(kTag, TAV_META_TX, 1, g_dir + "/shared", 0, 0, 1, 0),
                   TavrinAddMessage(kTag, TAV_META_RX, 2, g_dir + "/received", 1, 1, 1, 0)})
        tav_client_process_ae_signaling(m.data(), int(m.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 2 || size > 1501) return 0;
    mc.fsm_status = (data[0] & 7) == 6 ? TAVRIN_INIT : data[0] & 7;
    uint32_t source = data[0] & 8 ? kOwn : kPeer;
    std::vector<uint8_t> packet(data + 1, data + size);
    int length = int(packet.size());
    packet.push_back(0);
    if (!tav_client_is_ignore_packet(packet.data(), length))
        tav_client_process_signaling(packet.data(), length, source);
    tav_client_timer_off();
    return 0;
}
