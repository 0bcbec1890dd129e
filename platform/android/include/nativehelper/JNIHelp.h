/* The platform's JNI helper, as far as the natives use it. */
#ifndef NATIVEHELPER_JNIHELP_H
#define NATIVEHELPER_JNIHELP_H

#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the methods on the named class; 0, or -1 (logged) when the class is missing
 * or a method does not match it, with no exception left pending. */
int jniRegisterNativeMethods(JNIEnv* env, const char* className, const JNINativeMethod* methods, int count);

#ifdef __cplusplus
}
#endif

#endif
