// Inside the binder library: proxies for remote binders and hosting of local ones.
#pragma once

#include <binder/IBinder.h>

#include <string>

namespace android {

sp<IBinder> RemoteBinder(const std::string& address);
// Starts answering the binder's transactions; its address, empty when that failed.
std::string HostBinder(const sp<IBinder>& binder);

}  // namespace android
