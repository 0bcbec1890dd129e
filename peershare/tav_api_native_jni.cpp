#include "tav_api_native_jni.h"

#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "android/log.h"
#include "orbanteka_tavrin_TavrinManager.h"
#include "tav_client.h"

#define JNI_TAG "TAV_JNI"
#define JLOG(...) __android_log_print(ANDROID_LOG_DEBUG, JNI_TAG, __VA_ARGS__)

namespace {

struct SignalCbInfo {
    JavaVM* vm;
    jclass cls;
    jobject obj;
    jmethodID method;
    bool tearing_down;
};

// The callback record is read by engine threads while Java threads set and unset it.
std::mutex g_cb_lock;
SignalCbInfo g_signalcb_info{};

// A request's answers are made on the thread that runs the request, so each thread keeps
// its own: two Java threads never get each other's answers.
struct PendingResponse {
    std::vector<uint8_t> bytes;
    bool set = false;
};
thread_local PendingResponse g_jni_res_info;

bool IsNotification(int t) {
    switch (t) {
        case 110: case 113: case 116: case 117: case 118: case 119: case 134: case 137: case 138: case 140:
        case 150: case 151: case 152: case 153: case 156: case 169: case 171: case 241: case 244: case 246:
            return true;
        default:
            return false;
    }
}

bool IsAnswer(int t) {
    switch (t) {
        case 102: case 104: case 106: case 108: case 112: case 115: case 121: case 123: case 125: case 127:
        case 129: case 136: case 143: case 145: case 147: case 155: case 159: case 164: case 166: case 168:
        case 242:
            return true;
        default:
            return false;
    }
}

void KeepVm(JNIEnv* env) {
    std::lock_guard<std::mutex> hold(g_cb_lock);
    if (g_signalcb_info.vm == nullptr) env->GetJavaVM(&g_signalcb_info.vm);
}

}  // namespace

bool tav_api_jni_have_vm() {
    std::lock_guard<std::mutex> hold(g_cb_lock);
    return g_signalcb_info.vm != nullptr;
}

void tav_api_jni_free_response() {
    g_jni_res_info.bytes.clear();
    g_jni_res_info.bytes.shrink_to_fit();
    g_jni_res_info.set = false;
}

int tav_api_jni_set_response(const uint8_t* message, int length) {
    JLOG("\t TYPE: %d(0x%X), numbytes: %d\n", message[0], message[0], length);
    try {
        g_jni_res_info.bytes.assign(message, message + length);
    } catch (const std::bad_alloc&) {
        JLOG("[TavrinManager] fail malloc() - response packet ");
        tav_api_jni_free_response();
        return 0;
    }
    g_jni_res_info.set = true;
    return 1;
}

bool tav_api_jni_take_response(std::vector<uint8_t>* out) {
    if (!g_jni_res_info.set) return false;
    *out = std::move(g_jni_res_info.bytes);
    tav_api_jni_free_response();
    return true;
}

void tav_api_jni_send_signal(const uint8_t* message, int length, uint8_t* answer, int* answer_len) {
    if (answer_len) *answer_len = 0;
    if (message == nullptr || length <= 0) return;
    JavaVM* vm;
    jobject obj;
    jmethodID method;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        if (g_signalcb_info.vm == nullptr || g_signalcb_info.obj == nullptr || g_signalcb_info.tearing_down) return;
        vm = g_signalcb_info.vm;
        obj = g_signalcb_info.obj;
        method = g_signalcb_info.method;
    }
    JNIEnv* env = nullptr;
    bool attached = false;
    jint r = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return;
        attached = true;
    } else if (r != JNI_OK) {
        return;
    }
    // A local reference keeps the object alive should the callback be unset meanwhile.
    jobject target = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        if (g_signalcb_info.obj == obj) target = env->NewLocalRef(obj);
    }
    if (target != nullptr) {
        jbyteArray array = env->NewByteArray(length);
        if (array == nullptr) {
            JLOG("\t Send signal ERROR - Fail NewByteArray\n");
            if (env->ExceptionCheck()) env->ExceptionClear();
        } else {
            env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(message));
            jobject back = env->CallObjectMethod(target, method, array);
            env->DeleteLocalRef(array);
            if (env->ExceptionCheck()) {
                env->ExceptionDescribe();
                env->ExceptionClear();
            } else if (back != nullptr) {
                jbyteArray bytes = static_cast<jbyteArray>(back);
                jsize n = env->GetArrayLength(bytes);
                if (answer != nullptr && answer_len != nullptr) {
                    if (n > TAV_JNI_ANSWER_MAX) n = TAV_JNI_ANSWER_MAX;
                    env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(answer));
                    *answer_len = n;
                }
                env->DeleteLocalRef(back);
            }
        }
        env->DeleteLocalRef(target);
    }
    if (attached) vm->DetachCurrentThread();
}

namespace {
std::mutex g_sink_lock;
std::function<void(const uint8_t*, int)> g_app_sink;
}  // namespace

void tav_api_jni_set_app_sink(std::function<void(const uint8_t*, int)> sink) {
    std::lock_guard<std::mutex> hold(g_sink_lock);
    g_app_sink = std::move(sink);
}

void tav_api_jni_send_to_app(const uint8_t* message, int length) {
    if (message == nullptr || length <= 0) return;
    std::function<void(const uint8_t*, int)> sink;
    {
        std::lock_guard<std::mutex> hold(g_sink_lock);
        sink = g_app_sink;
    }
    // Called without the lock: the app may call back into the engine from it.
    if (sink) {
        sink(message, length);
        return;
    }
    int type = message[0];
    if (IsNotification(type)) {
        uint8_t answer[TAV_JNI_ANSWER_MAX];
        int answer_len = 0;
        tav_api_jni_send_signal(message, length, answer, &answer_len);
        if (answer_len > 0) {
            // The callback's own request must not replace the answer of the request this
            // thread is running.
            PendingResponse outer = std::move(g_jni_res_info);
            g_jni_res_info = PendingResponse{};
            int res = tav_client_process_ae_signaling(answer, answer_len);
            g_jni_res_info = std::move(outer);
            if (res != 0) JLOG("\t Fail process - TYPE: %d(0x%X), res:%d\n", answer[0], answer[0], res);
        }
    } else if (IsAnswer(type)) {
        tav_api_jni_set_response(message, length);
    } else {
        JLOG("\t Invalid type - TYPE: %d(0x%X)\n", type, type);
    }
}

void tav_api_jni_send_engine_stat_to_app(uint8_t status) {
    uint8_t msg[2] = {176, status};
    tav_api_jni_send_signal(msg, 2, nullptr, nullptr);
}

int tav_api_jni_listener() {
    tav_api_jni_send_engine_stat_to_app(1);
    return 0;
}

void tav_api_jni_destroy() {
    tav_api_jni_free_response();
    SignalCbInfo old;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        if (g_signalcb_info.vm == nullptr || g_signalcb_info.tearing_down) return;
        g_signalcb_info.tearing_down = true;
        old = g_signalcb_info;
    }
    JNIEnv* env = nullptr;
    bool attached = false;
    jint r = old.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_EDETACHED && old.vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        attached = true;
    if (env != nullptr) {
        if (old.obj) env->DeleteGlobalRef(old.obj);
        if (old.cls) env->DeleteGlobalRef(old.cls);
    }
    if (attached) old.vm->DetachCurrentThread();
    std::lock_guard<std::mutex> hold(g_cb_lock);
    g_signalcb_info = SignalCbInfo{};
}

void tav_api_jni_attach_current_thread() {
    JavaVM* vm;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        vm = g_signalcb_info.vm;
    }
    if (vm == nullptr) return;
    JNIEnv* env;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_EDETACHED)
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
}

void tav_api_jni_detach_current_thread() {
    JavaVM* vm;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        vm = g_signalcb_info.vm;
    }
    if (vm == nullptr) return;
    JNIEnv* env;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) vm->DetachCurrentThread();
}

/* ---- natives ---- */

namespace {

jbyteArray Common(JNIEnv* env, jbyteArray message) {
    tav_api_jni_free_response();
    if (message == nullptr) return nullptr;
    jsize n = env->GetArrayLength(message);
    jbyte* bytes = env->GetByteArrayElements(message, nullptr);
    if (bytes == nullptr) return nullptr;
    // Copied so that no JNI critical state is held while the engine runs (it may call
    // back into Java).
    std::vector<uint8_t> copy(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + n);
    env->ReleaseByteArrayElements(message, bytes, JNI_ABORT);
    tav_client_process_ae_signaling(copy.data(), int(copy.size()));
    if (tav_client_take_stop_requested_here()) tav_client_wait_stopped(10000);
    std::vector<uint8_t> answer;
    if (!tav_api_jni_take_response(&answer)) {
        JLOG("\t Not found response");
        return nullptr;
    }
    JLOG("\t Send response");
    jbyteArray out = env->NewByteArray(jsize(answer.size()));
    if (out == nullptr) return nullptr;
    env->SetByteArrayRegion(out, 0, jsize(answer.size()), reinterpret_cast<const jbyte*>(answer.data()));
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_orbanteka_tavrin_TavrinManager_Start(JNIEnv* env, jobject, jint count, jstring args) {
    jint got = 0;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        if (g_signalcb_info.vm == nullptr) got = env->GetJavaVM(&g_signalcb_info.vm);
    }
    if (args == nullptr || count <= 0 || count > 64) return got;
    const char* text = env->GetStringUTFChars(args, nullptr);
    if (text == nullptr) return got;
    std::string copy(text);
    env->ReleaseStringUTFChars(args, text);
    std::vector<std::vector<char>> storage(size_t(count), std::vector<char>(TAV_ARGV_SLOT));
    std::vector<char*> slots;
    for (auto& s : storage) slots.push_back(s.data());
    if (tav_util_string_to_argv(copy.c_str(), " ", count, slots.data()) < 0) return got;
    return tav_client_main(count, slots.data()) == 0 ? 1 : got;
}

JNIEXPORT jint JNICALL Java_orbanteka_tavrin_TavrinManager_Stop(JNIEnv*, jobject) { return 1; }

JNIEXPORT jint JNICALL Java_orbanteka_tavrin_TavrinManager_SetSignalCb(JNIEnv* env, jobject, jobject callback,
                                                                         jstring method) {
    KeepVm(env);
    bool have;
    {
        std::lock_guard<std::mutex> hold(g_cb_lock);
        have = g_signalcb_info.obj != nullptr;
    }
    if (have) {
        tav_api_jni_destroy();
        KeepVm(env);
    }
    if (callback == nullptr || method == nullptr) return 0;
    const char* name = env->GetStringUTFChars(method, nullptr);
    if (name == nullptr) return 0;
    jclass cls = env->GetObjectClass(callback);
    jmethodID id = env->GetMethodID(cls, name, "([B)[B");
    env->ReleaseStringUTFChars(method, name);
    if (id == nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_cb_lock);
    g_signalcb_info.cls = static_cast<jclass>(env->NewGlobalRef(cls));
    g_signalcb_info.obj = env->NewGlobalRef(callback);
    g_signalcb_info.method = id;
    env->DeleteLocalRef(cls);
    return 1;
}

JNIEXPORT jint JNICALL Java_orbanteka_tavrin_TavrinManager_UnsetSignalCb(JNIEnv*, jobject) {
    tav_api_jni_destroy();
    return 1;
}

#define TAV_REQUEST_NATIVE(name)                                                                        \
    JNIEXPORT jbyteArray JNICALL Java_orbanteka_tavrin_TavrinManager_##name(JNIEnv* env, jobject,      \
                                                                             jbyteArray message) {     \
        return Common(env, message);                                                                    \
    }

TAV_REQUEST_NATIVE(AppReg)
TAV_REQUEST_NATIVE(AppUnreg)
TAV_REQUEST_NATIVE(AppSetting)
TAV_REQUEST_NATIVE(AppStatus)
TAV_REQUEST_NATIVE(AutoAppHeartBeatNoack)
TAV_REQUEST_NATIVE(ManualNeighbor)
TAV_REQUEST_NATIVE(ManualProgress)
TAV_REQUEST_NATIVE(AddMeta)
TAV_REQUEST_NATIVE(DelMeta)
TAV_REQUEST_NATIVE(ResumeMeta)
TAV_REQUEST_NATIVE(PauseMeta)
TAV_REQUEST_NATIVE(CancelMeta)
TAV_REQUEST_NATIVE(SendToTCPMsg)
TAV_REQUEST_NATIVE(TCPMsgErrorAck)
TAV_REQUEST_NATIVE(LocalProgressCompletedAck)
TAV_REQUEST_NATIVE(RemoteProgressCompletedAck)
TAV_REQUEST_NATIVE(ActiveApp)
TAV_REQUEST_NATIVE(InactiveApp)
TAV_REQUEST_NATIVE(GetEngineVersion)
TAV_REQUEST_NATIVE(ScanAPList)
TAV_REQUEST_NATIVE(SelectAPInfoAck)
TAV_REQUEST_NATIVE(ConnectedAP)
TAV_REQUEST_NATIVE(StreamingProgressNoti)
TAV_REQUEST_NATIVE(ConnectDevice)
TAV_REQUEST_NATIVE(DisConnectDevice)
TAV_REQUEST_NATIVE(DeviceScanList)
TAV_REQUEST_NATIVE(RecvFromTCPMsgAck)
TAV_REQUEST_NATIVE(SetStorage)
TAV_REQUEST_NATIVE(GetStorage)
TAV_REQUEST_NATIVE(SetChannel)
TAV_REQUEST_NATIVE(GetChannel)
TAV_REQUEST_NATIVE(DebugOut)

}  // extern "C"
