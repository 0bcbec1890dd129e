#include "tav_conabs_drv_ctrl.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "tav_client.h"
#include "tav_client_beacon.h"

namespace {
int g_cur_channel = 0;

bool FillName(ifreq* req, const char* name) {
    memset(req, 0, sizeof *req);
    if (name == nullptr || strlen(name) >= IFNAMSIZ) return false;
    strcpy(req->ifr_name, name);
    return true;
}
}  // namespace

int tav_conabs_sockets_open() {
    const int families[] = {AF_INET, AF_IPX, AF_APPLETALK};
    for (int family : families) {
        int fd = socket(family, SOCK_DGRAM, 0);
        if (fd >= 0) return fd;
    }
    return -1;
}

int tav_conabs_ifconfig(const char* ipv4, int up) {
    ifreq req;
    if (!FillName(&req, ifname)) return -1;
    if (up) {
        sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&req.ifr_addr);
        a->sin_family = AF_INET;
        if (ipv4 == nullptr || inet_pton(AF_INET, ipv4, &a->sin_addr) != 1) return -1;
        if (ioctl(MCS_global, SIOCSIFADDR, &req) < 0) return -1;
    }
    if (ioctl(MCS_global, SIOCGIFFLAGS, &req) < 0) return -1;
    if (up) req.ifr_flags |= IFF_UP;
    else req.ifr_flags &= ~IFF_UP;
    return ioctl(MCS_global, SIOCSIFFLAGS, &req) < 0 ? -1 : 0;
}

int tav_conabs_get_my_mac_addr(const char* name, uint8_t mac[6]) {
    tav_log("##### [#MY_MAC]Search Interface [%s] #####", name ? name : "");
    if (MCS_global < 0) {
        TAV_WARN("control socket is [%d]", MCS_global);
        return 0;
    }
    ifreq req;
    if (!FillName(&req, name) || ioctl(MCS_global, SIOCGIFHWADDR, &req) < 0) {
        TAV_WARN("##### [#MY_MAC][FAIL]get interface info[%s]", name ? name : "");
        return 0;
    }
    memcpy(mac, req.ifr_hwaddr.sa_data, 6);
    tav_log("##### [#MY_MAC]OK - FIND MAC[%02x:%02x:%02x:%02x:%02x:%02x] IF_NAME[%s]", mac[0], mac[1], mac[2], mac[3],
            mac[4], mac[5], name);
    return 1;
}

void tav_conabs_get_broadcast_addr(uint8_t out[4]) {
    ifreq req;
    if (!FillName(&req, ifname) || ioctl(MCS_global, SIOCGIFBRDADDR, &req) < 0) {
        tav_log("SIOCGIFBRDADDR %s\n", strerror(errno));
        return;
    }
    in_addr a = reinterpret_cast<sockaddr_in*>(&req.ifr_broadaddr)->sin_addr;
    {
        // The beacon threads read it while the app interface may renew it.
        std::lock_guard<std::mutex> hold(g_my_net_mutex);
        inet_ntop(AF_INET, &a, g_broadcast_ip, sizeof g_broadcast_ip);
    }
    memcpy(out, &a, 4);
}

int tav_conabs_get_mac_addr(uint32_t ip, uint8_t mac[6]) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    arpreq req{};
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&req.arp_pa);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = ip;
    snprintf(req.arp_dev, sizeof req.arp_dev, "%s", ifname);
    int r = ioctl(fd, SIOCGARP, &req);
    close(fd);
    if (r < 0) {
        tav_log("SIOCGARP %s\n", strerror(errno));
        return 0;
    }
    static const uint8_t zero[6] = {};
    if (memcmp(req.arp_ha.sa_data, zero, 6) == 0) return 0;
    memcpy(mac, req.arp_ha.sa_data, 6);
    return 1;
}

void tav_conabs_init_channel() {
    g_cur_channel = 13;
    platform::SleepMillis(mc.cfg.freq_swt_cool_t / 1000);
}

int tav_conabs_freq_ch_to(int channel) {
    if (mc.cfg.freq_swt_enable == 0) return channel;
    tav_conabs_init_channel();
    return g_cur_channel;
}

int tav_conabs_update_idls_table() { return 1; }

void tav_conabs_feature_control() { fprintf(stderr, "WARNING CONABS_CONTROL is not defined check pre-processor"); }

int64_t tav_conabs_get_filesize(FILE* file) {
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) return -1;
    int64_t size = ftello(file);
    rewind(file);
    return size;
}
