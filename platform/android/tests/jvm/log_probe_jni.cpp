// Natives of probe.LogProbe: log through the stand-in and report what the capture hook
// saw, so the JVM test checks the whole path from Java to the log line.
#include <android/log.h>
#include <android/log_capture.h>
#include <jni.h>

#include <mutex>
#include <string>

#include "probe_LogProbe.h"

namespace {

std::mutex g_lock;
std::string g_last;

void Capture(int prio, const char* tag, const char* text, void*) {
    static const char kLetters[] = "??VDIWEF";
    std::lock_guard<std::mutex> hold(g_lock);
    g_last = std::string(1, prio >= 0 && prio < 8 ? kLetters[prio] : '?') + "/" + tag + ": " + text;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_probe_LogProbe_logDebug(JNIEnv* env, jclass, jstring tag,
                                                               jstring text) {
    android_log_set_capture(Capture, nullptr);
    android_log_set_min_priority(ANDROID_LOG_DEBUG);
    const char* t = env->GetStringUTFChars(tag, nullptr);
    const char* s = env->GetStringUTFChars(text, nullptr);
    int n = __android_log_print(ANDROID_LOG_DEBUG, t, "%s", s);
    env->ReleaseStringUTFChars(text, s);
    env->ReleaseStringUTFChars(tag, t);
    return n;
}

extern "C" JNIEXPORT jstring JNICALL Java_probe_LogProbe_lastCaptured(JNIEnv* env, jclass) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_last.empty()) return nullptr;
    return env->NewStringUTF(g_last.c_str());
}
