// The scripted job body of the engine tests: records the job event and runs the body
// chosen with host::SetJob (Steps(3) by default). Linked only where no real job is.
#include "engine_host.h"

int KlJobImageToPDF(KlTask* task, KlScheduler* owner, KlJobEvent* event) {
    host::JobRecord& jobs = host::Jobs();
    ++jobs.started;
    jobs.destination = event->destination;
    jobs.paths.clear();
    for (int i = 0; i < event->count; ++i) jobs.paths.emplace_back(event->paths + i * kKlPathSlot);
    if (!host::Job()) host::Job() = host::Steps(3);
    return host::Job()(task, owner, event);
}

void KlJobReset() {}
