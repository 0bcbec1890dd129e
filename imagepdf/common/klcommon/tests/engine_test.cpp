// The event engine driven through KlSetGUIEvent as the natives drive it: start and
// shutdown, the gate and its codes, job requests and their records, time slices, cancel,
// a request that supersedes a running job, and the report of a fatal error.
#include "engine_host.h"

#include <bmvinterface2/bmv_port.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using host::Calls;
using host::Types;

class Engine : public ::testing::Test {
protected:
    void TearDown() override {
        host::SetReaction(nullptr);
        if (KlGetScheduler()->started) host::Shutdown();
        host::SetJob(nullptr);
    }
};

TEST_F(Engine, EveryEventButStartIsRefusedBeforeStart) {
    for (uint16_t code : {1, 4, 46, 47, 48, 49, 1552, 77})
        EXPECT_EQ(host::Simple(code), kKlNotStarted) << code;
    EXPECT_EQ(host::Convert({"/a.jpg"}, "/out.pdf"), kKlNotStarted);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Engine, StartsOnceAndShutsDown) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].type, kKlCbInitDone);
    EXPECT_EQ(Calls()[0].words, std::vector<int32_t>{1});
    EXPECT_EQ(g_klState.job_state, kKlJobIdle);
    EXPECT_EQ(g_klState.doc_state, kKlDocIdle);
    EXPECT_EQ(KlGetScreenWidth(), 720);
    EXPECT_EQ(KlGetScreenHeight(), 1280);
    // With ISetHeapSize 8 the heap limit is 8 MB less the pools and control record.
    EXPECT_EQ(KlHeapGetSize(), 8 * 1048576 - 492580);

    host::Clear();
    EXPECT_EQ(host::Start(), kKlNotStarted);
    EXPECT_EQ(Calls()[0].words, std::vector<int32_t>{0});

    host::Clear();
    EXPECT_EQ(host::Shutdown(), kKlAccepted);
    EXPECT_EQ(Types(), (std::vector<int32_t>{kKlCbTimerStop, kKlCbShutdownDone}));
    EXPECT_FALSE(KlHeapExists());
    EXPECT_EQ(host::Simple(kKlEventTimer), kKlNotStarted);
}

TEST_F(Engine, StartIsRefusedOrFailsCleanly) {
    struct {
        int heap_mb, width, height, allocations;  // allocations: system blocks granted
        int32_t reported;
    } cases[] = {
        {0, 720, 1280, -1, 0},   // host heap below 1 MB
        {8, 9, 1280, -1, 0},     // screen too small
        {8, 720, 9, -1, 0},
        {8, 720, 1280, 0, -9},   // control record refused
        {8, 720, 1280, 1, -9},   // large pool refused
        {8, 720, 1280, 2, -9},   // small pool refused
    };
    for (const auto& c : cases) {
        host::Clear();
        bmv::FailAllocationsAfterForTesting(c.allocations);
        EXPECT_EQ(host::Start(c.heap_mb, c.width, c.height), kKlNotStarted);
        bmv::FailAllocationsAfterForTesting(-1);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].words, std::vector<int32_t>{c.reported}) << c.allocations;
        EXPECT_FALSE(KlGetScheduler()->started);
        EXPECT_FALSE(KlHeapExists());
    }
    EXPECT_EQ(host::Start(), kKlAccepted);   // nothing of the failed starts is left over
}

TEST_F(Engine, HeapSizeOf2048MegabytesDoesNotOverflow) {
    ASSERT_EQ(host::Start(2048), kKlAccepted);
    EXPECT_EQ(KlHeapGetSize(), 2048LL * 1048576 - 492580);
}

TEST_F(Engine, SuspendedGateLetsOnlyShutdownNullAndResumePass) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventSuspend), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop});
    for (uint16_t code : {46, 47, 49, 1552, 33})
        EXPECT_EQ(host::Simple(code), kKlSuspended) << code;
    EXPECT_EQ(host::Convert({"/a.jpg"}, "/o.pdf"), kKlSuspended);
    EXPECT_EQ(host::Simple(4), kKlAccepted);

    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventResume), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStart});
    EXPECT_EQ(host::Simple(kKlEventResume), kKlAccepted);   // already running: no second start
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStart});

    EXPECT_EQ(host::Simple(kKlEventSuspend), kKlAccepted);
    EXPECT_EQ(host::Shutdown(), kKlAccepted);                // shutdown passes the gate
    EXPECT_FALSE(KlGetScheduler()->started);
}

TEST_F(Engine, BadRecordsAndRequestsWithoutSources) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::Clear();
    EXPECT_EQ(KlSetGUIEvent(nullptr, host::Record), kKlBadEvent);
    EXPECT_EQ(host::Simple(77), kKlBadEvent);
    EXPECT_EQ(host::Convert({}, "/o.pdf"), kKlNoSources);
    KlImageToPdfRequest no_block{};
    no_block.code = kKlEventImageToPdf;
    no_block.source_count = 2;
    EXPECT_EQ(KlSetGUIEvent(&no_block, host::Record), kKlNoSources);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Engine, TickWithoutJobStopsTimerAndCancelOnlyAcknowledges) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventTimer, 1), kKlAccepted);   // a nonzero word: nothing
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(host::Simple(kKlEventTimer), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop});

    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventCancel), kKlAccepted);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].type, kKlCbCancelled);
    EXPECT_EQ(Calls()[0].source, kKlEventCancel);
    EXPECT_EQ(Calls()[0].words, std::vector<int32_t>{1});
    EXPECT_EQ(g_klState.job_state, kKlJobEnded);
}

TEST_F(Engine, JobRunsInLaterSlicesAndReportsProgressAndResult) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(4));
    host::Clear();
    ASSERT_EQ(host::Convert({"C:\\img\\a.jpg", "/b.png"}, "D:\\out\\x.pdf"), kKlAccepted);
    // The job task exists but its body waits for the first tick.
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStart});
    EXPECT_EQ(host::Jobs().started, 0);

    host::TickUntilSaved();
    EXPECT_EQ(host::Jobs().paths, (std::vector<std::string>{"C:/img/a.jpg", "/b.png"}));
    EXPECT_EQ(host::Jobs().destination, "D:/out/x.pdf");
    EXPECT_EQ(host::Jobs().steps, 4);

    std::vector<int32_t> percents;
    for (const auto& c : Calls())
        if (c.type == kKlCbProgress) {
            EXPECT_EQ(c.source, kKlEventTimer);
            EXPECT_EQ(c.words[0], 1);
            percents.push_back(c.words[2]);
        }
    ASSERT_FALSE(percents.empty());
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
    for (const auto& c : Calls()) EXPECT_TRUE(c.on_main) << c.type;
    const auto& done = Calls().back();
    EXPECT_EQ(done.type, kKlCbSaveDone);
    EXPECT_EQ(done.source, kKlEventImageToPdf);
    EXPECT_EQ(done.value, 1);

    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventTimer), kKlAccepted);   // only the root is left
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop});
}

TEST_F(Engine, RequestRecordIsCutToItsLimits) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(1));
    std::vector<std::string> paths(551, "/p.jpg");
    paths[0] = std::string(1100, 'q');
    std::string destination(1100, 'd');
    ASSERT_EQ(host::Convert(paths, destination), kKlAccepted);
    host::TickUntilSaved();
    EXPECT_EQ(host::Jobs().paths.size(), 550u);
    EXPECT_EQ(host::Jobs().paths[0].size(), 1023u);
    EXPECT_EQ(host::Jobs().destination.size(), 1023u);
}

TEST_F(Engine, CancelRunsTheJobsCleanupAndTheNextRequestStarts) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(1000));
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/o.pdf"), kKlAccepted);
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    ASSERT_EQ(host::Jobs().started, 1);
    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventCancel), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbCancelled});   // no result for a cancel
    EXPECT_EQ(host::Jobs().cleanups, 1);
    EXPECT_EQ(host::Jobs().last_code, kKlCodeCancel);
    EXPECT_EQ(g_klState.job_state, kKlJobEnded);

    host::SetJob(host::Steps(2));
    host::Clear();
    ASSERT_EQ(host::Convert({"/b.jpg"}, "/o.pdf"), kKlAccepted);
    host::TickUntilSaved();
    EXPECT_EQ(host::Jobs().started, 2);
    EXPECT_EQ(Calls().back().type, kKlCbSaveDone);
    EXPECT_EQ(Calls().back().value, 1);
}

TEST_F(Engine, NewRequestEndsTheRunningJobAsFailedAndRunsItself) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(1000));
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/first.pdf"), kKlAccepted);
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    ASSERT_EQ(host::Jobs().started, 1);

    host::SetJob(host::Steps(2));
    host::Clear();
    ASSERT_EQ(host::Convert({"/b.jpg"}, "/second.pdf"), kKlAccepted);
    // The first job cleaned up, reported failure at once and finished its unwinding.
    EXPECT_EQ(host::Jobs().cleanups, 1);
    EXPECT_EQ(KlGetScheduler()->finished, nullptr);   // its holder released it
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0].type, kKlCbSaveDone);
    EXPECT_EQ(Calls()[0].value, 0);
    EXPECT_TRUE(Calls()[0].on_main);

    host::Clear();
    host::TickUntilSaved();
    EXPECT_EQ(host::Jobs().started, 2);
    EXPECT_EQ(host::Jobs().destination, "/second.pdf");
    EXPECT_EQ(Calls().back().type, kKlCbSaveDone);
    EXPECT_EQ(Calls().back().value, 1);
}

TEST_F(Engine, FatalErrorInTheJobIsReportedAndTheEngineStaysUsable) {
    ASSERT_EQ(host::Start(1), kKlAccepted);
    static int inner_handlers;
    inner_handlers = 0;
    host::SetJob([](KlTask*, KlScheduler* owner, KlJobEvent*) {
        KlTryFrame frame;
        bib_try(frame) {
            for (;;) {
                KlHeapAlloc(9000);   // never null: the failure is fatal
                KlTaskYield();
            }
        }
        bib_catch(frame) {
            ++inner_handlers;        // code 1 passes this scope by
            KlRethrow(owner);
        }
        KlTryEnd(&frame);
        return 0;
    });
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/o.pdf"), kKlAccepted);
    host::Clear();
    std::vector<int32_t> types;
    for (int i = 0; i < 1000 && types.empty(); ++i) {
        host::Simple(kKlEventTimer);
        for (const auto& c : Calls())
            if (c.type == kKlCbTerminated) types = Types();
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), kKlCbTerminated);
    EXPECT_EQ(types[types.size() - 2], kKlCbTimerStop);
    EXPECT_EQ(Calls().back().source, kKlEventTimer);
    EXPECT_EQ(inner_handlers, 0);
    EXPECT_EQ(KlLastError, -1);
    EXPECT_EQ(g_klState.doc_state, kKlDocTerminated);
    EXPECT_EQ(KlHeapBytesTaken(), 0);
    EXPECT_TRUE(KlGetScheduler()->started);
    EXPECT_FALSE(KlGetScheduler()->termination_pending);

    host::SetJob(host::Steps(2));
    host::Clear();
    ASSERT_EQ(host::Convert({"/b.jpg"}, "/o.pdf"), kKlAccepted);
    host::TickUntilSaved();
    EXPECT_EQ(Calls().back().type, kKlCbSaveDone);
    EXPECT_EQ(Calls().back().value, 1);
}

TEST_F(Engine, FatalErrorOnTheMainContextEndsTheEventWithTheReport) {
    ASSERT_EQ(host::Start(1), kKlAccepted);
    // Fill the heap with requests that give null rather than failing, until even the
    // room left is taken.
    while (KlHeapAlloc(kKlLargeRequest)) {
    }
    host::Clear();
    // Nine paths need a 9,216-byte path block: a small request that nothing can serve.
    std::vector<std::string> paths(9, "/a.jpg");
    EXPECT_EQ(host::Convert(paths, "/o.pdf"), kKlOutOfMemory);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back().type, kKlCbTerminated);
    EXPECT_EQ(KlHeapBytesTaken(), 0);          // the reset gave everything back
    EXPECT_FALSE(KlGetScheduler()->termination_pending);
    EXPECT_EQ(host::Jobs().started, 0);

    host::SetJob(host::Steps(1));
    host::Clear();
    ASSERT_EQ(host::Convert(paths, "/o.pdf"), kKlAccepted);
    host::TickUntilSaved();
    EXPECT_EQ(Calls().back().value, 1);
}

TEST_F(Engine, ShutdownDuringAJobUnwindsItPastItsHandlers) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(1000));
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/o.pdf"), kKlAccepted);
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    host::Clear();
    EXPECT_EQ(host::Shutdown(), kKlAccepted);
    EXPECT_EQ(host::Jobs().cleanups, 0);   // code 3 goes to the task's outer frame
    EXPECT_EQ(Types(), (std::vector<int32_t>{kKlCbTimerStop, kKlCbShutdownDone}));
    EXPECT_FALSE(KlHeapExists());
}

// Hosts call natives from inside their callbacks. Shutdown, a new request, a start or a
// tick made there wait until the event in progress has finished; nothing crashes and no
// job is reported twice.
TEST_F(Engine, NativesCalledFromInsideACallback) {
    struct Case {
        const char* name;
        std::function<void()> on_saved;          // what the host does on the job's report
        std::vector<int32_t> after_report;       // callback types that follow the report
    } cases[] = {
        {"shutdown", [] { host::Shutdown(); }, {kKlCbTimerStop, kKlCbShutdownDone}},
        {"restart",
         [] {
             host::Shutdown();
             host::Start();
         },
         {kKlCbTimerStop, kKlCbShutdownDone, kKlCbInitDone}},
        {"new request", [] { host::Convert({"/b.jpg"}, "/second.pdf"); }, {}},
        {"cancel", [] { host::Simple(kKlEventCancel); }, {kKlCbCancelled}},
        {"tick", [] { host::Simple(kKlEventTimer); }, {kKlCbTimerStop}},   // it finds the job done
    };
    for (const Case& c : cases) {
        if (!KlGetScheduler()->started) {
            ASSERT_EQ(host::Start(), kKlAccepted);
        }
        host::SetJob(host::Steps(3));
        ASSERT_EQ(host::Convert({"/a.jpg"}, "/first.pdf"), kKlAccepted);
        static int reports;
        reports = 0;
        host::SetReaction([&c](const host::Callback& call) {
            if (call.type != kKlCbSaveDone || reports++ > 0) return;
            c.on_saved();
        });
        host::Clear();
        host::TickUntilSaved();
        size_t report = 0;
        while (report < Calls().size() && Calls()[report].type != kKlCbSaveDone) ++report;
        ASSERT_LT(report, Calls().size()) << c.name;
        EXPECT_EQ(Calls()[report].value, 1) << c.name;
        std::vector<int32_t> after;
        for (size_t i = report + 1; i < Calls().size(); ++i) after.push_back(Calls()[i].type);
        EXPECT_EQ(after, c.after_report) << c.name;
        host::SetReaction(nullptr);
        if (std::string(c.name) == "new request") {
            // The second job runs in later ticks and is the only other report.
            host::Clear();
            host::TickUntilSaved();
            EXPECT_EQ(host::Jobs().destination, "/second.pdf");
            EXPECT_EQ(Types().back(), kKlCbSaveDone);
            EXPECT_EQ(Calls().back().value, 1);
        }
        if (KlGetScheduler()->started) {
            host::Clear();
            EXPECT_EQ(host::Simple(kKlEventTimer), kKlAccepted) << c.name;
            EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop}) << c.name;   // nothing left over
        }
    }
}

// A host that answers every stop notice with a tick gets one notice per tick it makes
// itself; the tick asked for inside the notice is refused, so the exchange ends.
TEST_F(Engine, TickAskedForInsideTheStopNoticeOfAnIdleTick) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    static std::vector<int> answers;
    answers.clear();
    host::SetReaction([](const host::Callback& call) {
        if (call.type == kKlCbTimerStop && answers.size() < 100) answers.push_back(host::Simple(kKlEventTimer));
    });
    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventTimer), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop});
    EXPECT_EQ(answers, std::vector<int>{kKlTimerStopping});

    // The same host running a job: the ticks during the job run, the one after it ends
    // is refused.
    host::SetJob(host::Steps(3));
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/o.pdf"), kKlAccepted);
    answers.clear();
    host::Clear();
    host::TickUntilSaved();
    EXPECT_EQ(Types().back(), kKlCbSaveDone);
    host::Clear();
    EXPECT_EQ(host::Simple(kKlEventTimer), kKlAccepted);
    EXPECT_EQ(Types(), std::vector<int32_t>{kKlCbTimerStop});
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), kKlTimerStopping);
    EXPECT_LT(answers.size(), 100u);
    host::SetReaction(nullptr);
}

// A cancel made from the failure report of a job that a newer request superseded finds
// that job already ending: it is cancelled once and reported once.
TEST_F(Engine, CancelFromTheReportOfASupersededJob) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    host::SetJob(host::Steps(1000));
    ASSERT_EQ(host::Convert({"/a.jpg"}, "/first.pdf"), kKlAccepted);
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    host::SetReaction([](const host::Callback& call) {
        if (call.type == kKlCbSaveDone) host::Simple(kKlEventCancel);
    });
    host::SetJob(host::Steps(2));
    host::Clear();
    ASSERT_EQ(host::Convert({"/b.jpg"}, "/second.pdf"), kKlAccepted);
    host::SetReaction(nullptr);
    EXPECT_EQ(host::Jobs().cleanups, 1);
    std::vector<int32_t> results;
    auto take = [&results] {
        for (const auto& call : Calls())
            if (call.type == kKlCbSaveDone) results.push_back(call.value);
        host::Clear();
    };
    take();
    host::TickUntilSaved();
    take();
    EXPECT_EQ(results, (std::vector<int32_t>{0, 1}));   // the superseded job, then the new one
    EXPECT_EQ(host::Jobs().destination, "/second.pdf");
}

TEST_F(Engine, ProgressIsSentOnlyWhenThePercentChanges) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    KlSetProgressMode(1);
    g_klState.job_state = kKlJobConverting;
    g_klState.progress_total = 3;
    g_klState.progress_current = 1;
    host::Clear();
    KlReportProgress(kKlEventImageToPdf, host::Record, 1, kKlCbProgress, -1);
    KlReportProgress(kKlEventImageToPdf, host::Record, 1, kKlCbProgress, -1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].words, (std::vector<int32_t>{1, 0, 33}));
    KlProgressStep();   // 2 of 4
    KlReportProgress(kKlEventImageToPdf, host::Record, 1, kKlCbProgress, -1);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[1].words[2], 50);
    g_klState.progress_current = 9;   // clamped
    KlReportProgress(kKlEventImageToPdf, host::Record, 1, kKlCbProgress, -1);
    EXPECT_EQ(Calls()[2].words[2], 100);
    KlSetProgressMode(0);
}

TEST_F(Engine, QueueKeepsOrderAndFreesWhatItHolds) {
    ASSERT_EQ(host::Start(), kKlAccepted);
    for (uint16_t code : {4, 33, 40}) {
        struct {
            uint16_t code;
            uint16_t length;
            int32_t payload;
        } event{code, 8, code * 10};
        ASSERT_TRUE(KlPostEvent(&event));
    }
    EXPECT_EQ(*static_cast<uint16_t*>(KlQueueTail()), 40);
    void* first = KlTakeEvent();
    EXPECT_EQ(*static_cast<uint16_t*>(first), 4);
    KlEventFree(first);
    KlQueueClear();
    EXPECT_EQ(KlTakeEvent(), nullptr);
    EXPECT_EQ(KlQueueTail(), nullptr);
}

}  // namespace
