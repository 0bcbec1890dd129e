// Natives of com.qze.orvadyne.library.VoiceActivity, bound by their exported names.
#include <android/log.h>
#include <jni.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "com_qze_orvadyne_library_VoiceActivity.h"
#include "resampler.h"

#define VA_EXPORT extern "C" JNIEXPORT

namespace {

const char kTag[] = "VoiceActivity";

// One resampler per process; the application calls from one thread at a time.
SCD_IIR* parallel_iir_state = nullptr;

// The array's 16-bit samples; a trailing odd byte is not a sample.
std::vector<short> Samples(JNIEnv* env, jbyteArray pcm) {
    if (!pcm) return {};
    const jsize bytes = env->GetArrayLength(pcm);
    std::vector<short> samples(static_cast<size_t>(bytes / 2));
    // Little-endian PCM on a little-endian host: the bytes are the samples.
    env->GetByteArrayRegion(pcm, 0, static_cast<jsize>(samples.size() * 2),
                            reinterpret_cast<jbyte*>(samples.data()));
    return samples;
}

jbyteArray Resample(JNIEnv* env, jbyteArray pcm) {
    if (!parallel_iir_state || !pcm) return nullptr;
    try {
        const std::vector<short> in = Samples(env, pcm);
        // Up-sampling doubles the length: a result beyond a Java array's reach is refused
        // before any work, so the state does not advance over a lost block.
        const long capacity = stdpcm_output_capacity(parallel_iir_state, static_cast<long>(in.size()));
        if (capacity > INT_MAX / 2) return nullptr;
        std::vector<short> out;
        if (!ResamplePcm(parallel_iir_state, in.data(), static_cast<long>(in.size()), &out)) return nullptr;
        const jsize bytes = static_cast<jsize>(out.size() * 2);
        jbyteArray result = env->NewByteArray(bytes);
        if (!result) return nullptr;
        env->SetByteArrayRegion(result, 0, bytes, reinterpret_cast<const jbyte*>(out.data()));
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

jint Replace(SCD_IIR* fresh) {
    stdpcm_free(parallel_iir_state);
    parallel_iir_state = fresh;
    return fresh ? 1 : 0;
}

}  // namespace

VA_EXPORT jint JNICALL Java_com_qze_orvadyne_library_VoiceActivity_GetEnergy(JNIEnv* env, jobject, jbyteArray pcm) {
    try {
        const std::vector<short> samples = Samples(env, pcm);
        if (samples.empty()) return 0;
        long long sum = 0;
        for (short s : samples) sum += std::abs(static_cast<int>(s));
        return static_cast<jint>(sum / static_cast<long long>(samples.size()));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

VA_EXPORT jint JNICALL Java_com_qze_orvadyne_library_VoiceActivity_ReSamplingInit(JNIEnv*, jobject) {
    Replace(nullptr);
    return Replace(stdpcm_2_to_1_init());
}

VA_EXPORT jint JNICALL Java_com_qze_orvadyne_library_VoiceActivity_ReSamplingInit2(JNIEnv*, jobject) {
    Replace(nullptr);
    return Replace(stdpcm_1_to_2_init());
}

VA_EXPORT void JNICALL Java_com_qze_orvadyne_library_VoiceActivity_ReSamplingFree(JNIEnv*, jobject) {
    Replace(nullptr);
}

VA_EXPORT jbyteArray JNICALL Java_com_qze_orvadyne_library_VoiceActivity_UpSampling(JNIEnv* env, jobject,
                                                                                   jbyteArray pcm) {
    return Resample(env, pcm);
}

VA_EXPORT jbyteArray JNICALL Java_com_qze_orvadyne_library_VoiceActivity_DownSampling(JNIEnv* env, jobject,
                                                                                     jbyteArray pcm) {
    return Resample(env, pcm);
}

VA_EXPORT jint JNICALL Java_com_qze_orvadyne_library_VoiceActivity_mkfifo(JNIEnv* env, jobject, jbyteArray path) {
    if (!path) return -1;
    const jsize length = env->GetArrayLength(path);
    // Zero-filled past the array, so the path ends at its first zero byte or the end.
    std::vector<char> name(static_cast<size_t>(length) + 2, '\0');
    env->GetByteArrayRegion(path, 0, length, reinterpret_cast<jbyte*>(name.data()));
    // Owner-only, and the process's creation mask is left as it is: the pipe carries
    // the application's audio events, not anyone's.
    if (::mkfifo(name.data(), 0600) != 0) {
        __android_log_print(ANDROID_LOG_INFO, kTag, "mkfifo error");
        return -1;
    }
    __android_log_print(ANDROID_LOG_INFO, kTag, "mkfifo suceesess");
    return 0;
}
