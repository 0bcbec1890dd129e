// The Java side of the engine's callbacks: keeps the listener (the EvNative object that
// called IBeginNative) with its ten methods, the conversion and image-util objects, and
// maps each callback event of the engine to one listener call. Fed by the natives and by
// the engine through KlCallHost (never from a task's stack); feeds the host's listener.
#include "native_callback.h"

#include <cstring>

namespace imagepdf_jni {
namespace {

JavaVM* g_vm;

struct Listener {
    jobject object;
    jclass cls;
    jmethodID methods[10];
};
Listener g_listener;

jobject g_conversion;
jclass g_conversion_class;
jmethodID g_conversion_methods[2];

jobject g_image_util;
jclass g_image_util_class;
jmethodID g_image_util_methods[2];
jmethodID g_recycle;

enum ListenerMethod {
    kOnInitComplete, kOnFinalizeComplete, kOnLoadComplete, kOnLoadFail, kOnProgressStart,
    kOnProgress, kOnTerminate, kOnTimerStart, kOnTimerStop, kOnSaveDoc,
};

struct MethodName {
    const char* name;
    const char* signature;
};
const MethodName kListenerMethods[10] = {
    {"OnInitComplete", "(I)V"}, {"OnFinalizeComplete", "()V"}, {"OnLoadComplete", "()V"},
    {"OnLoadFail", "(I)V"},     {"OnProgressStart", "(I)V"},   {"OnProgress", "(II)V"},
    {"OnTerminate", "()V"},     {"OnTimerStart", "()V"},       {"OnTimerStop", "()V"},
    {"OnSaveDoc", "(I)V"},
};
const MethodName kConversionMethods[2] = {
    {"DecodeToUnicode", "(ILjava/nio/ByteBuffer;)Ljava/lang/String;"},
    {"EncodeToAscii", "(ILjava/lang/String;[B)V"},
};
const MethodName kImageUtilMethods[2] = {
    {"CreateBitmap", "(II)Landroid/graphics/Bitmap;"},
    {"ScaleBitmap", "(Landroid/graphics/Bitmap;II)Landroid/graphics/Bitmap;"},
};

// A failed lookup leaves a pending NoSuchMethodError/NoSuchFieldError; the natives go on.
bool ClearFailure(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// Looks the methods up in order and stops at the first missing one.
void LookUp(JNIEnv* env, jclass cls, const MethodName* names, jmethodID* ids, int count) {
    for (int i = 0; i < count; ++i) {
        ids[i] = env->GetMethodID(cls, names[i].name, names[i].signature);
        if (ids[i] == nullptr) {
            ClearFailure(env);
            return;
        }
    }
}

void KeepObject(JNIEnv* env, jobject object, jobject* kept, jclass* kept_class) {
    if (object == nullptr) return;
    *kept = env->NewGlobalRef(object);
    jclass cls = env->GetObjectClass(object);
    *kept_class = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
}

void RegisterListenerObject(JNIEnv* env, jobject listener) {
    jclass canvas = env->FindClass("android/graphics/Canvas");
    if (canvas == nullptr || ClearFailure(env)) return;
    jfieldID native_canvas = env->GetFieldID(canvas, "mNativeCanvas", "I");
    env->DeleteLocalRef(canvas);
    if (native_canvas == nullptr || ClearFailure(env)) return;
    KeepObject(env, listener, &g_listener.object, &g_listener.cls);
    if (g_listener.cls != nullptr) LookUp(env, g_listener.cls, kListenerMethods, g_listener.methods, 10);
}

void RegisterImageUtil(JNIEnv* env, jobject image_util) {
    KeepObject(env, image_util, &g_image_util, &g_image_util_class);
    if (g_image_util_class != nullptr)
        LookUp(env, g_image_util_class, kImageUtilMethods, g_image_util_methods, 2);
    jclass bitmap = env->FindClass("android/graphics/Bitmap");
    if (bitmap == nullptr || ClearFailure(env)) return;
    g_recycle = env->GetMethodID(bitmap, "recycle", "()V");
    ClearFailure(env);
    env->DeleteLocalRef(bitmap);
}

int Argument(const KlCallbackEvent* event, int index) {
    return event->arguments != nullptr ? event->arguments[index] : 0;
}

}  // namespace

void SetJavaVM(JavaVM* vm) { g_vm = vm; }

JNIEnv* getJNIEnv() {
    JNIEnv* env = nullptr;
    if (g_vm == nullptr || g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK)
        return nullptr;
    return env;
}

void RegisterListener(JNIEnv* env, jobject listener, jobject conversion, jobject image_util) {
    RegisterListenerObject(env, listener);
    KeepObject(env, conversion, &g_conversion, &g_conversion_class);
    if (g_conversion_class != nullptr)
        LookUp(env, g_conversion_class, kConversionMethods, g_conversion_methods, 2);
    RegisterImageUtil(env, image_util);
}

void BEventProcess(KlCallbackEvent* event) {
    if (g_listener.cls == nullptr || event == nullptr) return;
    JNIEnv* env = getJNIEnv();
    if (env == nullptr) return;
    jmethodID* m = g_listener.methods;
    jobject l = g_listener.object;
    auto call = [&](ListenerMethod which, auto... args) {
        if (m[which] != nullptr) env->CallVoidMethod(l, m[which], args...);
    };
    switch (event->type) {
        case kKlCbInitDone: call(kOnInitComplete, jint(Argument(event, 0))); break;
        case kKlCbShutdownDone: call(kOnFinalizeComplete); break;
        case kKlCbLoaded: call(kOnLoadComplete); break;
        case kKlCbLoadFailed: call(kOnLoadFail, jint(Argument(event, 0))); break;
        case kKlCbProgressStart: call(kOnProgressStart, jint(Argument(event, 0))); break;
        case kKlCbProgress:
            call(kOnProgress, jint(Argument(event, 0)), jint(Argument(event, 2)));
            break;
        case kKlCbTerminated: call(kOnTerminate); break;
        case kKlCbTimerStart: call(kOnTimerStart); break;
        case kKlCbTimerStop: call(kOnTimerStop); break;
        case kKlCbSaveDone: call(kOnSaveDoc, jint(event->value)); break;
        default: break;
    }
    // An exception thrown by the listener must not stay pending across the engine's
    // next JNI call.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
}

jobject ImageUtil() { return g_image_util; }
jmethodID CreateBitmapMethod() { return g_image_util_methods[0]; }
jmethodID ScaleBitmapMethod() { return g_image_util_methods[1]; }
jmethodID RecycleMethod() { return g_recycle; }

int CopyJstring2Utf8(JNIEnv* env, char* destination, jstring text, int capacity) {
    if (destination == nullptr || text == nullptr || capacity <= 0) return 0;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (chars == nullptr) return 0;
    size_t length = strlen(chars);
    if (length > size_t(capacity - 1)) length = size_t(capacity - 1);
    memcpy(destination, chars, length);
    destination[length] = '\0';
    env->ReleaseStringUTFChars(text, chars);
    return int(length);
}

jobjectArray MakeStringArray(JNIEnv* env, const char* const* texts, int count) {
    jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    jobjectArray array = env->NewObjectArray(count, string_class, nullptr);
    env->DeleteLocalRef(string_class);
    for (int i = 0; array != nullptr && i < count; ++i) {
        jstring element = env->NewStringUTF(texts[i]);
        env->SetObjectArrayElement(array, i, element);
        env->DeleteLocalRef(element);
    }
    return array;
}

void GetDeviceInfoEx(void*, char* destination, int* capacity) {
    JNIEnv* env = getJNIEnv();
    if (env == nullptr || capacity == nullptr) return;
    jclass build = env->FindClass("android/os/Build");
    if (build == nullptr || ClearFailure(env)) return;
    jfieldID model = env->GetStaticFieldID(build, "MODEL", "Ljava/lang/String;");
    if (model != nullptr && !ClearFailure(env)) {
        auto text = static_cast<jstring>(env->GetStaticObjectField(build, model));
        CopyJstring2Utf8(env, destination, text, *capacity);
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(build);
}

}  // namespace imagepdf_jni
