// One side-by-side figure of the sharing link: two network namespaces joined by a veth
// pair, a content of the given size on the group owner (10.9.0.1) and the member
// (10.9.0.2) fetching it.
//   bench_peershare engine <MB> <bit/s> [lossy]   the engines, pacing at bit/s; prints MB/s
//   bench_peershare peers <MB> [lossy]            iperf3 and curl (python3 -m http.server)
//                                                 over the same link and size; prints both
//                                                 in MB/s
// "lossy" puts the lossy_link relay beside this program between the two in place of the
// veth pair: 20 ms and 1% loss in the direction the content flows (as netem on the
// sender's end), none the other way. The engine's content and iperf3's (-R) flow from the
// holder to the fetcher, as curl's does.
//   bench_peershare stream <MB>           a completed streamed content read by curl from
//                                         the engine's player server and from python3 -m
//                                         http.server on the same bytes, over loopback;
//                                         prints both in MB/s
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "netns.h"
#include "platform/test_support.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_qos_http.h"

namespace {

constexpr uint16_t kTag = 0x0707;
constexpr uint8_t kOwner = 0x11, kMember = 0x22;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        usleep(10000);
    }
    return done();
}

bool WriteContent(const std::string& path, uint64_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::vector<uint8_t> piece(1 << 20);
    uint32_t x = 12345;
    for (uint64_t done = 0; done < size;) {
        for (uint8_t& b : piece) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
        size_t n = size - done < piece.size() ? size_t(size - done) : piece.size();
        if (fwrite(piece.data(), 1, n, f) != n) return false;
        done += n;
    }
    return fclose(f) == 0;
}

ContentAdd Content(uint8_t mode, const std::string& path, uint64_t size) {
    ContentAdd a;
    a.mode = mode;
    a.path = path;
    a.duid = kOwner;
    SetContentSize(&a, size);
    return a;
}

std::atomic<bool> g_done{false};

bool StartEngine(uint8_t hash, double bw) {
    setenv("TAVRIN_CONSOLE", "/dev/null", 0);  // a console of the caller's choosing is kept
    tav_api_jni_set_app_sink([](const uint8_t* m, int) {
        if (m[0] == 138) g_done = true;
    });
    char name[] = "tavrin";
    char* argv[] = {name, nullptr};
    if (tav_client_main(1, argv) != 0) return false;
    if (bw > 0) tav_client_set_sending_bw(bw);
    std::vector<uint8_t> reg(661);
    reg[3] = 1;
    memset(reg.data() + 4, hash, 16);
    std::vector<uint8_t> m = AppMessage(AE_INTF_APP_REG_REQ, kTag, reg, 1);
    tav_client_process_ae_signaling(m.data(), int(m.size()));
    m = AppMessage(AE_INTF_CONNECTED_AP_REQ, kTag, {}, 2);
    return tav_client_process_ae_signaling(m.data(), int(m.size())) == 0;
}

void StopEngine() {
    tav_client_request_stop(SIGTERM);
    tav_client_wait_stopped(10000);
}

// The member's side of an engine run: the seconds from its request to completion, written
// to the pipe.
int EngineMember(const testsupport::ScratchDir& dir, uint64_t size, double bw, int out) {
    if (!StartEngine(kMember, bw)) return 20;
    uint8_t owner[16];
    memset(owner, kOwner, 16);
    if (!WaitFor([&] { return tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(kTag, owner) != 0; },
                 20000))
        return 21;
    auto t0 = Clock::now();
    std::vector<uint8_t> m = AddContentMessage(Content(TAV_META_RX, dir.Path("in/content.bin"), size));
    tav_client_process_ae_signaling(m.data(), int(m.size()));
    if (!WaitFor([] { return g_done.load(); }, 600000)) return 22;
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    StopEngine();
    if (testsupport::RunCommand("cmp -s '" + dir.Path("content.bin") + "' '" + dir.Path("in/content.bin") + "'") != 0)
        return 23;
    return write(out, &seconds, sizeof seconds) == sizeof seconds ? 0 : 24;
}

// The member's side of the peers run: the servers, until the owner says it is done.
int PeersMember(const testsupport::ScratchDir& dir, int ready, int done) {
    if (testsupport::RunCommand("iperf3 -s -D -B 10.9.0.2 -p 5201 --pidfile '" + dir.Path("iperf.pid") + "'") != 0)
        return 30;
    std::string http = "cd '" + dir.path() + "' && exec python3 -m http.server 8080 --bind 10.9.0.2 >/dev/null 2>&1";
    pid_t server = fork();
    if (server == 0) execl("/bin/sh", "sh", "-c", http.c_str(), nullptr), _exit(127);
    usleep(1500000);
    char c = 'r';
    if (write(ready, &c, 1) != 1) return 31;
    (void)!read(done, &c, 1);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    testsupport::RunCommand("kill $(cat '" + dir.Path("iperf.pid") + "')");
    return 0;
}

// Seconds a whole curl process takes to fetch the URL into the null device.
double CurlSeconds(const std::string& url) {
    auto t0 = Clock::now();
    // A failing curl gives its exit status, negated.
    int rc = testsupport::RunCommand("curl -s -f -o /dev/null '" + url + "'");
    if (rc != 0) return -double(rc > 0 ? rc : 1);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The player's server against python3 -m http.server on one completed streamed content.
int Stream(uint64_t size) {
    if (!EnterPrivateNetwork()) return 3;
    testsupport::ScratchDir dir;
    if (!WriteContent(dir.Path("content.bin"), size)) return 4;
    int saved_out = dup(1), saved_err = dup(2);
    if (!StartEngine(kMember, 0)) return 5;
    // The content's holder as a neighbour, as its beacons would have made it.
    {
        std::lock_guard<std::recursive_mutex> hold(g_nbr_mutex);
        tav_nbr_node holder{};
        holder.app_tag = kTag;
        memset(holder.app_hash, kOwner, 16);
        holder.ip = htonl(INADDR_LOOPBACK);
        tav_api_neighbor_manager_add(&holder);
    }
    ContentAdd a = Content(TAV_META_RX, dir.Path("clip.mp4"), size);
    a.svckind = 1;
    std::vector<uint8_t> m = AddContentMessage(a);
    tav_client_process_ae_signaling(m.data(), int(m.size()));
    // The partial files hold the content's bytes, 14,160,000 to a file, all blocks in.
    testsupport::Bytes whole = testsupport::ReadFile(dir.Path("content.bin"));
    const uint64_t part = 50 * TAV_BLOCK_BYTES;
    for (uint64_t at = 0, i = 0; at < size; at += part, ++i) {
        testsupport::Bytes piece(whole.begin() + long(at), whole.begin() + long(std::min(size, at + part)));
        if (!testsupport::WriteFile(dir.Path("clip.mp4_p_" + std::to_string(i)), piece)) return 6;
    }
    whole.clear();
    tav_client_mutex_lock_related_meta();
    for (tav_meta* c = meta_list; c != nullptr; c = c->next) c->completed = 1;
    tav_client_mutex_unlock_related_meta();
    std::string http = "cd '" + dir.path() + "' && exec python3 -m http.server 8080 --bind 127.0.0.1 >/dev/null 2>&1";
    pid_t server = fork();
    if (server == 0) execl("/bin/sh", "sh", "-c", http.c_str(), nullptr), _exit(127);
    usleep(1500000);
    double ours = CurlSeconds("http://127.0.0.1:" + std::to_string(tav_qos_get_port()) + "/clip.mp4");
    double peer = CurlSeconds("http://127.0.0.1:8080/content.bin");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    StopEngine();
    RestoreConsole(saved_out, saved_err);
    if (ours <= 0 || peer <= 0) {
        fprintf(stderr, "stream run failed (%.2f s, %.2f s; a negative time is curl's exit status)\n", ours, peer);
        return 1;
    }
    printf("%.2f %.2f\n", double(size) / 1e6 / ours, double(size) / 1e6 / peer);
    return 0;
}

// The relay shaping the lossy link, started once the member's namespace exists; its pid
// (0 when none) is kept for the end of the run.
pid_t g_relay = 0;

// The content flows from the owner's namespace to the member's (the engines) or back (the
// servers on the member).
bool StartRelay(pid_t member, bool to_member) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    std::string dir(self);
    dir.resize(dir.rfind('/') + 1);
    std::string relay = dir + "lossy_link", here = "/proc/" + std::to_string(getpid()) + "/ns/net",
                there = "/proc/" + std::to_string(member) + "/ns/net";
    int out[2];
    if (pipe(out) != 0) return false;
    g_relay = fork();
    if (g_relay < 0) return false;
    if (g_relay == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const char* shaped[] = {"20", "1"};
        const char* clear[] = {"0", "0"};
        const char** out_way = to_member ? shaped : clear;
        const char** back_way = to_member ? clear : shaped;
        execl(relay.c_str(), relay.c_str(), "eth0", out_way[0], out_way[1], back_way[0], back_way[1], here.c_str(),
              there.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    char line[8] = {};
    bool ready = read(out[0], line, 6) == 6 && memcmp(line, "ready\n", 6) == 0;
    close(out[0]);
    return ready;
}

void StopRelay() {
    if (g_relay <= 0) return;
    kill(g_relay, SIGTERM);
    waitpid(g_relay, nullptr, 0);
    g_relay = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], "stream") == 0) return Stream(uint64_t(atof(argv[2]) * 1e6));
    if (argc < 3 || (strcmp(argv[1], "engine") != 0 && strcmp(argv[1], "peers") != 0)) {
        fprintf(stderr, "usage: %s engine <MB> <bit/s> | peers <MB> | stream <MB>\n", argv[0]);
        return 2;
    }
    bool engine = strcmp(argv[1], "engine") == 0;
    uint64_t size = uint64_t(atof(argv[2]) * 1e6);
    double bw = engine && argc > 3 ? atof(argv[3]) : 0;
    bool lossy = strcmp(argv[argc - 1], "lossy") == 0;
    if (!EnterPrivateNetwork()) return 3;
    testsupport::ScratchDir dir;
    mkdir(dir.Path("in").c_str(), 0700);
    if (!WriteContent(dir.Path("content.bin"), size)) return 4;
    int there[2], back[2];
    if (pipe(there) != 0 || pipe(back) != 0) return 5;
    std::function<int()> member = [&] {
        return engine ? EngineMember(dir, size, bw, back[1]) : PeersMember(dir, back[1], there[0]);
    };
    pid_t child = lossy ? ForkLinkedPeer([&](pid_t c) { return StartRelay(c, engine); }, member)
                        : ForkJoinedPeer(member);
    if (child < 0) {
        StopRelay();
        return 6;
    }
    int status = 0;
    if (engine) {
        int saved_out = dup(1), saved_err = dup(2);
        StartEngine(kOwner, bw);
        std::vector<uint8_t> m = AddContentMessage(Content(TAV_META_TX, dir.Path("content.bin"), size));
        tav_client_process_ae_signaling(m.data(), int(m.size()));
        double seconds = 0;
        bool got = read(back[0], &seconds, sizeof seconds) == sizeof seconds;
        waitpid(child, &status, 0);
        StopEngine();
        StopRelay();
        RestoreConsole(saved_out, saved_err);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "engine run failed (member step %d)\n", WEXITSTATUS(status));
            return 1;
        }
        printf("%.2f\n", double(size) / 1e6 / seconds);
        return 0;
    }
    char c;
    if (read(back[0], &c, 1) != 1) return 7;
    std::string iperf = testsupport::CommandOutput(
        "iperf3 -R -c 10.9.0.2 -p 5201 -n " + std::to_string(size) +
        " -J | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[\"end\"][\"sum_received\"]"
        "[\"bits_per_second\"] / 8e6)'");
    std::string curl = testsupport::CommandOutput(
        "curl -s -o /dev/null -w '%{speed_download}' http://10.9.0.2:8080/content.bin");
    c = 'd';
    (void)!write(there[1], &c, 1);
    waitpid(child, &status, 0);
    StopRelay();
    printf("%.2f %.2f\n", atof(iperf.c_str()), atof(curl.c_str()) / 1e6);
    return 0;
}
