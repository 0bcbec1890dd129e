// The service's ring registration and the copy of granted PCM into the Java array. The
// natives feed it the service's calls; the engine's ring counters decide what is granted.
// One lock serialises the reader side with a new registration, so a span is never
// copied into an array that is being released.
#include "java_ring.h"

#include <mutex>

#include "engine_config.h"
#include "platform/handle_table.h"
#include "speech/nven.h"

namespace {

struct Registration {
    jbyteArray ring;       // global reference to the service's ring array
    jintArray positions;   // global reference to its position array
};

std::mutex s_lock;
platform::TypedHandleTable<Registration> s_handles;
Registration* s_current = nullptr;
int32_t s_currentHandle = 0;
// The ring the engine writes; the service's array mirrors what it is granted.
alignas(int16_t) unsigned char s_ring[nven::kRingSize];

void Release(JNIEnv* env, Registration* r) {
    if (r == nullptr) return;
    env->DeleteGlobalRef(r->ring);
    env->DeleteGlobalRef(r->positions);
    delete r;
}

}  // namespace

namespace speechsvc {

int32_t RegisterJavaRing(JNIEnv* env, jbyteArray ring, jintArray positions) {
    if (ring == nullptr || positions == nullptr) return 0;
    if (static_cast<uint64_t>(env->GetArrayLength(ring)) < nven::kRingSize || env->GetArrayLength(positions) < 1)
        return 0;
    auto* r = new (std::nothrow) Registration{static_cast<jbyteArray>(env->NewGlobalRef(ring)),
                                              static_cast<jintArray>(env->NewGlobalRef(positions))};
    if (r == nullptr) return 0;
    if (r->ring == nullptr || r->positions == nullptr) {
        Release(env, r);
        return 0;
    }
    std::lock_guard<std::mutex> lock(s_lock);
    int32_t handle = s_handles.Add(r);
    if (handle <= 0) {
        Release(env, r);
        return 0;
    }
    if (s_current != nullptr) Release(env, s_handles.Remove(s_currentHandle));
    s_current = r;
    s_currentHandle = handle;
    g_ucTTSPlayBuffer = s_ring;
    return handle;
}

jint GrantRead(JNIEnv* env, unsigned a, unsigned b) {
    std::lock_guard<std::mutex> lock(s_lock);
    uint32_t from = g_unCMXBufPos;
    unsigned grant = nVen_CMX_GetReadSize(a, b);
    // The engine grants only inside the ring, from the read position it started at.
    if (grant > 0 && s_current != nullptr && from <= nven::kRingSize && grant <= nven::kRingSize - from)
        env->SetByteArrayRegion(s_current->ring, static_cast<jsize>(from), static_cast<jsize>(grant),
                                reinterpret_cast<const jbyte*>(s_ring + from));
    return static_cast<jint>(grant);
}

jint ReadPosition() {
    std::lock_guard<std::mutex> lock(s_lock);
    return static_cast<jint>(nVen_CMX_GetPosition());
}

void SetReadTotals(int32_t total, int32_t position) {
    std::lock_guard<std::mutex> lock(s_lock);
    g_unCMXTotalSize = static_cast<uint32_t>(total);
    g_unCMXBufPos = static_cast<uint32_t>(position);
}

bool WritePlayPosition(JNIEnv* env, jint value) {
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_current == nullptr) return false;
    env->SetIntArrayRegion(s_current->positions, 0, 1, &value);
    return true;
}

}  // namespace speechsvc
