// Engine-internal glue between the command machine, the ring, the timer and the voice
// data: the one engine mutex that serialises commands with timer ticks, the replaceable
// tick source behind the synthesis timer, and small helpers shared by the modules.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace nven {

// Held by every command from the caller and by every timer tick (which only tries it).
// Recursive: commands issue commands (command 11 ends a request with command 20).
std::recursive_mutex& EngineMutex();
// Holds the engine for a setting or query from the host's threads, so a timer step never
// reads a setting half-written or changed under it.
[[nodiscard]] inline std::unique_lock<std::recursive_mutex> LockEngine() {
    return std::unique_lock<std::recursive_mutex>(EngineMutex());
}

// Delivers periodic ticks. The real one is a thread; tests install one they fire by hand.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts ticking every period_ms, first tick after one period; false when it could not.
    virtual bool Start(int period_ms, void (*tick)()) = 0;
    // Stops ticking. From outside a tick it also waits for a running tick to end.
    virtual void Stop() = 0;
};

// Replaces the tick source (nullptr restores the thread). Only while no timer runs.
void SetTickSourceForTesting(TickSource* source);
// True while a timer is registered for the request.
bool TimerRegistered();
// Consecutive ticks that ended early.
int TimerIdleTicks();
// The manual tick (nVen_PlayTTSTimerPlay): one synthesis step unless synthesis has ended,
// a command runs or the ring is full. True when the step was issued.
bool StepForHost();

// Ring room for a chunk of len bytes at the current write position.
bool RingCollision(uint32_t len);
// The play buffer was just allocated zeroed: the clear at a text's start then clears only
// what the ring has written into it since.
void RingZeroed(const unsigned char* buffer);
// Budget of a decode slice for the current sentence, in milliseconds.
int DecodeBudgetMs();
// True when the current sentence goes to unit selection.
bool SentenceUsesUnits();
// True once the last request has carried its text to the end (its last PCM is in the
// ring, or the text held nothing to say); false while it runs and when it was ended
// before (stop, error, idle guard).
bool TextFinished();
// Fixes the sampling-rate code of the request being prepared from the settings; while the
// request runs, the rate resolver answers it whatever the host selects for its next text.
void FixRequestRate();
// Replaces the synthesis timer's period (0 restores the voice's period), so a test can
// drive many sentences through the real timer thread quickly.
void SetTimerPeriodForTesting(int period_ms);

// The voice actor the settings would store for this language when asked for actor.
int StoredActor(int language, int actor);
// The rate code a request of this language would run at with the current rate setting.
int RateCodeFor(int language);
// The parametric model file a request of this language and voice actor opens: what the
// host can check for before it calls a voice available.
std::string ModelFileName(int language, int actor);

}  // namespace nven
