// A binder: an object a transaction can be sent to, in this process or another.
#pragma once

#include <binder/Parcel.h>
#include <utils/RefBase.h>
#include <utils/String16.h>

namespace android {

class IInterface;

class IBinder : public virtual RefBase {
public:
    enum { FLAG_ONEWAY = 0x01 };
    // The interface of the descriptor when the object lives in this process.
    virtual sp<IInterface> queryLocalInterface(const String16& descriptor);
    virtual status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) = 0;
};

// An object of this process that answers transactions.
class BBinder : public IBinder {
public:
    status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) override;

protected:
    virtual status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) = 0;
};

}  // namespace android
