// The notification-LED service's binder interface and the plain C calls over it.
#pragma once

#include <binder/IInterface.h>
#include <utils/String16.h>

#include <cstdint>

#define LEDPROXY_API __attribute__((visibility("default")))

namespace android {

// Word 2 colour, word 3 on time and word 4 off time in ms; word 6 is not transmitted.
struct QZLedRecord {
    int32_t word[8];
};

class LEDPROXY_API IGlowingLedManager : public IInterface {
public:
    static const String16 descriptor;
    static sp<IGlowingLedManager> asInterface(const sp<IBinder>& binder);
    virtual const String16& getInterfaceDescriptor() const;

    virtual void start(const String16& caller, int32_t id, QZLedRecord& record) = 0;
    virtual void stop(const String16& caller, int32_t id) = 0;
    virtual void restart() = 0;
    virtual void updateLightList(int32_t a, int32_t b, int c, int32_t d, int32_t e, int32_t f, const String16& s) = 0;

    enum { START = 1, STOP = 2, RESTART = 4, UPDATE_LIGHT_LIST = 5 };
};

}  // namespace android

extern "C" {
LEDPROXY_API void LightFlashing(uint32_t color, int32_t unused, int32_t onMS, int32_t offMS);
LEDPROXY_API void updateLightRestart(void);
LEDPROXY_API void updateLightList(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, const char* text);
}
