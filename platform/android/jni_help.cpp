/*
 * Looks up a class by name and binds a table of native methods to it, turning a missing class or a
 * failed registration into a logged error and -1.
 */
#include <nativehelper/JNIHelp.h>

#include <android/log.h>

extern "C" int jniRegisterNativeMethods(JNIEnv* env, const char* className, const JNINativeMethod* methods,
                                        int count) {
    if (env == nullptr || className == nullptr || methods == nullptr || count < 0) return -1;
    jclass cls = env->FindClass(className);
    if (cls == nullptr) {
        env->ExceptionClear();
        __android_log_print(ANDROID_LOG_ERROR, "JNIHelp", "Native registration unable to find class '%s'",
                            className);
        return -1;
    }
    const jint r = env->RegisterNatives(cls, methods, count);
    env->DeleteLocalRef(cls);
    if (r < 0) {
        // Cleared before logging, so the caller has only the result to check.
        env->ExceptionClear();
        __android_log_print(ANDROID_LOG_ERROR, "JNIHelp", "RegisterNatives failed for '%s'", className);
        return -1;
    }
    return 0;
}
