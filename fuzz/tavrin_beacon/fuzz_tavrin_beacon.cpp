// Beacons come from any phone of the group: whatever the datagram, the receiver neither
// reads past it nor grows the neighbour table without bound. The own identity is on
// loopback, so the beacons the engine answers with never leave the machine.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../quiet_log.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_neighbor_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        QuietLog();
        tav_api_app_reg_manager_create();
        tav_app_node app{};
        app.app_sock = -1;
        app.app_tag = 0x0707;
        tav_api_app_reg_manager_add(&app);
        tav_client_refresh_app_count();
        tav_my_net net{};
        inet_pton(AF_INET, "127.0.0.9", &net.ip);
        inet_pton(AF_INET, "127.255.255.255", &net.brd);
        inet_pton(AF_INET, "255.0.0.0", &net.mask);
        const uint8_t mac[6] = {2, 0x11, 0x22, 0x33, 0x44, 9};
        memcpy(net.mac, mac, 6);
        tav_client_set_my_net(net);
        snprintf(g_broadcast_ip, sizeof g_broadcast_ip, "127.255.255.255");
        mc.fsm_status = TAVRIN_INIT;
        return true;
    }();
    (void)ready;
    if (size < 4) return 0;
    // The first four bytes choose the source address within 127.0.0.0/8 or outside it.
    uint32_t source;
    memcpy(&source, data, 4);
    std::vector<uint8_t> packet(data + 4, data + size);
    // Seeds are plain beacons, scrambled here as a phone sends them.
    tav_util_pkt_bidirection_cryption(packet.data(), int(packet.size()));
    tav_client_handle_beacon_datagram(packet.data(), int(packet.size()), source);
    if (tav_api_neighbor_manager_count() > 64) tav_api_neighbor_manager_del_all();
    mc.fsm_status = TAVRIN_INIT;
    tavrin_rx_bye_from_go = 0;
    return 0;
}
