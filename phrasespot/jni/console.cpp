// The natives of the camera app's Console class, the audio-source hooks that call back
// into a Java recorder object, and the two logging functions. All recognition work goes
// through the zqv API; this file only sequences it for one wake phrase.
#include <jni.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <mutex>

#include "android/log.h"
#include "android/log_personal.h"
#include "api/recog.h"
#include "api/zqv_session.h"
#include "com_qze_orvadyne_library_Console.h"
#include "platform/handle_table.h"
#include "support/ps_support.h"

// Keeps one recogniser per numeric handle and feeds it audio from Java. Init loads the models and
// registers a record, pipe sends a buffer through and returns the first text spotted, and close
// removes the record, waits for running calls and frees it. A pipe holds its record through
// HandleUse, which pairs a counted reference with the record's call lock. When recognition fails,
// pipe destroys the recogniser objects but leaves the record for close. The recorder hooks use no
// handle; they call Java methods by name, and one copies samples into native memory.
#define PS_EXPORT __attribute__((visibility("default")))

extern "C" PS_EXPORT void disp(JNIEnv* env, jobject object, const char* text);

namespace {

constexpr const char* kTag = "VTSDKsample";
constexpr size_t kLine = 512;           // paths and log lines
constexpr uint32_t kMaxBuffered = 65535;  // samples one pipe call may take

// Once registered, the three pointers are either all set or all null; null means an earlier pipe
// failed and the handle can just be closed.
struct PhrasespotHandle {
    zqvSession* session;
    zqvRecog* recog;
    zqvSearch* search;
    // One call at a time works on the recogniser: the app's recorder thread and its UI
    // thread (pause) may both reach the handle.
    std::mutex call;
    int users = 0;  // calls that hold the record; guarded by HandlesLock()
};

// Record and samples are two separate mallocs, both released by audioNukeBuffer. The 16-bit count
// limits a buffer to 65535 samples.
struct AudioBuffer {
    int16_t* samples;
    uint32_t zero1;
    uint16_t count;
    uint32_t zero2;
};

platform::TypedHandleTable<PhrasespotHandle>& Handles() {
    static platform::TypedHandleTable<PhrasespotHandle> table;
    return table;
}

// The argument is unsigned, so a negative number from Java becomes a huge one and gets the
// default; one check covers both ends.
const char* LanguageWord(uint64_t language) {
    static const char* const kWords[] = {"korean", "english", "spanish", "english_au", "english_uk"};
    return language <= 4 ? kWords[language] : "korean";
}

// Language 0 has eight phrases, languages 1 to 4 have two: language 0 with phrase 2 gives
// home_boy, language 2 with phrase 5 gives hello_genie.
const char* PhraseWord(uint64_t language, uint64_t phrase) {
    static const char* const kKorean[] = {"qz_mobile", "hello_genie", "home_boy", "genie_ya",
                                          "yubiseo",   "yupiya",      "nabiya",   "aladdin"};
    if (language > 4) return "qz_mobile";
    if (language == 0) return phrase <= 7 ? kKorean[phrase] : "qz_mobile";
    return phrase == 0 ? "qz_mobile" : "hello_genie";
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char line[kLine];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    __android_log_print(ANDROID_LOG_INFO, kTag, "%s", line);
}

void Panic(JNIEnv* env, const char* label, const char* error) {
    char line[kLine];
    // The precisions keep the text within the buffer: 64 + 420 plus 12 fixed characters and the
    // terminator make 497 of 512 bytes.
    snprintf(line, sizeof line, "Panic - %.64s: %.420s\n\n", label, error != nullptr ? error : "");
    disp(env, nullptr, line);
}

// Destroys the three objects and clears them from the record, so a later pipe finds
// nothing to use and close frees the record alone.
void Teardown(PhrasespotHandle* h) {
    // The session goes last, here and in close, because the other two were created with it.
    zqvSearchDestroy(h->search);
    zqvRecogDestroy(h->recog);
    zqvSessionDestroy(h->session);
    h->search = nullptr;
    h->recog = nullptr;
    h->session = nullptr;
}

// Taking a reference and removing a handle happen under one lock, so a close either sees
// the reference and waits for it or comes first and the call finds nothing.
std::mutex& HandlesLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& HandlesIdle() {
    static std::condition_variable idle;
    return idle;
}

// A call's hold on a handle: a reference that keeps the record alive and the record's
// call lock, both for the length of the call.
class HandleUse {
public:
    explicit HandleUse(jlong handle) {
        // Checked before narrowing, as a larger value could otherwise turn into some other valid
        // handle.
        if (handle <= 0 || handle > INT32_MAX) return;
        {
            std::lock_guard<std::mutex> g(HandlesLock());
            h_ = Handles().Get(static_cast<int32_t>(handle));
            if (h_ == nullptr) return;
            // Counted before waiting for the call lock, so close also waits for calls still
            // queued. The table lock is dropped before that wait, or one long call would hold up
            // the other handles.
            ++h_->users;
        }
        h_->call.lock();
    }
    ~HandleUse() {
        if (h_ == nullptr) return;
        // Unlocking must come before the count drops: once it is zero and the table lock is free,
        // a closing thread may delete the record, mutex included.
        h_->call.unlock();
        std::lock_guard<std::mutex> g(HandlesLock());
        if (--h_->users == 0) HandlesIdle().notify_all();
    }
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;
    PhrasespotHandle* get() const { return h_; }

private:
    PhrasespotHandle* h_ = nullptr;
};

// Forgets the handle and waits until no call holds its record; the record is then the
// caller's to free.
PhrasespotHandle* RemoveWhenIdle(jlong handle) {
    if (handle <= 0 || handle > INT32_MAX) return nullptr;
    std::unique_lock<std::mutex> g(HandlesLock());
    PhrasespotHandle* h = Handles().Remove(static_cast<int32_t>(handle));
    // Removal comes first so that no new call can find the record. Waiting releases the lock,
    // which the finishing calls need to lower the count.
    if (h != nullptr) HandlesIdle().wait(g, [h] { return h->users == 0; });
    return h;
}

}  // namespace

extern "C" {

PS_EXPORT void disp(JNIEnv*, jobject, const char* text) {
    __android_log_print(ANDROID_LOG_INFO, "nDarle", "%s", text != nullptr ? text : "");
}

PS_EXPORT void dispv(JNIEnv*, jobject, const char*, ...) {}

JNIEXPORT jlong JNICALL Java_com_qze_orvadyne_library_Console_phrasespotInit(JNIEnv* env, jobject, jstring dir,
                                                                             jlong language, jlong phrase) {
    if (dir == nullptr) return 0;
    const char* directory = env->GetStringUTFChars(dir, nullptr);
    if (directory == nullptr) return 0;
    const uint64_t lang = static_cast<uint64_t>(language), phr = static_cast<uint64_t>(phrase);
    char netName[128], searchName[128];
    snprintf(netName, sizeof netName, "%s_%s_net.raw", PhraseWord(lang, phr), LanguageWord(lang));
    snprintf(searchName, sizeof searchName, "%s_%s_search.raw", PhraseWord(lang, phr), LanguageWord(lang));
    char netPath[kLine], searchPath[kLine];
    // No separator is added, so the directory must end in one. Language 1 with phrase 1 gives
    // hello_genie_english_net.raw behind it.
    const int a = snprintf(netPath, sizeof netPath, "%s%s", directory, netName);
    const int b = snprintf(searchPath, sizeof searchPath, "%s%s", directory, searchName);
    env->ReleaseStringUTFChars(dir, directory);
    // snprintf returns the length the full text needs, so 512 or more means the path was cut and
    // would name another file.
    if (a < 0 || b < 0 || static_cast<size_t>(a) >= kLine || static_cast<size_t>(b) >= kLine) {
        Log("%s - %s", "phrasespotInit", "model directory path too long");
        return 0;
    }
    zqvSession* session = zqvSessionCreate();
    if (session == nullptr) {
        Log("%s - %s", "zqvSessionCreate", zqvGetLastError(nullptr));
        return 0;
    }
    zqvRecog* recog = nullptr;
    zqvSearch* search = nullptr;
    const char* label = nullptr;
    Log("Loading recognizer: %s", netName);
    recog = zqvRecogCreateFromFile(session, netPath, kMaxBuffered, 65535, 1);
    if (recog == nullptr) {
        label = "zqvRecogCreateFromFile";
    } else {
        Log("Loading pre-built search: %s", searchName);
        search = zqvSearchCreateFromFile(session, recog, searchPath, 1);
        if (search == nullptr) {
            label = "zqvSearchCreateFromFile";
        } else {
            Log("Setting parameters...");
            if (!zqvPhrasespotConfigSet(session, recog, search, 3, 100.0f)) {
                label = "zqvPhrasespotConfigSet: delay";
            } else {
                Log("Initializing recognizer...");
                if (!zqvRecogInit(session, recog, search, 3)) label = "zqvRecogInit";
            }
        }
    }
    if (label != nullptr) {
        char error[ZQV_ERROR_TEXT];
        // Copied out first, because the text is asked of the session and that is destroyed below.
        snprintf(error, sizeof error, "%s", zqvGetLastError(session));
        zqvSearchDestroy(search);
        zqvRecogDestroy(recog);
        Panic(env, label, error);
        zqvSessionDestroy(session);
        return 0;
    }
    // Filled by position, so this must follow the order of the fields in the struct.
    auto* h = new PhrasespotHandle{session, recog, search, {}, 0};
    const int32_t id = Handles().Add(h);
    if (id <= 0) {
        Teardown(h);
        delete h;
        return 0;
    }
    return id;
}

JNIEXPORT jstring JNICALL Java_com_qze_orvadyne_library_Console_phrasespotPipe(JNIEnv* env, jobject, jlong handle,
                                                                               jobject buffer, jlong rate) {
    // Lives until the function returns, so close cannot free the record on any path below.
    HandleUse use(handle);
    PhrasespotHandle* h = use.get();
    if (h == nullptr || h->session == nullptr || h->recog == nullptr || buffer == nullptr) return nullptr;
    auto* samples = static_cast<int16_t*>(env->GetDirectBufferAddress(buffer));
    const jlong capacity = env->GetDirectBufferCapacity(buffer);
    if (samples == nullptr || capacity < 0) return nullptr;
    // The whole capacity is read, whatever the buffer's position and limit say. An odd last byte
    // is dropped: 7 bytes make 3 samples.
    uint32_t count = static_cast<uint32_t>(capacity) / 2;
    zqvSession* s = h->session;
    zqvRecog* r = h->recog;
    int16_t* converted = nullptr;
    const char* label = nullptr;
    const uint32_t own = zqvRecogGetSampleRate(s, r);
    if (static_cast<uint64_t>(rate) != static_cast<uint64_t>(own)) {
        uint32_t convertedCount = 0;
        // The range check comes before the narrowing cast. Without it a rate of 4294983296 would
        // be taken for 16000.
        if (rate <= 0 || rate > UINT32_MAX ||
            !zqvRecogSampleConvert(s, r, static_cast<uint32_t>(rate), samples, count, &converted, &convertedCount)) {
            label = "recogSampleConvert";
        } else {
            Log("Converted samplerate: %d -> %d", static_cast<int>(rate), static_cast<int>(own));
            samples = converted;
            count = convertedCount;
        }
    }
    jstring result = nullptr;
    bool spotted = false;
    // The frame slots hold one call's worth of kMaxBuffered samples: longer buffers go
    // through in pieces, and the rest of a buffer keeps spotting after a report.
    for (uint32_t at = 0; label == nullptr && at < count;) {
        // 150000 samples go through as 65535, 65535 and 18930.
        const uint32_t piece = count - at < kMaxBuffered ? count - at : kMaxBuffered;
        int16_t status = 0;
        if (!zqvRecogPipe(s, r, piece, samples + at, 2, &status)) {
            label = "recogPipe";
            break;
        }
        at += piece;
        // Status 3 is the one that leads to a result. The position has already moved on, so the
        // loop makes progress either way.
        if (status != 3) continue;
        float score = 0;
        const char *text = nullptr, *words = nullptr, *phones = nullptr;
        if (!zqvRecogResult(s, r, &score, &text, &words, &phones, nullptr, nullptr, nullptr, nullptr)) {
            label = "zqvRecogResult";
            break;
        }
        // What was spoken is personal: the text and alignments go to the debug log only.
        ALOG_PERSONAL(kTag, "***RESULT=%s score=%f", text != nullptr ? text : "(null)", static_cast<double>(score));
        ALOG_PERSONAL(kTag, "%s", words != nullptr ? words : "No word alignment");
        ALOG_PERSONAL(kTag, "%s", phones != nullptr ? phones : "No phoneme alignment");
        if (!spotted && text != nullptr) {
            result = env->NewStringUTF(text);
            spotted = true;
        }
        // Comes after the text has been used, and readies the recogniser for the rest of the
        // buffer and the next call.
        zqvRecogReset(s, r);
    }
    zqvFree(converted);
    if (label != nullptr) {
        char error[ZQV_ERROR_TEXT];
        snprintf(error, sizeof error, "%s", zqvGetLastError(s));
        Panic(env, label, error);
        // The error text is already copied, since this destroys the session. The call lock is
        // held, so no other pipe is using these objects.
        Teardown(h);
        // A text spotted earlier in this buffer is given up, so null covers failure and nothing
        // spotted alike.
        if (result != nullptr) env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

JNIEXPORT void JNICALL Java_com_qze_orvadyne_library_Console_phrasespotClose(JNIEnv*, jobject, jlong handle) {
    PhrasespotHandle* h = RemoveWhenIdle(handle);
    if (h == nullptr) return;
    // No lock is needed: RemoveWhenIdle has left this thread the one holder. The pointers may be
    // null after a failed pipe.
    zqvRecogDestroy(h->recog);
    h->recog = nullptr;
    zqvSearchDestroy(h->search);
    h->search = nullptr;
    zqvSessionDestroy(h->session);
    h->session = nullptr;
    delete h;
    Log("Done");
}

// Gives 1 when the method ran without an exception. Exceptions it raises end here and do not reach
// Java.
static int CallVoid(JNIEnv* env, jobject object, const char* method) {
    if (env == nullptr || object == nullptr) return 0;
    jclass cls = env->GetObjectClass(object);
    jmethodID id = env->GetMethodID(cls, method, "()V");
    if (id == nullptr) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        Log("%s() method not found.", method);
        return 0;
    }
    env->CallVoidMethod(object, id);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        Log("Exception occurred in calling %s()", method);
        return 0;
    }
    env->DeleteLocalRef(cls);
    return 1;
}

PS_EXPORT int startRecord(JNIEnv* env, jobject object) { return CallVoid(env, object, "startRecording"); }

PS_EXPORT int stopRecord(JNIEnv* env, jobject object) { return CallVoid(env, object, "stopRecording"); }

// A non-null result belongs to the caller, who frees it with audioNukeBuffer. Null covers a
// missing method, an exception and an unusable buffer alike.
PS_EXPORT AudioBuffer* audioGetNextBuffer(JNIEnv* env, jobject object) {
    if (env == nullptr || object == nullptr) return nullptr;
    jclass cls = env->GetObjectClass(object);
    jmethodID id = env->GetMethodID(cls, "getBuffer", "()Ljava/nio/ByteBuffer;");
    if (id == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        Log("getBuffer() method not found.");
        return nullptr;
    }
    jobject buffer = env->CallObjectMethod(object, id);
    AudioBuffer* result = nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        buffer = nullptr;
    }
    if (buffer != nullptr) {
        const jlong capacity = env->GetDirectBufferCapacity(buffer);
        const void* address = env->GetDirectBufferAddress(buffer);
        // The record counts samples in 16 bits: a longer buffer is refused, never cut short.
        if (capacity > 0 && address != nullptr && capacity % 2 == 0 && capacity / 2 <= 0xFFFF) {
            result = static_cast<AudioBuffer*>(malloc(sizeof(AudioBuffer)));
            const size_t n = static_cast<size_t>(capacity / 2);
            if (result != nullptr) result->samples = static_cast<int16_t*>(malloc(n * sizeof(int16_t)));
            if (result == nullptr || result->samples == nullptr) {
                free(result);
                result = nullptr;
            } else {
                // Copied, so the samples stay valid when Java reuses or drops its buffer.
                memcpy(result->samples, address, n * sizeof(int16_t));
                result->zero1 = 0;
                result->count = static_cast<uint16_t>(n);
                result->zero2 = 0;
            }
        }
        env->DeleteLocalRef(buffer);
    }
    env->DeleteLocalRef(cls);
    return result;
}

PS_EXPORT void audioNukeBuffer(AudioBuffer* buffer) {
    if (buffer == nullptr) return;
    free(buffer->samples);
    free(buffer);
}

}  // extern "C"
