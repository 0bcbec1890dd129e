// The event engine (see kl_engine.h): the gate of KlSetGUIEvent, engine start and
// shutdown, the 32-slot event queue, the image-to-PDF request and its job, cancel, timer
// ticks, progress and the report of a fatal error once control is back on the main
// context. Fed by the JNI natives' event records; feeds the tasks and the host callback.
#include "klcommon/kl_engine.h"

#include "klcommon/kl_file.h"
#include "klcommon/kl_heap.h"
#include "klcommon/kl_string.h"
#include "klcommon/kl_task.h"
#include "klcommon/kl_try.h"

#include <bmvinterface2/bmv_port.h>

#include <csetjmp>
#include <cstring>

KlEngineState g_klState;
int32_t& KlLastError = g_klState.last_error;

namespace {

constexpr int kQueueSlots = 32;
void* g_queue[kQueueSlots];   // oldest first; an empty slot ends the occupied run

uint16_t CodeOf(const void* event) {
    uint16_t code;
    memcpy(&code, event, sizeof code);
    return code;
}

uint16_t LengthOf(const void* event) {
    uint16_t length;
    memcpy(&length, static_cast<const char*>(event) + sizeof(uint16_t), sizeof length);
    return length;
}

void Send(KlEventCallback callback, int32_t source, int32_t type, int32_t value,
          int32_t* arguments) {
    KlCallbackEvent event{source, type, value, arguments};
    KlCallHost(callback, &event);
}

bool OnMainContext() {
    KlScheduler* s = KlGetScheduler();
    return s->started && s->current == s->root;
}

// Copies at most 1,023 characters and a NUL, then turns backslashes into slashes.
void CopyPath(char* destination, const char* source) {
    size_t n = strnlen(source, kKlPathSlot - 1);
    memcpy(destination, source, n);
    destination[n] = '\0';
    KlPathToSlash(destination);
}

void ReportTermination(KlEventCallback callback) {
    KlScheduler* s = KlGetScheduler();
    char folder[kKlPathSlot];
    const char* temp = BGetTempPath();
    CopyPath(folder, temp ? temp : "");
    BDeleteDirectory(folder);
    KlEngineReset();
    KlNotifyTimer(0, 0, callback, 0);
    Send(callback, kKlEventTimer, kKlCbTerminated, 0, nullptr);
    s->termination_pending = 0;
}

// A request that arrives while a job runs ends that job through its own handlers (so it
// gives back its writer and temporary file) and reports it as failed; the new job can
// then start.
void SupersedeRunningJob() {
    KlScheduler* s = KlGetScheduler();
    KlTaskHolder* holder = s->slots[2];
    if (!OnMainContext() || !holder || !holder->task || !holder->task->started) return;
    static_cast<KlJobTask*>(holder->task)->report_failure_on_cancel = 1;
    KlCancelSlot(2, kKlCodeCancel);
    g_klState.job_state = kKlJobEnded;
}

void DispatchEvent(void* event) {
    if (CodeOf(event) == kKlEventJob) KlStartJob(static_cast<KlJobEvent*>(event));
}

// Set while an idle tick tells the host to stop its timer. A host that answers that
// notice with another tick would otherwise be answered by the same notice for ever.
bool g_idle_stop_notice = false;

void TimerTick(const KlSimpleEvent* tick, KlEventCallback callback) {
    KlScheduler* s = KlGetScheduler();
    if (tick->word != 0) return;
    if (s->root->next == s->root) {
        g_idle_stop_notice = true;
        KlNotifyTimer(0, 0, callback, 0);
        g_idle_stop_notice = false;
        return;
    }
    bool progress = s->progress_report != 0;
    if (progress) KlReportProgress(kKlEventTimer, callback, s->progress_kind, kKlCbProgress, -1);
    int32_t elapsed = static_cast<int32_t>(BGetElapsedTime(g_klState.tick_reference));
    KlRunTimeSlice(KlTimeSliceBudget(elapsed, progress));
}

// Runs the action of one accepted event; *queued tells that a job request was queued.
int RunAction(uint16_t code, const void* event, KlEventCallback callback, bool* queued) {
    switch (code) {
        case kKlEventStart:
            return KlEngineInit(static_cast<const KlStartEvent*>(event), callback);
        case kKlEventShutdown:
            KlEngineFinalize();
            KlNotifyTimer(0, 0, callback, 0);
            Send(callback, kKlEventShutdown, kKlCbShutdownDone, 0, nullptr);
            return kKlAccepted;
        case 4: case 33: case 40: case 44:
            return kKlAccepted;
        case kKlEventTimer:
            TimerTick(static_cast<const KlSimpleEvent*>(event), callback);
            return kKlAccepted;
        case kKlEventSuspend:
            g_klState.suspended = 1;
            KlNotifyTimer(0, 0, callback, 0);
            return kKlAccepted;
        case kKlEventResume:
            g_klState.suspended = 0;
            KlNotifyTimer(1, 0, callback, 0);
            g_klState.tick_reference = BGetTickCount();
            return kKlAccepted;
        case kKlEventCancel: {
            KlCancelJob();
            int32_t done[1] = {1};
            Send(callback, kKlEventCancel, kKlCbCancelled, 0, done);
            return kKlAccepted;
        }
        case kKlEventImageToPdf: {
            int r = KlQueueImageToPDF(static_cast<const KlImageToPdfRequest*>(event), callback);
            *queued = r == kKlAccepted;
            return r;
        }
        default:
            return kKlBadEvent;
    }
}

// ---- events that a host makes from inside one of its callbacks ----
// A callback runs while the engine is in the middle of an event, often on behalf of a
// task whose stack is suspended inside the call. Starting, shutting down, asking for a
// job or running a time slice there would destroy or reschedule what the interrupted
// event still uses, so those wait in arrival order until the outermost event has
// finished; once one waits, every later one waits behind it.
int g_entry_depth = 0;
constexpr int kDeferredSlots = 8;
struct Deferred {
    void* record;             // system-heap copy (with its own path block for 1552)
    KlEventCallback callback;
};
Deferred g_deferred[kDeferredSlots];
int g_deferred_count = 0;

bool WaitsWhileNested(uint16_t code) {
    return code == kKlEventStart || code == kKlEventShutdown || code == kKlEventTimer ||
           code == kKlEventImageToPdf;
}

void FreeDeferredRecord(void* record) {
    if (record && CodeOf(record) == kKlEventImageToPdf)
        BFree(static_cast<KlImageToPdfRequest*>(record)->paths);
    BFree(record);
}

void* CopyForLater(const void* event) {
    uint16_t code = CodeOf(event);
    if (code == kKlEventImageToPdf) {
        const auto* request = static_cast<const KlImageToPdfRequest*>(event);
        auto* copy = static_cast<KlImageToPdfRequest*>(BMalloc(sizeof(KlImageToPdfRequest)));
        if (!copy) return nullptr;
        *copy = *request;
        copy->paths = nullptr;
        // The engine never converts more than its maximum, so no more is kept.
        int n = request->source_count < kKlMaxSources ? request->source_count : kKlMaxSources;
        if (n > 0 && request->paths) {
            copy->paths = static_cast<char*>(BMalloc(n * kKlPathSlot));
            if (!copy->paths) {
                BFree(copy);
                return nullptr;
            }
            memcpy(copy->paths, request->paths, static_cast<size_t>(n) * kKlPathSlot);
            copy->source_count = n;
        }
        return copy;
    }
    size_t size = code == kKlEventStart ? sizeof(KlStartEvent) : sizeof(KlSimpleEvent);
    void* copy = BMalloc(static_cast<int>(size));
    if (copy) memcpy(copy, event, size);
    return copy;
}

int Defer(const void* event, KlEventCallback callback) {
    uint16_t code = CodeOf(event);
    if (code == kKlEventTimer)
        for (int i = 0; i < g_deferred_count; ++i)
            if (CodeOf(g_deferred[i].record) == kKlEventTimer) return kKlAccepted;   // one tick is enough
    if (g_deferred_count == kDeferredSlots) return kKlOutOfMemory;
    void* copy = CopyForLater(event);
    if (!copy) return kKlOutOfMemory;
    g_deferred[g_deferred_count++] = Deferred{copy, callback};
    return kKlAccepted;
}

int RunEvent(const void* event, KlEventCallback callback);

void RunDeferred() {
    while (g_deferred_count > 0) {
        Deferred next = g_deferred[0];
        memmove(g_deferred, g_deferred + 1, sizeof(Deferred) * static_cast<size_t>(--g_deferred_count));
        ++g_entry_depth;
        RunEvent(next.record, next.callback);
        --g_entry_depth;
        FreeDeferredRecord(next.record);
    }
}

}  // namespace

int KlSetGUIEvent(const void* event, KlEventCallback callback) {
    if (!event) return kKlBadEvent;
    uint16_t code = CodeOf(event);
    // A tick behind a waiting request still runs: the request may give it work.
    if (code == kKlEventTimer && g_idle_stop_notice && g_deferred_count == 0) return kKlTimerStopping;
    if (g_entry_depth > 0 && (g_deferred_count > 0 || WaitsWhileNested(code))) return Defer(event, callback);
    ++g_entry_depth;
    int result = RunEvent(event, callback);
    --g_entry_depth;
    if (g_entry_depth == 0) RunDeferred();
    return result;
}

namespace {

int RunEvent(const void* event, KlEventCallback callback) {
    uint16_t code = CodeOf(event);
    int allowed = KlCheckEventAllowed(code);
    if (allowed != kKlAccepted) return allowed;

    KlScheduler* s = KlGetScheduler();
    // A fatal error raised on the main context ends this event with the termination
    // report (a nested call from a callback keeps the outer call's target afterwards).
    jmp_buf fatal;
    jmp_buf* volatile outer_fatal = s->main_fatal;
    if (setjmp(fatal) != 0) {
        s->main_fatal = outer_fatal;
        g_idle_stop_notice = false;
        if (s->termination_pending && OnMainContext()) ReportTermination(callback);
        return kKlOutOfMemory;
    }
    s->main_fatal = &fatal;

    bool queued = false;
    int result = RunAction(code, event, callback, &queued);
    if (s->termination_pending && OnMainContext()) {
        ReportTermination(callback);
    } else if (queued) {
        KlNotifyTimer(1, 0, callback, 0);
        g_klState.tick_reference = BGetTickCount();
        while (void* next = KlTakeEvent()) {
            DispatchEvent(next);
            KlEventFree(next);
            if (s->termination_pending && OnMainContext()) ReportTermination(callback);
        }
        result = kKlAccepted;
    }
    s->main_fatal = outer_fatal;
    return result;
}

}  // namespace

int KlCheckEventAllowed(uint16_t code) {
    if (!g_klState.suspended)
        return KlGetScheduler()->started || code == kKlEventStart ? kKlAccepted : kKlNotStarted;
    return code == kKlEventShutdown || code == 4 || code == kKlEventResume ? kKlAccepted
                                                                            : kKlSuspended;
}

int KlEngineInit(const KlStartEvent* start, KlEventCallback callback) {
    KlScheduler* s = KlGetScheduler();
    long long host_bytes = BGetAvailableMemSize();
    if (host_bytes < kKlMinimumHeap || start->screen_width < 10 || start->screen_height < 10 ||
        s->started) {
        KlNotifyInit(0, callback);
        return kKlNotStarted;
    }
    KlHeapPrepare(host_bytes);
    jmp_buf failed;
    if (setjmp(failed) != 0) {
        s->start_buffer = nullptr;
        int why = KlHeapExists() && KlPoolsExist() ? -8 : -9;
        KlEngineFinalize();
        KlNotifyInit(why, callback);
        return kKlNotStarted;
    }
    s->start_buffer = &failed;
    KlHeapCreate();
    KlPoolCreateLarge();
    KlPoolCreateSmall();
    if (!KlSchedulerStart()) KlTerminate();
    s->start_buffer = nullptr;
    s->progress_report = 0;
    s->progress_kind = 0;
    s->termination_pending = 0;

    memset(&g_klState, 0, sizeof g_klState);
    g_klState.screen_width = start->screen_width;
    g_klState.screen_height = start->screen_height;
    g_klState.doc_state = kKlDocIdle;
    g_klState.activity_a = kKlActivityAIdle;
    g_klState.activity_b = kKlActivityBIdle;
    g_klState.job_state = kKlJobIdle;
    KlNotifyInit(1, callback);
    return kKlAccepted;
}

void KlEngineFinalize() {
    KlScheduler* s = KlGetScheduler();
    KlQueueClear();
    KlCancelAll();
    KlJobReset();
    KlSchedulerStop();
    if (KlPoolsExist() || KlHeapExists()) {
        KlPoolDestroyLarge();
        KlPoolDestroySmall();
    }
    if (KlHeapExists()) {
        KlHeapReleaseAll();
        KlHeapDestroy();
    }
    KlStringResetShared();
    memset(&g_klState, 0, sizeof g_klState);
    s->progress_report = 0;
    s->progress_kind = 0;
    char folder[kKlPathSlot];
    const char* temp = BGetTempPath();
    CopyPath(folder, temp ? temp : "");
    BDeleteDirectory(folder);
}

int KlQueueImageToPDF(const KlImageToPdfRequest* request, KlEventCallback callback) {
    if (g_klState.suspended || request->source_count <= 0 || !request->paths) return kKlNoSources;
    KlQueueClear();
    SupersedeRunningJob();
    KlCancelAll();

    int n = request->source_count < kKlMaxSources ? request->source_count : kKlMaxSources;
    char* block = static_cast<char*>(KlHeapAlloc(n * kKlPathSlot));
    if (!block) return kKlOutOfMemory;
    memset(block, 0, static_cast<size_t>(n) * kKlPathSlot);

    KlJobEvent job;
    memset(&job, 0, sizeof job);
    job.code = kKlEventJob;
    job.length = sizeof(KlJobEvent);
    job.source_code = kKlEventImageToPdf;
    job.callback = callback;
    job.page_width = request->page_width;
    job.page_height = request->page_height;
    job.count = static_cast<uint16_t>(n);
    char destination[sizeof request->destination + 1];
    memcpy(destination, request->destination, sizeof request->destination);
    destination[sizeof request->destination] = '\0';
    CopyPath(job.destination, destination);
    for (int i = 0; i < n; ++i) {
        BTrace("%s(%d) (%d/%d)", __FILE__, __LINE__, i, n);
        char slot[kKlPathSlot + 1];
        memcpy(slot, request->paths + static_cast<size_t>(i) * kKlPathSlot, kKlPathSlot);
        slot[kKlPathSlot] = '\0';
        if (!job.unfit_path && !memchr(slot, '\0', kKlPathSlot)) job.unfit_path = i + 1;
        CopyPath(block + static_cast<size_t>(i) * kKlPathSlot, slot);
    }
    job.paths = block;
    if (!KlPostEvent(&job)) {
        KlHeapFree(block);
        return kKlOutOfMemory;
    }
    return kKlAccepted;
}

// The queue never waits for room: only the engine entry drains it, so a full queue fails
// the post.
bool KlPostEvent(const void* event) {
    if (g_queue[kQueueSlots - 1]) return false;
    uint16_t length = LengthOf(event);
    if (length < 2 * sizeof(uint16_t)) return false;
    void* copy = KlPoolAlloc(length);
    if (!copy) return false;
    memcpy(copy, event, length);
    for (void*& slot : g_queue) {
        if (!slot) {
            slot = copy;
            break;
        }
    }
    return true;
}

void* KlTakeEvent() {
    void* first = g_queue[0];
    if (!first) return nullptr;
    memmove(g_queue, g_queue + 1, sizeof(void*) * (kQueueSlots - 1));
    g_queue[kQueueSlots - 1] = nullptr;
    return first;
}

void* KlQueueTail() {
    int last = -1;
    for (int i = 0; i < kQueueSlots - 1 && g_queue[i]; ++i) last = i;
    return last < 0 ? nullptr : g_queue[last];
}

void KlQueueClear() {
    while (void* event = KlTakeEvent()) KlEventFree(event);
}

void KlEventFree(void* event) {
    if (!event) return;
    if (CodeOf(event) == kKlEventJob) {
        KlJobEvent* job = static_cast<KlJobEvent*>(event);
        KlHeapFree(job->paths);
        job->paths = nullptr;
    }
    KlPoolFree(event);
}

int KlStartJob(KlJobEvent* event) {
    int32_t job = g_klState.job_state;
    int32_t a = g_klState.activity_a, b = g_klState.activity_b;
    if (job == kKlJobStarted || job == kKlJobConverting || a == 8193 || a == 8194 ||
        b == 12289 || b == 12290)
        return 0;
    KlCancelSlot(2, kKlCodeCancel);
    return KlStartJobTask(event) ? 1 : 0;
}

void KlCancelJob() {
    if (OnMainContext()) KlCancelSlot(2, kKlCodeCancel);
    g_klState.job_state = kKlJobEnded;
}

void KlCancelAll() {
    if (!OnMainContext()) return;
    for (int slot = 0; slot < kKlTaskSlots; ++slot) KlCancelSlot(slot, kKlCodeShutdown);
}

void KlNotifyInit(int result, KlEventCallback callback) {
    int32_t words[1] = {result};
    Send(callback, 0, kKlCbInitDone, 0, words);
}

void KlEngineReset() {
    KlScheduler* s = KlGetScheduler();
    KlCancelAll();
    KlJobReset();
    // Frees made while the objects of the failed document are forgotten are ignored;
    // everything goes back to the system at once below.
    KlHeapSetEnabled(false);
    KlHeapSetEnabled(true);
    // The job that failed never ends its state itself: without this, no job could start.
    g_klState.job_state = kKlJobEnded;
    s->progress_report = 0;
    s->progress_kind = 0;
    g_klState.last_percent = -1;
    g_klState.progress_total = 0;
    g_klState.progress_current = 0;
    // The heap goes back whole: globals that point into it are forgotten, not freed.
    KlStringResetShared();
    KlHeapReleaseAll();
}

void KlReportProgress(int32_t source, KlEventCallback callback, int kind, int type, int reset) {
    if (reset != -1) {
        g_klState.progress_total = reset;
        g_klState.progress_current = reset;
    }
    int percent = 0, extra = 0;
    if (!KlProgressPercent(&percent, &extra)) return;
    int32_t words[3] = {kind, 0, percent};
    Send(callback, source, type, 0, words);
}

int KlProgressPercent(int* percent, int* extra) {
    KlScheduler* s = KlGetScheduler();
    int p = *percent;
    int64_t total = g_klState.progress_total, current = g_klState.progress_current;
    auto ratio = [&]() {
        int64_t q = current * 100 / total;
        return static_cast<int>(q < 0 ? 0 : q > 100 ? 100 : q);
    };
    if (s->progress_kind == 1) {
        int32_t job = g_klState.job_state;
        if ((job == kKlJobStarted || job == kKlJobConverting) && total != 0) p = ratio();
    } else if (s->progress_kind == 0) {
        int32_t doc = g_klState.doc_state;
        if ((doc == 4097 || doc == 4098) && total != 0) p = ratio();
        else if (doc == kKlDocTerminated) p = 100;
    }
    *percent = p;
    if (extra) *extra = 0;
    if (p == g_klState.last_percent) return 0;
    g_klState.last_percent = p;
    return 1;
}

void KlSetProgressMode(int kind) {
    KlScheduler* s = KlGetScheduler();
    s->progress_report = kind != 0 ? 1 : 0;
    s->progress_kind = static_cast<int16_t>(kind);
    g_klState.progress_total = 0;
    g_klState.progress_current = 0;
    g_klState.last_percent = -1;
}

void KlProgressStep() {
    if (g_klState.progress_total < INT32_MAX) ++g_klState.progress_total;
    if (g_klState.progress_current < g_klState.progress_total) ++g_klState.progress_current;
}

int32_t KlGetScreenWidth() { return g_klState.screen_width; }
int32_t KlGetScreenHeight() { return g_klState.screen_height; }
