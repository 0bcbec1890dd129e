// Exception frames of the engine (bib_try scopes) and its fatal error. A frame lives on
// the stack of the function that opens it and is linked into the running task's chain;
// a throw is a long jump to a frame of the running task, so no destructor runs on the
// way: scopes free what they own in their handler and pass the error on. Fed by every
// engine, image and PDF function that owns memory; feeds the task entry's outer frame.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

struct KlScheduler;

// Exception codes and where they land.
enum KlExceptionCode : int32_t {
    kKlCodeRelease = 0,    // task released while still running: innermost frame
    kKlCodeFatal = 1,      // KlTerminate: outermost frame
    kKlCodeCancel = 2,     // host cancel: innermost frame
    kKlCodeShutdown = 3,   // engine shutdown or reset: outermost frame
};

struct KlTryFrame {
    KlScheduler* owner;      // the engine's scheduler; its running task owns the chain
    jmp_buf jump;            // where a throw lands (the save returns 1 there)
    uint8_t caught;          // set while the scope handles an exception
    KlTryFrame* enclosing;   // the frame that was innermost when this one opened, or null
    int32_t code;            // exception code, 0 when none
};

// The running task's innermost-frame field (the chain of frames opened while no task
// exists when the engine is not started).
KlTryFrame** KlInnermostFrame();

// Fills the frame (caught 0, code 0) and makes it the running task's innermost frame.
void KlTryOpen(KlTryFrame* frame);

// A scope reads:
//     KlTryFrame frame;
//     bib_try(frame) { ...work... }
//     bib_catch(frame) { ...free what the work owns...; KlRethrow(frame.owner); }
//     KlTryEnd(&frame);
// Locals changed inside the work and read in the handler must be volatile.
#define bib_try(frame) \
    KlTryOpen(&(frame)); \
    if (setjmp((frame).jump) == 0)
#define bib_catch(frame) else if (((frame).caught = 1) != 0)

// Closes a scope: the enclosing frame becomes innermost and takes over the caught flag
// and code; a caught fatal error (code 1) is raised again in the enclosing frame at once.
void KlTryEnd(KlTryFrame* frame);
// Jumps to the innermost frame; with no frame it traces and aborts the process.
[[noreturn]] void KlThrow(KlTryFrame** innermost);
// Raises code in the running task: codes 1 and 3 unwind straight to the outermost frame.
// A frame already handling an exception keeps its first code.
[[noreturn]] void KlThrowCode(KlScheduler* scheduler, int32_t code);
// Passes the innermost frame's exception on to its enclosing frame.
[[noreturn]] void KlRethrow(KlScheduler* scheduler);
// The engine's fatal error: document state terminated, last error -1, termination
// pending; ends the running task through its outermost frame (or the current event on
// the main context, or engine start when the engine is not started yet).
[[noreturn]] void KlTerminate();
// Called right after the last-error code is set; does nothing. Returns 0.
int KlErrorHook();

// A C++ object in the frame of a function that an engine throw may leave. The jump runs
// no destructor, and skipping one is undefined behaviour, so such objects never live in
// those frames directly: this holder is plain bytes (a jump over it skips nothing) and
// its owner ends the object's life with Destroy on every way out, its handler included.
template <typename T>
class KlFrameObject {
public:
    template <typename... Args>
    T* Make(Args&&... args) {
        made_ = true;
        return new (storage_) T(std::forward<Args>(args)...);
    }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    void Destroy() {
        if (made_) get()->~T();
        made_ = false;
    }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    volatile bool made_ = false;   // read in handlers after a long jump
};

// Whatever it holds, the holder itself has nothing for a jump to skip.
struct KlFrameProbe {
    ~KlFrameProbe();
};
static_assert(std::is_trivially_destructible_v<KlFrameObject<KlFrameProbe>>);
