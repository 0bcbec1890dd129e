// The native methods of EvNative, registered by java2Native; each builds one engine
// event for KlSetGUIEvent.
#pragma once

#include <jni.h>

namespace imagepdf_jni {

void IBeginNative(JNIEnv* env, jobject self, jobject conversion, jobject image_util);
void ISetHeapSize(JNIEnv* env, jobject self, jint megabytes);
void IInitialize(JNIEnv* env, jobject self, jint p1, jint p2, jint p3, jint p4, jint p5, jint p6,
                 jint p7, jint p8);
void IFinalize(JNIEnv* env, jobject self);
void IThreadSuspend(JNIEnv* env, jobject self, jint suspend);
void ICancel(JNIEnv* env, jobject self);
void ITimer(JNIEnv* env, jobject self);
void IGetImgToPDF(JNIEnv* env, jobject self, jobjectArray sources, jstring destination, jint width,
                  jint height);
void setTempFolder(JNIEnv* env, jobject self, jstring folder, jint unused);

}  // namespace imagepdf_jni
