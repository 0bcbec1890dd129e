// The natives' bodies: each call on EvNative becomes one engine event record handed to
// KlSetGUIEvent with BEventProcess as its callback. Fed by java2Native's registered
// methods; feeds the event engine. Engine results are dropped: the host learns outcomes
// through the listener.
#include "implement_native.h"

#include <android/log.h>
#include <bmvinterface2/bmv_port.h>

#include <climits>
#include <csignal>
#include <cstring>

#include "native_callback.h"

namespace imagepdf_jni {
namespace {

void IgnoreSignal(int) {}

void SimpleEvent(uint16_t code) {
    KlSimpleEvent event{code, 0};
    KlSetGUIEvent(&event, BEventProcess);
}

// At most capacity - 1 bytes and a NUL.
void CopyBounded(char* destination, const char* text, size_t capacity) {
    size_t length = strnlen(text, capacity - 1);
    memcpy(destination, text, length);
    destination[length] = '\0';
}

}  // namespace

void IBeginNative(JNIEnv* env, jobject self, jobject conversion, jobject image_util) {
    RegisterListener(env, self, conversion, image_util);
    signal(SIGUSR1, IgnoreSignal);
}

void ISetHeapSize(JNIEnv*, jobject, jint megabytes) { impNativeSetHeapSize(megabytes); }

void IInitialize(JNIEnv*, jobject, jint p1, jint p2, jint p3, jint p4, jint p5, jint p6, jint p7,
                 jint p8) {
    KlStartEvent start{};
    start.code = kKlEventStart;
    start.screen_width = p1;
    start.screen_height = p2;
    start.option_d = int16_t(p3);
    start.option_c = p4;
    start.option_b = p5;
    start.option_a = p6;
    start.option_e = p7;
    start.option_f = p8;
    KlSetGUIEvent(&start, BEventProcess);
}

void IFinalize(JNIEnv*, jobject) { SimpleEvent(kKlEventShutdown); }
void IThreadSuspend(JNIEnv*, jobject, jint suspend) {
    SimpleEvent(suspend == 1 ? kKlEventSuspend : kKlEventResume);
}
void ICancel(JNIEnv*, jobject) { SimpleEvent(kKlEventCancel); }
void ITimer(JNIEnv*, jobject) { SimpleEvent(kKlEventTimer); }

void IGetImgToPDF(JNIEnv* env, jobject, jobjectArray sources, jstring destination, jint width,
                  jint height) {
    int n = sources != nullptr ? env->GetArrayLength(sources) : 0;
    const char* dst = destination != nullptr ? env->GetStringUTFChars(destination, nullptr) : nullptr;
    if (destination != nullptr && dst == nullptr) return;
    char* block = nullptr;
    if (n > 0) {
        // A block the int size of BMalloc cannot express is an allocation failure.
        if (n > INT_MAX / kKlPathSlot) {
            if (dst != nullptr) env->ReleaseStringUTFChars(destination, dst);
            return;
        }
        block = static_cast<char*>(BMalloc(n * kKlPathSlot));
        if (block == nullptr) {
            if (dst != nullptr) env->ReleaseStringUTFChars(destination, dst);
            return;
        }
    }
    bool complete = true;
    for (int i = 0; i < n && complete; ++i) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(sources, i));
        const char* path = element != nullptr ? env->GetStringUTFChars(element, nullptr) : "";
        if (path == nullptr) {
            complete = false;
        } else {
            __android_log_print(ANDROID_LOG_WARN, "evui", "IConvertImgToPDF (%d/%d) src[%d]= %s\n",
                                i, n, i, path);
            // A path too long for its slot fills the slot without a NUL, so the engine
            // can tell it from a path of exactly 1,023 bytes and fail the job.
            char* slot = block + size_t(i) * kKlPathSlot;
            if (strlen(path) >= size_t(kKlPathSlot)) memcpy(slot, path, kKlPathSlot);
            else CopyBounded(slot, path, kKlPathSlot);
            if (element != nullptr) env->ReleaseStringUTFChars(element, path);
        }
        env->DeleteLocalRef(element);
    }
    if (complete) {
        KlImageToPdfRequest request{};
        request.code = kKlEventImageToPdf;
        CopyBounded(request.destination, dst != nullptr ? dst : "", kKlPathSlot);
        request.source_count = n;
        request.paths = block;
        request.page_width = width;
        request.page_height = height;
        KlSetGUIEvent(&request, BEventProcess);
    }
    BFree(block);
    __android_log_print(ANDROID_LOG_WARN, "evui", "IConvertImgToPDF dst = %s\n",
                        dst != nullptr ? dst : "");
    if (dst != nullptr) env->ReleaseStringUTFChars(destination, dst);
}

void setTempFolder(JNIEnv* env, jobject, jstring folder, jint) { impNativeSetTempPath(env, folder); }

}  // namespace imagepdf_jni
