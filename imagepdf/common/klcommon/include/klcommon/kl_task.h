// Cooperative tasks of the engine: each long job runs on a stack of its own on the
// host's thread and gives the processor back at yield points; the host's timer ticks
// run the ready tasks in time slices. Fed by the event engine (job start, cancel,
// shutdown, ticks); feeds the job body and, through pending codes, its exception frames.
// Stacks are switched with ucontext, and AddressSanitizer is told about every switch.
#pragma once

#include "klcommon/kl_engine.h"
#include "klcommon/kl_try.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <ucontext.h>

// A saved execution context and the stack it runs on.
struct KlContext {
    ucontext_t uc;          // registers, stack pointer, resume address
    void* stack_bottom;     // lowest address of the stack (null: the host's stack)
    size_t stack_size;
    void* fake_stack;       // AddressSanitizer's bookkeeping while switched away
};

struct KlScheduler;

struct KlTask {
    KlTask();
    virtual ~KlTask();                          // leaves its list, returns the stack
    virtual void Run(KlScheduler* scheduler) = 0;
    static void operator delete(void* p);       // records live in the small pool

    KlContext context;          // saved while not running
    char* stack_base;           // usable stack start, aligned to 16
    void* stack_block;          // large-pool block of the stack, null for the root
    uint32_t stack_size;        // usable bytes (0 for the root)
    KlScheduler* owner;         // the scheduler
    uint8_t pending;            // an exception waits for the next resume
    int32_t pending_code;       // its code
    uint8_t started;            // 1 from start until the task has finished
    KlScheduler* owner_arg;     // passed to Run
    KlTryFrame* innermost;      // the innermost bib_try frame, null when none
    jmp_buf terminate;          // KlTerminate's target on the main context
    uint8_t slot;               // task slot: 2 job, 0 main context
    uint8_t may_yield;          // yield points switch only while set
    KlTask* creator;            // the task that started this one
    KlTask* next;               // links of the circular list the task is in
    KlTask* prev;
    KlTask** list;              // head pointer of that list, null when in none
    void* event;                // the engine event the task works on (owned)
};

// The main context: runs on the host's stack, never yields.
struct KlRootTask final : KlTask {
    void Run(KlScheduler*) override {}
};

// The image-to-PDF job: runs KlJobImageToPDF on its own copy of the job event.
struct KlJobTask final : KlTask {
    ~KlJobTask() override;
    void Run(KlScheduler* scheduler) override;
    uint8_t report_failure_on_cancel = 0;   // a newer request superseded this job
};

// Holds a task for one of the three task slots.
struct KlTaskHolder {
    KlScheduler* scheduler;
    KlTask* task;
    KlScheduler* scheduler_again;
};

constexpr int kKlTaskSlots = 3;
constexpr uint32_t kKlJobStackSize = 131072;

struct KlScheduler {
    KlTask* root;                        // the main context
    KlTask* current;                     // the running task; head of the ready ring
    KlTask* finished;                    // head of the finished list
    uint8_t started;                     // the root exists
    uint8_t stop;                        // ends the running time slice
    uint8_t progress_report;             // a job's progress is reported on ticks
    int16_t progress_kind;               // 1: image-to-PDF job
    uint8_t termination_pending;         // KlTerminate happened; report on the main context
    uint8_t timer_running;               // the host's periodic timer is on
    jmp_buf* main_fatal;                 // a fatal error on the main context lands here
    jmp_buf* start_buffer;               // ... and here while the engine starts
    uint32_t yield_count;                // yield points reached by tasks
    KlTask* cancelling;                  // the task KlTaskCancel is unwinding, or null
    KlTaskHolder* slots[kKlTaskSlots];   // 2: the job task
};

KlScheduler* KlGetScheduler();
KlTask* KlCurrentTask();

// Saves the running context into save and resumes resume; returns when something later
// resumes save.
void KlSwitchContext(KlContext* save, KlContext* resume);
// Switches to target, or to the next ready task when target is null; nothing when the
// current task is alone. On return a pending exception of this task is raised.
void KlScheduleNext(KlScheduler* scheduler, KlTask* target);
// The yield point of long loops: counts, and switches when the running task may yield.
void KlTaskYield();
// Takes the task out of its list and makes it the new head of another circular list.
void KlTaskMoveTo(KlTask* task, KlTask** head);
// Raises code in the task, runs it until it has finished, and returns 1.
int KlTaskCancel(KlScheduler* scheduler, KlTask* task, int32_t code);
// Cancels the task with code 0 if it still runs, destroys it and clears the holder.
void KlTaskHolderRelease(KlTaskHolder* holder);
// Cancels and releases the task in a slot: 1 when a running task was cancelled.
int KlCancelSlot(int slot, int32_t code);
// Runs the ready tasks from the main context until budget ms have passed, only the root
// is left, or a task set the stop flag.
void KlRunTimeSlice(uint32_t budget_ms);
// The slice length for a timer tick, d ms after the tick reference, kept in 8 bits.
uint32_t KlTimeSliceBudget(int32_t elapsed_ms, bool progress_on);
// Calls the host's callback on the main context. From a task it switches to the main
// context for the call and back (a JVM refuses calls into Java made on a task's stack);
// a cancel that arrives during the call is raised on return. Every report to the host
// goes through here.
void KlCallHost(KlEventCallback callback, KlCallbackEvent* event);
// Asks the host to start or stop its periodic timer calls.
void KlNotifyTimer(int start, int32_t value, KlEventCallback callback, int32_t extra);

// Scheduler start and stop (engine start and shutdown): the root task and the ring.
bool KlSchedulerStart();
void KlSchedulerStop();
// A job task for the event, started in slot 2; it runs only in later time slices. Takes
// over the event's path block. False (nothing kept) when the pools are exhausted.
bool KlStartJobTask(KlJobEvent* event);
