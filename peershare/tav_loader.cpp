#include "tav_loader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tav_client.h"

namespace {

uint16_t g_app_port = 0;

int SendLocal(const uint8_t* data, int length, uint16_t port) {
    return tav_util_send_udp_pkt(data, length, htonl(INADDR_LOOPBACK), port);
}

int SendToLoader(uint8_t kind) {
    uint8_t msg[TAV_LOADER_MSG_LEN];
    tav_loader_compose_msg(kind, msg);
    return SendLocal(msg, sizeof msg, TAVRIN_LOADER_PORT) == 0 ? 0 : -1;
}

}  // namespace

void tav_loader_compose_msg(uint8_t kind, uint8_t out[TAV_LOADER_MSG_LEN]) {
    memset(out, 0, TAV_LOADER_MSG_LEN);
    out[0] = kind;
    out[1] = 1;
    uint32_t pid = uint32_t(getpid());
    out[4] = uint8_t(pid >> 24);
    out[5] = uint8_t(pid >> 16);
    out[6] = uint8_t(pid >> 8);
    out[7] = uint8_t(pid);
    memcpy(out + 8, "P2P_PRIVATE_PID", 16);
}

int tav_client_send_pid_to_loader() { return SendToLoader(5); }
int tav_client_send_engine_ready_stat_to_loader() { return SendToLoader(7); }
int tav_client_send_engine_close_stat_to_loader() { return SendToLoader(8); }

int tav_loader_send_engine_close_to_engine(uint8_t sub_type) {
    uint8_t msg[2] = {17, sub_type};
    return SendLocal(msg, 2, IDLS_PORT);
}

int tav_loader_send_engine_stat_to_jni() {
    uint8_t msg[2] = {16, 1};
    return SendLocal(msg, 2, 20115);
}

void tav_loader_set_app_port(uint16_t port) { g_app_port = port; }

int tav_loader_send_engine_stat_to_app(uint8_t state) {
    uint8_t msg[2] = {176, state};
    return SendLocal(msg, 2, g_app_port);
}

void* tav_loader_listener(void*) {
    int fd = tav_util_create_udp_sock(1, 0);
    if (fd < 0) return nullptr;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(TAVRIN_LOADER_PORT);
    // The port may still be held (the loader's own socket, a previous engine): keep
    // trying until it is free or the engine stops.
    bool warned = false;
    while (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) < 0) {
        if (!warned) TAV_WARN("[LOADER] bind fail");
        warned = true;
        if (mc.stop_flag.load()) {
            close(fd);
            return nullptr;
        }
        tav_client_wait_for_stop_flag(200);
    }
    mc.sock_loader = fd;
    uint8_t cmd[512];
    while (!mc.stop_flag.load()) {
        // Waits in short steps so that the stop is seen without a datagram.
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 200);
        if (ready <= 0 || mc.stop_flag.load()) continue;
        ssize_t n = recv(fd, cmd, sizeof cmd, 0);
        if (n < 0) {
            tav_log("[LOADER] recv error %s\n", strerror(errno));
            continue;
        }
        if (n < 1) continue;
        if (cmd[0] == 2 && n >= 2) tav_loader_send_engine_close_to_engine(cmd[1]);
        else if (cmd[0] == 9) tav_loader_send_engine_stat_to_jni();
    }
    mc.sock_loader = -1;
    close(fd);
    return nullptr;
}
