// The client side of the service manager and the process state.
#include "binder_host.h"
#include "service_manager_protocol.h"
#include "transport.h"

#include <binder/IServiceManager.h>
#include <binder/ProcessState.h>

#include <pthread.h>
#include <unistd.h>

namespace android {

namespace {

// Asks the manager; its reply parcel, empty on failure.
bool Ask(uint32_t code, const Parcel& request, Parcel* reply) {
    const int fd = transport::Connect(servicemanager::kSocket);
    if (fd < 0) return false;
    transport::Bytes frame;
    for (int i = 0; i < 4; ++i) frame.push_back(uint8_t(code >> (8 * i)));
    frame.insert(frame.end(), request.data(), request.data() + request.dataSize());
    transport::Bytes answer;
    const bool ok = transport::SendFrame(fd, frame) && transport::ReceiveFrame(fd, &answer);
    close(fd);
    if (ok) reply->setData(answer.data(), answer.size());
    return ok;
}

class ServiceManagerProxy : public IServiceManager {
public:
    sp<IBinder> getService(const String16& name) const override {
        Parcel request, reply;
        request.writeString16(name);
        if (!Ask(servicemanager::kGet, request, &reply) || reply.readInt32() != 1) return nullptr;
        const String16 address = reply.readString16();
        if (reply.errorCheck() != NO_ERROR || address.size() == 0) return nullptr;
        return RemoteBinder(address.utf8());
    }

    status_t addService(const String16& name, const sp<IBinder>& service) override {
        if (!service) return BAD_VALUE;
        const std::string address = HostBinder(service);
        if (address.empty()) return UNKNOWN_ERROR;
        Parcel request, reply;
        request.writeString16(name);
        request.writeString16(String16(address.c_str()));
        if (!Ask(servicemanager::kAdd, request, &reply)) return DEAD_OBJECT;
        return reply.readInt32();
    }

protected:
    IBinder* onAsBinder() override { return nullptr; }
};

sp<IServiceManager>* manager = nullptr;
pthread_once_t managerOnce = PTHREAD_ONCE_INIT;
sp<ProcessState>* processState = nullptr;
pthread_once_t processOnce = PTHREAD_ONCE_INIT;

}  // namespace

sp<IServiceManager> defaultServiceManager() {
    pthread_once(&managerOnce, [] { manager = new sp<IServiceManager>(new ServiceManagerProxy); });
    return *manager;
}

sp<ProcessState> ProcessState::self() {
    pthread_once(&processOnce, [] { processState = new sp<ProcessState>(new ProcessState); });
    return *processState;
}

}  // namespace android
