// The event engine: KlSetGUIEvent, its gate and result codes, engine start and shutdown,
// the event queue, the image-to-PDF request and job event, callback events to the host
// and progress reports. Fed by the JNI natives (event records) and by the job task
// (progress); feeds the host through the callback of each event.
#pragma once

#include <cstdint>

// ---- results of KlSetGUIEvent ----
enum KlEventResult : int {
    kKlAccepted = 1,
    kKlNotStarted = -256,     // any event but 0 before start, or start failed
    kKlNoSources = -257,      // image-to-PDF request without paths or path block
    kKlSuspended = -258,      // only events 1, 4 and 48 pass while suspended
    kKlBadEvent = -259,       // no record, or unknown code
    kKlOutOfMemory = -261,    // queuing the request failed
    kKlTimerStopping = -262,  // a tick asked for while an idle tick tells the host to stop
};

// ---- event codes ----
enum KlEventCode : uint16_t {
    kKlEventStart = 0,
    kKlEventShutdown = 1,
    kKlEventTimer = 46,
    kKlEventSuspend = 47,
    kKlEventResume = 48,
    kKlEventCancel = 49,
    kKlEventJob = 1542,
    kKlEventImageToPdf = 1552,
};

// ---- callback event types ----
enum KlCallbackType : int32_t {
    kKlCbInitDone = 0,          // argument 0: 1, 0 refused, -8 or -9 failed inside start
    kKlCbShutdownDone = 1,
    kKlCbProgressStart = 2,     // argument 0: progress kind
    kKlCbProgress = 3,          // argument 0: kind, argument 2: percent
    kKlCbLoaded = 4,
    kKlCbLoadFailed = 5,
    kKlCbTimerStart = 9,        // arguments: two words
    kKlCbTimerStop = 10,
    kKlCbCancelled = 18,        // source 49, argument 0 = 1
    kKlCbTerminated = 19,       // source 46
    kKlCbSaveDone = 261,        // source 1552, value: the job's result
};

// What the engine tells the host; valid only during the callback.
struct KlCallbackEvent {
    int32_t source;       // event code answered (0 from a timer or init request)
    int32_t type;         // KlCallbackType
    int32_t value;        // the job's result for type 261
    int32_t* arguments;   // further words, or null
};
using KlEventCallback = void (*)(KlCallbackEvent* event);

// ---- event records built by the natives ----
constexpr int kKlPathSlot = 1024;        // bytes per source path slot
constexpr int kKlMaxSources = 550;       // a request converts at most this many paths

struct KlStartEvent {          // event 0
    uint16_t code;
    int32_t option_a;
    int32_t screen_width;
    int32_t screen_height;
    int32_t option_b;
    int32_t option_c;
    int16_t option_d;
    int32_t option_e;
    int32_t zero;
    int32_t option_f;
};

struct KlSimpleEvent {         // events 1, 46, 47, 48, 49
    uint16_t code;
    int32_t word;              // 0; a nonzero word makes event 46 do nothing
};

struct KlImageToPdfRequest {   // event 1552
    uint16_t code;
    char destination[1026];    // NUL-terminated; at most 1,023 characters are used
    int32_t source_count;      // number of source paths
    char* paths;               // source_count slots of kKlPathSlot bytes; a slot without
                               // a NUL holds a path too long for it
    int32_t page_width;        // 0: automatic
    int32_t page_height;       // 0: automatic
};

// The engine's copy of a request, owned by the job task once it runs.
struct KlJobEvent {            // event 1542
    uint16_t code;             // kKlEventJob
    uint16_t length;           // sizeof(KlJobEvent)
    uint16_t source_code;      // kKlEventImageToPdf
    KlEventCallback callback;  // where the job's reports go
    char destination[kKlPathSlot];   // backslashes turned into slashes
    uint16_t count;            // 1..550
    char* paths;               // engine-heap block, count slots; null once taken over
    int32_t page_width;        // 0 / -1: automatic
    int32_t page_height;
    int32_t unfit_path;        // 1 + index of the first source path longer than its slot
};

// Last-error code of a job whose source path did not fit its 1,023-byte slot: the job
// converts nothing rather than a cut name that means another file.
constexpr int32_t kKlErrorPathTooLong = -36;

// ---- engine state ----
enum KlStates : int32_t {
    kKlDocIdle = 4096, kKlDocTerminated = 4100,
    kKlActivityAIdle = 8192, kKlActivityBIdle = 12288,
    kKlJobIdle = 16384, kKlJobStarted = 16385, kKlJobConverting = 16386, kKlJobEnded = 16388,
};

struct KlEngineState {
    int32_t last_error;          // KlLastError; -1 fatal, 1 job running, codes of the readers
    int32_t doc_state;           // 4096 idle, 4097/4098 working, 4100 terminated
    int32_t activity_a;          // 8192 idle (8193, 8194 working)
    int32_t activity_b;          // 12288 idle (12289, 12290 working)
    int32_t job_state;           // KlStates kKlJob...
    int32_t progress_total;      // work units of the running job
    int32_t progress_current;    // units done, never above the total
    int32_t last_percent;        // last reported percent, -1 after a bracket or reset
    uint8_t suspended;           // event 47 sets, 48 clears
    uint32_t tick_reference;     // tick of the last resume or job post
    int32_t screen_width;        // from engine start
    int32_t screen_height;
    int32_t doc_mode;            // low four bits 1: the current document is held in memory
    const uint8_t* doc_memory;   // that memory copy and its size
    uint32_t doc_memory_size;
};

extern KlEngineState g_klState;
extern int32_t& KlLastError;     // the engine's last-error code (first word of the state)

// The single entry of the engine. Every callback of the call goes to `callback`.
int KlSetGUIEvent(const void* event, KlEventCallback callback);

// Parts of the entry, reachable for the job and for tests.
int KlCheckEventAllowed(uint16_t code);
int KlEngineInit(const KlStartEvent* start, KlEventCallback callback);
void KlEngineFinalize();
int KlQueueImageToPDF(const KlImageToPdfRequest* request, KlEventCallback callback);
bool KlPostEvent(const void* event);
void* KlTakeEvent();
void* KlQueueTail();
void KlQueueClear();
void KlEventFree(void* event);
int KlStartJob(KlJobEvent* event);
void KlCancelJob();
void KlCancelAll();
void KlNotifyInit(int result, KlEventCallback callback);
void KlEngineReset();

// Progress. KlReportProgress sends {source, type, 0, [kind, 0, percent]} to callback when
// the percent changed; reset != -1 first sets total and current to reset.
void KlReportProgress(int32_t source, KlEventCallback callback, int kind, int type, int reset);
int KlProgressPercent(int* percent, int* extra);
// Switches progress reporting on (kind != 0) or off; total and current become 0 and the
// last reported percent -1.
void KlSetProgressMode(int kind);
// One more unit of the running job's work: total and current both grow by one.
void KlProgressStep();

int32_t KlGetScreenWidth();
int32_t KlGetScreenHeight();

// The job body (the image-to-PDF job): run on the job task with its own event. Reports
// through event->callback; returns 0.
struct KlTask;
struct KlScheduler;
int KlJobImageToPDF(KlTask* task, KlScheduler* owner, KlJobEvent* event);
// Also defined by the job code; called at engine reset and shutdown once the tasks are
// cancelled and before the heap goes back: closes and forgets the job's process-wide
// objects (a job ended there skipped its own clean-up).
void KlJobReset();
