// Binders across processes: a proxy sends each transaction as one frame over a fresh
// connection to the service's socket ({code, flags, data}) and reads back {status,
// reply}; a hosted local binder answers them on a thread of its own.
#include "binder_host.h"

#include "transport.h"

#include <binder/IInterface.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace android {

sp<IInterface> IBinder::queryLocalInterface(const String16&) { return nullptr; }

status_t BBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    data.setDataPosition(0);
    return onTransact(code, data, reply, flags);
}

namespace {

void PutWord(transport::Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

class BpBinder : public IBinder {
public:
    explicit BpBinder(std::string address) : address_(std::move(address)) {}

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override {
        const int fd = transport::Connect(address_);
        if (fd < 0) return DEAD_OBJECT;
        transport::Bytes frame;
        PutWord(frame, code);
        PutWord(frame, flags);
        frame.insert(frame.end(), data.data(), data.data() + data.dataSize());
        status_t status = transport::SendFrame(fd, frame) ? NO_ERROR : DEAD_OBJECT;
        if (status == NO_ERROR && !(flags & FLAG_ONEWAY)) {
            transport::Bytes answer;
            if (!transport::ReceiveFrame(fd, &answer) || answer.size() < 4) {
                status = DEAD_OBJECT;
            } else {
                status = status_t(Word(answer.data()));
                if (reply != nullptr) reply->setData(answer.data() + 4, answer.size() - 4);
            }
        }
        close(fd);
        if (reply != nullptr && status != NO_ERROR) reply->setError(status);
        return status;
    }

private:
    std::string address_;
};

}  // namespace

sp<IBinder> RemoteBinder(const std::string& address) { return sp<IBinder>(new BpBinder(address)); }

std::string HostBinder(const sp<IBinder>& binder) {
    static std::atomic<int> counter{0};
    const std::string address = "android.binder." + std::to_string(getpid()) + "." + std::to_string(++counter);
    const int fd = transport::Listen(address);
    if (fd < 0) return "";
    std::thread([fd, binder] {
        for (;;) {
            const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR) continue;
                return;
            }
            transport::Bytes frame;
            if (transport::ReceiveFrame(c, &frame) && frame.size() >= 8) {
                const uint32_t code = Word(frame.data()), flags = Word(frame.data() + 4);
                Parcel data, reply;
                data.setData(frame.data() + 8, frame.size() - 8);
                const status_t status = binder->transact(code, data, &reply, flags);
                if (!(flags & IBinder::FLAG_ONEWAY)) {
                    transport::Bytes answer;
                    PutWord(answer, uint32_t(status));
                    answer.insert(answer.end(), reply.data(), reply.data() + reply.dataSize());
                    transport::SendFrame(c, answer);
                }
            }
            close(c);
        }
    }).detach();
    return address;
}

}  // namespace android
