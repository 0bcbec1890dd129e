// The service manager: services by name. On this machine the servicemanager program
// listens on the abstract local socket "android.servicemanager"; a service's binder is
// reached over an abstract socket of its own.
#pragma once

#include <binder/IInterface.h>

namespace android {

class IServiceManager : public IInterface {
public:
    // The named service, or null when none is registered (or no manager runs).
    virtual sp<IBinder> getService(const String16& name) const = 0;
    // Registers a binder of this process; it answers on a thread of its own.
    virtual status_t addService(const String16& name, const sp<IBinder>& service) = 0;
};

sp<IServiceManager> defaultServiceManager();

}  // namespace android
