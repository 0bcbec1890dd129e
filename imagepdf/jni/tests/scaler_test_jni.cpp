// The test's native: passes Java pixel arrays to libimagetopdf's AndroidScaler.
#include <jni.h>

#include <cstdint>

#include "scaler_ScalerTest.h"

extern "C" int AndroidScaler(uint16_t* destination, int destination_width, int destination_height,
                             int dx, int dy, int dw, int dh, const uint16_t* source, int source_stride,
                             int unused, int sx, int sy, int sw, int sh);

extern "C" JNIEXPORT jint JNICALL Java_scaler_ScalerTest_scale(JNIEnv* env, jclass, jshortArray dst,
                                                               jint width, jint height, jint dx, jint dy,
                                                               jint dw, jint dh, jshortArray src,
                                                               jint stride, jint sx, jint sy, jint sw,
                                                               jint sh) {
    jshort* d = env->GetShortArrayElements(dst, nullptr);
    jshort* s = env->GetShortArrayElements(src, nullptr);
    int r = AndroidScaler(reinterpret_cast<uint16_t*>(d), width, height, dx, dy, dw, dh,
                          reinterpret_cast<uint16_t*>(s), stride, 0, sx, sy, sw, sh);
    env->ReleaseShortArrayElements(src, s, JNI_ABORT);
    env->ReleaseShortArrayElements(dst, d, 0);
    return r;
}
