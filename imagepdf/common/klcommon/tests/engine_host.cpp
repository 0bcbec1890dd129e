// The test host of the event engine (see engine_host.h). The scripted job body that the
// engine's job task runs is in engine_host_job.cpp, so real job code can use this host.
#include "engine_host.h"

#include <bmvinterface2/bmv_port.h>

#include <cstring>

namespace host {

namespace {
std::vector<Callback> g_calls;
// Clear does not touch this record, so started, steps and cleanups add up over successive jobs.
JobRecord g_jobs;
platform::ManualClock g_clock(1000);
std::function<void(const Callback&)> g_reaction;
}  // namespace

platform::ManualClock& Clock() { return g_clock; }

std::vector<Callback>& Calls() { return g_calls; }
void Clear() { g_calls.clear(); }
JobRecord& Jobs() { return g_jobs; }

std::vector<int32_t> Types() {
    std::vector<int32_t> types;
    for (const Callback& c : g_calls) types.push_back(c.type);
    return types;
}

void Record(KlCallbackEvent* event) {
    KlScheduler* s = KlGetScheduler();
    // Before the engine starts no task can be running, so such a call counts as made on the main
    // context.
    Callback c{event->source, event->type, event->value, {}, !s->started || s->current == s->root};
    // The event carries no argument count, so the type decides how many words are read; the loop
    // also copes with a progress event without arguments.
    int words = event->type == kKlCbProgress || event->type == kKlCbProgressStart ? 3
                : event->arguments ? (event->type == kKlCbTimerStart || event->type == kKlCbTimerStop ? 2 : 1)
                                   : 0;
    for (int i = 0; i < words && event->arguments; ++i) c.words.push_back(event->arguments[i]);
    g_calls.push_back(c);
    // The reaction may call natives that come back into Record and grow g_calls. The call is
    // therefore stored first, which keeps the order, and the reaction gets the local copy, which a
    // reallocation cannot move.
    if (g_reaction) g_reaction(c);
}

void SetReaction(std::function<void(const Callback&)> reaction) { g_reaction = std::move(reaction); }

int Start(int heap_megabytes, int width, int height) {
    platform::SetClockForTesting(&g_clock);
    impNativeSetHeapSize(heap_megabytes);
    KlStartEvent start{};
    start.code = kKlEventStart;
    start.screen_width = width;
    start.screen_height = height;
    return KlSetGUIEvent(&start, Record);
}

int Simple(uint16_t code, int32_t word) {
    KlSimpleEvent event{code, word};
    return KlSetGUIEvent(&event, Record);
}

int Convert(const std::vector<std::string>& paths, const std::string& destination, int width,
            int height) {
    // The extra byte keeps the block non-empty for zero paths and ends the last slot when its path
    // fills it.
    std::vector<char> block(paths.size() * kKlPathSlot + 1, '\0');
    // As the native fills the slots: a path too long for its slot fills it without a NUL.
    for (size_t i = 0; i < paths.size(); ++i)
        memcpy(block.data() + i * kKlPathSlot, paths[i].c_str(),
               paths[i].size() >= size_t(kKlPathSlot) ? size_t(kKlPathSlot) : paths[i].size());
    KlImageToPdfRequest request{};
    request.code = kKlEventImageToPdf;
    strncpy(request.destination, destination.c_str(), 1023);
    request.source_count = static_cast<int32_t>(paths.size());
    // The block dies when this function returns, yet the job reads its paths in later ticks, so
    // the engine has to copy them during the call.
    request.paths = block.data();
    request.page_width = width;
    request.page_height = height;
    return KlSetGUIEvent(&request, Record);
}

int Shutdown() { return Simple(kKlEventShutdown); }

// Looks through all recorded calls, so a report left from an earlier job ends the wait after one
// tick; call Clear first.
int TickUntilSaved(int max_ticks) {
    for (int i = 1; i <= max_ticks; ++i) {
        Simple(kKlEventTimer);
        for (const Callback& c : g_calls)
            if (c.type == kKlCbSaveDone) return i;
    }
    return max_ticks;
}

// An empty body means the default: KlJobImageToPDF then installs Steps(3), so SetJob(nullptr)
// restores it.
JobBody& Job() {
    static JobBody body;
    return body;
}
void SetJob(JobBody body) { Job() = std::move(body); }

JobBody Steps(int steps) {
    return [steps](KlTask*, KlScheduler* owner, KlJobEvent* event) {
        KlSetProgressMode(1);
        g_klState.job_state = kKlJobStarted;
        g_klState.progress_total = steps;
        g_klState.progress_current = 0;
        volatile int result = 0;
        KlTryFrame frame;
        bib_try(frame) {
            for (int i = 0; i < steps; ++i) {
                ++g_klState.progress_current;
                ++g_jobs.steps;
                // The clock has to move for a slice to run out of budget. With 20 ms, the steps
                // reach 10, 20 and 30, and only 30 exceeds it, so the slice ends after three.
                g_clock.Advance(10);
                KlTaskYield();
            }
            result = 1;
        }
        bib_catch(frame) {
            ++g_jobs.cleanups;
            g_jobs.last_code = frame.code;
            g_klState.job_state = kKlJobEnded;
            KlRethrow(owner);
        }
        // The scope closes before the report because KlCallHost can throw a pending cancel on its
        // return. That throw then reaches KlJobTask::Run and does not count as a clean-up here.
        KlTryEnd(&frame);
        KlSetProgressMode(0);
        g_klState.job_state = kKlJobEnded;
        KlCallbackEvent done{event->source_code, kKlCbSaveDone, result, nullptr};
        KlCallHost(event->callback, &done);
        return 0;
    };
}

}  // namespace host
