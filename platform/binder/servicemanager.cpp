// servicemanager: keeps the names of the services and the sockets they answer on, until
// it is killed. Names are registered once; a second registration replaces the first.
#include "service_manager_protocol.h"
#include "transport.h"

#include <binder/Parcel.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

int main() {
    using namespace android;
    const int fd = transport::Listen(servicemanager::kSocket);
    if (fd < 0) {
        std::perror("servicemanager: listen");
        return 1;
    }
    std::map<std::string, std::string> services;
    for (;;) {
        const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        transport::Bytes frame;
        if (transport::ReceiveFrame(c, &frame) && frame.size() >= 4) {
            const uint32_t code = frame[0] | frame[1] << 8 | frame[2] << 16 | uint32_t(frame[3]) << 24;
            Parcel request, reply;
            request.setData(frame.data() + 4, frame.size() - 4);
            const std::string name = request.readString16().utf8();
            if (code == servicemanager::kGet) {
                const auto found = services.find(name);
                reply.writeInt32(found != services.end() ? 1 : 0);
                reply.writeString16(String16(found != services.end() ? found->second.c_str() : ""));
            } else if (code == servicemanager::kAdd) {
                const std::string address = request.readString16().utf8();
                const bool ok = request.errorCheck() == NO_ERROR && !name.empty() && !address.empty();
                if (ok) services[name] = address;
                reply.writeInt32(ok ? NO_ERROR : BAD_VALUE);
            } else {
                reply.writeInt32(BAD_VALUE);
            }
            transport::SendFrame(c, transport::Bytes(reply.data(), reply.data() + reply.dataSize()));
        }
        close(c);
    }
}
