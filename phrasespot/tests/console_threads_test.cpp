// The Console natives as the app's threads reach them, through a JNI environment of our
// own (a JVM does not run under ThreadSanitizer): the pause path closes a handle while the
// recorder thread pipes, and two threads pipe one handle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "com_qze_orvadyne_library_Console.h"
#include "spot_audio.h"

namespace {

namespace sa = spotaudio;

// What a direct ByteBuffer gives the natives.
struct Buffer {
    void* data;
    jlong capacity;
};

// Strings the natives make; each call's result lives until the thread's next call.
thread_local std::string made;
thread_local bool madeAny = false;

void* BufferAddress(JNIEnv*, jobject b) { return reinterpret_cast<Buffer*>(b)->data; }
jlong BufferCapacity(JNIEnv*, jobject b) { return reinterpret_cast<Buffer*>(b)->capacity; }
jstring NewString(JNIEnv*, const char* text) {
    made = text;
    madeAny = true;
    return reinterpret_cast<jstring>(&made);
}
const char* StringChars(JNIEnv*, jstring s, jboolean*) { return reinterpret_cast<const char*>(s); }
void ReleaseChars(JNIEnv*, jstring, const char*) {}
void DeleteRef(JNIEnv*, jobject) {}

JNIEnv* Env() {
    static JNINativeInterface_ table = [] {
        JNINativeInterface_ t;
        memset(&t, 0, sizeof t);
        t.GetDirectBufferAddress = BufferAddress;
        t.GetDirectBufferCapacity = BufferCapacity;
        t.NewStringUTF = NewString;
        t.GetStringUTFChars = StringChars;
        t.ReleaseStringUTFChars = ReleaseChars;
        t.DeleteLocalRef = DeleteRef;
        return t;
    }();
    thread_local JNIEnv env{&table};
    return &env;
}

jlong Init() {
    const std::string dir = sa::ModelDir();
    return Java_com_qze_orvadyne_library_Console_phrasespotInit(Env(), nullptr, reinterpret_cast<jstring>(
                                                                    const_cast<char*>(dir.c_str())), 1, 0);
}

// Pipes the audio in 20 ms buffers; the number of phrases reported. Counts each buffer.
int PipeAll(jlong h, const std::vector<int16_t>& audio, std::atomic<int>* buffers) {
    int found = 0;
    std::vector<int16_t> piece(320);
    for (size_t at = 0; at + 320 <= audio.size(); at += 320) {
        std::copy(audio.begin() + at, audio.begin() + at + 320, piece.begin());
        Buffer b{piece.data(), 640};
        madeAny = false;
        Java_com_qze_orvadyne_library_Console_phrasespotPipe(Env(), nullptr, h, reinterpret_cast<jobject>(&b), 16000);
        if (madeAny) ++found;
        if (buffers != nullptr) ++*buffers;
    }
    return found;
}

TEST(ConsoleThreads, CloseWhileTheRecorderPipes) {
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    ASSERT_FALSE(audio.empty());
    for (int round = 0; round < 10; ++round) {
        const jlong h = Init();
        ASSERT_GT(h, 0);
        std::atomic<int> buffers{0};
        std::atomic<bool> stop{false};
        std::thread recorder([&] {
            while (!stop) PipeAll(h, audio, &buffers);
        });
        while (buffers < 1 + round * 5) std::this_thread::yield();
        Java_com_qze_orvadyne_library_Console_phrasespotClose(Env(), nullptr, h);
        EXPECT_EQ(PipeAll(h, audio, nullptr), 0) << "a closed handle spots nothing";
        stop = true;
        recorder.join();
    }
}

TEST(ConsoleThreads, TwoThreadsPipeOneHandle) {
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    ASSERT_FALSE(audio.empty());
    const jlong h = Init();
    ASSERT_GT(h, 0);
    std::thread a([&] { PipeAll(h, audio, nullptr); });
    std::thread b([&] { PipeAll(h, audio, nullptr); });
    a.join();
    b.join();
    EXPECT_EQ(PipeAll(h, audio, nullptr), 1) << "the handle still spots after two threads shared it";
    Java_com_qze_orvadyne_library_Console_phrasespotClose(Env(), nullptr, h);
}

}  // namespace
