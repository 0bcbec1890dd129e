// The natives of HookProbe: each calls one of libphrasespot's audio hooks with the JNI
// environment and the recorder object, as the app's audio source does.
#include <jni.h>
#include <stdint.h>

#include "voiceshutter_HookProbe.h"

struct AudioBuffer {
    int16_t* samples;
    uint32_t zero1;
    uint16_t count;
    uint32_t zero2;
};

extern "C" {
int startRecord(JNIEnv* env, jobject object);
int stopRecord(JNIEnv* env, jobject object);
AudioBuffer* audioGetNextBuffer(JNIEnv* env, jobject object);
void audioNukeBuffer(AudioBuffer* buffer);

JNIEXPORT jint JNICALL Java_voiceshutter_HookProbe_start(JNIEnv* env, jclass, jobject recorder) {
    return startRecord(env, recorder);
}

JNIEXPORT jint JNICALL Java_voiceshutter_HookProbe_stop(JNIEnv* env, jclass, jobject recorder) {
    return stopRecord(env, recorder);
}

JNIEXPORT jshortArray JNICALL Java_voiceshutter_HookProbe_next(JNIEnv* env, jclass, jobject recorder) {
    AudioBuffer* b = audioGetNextBuffer(env, recorder);
    if (b == nullptr) return nullptr;
    jshortArray out = env->NewShortArray(b->count);
    if (out != nullptr) env->SetShortArrayRegion(out, 0, b->count, b->samples);
    audioNukeBuffer(b);
    return out;
}
}
