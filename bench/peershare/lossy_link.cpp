// A link between two network namespaces that delays and drops frames, for the sharing
// benchmark on a kernel without the netem queue discipline. It makes a TAP device of the
// given name in each namespace and copies every Ethernet frame from one to the other after
// the direction's delay, dropping the direction's share of them at random and, as netem
// does, any frame that finds 1000 already waiting. The caller gives the devices their
// addresses and brings them up once "ready" is printed; SIGTERM ends the link.
//
//   lossy_link IFNAME A_TO_B_DELAY_MS A_TO_B_LOSS_PERCENT B_TO_A_DELAY_MS B_TO_A_LOSS_PERCENT NETNS_A NETNS_B
//
// NETNS_x is a namespace file: /run/netns/NAME or /proc/PID/ns/net.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kQueueLimit = 1000;  // netem's default limit
constexpr size_t kFrameMax = 65536;

volatile sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

// A TAP device in the namespace of the file `netns`, or -1.
int TapIn(const char* netns, const char* name) {
    int ns = open(netns, O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
        perror(netns);
        return -1;
    }
    close(ns);
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        perror("/dev/net/tun");
        return -1;
    }
    ifreq req{};
    req.ifr_flags = IFF_TAP | IFF_NO_PI;
    snprintf(req.ifr_name, IFNAMSIZ, "%s", name);
    if (ioctl(fd, TUNSETIFF, &req) != 0) {
        perror("TUNSETIFF");
        return -1;
    }
    return fd;
}

struct Frame {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

// One direction of the link: frames read from `from` wait here until they are due for `to`.
struct Direction {
    int from = -1, to = -1;
    std::chrono::microseconds delay{0};
    double loss = 0;  // 0..1
    std::deque<Frame> waiting;
    uint64_t passed = 0, dropped = 0;
};

uint64_t g_seed = 0x9e3779b97f4a7c15ull;

double Uniform() {
    // xorshift64*: the same drops on every run, so two runs see the same link
    g_seed ^= g_seed >> 12;
    g_seed ^= g_seed << 25;
    g_seed ^= g_seed >> 27;
    return double((g_seed * 2685821657736338717ull) >> 11) / double(1ull << 53);
}

// A few frames at a time, so frames already due are not held up behind a long read.
void Take(Direction& d) {
    uint8_t buf[kFrameMax];
    for (int i = 0; i < 32; ++i) {
        ssize_t n = read(d.from, buf, sizeof buf);
        if (n <= 0) return;
        if (Uniform() < d.loss || d.waiting.size() >= kQueueLimit) {
            ++d.dropped;
            continue;
        }
        d.waiting.push_back({Clock::now() + d.delay, std::vector<uint8_t>(buf, buf + n)});
    }
}

void Deliver(Direction& d, Clock::time_point now) {
    while (!d.waiting.empty() && d.waiting.front().due <= now) {
        const std::vector<uint8_t>& f = d.waiting.front().bytes;
        // A device still down refuses the frame: it is lost, as on a cable not yet plugged in.
        if (write(d.to, f.data(), f.size()) < 0) {
            if (errno == EAGAIN) return;
            ++d.dropped;
        } else {
            ++d.passed;
        }
        d.waiting.pop_front();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        fprintf(stderr, "usage: %s IFNAME A_TO_B_DELAY_MS A_TO_B_LOSS_PERCENT B_TO_A_DELAY_MS B_TO_A_LOSS_PERCENT "
                        "NETNS_A NETNS_B\n", argv[0]);
        return 2;
    }
    int a = TapIn(argv[6], argv[1]);
    int b = a < 0 ? -1 : TapIn(argv[7], argv[1]);
    if (b < 0) return 1;
    Direction dir[2];
    dir[0].from = a, dir[0].to = b;
    dir[1].from = b, dir[1].to = a;
    for (int i = 0; i < 2; ++i) {
        dir[i].delay = std::chrono::microseconds(llround(atof(argv[2 + 2 * i]) * 1000));
        dir[i].loss = atof(argv[3 + 2 * i]) / 100.0;
    }
    signal(SIGTERM, OnTerm);
    signal(SIGINT, OnTerm);
    printf("ready\n");
    fflush(stdout);
    while (!g_stop) {
        Clock::time_point now = Clock::now();
        int wait_ms = 100;
        for (Direction& d : dir) {
            Deliver(d, now);
            if (!d.waiting.empty()) {
                auto left = std::chrono::duration_cast<std::chrono::microseconds>(d.waiting.front().due - now).count();
                wait_ms = std::min(wait_ms, int(std::max<long long>(0, (left + 999) / 1000)));
            }
        }
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (poll(p, 2, wait_ms) < 0 && errno != EINTR) break;
        if (p[0].revents & POLLIN) Take(dir[0]);
        if (p[1].revents & POLLIN) Take(dir[1]);
    }
    fprintf(stderr, "lossy_link: a->b %llu passed %llu dropped, b->a %llu passed %llu dropped\n",
            (unsigned long long)dir[0].passed, (unsigned long long)dir[0].dropped,
            (unsigned long long)dir[1].passed, (unsigned long long)dir[1].dropped);
    return 0;
}
