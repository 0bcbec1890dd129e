// The replaceable clock: a manual clock drives time, and removing it restores real time.
#include <platform/clock.h>
#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockMovesOnlyWhenToldAndSleepAdvancesIt) {
    platform::ManualClock manual(1000);
    platform::SetClockForTesting(&manual);
    EXPECT_EQ(platform::NowMillis(), 1000);
    manual.Advance(140);
    EXPECT_EQ(platform::NowMillis(), 1140);
    platform::SleepMillis(100);
    EXPECT_EQ(platform::NowMillis(), 1240);
    manual.Advance(-5);
    EXPECT_EQ(platform::NowMillis(), 1240);
    platform::SetClockForTesting(nullptr);
    int64_t a = platform::NowMillis();
    platform::SleepMillis(2);
    EXPECT_GE(platform::NowMillis(), a + 2);
}

}  // namespace
