// The synthesis timer: after the first burst it issues one synthesis command per tick
// while the ring has room, and ends a request whose player went away. Ticks come from a
// thread (real-time signals are the C library's own here) and take the engine mutex only
// when it is free, so a tick never overlaps a command.
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "engine_config.h"
#include "engine_internal.h"
#include "platform/clock.h"
#include "speech/nven.h"

namespace {

// Ticks from a thread that sleeps to absolute deadlines, one period apart.
class ThreadTickSource : public nven::TickSource {
public:
    ~ThreadTickSource() override { Stop(); }

    bool Start(int period_ms, void (*tick)()) override {
        Stop();
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) return false;  // a tick still ends the last timer
        stop_ = false;
        try {
            thread_ = std::thread([this, period_ms, tick] { Run(period_ms, tick); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // A tick that ends its own request cannot wait for itself; its thread leaves
        // after the tick and is joined by the next Stop from outside.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

private:
    void Run(int period_ms, void (*tick)()) {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::milliseconds(period_ms);
        auto next = Clock::now() + period;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
            lock.unlock();
            tick();
            lock.lock();
            next += period;
            auto now = Clock::now();
            if (next < now) next = now + period;  // a late tick does not bunch the next ones
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

ThreadTickSource& RealTicks() {
    static ThreadTickSource source;
    return source;
}

nven::TickSource* s_testTicks = nullptr;
int s_testPeriodMs = 0;
std::atomic<bool> s_registered{false};
std::atomic<int> s_idleTicks{0};

nven::TickSource& Ticks() { return s_testTicks ? *s_testTicks : RealTicks(); }

void Tick() { nven_TimerClkCB(0, nullptr, nullptr); }

bool RoomForTick() {
    uint32_t room = nVen_GetTTS_DBSmplRate() == TTS_RATE_16K ? nven::kTickFreeRoom16k
                                                             : nven::kTickFreeRoom22k;
    uint64_t margin = nven::kRingSize - room;
    return static_cast<uint64_t>(g_unCMXTotalSize) + margin >= g_unTTSTotalSize;
}

// A tick that ended early; past the idle limit it ends the request.
void CountIdleTick(bool may_stop) {
    int idle = s_idleTicks;
    if (idle <= nven::kIdleLimit) {
        s_idleTicks = idle + 1;
    } else if (may_stop) {
        s_idleTicks = 0;
        nVen_StopTTS();
    }
}

// One tick's synthesis. A sentence takes several steps (extraction, analysis, decode
// slices), so one step a tick would speak short sentences slower than real time; the tick
// goes on stepping while the ring keeps its free room, within one decode slice's budget,
// and stops where a step waits (for the reader, or at its own budget) or the text ends.
void StepWhileThereIsRoom() {
    constexpr int kMaxStepsPerTick = 64;  // a step that moves nothing cannot spin the tick
    const int64_t start = platform::NowMillis();
    const int budget = nven::DecodeBudgetMs();
    for (int step = 0; step < kMaxStepsPerTick && RoomForTick(); ++step) {
        nVen_TTS_CmdProcess(TTS_CMD_SYNTHESIZE);
        if (!s_registered || g_bTTSSynthEndFlag || bTTSFunctionOutFlag != 1) return;
        int status = g_nTTS_Status;
        if (status == TTS_ST_IDLE || status == TTS_ST_WAIT_RING || status == TTS_ST_BUDGET_USED) return;
        if (platform::NowMillis() - start >= budget) return;
    }
}

}  // namespace

namespace nven {

void SetTickSourceForTesting(TickSource* source) { s_testTicks = source; }
void SetTimerPeriodForTesting(int period_ms) {
    auto lock = LockEngine();
    s_testPeriodMs = period_ms;
}
bool TimerRegistered() { return s_registered; }
int TimerIdleTicks() { return s_idleTicks; }

bool StepForHost() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    if (g_bTTSSynthEndFlag || bTTSFunctionOutFlag != 1 ||
        (g_nTTS_Status == TTS_ST_WAIT_RING && nVen_PlaySpeech_IsBufferCollision()))
        return false;
    nVen_TTS_CmdProcess(TTS_CMD_SYNTHESIZE);
    return true;
}

}  // namespace nven

int nVen_TTS_TimerReg(void) {
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
    nVen_TTS_TimerDeReg();
    int period = nVen_GetTTS_DBSmplRate() == TTS_RATE_16K ? nven::kTimerPeriod16kMs
                                                          : nven::kTimerPeriod22kMs;
    if (s_testPeriodMs > 0) period = s_testPeriodMs;
    s_idleTicks = 0;
    s_registered = Ticks().Start(period, Tick);
    return s_registered ? 1 : 0;
}

void nVen_TTS_TimerDeReg(void) {
    s_registered = false;
    Ticks().Stop();
}

void nven_TimerClkCB(int, siginfo_t*, void*) {
    std::unique_lock<std::recursive_mutex> lock(nven::EngineMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {  // a command holds the engine: this beat is skipped
        CountIdleTick(false);
        return;
    }
    if (!s_registered) return;  // the request ended while this tick waited to run
    if (nVen_TTS_PlayCB) {
        nVen_TTS_PlayCB(TTS_CB_TICK_OR_STOP);
        s_idleTicks = 0;
    } else {
        CountIdleTick(true);
    }
    if (g_bTTSSynthEndFlag || bTTSFunctionOutFlag != 1 ||
        (g_nTTS_Status == TTS_ST_WAIT_RING && nVen_PlaySpeech_IsBufferCollision()))
        return;
    StepWhileThereIsRoom();
    s_idleTicks = 0;
}

void nVen_PlayTTSTimerPlay(void) { nven::StepForHost(); }
