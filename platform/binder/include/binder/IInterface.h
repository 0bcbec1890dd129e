// Interfaces over binders, and the base of the client proxies that forward them.
#pragma once

#include <binder/IBinder.h>

namespace android {

class IInterface : public virtual RefBase {
public:
    sp<IBinder> asBinder() { return onAsBinder(); }

protected:
    virtual IBinder* onAsBinder() = 0;
};

class BpRefBase : public virtual RefBase {
protected:
    explicit BpRefBase(const sp<IBinder>& remote) : remote_(remote) {}
    IBinder* remote() const { return remote_.get(); }

private:
    sp<IBinder> remote_;
};

template <typename INTERFACE>
class BpInterface : public INTERFACE, public BpRefBase {
public:
    explicit BpInterface(const sp<IBinder>& remote) : BpRefBase(remote) {}

protected:
    IBinder* onAsBinder() override { return remote(); }
};

}  // namespace android
