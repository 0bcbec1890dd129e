// The link to the supplicant's vendor extension: transport choice, one-command-one-reply
// exchanges under one mutex, set-up and the event loop.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "supplicant/wpas_endpoints.h"
#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

std::mutex tav_conabs_wpas_mutex;

namespace {

std::mutex g_posted_mutex;
std::vector<std::function<void()>> g_posted;
std::atomic<bool> g_loop_running{false};
std::thread::id g_loop_thread;

void RunPosted() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> hold(g_posted_mutex);
        calls.swap(g_posted);
    }
    for (auto& call : calls) call();
}

using wpas::AbstractAddress;
using wpas::Loopback;
constexpr const char* kServerName = wpas::kExtensionName;
constexpr const char* kClientName = wpas::kClientName;
constexpr int kSliceMs = 500;

// True when nothing holds the address (a probe bind succeeds).
bool UdpPortFree(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in a = Loopback(port);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

bool LocalNameFree(const char* name) {
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_un a;
    socklen_t len = AbstractAddress(name, &a);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
    close(fd);  // abstract names vanish with their socket: nothing to unlink
    return free;
}

bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// Replies and events count only when they come from the loopback: any other sender
// could otherwise forge group events.
bool FromLoopback(const sockaddr_storage& from, socklen_t len) {
    if (from.ss_family == AF_UNIX) return true;
    if (from.ss_family != AF_INET || len < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
    return reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

ssize_t ReceiveTrusted(int fd, char* buf, size_t size) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n >= 0 && !FromLoopback(from, len)) {
        CONAB_LOG("dropped a datagram from outside the loopback");
        errno = EAGAIN;
        return -2;
    }
    return n;
}

// The passphrase and the hashes derived from the suffix travel in commands; the log
// shows those commands only up to their first secret word.
std::string LoggableCommand(const char* cmd) {
    static const struct {
        const char* prefix;
        int words_shown;
    } kSecret[] = {{"TAVRIN_CONFIG ssid ", 3}, {"TAVRIN_CONFIG tavrin ", 2}, {"P2P_SERV_DISC_REQ ", 2}};
    std::string s(cmd);
    for (const auto& k : kSecret) {
        if (s.compare(0, strlen(k.prefix), k.prefix) != 0) continue;
        size_t at = 0;
        for (int w = 0; w < k.words_shown && at != std::string::npos; ++w) at = s.find(' ', at + 1);
        return at == std::string::npos ? s : s.substr(0, at) + " <hidden>";
    }
    return s;
}

bool Stopping() {
    return (tavrinEscnData.nodevice_handled && tavrinEscnData.trigger_term) || tavrinEscnData.hsl_stopped;
}

int SendCommand(const char* cmd, size_t len, int retry) {
    auto& d = tavrinEscnData;
    size_t sent = 0;
    int failures = 0;
    while (sent < len) {
        ssize_t n;
        if (d.wpas_intf_type == 1) {
            sockaddr_in to = Loopback(kConabsWpasCmdPort);
            n = sendto(d.wpas_sock, cmd + sent, len - sent, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        } else {
            sockaddr_un to;
            socklen_t tl = AbstractAddress(kServerName, &to);
            n = sendto(d.wpas_sock, cmd + sent, len - sent, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), tl);
        }
        if (n > 0) {
            sent += n;
            if (sent < len) CONAB_LOG("SENT only %zu must be %zu", sent, len);
            continue;
        }
        CONAB_LOG("sendto ERROR errno %d %s", errno, strerror(errno));
        if (d.wpas_intf_type == 1) return 0;
        ++failures;
        if (LocalNameFree(kServerName)) {
            if (failures > retry) {
                CONAB_LOG("[ipc alive]command retry[%d][%s]", failures, LoggableCommand(cmd).c_str());
                return -1;
            }
        } else if (d.ipc_fin || d.hsl_stopped || failures > 10) {
            CONAB_LOG("[ipc none]hsl fin[%d] or stopped[%d] - [%d]", d.ipc_fin, d.hsl_stopped.load(), failures);
            return -1;
        }
        platform::SleepMillis(200);
    }
    return 1;
}

// Waits in 500 ms slices; leaves the reply (cut at 999 bytes) in `reply`.
void AwaitReply(char* reply, int retry) {
    auto& d = tavrinEscnData;
    for (int empty = 0;;) {
        if (WaitReadable(d.wpas_sock, kSliceMs)) {
            char buf[kConabsReplyMax + 1];
            ssize_t n = ReceiveTrusted(d.wpas_sock, buf, kConabsReplyMax);
            if (n == -2) continue;
            if (n < 0) {
                snprintf(reply, kConabsReplyMax + 1, "FAIL\n");
                return;
            }
            buf[n] = '\0';
            for (ssize_t i = 0; i + 3 < n; ++i)
                if (buf[i] == '\0' || buf[i] == '\n') buf[i] = ' ';
            memcpy(reply, buf, n + 1);
            CONAB_LOG("[#CMD RESP]%s", reply);
            return;
        }
        ++empty;
        CONAB_LOG("pending cnt:%d", empty);
        if (empty < 2) continue;
        if (d.wpas_intf_type == 2 && LocalNameFree(kServerName)) {
            if (empty >= 4) {
                CONAB_LOG("wpas_down");
                snprintf(reply, kConabsReplyMax + 1, "WPAS_DOWN\n");
                tav_conabs_handle_nodevice();
                return;
            }
            CONAB_LOG("Can't connect to wpas try again.. %d", empty);
        } else {
            CONAB_LOG("wpas_up but not_ready");
            if (empty > retry) {
                platform::SleepMillis(10);
                snprintf(reply, kConabsReplyMax + 1, "NOTREADY\n");
                return;
            }
        }
    }
}

}  // namespace

bool tav_conabs_post_to_loop(std::function<void()> fn) {
    std::lock_guard<std::mutex> hold(g_posted_mutex);
    if (!g_loop_running || std::this_thread::get_id() == g_loop_thread) return false;
    g_posted.push_back(std::move(fn));
    return true;
}

uint32_t tav_conabs_now_ms() { return static_cast<uint32_t>(platform::NowMillis()); }

int tav_conabs_choose_transport() {
    int udp = !UdpPortFree(kConabsWpasCmdPort);
    int uds = !LocalNameFree(kServerName);
    CONAB_LOG("check_udp_intf=%d check_uds_intf=%d", udp, uds);
    if (udp && uds) CONAB_LOG("BOTH Available? NOT THE Valid case");
    if (udp) return 1;
    if (!uds) CONAB_LOG("WARNING NO INTF Available ");
    return 2;
}

int tav_conabs_open_cmd_socket(int type) {
    auto& d = tavrinEscnData;
    d.wpas_intf_type = type;
    int one = 1;
    if (type == 1) {
        d.wpas_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (d.wpas_sock < 0) return -1;
        setsockopt(d.wpas_sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Loopback(kConabsOwnCmdPort);
        if (bind(d.wpas_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
        return 0;
    }
    d.wpas_sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (d.wpas_sock < 0) return -1;
    sockaddr_un a;
    socklen_t len = AbstractAddress(kClientName, &a);
    if (bind(d.wpas_sock, reinterpret_cast<sockaddr*>(&a), len) != 0) return -1;
    if (LocalNameFree(kServerName)) CONAB_LOG("WARNING SERVER_SOCKET is alive");
    return 0;
}

int tav_conabs_open_event_socket() {
    auto& d = tavrinEscnData;
    d.wpas_cb_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (d.wpas_cb_sock < 0) return -1;
    int one = 1;
    setsockopt(d.wpas_cb_sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(kConabsEventPort);
    return bind(d.wpas_cb_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : -1;
}

void tav_conabs_close_sockets() {
    auto& d = tavrinEscnData;
    std::lock_guard<std::mutex> hold(tav_conabs_wpas_mutex);
    if (d.wpas_sock >= 0) close(d.wpas_sock);
    if (d.wpas_cb_sock >= 0) close(d.wpas_cb_sock);
    d.wpas_sock = d.wpas_cb_sock = -1;
}

int tav_conabs_wpas_cmd(const char* cmd, char* reply, int retry) {
    auto& d = tavrinEscnData;
    auto skip = [&] {
        snprintf(reply, kConabsReplyMax + 1, "OK\n");
        return 1;
    };
    if (d.wpas_sock < 0) {
        CONAB_LOG("1Library is not initialized[%d]", d.wpas_sock);
        return skip();
    }
    if (Stopping()) {
        CONAB_LOG("SHUTTING DOWN SKIP COMMAND %s", LoggableCommand(cmd).c_str());
        return skip();
    }
    if (d.safe_stop && !d.trigger_stop) {
        CONAB_LOG("DETECT USER EXIT TRIGGER[%d]. SKIP COMMAND", d.safe_stop.load());
        return skip();
    }
    if (d.wpas_intf_type != 1 && d.wpas_intf_type != 2) {
        CONAB_LOG("[#CMD REQ]not found - %s", LoggableCommand(cmd).c_str());
        return 1;
    }
    CONAB_LOG("[#CMD REQ]%s", LoggableCommand(cmd).c_str());
    bool nodevice = false;
    {
        std::lock_guard<std::mutex> hold(tav_conabs_wpas_mutex);
        if (d.wpas_sock < 0) return skip();
        char stale[kConabsReplyMax + 1];
        for (int wait = 4; WaitReadable(d.wpas_sock, wait); wait = 100) {
            ssize_t n = ReceiveTrusted(d.wpas_sock, stale, sizeof stale - 1);
            if (n == 0) break;
            if (n < 0 && n != -2) break;
            if (n > 0) {
                stale[n] = '\0';
                CONAB_LOG("GARBAGE-2: %s", stale);
            }
        }
        int r = SendCommand(cmd, strlen(cmd), retry);
        if (r == 0) return 0;
        if (r < 0) {
            nodevice = true;
            snprintf(reply, kConabsReplyMax + 1, "FAIL\n");
        } else {
            AwaitReply(reply, retry);
        }
    }
    if (nodevice) {
        tav_conabs_handle_nodevice();
        return 0;
    }
    return strncmp(reply, "FAIL", 4) == 0 || strncmp(reply, "NOTREADY", 8) == 0 ? 0 : 1;
}

int tav_conabs_find_pid(const char* name) {
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return 0;
    int found = 0;
    while (dirent* e = readdir(dir)) {
        char* end;
        long pid = strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 200) continue;
        char path[64], comm[64] = {};
        snprintf(path, sizeof path, "/proc/%ld/comm", pid);
        FILE* f = fopen(path, "r");
        if (f == nullptr) continue;
        bool match = fgets(comm, sizeof comm, f) && strncmp(comm, name, strlen(name)) == 0;
        fclose(f);
        if (match) {
            CONAB_LOG("MATCH %ld %s", pid, name);
            found = static_cast<int>(pid);
            break;
        }
    }
    closedir(dir);
    return found;
}

int tav_conabs_wpas_setup() {
    auto& d = tavrinEscnData;
    char reply[kConabsReplyMax + 1];
    int notready = 0;
    bool alive = false;
    while (!d.trigger_stop && !d.trigger_term) {
        if (d.safe_stop) return 0;
        if (!alive) {
            tav_conabs_wpas_cmd("PING", reply, 10);
            if (strncmp(reply, "PONG", 4) == 0) {
                alive = true;
            } else if (strncmp(reply, "NOTR", 4) == 0) {
                CONAB_LOG("NOT READY cnt=%d", ++notready);
                if (notready == 21) {
                    tav_hsl_event ev{};
                    ev.code = 0x9003;
                    memcpy(ev.my_mac, d.myMac, 6);
                    tav_conabs_notify(&ev);
                    notready = 0;
                }
                continue;
            } else {
                platform::SleepMillis(100);
                continue;
            }
        }
        if (!tav_conabs_wpas_cmd("STATUS", reply, 5)) continue;
        const char* addr = strstr(reply, "p2p_device_address=");
        uint8_t mac[6];
        if (addr == nullptr || !tav_conabs_parse_mac(addr + 19, mac)) continue;
        memcpy(d.myMac, mac, 6);
        const char* st = strstr(reply, "wpa_state=");
        bool completed = st && strncmp(st + 10, "COMPLETED", 9) == 0;
        while (!tav_conabs_wpas_cmd("SET persistent_reconnect 1", reply, 6) && !d.trigger_stop && !d.safe_stop)
            platform::SleepMillis(100);
        CONAB_LOG("enable PSC");
        char cmd[400];
        snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG tavrin %s %s\n", d.sd_req_str, d.sd_resp_str);
        if (!tav_conabs_wpas_cmd(cmd, reply, 5) || strncmp(reply, "OK", 2) != 0) {
            platform::SleepMillis(100);
            continue;
        }
        snprintf(cmd, sizeof cmd, "TAVRIN_CONFIG ssid %.32s %.64s\n", d.wifi_ssid, d.wifi_passphrase);
        if (!tav_conabs_wpas_cmd(cmd, reply, 5) || strncmp(reply, "OK", 2) != 0) {
            CONAB_LOG("Fail to Init SD");
            platform::SleepMillis(100);
            continue;
        }
        tav_conabs_wpas_cmd("P2P_FLUSH", reply, 5);
        tav_conabs_remove_direct_networks();
        tav_conabs_wpas_cmd("ENABLE_VSSD", reply, 2);
        tav_conabs_wpas_cmd("P2P_SET listen_channel 6", reply, 5);
        tav_conabs_wpas_cmd("SET update_config 0", reply, 5);
        if (d.sd_config.policy == 2)
            CONAB_LOG(tav_conabs_l2_disc(true) == 0 ? "VOSS WAY BEAM PR DISC ON SUCCESS ++++++++++++++++++++++++++"
                                                    : "VOSS WAY BEAM PR DISC ON FAIL ++++++++++++++++++++++++++");
        d.netifname[0] = '\0';
        if (tav_conabs_find_p2p_ifname(d.netifname, sizeof d.netifname)) CONAB_LOG("dev name: %s", d.netifname);
        if (d.netifname[0] == '\0' && !completed) {
            CONAB_LOG("No P2P GROUP Detected");
        } else {
            if (completed) snprintf(d.netifname, sizeof d.netifname, "wlan0");
            tav_hsl_event ev{};
            ev.code = 0xA00C;
            tav_conabs_notify(&ev);
        }
        CONAB_LOG("Exiting module init");
        return 1;
    }
    return 0;
}

void tav_conabs_wpas_event_loop() {
    auto& d = tavrinEscnData;
    {
        std::lock_guard<std::mutex> hold(g_posted_mutex);
        g_loop_thread = std::this_thread::get_id();
        g_loop_running = true;
    }
    d.be_go = 0;
    char buf[kConabsMaxDatagram + 1];
    while (WaitReadable(d.wpas_cb_sock, 100) && ReceiveTrusted(d.wpas_cb_sock, buf, kConabsMaxDatagram) >= 0)
        CONAB_LOG("Handle Garbage");
    tav_conabs_remove_direct_networks();
    d.status = 1;
    tav_hsl_event launched{};
    launched.code = 0xA009;
    memcpy(launched.my_mac, d.myMac, 6);
    tav_conabs_notify(&launched);
    char reply[kConabsReplyMax + 1];
    if (tav_conabs_wpas_cmd("P2P_FIND 60 type=social", reply, 1) && strncmp(reply, "OK", 2) == 0)
        tav_conabs_arm_search();
    int empty_waits = 0;
    for (;;) {
        if (d.safe_stop) {
            CONAB_LOG("[@CONAB_EXT] : STOP TRIGGER");
            d.trigger_stop = 1;
        }
        if (d.trigger_stop || d.trigger_term) break;
        RunPosted();
        tav_conabs_expire_nbrs();
        tav_conabs_schedule_pass();
        bool arrived = WaitReadable(d.wpas_cb_sock, 50);
        if (!arrived && ++empty_waits > 100) {
            empty_waits = 0;
            int pid = tav_conabs_find_pid("wpa_supplicant");
            if (pid != d.wpas_pid) {
                CONAB_LOG("[WARNING] pid changed %d->%d", d.wpas_pid, pid);
                tav_hsl_event ev = tav_conabs_state_event(0x9004);
                tav_conabs_notify(&ev);
                tav_conabs_handle_nodevice();
            }
        }
        if (!arrived) continue;
        ssize_t n = ReceiveTrusted(d.wpas_cb_sock, buf, kConabsMaxDatagram);
        if (n <= 2) {
            CONAB_LOG("wpas_read_cb res:%zd", n);
            continue;
        }
        buf[n] = '\0';
        if (d.status != d.last_status) {
            CONAB_LOG("[FSM] change status from %d -> %d", d.last_status, d.status.load());
            d.last_status = d.status;
        }
        tav_conabs_handle_event(buf, n);
    }
    {
        // Calls handed over from here on would never run: they are dropped.
        std::lock_guard<std::mutex> hold(g_posted_mutex);
        g_loop_running = false;
        g_posted.clear();
    }
    CONAB_LOG("[@CONAB_EXT] : triggered and conabs down");
    THLStopHSL_Shutdown();
    CONAB_LOG("[@CONAB_EXT] : CLOSE SOCK");
    THLStopHSL();
    CONAB_LOG("[@CONAB_EXT] tav_conabs_wpas_event_loop will STOP:%d TERM: %d", d.trigger_stop.load(), d.trigger_term.load());
}
