// Cooperative tasks: a job task runs on its own stack, yields by the time-slice budget,
// keeps to the host's ticks, and leaves the scheduler clean when it ends or is released.
#include "engine_host.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class Tasks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host::Start(), kKlAccepted); }
    void TearDown() override {
        host::Shutdown();
        host::SetJob(nullptr);
        platform::SetClockForTesting(nullptr);
    }
};

TEST(TimeSlice, BudgetGrowsWithTheJobsAge) {
    struct {
        int32_t elapsed;
        uint32_t budget;
    } cases[] = {{0, 20},    {99, 20},   {100, 40},  {200, 60},   {500, 120},
                 {501, 100}, {999, 100}, {1000, 150}, {2000, 200}, {3000, 250},
                 {10000, 250}, {-100, 0}, {-201, 236}};
    for (const auto& c : cases) EXPECT_EQ(KlTimeSliceBudget(c.elapsed, true), c.budget) << c.elapsed;
    EXPECT_EQ(KlTimeSliceBudget(5000, false), 20u);
}

TEST_F(Tasks, JobRunsOnItsOwnStack) {
    static uintptr_t local_address, stack_low, stack_high;
    static KlTask* running;
    host::SetJob([](KlTask* task, KlScheduler*, KlJobEvent* event) {
        int local = 0;
        local_address = reinterpret_cast<uintptr_t>(&local);
        stack_low = reinterpret_cast<uintptr_t>(task->stack_base);
        stack_high = stack_low + task->stack_size;
        running = KlCurrentTask();
        KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
        KlCallHost(event->callback, &done);
        return 0;
    });
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    host::TickUntilSaved();
    EXPECT_GE(local_address, stack_low);
    EXPECT_LT(local_address, stack_high);
    EXPECT_EQ(stack_low % 16, 0u);
    EXPECT_GE(stack_high - stack_low, kKlJobStackSize - 16);
    EXPECT_NE(running, KlGetScheduler()->root);
    int here = 0;
    uintptr_t main_address = reinterpret_cast<uintptr_t>(&here);
    EXPECT_TRUE(main_address < stack_low || main_address >= stack_high);
    EXPECT_EQ(KlCurrentTask(), KlGetScheduler()->root);
}

TEST_F(Tasks, SliceEndsOnceItsBudgetIsSpent) {
    platform::ManualClock clock(1000);
    platform::SetClockForTesting(&clock);
    static platform::ManualClock* time;
    static int steps;
    time = &clock;
    steps = 0;
    host::SetJob([](KlTask*, KlScheduler*, KlJobEvent*) {
        for (;;) {
            ++steps;
            time->Advance(15);   // each unit of work takes 15 ms
            KlTaskYield();
        }
        return 0;
    });
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    // The first slice ends at the job's first yield-flag check, before any work.
    host::Simple(kKlEventTimer);
    EXPECT_EQ(steps, 0);
    // Progress reporting is off in this job, so every slice is 20 ms: after 15 ms the
    // slice goes on, after 30 ms it ends.
    host::Simple(kKlEventTimer);
    EXPECT_EQ(steps, 2);
    host::Simple(kKlEventTimer);
    EXPECT_EQ(steps, 4);

    // With reporting on, the budget follows the time since the request: 1,200 ms gives
    // 150 ms, that is ten 15 ms units and the one that crosses it.
    KlSetProgressMode(1);
    clock.Advance(1200 - 60);
    steps = 0;
    host::Simple(kKlEventTimer);
    EXPECT_EQ(steps, 11);
    KlSetProgressMode(0);
}

TEST_F(Tasks, YieldPointsCountAndSwitchOnlyWhenAllowed) {
    static int switched_back;
    static uint32_t counted;
    host::SetJob([](KlTask* task, KlScheduler* s, KlJobEvent* event) {
        uint32_t before = s->yield_count;
        task->may_yield = 0;
        KlTaskYield();
        switched_back = KlCurrentTask() == task ? 0 : 1;
        task->may_yield = 1;
        KlRunTimeSlice(100);                // not on the main context: nothing
        switched_back += KlCurrentTask() == task ? 0 : 1;
        counted = s->yield_count - before;
        KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
        KlCallHost(event->callback, &done);
        return 0;
    });
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    EXPECT_EQ(host::TickUntilSaved(), 2);   // the first slice only reaches the body's start
    EXPECT_EQ(switched_back, 0);
    EXPECT_EQ(counted, 1u);
}

TEST_F(Tasks, SchedulingAloneAndCancellingAFinishedTask) {
    KlScheduler* s = KlGetScheduler();
    KlScheduleNext(s, nullptr);             // only the root: returns at once
    EXPECT_EQ(KlCurrentTask(), s->root);
    EXPECT_EQ(KlCancelSlot(2, kKlCodeCancel), 0);   // empty slot

    host::SetJob(host::Steps(1));
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    ASSERT_NE(s->slots[2], nullptr);
    host::TickUntilSaved();
    ASSERT_NE(s->slots[2], nullptr);        // held until the slot is reused or cancelled
    EXPECT_EQ(s->slots[2]->task->started, 0);
    EXPECT_EQ(KlCancelSlot(2, kKlCodeCancel), 0);   // finished: only released
    EXPECT_EQ(s->slots[2], nullptr);
    EXPECT_EQ(host::Jobs().cleanups, 0);
    EXPECT_EQ(s->root->next, s->root);
}

// The host is called on the main context even when a task reports; a cancel that the
// host makes during the call reaches the task when the call returns.
TEST_F(Tasks, HostCallsFromATaskRunOnTheMainContext) {
    static uintptr_t task_low, task_high, call_address;
    static bool after_call;
    host::SetJob([](KlTask* task, KlScheduler*, KlJobEvent* event) {
        task_low = reinterpret_cast<uintptr_t>(task->stack_base);
        task_high = task_low + task->stack_size;
        KlCallbackEvent probe{event->source_code, kKlCbProgress, 0, nullptr};
        KlCallHost(
            [](KlCallbackEvent*) {
                int local = 0;
                call_address = reinterpret_cast<uintptr_t>(&local);
                host::Simple(kKlEventCancel);   // the host cancels from inside the call
            },
            &probe);
        after_call = true;                      // not reached: the cancel is raised first
        return 0;
    });
    after_call = false;
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    host::Clear();
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    EXPECT_TRUE(call_address < task_low || call_address >= task_high);
    EXPECT_FALSE(after_call);
    EXPECT_EQ(KlGetScheduler()->root->next, KlGetScheduler()->root);
    EXPECT_EQ(KlCurrentTask(), KlGetScheduler()->root);
    EXPECT_EQ(host::Types(), std::vector<int32_t>{kKlCbCancelled});
}

TEST_F(Tasks, ReleasingARunningTaskRaisesCodeZeroInIt) {
    host::SetJob(host::Steps(1000));
    ASSERT_EQ(host::Convert({"/a"}, "/o.pdf"), kKlAccepted);
    host::Simple(kKlEventTimer);
    host::Simple(kKlEventTimer);
    KlScheduler* s = KlGetScheduler();
    KlTaskHolder* holder = s->slots[2];
    ASSERT_NE(holder, nullptr);
    KlTaskHolderRelease(holder);
    EXPECT_EQ(host::Jobs().cleanups, 1);
    EXPECT_EQ(host::Jobs().last_code, kKlCodeRelease);
    EXPECT_EQ(holder->task, nullptr);
    EXPECT_EQ(s->root->next, s->root);
    KlPoolFree(holder);
    s->slots[2] = nullptr;
}

}  // namespace
