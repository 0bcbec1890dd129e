// A host for the event engine in tests: builds the natives' event records, records
// every callback event, and runs a scripted job body in place of the image-to-PDF job.
#pragma once

#include "klcommon/kl_engine.h"
#include "klcommon/kl_heap.h"
#include "klcommon/kl_task.h"
#include "klcommon/kl_try.h"

#include <platform/clock.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

struct Callback {
    int32_t source;
    int32_t type;
    int32_t value;
    std::vector<int32_t> words;   // the first words of the arguments (3 for progress)
    bool on_main;                 // made on the main context
};

// Every callback since the last Clear.
std::vector<Callback>& Calls();
void Clear();
// The types of the recorded callbacks, in order.
std::vector<int32_t> Types();
void Record(KlCallbackEvent* event);
// What the host does inside its callback once the call is recorded (a host that calls
// natives from its listener); null: nothing.
void SetReaction(std::function<void(const Callback&)> reaction);

// The engine's clock while the host runs it: time moves only when a job's work moves it.
platform::ManualClock& Clock();

int Start(int heap_megabytes = 8, int width = 720, int height = 1280);
int Simple(uint16_t code, int32_t word = 0);
int Convert(const std::vector<std::string>& paths, const std::string& destination,
            int width = 0, int height = 0);
int Shutdown();
// Timer ticks until the job reports type 261 (or max ticks pass); the number of ticks.
int TickUntilSaved(int max_ticks = 1000);

// The job body run for each job event; the default is Steps(3).
using JobBody = std::function<int(KlTask*, KlScheduler*, KlJobEvent*)>;
void SetJob(JobBody body);
JobBody& Job();

// A job shaped like the real one: progress kind 1, `steps` units of 10 ms (on Clock())
// with a yield after each,
// inside a scope whose handler counts a clean-up and passes the exception on; reports
// {1552, 261, 1} when it finishes.
JobBody Steps(int steps);
struct JobRecord {
    int started = 0;                  // job bodies entered
    int steps = 0;                    // units done
    int cleanups = 0;                 // handlers run
    int32_t last_code = -1;           // code seen by the last handler
    std::string destination;          // of the last job event
    std::vector<std::string> paths;   // of the last job event
};
JobRecord& Jobs();

}  // namespace host
