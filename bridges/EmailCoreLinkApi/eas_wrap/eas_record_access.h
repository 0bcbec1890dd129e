// What the generated record accessors share: handles as record addresses, the null-handle
// refusal and the text fields' own copies.
#pragma once

#include "eas_frame.h"
#include "eas_records.h"

#include <cstdlib>

template <typename T>
T* EasRecord(jlong handle) {
    return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

// A zero-filled record of size bytes as a handle; 0 when memory runs out.
jlong EasNewRecord(size_t size);
// True (and "jarg1 is null." logged under the accessor's name) for a null handle.
bool EasNullHandle(jlong handle, const char* function);
void EasLog(const char* function, const char* message);
// Replaces *field with a copy of the string; a string that cannot be converted leaves the
// field, logging failure_message when there is one.
void EasSetText(JNIEnv* env, char** field, jstring text, EasText::Form form, const char* function,
                const char* failure_message);
jstring EasJavaString(JNIEnv* env, const char* text);
