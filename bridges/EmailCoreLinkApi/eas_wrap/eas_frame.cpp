// Logging, text conversion and Java field setters shared by every native of the bridge.
#include "eas_frame.h"

#include "eas_record_access.h"

#include <android/log.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the bridge's natives their logging, text conversion and Java field setters, with no state
// kept between calls. Both exported log functions pass their arguments to Logv, which cuts a
// message to 1023 bytes and adds a second line naming the caller; the plain form skips both lines
// for an empty message. EasText obtains a Java string either through GetUTF8CharFromJString, which
// calls String.getBytes, or from the VM directly, and releases it to match. EasSetText uses it to
// replace a record's text.
void Logv(int priority, const char* tag, const char* source, int line, const char* function, bool with_function,
          const char* format, va_list args) {
    char message[1024];
    int n = vsnprintf(message, sizeof message, format, args);
    if (with_function) {
        __android_log_print(priority, tag, ">>%s(%s)", function ? function : "", n > 0 ? message : "");
    } else {
        if (strcmp(format, "\n") == 0 || n <= 0 || message[0] == '\0') return;
        __android_log_print(priority, tag, "%s", message);
    }
    __android_log_print(priority, tag, "-- called from %d %s", line, source ? source : "");
}

// The String class's getBytes(), whose bytes are true UTF-8 in this VM's default charset.
jbyteArray JavaGetBytes(JNIEnv* env, jstring text) {
    jclass cls = env->FindClass("java/lang/String");
    if (cls == nullptr) {
        EAS_LOG("javaGetBytes", "[libEAS] javaGetBytes cls is null\n");
        return nullptr;
    }
    jmethodID get_bytes = env->GetMethodID(cls, "getBytes", "()[B");
    // The method ID stays valid without this reference, as it depends on the class staying loaded
    // and not on the local reference.
    env->DeleteLocalRef(cls);
    if (get_bytes == nullptr) {
        EAS_LOG("javaGetBytes", "[libEAS] javaGetBytes MethodID_mid_getBytes is null\n");
        return nullptr;
    }
    auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(text, get_bytes));
    // getBytes can throw, for example when memory runs out. The exception is cleared because most
    // JNI calls are not allowed while one is pending; the caller sees only null.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return bytes;
}

}  // namespace

EXPORT_C void Android_GpmDebugf(int priority, const char* tag, const char* source, int line, const char* function,
                                const char* format, ...) {
    va_list args;
    va_start(args, format);
    Logv(priority, tag, source, line, function, false, format, args);
    va_end(args);
}

EXPORT_C void Android_GpmFuncDebugf(int priority, const char* tag, const char* source, int line,
                                    const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Only the variadic function itself can start the list, so each exported form does that and
    // leaves the work to Logv.
    Logv(priority, tag, source, line, function, true, format, args);
    va_end(args);
}

EXPORT_C char* GetUTF8CharFromJString(JNIEnv* env, jstring text) {
    static const char* const kFunction = "GetUTF8CharFromJString";
    if (text == nullptr) {
        EAS_LOG(kFunction, "[libEAS] GetUTF8CharFromJString() is failed! - Invalid parameter\n");
        return nullptr;
    }
    jbyteArray bytes = JavaGetBytes(env, text);
    if (bytes == nullptr) {
        EAS_LOG(kFunction, "[libEAS] GetUTF8CharFromJString() is failed! - Failure to call javaGetBytes()\n");
        return nullptr;
    }
    jsize n = env->GetArrayLength(bytes);
    // An empty string ends here too: "" gives null and a log line, not an empty buffer.
    if (n <= 0) {
        env->DeleteLocalRef(bytes);
        EAS_LOG(kFunction, "[libEAS] GetUTF8CharFromJString() is failed! - Failure to call GetArrayLength()\n");
        return nullptr;
    }
    jbyte* elements = env->GetByteArrayElements(bytes, nullptr);
    if (elements == nullptr) {
        env->DeleteLocalRef(bytes);
        EAS_LOG(kFunction, "[libEAS] GetUTF8CharFromJString() is failed! - Failure to call GET_BYTE_ARRAY_ELEMENT()\n");
        return nullptr;
    }
    // The Java array has no terminator, so one byte is added: a text of 5 bytes takes 6.
    auto* copy = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (copy == nullptr) {
        EAS_LOG(kFunction, "[libEAS] GetUTF8CharFromJString() is failed! - szRetStr allocation fail\n");
    } else {
        memcpy(copy, elements, static_cast<size_t>(n));
        copy[n] = '\0';
    }
    // JNI_ABORT frees the elements without copying them back, as they were only read. A failed
    // malloc also passes through here, so the array is released either way.
    env->ReleaseByteArrayElements(bytes, elements, JNI_ABORT);
    env->DeleteLocalRef(bytes);
    return copy;
}

// Keeps the jstring because the VM needs it again at release, so the object must not outlive that
// reference.
EasText::EasText(JNIEnv* env, jstring s, Form form) : env_(env), s_(s), form_(form), text_(nullptr) {
    if (s == nullptr) return;
    // The first form is a malloc copy, the second belongs to the VM. The cast only lets both share
    // one member; the text is not written to.
    if (form == kTrueUtf8) text_ = GetUTF8CharFromJString(env, s);
    else text_ = const_cast<char*>(env->GetStringUTFChars(s, nullptr));
}

EasText::~EasText() {
    if (text_ == nullptr) return;
    // Must mirror the constructor's choice: free() on the VM's pointer, or a VM release of a
    // malloc copy, would corrupt memory.
    if (form_ == kTrueUtf8) free(text_);
    else env_->ReleaseStringUTFChars(s_, text_);
}

EXPORT_C void Set_JAVA_Object_String_field(jobject object, const char* field, const char* text, JNIEnv* env,
                                           jclass cls) {
    // Null text leaves the field as it was, which is null on an object fresh from AllocObject.
    // Other text is read by NewStringUTF as modified UTF-8.
    if (text == nullptr) return;
    jfieldID id = env->GetFieldID(cls, field, "Ljava/lang/String;");
    jstring s = env->NewStringUTF(text);
    if (id != nullptr && s != nullptr) env->SetObjectField(object, id, s);
    if (s != nullptr) env->DeleteLocalRef(s);
}

EXPORT_C void Set_JAVA_Object_Int_field(jobject object, const char* field, int value, JNIEnv* env, jclass cls) {
    jfieldID id = env->GetFieldID(cls, field, "I");
    if (id != nullptr) env->SetIntField(object, id, value);
}

// count must not be negative, because NewIntArray throws on that; the converter clamps it before
// calling.
EXPORT_C void Set_Java_IntArray_field(jobject object, const char* field, const int32_t* values, int count,
                                      JNIEnv* env, jclass cls) {
    jfieldID id = env->GetFieldID(cls, field, "[I");
    jintArray a = env->NewIntArray(count);
    if (a == nullptr || id == nullptr) {
        if (a != nullptr) env->DeleteLocalRef(a);
        return;
    }
    // Copies the numbers, so the native array may be freed as soon as this returns.
    env->SetIntArrayRegion(a, 0, count, reinterpret_cast<const jint*>(values));
    env->SetObjectField(object, id, a);
    env->DeleteLocalRef(a);
}

// Makes a new instance of the enum class without its constructor and puts the number in swigValue.
// A value of 3 gives an object holding 3, unchecked against the class's constants and not
// identical to any of them, so Java code has to compare swigValue and not references.
EXPORT_C void Set_JAVA_Object_Enum_field(jobject object, const char* field, int value, JNIEnv* env, jclass cls,
                                         const char* enum_class, const char* enum_signature) {
    jclass e = env->FindClass(enum_class);
    if (e == nullptr) return;
    jobject v = env->AllocObject(e);
    jfieldID swig = env->GetFieldID(e, "swigValue", "I");
    jfieldID id = env->GetFieldID(cls, field, enum_signature);
    if (v != nullptr && swig != nullptr && id != nullptr) {
        env->SetIntField(v, swig, value);
        env->SetObjectField(object, id, v);
    }
    if (v != nullptr) env->DeleteLocalRef(v);
    env->DeleteLocalRef(e);
}

// ---- what the generated record accessors share ----

jlong EasNewRecord(size_t size) { return static_cast<jlong>(reinterpret_cast<intptr_t>(calloc(1, size))); }

// The message goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void EasLog(const char* function, const char* message) { EAS_LOG(function, "%s", message); }

// True means the handle is zero and this has been logged, so the caller should return before using
// it as a pointer.
bool EasNullHandle(jlong handle, const char* function) {
    if (handle != 0) return false;
    EasLog(function, "jarg1 is null.\n");
    return true;
}

// Replaces a record's text with its own malloc copy, since the converted text is released on
// return. A null string clears the field; a failed conversion or allocation keeps the old text. As
// GetUTF8CharFromJString returns null for "", an empty string in the kTrueUtf8 form counts as
// failed, while kModifiedUtf8 stores an empty text.
void EasSetText(JNIEnv* env, char** field, jstring text, EasText::Form form, const char* function,
                const char* failure_message) {
    EasText t(env, text, form);
    if (t.failed()) {
        if (failure_message != nullptr) EasLog(function, failure_message);
        return;
    }
    char* copy = nullptr;
    if (t.get() != nullptr) {
        size_t n = strlen(t.get());
        copy = static_cast<char*>(malloc(n + 1));
        if (copy == nullptr) return;
        memcpy(copy, t.get(), n + 1);
    }
    // The old text goes only once the new copy is complete. The field must hold null or a malloc
    // block; a record from EasNewRecord starts zeroed, so the first call frees null, which does
    // nothing.
    free(*field);
    *field = copy;
}

// An unset text becomes a Java null, not an empty string.
jstring EasJavaString(JNIEnv* env, const char* text) { return text ? env->NewStringUTF(text) : nullptr; }
