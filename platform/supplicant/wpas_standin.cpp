// Supplicant stand-in for the connection layer's tests. Its process name begins
// "wpa_supplicant", so the layer's /proc lookup finds it.
//
//   wpa_supplicant_standin [--local] [--log FILE] [--notready N] [--silent]
//                          [--exit-on PREFIX] [--reply PREFIX=TEXT]...
//   wpa_supplicant_standin --radio IFACE [--mac MAC] [--name NAME] [--group-net A.B.C]
//                          [--local] [--log FILE]
//
// Scripted mode (the first form):
// Every command is appended to the log, one line each (trailing newline dropped). A
// datagram "STANDIN_EVENT <line>" from the loopback is not a command: <line> goes out
// as an event to 127.0.0.1:20001. Replies: the first --reply whose prefix begins the
// command, else PONG for PING, a STATUS block, a handle for P2P_SERV_DISC_REQ, else OK.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "supplicant/wpas_endpoints.h"
#include "wpas_radio.h"

namespace {

using wpas::kEventPort;
using wpas::Loopback;

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    bool local = false, silent = false;
    int notready = 0;
    const char* log_path = nullptr;
    std::string exit_on;
    std::vector<std::pair<std::string, std::string>> replies;
    RadioOptions radio;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool more = i + 1 < argc;
        if (arg == "--local") local = true;
        else if (arg == "--silent") silent = true;
        else if (arg == "--log" && more) log_path = argv[++i];
        else if (arg == "--notready" && more) notready = atoi(argv[++i]);
        else if (arg == "--exit-on" && more) exit_on = argv[++i];
        else if (arg == "--radio" && more) radio.air = argv[++i];
        else if (arg == "--mac" && more) radio.mac = argv[++i];
        else if (arg == "--name" && more) radio.name = argv[++i];
        else if (arg == "--group-net" && more) radio.group_net = argv[++i];
        else if (arg == "--reply" && more) {
            std::string r = argv[++i];
            size_t eq = r.find('=');
            if (eq == std::string::npos) return 2;
            replies.emplace_back(r.substr(0, eq), r.substr(eq + 1));
        } else {
            fprintf(stderr, "wpa_supplicant_standin: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!radio.air.empty()) {
        radio.local = local;
        if (log_path) radio.log_path = log_path;
        return RunRadio(radio);
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);

    int fd = OpenExtensionSocket(local);
    if (fd < 0) return 1;
    int ev = socket(AF_INET, SOCK_DGRAM, 0);
    if (ev < 0) return 1;
    sockaddr_in ev_to = Loopback(kEventPort);
    timeval tv{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    char buf[4096];
    while (!g_stop) {
        sockaddr_storage from{};
        socklen_t from_len = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) continue;
        buf[n] = '\0';
        std::string cmd(buf, n);
        static const std::string kEvent = "STANDIN_EVENT ";
        if (cmd.compare(0, kEvent.size(), kEvent) == 0) {
            std::string line = cmd.substr(kEvent.size());
            sendto(ev, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&ev_to), sizeof ev_to);
            continue;
        }
        while (!cmd.empty() && cmd.back() == '\n') cmd.pop_back();
        if (log_path) {
            FILE* f = fopen(log_path, "a");
            if (f) {
                fprintf(f, "%s\n", cmd.c_str());
                fclose(f);
            }
        }
        if (!exit_on.empty() && cmd.compare(0, exit_on.size(), exit_on) == 0) break;
        if (silent) continue;
        std::string reply = "OK\n";
        bool scripted = false;
        for (auto& [prefix, text] : replies) {
            if (cmd.compare(0, prefix.size(), prefix) == 0) {
                reply = text;
                scripted = true;
                break;
            }
        }
        if (!scripted) {
            if (cmd == "PING") {
                reply = notready > 0 ? "NOTREADY\n" : "PONG\n";
                if (notready > 0) --notready;
            } else if (cmd == "STATUS") {
                reply = "p2p_device_address=02:00:00:00:00:01\nwpa_state=INACTIVE\naddress=02:00:00:00:00:01\n";
            } else if (cmd.compare(0, 17, "P2P_SERV_DISC_REQ") == 0) {
                reply = "1a2b";
            }
        }
        sendto(fd, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), from_len);
    }
    close(fd);
    close(ev);
    return 0;
}
