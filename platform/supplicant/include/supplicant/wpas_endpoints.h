// Where the supplicant's vendor extension and the connection layer meet: the fixed
// loopback ports and abstract socket names both sides use.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>

namespace wpas {

constexpr int kOwnCommandPort = 19999;
constexpr int kCommandPort = 20000;
constexpr int kEventPort = 20001;
constexpr char kExtensionName[] = "ztavrinwpasextension";
constexpr char kClientName[] = "ztavrinwpasextension_client";

// An abstract name: the text with its first character replaced by NUL, passed with the
// full address length.
inline socklen_t AbstractAddress(const char* name, sockaddr_un* a) {
    memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    snprintf(a->sun_path, sizeof a->sun_path, "%s", name);
    a->sun_path[0] = '\0';
    return sizeof *a;
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace wpas
