// The exported C functions of libzoomaudio: thin calls into the engine, with every
// exception stopped here so none crosses into the host.
#include "kestrindale.h"

#include "kx_engine.h"

#include <android/log.h>

namespace {
constexpr const char* kTag = "libkx";

template <typename F>
int Guarded(int on_failure, F&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return on_failure;
    }
}
}  // namespace

extern "C" {

int kestrindale_init(void) {
    kxengine::KxSetZoomRange(90);
    kxengine::KxSetSteerAngle(0);
    kxengine::KxInvalidate();
    return 0;
}

int kestrindale_process(short* pcm, int frames, int mode) {
    return Guarded(kxengine::kProcessFailed, [&] { return kxengine::KxProcess(pcm, frames, mode); });
}

int kestrindale_setangle(int range) {
    kxengine::KxSetZoomRange(range);
    return 0;
}

int setSteeringRegion(int region) { return kxengine::KxSetSteerAngle(region); }

int setNSEffect(int enable) { return kxengine::KxSetNsEffect(enable); }

int kestrindale_print(int mode) {
    return Guarded(1, [&] { return kxengine::KxParamPrint(mode); });
}

int kestrindale_deinit(void) {
    kxengine::KxDestroy();
    return 0;
}

const char* getKxVersion(void) { return "QJ"; }

const char* KxInfo(void) { return kxengine::kBuildKind; }

void catcher(int /*signo*/) { __android_log_print(ANDROID_LOG_ERROR, kTag, "SIGFPE Error."); }

}  // extern "C"
