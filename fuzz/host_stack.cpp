// Runs every fuzz input on a thread whose stack is as small as the one the parser's real
// host gives it (FUZZ_HOST_STACK_BYTES), so unbounded recursion overflows here as it would
// on the device instead of passing on the 8 MB main-thread stack. libFuzzer and the corpus
// replay call this LLVMFuzzerTestOneInput; the target's own entry is renamed to
// FuzzTargetOneInput when it is compiled (see cmake/Fuzzing.cmake).
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef FUZZ_HOST_STACK_BYTES
#error "FUZZ_HOST_STACK_BYTES must give the host's stack size"
#endif

extern "C" int FuzzTargetOneInput(const uint8_t* data, size_t size);

namespace {

// One worker lives for the whole run: a thread per input would cost more than many of the
// parsers take for an input. The caller blocks until its input is done, so the target
// still sees one input at a time, always on the same thread.
struct Handoff {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool pending = false;  // an input waits for the worker, or runs
    int result = 0;
};

Handoff g_handoff;

void* Worker(void*) {
    // libFuzzer's timeout alarm only reports from the thread that started the run.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    pthread_mutex_lock(&g_handoff.lock);
    for (;;) {
        while (!g_handoff.pending) pthread_cond_wait(&g_handoff.changed, &g_handoff.lock);
        const uint8_t* data = g_handoff.data;
        size_t size = g_handoff.size;
        pthread_mutex_unlock(&g_handoff.lock);
        int result = FuzzTargetOneInput(data, size);
        pthread_mutex_lock(&g_handoff.lock);
        g_handoff.result = result;
        g_handoff.pending = false;
        pthread_cond_broadcast(&g_handoff.changed);
    }
    return nullptr;
}

void StartWorker() {
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, FUZZ_HOST_STACK_BYTES) != 0 ||
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0 ||
        pthread_create(&thread, &attr, Worker, nullptr) != 0) {
        std::fprintf(stderr, "fuzz: cannot start a thread with a %zu-byte stack\n",
                     static_cast<size_t>(FUZZ_HOST_STACK_BYTES));
        std::abort();
    }
    pthread_attr_destroy(&attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, StartWorker);
    pthread_mutex_lock(&g_handoff.lock);
    g_handoff.data = data;
    g_handoff.size = size;
    g_handoff.pending = true;
    pthread_cond_broadcast(&g_handoff.changed);
    while (g_handoff.pending) pthread_cond_wait(&g_handoff.changed, &g_handoff.lock);
    int result = g_handoff.result;
    pthread_mutex_unlock(&g_handoff.lock);
    return result;
}
