// The replaceable clock; see clock.h.
#include <platform/clock.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

int64_t Clock::WallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

namespace {

class RealClock : public Clock {
public:
    int64_t NowMillis() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMillis(int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

RealClock g_real;
std::atomic<Clock*> g_current{nullptr};

}  // namespace

Clock& CurrentClock() {
    Clock* c = g_current.load();
    return c != nullptr ? *c : g_real;
}

void SetClockForTesting(Clock* clock) { g_current.store(clock); }

}  // namespace platform
