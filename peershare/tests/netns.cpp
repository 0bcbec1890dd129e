#include "netns.h"

#include <net/if.h>
#include <sched.h>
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

pid_t ForkJoinedPeer(const std::function<int()>& body) {
    if (testsupport::RunCommand("ip link add eth0 type veth peer name peer0") != 0) return -1;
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
        if (unshare(CLONE_NEWNET) != 0) _exit(10);
        // The parent moves the link in.
        if (write(up[1], "n", 1) != 1 || read(down[0], &c, 1) != 1) _exit(11);
        if (testsupport::RunCommand("ip link set lo up && ip link set peer0 name eth0 && ip addr add 10.9.0.2/24"
                                    " brd + dev eth0 && ip link set eth0 up") != 0)
            _exit(12);
        close(up[1]);
        close(down[0]);
        _exit(body());
    }
    close(up[1]);
    close(down[0]);
    char c = 0;
    bool ok = read(up[0], &c, 1) == 1 &&
              testsupport::RunCommand("ip link set peer0 netns " + std::to_string(child)) == 0 &&
              testsupport::RunCommand("ip addr add 10.9.0.1/24 brd + dev eth0 && ip link set eth0 up") == 0;
    ok = write(down[1], "m", 1) == 1 && ok;
    close(up[0]);
    close(down[1]);
    return ok ? child : -1;
}

void RestoreConsole(int saved_out, int saved_err) {
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
}
