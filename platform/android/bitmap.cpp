// The native bitmap interface over our android.graphics.Bitmap (RGB 565 pixels in a
// short array): info from its fields, and lock/unlock through the array's elements,
// copied back on unlock. Fed by natives holding a Bitmap; feeds their pixel copies.
#include <android/bitmap.h>

#include <mutex>
#include <vector>

namespace {

// One outstanding lock. Both references are global because local ones die when the native that
// made them returns, while the unlock may come in a later call.
struct Lock {
    jobject bitmap;        // global reference
    jshortArray pixels;    // global reference
    jshort* elements;
};
// Guards g_locks, which holds one record for each lock not yet released.
std::mutex g_mutex;
std::vector<Lock> g_locks;

jshortArray PixelArray(JNIEnv* env, jobject bitmap) {
    jclass cls = env->GetObjectClass(bitmap);
    jfieldID field = env->GetFieldID(cls, "mBuffer", "[S");
    env->DeleteLocalRef(cls);
    // A failed field lookup leaves a Java exception pending, which must be cleared before further
    // JNI calls.
    if (field == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    return static_cast<jshortArray>(env->GetObjectField(bitmap, field));
}

bool IntField(JNIEnv* env, jclass cls, jobject bitmap, const char* name, jint* value) {
    jfieldID field = env->GetFieldID(cls, name, "I");
    if (field == nullptr) {
        env->ExceptionClear();
        return false;
    }
    *value = env->GetIntField(bitmap, field);
    return true;
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
    if (env == nullptr || bitmap == nullptr || info == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    jclass cls = env->GetObjectClass(bitmap);
    jint width = 0, height = 0, format = 0, stride = 0;
    bool ok = IntField(env, cls, bitmap, "mWidth", &width) && IntField(env, cls, bitmap, "mHeight", &height) &&
              IntField(env, cls, bitmap, "mFormat", &format) && IntField(env, cls, bitmap, "mStride", &stride);
    env->DeleteLocalRef(cls);
    // Stride is still counted in pixels here, so a row may be padded but never shorter than the
    // width.
    if (!ok || width <= 0 || height <= 0 || stride < width) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    info->width = uint32_t(width);
    info->height = uint32_t(height);
    // Each pixel is one 16-bit short, so a stride of 320 pixels becomes 640 bytes.
    info->stride = uint32_t(stride) * 2;   // bytes from one row to the next
    info->format = format;
    info->flags = 0;
    return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** pixels) {
    if (env == nullptr || bitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    jshortArray array = PixelArray(env, bitmap);
    if (array == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;   // recycled
    jshort* elements = env->GetShortArrayElements(array, nullptr);
    if (elements == nullptr) {
        env->DeleteLocalRef(array);
        return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
    }
    Lock lock{env->NewGlobalRef(bitmap), static_cast<jshortArray>(env->NewGlobalRef(array)), elements};
    env->DeleteLocalRef(array);
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        // Locking a bitmap twice leaves two records, and each unlock takes the earliest one left.
        g_locks.push_back(lock);
    }
    if (pixels != nullptr) *pixels = elements;
    return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
    if (env == nullptr || bitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    Lock lock{};
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        for (auto it = g_locks.begin(); it != g_locks.end(); ++it) {
            // Handles to one object can differ in value, so the match asks the JVM rather than
            // comparing pointers.
            if (env->IsSameObject(it->bitmap, bitmap)) {
                lock = *it;
                g_locks.erase(it);
                break;
            }
        }
    }
    // The record began zeroed, so a null bitmap means that no lock was found.
    if (lock.bitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    // Mode 0 copies the elements back into the Java array and frees them. This needs the array
    // reference, so it comes before the deletes. The mutex is no longer needed, as the record has
    // already left the list.
    env->ReleaseShortArrayElements(lock.pixels, lock.elements, 0);
    env->DeleteGlobalRef(lock.pixels);
    env->DeleteGlobalRef(lock.bitmap);
    return ANDROID_BITMAP_RESULT_SUCCESS;
}
