// Shared between the natives: the kept Java VM, the listener and helper objects that the
// host hands over once, and the engine callback that turns callback events into listener
// calls. Fed by IBeginNative and the engine; feeds the host's Java objects.
#pragma once

#include <jni.h>

#include "klcommon/kl_engine.h"

namespace imagepdf_jni {

void SetJavaVM(JavaVM* vm);
// The calling thread's environment (JNI 1.6), or null.
JNIEnv* getJNIEnv();

// Registers the listener, conversion and image-util objects (each step independent).
void RegisterListener(JNIEnv* env, jobject listener, jobject conversion, jobject image_util);

// The callback given to every KlSetGUIEvent call.
void BEventProcess(KlCallbackEvent* event);

// The image-util object and its methods, for AndroidScaler; null until registered.
jobject ImageUtil();
jmethodID CreateBitmapMethod();
jmethodID ScaleBitmapMethod();
jmethodID RecycleMethod();

// Copies a Java string's modified-UTF-8 bytes (at most capacity - 1) and a NUL.
int CopyJstring2Utf8(JNIEnv* env, char* destination, jstring text, int capacity);
jobjectArray MakeStringArray(JNIEnv* env, const char* const* texts, int count);
void GetDeviceInfoEx(void* unused, char* destination, int* capacity);

}  // namespace imagepdf_jni
