// AndroidScaler: scales a rectangle of 16-bit RGB 565 pixels into a rectangle of a
// destination picture through Java bitmaps (EvImageUtil's CreateBitmap and ScaleBitmap).
// Fed by a caller's pixel buffers; feeds the destination buffer.
#include <android/bitmap.h>
#include <bmvinterface2/bmv_port.h>

#include <cstdint>
#include <cstring>

#include "native_callback.h"

namespace {

using imagepdf_jni::getJNIEnv;

// Clips one axis of the destination rectangle to [0, limit) and takes the source span
// along in proportion, so neither side of the copy leaves its rectangle.
void ClipAxis(int limit, int* d, int* dn, int* s, int* sn) {
    if (*dn <= 0) return;
    if (*d < 0) {
        int cut = -*d;
        int source_cut = int(int64_t(*sn) * cut / *dn);
        *s += source_cut;
        *sn -= source_cut;
        *dn -= cut;
        *d = 0;
    }
    if (*dn > 0 && *d + *dn > limit) {
        int kept = limit - *d;
        *sn = kept > 0 ? int(int64_t(*sn) * kept / *dn) : 0;
        *dn = kept;
    }
}

void Release(JNIEnv* env, jobject bitmap) {
    jmethodID recycle = imagepdf_jni::RecycleMethod();
    if (recycle != nullptr) env->CallVoidMethod(bitmap, recycle);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(bitmap);
}

// The bitmap's info, when it is an RGB 565 bitmap.
bool IsRgb565(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
    if (AndroidBitmap_getInfo(env, bitmap, info) != ANDROID_BITMAP_RESULT_SUCCESS) return false;
    if (info->format != ANDROID_BITMAP_FORMAT_RGB_565) {
        BTrace("Bitmap format is not RGB_565 !");
        return false;
    }
    return true;
}

// Copies rows of `width` pixels between two buffers with their own strides.
void CopyRows(uint16_t* to, int to_stride, const uint16_t* from, int from_stride, int width, int rows) {
    if (to_stride == width && from_stride == width) {
        memcpy(to, from, size_t(width) * size_t(rows) * 2);
        return;
    }
    for (int y = 0; y < rows; ++y)
        memcpy(to + size_t(y) * to_stride, from + size_t(y) * from_stride, size_t(width) * 2);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int AndroidScaler(
    uint16_t* destination, int destination_width, int destination_height, int dx, int dy, int dw,
    int dh, const uint16_t* source, int source_stride, int, int sx, int sy, int sw, int sh) {
    ClipAxis(destination_width, &dx, &dw, &sx, &sw);
    ClipAxis(destination_height, &dy, &dh, &sy, &sh);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || destination == nullptr || source == nullptr)
        return 0;
    // A source rectangle that starts before the picture would be read from memory in
    // front of it: refused.
    if (sx < 0 || sy < 0) return 0;
    JNIEnv* env = getJNIEnv();
    jobject util = imagepdf_jni::ImageUtil();
    jmethodID create = imagepdf_jni::CreateBitmapMethod();
    jmethodID scale = imagepdf_jni::ScaleBitmapMethod();
    if (env == nullptr || util == nullptr || create == nullptr || scale == nullptr) return 0;

    jobject bitmap = env->CallObjectMethod(util, create, sw, sh);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (bitmap == nullptr) {
        BTrace("AndroidScaler fail\n");
        return 0;
    }
    AndroidBitmapInfo info;
    void* pixels = nullptr;
    if (!IsRgb565(env, bitmap, &info) || int(info.width) != sw || int(info.height) != sh ||
        AndroidBitmap_lockPixels(env, bitmap, &pixels) != ANDROID_BITMAP_RESULT_SUCCESS) {
        env->DeleteLocalRef(bitmap);
        return 0;
    }
    // Rows of a locked bitmap lie `stride` bytes apart, which may be more than its width.
    CopyRows(static_cast<uint16_t*>(pixels), int(info.stride / 2), source + size_t(sy) * source_stride + sx,
             source_stride, sw, sh);
    AndroidBitmap_unlockPixels(env, bitmap);

    jobject scaled = env->CallObjectMethod(util, scale, bitmap, dw, dh);
    if (env->ExceptionCheck()) env->ExceptionClear();
    Release(env, bitmap);
    if (scaled == nullptr) {
        BTrace("AndroidScaler fail\n");
        return 0;
    }
    if (!IsRgb565(env, scaled, &info) || int(info.width) != dw || int(info.height) != dh ||
        AndroidBitmap_lockPixels(env, scaled, &pixels) != ANDROID_BITMAP_RESULT_SUCCESS) {
        Release(env, scaled);
        return 0;
    }
    CopyRows(destination + size_t(dy) * destination_width + dx, destination_width,
             static_cast<const uint16_t*>(pixels), int(info.stride / 2), dw, dh);
    AndroidBitmap_unlockPixels(env, scaled);
    Release(env, scaled);
    return 1;
}
