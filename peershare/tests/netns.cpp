#include "netns.h"

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/test_support.h"

bool EnterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq req{};
    strcpy(req.ifr_name, "lo");
    bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    close(fd);
    return ok;
}

namespace {

// The child unshares `flags`, the caller gives its network a link (`place`, with the
// child's pid), the child runs `setup` and then body (with CLONE_NEWPID, in a grandchild
// that is the namespace's first process and sees a /proc of its own).
pid_t ForkIntoNamespaces(int flags, const std::function<bool(pid_t)>& place, const std::string& setup,
                         const std::function<int()>& body) {
    int up[2], down[2];
    if (pipe(up) != 0) return -1;
    if (pipe(down) != 0) return -1;
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        char c;
        if (unshare(flags) != 0) _exit(10);
        if (write(up[1], "n", 1) != 1 || read(down[0], &c, 1) != 1) _exit(11);
        close(up[1]);
        close(down[0]);
        if (!(flags & CLONE_NEWPID)) {
            if (testsupport::RunCommand(setup) != 0) _exit(12);
            _exit(body());
        }
        pid_t first = fork();
        if (first < 0) _exit(13);
        if (first == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                _exit(13);
            if (testsupport::RunCommand(setup) != 0) _exit(12);
            testsupport::RunCommand("echo 300 > /proc/sys/kernel/ns_last_pid");
            _exit(body());
        }
        int status = 0;
        if (waitpid(first, &status, 0) != first) _exit(13);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(up[1]);
    close(down[0]);
    char c = 0;
    bool ok = read(up[0], &c, 1) == 1 && place(child);
    ok = write(down[1], "m", 1) == 1 && ok;
    close(up[0]);
    close(down[1]);
    return ok ? child : -1;
}

std::function<bool(pid_t)> MoveLink(const std::string& link) {
    return [link](pid_t child) {
        return testsupport::RunCommand("ip link set " + link + " netns " + std::to_string(child)) == 0;
    };
}

// The two ends of a peer link: `rename` names the child's end "eth0" first.
pid_t ForkPeer(const std::function<bool(pid_t)>& link, const std::string& rename, const std::function<int()>& body) {
    pid_t child = ForkIntoNamespaces(CLONE_NEWNET, link,
                                     "ip link set lo up && " + rename +
                                         "ip addr add 10.9.0.2/24 brd + dev eth0 && ip link set eth0 up",
                                     body);
    if (child < 0 || testsupport::RunCommand("ip addr add 10.9.0.1/24 brd + dev eth0 && ip link set eth0 up") != 0)
        return -1;
    return child;
}

}  // namespace

pid_t ForkJoinedPeer(const std::function<int()>& body) {
    if (testsupport::RunCommand("ip link add eth0 type veth peer name peer0") != 0) return -1;
    return ForkPeer(MoveLink("peer0"), "ip link set peer0 name eth0 && ", body);
}

pid_t ForkLinkedPeer(const std::function<bool(pid_t)>& link, const std::function<int()>& body) {
    return ForkPeer(link, "", body);
}

pid_t ForkOnBridge(const std::string& address, const std::string& mac, const std::function<int()>& body) {
    static int ports = 0;
    if (ports == 0 && testsupport::RunCommand("ip link add br0 type bridge && ip link set br0 up") != 0) return -1;
    std::string port = "brport" + std::to_string(ports), end = "brend" + std::to_string(ports);
    ++ports;
    if (testsupport::RunCommand("ip link add " + port + " type veth peer name " + end + " && ip link set " + port +
                                " master br0 && ip link set " + port + " up") != 0)
        return -1;
    return ForkIntoNamespaces(CLONE_NEWNET, MoveLink(end),
                              "ip link set lo up && ip link set " + end + " name eth0 && ip link set eth0 address " +
                                  mac + " && ip addr add " + address + "/24 brd + dev eth0 && ip link set eth0 up",
                              body);
}

pid_t ForkPhone(const std::string& link, const std::function<int()>& body) {
    return ForkIntoNamespaces(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID, MoveLink(link),
                              "ip link set lo up && ip link set " + link + " name wlan0 && ip link set wlan0 up", body);
}

void RestoreConsole(int saved_out, int saved_err) {
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
}
