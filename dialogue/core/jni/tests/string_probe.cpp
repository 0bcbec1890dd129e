// Natives of dialoguetest.StringProbe over the helpers the dialogue library exports.
#include "../jni_strings.h"

#include <dialoguetest_StringProbe.h>

#include <cstdlib>
#include <cstring>

namespace {

// Takes over the local reference in bytes and releases it even when the copy fails. A null array
// or a failed copy gives null, and a null encoding picks the conversion that names no charset.
jstring Through(JNIEnv* env, jbyteArray bytes, const char* encoding) {
    if (!bytes) return nullptr;
    char* copy = jbyteArray2cstr(env, bytes);
    env->DeleteLocalRef(bytes);
    if (!copy) return nullptr;
    jbyteArray again = cstr2jbyteArray(env, copy);
    // The copy is malloc memory owned by this function, so it is released with free once the
    // second array has been built from it.
    free(copy);
    return encoding ? javaNewStringEncoding(env, again, encoding) : javaNewString(env, again);
}

}  // namespace

extern "C" JNIEXPORT jstring JNICALL Java_dialoguetest_StringProbe_utf8RoundTrip(JNIEnv* env, jclass, jstring s) {
    return Through(env, javaGetBytesEncoding(env, s, "utf-8"), "utf-8");
}

extern "C" JNIEXPORT jstring JNICALL Java_dialoguetest_StringProbe_defaultRoundTrip(JNIEnv* env, jclass, jstring s) {
    return Through(env, javaGetBytes(env, s), nullptr);
}

extern "C" JNIEXPORT jobjectArray JNICALL Java_dialoguetest_StringProbe_fields(JNIEnv* env, jclass) {
    // Row 0 holds a two-byte UTF-8 letter (C3 A9), row 1 is empty and row 2 is filled to its last
    // byte.
    static char names[3][50] = {"Juan P\xC3\xA9rez", ""};
    std::memset(names[2], 'x', sizeof(names[2]));  // no NUL inside its field
    return convertChartoObjectarray(env, names, 3);
}

extern "C" JNIEXPORT jboolean JNICALL Java_dialoguetest_StringProbe_unknownCharsetGivesNull(JNIEnv* env, jclass) {
    jbyteArray bytes = cstr2jbyteArray(env, "abc");
    const bool refused = javaNewStringEncoding(env, bytes, "no-such-charset") == nullptr;
    // A null result is not enough: an exception left pending would be thrown in the Java caller
    // when this native returns.
    return refused && !env->ExceptionCheck();
}

extern "C" JNIEXPORT jboolean JNICALL Java_dialoguetest_StringProbe_nullGivesNull(JNIEnv* env, jclass) {
    return convertChartoObject(env, nullptr) == nullptr;
}
