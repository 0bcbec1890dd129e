// The PCM ring between the engine and the Java speech service. The engine writes into a
// ring of its own; the service's registered byte array receives each span the service is
// granted, at the same offset, before the grant returns, and its int array receives the
// play position. Java arrays are never pinned: a VM may hand out copies of their
// elements, and PCM written into a copy would never reach the service.
#pragma once

#include <jni.h>

#include <cstdint>

namespace speechsvc {

// Registers the ring array (at least the engine's ring size) and the position array (at
// least one element) and releases the pair registered before; a positive handle, or 0
// with nothing changed when an array is missing or too short.
int32_t RegisterJavaRing(JNIEnv* env, jbyteArray ring, jintArray positions);

// Grants a read of up to a - b bytes from the read position and copies the granted span
// into the registered ring array; the engine's grant (0 once stopped).
jint GrantRead(JNIEnv* env, unsigned a, unsigned b);

// The read position, wrapped to 0 at the ring's end.
jint ReadPosition();

// Sets the read total and the read position.
void SetReadTotals(int32_t total, int32_t position);

// Stores value in the registered position array's first element; false when none is
// registered.
bool WritePlayPosition(JNIEnv* env, jint value);

}  // namespace speechsvc
