// Cooperative tasks and time slices (see kl_task.h). Task records and stacks come from
// the engine's pools; the job task runs the image-to-PDF job body. A switch is
// swapcontext between two KlContexts; under AddressSanitizer each switch is announced
// with the fiber hooks, so stack bounds, longjmps inside a task and stacks that end
// without returning are all understood by the sanitizer.
#include "klcommon/kl_task.h"

#include "klcommon/kl_file.h"
#include "klcommon/kl_heap.h"

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define KL_FIBER_HOOKS 1
#else
#define KL_FIBER_HOOKS 0
#endif

namespace {

KlScheduler g_scheduler;
KlContext* g_switch_from = nullptr;   // the context that made the last switch; null: it ended

// A host call that a task asked the main context to make.
struct HostCall {
    KlEventCallback callback;   // null when none waits
    KlCallbackEvent* event;
    KlTask* requester;          // resumed once the call is made, if it still runs
};
HostCall g_host_call;

void BeginSwitch(KlContext* from, KlContext* to) {
#if KL_FIBER_HOOKS
    __sanitizer_start_switch_fiber(from ? &from->fake_stack : nullptr, to->stack_bottom,
                                   to->stack_size);
#else
    (void)to;
#endif
    g_switch_from = from;
}

// Runs first on the resumed side: records the bounds of the stack just left (the host's
// stack is learnt this way on the first switch away from it).
void EndSwitch(KlContext* self) {
#if KL_FIBER_HOOKS
    KlContext* from = g_switch_from;
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(self->fake_stack, &bottom, &size);
    if (from) {
        from->stack_bottom = const_cast<void*>(bottom);
        from->stack_size = size;
    }
#else
    (void)self;
#endif
}

void ListRemove(KlTask* t) {
    if (!t->list) return;
    KlTask** head = t->list;
    if (t->next == t) {
        *head = nullptr;
    } else {
        t->prev->next = t->next;
        t->next->prev = t->prev;
        if (*head == t) *head = t->next;
    }
    t->next = t->prev = nullptr;
    t->list = nullptr;
}

// Inserts t in front of the head (the head stays the head).
void ListInsertBefore(KlTask* t, KlTask** head) {
    if (!*head) {
        t->next = t->prev = t;
        *head = t;
    } else {
        KlTask* h = *head;
        t->next = h;
        t->prev = h->prev;
        h->prev->next = t;
        h->prev = t;
    }
    t->list = head;
}

bool InReadyRing(KlScheduler* s, const KlTask* task) {
    KlTask* t = s->root;
    do {
        if (t == task) return true;
        t = t->next;
    } while (t && t != s->root);
    return false;
}

// The first routine on every task stack; never returns.
void KlTaskEntry() {
    KlScheduler* s = &g_scheduler;
    KlTask* self = s->current;
    EndSwitch(&self->context);
    KlTryFrame frame;
    bib_try(frame) {
        if (self->creator) {
            if (self->creator == s->root) s->stop = 1;
            KlScheduleNext(s, self->creator);
        }
        self->Run(self->owner_arg);
    }
    bib_catch(frame) {
        // A failed or cancelled body ends the task like one that returned.
    }
    KlTryEnd(&frame);
    KlTaskMoveTo(self, &s->finished);   // the ring's head moves on to the next task
    self->started = 0;
    KlTask* next = s->current;
    BeginSwitch(nullptr, &next->context);
    setcontext(&next->context.uc);
}

}  // namespace

KlScheduler* KlGetScheduler() { return &g_scheduler; }
KlTask* KlCurrentTask() { return g_scheduler.current; }

KlTask::KlTask() {
    memset(&context, 0, sizeof context);
    stack_base = nullptr;
    stack_block = nullptr;
    stack_size = 0;
    owner = owner_arg = &g_scheduler;
    pending = 0;
    pending_code = 0;
    started = 0;
    innermost = nullptr;
    memset(&terminate, 0, sizeof terminate);
    slot = 0;
    may_yield = 0;
    creator = nullptr;
    next = prev = nullptr;
    list = nullptr;
    event = nullptr;
}

KlTask::~KlTask() {
    ListRemove(this);
    if (stack_block) {
#if KL_FIBER_HOOKS
        // A stack left by a switch keeps the poisoning of its frames; clear it for reuse.
        ASAN_UNPOISON_MEMORY_REGION(stack_block, kKlJobStackSize);
#endif
        KlPoolFree(stack_block);
    }
}

void KlTask::operator delete(void* p) { KlPoolFree(p); }

KlJobTask::~KlJobTask() {
    if (event) KlEventFree(event);
    event = nullptr;
}

void KlJobTask::Run(KlScheduler* s) {
    KlTryFrame frame;
    bib_try(frame) {
        if (may_yield) {
            // The slice in which the job first runs ends here.
            s->stop = 1;
            KlScheduleNext(s, s->root);
        }
        KlJobImageToPDF(this, s, static_cast<KlJobEvent*>(event));
        KlEventFree(event);
        event = nullptr;
    }
    bib_catch(frame) {
        KlJobEvent* job = static_cast<KlJobEvent*>(event);
        if (job && report_failure_on_cancel && job->callback) {
            KlCallbackEvent done{job->source_code, kKlCbSaveDone, 0, nullptr};
            KlCallHost(job->callback, &done);
        }
        if (event) KlEventFree(event);
        event = nullptr;
        KlRethrow(s);
    }
    KlTryEnd(&frame);
}

void KlSwitchContext(KlContext* save, KlContext* resume) {
    BeginSwitch(save, resume);
    swapcontext(&save->uc, &resume->uc);
    EndSwitch(save);
    // The main context makes the host calls that tasks hand to it, then returns to them.
    KlScheduler* s = &g_scheduler;
    while (g_host_call.callback && s->root && save == &s->root->context) {
        HostCall call = g_host_call;
        g_host_call = HostCall{};
        call.callback(call.event);
        // The host may have cancelled the requester meanwhile (and freed it): return to
        // it only while it is still in the ready ring (a task being cancelled stays there
        // until its unwinding has finished).
        if (!InReadyRing(s, call.requester)) break;
        s->current = call.requester;
        BeginSwitch(save, &call.requester->context);
        swapcontext(&save->uc, &call.requester->context.uc);
        EndSwitch(save);
    }
}

void KlCallHost(KlEventCallback callback, KlCallbackEvent* event) {
    if (!callback) return;
    KlScheduler* s = &g_scheduler;
    KlTask* self = s->current;
    if (!s->started || !self || self == s->root) {
        callback(event);
        return;
    }
    g_host_call = HostCall{callback, event, self};
    s->current = s->root;
    KlSwitchContext(&self->context, &s->root->context);
    if (self->pending) {
        self->pending = 0;
        KlThrowCode(s, self->pending_code);
    }
}

void KlScheduleNext(KlScheduler* s, KlTask* target) {
    KlTask* self = s->current;
    if (!self || self->next == self || !self->next) return;
    KlTask* next = target ? target : self->next;
    if (next == self) return;
    s->current = next;
    KlSwitchContext(&self->context, &next->context);
    if (self->pending) {
        self->pending = 0;
        KlThrowCode(s, self->pending_code);
    }
}

void KlTaskYield() {
    KlScheduler* s = &g_scheduler;
    KlTask* t = s->current;
    if (!t) return;
    ++s->yield_count;
    if (t->may_yield) KlScheduleNext(s, nullptr);
}

void KlTaskMoveTo(KlTask* task, KlTask** head) {
    ListRemove(task);
    ListInsertBefore(task, head);
    *head = task;
}

int KlTaskCancel(KlScheduler* s, KlTask* task, int32_t code) {
    task->pending = 1;
    task->pending_code = code;
    task->started = 0;
    if (task != s->current) {
        ListRemove(task);
        ListInsertBefore(task, &s->current);
    }
    if (task == s->root) s->stop = 1;
    KlTask* outer = s->cancelling;
    s->cancelling = task;
    KlScheduleNext(s, task);
    s->cancelling = outer;
    KlTaskMoveTo(task, &s->finished);
    return 1;
}

void KlTaskHolderRelease(KlTaskHolder* holder) {
    if (!holder || !holder->task) return;
    KlTask* task = holder->task;
    if (task->started) KlTaskCancel(holder->scheduler, task, kKlCodeRelease);
    delete task;
    holder->task = nullptr;
}

int KlCancelSlot(int slot, int32_t code) {
    KlScheduler* s = &g_scheduler;
    if (slot < 0 || slot >= kKlTaskSlots) return 0;
    KlTaskHolder* holder = s->slots[slot];
    if ((slot == 1 || slot == 2) && holder && holder->task && holder->task == s->current)
        KlThrowCode(s, code);
    if (!holder) return 0;
    // A host call made while the task unwinds from a cancel (its failure report) may
    // cancel again: the task is already on its way out and its stack is still in use.
    if (holder->task && holder->task == s->cancelling) return 0;
    int cancelled = 0;
    if (holder->task && holder->task->list != &s->finished && holder->task->started) {
        KlTaskCancel(s, holder->task, code);
        cancelled = 1;
    }
    if (s->slots[slot] == holder) {
        KlTaskHolderRelease(holder);
        KlPoolFree(holder);
        s->slots[slot] = nullptr;
    }
    return cancelled;
}

void KlRunTimeSlice(uint32_t budget_ms) {
    KlScheduler* s = &g_scheduler;
    if (!s->started || s->current != s->root) return;
    uint32_t start = KlTickCount();
    s->stop = 0;
    for (;;) {
        KlScheduleNext(s, nullptr);
        if (KlElapsedTime(start) > budget_ms || s->root->next == s->root || s->stop) break;
    }
}

uint32_t KlTimeSliceBudget(int32_t d, bool progress_on) {
    if (!progress_on) return 20;
    if (d <= 500) return static_cast<uint8_t>((d / 100 + 1) * 20);
    int32_t budget = 100 + 50 * (d / 1000);
    return budget < 250 ? static_cast<uint32_t>(budget) : 250u;
}

void KlNotifyTimer(int start, int32_t value, KlEventCallback callback, int32_t extra) {
    KlScheduler* s = &g_scheduler;
    if (start && s->timer_running) return;
    s->timer_running = start ? 1 : 0;
    int32_t words[2] = {value, extra};
    KlCallbackEvent event{0, start ? kKlCbTimerStart : kKlCbTimerStop, 0, words};
    KlCallHost(callback, &event);
}

bool KlSchedulerStart() {
    KlScheduler* s = &g_scheduler;
    void* memory = KlPoolAlloc(sizeof(KlRootTask));
    if (!memory) return false;
    KlRootTask* root = new (memory) KlRootTask;
    s->finished = nullptr;
    s->current = nullptr;
    ListInsertBefore(root, &s->current);
    s->root = root;
    s->started = 1;
    s->stop = 0;
    s->yield_count = 0;
    s->cancelling = nullptr;
    return true;
}

void KlSchedulerStop() {
    KlScheduler* s = &g_scheduler;
    if (!s->started) return;
    while (s->current && s->current->next != s->current) {
        KlTask* other = s->current->next;
        other->pending = 1;
        KlTaskMoveTo(other, &s->finished);
    }
    KlTask* root = s->root;
    delete root;
    s->root = nullptr;
    s->current = nullptr;
    s->started = 0;
}

bool KlStartJobTask(KlJobEvent* event) {
    KlScheduler* s = &g_scheduler;
    void* record = KlPoolAlloc(sizeof(KlJobTask));
    void* stack = KlPoolAlloc(static_cast<int>(kKlJobStackSize));
    void* holder_memory = KlPoolAlloc(sizeof(KlTaskHolder));
    void* copy = KlPoolAlloc(event->length);
    if (!record || !stack || !holder_memory || !copy) {
        KlPoolFree(record);
        KlPoolFree(stack);
        KlPoolFree(holder_memory);
        KlPoolFree(copy);
        return false;
    }
    KlJobTask* task = new (record) KlJobTask;
    task->stack_block = stack;
    uintptr_t base = (reinterpret_cast<uintptr_t>(stack) + 15) & ~uintptr_t{15};
    task->stack_base = reinterpret_cast<char*>(base);
    task->stack_size = kKlJobStackSize - (task->stack_base != stack ? 16u : 0u);
    task->context.stack_bottom = task->stack_base;
    task->context.stack_size = task->stack_size;
    task->slot = 2;
    task->may_yield = 1;
    memcpy(copy, event, event->length);
    event->paths = nullptr;   // the task's copy owns the path block now
    task->event = copy;

    if (s->slots[2]) {
        KlTaskHolderRelease(s->slots[2]);
        KlPoolFree(s->slots[2]);
    }
    KlTaskHolder* holder = static_cast<KlTaskHolder*>(holder_memory);
    *holder = KlTaskHolder{s, task, s};
    s->slots[2] = holder;

    KlTask* creator = s->current;
    task->creator = creator;
    KlTaskMoveTo(task, &s->current);
    task->started = 1;

    getcontext(&task->context.uc);
    task->context.uc.uc_stack.ss_sp = task->stack_base;
    task->context.uc.uc_stack.ss_size = task->stack_size;
    task->context.uc.uc_link = nullptr;
    makecontext(&task->context.uc, KlTaskEntry, 0);
    KlSwitchContext(&creator->context, &task->context);
    if (creator->pending) creator->pending = 0;
    return true;
}
