// libbtqzeext_jni: the Bluetooth system service's test-mode natives. JNI_OnLoad registers
// them on the service class; each logs its name and makes one call into the platform's
// Bluetooth library, whose result goes back to Java unchanged.
#include <android/log.h>
#include <bluedroid/bluetooth.h>
#include <jni.h>
#include <nativehelper/JNIHelp.h>
#include <platform/device_path.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#define BT_EXPORT __attribute__((visibility("default")))

namespace android {

BT_EXPORT pid_t gettid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

namespace {

constexpr const char* kTag = "BtQzeExt_JNI";
constexpr const char* kClass = "com/qze/systemservice/service/BtQzeExtService";
constexpr const char* kMinClock = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq";

#define BTUI_LOG() __android_log_print(ANDROID_LOG_DEBUG, kTag, "[BTUI] %s", __func__)

// Writes the clock itself: the number reaches the file and nothing else runs.
jint changeCPUMinclockNative(JNIEnv*, jobject, jint minclock) {
    BTUI_LOG();
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "[BTUI] %s, minclock : %d", __func__, int(minclock));
    if (std::FILE* f = std::fopen(platform::MapDevicePath(kMinClock).c_str(), "w")) {
        std::fprintf(f, "%d", int(minclock));
        if (std::fclose(f) != 0) __android_log_print(ANDROID_LOG_ERROR, kTag, "[BTUI] %s: write failed", __func__);
    } else {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "[BTUI] %s: cannot open %s", __func__, kMinClock);
    }
    return 0;
}

jint loadBluetoothAddressNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_load_bdaddress(); }
jint enterBluetoothDUTModeNative(JNIEnv*, jobject, jint mode) { BTUI_LOG(); return bluetooth_enter_dut_mode(mode); }
jint exitBluetoothDUTModeNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_exit_dut_mode(); }
jint isBluetoothDUTModeNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_is_dut_mode(); }
jint enterBluetoothDUTModeBleNative(JNIEnv*, jobject, jint mode) { BTUI_LOG(); return bluetooth_enter_dut_mode_ble(mode); }
jint exitBluetoothDUTModeBleNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_enter_dut_mode_ble(40); }
jint isBluetoothBleDUTModeNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_is_ble_dut_mode(); }
jint SSPDebugModeEnableNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_enter_ssp_debug_mode(); }
jint SSPDebugModeDisableNative(JNIEnv*, jobject) { BTUI_LOG(); return bluetooth_exit_ssp_debug_mode(); }
jint startLeTransmitterTestNative(JNIEnv*, jobject, jint channel, jint length, jint payload) {
    BTUI_LOG();
    return bt_le_transmitter_test(channel, length, payload);
}
jint startLeReceiverTestNative(JNIEnv*, jobject, jint channel) { BTUI_LOG(); return bt_le_receiver_test(channel); }
jint endLeTxTestNative(JNIEnv*, jobject) { BTUI_LOG(); return bt_le_tx_test_end(); }
jint endLeRxTestNative(JNIEnv*, jobject) { BTUI_LOG(); return bt_le_rx_test_end(); }
jint HCIDumpEnableNative(JNIEnv*, jobject) { BTUI_LOG(); return 0; }
jint HCIDumpDisableNative(JNIEnv*, jobject) { BTUI_LOG(); return 0; }

#define NATIVE(name, signature) {const_cast<char*>(#name), const_cast<char*>(signature), reinterpret_cast<void*>(name)}
const JNINativeMethod kMethods[] = {
    NATIVE(changeCPUMinclockNative, "(I)I"),
    NATIVE(loadBluetoothAddressNative, "()I"),
    NATIVE(enterBluetoothDUTModeNative, "(I)I"),
    NATIVE(exitBluetoothDUTModeNative, "()I"),
    NATIVE(isBluetoothDUTModeNative, "()I"),
    NATIVE(enterBluetoothDUTModeBleNative, "(I)I"),
    NATIVE(exitBluetoothDUTModeBleNative, "()I"),
    NATIVE(isBluetoothBleDUTModeNative, "()I"),
    NATIVE(SSPDebugModeEnableNative, "()I"),
    NATIVE(SSPDebugModeDisableNative, "()I"),
    NATIVE(startLeTransmitterTestNative, "(III)I"),
    NATIVE(startLeReceiverTestNative, "(I)I"),
    NATIVE(endLeTxTestNative, "()I"),
    NATIVE(endLeRxTestNative, "()I"),
    NATIVE(HCIDumpEnableNative, "()I"),
    NATIVE(HCIDumpDisableNative, "()I"),
};
#undef NATIVE

}  // namespace

int register_android_net_btQzeExtNative(JNIEnv* env) {
    return jniRegisterNativeMethods(env, kClass, kMethods, int(sizeof kMethods / sizeof kMethods[0]));
}

}  // namespace android

extern "C" BT_EXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    __android_log_print(ANDROID_LOG_ERROR, "BtQzeExt_JNI", "[BTUI] %s : ### QZBT_TARGET_BCM : TRUE ###", "JNI_OnLoad");
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        __android_log_print(ANDROID_LOG_ERROR, "BtQzeExt_JNI", "[BTUI] GetEnv failed!");
        return -1;
    }
    if (android::register_android_net_btQzeExtNative(env) < 0) return -1;
    return JNI_VERSION_1_6;
}
