// Natives of probe.EngineProbe: start the engine, post a request, tick and shut down,
// with a callback that calls Java for every callback event, and a job body that reports
// from its task as the image-to-PDF job does.
#include "klcommon/kl_engine.h"
#include "klcommon/kl_task.h"

#include <bmvinterface2/bmv_port.h>
#include <jni.h>

#include <cstring>

#include "probe_EngineProbe.h"

namespace {

// Connects a Java probe class to the engine: start, convert, tick and shutdown each post an event
// with ToJava as the callback, which passes the event's source, type and value on to Java. Start
// has to come first, because it fills the class and method references that ToJava uses. The job
// body below reports through the callback carried by its own event and yields after each unit.
JavaVM* g_vm;
jclass g_class;
jmethodID g_on_event;
int g_callback_failures;

void ToJava(KlCallbackEvent* event) {
    JNIEnv* env = nullptr;
    // GetEnv does not attach a thread, so an event on a thread unknown to the VM is dropped
    // without being counted as a failure.
    if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
    env->CallStaticVoidMethod(g_class, g_on_event, event->source, event->type, event->value);
    // A pending Java exception has to be cleared before further ordinary JNI calls, or the next
    // event could not be delivered properly.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ++g_callback_failures;
    }
}

int Event(uint16_t code) {
    KlSimpleEvent event{code, 0};
    return KlSetGUIEvent(&event, ToJava);
}

}  // namespace

// Reports progress after every unit and the result at the end, from the job task.
void KlJobReset() {}

// A count of 3 gives three progress reports with a yield after each, then one save-done event,
// sent once the state is already ended.
int KlJobImageToPDF(KlTask*, KlScheduler*, KlJobEvent* event) {
    KlSetProgressMode(1);
    g_klState.job_state = kKlJobStarted;
    g_klState.progress_total = event->count;
    for (int i = 0; i < event->count; ++i) {
        ++g_klState.progress_current;
        KlReportProgress(event->source_code, event->callback, 1, kKlCbProgress, -1);
        KlTaskYield();
    }
    KlSetProgressMode(0);
    g_klState.job_state = kKlJobEnded;
    KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
    KlCallHost(event->callback, &done);
    return 0;
}

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    g_vm = vm;
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT jint JNICALL Java_probe_EngineProbe_start(JNIEnv* env, jclass cls) {
    // The cls argument is a local reference that dies when this native returns, while callbacks
    // need the class later.
    g_class = static_cast<jclass>(env->NewGlobalRef(cls));
    g_on_event = env->GetStaticMethodID(cls, "onEvent", "(III)V");
    impNativeSetHeapSize(8);
    KlStartEvent start{};
    start.code = kKlEventStart;
    start.screen_width = 720;
    start.screen_height = 1280;
    return KlSetGUIEvent(&start, ToJava);
}

extern "C" JNIEXPORT jint JNICALL Java_probe_EngineProbe_convert(JNIEnv*, jclass, jint steps) {
    static char paths[16 * kKlPathSlot];
    KlImageToPdfRequest request{};
    request.code = kKlEventImageToPdf;
    strcpy(request.destination, "/sdcard/out.pdf");
    // The buffer has 16 slots, so 20 steps become 16 sources.
    request.source_count = steps < 16 ? steps : 16;
    for (int i = 0; i < request.source_count; ++i) strcpy(paths + i * kKlPathSlot, "/sdcard/a.jpg");
    request.paths = paths;
    return KlSetGUIEvent(&request, ToJava);
}

extern "C" JNIEXPORT jint JNICALL Java_probe_EngineProbe_tick(JNIEnv*, jclass) {
    return Event(kKlEventTimer);
}

extern "C" JNIEXPORT jint JNICALL Java_probe_EngineProbe_shutdown(JNIEnv* env, jclass) {
    // The class reference is deleted only after this call, since shutdown may still call ToJava.
    int r = Event(kKlEventShutdown);
    env->DeleteGlobalRef(g_class);
    return r;
}

extern "C" JNIEXPORT jint JNICALL Java_probe_EngineProbe_callbackFailures(JNIEnv*, jclass) {
    return g_callback_failures;
}
