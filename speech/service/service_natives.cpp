// The 29 natives of the Java speech service (QZnVeskZQService): byte-array texts and
// paths become engine strings, integers go to the engine's command interface, and the
// ring and play positions go through java_ring. The service polls; nothing here calls
// back into Java or starts a thread.
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "com_qze_nvesk_zq_engine_QZnVeskZQService.h"
#include "java_ring.h"
#include "platform/device_path.h"
#include "speech/nven.h"
#include "speech/tts_settings.h"

namespace {

constexpr size_t kMaxDataPath = 99;  // bytes of a data directory, its zero byte aside

using Text = std::unique_ptr<char[]>;

// A copy of the array with a zero byte after it, so it reads as a text up to the array's
// first zero byte; null for a null array or a failed fetch or allocation.
Text CopyBytes(JNIEnv* env, jbyteArray array) {
    if (array == nullptr) return nullptr;
    const jsize n = env->GetArrayLength(array);
    Text copy(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (!copy) return nullptr;
    if (n > 0) {
        jbyte* bytes = env->GetByteArrayElements(array, nullptr);
        if (bytes == nullptr) {
            env->ExceptionClear();
            return nullptr;
        }
        std::memcpy(copy.get(), bytes, static_cast<size_t>(n));
        env->ReleaseByteArrayElements(array, bytes, JNI_ABORT);
    }
    copy[n] = '\0';
    return copy;
}

Text Duplicate(const char* text) {
    size_t n = std::strlen(text);
    Text copy(new (std::nothrow) char[n + 1]);
    if (copy) std::memcpy(copy.get(), text, n + 1);
    return copy;
}

// Requests from the service's threads (a stop may come from another thread than the
// play) run one at a time.
std::mutex s_requestLock;
// The text last played, kept for a resume: the engine frees its own copy when a request
// ends, and a pause ends the request.
char* s_lastText = nullptr;
// What a resumed request reads; the engine rewrites a text in place as it prepares it,
// so each resume starts from a fresh copy of the text last played.
char* s_resumeText = nullptr;

// Both texts live until they are replaced, never destroyed at exit: a timer step may
// still read the resumed one while the process ends.
void Keep(char*& slot, Text text) {
    delete[] slot;
    slot = text.release();
}

// The service is the player: it plays from a started request until it stops, pauses or
// has read the last PCM.
jint Started(int result) {
    nVen_CMX_SetStatus(result == 1 ? 1 : 0);
    return result;
}

// After a stop or pause the player reads nothing more: the ring's counters report the
// end at once instead of letting it play out what the ring still holds.
void Halted() {
    nVen_TTS_CmdProcess(TTS_CMD_STOP_FLAG);
    nVen_CMX_SetStatus(0);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeTTSAllocateBuffer(
    JNIEnv* env, jobject, jbyteArray ring, jintArray positions) {
    return speechsvc::RegisterJavaRing(env, ring, positions);
}

JNIEXPORT void JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetPlayTotalSize(JNIEnv*, jobject,
                                                                                           jint total, jint position) {
    speechsvc::SetReadTotals(total, position);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetTTSTotalSize(JNIEnv*, jobject) {
    return static_cast<jint>(nVen_GetSynthTotalSize());
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetSynthesisMode(JNIEnv*, jobject) {
    return nVen_GetTTS_SynthesisMode();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetSynthesisMode(JNIEnv*, jobject,
                                                                                           jint mode) {
    return nVen_SetTTS_SynthesisMode(mode);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetApplication(JNIEnv*, jobject) {
    return nVen_GetTTS_Application();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetApplication(JNIEnv*, jobject,
                                                                                         jint application) {
    return nVen_SetTTS_Application(application);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetSamplingRate(JNIEnv*, jobject) {
    return nVen_GetTTS_DBSmplRate();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetSamplingRate(JNIEnv*, jobject,
                                                                                          jint code) {
    return nVen_SetTTS_SmplRate(code);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativePlayTTSFile(JNIEnv* env, jobject,
                                                                                      jbyteArray text,
                                                                                      jbyteArray path) {
    Text t = CopyBytes(env, text), p = CopyBytes(env, path);
    if (!t || !p) return 0;
    // The service names a path on the phone, as it does for the data directory.
    const std::string file = platform::MapDevicePath(p.get());
    std::lock_guard<std::mutex> lock(s_requestLock);
    // The whole text goes to the file: a player still marked as playing would make the
    // engine hand the text over to its timer after the first sentence.
    nVen_CMX_SetStatus(0);
    return nVen_PlayTTS_To_File(t.get(), file.c_str());
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetDBPath(JNIEnv* env, jobject,
                                                                                    jbyteArray path) {
    Text p = CopyBytes(env, path);
    // A longer path is refused rather than opened shortened, somewhere else.
    if (!p || std::strlen(p.get()) > kMaxDataPath) return 0;
    return nVen_SetTTS_DBPATH(p.get());
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetVoiceActor(JNIEnv*, jobject) {
    return nVen_GetTTS_VoiceActor();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetPitch(JNIEnv*, jobject, jint step) {
    return nVen_SetTTS_Pitch(step);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetEmotion(JNIEnv*, jobject,
                                                                                     jint emotion) {
    return nVen_SetTTS_Emotion(emotion);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeSetVoiceActor(JNIEnv*, jobject,
                                                                                        jint actor) {
    return nVen_SetTTS_VoiceActor(actor);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeTTSLanguageSetting(JNIEnv*, jobject,
                                                                                             jint language) {
    return nVen_SetTTS_Language(language);
}

JNIEXPORT void JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeTTSPlayRateSetting(JNIEnv*, jobject,
                                                                                             jint rate) {
    nVen_TTS_PlayRate_Setting(rate);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeTTSGetPlaySyncPosition(JNIEnv* env,
                                                                                                 jobject, jint) {
    int16_t word[2];
    nVen_TTS_GetPlaySyncPosition(word);
    const jint packed = static_cast<jint>(static_cast<uint32_t>(static_cast<uint16_t>(word[0])) |
                                          static_cast<uint32_t>(static_cast<uint16_t>(word[1])) << 16);
    speechsvc::WritePlayPosition(env, packed);
    return packed;
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetReadSize(JNIEnv* env, jobject, jint a,
                                                                                      jint b) {
    return speechsvc::GrantRead(env, static_cast<unsigned>(a), static_cast<unsigned>(b));
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetPosition(JNIEnv*, jobject, jint) {
    return speechsvc::ReadPosition();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeGetPlayTextPosition(JNIEnv*, jobject) {
    return nVen_TTS_GetPlayTextPosition();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeCMXGetStatus(JNIEnv*, jobject) {
    return nVen_CMX_GetStatus();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeResumeTTS(JNIEnv*, jobject, jint,
                                                                                    jint start, jint) {
    std::lock_guard<std::mutex> lock(s_requestLock);
    if (!s_lastText || start < 0 || static_cast<size_t>(start) > std::strlen(s_lastText)) return 0;
    Text text = Duplicate(s_lastText);
    if (!text) return 0;
    // The request being replaced must have let go of the text it read.
    nVen_StopTTS();
    nVen_CMX_SetStatus(0);
    const int result = nVen_ResumeTTS(text.get(), start, nullptr);
    Keep(s_resumeText, std::move(text));
    return Started(result);
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativePauseTTS(JNIEnv*, jobject) {
    std::lock_guard<std::mutex> lock(s_requestLock);
    const int offset = nVen_PauseTTS();
    Halted();
    return offset;
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeStopTTS(JNIEnv*, jobject) {
    // Raised before the request lock, so a first burst running on the playing thread
    // ends early instead of filling the ring first.
    nVen_TTS_CmdProcess(TTS_CMD_STOP_FLAG);
    std::lock_guard<std::mutex> lock(s_requestLock);
    nVen_StopTTS();
    Halted();
    return 1;
}

JNIEXPORT void JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativePlayTTSCb(JNIEnv*, jobject, jint) {}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeCMXCheckEnd(JNIEnv*, jobject) {
    const int ended = nVen_CMX_CheckEnd();
    if (ended) nVen_CMX_SetStatus(0);
    return ended;
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativeTTSGetSynthEndFlag(JNIEnv*, jobject) {
    return nVen_TTS_GetSynthEndFlag();
}

JNIEXPORT jint JNICALL Java_com_qze_nvesk_zq_engine_QZnVeskZQService_nativePlayTTS(JNIEnv* env, jobject,
                                                                                  jbyteArray text) {
    Text t = CopyBytes(env, text);
    if (!t) return 0;
    std::lock_guard<std::mutex> lock(s_requestLock);
    // A new text replaces what plays; its first burst fills the ring before handing over.
    nVen_CMX_SetStatus(0);
    const int result = nVen_PlayTTS(t.get(), nullptr);
    // The request ended by this one no longer reads the last resumed text.
    Keep(s_resumeText, nullptr);
    Keep(s_lastText, std::move(t));
    return Started(result);
}

}  // extern "C"
