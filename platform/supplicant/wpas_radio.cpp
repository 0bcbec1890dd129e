// Radio mode of the supplicant stand-in. Frames between phones are text in raw Ethernet
// frames of a local ethertype on the air interface, broadcast to every phone on it:
//
//   ANN <mac> <groupcap> <ssid|-> <name>    the device (and its group) is discoverable
//   SDQ <from> <to> <token> <tlvs>          a service-discovery request
//   SDR <from> <to> <tlvs>                  its answer
//   JOIN <from> <to> <ssid>                 a station asks the owner to join its group
//   JOINED <from> <to> <host> <ssid>        accepted, with the station's host number
//   REFUSED <from> <to>                     not accepted (no such group)
//   LEAVE <from> <to>                       the station left the owner's group
//   GONE <from> <ssid>                      the owner ended its group
//
// A phone is discoverable while it searches or listens and while it owns a group; it
// reports the devices it hears only while it searches, as the supplicant does.
#include "wpas_radio.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "supplicant/wpas_endpoints.h"

namespace {

constexpr uint16_t kAirType = 0x88B5;  // IEEE local experimental ethertype
constexpr char kGroupIf[] = "p2p-wlan0-0";
constexpr int kFreq = 2437;

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

long long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

std::vector<std::string> Words(const std::string& s, size_t max = 64) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; out.size() + 1 < max && in >> w;) out.push_back(w);
    std::string rest;
    if (std::getline(in >> std::ws, rest) && !rest.empty()) out.push_back(rest);
    return out;
}

// A 16-bit length written low byte first as four hexadecimal digits, as the TLVs carry it.
std::string LeLength(size_t n) {
    char b[5];
    snprintf(b, sizeof b, "%02x%02x", static_cast<unsigned>(n & 0xFF), static_cast<unsigned>(n >> 8 & 0xFF));
    return b;
}

struct Peer {
    std::string name, ssid;
    int groupcap = 0;
    long long last_heard = 0, last_reported = -1;
    std::string reported_as;  // what the last report said, to report a change at once
};

class Radio {
public:
    explicit Radio(const RadioOptions& o) : o_(o) {}

    int Run() {
        cmd_ = OpenExtensionSocket(o_.local);
        events_ = socket(AF_INET, SOCK_DGRAM, 0);
        air_ = socket(AF_PACKET, SOCK_DGRAM, htons(kAirType));
        ifindex_ = if_nametoindex(o_.air.c_str());
        if (cmd_ < 0 || events_ < 0 || air_ < 0 || ifindex_ == 0) {
            fprintf(stderr, "wpa_supplicant_standin: cannot open the radio on %s\n", o_.air.c_str());
            return 1;
        }
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(kAirType);
        at.sll_ifindex = static_cast<int>(ifindex_);
        if (bind(air_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return 1;
        signal(SIGTERM, OnSignal);
        signal(SIGINT, OnSignal);
        while (!g_stop) {
            pollfd p[2] = {{cmd_, POLLIN, 0}, {air_, POLLIN, 0}};
            poll(p, 2, 100);
            if (p[0].revents & POLLIN) Command();
            if (p[1].revents & POLLIN) Frame();
            Tick();
        }
        if (role_ != NONE) EndGroup("REQUESTED");
        return 0;
    }

private:
    enum Role { NONE, OWNER, STATION };

    void Emit(const std::string& line) {
        sockaddr_in to = wpas::Loopback(wpas::kEventPort);
        sendto(events_, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    void Air(const std::string& text) {
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(kAirType);
        to.sll_ifindex = static_cast<int>(ifindex_);
        to.sll_halen = 6;
        memset(to.sll_addr, 0xFF, 6);
        sendto(air_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    bool Discoverable() const { return role_ == OWNER || NowMs() < find_until_ || NowMs() < listen_until_; }
    bool Searching() const { return NowMs() < find_until_; }

    static int Shell(const std::string& cmd) { return system((cmd + " >/dev/null 2>&1").c_str()); }

    // The group's interface with its address and the group's broadcast address, as the
    // group's DHCP would give them.
    bool GroupInterface(int host) {
        Shell(std::string("ip link del ") + kGroupIf);
        return Shell("ip link add " + std::string(kGroupIf) + " link " + o_.air + " type macvlan mode bridge && ip addr add " +
                     o_.group_net + "." + std::to_string(host) + "/24 brd + dev " + kGroupIf + " && ip link set " +
                     kGroupIf + " up") == 0;
    }

    void RememberNetwork(const std::string& ssid) {
        for (auto& [id, s] : networks_)
            if (s == ssid) return;
        networks_[next_network_++] = ssid;
    }

    std::string StartOwner() {
        if (role_ != NONE) return "FAIL\n";
        if (ssid_.empty() || !GroupInterface(1)) return "FAIL\n";
        role_ = OWNER;
        group_ssid_ = ssid_;
        go_mac_ = o_.mac;
        next_host_ = 2;
        RememberNetwork(group_ssid_);
        Emit(std::string("<3>P2P-GROUP-STARTED ") + kGroupIf + " GO ssid=\"" + group_ssid_ + "\" freq=" +
             std::to_string(kFreq) + " go_dev_addr=" + o_.mac);
        Announce();
        return "OK\n";
    }

    void EndGroup(const std::string& reason) {
        Shell(std::string("ip link del ") + kGroupIf);
        if (role_ == OWNER) {
            Air("GONE " + o_.mac + " " + group_ssid_);
            stations_.clear();
        } else if (role_ == STATION) {
            Air("LEAVE " + o_.mac + " " + go_mac_);
        }
        Emit(std::string("<3>P2P-GROUP-REMOVED ") + kGroupIf + (role_ == OWNER ? " GO" : " client") +
             " reason=" + reason);
        role_ = NONE;
        group_ssid_.clear();
    }

    std::string Reply(const std::string& cmd) {
        auto w = Words(cmd);
        if (w.empty()) return "FAIL\n";
        const std::string& c = w[0];
        if (c == "PING") return "PONG\n";
        if (c == "STATUS")
            return "p2p_device_address=" + o_.mac + "\nwpa_state=INACTIVE\naddress=" + o_.mac + "\n";
        if (c == "TAVRIN_CONFIG" && w.size() >= 2) return Vendor(w);
        if (c == "P2P_FIND") {
            int secs = w.size() >= 2 && isdigit(static_cast<unsigned char>(w[1][0])) ? atoi(w[1].c_str()) : 120;
            find_until_ = NowMs() + 1000LL * (secs > 0 ? secs : 120);
            for (auto& [mac, p] : peers_) p.last_reported = -1;  // a new search reports everyone again
            Announce();
            return "OK\n";
        }
        if (c == "P2P_STOP_FIND") {
            find_until_ = listen_until_ = 0;
            return "OK\n";
        }
        if (c == "P2P_LISTEN") {
            listen_until_ = NowMs() + (w.size() >= 2 ? atoi(w[1].c_str()) : 5000);
            return "OK\n";
        }
        if (c == "P2P_FLUSH") {
            find_until_ = listen_until_ = 0;
            peers_.clear();
            return "OK\n";
        }
        if (c == "P2P_SERV_DISC_REQ" && w.size() >= 3) {
            char handle[20];
            snprintf(handle, sizeof handle, "%x", ++sd_handle_);
            Air("SDQ " + o_.mac + " " + w[1] + " " + std::to_string(sd_handle_ & 0xFF) + " " + w[2]);
            return handle;
        }
        if (c == "P2P_GROUP_ADD") return StartOwner();
        if (c == "P2P_GROUP_REMOVE") {
            if (role_ == NONE || w.size() < 2 || w[1] != kGroupIf) return "FAIL\n";
            EndGroup("REQUESTED");
            return "OK\n";
        }
        if (c == "LIST_NETWORKS") {
            std::string out = "network id / ssid / bssid / flags\n";
            for (auto& [id, s] : networks_) out += std::to_string(id) + "\t" + s + "\tany\t[DISABLED][P2P-PERSISTENT]\n";
            return out;
        }
        if (c == "REMOVE_NETWORK" && w.size() >= 2) return networks_.erase(atoi(w[1].c_str())) ? "OK\n" : "FAIL\n";
        return "OK\n";
    }

    std::string Vendor(const std::vector<std::string>& w) {
        const std::string& what = w[1];
        if (what == "tavrin" && w.size() >= 4) {
            // Twenty-six "f" digits switch the answers off.
            sd_resp_ = w[3].find_first_not_of("fF") == std::string::npos ? "" : w[3];
            return "OK\n";
        }
        if (what == "ssid" && w.size() >= 4) {
            ssid_ = w[2];
            return "OK\n";
        }
        if (what == "connect" && w.size() >= 4) {
            std::string to = w[3];
            for (auto& ch : to) ch = static_cast<char>(tolower(ch));
            auto it = peers_.find(to);
            if (role_ != NONE || it == peers_.end() || it->second.ssid != w[2]) {
                Emit("<3>P2P-INVITATION-RESULT status=8");
                return "OK\n";
            }
            Air("JOIN " + o_.mac + " " + to + " " + w[2]);
            return "OK\n";
        }
        return "OK\n";
    }

    void Command() {
        char buf[4096];
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(cmd_, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        std::string cmd(buf, n);
        while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == ' ')) cmd.pop_back();
        if (!o_.log_path.empty()) {
            if (FILE* f = fopen(o_.log_path.c_str(), "a")) {
                fprintf(f, "%s\n", cmd.c_str());
                fclose(f);
            }
        }
        std::string reply = Reply(cmd);
        sendto(cmd_, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), len);
    }

    void Announce() {
        if (!Discoverable()) return;
        int groupcap = role_ == OWNER ? 0x09 : 0x00;
        char cap[8];
        snprintf(cap, sizeof cap, "%x", groupcap);
        Air("ANN " + o_.mac + " " + cap + " " + (role_ == OWNER ? group_ssid_ : "-") + " " + o_.name);
        last_announce_ = NowMs();
    }

    void Report(const std::string& mac, Peer& p) {
        char line[512];
        snprintf(line, sizeof line,
                 "<3>P2P-DEVICE-FOUND %s p2p_dev_addr=%s pri_dev_type=10-0050F204-5 name='%s' config_methods=0x188 "
                 "dev_capab=0x25 group_capab=0x%x new=1",
                 mac.c_str(), mac.c_str(), p.name.c_str(), p.groupcap);
        Emit(line);
        p.last_reported = NowMs();
        p.reported_as = p.name + "/" + std::to_string(p.groupcap);
    }

    void Frame() {
        char buf[2048];
        sockaddr_ll from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(air_, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING) return;
        auto w = Words(std::string(buf, n), 5);
        if (w.size() < 2 || w[1] == o_.mac) return;
        const std::string& kind = w[0];
        const std::string& sender = w[1];
        bool to_me = w.size() >= 3 && w[2] == o_.mac;
        if (kind == "ANN" && w.size() == 5) {
            Peer& p = peers_[sender];
            p.groupcap = static_cast<int>(strtol(w[2].c_str(), nullptr, 16));
            p.ssid = w[3] == "-" ? "" : w[3];
            p.name = w[4].substr(0, 32);
            p.last_heard = NowMs();
            if (Searching() && (p.last_reported < 0 || p.reported_as != p.name + "/" + std::to_string(p.groupcap)))
                Report(sender, p);
        } else if (kind == "SDQ" && to_me && Discoverable()) {
            auto q = Words(std::string(buf, n), 6);
            if (q.size() < 5) return;
            Emit("<3>P2P-SERV-DISC-REQ " + std::to_string(kFreq) + " " + sender + " " + q[3] + " 0 " + q[4]);
            // The extension answers with the response payload it was given.
            std::string tid = q[4].size() >= 8 ? q[4].substr(6, 2) : "00";
            std::string body = "ff" + tid + (sd_resp_.empty() ? "01" : "00") + sd_resp_;
            Air("SDR " + o_.mac + " " + sender + " " + LeLength(body.size() / 2) + body);
        } else if (kind == "SDR" && to_me && w.size() >= 4) {
            Emit("<3>P2P-SERV-DISC-RESP " + sender + " 0 " + w[3]);
        } else if (kind == "JOIN" && to_me && w.size() >= 4) {
            if (role_ != OWNER || w[3] != group_ssid_) {
                Air("REFUSED " + o_.mac + " " + sender);
                return;
            }
            int host = next_host_++;
            stations_[sender] = host;
            Air("JOINED " + o_.mac + " " + sender + " " + std::to_string(host) + " " + group_ssid_);
            Emit("<3>AP-STA-CONNECTED " + sender + " p2p_dev_addr=" + sender);
        } else if (kind == "JOINED" && to_me && w.size() >= 5 && role_ == NONE) {
            auto j = Words(std::string(buf, n), 6);
            if (j.size() < 5 || !GroupInterface(atoi(j[3].c_str()))) {
                Emit("<3>P2P-INVITATION-RESULT status=1");
                return;
            }
            role_ = STATION;
            go_mac_ = sender;
            group_ssid_ = j[4];
            RememberNetwork(group_ssid_);
            Emit("<3>P2P-INVITATION-RESULT status=0");
            Emit(std::string("<3>P2P-GROUP-STARTED ") + kGroupIf + " client ssid=\"" + group_ssid_ + "\" freq=" +
                 std::to_string(kFreq) + " go_dev_addr=" + go_mac_);
        } else if (kind == "REFUSED" && to_me) {
            Emit("<3>P2P-INVITATION-RESULT status=7");
        } else if (kind == "LEAVE" && to_me && stations_.erase(sender)) {
            Emit("<3>AP-STA-DISCONNECTED " + sender + " p2p_dev_addr=" + sender);
        } else if (kind == "GONE" && role_ == STATION && sender == go_mac_) {
            Shell(std::string("ip link del ") + kGroupIf);
            role_ = NONE;
            Emit(std::string("<3>P2P-GROUP-REMOVED ") + kGroupIf + " client reason=GO_ENDING_SESSION");
        }
    }

    void Tick() {
        long long now = NowMs();
        if (now - last_announce_ >= 500) Announce();
        for (auto it = peers_.begin(); it != peers_.end();) {
            Peer& p = it->second;
            if (now - p.last_heard > 10000) {
                if (p.last_reported >= 0 && Searching()) Emit("<3>P2P-DEVICE-LOST p2p_dev_addr=" + it->first);
                it = peers_.erase(it);
                continue;
            }
            // Seen again while searching: the supplicant reports it again now and then.
            if (Searching() && p.last_reported >= 0 && now - p.last_reported > 10000) Report(it->first, p);
            ++it;
        }
    }

    RadioOptions o_;
    int cmd_ = -1, events_ = -1, air_ = -1;
    unsigned ifindex_ = 0;
    long long find_until_ = 0, listen_until_ = 0, last_announce_ = -100000;
    std::map<std::string, Peer> peers_;
    std::string sd_resp_, ssid_;
    unsigned sd_handle_ = 0;
    Role role_ = NONE;
    std::string group_ssid_, go_mac_;
    std::map<std::string, int> stations_;
    int next_host_ = 2;
    std::map<int, std::string> networks_;
    int next_network_ = 0;
};

}  // namespace

int OpenExtensionSocket(bool local) {
    int fd;
    if (local) {
        fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un a;
        socklen_t len = wpas::AbstractAddress(wpas::kExtensionName, &a);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) return -1;
    } else {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = wpas::Loopback(wpas::kCommandPort);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    }
    return fd;
}

int RunRadio(const RadioOptions& options) { return Radio(options).Run(); }
