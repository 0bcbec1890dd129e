// Java strings are made and read through java.lang.String's own constructors and
// getBytes, so the engine's bytes keep their charset (UTF-8, or CP949 in the Korean
// build) instead of passing through JNI's modified UTF-8.
#include "jni_strings.h"

#include <dialogue/dialog_build.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#if defined(DIALOG_BUILD_KO)
// The application speaks CP949, a superset of EUC-KR that holds all 11,172 Hangul
// syllables; the JDK names it one of two ways. KSC5601 serves only a JDK without either.
const char* const kCharsets[] = {"x-windows-949", "MS949", "KSC5601"};
#else
const char* const kCharsets[] = {"utf-8"};
#endif
const char* g_charset = nullptr;

// Looked up on first use and kept for the process; a failed lookup is tried again on the
// next call.
jclass g_string_class = nullptr;
jmethodID g_get_bytes = nullptr;
jmethodID g_get_bytes_encoding = nullptr;
jmethodID g_init_bytes = nullptr;
jmethodID g_init_bytes_encoding = nullptr;

jclass StringClass(JNIEnv* env) {
    if (g_string_class) return g_string_class;
    jclass local = env->FindClass("java/lang/String");
    if (!local) {
        env->ExceptionClear();
        return nullptr;
    }
    g_string_class = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return g_string_class;
}

jmethodID Method(JNIEnv* env, jmethodID* id, const char* name, const char* signature) {
    if (*id) return *id;
    jclass cls = StringClass(env);
    if (!cls) return nullptr;
    *id = env->GetMethodID(cls, name, signature);
    if (!*id) env->ExceptionClear();
    return *id;
}

// A call that threw (an unknown charset, memory) gives null, with nothing left pending.
template <typename T>
T Checked(JNIEnv* env, T result) {
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        if (result) env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

// The first of kCharsets the JVM supports, found once; the last when the lookup fails.
const char* Charset(JNIEnv* env) {
    if (g_charset) return g_charset;
    const char* const last = kCharsets[sizeof(kCharsets) / sizeof(kCharsets[0]) - 1];
    jclass cls = env->FindClass("java/nio/charset/Charset");
    if (!cls) {
        env->ExceptionClear();
        return last;
    }
    jmethodID supported = env->GetStaticMethodID(cls, "isSupported", "(Ljava/lang/String;)Z");
    if (!supported) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return last;
    }
    for (const char* name : kCharsets) {
        jstring jname = env->NewStringUTF(name);
        if (!jname) break;
        const jboolean ok = env->CallStaticBooleanMethod(cls, supported, jname);
        env->DeleteLocalRef(jname);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            continue;
        }
        if (ok) {
            g_charset = name;
            break;
        }
    }
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return g_charset ? g_charset : last;
}

}  // namespace

std::recursive_mutex& EngineMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void BytesIn(JNIEnv* env, jbyteArray array, char* buf, size_t limit) {
    buf[0] = '\0';
    if (!array) return;
    size_t n = static_cast<size_t>(env->GetArrayLength(array));
    if (n > limit) n = limit;
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(n), reinterpret_cast<jbyte*>(buf));
    buf[n] = '\0';
}

jobject FieldOut(JNIEnv* env, const char* field, size_t size) {
    if (strnlen(field, size) < size) return convertChartoObject(env, field);
    const std::string whole(field, size);
    return convertChartoObject(env, whole.c_str());
}

char* jbyteArray2cstr(JNIEnv* env, jbyteArray array) {
    const EngineLock lock;
    const jsize n = array ? env->GetArrayLength(array) : 0;
    char* s = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!s) return nullptr;
    if (n > 0) {
        jbyte* bytes = env->GetByteArrayElements(array, nullptr);
        if (!bytes) {
            env->ExceptionClear();
            free(s);
            return nullptr;
        }
        std::memcpy(s, bytes, static_cast<size_t>(n));
        env->ReleaseByteArrayElements(array, bytes, JNI_ABORT);
    }
    s[n] = '\0';
    return s;
}

jbyteArray cstr2jbyteArray(JNIEnv* env, const char* s) {
    const EngineLock lock;
    const jsize n = s ? static_cast<jsize>(strlen(s)) : 0;
    jbyteArray array = Checked(env, env->NewByteArray(n));
    if (array && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(s));
    return array;
}

jbyteArray javaGetBytes(JNIEnv* env, jstring s) {
    const EngineLock lock;
    jmethodID m = Method(env, &g_get_bytes, "getBytes", "()[B");
    if (!m || !s) return nullptr;
    return Checked(env, static_cast<jbyteArray>(env->CallObjectMethod(s, m)));
}

jbyteArray javaGetBytesEncoding(JNIEnv* env, jstring s, const char* encoding) {
    const EngineLock lock;
    jmethodID m = Method(env, &g_get_bytes_encoding, "getBytes", "(Ljava/lang/String;)[B");
    if (!m || !s || !encoding) return nullptr;
    jstring name = Checked(env, env->NewStringUTF(encoding));
    if (!name) return nullptr;
    jbyteArray bytes = Checked(env, static_cast<jbyteArray>(env->CallObjectMethod(s, m, name)));
    env->DeleteLocalRef(name);
    return bytes;
}

jstring javaNewString(JNIEnv* env, jbyteArray bytes) {
    const EngineLock lock;
    jmethodID m = Method(env, &g_init_bytes, "<init>", "([B)V");
    if (!m || !bytes) return nullptr;
    return Checked(env, static_cast<jstring>(env->NewObject(g_string_class, m, bytes)));
}

jstring javaNewStringEncoding(JNIEnv* env, jbyteArray bytes, const char* encoding) {
    const EngineLock lock;
    jmethodID m = Method(env, &g_init_bytes_encoding, "<init>", "([BLjava/lang/String;)V");
    if (!m || !bytes || !encoding) return nullptr;
    jstring name = Checked(env, env->NewStringUTF(encoding));
    if (!name) return nullptr;
    jstring s = Checked(env, static_cast<jstring>(env->NewObject(g_string_class, m, bytes, name)));
    env->DeleteLocalRef(name);
    return s;
}

jobject convertChartoObject(JNIEnv* env, const char* s) {
    const EngineLock lock;
    if (!s) return nullptr;
    jbyteArray bytes = cstr2jbyteArray(env, s);
    if (!bytes) return nullptr;
    jstring out = javaNewStringEncoding(env, bytes, Charset(env));
    env->DeleteLocalRef(bytes);
    return out;
}

jobjectArray convertChartoObjectarray(JNIEnv* env, const char (*strings)[50], int count) {
    const EngineLock lock;
    jclass cls = StringClass(env);
    if (!cls || count < 0 || (count > 0 && !strings)) return nullptr;
    jobjectArray array = Checked(env, env->NewObjectArray(count, cls, nullptr));
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) {
        jobject element = FieldOut(env, strings[i], sizeof(strings[i]));
        env->SetObjectArrayElement(array, i, element);
        if (element) env->DeleteLocalRef(element);
    }
    return array;
}
