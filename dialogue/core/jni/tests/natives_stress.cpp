// Two threads call the natives of libspeechdialog_es at once, as an application's worker
// runs turns while its UI thread reads the getters, with no JVM: a small JNIEnv of our
// own carries the byte arrays and strings, so ThreadSanitizer sees every access the
// natives make. With "recreate", the app's create is instead called again and again on
// the live engine, and the heap and open files must stay as they were. Arguments: the
// resource root, then optionally "recreate". Exits 1 on a failed check.
#include <com_qze_nlp_engine_NativeInterface.h>

#include <dirent.h>
#include <jni.h>
#include <malloc.h>
#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Objects of the fake environment: byte arrays, strings, int arrays and classes. Each
// thread frees its own objects; the environment keeps nothing between calls.
struct Object {
    enum Kind { kBytes, kString, kInts, kClass } kind;
    std::vector<jbyte> bytes;
    std::vector<jint> ints;
};

Object* O(jobject o) { return reinterpret_cast<Object*>(o); }
jobject New(Object::Kind kind) { return reinterpret_cast<jobject>(new Object{kind, {}, {}}); }

Object g_class{Object::kClass, {}, {}};

jclass JNICALL FindClass(JNIEnv*, const char*) { return reinterpret_cast<jclass>(&g_class); }
jobject JNICALL NewGlobalRef(JNIEnv*, jobject o) { return o; }
void JNICALL DeleteLocalRef(JNIEnv*, jobject o) {
    // Every class is the one static object: only data objects are freed.
    if (o && O(o)->kind != Object::kClass) delete O(o);
}
jboolean JNICALL ExceptionCheck(JNIEnv*) { return JNI_FALSE; }
void JNICALL ExceptionClear(JNIEnv*) {}
jmethodID JNICALL GetMethodID(JNIEnv*, jclass, const char* name, const char*) {
    return reinterpret_cast<jmethodID>(const_cast<char*>(name));
}
jboolean JNICALL CallStaticBooleanMethodV(JNIEnv*, jclass, jmethodID, va_list) { return JNI_TRUE; }
jstring JNICALL NewStringUTF(JNIEnv*, const char* s) {
    jobject o = New(Object::kString);
    O(o)->bytes.assign(s, s + std::strlen(s));
    return static_cast<jstring>(o);
}
// String(byte[], charset): the bytes as they are.
jobject JNICALL NewObjectV(JNIEnv*, jclass, jmethodID, va_list args) {
    jobject bytes = va_arg(args, jobject);
    jobject o = New(Object::kString);
    O(o)->bytes = O(bytes)->bytes;
    return o;
}
jsize JNICALL GetArrayLength(JNIEnv*, jarray a) {
    Object* o = O(a);
    return static_cast<jsize>(o->kind == Object::kInts ? o->ints.size() : o->bytes.size());
}
jbyteArray JNICALL NewByteArray(JNIEnv*, jsize n) {
    jobject o = New(Object::kBytes);
    O(o)->bytes.resize(static_cast<size_t>(n));
    return static_cast<jbyteArray>(o);
}
void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray a, jsize start, jsize n, jbyte* out) {
    if (n > 0) std::memcpy(out, O(a)->bytes.data() + start, static_cast<size_t>(n));
}
void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray a, jsize start, jsize n, const jbyte* in) {
    if (n > 0) std::memcpy(O(a)->bytes.data() + start, in, static_cast<size_t>(n));
}
jintArray JNICALL NewIntArray(JNIEnv*, jsize n) {
    jobject o = New(Object::kInts);
    O(o)->ints.resize(static_cast<size_t>(n));
    return static_cast<jintArray>(o);
}
void JNICALL SetIntArrayRegion(JNIEnv*, jintArray a, jsize start, jsize n, const jint* in) {
    if (n > 0) std::memcpy(O(a)->ints.data() + start, in, sizeof(jint) * static_cast<size_t>(n));
}

JNINativeInterface_ MakeTable() {
    JNINativeInterface_ t{};
    t.FindClass = FindClass;
    t.NewGlobalRef = NewGlobalRef;
    t.DeleteLocalRef = DeleteLocalRef;
    t.ExceptionCheck = ExceptionCheck;
    t.ExceptionClear = ExceptionClear;
    t.GetMethodID = GetMethodID;
    t.GetStaticMethodID = GetMethodID;
    t.CallStaticBooleanMethodV = CallStaticBooleanMethodV;
    t.NewStringUTF = NewStringUTF;
    t.NewObjectV = NewObjectV;
    t.GetArrayLength = GetArrayLength;
    t.NewByteArray = NewByteArray;
    t.GetByteArrayRegion = GetByteArrayRegion;
    t.SetByteArrayRegion = SetByteArrayRegion;
    t.NewIntArray = NewIntArray;
    t.SetIntArrayRegion = SetIntArrayRegion;
    return t;
}

const JNINativeInterface_ g_table = MakeTable();

// One thread's environment and its argument arrays.
struct Env {
    JNIEnv env{&g_table};
    jbyteArray Bytes(const std::string& s) {
        jbyteArray a = env.NewByteArray(static_cast<jsize>(s.size()));
        env.SetByteArrayRegion(a, 0, static_cast<jsize>(s.size()), reinterpret_cast<const jbyte*>(s.data()));
        return a;
    }
    void Free(jobject o) { env.DeleteLocalRef(o); }
};

std::atomic<int> g_failures{0};

void Expect(bool ok, const char* what) {
    if (!ok) {
        ++g_failures;
        std::fprintf(stderr, "FAILED: %s\n", what);
    }
}

#define N(name) Java_com_qze_nlp_engine_NativeInterface_##name

// A whole turn in the application's order; the result of nativeCopyOutput.
int Turn(Env& e, const std::string& utterance) {
    jbyteArray text = e.Bytes(utterance);
    N(nativeInputSpeech)(&e.env, nullptr, 0, text);
    e.Free(text);
    int code = N(nativeSetSpeechList)(&e.env, nullptr, 0, 0);
    if (code != 0) return code;
    N(nativeProcessCaching)(&e.env, nullptr);
    N(nativeProcessNLU)(&e.env, nullptr);
    N(nativeProcessDiscourse)(&e.env, nullptr);
    N(nativeProcessTM)(&e.env, nullptr);
    N(nativeProcessSearch)(&e.env, nullptr);
    jbyteArray name = e.Bytes("Juan Pérez");
    N(nativeInputSearchResult)(&e.env, nullptr, 0, name);
    e.Free(name);
    N(nativeSetSearchResultList)(&e.env, nullptr, 1, 2);
    N(nativeProcessSA)(&e.env, nullptr);
    N(nativeProcessIM)(&e.env, nullptr);
    N(nativeProcessNLG)(&e.env, nullptr);
    code = N(nativeCopyOutput)(&e.env, nullptr);
    N(nativeBackupSentence)(&e.env, nullptr);
    N(nativeSetMode)(&e.env, nullptr, 0);
    return code;
}

void ReadGetters(Env& e) {
    for (jobject s : {static_cast<jobject>(N(nativeGetUserUtterence)(&e.env, nullptr)),
                      static_cast<jobject>(N(nativeGetUserPostag)(&e.env, nullptr)),
                      static_cast<jobject>(N(nativeGetPrevSentenceInfo)(&e.env, nullptr)),
                      static_cast<jobject>(N(nativeGetQuestionList)(&e.env, nullptr))}) {
        Expect(s != nullptr, "a getter's object");
        e.Free(s);
    }
    const int n = N(nativeGetNENum)(&e.env, nullptr);
    for (int i = 0; i < n; ++i) {
        e.Free(N(nativeGetNeName)(&e.env, nullptr, i));
        e.Free(N(nativeGetNeTxt)(&e.env, nullptr, i));
    }
    N(nativeGetMainAction)(&e.env, nullptr);
    N(nativeGetSystemAction)(&e.env, nullptr);
    N(nativeGetSelectNum)(&e.env, nullptr);
}

// Bytes the program holds on its heap now. Under a sanitizer, its allocator's count of live
// blocks, since freed blocks wait in its quarantine and would look like a leak to mallinfo.
size_t LiveHeapBytes() {
#if defined(__SANITIZER_ALLOCATOR_INTERFACE_H)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

int OpenFiles() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

int Create(Env& e, const char* path) {
    jbyteArray root = e.Bytes(path);
    const int code = N(nativeCreate)(&e.env, nullptr, root);
    e.Free(root);
    return code;
}

// The app creates its engine on every activity start, so a create on a live engine must
// give back what the last one took: after a few rounds to settle, a hundred more leave the
// heap within a small margin and the open files exactly as they were.
int Recreate(const char* path) {
    Env e;
    size_t heap = 0;
    int files = 0;
    for (int i = 0; i < 110; ++i) {
        Expect(Create(e, path) == 0, "a create on the live engine");
        Expect(Turn(e, "llama a juan pérez") == 0, "a turn after the create");
        ReadGetters(e);
        if (i == 9) {
            heap = LiveHeapBytes();
            files = OpenFiles();
        }
    }
    const size_t grown = LiveHeapBytes() > heap ? LiveHeapBytes() - heap : 0;
    std::fprintf(stderr, "100 creates: heap grew by %zu bytes, open files %d -> %d\n", grown,
                 files, OpenFiles());
    Expect(grown < 256 * 1024, "the heap stays flat over 100 creates");
    Expect(OpenFiles() == files, "the open files stay the same over 100 creates");
    Expect(N(nativeTerminate)(&e.env, nullptr) == 0, "terminate");
    return g_failures > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "recreate") == 0) return Recreate(argv[1]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT [recreate]\n", argv[0]);
        return 2;
    }
    Env main_env;
    Expect(Create(main_env, argv[1]) == 0, "create");
    jbyteArray contacts = main_env.Bytes("juan pérez\nana gómez\n");
    Expect(N(nativeUserDataStringLoad)(&main_env.env, nullptr, contacts, 0) == 0, "contacts");
    main_env.Free(contacts);
    N(nativeSetDialConfirm)(&main_env.env, nullptr, 0);

    const char* const utterances[] = {"llama a juan pérez", "borra la alarma", "hola", "manda un mensaje a ana gómez"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &utterances] {
            Env e;
            for (int i = 0; i < 40; ++i) {
                const int code = Turn(e, utterances[(i + t) % 4]);
                Expect(code == 0 || code <= -100, "a turn's code");
                ReadGetters(e);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    Expect(Turn(main_env, "llama a juan pérez") == 0, "a turn after the threads");
    Expect(N(nativeGetMainAction)(&main_env.env, nullptr) == 1011, "the call is understood");
    Expect(N(nativeTerminate)(&main_env.env, nullptr) == 0, "terminate");
    if (g_failures > 0) {
        std::fprintf(stderr, "%d failure(s)\n", g_failures.load());
        return 1;
    }
    std::puts("ok");
    return 0;
}
