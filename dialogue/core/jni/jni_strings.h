/* Byte arrays and strings between Java and the dialogue engine. The eight helpers are
 * exported with the natives; BytesIn is the natives' own copy of an argument. */
#ifndef DIALOGUE_CORE_JNI_JNI_STRINGS_H
#define DIALOGUE_CORE_JNI_JNI_STRINGS_H

#include <jni.h>

#include <cstddef>
#include <mutex>

#define DIALOG_JNI_EXPORT extern "C" __attribute__((visibility("default")))

DIALOG_JNI_EXPORT char* jbyteArray2cstr(JNIEnv* env, jbyteArray array);
DIALOG_JNI_EXPORT jbyteArray cstr2jbyteArray(JNIEnv* env, const char* s);
DIALOG_JNI_EXPORT jbyteArray javaGetBytes(JNIEnv* env, jstring s);
DIALOG_JNI_EXPORT jbyteArray javaGetBytesEncoding(JNIEnv* env, jstring s, const char* encoding);
DIALOG_JNI_EXPORT jstring javaNewString(JNIEnv* env, jbyteArray bytes);
DIALOG_JNI_EXPORT jstring javaNewStringEncoding(JNIEnv* env, jbyteArray bytes, const char* encoding);
DIALOG_JNI_EXPORT jobject convertChartoObject(JNIEnv* env, const char* s);
DIALOG_JNI_EXPORT jobjectArray convertChartoObjectarray(JNIEnv* env, const char (*strings)[50], int count);

/* The engine keeps its state in process-wide tables, and an application calls getters
 * from its UI thread while a worker runs a turn: every native and every exported helper
 * holds this one lock for its whole call. It is recursive because natives call the
 * exported helpers. */
std::recursive_mutex& EngineMutex();
struct EngineLock {
    std::lock_guard<std::recursive_mutex> guard{EngineMutex()};
};

/* Copies at most limit bytes of array into buf (limit + 1 bytes) and terminates it; a
 * null array gives "". The array is only read. */
void BytesIn(JNIEnv* env, jbyteArray array, char* buf, size_t limit);

/* convertChartoObject of a field of size bytes, which need not hold a NUL. */
jobject FieldOut(JNIEnv* env, const char* field, size_t size);

#endif
