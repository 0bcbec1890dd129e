// libledproxy: the LED service's client proxy and the C calls native code uses. The
// service is looked up on the first call that finds it and kept for the process; a
// missing service is looked up again on the next call.
#include <IGlowingLedManager.h>

#include <android/log.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder/ProcessState.h>

#include <mutex>

namespace android {

namespace {
constexpr const char* kTag = "lightsbindercall";
#define LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define LOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)
}  // namespace

const String16 IGlowingLedManager::descriptor("com.qze.systemservice.core.glowingledmanager.IGlowingLedManager");

const String16& IGlowingLedManager::getInterfaceDescriptor() const { return descriptor; }

class BpGlowingLedManager : public BpInterface<IGlowingLedManager> {
public:
    explicit BpGlowingLedManager(const sp<IBinder>& impl) : BpInterface<IGlowingLedManager>(impl) {}

    void start(const String16& caller, int32_t id, QZLedRecord& record) override {
        Parcel data, reply;
        data.writeInterfaceToken(descriptor);
        data.writeString16(caller);
        data.writeInt32(id);
        data.writeInt32(1);
        for (int w = 0; w <= 5; ++w) data.writeInt32(record.word[w]);
        data.writeInt32(id);
        data.writeString16(caller);
        data.writeInt32(record.word[7]);
        Transact(START, data, &reply,
                 "virtual void android::BpGlowingLedManager::start(const android::String16&, int32_t, "
                 "android::QZLedRecord&)");
    }

    void stop(const String16& caller, int32_t id) override {
        Parcel data, reply;
        data.writeInterfaceToken(descriptor);
        data.writeString16(caller);
        data.writeInt32(id);
        Transact(STOP, data, &reply, "virtual void android::BpGlowingLedManager::stop(const android::String16&, int32_t)");
    }

    void restart() override {
        Parcel data, reply;
        data.writeInterfaceToken(descriptor);
        Transact(RESTART, data, &reply, "virtual void android::BpGlowingLedManager::restart()");
    }

    void updateLightList(int32_t a, int32_t b, int c, int32_t d, int32_t e, int32_t f, const String16& s) override {
        Parcel data, reply;
        data.writeInterfaceToken(descriptor);
        for (int32_t v : {a, b, int32_t(c), d, e, f}) data.writeInt32(v);
        data.writeString16(s);
        Transact(UPDATE_LIGHT_LIST, data, &reply,
                 "virtual void android::BpGlowingLedManager::updateLightList(int32_t, int32_t, int, int32_t, "
                 "int32_t, int32_t, const android::String16&)");
    }

private:
    void Transact(uint32_t code, const Parcel& data, Parcel* reply, const char* signature) {
        LOGI("%s : Binder Transaction Start!!", signature);
        remote()->transact(code, data, reply, 0);
        LOGI("%s : Binder Transaction End!! (error code %d)", signature, reply->errorCheck());
    }
};

sp<IGlowingLedManager> IGlowingLedManager::asInterface(const sp<IBinder>& binder) {
    if (!binder) return nullptr;
    const sp<IInterface> local = binder->queryLocalInterface(descriptor);
    if (local) return static_cast<IGlowingLedManager*>(local.get());
    return sp<IGlowingLedManager>(new BpGlowingLedManager(binder));
}

namespace {

std::once_flag binderOnce;
std::mutex cacheLock;
sp<IGlowingLedManager>* cached = nullptr;  // kept for the life of the process

// The service, looked up until a lookup finds it; the cache is only touched under its lock.
sp<IGlowingLedManager> Service() {
    std::lock_guard<std::mutex> guard(cacheLock);
    if (cached != nullptr) return *cached;
    std::call_once(binderOnce, [] {
        ProcessState::self();
        defaultServiceManager();
    });
    const sp<IBinder> binder = defaultServiceManager()->getService(String16("glowled"));
    LOGI("Getting Service Done!");
    if (!binder) {
        LOGE("Error! Service is null");
        return nullptr;
    }
    cached = new sp<IGlowingLedManager>(IGlowingLedManager::asInterface(binder));
    return *cached;
}

}  // namespace

}  // namespace android

extern "C" {

void LightFlashing(uint32_t color, int32_t, int32_t onMS, int32_t offMS) {
    using namespace android;
    LOGI("LightFlashing() color=%x, onMS=%d, offMS=%d", color, onMS, offMS);
    const sp<IGlowingLedManager> service = Service();
    if (!service) {
        LOGE("Error! Service is null");
        return;
    }
    const String16 caller("native.lights");
    if (color != 0 && (onMS != 0 || offMS != 0)) {
        QZLedRecord record{};
        record.word[2] = int32_t(color);
        record.word[3] = onMS;
        record.word[4] = offMS;
        service->start(caller, 0, record);
    } else {
        service->stop(caller, 0);
    }
}

void updateLightRestart(void) {
    using namespace android;
    LOGI("calling ... restart");
    const sp<IGlowingLedManager> service = Service();
    if (!service) {
        LOGE("updateLightRestart : error!service is null");
        return;
    }
    service->restart();
}

void updateLightList(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, const char* text) {
    using namespace android;
    LOGI("calling ... updateLightList");
    const sp<IGlowingLedManager> service = Service();
    if (!service) {
        LOGE("updateLightList : error!service is null");
        return;
    }
    service->updateLightList(a, b, c, d, e, f, String16(text != nullptr ? text : ""));
}

}  // extern "C"
