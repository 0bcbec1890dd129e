// The e-mail bridge's frame: logging through the e-mail hub's tag, Java strings as the
// engine's byte strings, and the field setters the result converters use.
#pragma once

#include <jni.h>
#include <stdint.h>

#define EXPORT_C extern "C" __attribute__((visibility("default")))

EXPORT_C void Android_GpmDebugf(int priority, const char* tag, const char* source, int line, const char* function,
                                const char* format, ...) __attribute__((format(printf, 6, 7)));
EXPORT_C void Android_GpmFuncDebugf(int priority, const char* tag, const char* source, int line, const char* function,
                                    const char* format, ...) __attribute__((format(printf, 6, 7)));
EXPORT_C void Set_JAVA_Object_String_field(jobject object, const char* field, const char* text, JNIEnv* env,
                                           jclass cls);
EXPORT_C void Set_JAVA_Object_Int_field(jobject object, const char* field, int value, JNIEnv* env, jclass cls);
EXPORT_C void Set_Java_IntArray_field(jobject object, const char* field, const int32_t* values, int count,
                                      JNIEnv* env, jclass cls);
EXPORT_C void Set_JAVA_Object_Enum_field(jobject object, const char* field, int value, JNIEnv* env, jclass cls,
                                         const char* enum_class, const char* enum_signature);
// The string's bytes as true UTF-8 in a new zero-terminated buffer the caller frees; null
// (and a log line) on any failure.
EXPORT_C char* GetUTF8CharFromJString(JNIEnv* env, jstring text);

// The bridge's own log lines: info level, tag "HubEmail", this folder as the source.
#define EAS_LOG(function, ...) \
    Android_GpmDebugf(4, "HubEmail", "jni/EmailCoreLinkApi/eas_wrap", __LINE__, function, __VA_ARGS__)

// A Java string as the engine takes it, released when it goes out of scope: modified
// UTF-8 from the VM, or a true UTF-8 copy. A null string stays null; failed() tells a
// string that could not be converted.
class EasText {
public:
    enum Form { kModifiedUtf8, kTrueUtf8 };
    EasText(JNIEnv* env, jstring s, Form form = kModifiedUtf8);
    ~EasText();
    EasText(const EasText&) = delete;
    EasText& operator=(const EasText&) = delete;
    const char* get() const { return text_; }
    bool failed() const { return s_ != nullptr && text_ == nullptr; }

private:
    JNIEnv* env_;
    jstring s_;
    Form form_;
    char* text_;
};
