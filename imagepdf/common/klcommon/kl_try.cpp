// Exception frames and the fatal error (see kl_try.h). A frame chain belongs to the
// running task; frames opened while no task exists (engine not started) form a chain of
// their own, so code that runs before engine start can still scope its failures.
#include "klcommon/kl_try.h"

#include "klcommon/kl_engine.h"
#include "klcommon/kl_task.h"

#include <bmvinterface2/bmv_port.h>

#include <cstdio>
#include <cstdlib>

namespace {

KlTryFrame* g_taskless_innermost = nullptr;

// Hands out the address of the chain head, so callers can replace the innermost frame as well as
// read it. KlSchedulerStop clears current, so later frames go back to the taskless chain.
KlTryFrame** InnermostField(KlScheduler* scheduler) {
    KlTask* task = scheduler ? scheduler->current : nullptr;
    return task ? &task->innermost : &g_taskless_innermost;
}

[[noreturn]] void Fail(const char* what) {
    BTrace("%s", what);
    fputs(what, stderr);
    abort();
}

}  // namespace

int KlErrorHook() { return 0; }

KlTryFrame** KlInnermostFrame() { return InnermostField(KlGetScheduler()); }

void KlTryOpen(KlTryFrame* frame) {
    KlScheduler* scheduler = KlGetScheduler();
    KlTryFrame** innermost = InnermostField(scheduler);
    frame->owner = scheduler;
    frame->caught = 0;
    frame->code = 0;
    frame->enclosing = *innermost;
    *innermost = frame;
}

void KlThrow(KlTryFrame** innermost) {
    if (!innermost || !*innermost) Fail("throw outside of bib_try scope -- calling abort\n");
    longjmp((*innermost)->jump, 1);
}

// Jumps to the innermost frame of the running context, or to its outermost one for the fatal and
// shutdown codes. In a job, a cancel lands in the body's own scope, while a shutdown goes straight
// to the frame in KlTaskEntry and so skips the failure report in KlJobTask::Run.
void KlThrowCode(KlScheduler* scheduler, int32_t code) {
    KlTryFrame** innermost = InnermostField(scheduler);
    KlTryFrame* target = *innermost;
    if (!target) KlThrow(innermost);
    if (code == kKlCodeFatal || code == kKlCodeShutdown) {
        // The inner scopes are abandoned without running their handlers.
        while (target->enclosing) target = target->enclosing;
        *innermost = target;
    }
    // A frame that already holds a code keeps it; the later one is dropped.
    if (!target->caught) {
        target->caught = 1;
        target->code = code;
    }
    longjmp(target->jump, 1);
}

// Called from a handler, while the handler's own frame is still the innermost. That frame is
// unlinked and its code moves to the enclosing one.
void KlRethrow(KlScheduler* scheduler) {
    KlTryFrame** innermost = InnermostField(scheduler);
    KlTryFrame* left = *innermost;
    if (!left) KlThrow(innermost);
    left->caught = 0;
    KlTryFrame* target = left->enclosing ? left->enclosing : left;
    *innermost = target;
    if (!target->caught) {
        target->caught = 1;
        target->code = left->code;
    }
    KlThrow(innermost);
}

void KlTryEnd(KlTryFrame* frame) {
    KlTryFrame** innermost = InnermostField(frame->owner);
    if (!frame->enclosing) {
        *innermost = nullptr;
        return;
    }
    // An inner scope cannot absorb a fatal code: closing it passes the code outward, and control
    // does not return here.
    if (frame->code == kKlCodeFatal) {
        *innermost = frame;
        KlRethrow(frame->owner);
    }
    *innermost = frame->enclosing;
    frame->enclosing->caught = frame->caught;
    frame->enclosing->code = frame->code;
}

void KlTerminate() {
    BTrace("%s(%d) [KlTerminate] #####################", "common/klcommon", 3694);
    KlScheduler* s = KlGetScheduler();
    g_klState.doc_state = kKlDocTerminated;
    KlLastError = -1;
    KlErrorHook();
    s->termination_pending = 1;
    // A task runs on its own stack, so it may jump only to a frame on that stack. KlTaskEntry then
    // retires the task, with termination_pending still set.
    if (s->started && s->current != s->root) KlThrowCode(s, kKlCodeFatal);
    if (s->started) {
        if (s->main_fatal) longjmp(*s->main_fatal, -1);
        Fail("fatal engine error outside of an engine event -- calling abort\n");
    }
    s->termination_pending = 0;
    if (s->start_buffer) longjmp(*s->start_buffer, -1);
    Fail("fatal engine error before engine start -- calling abort\n");
}
