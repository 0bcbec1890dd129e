// The clock behind every timeout and sleep, so tests can replace it. Real time by
// default; a test installs a ManualClock and moves time by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMillis() = 0;          // monotonic milliseconds
    virtual void SleepMillis(int64_t ms) = 0;
    // Calendar time, seconds since 1970 (creation times stored in files); real time
    // unless a test clock sets it.
    virtual int64_t WallSeconds();
};

// The clock in force (never null).
Clock& CurrentClock();
// Replaces the clock in force; nullptr puts the real one back. The caller keeps
// ownership and must outlive its use.
void SetClockForTesting(Clock* clock);

inline int64_t NowMillis() { return CurrentClock().NowMillis(); }
inline void SleepMillis(int64_t ms) { CurrentClock().SleepMillis(ms); }

// Time that moves only when told; a sleep moves it at once.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start_ms = 0) : now_(start_ms) {}
    int64_t NowMillis() override { return now_.load(); }
    void SleepMillis(int64_t ms) override { Advance(ms); }
    void Advance(int64_t ms) { if (ms > 0) now_ += ms; }
    // A fixed calendar time; until set, the real one.
    void SetWallSeconds(int64_t seconds) { wall_ = seconds; }
    int64_t WallSeconds() override { return wall_.load() >= 0 ? wall_.load() : Clock::WallSeconds(); }

private:
    std::atomic<int64_t> now_;
    std::atomic<int64_t> wall_{-1};
};

}  // namespace platform
