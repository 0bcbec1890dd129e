// The library's load and unload entries: keeps the VM, loads ICU's converters and
// registers the natives on com/tolvenari/office/evengine/EvNative. Fed by the JVM's
// System.loadLibrary; feeds implementNative.
#include <bmvinterface2/bmv_port.h>
#include <jni.h>

#include "implement_native.h"
#include "native_callback.h"

namespace {

#define NATIVE(name, signature) {const_cast<char*>(#name), const_cast<char*>(signature), \
                                 reinterpret_cast<void*>(imagepdf_jni::name)}

const JNINativeMethod kNatives[] = {
    NATIVE(IBeginNative, "(Lcom/tolvenari/office/evengine/EvCodeConversion;"
                         "Lcom/tolvenari/office/evengine/EvImageUtil;)V"),
    NATIVE(ISetHeapSize, "(I)V"),
    NATIVE(IInitialize, "(IIIIIIII)V"),
    NATIVE(IFinalize, "()V"),
    NATIVE(IThreadSuspend, "(I)V"),
    NATIVE(ICancel, "()V"),
    NATIVE(ITimer, "()V"),
    NATIVE(IGetImgToPDF, "([Ljava/lang/String;Ljava/lang/String;II)V"),
    NATIVE(setTempFolder, "(Ljava/lang/String;I)V"),
};

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return -1;
    imagepdf_jni::SetJavaVM(vm);
    loadUCNVlib();
    jclass cls = env->FindClass("com/tolvenari/office/evengine/EvNative");
    if (cls == nullptr) {
        BTrace("EvNative class not found\n");
        env->ExceptionClear();
        return JNI_VERSION_1_6;
    }
    if (env->RegisterNatives(cls, kNatives, sizeof kNatives / sizeof kNatives[0]) != JNI_OK) {
        BTrace("RegisterNatives failed\n");
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNI_OnUnload(JavaVM*, void*) { unloadUCNVlib(); }
