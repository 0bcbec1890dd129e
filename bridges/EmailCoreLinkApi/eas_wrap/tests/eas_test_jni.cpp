// What the JVM test needs beside the bridge: the engine stand-in's record of calls and
// its scripted results, the bridge's log lines, and a look at record memory.
#include <ExchangeActiveSync.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#define NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_eastest_Engine_##name

namespace {
int g_saved_stderr = -1;
FILE* g_capture = nullptr;
}  // namespace

NATIVE(jstring, calls)(JNIEnv* env, jclass) { return env->NewStringUTF(EasStandin_Calls()); }
NATIVE(void, clear)(JNIEnv*, jclass) { EasStandin_Clear(); }
NATIVE(jlong, resolveRecipients)(JNIEnv*, jclass, jint results) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(EasStandin_ResolveRecipients(results)));
}
NATIVE(jlong, validateCertResponse)(JNIEnv*, jclass, jint count) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(EasStandin_ValidateCertResponse(count)));
}
NATIVE(jint, certFrees)(JNIEnv*, jclass) { return EasStandin_ValidateCertFrees(); }
NATIVE(jint, textFrees)(JNIEnv*, jclass) { return EasStandin_TextFrees(); }

// The bridge logs to standard error: the lines between start and stop.
NATIVE(void, startLog)(JNIEnv*, jclass) {
    fflush(stderr);
    g_capture = tmpfile();
    g_saved_stderr = dup(2);
    dup2(fileno(g_capture), 2);
}
NATIVE(jstring, stopLog)(JNIEnv* env, jclass) {
    fflush(stderr);
    dup2(g_saved_stderr, 2);
    close(g_saved_stderr);
    std::string text;
    rewind(g_capture);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, g_capture)) > 0) text.append(buffer, n);
    fclose(g_capture);
    return env->NewStringUTF(text.c_str());
}

// The first n bytes of a record are all zero.
NATIVE(jboolean, zeroFilled)(JNIEnv*, jclass, jlong handle, jint n) {
    const auto* p = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(handle));
    for (jint i = 0; i < n; ++i)
        if (p[i] != 0) return JNI_FALSE;
    return JNI_TRUE;
}
NATIVE(jint, recordSize)(JNIEnv* env, jclass, jstring name) {
    const char* n = env->GetStringUTFChars(name, nullptr);
    int size = strcmp(n, "stEASRequestData_t") == 0 ? static_cast<int>(sizeof(stEASRequestData_t))
               : strcmp(n, "stEASSettingData_t") == 0 ? static_cast<int>(sizeof(stEASSettingData_t))
               : strcmp(n, "stEASPolicyData_t") == 0  ? static_cast<int>(sizeof(stEASPolicyData_t))
                                                      : -1;
    env->ReleaseStringUTFChars(name, n);
    return size;
}
// The address held in a request record's folder-type text, and whether memory there has
// been freed (1 yes, 0 no, -1 cannot tell in this build).
NATIVE(jlong, folderTypeAddress)(JNIEnv*, jclass, jlong handle) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(
        reinterpret_cast<stEASRequestData_t*>(static_cast<intptr_t>(handle))->pcFolderType));
}
NATIVE(jint, freed)(JNIEnv*, jclass, jlong address) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(reinterpret_cast<void*>(static_cast<intptr_t>(address))) ? 1 : 0;
#else
    (void)address;
    return -1;
#endif
}
NATIVE(jlong, irmLength)(JNIEnv*, jclass, jlong handle) {
    return reinterpret_cast<stEASRequestData_t*>(static_cast<intptr_t>(handle))->ulIrmTemplateIDLen;
}
NATIVE(jint, irmSetting)(JNIEnv*, jclass, jlong handle) {
    return reinterpret_cast<stEASRequestData_t*>(static_cast<intptr_t>(handle))->bRightManagementTemplateSettings;
}
NATIVE(jint, listWord)(JNIEnv*, jclass, jlong handle) {
    return reinterpret_cast<EASRequestData*>(static_cast<intptr_t>(handle))->unused0;
}
NATIVE(void, setListWord)(JNIEnv*, jclass, jlong handle, jint v) {
    reinterpret_cast<EASRequestData*>(static_cast<intptr_t>(handle))->unused0 = v;
}
NATIVE(jlong, cmdAddress)(JNIEnv*, jclass, jlong handle) {
    return static_cast<jlong>(
        reinterpret_cast<intptr_t>(reinterpret_cast<stEASRequestData_t*>(static_cast<intptr_t>(handle))->pvCmd));
}
