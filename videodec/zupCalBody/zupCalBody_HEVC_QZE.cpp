// The HEVC body over the platform's OpenMAX IL decoder component. The engine's calls
// (Init, Dec, GetOutput, Reset, Close, the display and skip callbacks) become component
// commands and buffers; the component's callbacks, on its own threads, fill the locked
// queues and flags and post the event semaphore that the engine's thread waits on.
#include "zupCalBody_HEVC_QZE.h"

#include "zupCalBody_HEVC_queue.h"
#include "zupCalBody_common.h"

#include <OMXMaster.h>
#include <omx_params.h>
#include <OMX_Component.h>
#include <OMX_IVCommon.h>
#include <OMX_Video.h>
#include <VideoDisplayer.h>
#include <zupSAL.h>

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

namespace {

constexpr const char* kSource = "vendor/zupcasterine/zupCalBody/zupCalBody_HEVC_QZE.cpp";
constexpr const char* kTag = "zupCalBody_HEVC_QZE_ICS";
constexpr const char* kComponentName = "OMX.VisualOn.Video.Decoder.XXX";
constexpr const char* kRole = "video_decoder.hevc";
// An output header can pass through any of the three fill queues, and each queue is as deep as
// this limit. The allocation functions refuse a port that asks for more buffers, which also keeps
// the header arrays in VideoDecoderInfo within bounds.
constexpr uint32_t kMaxBuffers = zupcalbody::Queue<uint32_t>::kSlots;
// In OnFillBufferDone a picture that is paired with this value gets its length set to 0, so the
// value is reserved and cannot serve as the time stamp of a frame that should be shown.
constexpr uint32_t kNoTimeStamp = 0xFFFFFFFF;  // DTSQ's empty value and the end-of-stream marker
// The component's own extension codes.
constexpr OMX_U32 kCompressionHevc = 0x7F000006;
constexpr OMX_U32 kColorPlanar = 0x7F100001;
// Two thousand rounds are about two seconds of sleeping; the polling done in each round comes on
// top.
constexpr uint32_t kInputRounds = 2000;  // 1 ms rounds waiting for a free input buffer
// These add up in ReconfigureOutput: up to 1000 ms for the buffers to return, 2000 ms for the port
// to disable and 2000 ms for it to enable, so one Dec call can block for about five seconds.
constexpr uint32_t kPortChangeMs = 2000, kBufferReturnMs = 1000, kBufferReturnStepMs = 500, kDrainMs = 1000;
constexpr uint32_t kBehindStepMs = 16;  // added to a time stamp that would go backwards

// Init answers 0 on success and one of these on failure. By the time a failure is returned,
// whatever Init had created is released again and the caller's size, pitch and instance variables
// are untouched.
constexpr uint32_t kInitNoMemory = 21, kInitBadUserData = 1, kInitFailed = uint32_t(-1);

}  // namespace

using BufferQueue = zupcalbody::Queue<OMX_BUFFERHEADERTYPE*>;

// State of one decoder instance, shared by the engine's thread and the component's threads. The
// callbacks receive its address as their application pointer, so it must outlive the component.
// What the callbacks write is atomic or sits in a locked queue; the plain fields are written by
// the engine's calls.
struct VideoDecoderInfo {
    OMX_HANDLETYPE vdec_handle;         // the component
    android::OMXMaster* master;         // made it; destroyed at close
    OMX_CALLBACKTYPE callbacks;         // given to the component
    OMX_U32 iInputPortIndex, iOutputPortIndex;
    uint32_t nInputBuffers;             // input buffer count and headers, with our data blocks
    OMX_BUFFERHEADERTYPE* pInputBufHdrs[kMaxBuffers];
    uint8_t* pInputData[kMaxBuffers];
    // Doubles as the guard for pOutputBufHdrs: it is stored after the headers are in place and set
    // to 0 before they are freed, because IsOurOutput reads the array from the component's thread.
    std::atomic<uint32_t> nOutputBuffers;  // output buffers allocated by the component
    OMX_BUFFERHEADERTYPE* pOutputBufHdrs[kMaxBuffers];
    android::VideoDisplayer* displayer;  // the engine's displayer, or null
    uint32_t displayerId;
    uint32_t byteFormat;                 // framing of the configuration (start codes or lengths)
    uint8_t* config;                     // copy of the configuration
    int32_t configCapacity, configLength;
    struct {
        uint32_t width, height;          // after a crop change: the crop size
        uint32_t stride, sliceHeight;
        uint32_t countActual, countMin, bufferSize;
    } out;                               // output port definition as last read
    // Where the buffer headers rest. ebdq has input headers free for filling, fbdq output headers
    // the component returned, fbdq2 those handed to the engine and also newly allocated ones,
    // fbdq3 those shown and due to go back. Apart from the moment of a move, an output header is
    // in one of the three fill queues or with the component.
    BufferQueue ebdq, fbdq, fbdq2, fbdq3;
    zupcalbody::Queue<uint32_t> dtsq;    // time stamps of fed frames, decode order
    sem_t event;                         // posted by every component callback
    // settingsChanged has two meanings. Set by the event handler it says that the output port must
    // be rebuilt; during ReconfigureOutput it means that a port command is still running, and the
    // command's completion event clears it.
    std::atomic<bool> settingsChanged, cropChanged;  // set by the event handler
    std::atomic<int32_t> lastError;      // OMX error the component reported, 0 = none
    std::atomic<bool> inputFlushed, outputFlushed;
    std::atomic<bool> eosSent, eosReceived;
    std::atomic<bool> outputSeen;        // since the last reset
    // While this is false, pictures take their time stamps from dtsq in the order the frames were
    // fed. Once it is true, dtsq is neither filled nor read and the stamp the component returns
    // with the buffer is used.
    std::atomic<bool> reordering;        // some frame had DTS != PTS; for the instance's life
    uint32_t lastFedPts;
    // Atomic because OnFillBufferDone reads it on the component's thread as a substitute when dtsq
    // has run empty, while GetOutput writes it on the engine's.
    std::atomic<uint32_t> lastReturnedTs;
    uint32_t m_MinUndequeuedBufs;        // output buffers the display keeps: always 0
    uint32_t instanceNumber;             // the engine's handle
};

namespace {

using Info = VideoDecoderInfo;
constexpr auto Lookup = zupcalbody::Lookup<Info>;


uint32_t Tick() { return g_zupSALEtcTable.GetTickMs(); }
void Sleep(uint32_t ms) { g_zupSALTaskTable.SleepMs(ms); }

// Evaluates the condition until it holds, waiting on the event semaphore in between,
// for at most budget ms (single waits of at most step ms when step is given).
template <class F>
bool WaitForEvent(Info* p, uint32_t budget, uint32_t step, F condition) {
    // The condition is tested before the first wait and once more after the last one, so an event
    // that arrives just at the deadline still counts. Posts made before the call are kept in the
    // semaphore's count; they cost extra evaluations but no wake-up is lost.
    const uint32_t start = Tick();
    while (!condition()) {
        // The unsigned difference stays right when the millisecond counter wraps: a start of
        // 0xFFFFFFF0 and a current tick of 0x10 give 32 ms.
        const uint32_t spent = Tick() - start;
        if (spent >= budget) return false;
        uint32_t wait = budget - spent;
        if (step != 0 && wait > step) wait = step;
        // sem_timedwait takes an absolute real-time deadline and rejects a nanosecond part of a
        // full second or more. A wait of 1500 ms from 10.7 s gives 11 s and 1,200,000,000 ns,
        // which the carry below turns into 12 s and 200,000,000 ns.
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += wait / 1000;
        deadline.tv_nsec += long(wait % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        // A timeout or an interrupting signal is normal here, since the loop tests the condition
        // again and works out the time left. Other errors are traced and the loop still ends with
        // the budget.
        if (sem_timedwait(&p->event, &deadline) != 0 && errno != ETIMEDOUT && errno != EINTR)
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "Error while waiting errno(%d)", errno);
    }
    return true;
}

// Pass wait as false for a change that cannot complete until buffers are allocated or freed, as
// between Loaded and Idle. Waiting here would then run into the timeout, because the caller has
// not yet done its part.
OMX_ERRORTYPE SendState(Info* p, OMX_STATETYPE state, bool wait) {
    OMX_ERRORTYPE err = OMX_SendCommand(p->vdec_handle, OMX_CommandStateSet, state, nullptr);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_STATE, 3, "SendCommand with state=%d failed with err(%#.8x)\n", int(state),
                        unsigned(err));
        return err;
    }
    return wait ? WaitForState(p->vdec_handle, state, OMX_StateInvalid) : OMX_ErrorNone;
}

// Wipes what the last round left in the header before the component fills it again. The zero
// length matters most: zupCALBody_OMX_CheckForOutput and GetOutput tell a picture from an empty
// buffer by nFilledLen alone.
OMX_ERRORTYPE GiveToComponent(Info* p, OMX_BUFFERHEADERTYPE* h, const char* caller) {
    h->nFlags &= ~OMX_U32(OMX_BUFFERFLAG_EOS);
    h->nFilledLen = 0;
    h->nTimeStamp = 0;
    h->nOutputPortIndex = p->iOutputPortIndex;
    h->pAppPrivate = p;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "[%s %d] Calling ftb with pBuffer(%p)", kTag, __LINE__,
                    static_cast<void*>(h->pBuffer));
    OMX_ERRORTYPE err = OMX_FillThisBuffer(p->vdec_handle, h);
    if (err != OMX_ErrorNone)
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] - OMX_FillThisBuffer() failed with result(0x%x)\n", caller,
                        __LINE__, unsigned(err));
    return err;
}

OMX_ERRORTYPE PrimeQueue(Info* p, BufferQueue& q, const char* caller) {
    for (OMX_BUFFERHEADERTYPE* h = q.pop(); h != nullptr; h = q.pop()) {
        OMX_ERRORTYPE err = GiveToComponent(p, h, caller);
        if (err != OMX_ErrorNone) return err;
    }
    return OMX_ErrorNone;
}

// The count is read once, so the loop has a fixed bound. While the output port is being rebuilt
// the count is 0 and no header is accepted.
bool IsOurOutput(Info* p, OMX_BUFFERHEADERTYPE* h) {
    const uint32_t n = p->nOutputBuffers.load();
    for (uint32_t i = 0; i < n; ++i)
        if (p->pOutputBufHdrs[i] == h) return true;
    return false;
}

// Number of output buffers that are not with the component. When it reaches nOutputBuffers the
// component has nothing left to decode into, and the port's buffers can be freed. The three queues
// are counted one after another, so a header in the middle of a move may be missed.
uint32_t HeldOutputs(Info* p) { return p->fbdq.count() + p->fbdq2.count() + p->fbdq3.count(); }

// --- the component's callbacks ---------------------------------------------------------

OMX_ERRORTYPE OnEvent(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2, OMX_PTR) {
    // Runs on a component thread. It records what happened in flags and posts the semaphore; port
    // commands, resets and crop queries are left to the engine's thread, which finds the flags at
    // its next check.
    Info* p = static_cast<Info*>(app);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] EventHandler type(%d)\n", kTag, __LINE__, int(event));
    switch (event) {
        case OMX_EventCmdComplete:
            if (data1 == OMX_CommandStateSet) {
                const char* name = data2 == OMX_StateLoaded      ? "OMX_StateLoaded"
                                   : data2 == OMX_StateIdle      ? "OMX_StateIdle"
                                   : data2 == OMX_StateExecuting ? "OMX_StateExecuting"
                                                                 : "OMX_StatePause";
                zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] OMX_CommandStateSet && nData2 == %s\n", kTag, __LINE__,
                                name);
            } else if (data1 == OMX_CommandFlush) {
                zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] nData1 == OMX_CommandFlush port == %d\n", kTag, __LINE__,
                                int(data2));
                // A flush of all ports reports its completion port by port, so each port has its
                // own flag and ResetBody waits for both.
                if (data2 == p->iOutputPortIndex) p->outputFlushed = true;
                if (data2 == p->iInputPortIndex) p->inputFlushed = true;
            } else if (data1 == OMX_CommandPortDisable) {
                zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] nData1 == OMX_CommandPortDisable ndata2=%d\n", kTag,
                                __LINE__, int(data2));
                // Tells ReconfigureOutput that the disable has completed, which happens after the
                // port's buffers have been freed.
                p->settingsChanged = false;
            } else if (data1 == OMX_CommandPortEnable) {
                zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] nData1 == OMX_CommandPortEnable ndata2=%d\n", kTag,
                                __LINE__, int(data2));
                if (data2 == p->iOutputPortIndex) p->settingsChanged = false;
            }
            break;
        case OMX_EventError:
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] OMX_EventError %x, handle %p", kTag, __LINE__,
                            unsigned(data1), static_cast<void*>(p));
            // Nothing is repaired here. HandleError finds the code on the engine's thread and
            // decides between a reset and a failed call; a later error overwrites an earlier one
            // that was not yet seen.
            p->lastError = static_cast<int32_t>(data1);
            break;
        case OMX_EventPortSettingsChanged:
            zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] OMX_EventPortSettingsChanged %d %d\n", kTag, __LINE__,
                            int(data1), int(data2));
            if (data1 == p->iOutputPortIndex) {
                // A crop change leaves the buffers usable and needs just a new visible size. Other
                // changes of the output port need its buffers to be freed and allocated again.
                if (data2 == OMX_IndexConfigCommonOutputCrop) {
                    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] OMX_IndexConfigCommonOutputCrop Received.\n", kTag,
                                    __LINE__);
                    p->cropChanged = true;
                } else {
                    p->settingsChanged = true;
                }
            }
            break;
        case OMX_EventBufferFlag:
            if (data2 & OMX_BUFFERFLAG_EOS) {
                zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] OMXPLAYER: EOS received on hEndComponent2\n", kTag,
                                __LINE__);
                p->eosReceived = true;
            }
            break;
        default:
            zupSAL_TraceCat(ZUPSAL_CAT_STATE, 3, "[%s %d] Default event %d\n", kTag, __LINE__, int(event));
            break;
    }
    // Posted after the flags are set, so that a thread woken by it finds them when it evaluates
    // its condition again.
    sem_post(&p->event);
    return OMX_ErrorNone;
}

OMX_ERRORTYPE OnEmptyBufferDone(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
    Info* p = static_cast<Info*>(app);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] EmptyBufferDone\n", kTag, __LINE__);
    p->ebdq.push(h);
    sem_post(&p->event);
    return OMX_ErrorNone;
}

OMX_ERRORTYPE OnFillBufferDone(OMX_HANDLETYPE, OMX_PTR app, OMX_BUFFERHEADERTYPE* h) {
    Info* p = static_cast<Info*>(app);
    // The component counts in microseconds, the body in milliseconds. Submit multiplied by 1000,
    // so a frame fed at 40 travels as 40000 and is 40 again here.
    h->nTimeStamp /= 1000;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] FillBufferDone dts(%u) nFilledLen(%u) pBuffer(%p)\n", kTag,
                    __LINE__, unsigned(h->nTimeStamp), unsigned(h->nFilledLen), static_cast<void*>(h->pBuffer));
    if (!IsOurOutput(p, h)) {
        // Storing it would hand the engine memory the body never gave the component.
        zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0, "[%s %d] FillBufferDone got a buffer that is not ours, pBuffer(%p)!\n",
                        kTag, __LINE__, static_cast<void*>(h));
    } else if (p->fbdq.search(h) || p->fbdq2.search(h) || p->fbdq3.search(h)) {
        // Queued a second time, the header would be given to the component twice and HeldOutputs
        // would count one buffer as two.
        zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0,
                        "[%s %d] FillBufferDone got a buffer we already have (%d), pBuffer(0x%x, 0x%x)!\n", kTag,
                        __LINE__, int(p->fbdq.count()), unsigned(uintptr_t(h)), unsigned(uintptr_t(h->pBuffer)));
    } else {
        // Buffers that come back empty must not take an entry from dtsq: the stamps of the
        // pictures after them would all shift by one.
        if (h->nFilledLen > 0 && !p->reordering) {
            uint32_t ts;
            if (p->dtsq.count() == 0) {
                zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0, "[%s %d] FillBufferDone dtsq is empty! Throwing out buffer\n", kTag,
                                __LINE__);
                // The picture is still queued. It repeats the stamp GetOutput returned last, which
                // keeps time from running backwards.
                ts = p->lastReturnedTs;
            } else {
                ts = p->dtsq.pop();
            }
            if (ts == kNoTimeStamp) {
                // The end-of-stream marker or a frame fed before a reset: nothing to show.
                h->nFilledLen = 0;
            }
            h->nTimeStamp = ts;
        }
        // Empty buffers count as well. From here on ResetBody flushes the component instead of
        // just marking the queued time stamps.
        p->outputSeen = true;
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] FillBufferDone dts(%u) nFilledLen(%u) , pBuffer(0x%x, 0x%x), %u\n",
                        kTag, __LINE__, unsigned(h->nTimeStamp), unsigned(h->nFilledLen), unsigned(uintptr_t(h)),
                        unsigned(uintptr_t(h->pBuffer)), unsigned(p->dtsq.count()));
        // Comes last because the engine's thread may fetch the header as soon as it is queued; its
        // length and time stamp must be final by then.
        p->fbdq.push(h);
    }
    sem_post(&p->event);
    return OMX_ErrorNone;
}

// --- output port reconfiguration and reset ---------------------------------------------

void ReconfigureOutput(Info* p);

// Pictures still waiting in FillBDQ would be freed with their buffers: the engine
// fetches them first, and the port is reconfigured once none is left. Pictures handed
// out (FillBDQ2) are still being read by the engine until its display or skip callback
// gives them back, so the buffers stay until then too.
bool ReconfigureOutputWhenFetched(Info* p) {
    // On false settingsChanged stays set, so later Dec calls try again until the engine has
    // fetched the pictures and returned them. The output check also recycles empty buffers, which
    // therefore do not hold up the change.
    if (zupCALBody_OMX_CheckForOutput(p) || p->fbdq2.count() > 0) return false;
    ReconfigureOutput(p);
    return true;
}

// Follows the OpenMAX sequence of disable, free, enable, allocate. The disable is sent first
// because it makes the component return its buffers, and it completes only when they are freed;
// the enable likewise completes only when the new ones exist. That is why each wait comes after
// the buffer work and not right after the command.
void ReconfigureOutput(Info* p) {
    OMX_SendCommand(p->vdec_handle, OMX_CommandPortDisable, p->iOutputPortIndex, nullptr);
    FreeOMXOutputBuffers(p);
    if (!WaitForEvent(p, kPortChangeMs, 0, [p] { return !p->settingsChanged; })) return;
    // Set before the command goes out. The completion can arrive on another thread before
    // OMX_SendCommand returns, and setting the flag afterwards would wipe it out and cost the full
    // wait.
    p->settingsChanged = true;
    OMX_ERRORTYPE err = OMX_SendCommand(p->vdec_handle, OMX_CommandPortEnable, p->iOutputPortIndex, nullptr);
    if (err == OMX_ErrorNone) err = AllocOMXOutputBuffers(p, true);
    if (err != OMX_ErrorNone) p->lastError = static_cast<int32_t>(err);
    WaitForEvent(p, kPortChangeMs, 0, [p] { return !p->settingsChanged; });
    // The new headers were placed in fbdq2, the queue this function empties into the component.
    PrimeFillBuffersSkip(p);
}

// Takes one of two ways. Once the component has returned an output buffer, both ports are flushed
// and the stream state starts anew. Before that nothing is flushed; the queued time stamps are
// marked so that the old frames' pictures are dropped as they arrive.
void ResetBody(Info* p) {
    if (p->outputSeen) {
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 0, "[%s %d] zupCALBody_Video_HEVC_QZE_Reset start \n", kTag, __LINE__);
        p->inputFlushed = false;
        p->outputFlushed = false;
        OMX_SendCommand(p->vdec_handle, OMX_CommandFlush, OMX_ALL, nullptr);
        uint32_t waited = 0;
        while (!p->inputFlushed && waited < 1500) {
            Sleep(1);
            ++waited;
        }
        if (!p->inputFlushed) zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "input flush never came!");
        // Both waits share 2000 rounds. If the input flush took 300, the output flush gets 1200 +
        // 500 = 1700; if it took the whole 1500, 500 remain. When the input flush never came, the
        // output flush still gets 2000.
        uint32_t budget = p->inputFlushed ? (1500 - waited) + 500 : 2000;
        if (waited == 0) budget = 2000;
        while (!p->outputFlushed && budget > 0) {
            Sleep(1);
            --budget;
        }
        if (!p->outputFlushed) zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "output flush never came!");
        // Gives back the buffers of all three fill queues, including pictures the engine has
        // fetched but not yet returned. Their planes must not be read after a reset, since the
        // component may overwrite them.
        PrimeFillBuffersReset(p);
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] reset fin.\n", kTag, __LINE__);
        p->lastFedPts = 0;
        p->lastReturnedTs = 0;
        // The flush discarded the frames these stamps belonged to. Left in the queue, they would
        // be paired with the first pictures after the reset.
        p->dtsq.clear();
        p->eosSent = false;
        p->eosReceived = false;
        p->lastError = 0;
        p->outputSeen = false;
    } else {
        // The pictures of frames fed before the reset are still to come: they come out
        // empty and are recycled.
        p->dtsq.forEach([](uint32_t& ts) { ts = kNoTimeStamp; });
    }
}

// --- decoding --------------------------------------------------------------------------

enum class Outcome { kGoOn, kReturn };

// A stored component error: OMX_ErrorFormatNotDetected resets the body and decoding goes
// on; any other fails the call.
Outcome HandleError(Info* p, uint32_t* result) {
    // A fatal error is not cleared here, so following calls can meet it again. A reset that
    // flushes sets it back to 0.
    const int32_t err = p->lastError;
    if (err == 0) return Outcome::kGoOn;
    OMX_STATETYPE state = OMX_StateInvalid;
    OMX_GetState(p->vdec_handle, &state);
    zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "%d Error occurred during decode... err(%#.8x) current_state(%u)", __LINE__,
                    unsigned(err), unsigned(state));
    if (err == int32_t(OMX_ErrorFormatNotDetected)) {
        ResetBody(p);
        // ResetBody clears the error only on its flushing way, so it is cleared here for the other
        // one.
        p->lastError = 0;
        return Outcome::kGoOn;
    }
    *result |= ZUPCAL_DEC_FAILED;
    return Outcome::kReturn;
}

// Waits for a free input buffer; kReturn when the call must end (result set).
Outcome WaitForInput(Info* p, uint32_t* result, bool eos) {
    // Output, port changes and errors are served inside the loop because the component may be
    // unable to return an input buffer before its output side moves on. With a free input buffer
    // at hand the loop body is not entered at all.
    for (uint32_t round = 0; p->ebdq.count() == 0; ++round) {
        if (round >= kInputRounds) {
            if (eos) {
                zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "%d   pVDI->ebdq.nFilled %d", __LINE__, int(p->ebdq.count()));
            } else {
                zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "%d _iConfigLen %d,  pVDI->ebdq.nFilled %d , %d", __LINE__,
                                int(p->configLength), int(p->ebdq.count()), int(p->nInputBuffers));
            }
            *result |= ZUPCAL_DEC_FAILED;
            ResetBody(p);
            return Outcome::kReturn;
        }
        if (p->settingsChanged && ReconfigureOutputWhenFetched(p)) *result |= ZUPCAL_VDEC_RET_SETTINGS_CHANGED;
        if (HandleError(p, result) == Outcome::kReturn) return Outcome::kReturn;
        if (zupCALBody_OMX_CheckForOutput(p)) {
            *result = (*result & ~uint32_t{ZUPCAL_DEC_FAILED}) | ZUPCAL_DEC_READY;
            // Ready without the consumed bit tells the engine to fetch the picture and call again
            // with the same frame, which has not been fed.
            return Outcome::kReturn;
        }
        Sleep(1);
    }
    return Outcome::kGoOn;
}

Outcome Submit(Info* p, OMX_BUFFERHEADERTYPE* h, uint32_t* result) {
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2,
                    "[%s %d] Calling etb with nFilledLen(%u) pBuffer(%p) nTimeStamp(%lld) nFlags(0x%x)", kTag,
                    __LINE__, unsigned(h->nFilledLen), static_cast<void*>(h->pBuffer), (long long)h->nTimeStamp,
                    unsigned(h->nFlags));
    // From milliseconds to microseconds; OnFillBufferDone divides again. Callers set the time in
    // milliseconds.
    h->nTimeStamp *= 1000;
    h->pAppPrivate = p;
    h->nInputPortIndex = p->iInputPortIndex;
    OMX_ERRORTYPE err = OMX_EmptyThisBuffer(p->vdec_handle, h);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] - OMX_EmptyThisBuffer() failed with result(0x%x)\n", kTag,
                        __LINE__, unsigned(err));
        // The component did not take the buffer, so it goes back among the free ones. Otherwise
        // each refusal would leave one input buffer less, and FreeOMXInputBuffers would wait for
        // it in vain.
        p->ebdq.push(h);
        zupcalbody::SetFailed(result);
        return Outcome::kReturn;
    }
    return Outcome::kGoOn;
}

// Feeds one frame; kReturn when the call ends here.
Outcome Feed(Info* p, const uint8_t* frame, int32_t length, uint32_t pts, uint32_t* result) {
    // Looks at the header without removing it, so that a frame refused for its size leaves the
    // input buffer in the free queue. WaitForInput must have succeeded before this call.
    OMX_BUFFERHEADERTYPE* h = p->ebdq.peek();
    if (h == nullptr) return Outcome::kReturn;
    if (length < 0 || uint32_t(length) > h->nAllocLen) {
        // Copying would run past the component's buffer; the frame is lost instead.
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] frame of %d bytes does not fit an input buffer of %u\n", kTag,
                        __LINE__, int(length), unsigned(h->nAllocLen));
        zupcalbody::SetFailed(result);
        return Outcome::kReturn;
    }
    h = p->ebdq.pop();
    std::memcpy(h->pBuffer, frame, size_t(length));
    h->nFilledLen = OMX_U32(length);
    h->nOffset = 0;
    h->nTimeStamp = pts;
    // The stamp is queued before the buffer is submitted. The picture can come back on the
    // component's thread before Submit returns, and would then find dtsq empty or take another
    // frame's stamp.
    if (!p->reordering && !p->dtsq.push(pts))
        zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0, "[HEVC_QZE] something wrong %d, %d, %d\n", __LINE__,
                        int(p->dtsq.count()), int(pts));
    h->nFlags = OMX_BUFFERFLAG_ENDOFFRAME;
    return Submit(p, h, result);
}

// The end of stream travels as an empty input buffer with the EOS flag. Its marker in dtsq makes a
// picture that gets paired with it come out empty, so the engine is not shown one frame too many.
Outcome SendEndOfStream(Info* p, uint32_t* result) {
    if (WaitForInput(p, result, true) == Outcome::kReturn) return Outcome::kReturn;
    OMX_BUFFERHEADERTYPE* h = p->ebdq.pop();
    h->nFilledLen = 0;
    h->nOffset = 0;
    h->nFlags = OMX_BUFFERFLAG_EOS | OMX_BUFFERFLAG_ENDOFFRAME;
    h->nTimeStamp = kNoTimeStamp;
    if (!p->reordering && !p->dtsq.push(kNoTimeStamp)) zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "something wrong.");
    if (Submit(p, h, result) == Outcome::kReturn) return Outcome::kReturn;
    // Set only once the component has accepted the buffer, so after a refused submission the next
    // call can send it again. From here on Dec goes to Drain.
    p->eosSent = true;
    return Outcome::kGoOn;
}

// After the end of stream went out: the remaining pictures, then bit 4.
void Drain(Info* p, uint32_t pts, uint32_t flags, uint32_t* result) {
    if (pts != p->lastFedPts || !(flags & kHevcDecFlagEndOfStream))
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%d] odd %u, %u, %d", int(pts), unsigned(pts), unsigned(p->lastFedPts),
                        int(flags));
    // The first pass takes a picture that is already there or waits for one; the second looks once
    // more after the wait. If the end has already been signalled there is no wait.
    for (int pass = 0; pass < 2; ++pass) {
        if (zupCALBody_OMX_CheckForOutput(p)) {
            *result = (*result & ~uint32_t{ZUPCAL_DEC_FAILED}) | ZUPCAL_DEC_READY;
            OMX_BUFFERHEADERTYPE* head = p->fbdq.peek();
            // The last picture is recognised by its time stamp. With lastFedPts at 200, a head
            // picture of 160 reports ready alone and the engine calls again, while one of 200 also
            // reports consumed.
            if (head != nullptr && uint32_t(head->nTimeStamp) == p->lastFedPts) *result |= ZUPCAL_DEC_CONSUMED;
            return;
        }
        if (pass == 1) break;
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[HEVC_QZE DEC %d] sent eos err %d, %d", __LINE__, int(p->lastError),
                        int(p->eosReceived.load()));
        bool came = false;
        if (!p->eosReceived) {
            came = WaitForEvent(p, kDrainMs, 0, [p, result] {
                // The pictures after the change are read with the new size.
                if (p->settingsChanged && ReconfigureOutputWhenFetched(p)) *result |= ZUPCAL_VDEC_RET_SETTINGS_CHANGED;
                // An error ends the wait like a picture does, so that HandleError below can judge
                // it at once instead of after the full second.
                if (zupCALBody_OMX_CheckForOutput(p) || p->lastError != 0) return true;
                // Posts that piled up in the semaphore make its wait return immediately. The pause
                // keeps the loop from spinning through them.
                Sleep(10);
                return false;
            });
        }
        if (!came) break;
        if (HandleError(p, result) == Outcome::kReturn) return;
    }
    // The component signals the end after its last pictures: read the flag first, so that
    // pictures which came while the wait ran out are not reported as the end.
    const bool ended = p->eosReceived;
    if (zupCALBody_OMX_CheckForOutput(p)) {
        *result = (*result & ~uint32_t{ZUPCAL_DEC_FAILED}) | ZUPCAL_DEC_READY;
        return;
    }
    // The consumed bit goes with the end-of-stream bit only if the component signalled its end.
    // When the wait just ran out, the end-of-stream bit is set alone.
    zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[HEVC_QZE DEC %d] sent eos but no output came!", __LINE__);
    *result |= ended ? (ZUPCAL_DEC_CONSUMED | ZUPCAL_VDEC_RET_END_OF_STREAM) : ZUPCAL_VDEC_RET_END_OF_STREAM;
}

// The crop the component announced: the stored size, and the displayer's visible size.
bool TakeCropChange(Info* p) {
    // Cleared before the rectangle is read: a further crop event that arrives during the read sets
    // it again and is handled by a later call.
    p->cropChanged = false;
    OMX_CONFIG_RECTTYPE crop;
    InitOMXParams(&crop);
    crop.nPortIndex = p->iOutputPortIndex;
    const OMX_ERRORTYPE err = OMX_GetConfig(p->vdec_handle, OMX_IndexConfigCommonOutputCrop, &crop);
    p->lastError = static_cast<int32_t>(err);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] OMX_IndexConfigCommonOutputCrop failed err(%d)\n", kTag,
                        __LINE__, int(err));
        return false;
    }
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] OMX_IndexConfigCommonOutputCrop(%d %d %d %d )\n", kTag, __LINE__,
                    int(crop.nLeft), int(crop.nTop), int(crop.nWidth), int(crop.nHeight));
    // Stride and slice height stay as they are, because the buffers did not change. Width and
    // height then describe the visible part of a larger picture.
    p->out.width = crop.nWidth;
    p->out.height = crop.nHeight;
    if (p->displayer != nullptr) p->displayer->setVisibleSize(0, 0, int32_t(crop.nWidth), int32_t(crop.nHeight));
    return true;
}

// Last step of an instance's life. The component must be gone by now, since its callbacks use the
// queues and the semaphore. The record was built with placement new in memory from the SAL table,
// hence the explicit destructor call before Free.
void FreeRecord(Info* p) {
    p->ebdq.destroy();
    p->fbdq.destroy();
    p->fbdq2.destroy();
    p->fbdq3.destroy();
    p->dtsq.destroy();
    sem_destroy(&p->event);
    g_zupSALMemoryTable.Free(p->config, kSource, __LINE__);
    p->~Info();
    g_zupSALMemoryTable.Free(p, kSource, __LINE__);
}

// Gives the component back and everything InitHandles made.
void ReleaseComponent(Info* p) {
    // The component goes first, because it works on the input data blocks freed below. It copes
    // with a set-up that stopped halfway: the counts say how many blocks exist, and after
    // CloseHandles has freed the buffers they are 0, so no block is freed twice.
    if (p->vdec_handle != nullptr) {
        OMX_FreeHandle(p->vdec_handle);
        OMX_Deinit();
        p->vdec_handle = nullptr;
    }
    for (uint32_t i = 0; i < p->nInputBuffers; ++i) g_zupSALMemoryTable.Free(p->pInputData[i], kSource, __LINE__);
    p->nInputBuffers = 0;
    p->nOutputBuffers = 0;
    delete p->master;
    p->master = nullptr;
}

bool StoreConfig(Info* p, const uint8_t* config, int32_t length) {
    // No configuration is a valid case: the length stays 0 and InitHandles sends no configuration
    // buffer.
    if (length <= 0 || config == nullptr) {
        p->configLength = 0;
        return true;
    }
    if (length > p->configCapacity) {
        // The new block is obtained before the old one is freed, so a failed allocation leaves the
        // stored configuration intact.
        auto* grown = static_cast<uint8_t*>(g_zupSALMemoryTable.Malloc(length, kSource, __LINE__));
        if (grown == nullptr) return false;
        g_zupSALMemoryTable.Free(p->config, kSource, __LINE__);
        p->config = grown;
        p->configCapacity = length;
    }
    std::memcpy(p->config, config, size_t(length));
    p->configLength = length;
    return true;
}

OMX_ERRORTYPE SetFormat(Info* p, OMX_U32 port, OMX_U32 compression) {
    OMX_VIDEO_PARAM_PORTFORMATTYPE format;
    // Walks the port's format list until the component refuses an index, which marks the end of
    // the list. The first entry with the wanted compression is selected, with the planar colour
    // format written into it. If no entry matches, nothing is set and the result is still
    // OMX_ErrorNone.
    for (OMX_U32 index = 0;; ++index) {
        InitOMXParams(&format);
        format.nPortIndex = port;
        format.nIndex = index;
        if (OMX_GetParameter(p->vdec_handle, OMX_IndexParamVideoPortFormat, &format) != OMX_ErrorNone) break;
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2,
                        "[%s %d] OMX_GetParameter eCompressionFormat=0x%X eColorFormat=0x%X for nIndex=%d, %d %d\n",
                        kTag, __LINE__, unsigned(format.eCompressionFormat), unsigned(format.eColorFormat), int(index),
                        int(port), int(compression));
        if (OMX_U32(format.eCompressionFormat) == compression) {
            format.eColorFormat = static_cast<OMX_COLOR_FORMATTYPE>(kColorPlanar);
            return OMX_SetParameter(p->vdec_handle, OMX_IndexParamVideoPortFormat, &format);
        }
    }
    return OMX_ErrorNone;
}

OMX_ERRORTYPE GetPortDefinition(Info* p, OMX_U32 port, OMX_PARAM_PORTDEFINITIONTYPE* def) {
    InitOMXParams(def);
    def->nPortIndex = port;
    return OMX_GetParameter(p->vdec_handle, OMX_IndexParamPortDefinition, def);
}

}  // namespace

extern "C" {

// --- component set-up and tear-down ----------------------------------------------------

OMX_ERRORTYPE WaitForState(OMX_HANDLETYPE component, OMX_STATETYPE state, OMX_STATETYPE alternative) {
    // Polls 101 times at 10 ms, about one second in all. OMX_ErrorNone means that one of the two
    // given states was reached, not which one.
    OMX_STATETYPE current = OMX_StateInvalid;
    for (int i = 0; i <= 100; ++i) {
        OMX_GetState(component, &current);
        if (current == state || current == alternative) return OMX_ErrorNone;
        Sleep(10);
    }
    zupSAL_TraceCat(ZUPSAL_CAT_STATE, 3, "Wait for SendCommand with state=%d  cur state %d \n", int(state),
                    int(current));
    return OMX_ErrorTimeout;
}

OMX_ERRORTYPE AllocOMXInputBuffers(VideoDecoderInfo* p) {
    OMX_PARAM_PORTDEFINITIONTYPE def;
    OMX_ERRORTYPE err = GetPortDefinition(p, p->iInputPortIndex, &def);
    if (err != OMX_ErrorNone) return err;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1,
                    "%d %s - iport(%d), nBufferCountMin(%lu), nBufferCountActual(%lu), nBufferSize(%lu)\n", __LINE__,
                    __func__, int(p->iInputPortIndex), (unsigned long)def.nBufferCountMin,
                    (unsigned long)def.nBufferCountActual, (unsigned long)def.nBufferSize);
    // The header arrays and the queue have kMaxBuffers places; a larger count would write past
    // them.
    if (def.nBufferCountActual > kMaxBuffers) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[cal %d] cannot handle size=%d. max is %d", __LINE__,
                        int(def.nBufferCountActual), int(kMaxBuffers));
        return OMX_ErrorInsufficientResources;
    }
    p->ebdq.setCapacity(def.nBufferCountActual);
    for (uint32_t i = 0; i < def.nBufferCountActual; ++i) {
        // The body owns the input memory and lends it to the component through OMX_UseBuffer.
        // Output buffers, in contrast, are allocated by the component itself.
        auto* data = static_cast<uint8_t*>(g_zupSALMemoryTable.Malloc(int32_t(def.nBufferSize), kSource, __LINE__));
        OMX_BUFFERHEADERTYPE* h = nullptr;
        err = data == nullptr ? OMX_ErrorInsufficientResources
                              : OMX_UseBuffer(p->vdec_handle, &h, p->iInputPortIndex, p, def.nBufferSize, data);
        if (err != OMX_ErrorNone) {
            g_zupSALMemoryTable.Free(data, kSource, __LINE__);
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "%d %s - OMX_AllocateBuffer for input with result(%d, 0x%x)\n",
                            __LINE__, __func__, int(err), unsigned(err));
            return err;
        }
        p->pInputData[i] = data;
        p->pInputBufHdrs[i] = h;
        // Counted one by one, so a failure leaves an exact number. If the third buffer fails, the
        // count is 2 and ReleaseComponent frees those two blocks; the third block was freed above.
        p->nInputBuffers = i + 1;
        p->ebdq.push(h);
    }
    return OMX_ErrorNone;
}

OMX_ERRORTYPE AllocOMXOutputBuffers(VideoDecoderInfo* p, bool store_size) {
    OMX_PARAM_PORTDEFINITIONTYPE def;
    OMX_ERRORTYPE err = GetPortDefinition(p, p->iOutputPortIndex, &def);
    if (err != OMX_ErrorNone) return err;
    // The count may not fall below the component's minimum plus what the display keeps. With an
    // actual count of 2, a minimum of 4 and none kept, 4 are requested.
    if (def.nBufferCountActual < def.nBufferCountMin + p->m_MinUndequeuedBufs)
        def.nBufferCountActual = def.nBufferCountMin + p->m_MinUndequeuedBufs;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1,
                    "[%s %d] portDef.nBufferCountActual %d portDef.nBufferCountMin %d, pVDI->m_MinUndequeuedBufs %d\n",
                    kTag, __LINE__, int(def.nBufferCountActual), int(def.nBufferCountMin), int(p->m_MinUndequeuedBufs));
    OMX_SetParameter(p->vdec_handle, OMX_IndexParamPortDefinition, &def);
    // Read back because the component may adjust what it was given. The values it reports now, not
    // the requested ones, decide size and count.
    err = GetPortDefinition(p, p->iOutputPortIndex, &def);
    if (err != OMX_ErrorNone) return err;
    const OMX_VIDEO_PORTDEFINITIONTYPE& v = def.format.video;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1,
                    "%d %s - oport(%d), nFrameWidth(%lu), nFrameHeight(%lu), nStride(%lx), nSliceHeight,(%lx), "
                    "nBufferCountMin(%lu), nBufferCountActual(%lu), nBufferSize(%lu)\n",
                    __LINE__, __func__, int(p->iOutputPortIndex), (unsigned long)v.nFrameWidth,
                    (unsigned long)v.nFrameHeight, (unsigned long)v.nStride, (unsigned long)v.nSliceHeight,
                    (unsigned long)def.nBufferCountMin, (unsigned long)def.nBufferCountActual,
                    (unsigned long)def.nBufferSize);
    p->out.stride = uint32_t(v.nStride);
    p->out.sliceHeight = v.nSliceHeight;
    p->out.countActual = def.nBufferCountActual;
    p->out.countMin = def.nBufferCountMin;
    p->out.bufferSize = def.nBufferSize;
    if (store_size) {
        p->out.width = v.nFrameWidth;
        p->out.height = v.nFrameHeight;
    }
    if (def.nBufferCountActual != p->nOutputBuffers)
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "nBufferCountMin(%d) nBufferCountActual(%d) nOutputBuffers(%d)",
                        int(def.nBufferCountMin), int(def.nBufferCountActual), int(p->nOutputBuffers.load()));
    if (def.nBufferCountActual > kMaxBuffers) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[cal %d] cannot handle size=%d. max is %d", __LINE__,
                        int(def.nBufferCountActual), int(kMaxBuffers));
        return OMX_ErrorInsufficientResources;
    }
    p->fbdq.setCapacity(def.nBufferCountActual);
    p->fbdq2.setCapacity(def.nBufferCountActual);
    p->fbdq3.setCapacity(def.nBufferCountActual);
    OMX_ERRORTYPE failed = OMX_ErrorNone;
    uint32_t n = 0;
    // One failure does not stop the loop, and the headers obtained are stored without gaps. With 5
    // buffers and the third refused, entries 0 to 3 are filled and n is 4, yet the function still
    // reports the error.
    for (uint32_t i = 0; i < def.nBufferCountActual; ++i) {
        OMX_BUFFERHEADERTYPE* h = nullptr;
        err = OMX_AllocateBuffer(p->vdec_handle, &h, p->iOutputPortIndex, p, def.nBufferSize);
        if (err != OMX_ErrorNone || h == nullptr) {
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "OMX_UseBuffer failed 0x%08x", unsigned(err));
            failed = err != OMX_ErrorNone ? err : OMX_ErrorInsufficientResources;
            continue;
        }
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "pVDI->pOutputBufHdrs[%d].mBuffer = 0x%x\n", int(n),
                        unsigned(uintptr_t(h->pBuffer)));
        p->pOutputBufHdrs[n++] = h;
        // New headers have no picture and are not with the component yet. They wait in fbdq2 until
        // PrimeFillBuffersSkip hands them over.
        p->fbdq2.push(h);
    }
    p->nOutputBuffers = n;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "AllocOMXOutputBuffers END err (0x%x)", unsigned(failed));
    return failed;
}

OMX_ERRORTYPE FreeOMXInputBuffers(VideoDecoderInfo* p) {
    // The component must have returned the buffers before they are freed, so a state change to
    // Idle has to come first. After the time limit they are freed regardless, to let closing
    // finish.
    if (!WaitForEvent(p, kBufferReturnMs, kBufferReturnStepMs, [p] { return p->ebdq.count() >= p->nInputBuffers; }))
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "couldn't get all input buffers... attempting free anyway");
    for (uint32_t i = 0; i < p->nInputBuffers; ++i) {
        OMX_FreeBuffer(p->vdec_handle, p->iInputPortIndex, p->pInputBufHdrs[i]);
        g_zupSALMemoryTable.Free(p->pInputData[i], kSource, __LINE__);
        p->pInputBufHdrs[i] = nullptr;
        p->pInputData[i] = nullptr;
    }
    p->nInputBuffers = 0;
    p->ebdq.clear();
    return OMX_ErrorNone;
}

OMX_ERRORTYPE FreeOMXOutputBuffers(VideoDecoderInfo* p) {
    if (!WaitForEvent(p, kBufferReturnMs, kBufferReturnStepMs, [p] { return HeldOutputs(p) >= p->nOutputBuffers; }))
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "couldn't get all output buffers... attempting free anyway");
    const uint32_t n = p->nOutputBuffers;
    // Set to 0 before anything is freed: a buffer the component returns late is then refused by
    // IsOurOutput instead of being queued with a dead header.
    p->nOutputBuffers = 0;
    // Headers freed here must not stay queued: the next buffers would meet them.
    p->fbdq.clear();
    p->fbdq2.clear();
    p->fbdq3.clear();
    for (uint32_t i = 0; i < n; ++i) {
        OMX_FreeBuffer(p->vdec_handle, p->iOutputPortIndex, p->pOutputBufHdrs[i]);
        p->pOutputBufHdrs[i] = nullptr;
    }
    return OMX_ErrorNone;
}

OMX_ERRORTYPE PrimeFillBuffersSkip(VideoDecoderInfo* p) { return PrimeQueue(p, p->fbdq2, __func__); }

OMX_ERRORTYPE PrimeFillBuffersReset(VideoDecoderInfo* p) {
    OMX_ERRORTYPE err = PrimeQueue(p, p->fbdq, __func__);
    if (err == OMX_ErrorNone) err = PrimeQueue(p, p->fbdq2, __func__);
    if (err == OMX_ErrorNone) err = PrimeQueue(p, p->fbdq3, __func__);
    return err;
}

OMX_ERRORTYPE PrimeFillBuffersDisplay(VideoDecoderInfo* p) {
    // Keeps m_MinUndequeuedBufs shown buffers back for the display. As that is 0, the queue is
    // emptied completely.
    while (p->fbdq3.count() > p->m_MinUndequeuedBufs) {
        OMX_BUFFERHEADERTYPE* h = p->fbdq3.pop();
        if (h == nullptr) {
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "PrimeFillBuffersDisplay fbdq3.remove is NULL\n");
            return OMX_ErrorUndefined;
        }
        OMX_ERRORTYPE err = GiveToComponent(p, h, __func__);
        if (err != OMX_ErrorNone) return err;
    }
    return OMX_ErrorNone;
}

// Brings the component from creation to the executing state: role, ports, displayer, formats,
// buffers, configuration, first output buffers. An error return leaves what was made so far in
// place, and Init cleans it up with ReleaseComponent.
OMX_ERRORTYPE InitHandles(VideoDecoderInfo* p) {
    p->master = new (std::nothrow) android::OMXMaster();
    if (p->master == nullptr) return OMX_ErrorInsufficientResources;
    p->callbacks = {OnEvent, OnEmptyBufferDone, OnFillBufferDone};
    OMX_COMPONENTTYPE* component = nullptr;
    // The callbacks can run from this call on, with p as their application pointer, so the queues
    // and the semaphore must have been initialised before.
    OMX_ERRORTYPE err = p->master->makeComponentInstance(kComponentName, &p->callbacks, p, &component);
    p->vdec_handle = component;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 0, "[%s %d] vDecName= %s, pVDI = 0x%x, vdec_handle = 0x%x", kTag, __LINE__,
                    kComponentName, unsigned(uintptr_t(p)), unsigned(uintptr_t(component)));
    if (err != OMX_ErrorNone || component == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] =====>Failed to Load the component %s 0x%x\n", kTag, __LINE__,
                        kComponentName, unsigned(err));
        return err != OMX_ErrorNone ? err : OMX_ErrorUndefined;
    }
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] =====>Success to Load the component %s\n", kTag, __LINE__,
                    kComponentName);

    OMX_PARAM_COMPONENTROLETYPE role;
    InitOMXParams(&role);
    std::strncpy(reinterpret_cast<char*>(role.cRole), kRole, OMX_MAX_STRINGNAME_SIZE - 1);
    err = OMX_SetParameter(p->vdec_handle, OMX_IndexParamStandardComponentRole, &role);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] OMX_SetParameter failed 0x%x\n", kTag, __LINE__, unsigned(err));
        return err;
    }

    OMX_PORT_PARAM_TYPE ports;
    InitOMXParams(&ports);
    err = OMX_GetParameter(p->vdec_handle, OMX_IndexParamVideoInit, &ports);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] OMX_GetParameter failed 0x%x\n", kTag, __LINE__, unsigned(err));
        return err;
    }
    bool haveInput = false, haveOutput = false;
    // The first input port and the first output port are taken. Ports whose definition cannot be
    // read are passed over, and both directions must be found for the set-up to go on.
    for (OMX_U32 i = ports.nStartPortNumber; i < ports.nStartPortNumber + ports.nPorts; ++i) {
        OMX_PARAM_PORTDEFINITIONTYPE def;
        if (GetPortDefinition(p, i, &def) != OMX_ErrorNone) continue;
        if (def.eDir == OMX_DirInput && !haveInput) {
            p->iInputPortIndex = i;
            haveInput = true;
            zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] iInputPortIndex 0x%x\n", kTag, __LINE__, unsigned(i));
        } else if (def.eDir == OMX_DirOutput && !haveOutput) {
            p->iOutputPortIndex = i;
            haveOutput = true;
            zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] iOutputPortIndex 0x%x\n", kTag, __LINE__, unsigned(i));
        }
    }
    if (!haveInput || !haveOutput) return OMX_ErrorBadPortIndex;

    {
        // The list is shared between threads, so it is walked under its mutex. Finding no
        // displayer is no error: a crop change then updates just the stored size.
        std::lock_guard<std::mutex> l(android::VideoDisplayer::m_mutexForVideoRendererVector);
        for (android::VideoDisplayer* d : android::VideoDisplayer::m_vectorDisplayer) {
            if (d != nullptr && d->getId() == p->displayerId) {
                p->displayer = d;
                break;
            }
        }
    }
    if (p->displayer == nullptr) zupSAL_TraceCat(ZUPSAL_CAT_STATE, 3, "zupCALBody_HEVC_QZE::init bFinded=%d", 0);

    OMX_PARAM_PORTDEFINITIONTYPE def;
    err = GetPortDefinition(p, p->iInputPortIndex, &def);
    if (err != OMX_ErrorNone) return err;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] inputPort: nBufferCountActual=%d\n", kTag, __LINE__,
                    int(def.nBufferCountActual));
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] inputPort: nBufferCountMin=%d\n", kTag, __LINE__,
                    int(def.nBufferCountMin));
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] inputPort: nBufferSize6=%d\n", kTag, __LINE__, int(def.nBufferSize));
    if (def.nBufferCountActual < def.nBufferCountMin) def.nBufferCountActual = def.nBufferCountMin;
    def.format.video.nFrameWidth = p->out.width;
    def.format.video.nFrameHeight = p->out.height;
    OMX_SetParameter(p->vdec_handle, OMX_IndexParamPortDefinition, &def);
    GetPortDefinition(p, p->iInputPortIndex, &def);

    SetFormat(p, p->iInputPortIndex, kCompressionHevc);
    err = GetPortDefinition(p, p->iOutputPortIndex, &def);
    if (err != OMX_ErrorNone) return err;
    def.format.video.nFrameWidth = p->out.width;
    def.format.video.nFrameHeight = p->out.height;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] portDef.nBufferCountActual %d portDef.nBufferCountMin %d\n", kTag,
                    __LINE__, int(def.nBufferCountActual), int(def.nBufferCountMin));
    OMX_SetParameter(p->vdec_handle, OMX_IndexParamPortDefinition, &def);
    SetFormat(p, p->iOutputPortIndex, 0);

    // Sent without waiting, since the component reaches Idle only after both ports have their
    // buffers. The wait follows the two allocations below.
    SendState(p, OMX_StateIdle, false);
    err = AllocOMXInputBuffers(p);
    if (err == OMX_ErrorNone) err = AllocOMXOutputBuffers(p, true);
    if (err != OMX_ErrorNone) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] OMX_SetParameter failed 0x%x\n", kTag, __LINE__, unsigned(err));
        return err;
    }
    if ((err = WaitForState(p->vdec_handle, OMX_StateIdle, OMX_StateInvalid)) != OMX_ErrorNone) return err;
    if ((err = SendState(p, OMX_StateExecuting, true)) != OMX_ErrorNone) return err;

    // The configuration must be the first buffer the component sees, ahead of any frame. It
    // produces no picture, so no time stamp is put into dtsq for it.
    if (p->configLength > 0) {
        OMX_BUFFERHEADERTYPE* h = p->ebdq.peek();
        if (h == nullptr || uint32_t(p->configLength) > h->nAllocLen) {
            // The component could not take its configuration whole.
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] configuration of %d bytes does not fit an input buffer\n",
                            kTag, __LINE__, int(p->configLength));
            return OMX_ErrorInsufficientResources;
        }
        h = p->ebdq.pop();
        std::memcpy(h->pBuffer, p->config, size_t(p->configLength));
        h->nFilledLen = OMX_U32(p->configLength);
        h->nOffset = 0;
        h->nTimeStamp = 0;
        h->nFlags = OMX_BUFFERFLAG_CODECCONFIG | OMX_BUFFERFLAG_ENDOFFRAME;
        h->nInputPortIndex = p->iInputPortIndex;
        h->pAppPrivate = p;
        err = OMX_EmptyThisBuffer(p->vdec_handle, h);
        if (err != OMX_ErrorNone) {
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] - OMX_EmptyThisBuffer() failed with result(0x%x)\n", kTag,
                            __LINE__, unsigned(err));
            p->ebdq.push(h);
        }
    }
    PrimeFillBuffersSkip(p);
    // The configuration alone may have made the component announce another output format. No frame
    // has been fed, so no picture can be waiting and the port is rebuilt directly.
    if (p->settingsChanged) ReconfigureOutput(p);
    return OMX_ErrorNone;
}

// Goes from Executing to Idle, where the component returns its buffers, and then to Loaded. The
// change to Loaded cannot complete before all buffers are freed, so it is sent without waiting and
// awaited after the two free calls.
OMX_ERRORTYPE CloseHandles(VideoDecoderInfo* p) {
    OMX_STATETYPE state = OMX_StateInvalid;
    if (p->vdec_handle != nullptr) {
        OMX_GetState(p->vdec_handle, &state);
        if (state == OMX_StateLoaded) {
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] CloseHandles already Loaded state\n", kTag, __LINE__);
        } else {
            SendState(p, OMX_StateIdle, true);
            SendState(p, OMX_StateLoaded, false);
            FreeOMXOutputBuffers(p);
            FreeOMXInputBuffers(p);
            WaitForState(p->vdec_handle, OMX_StateLoaded, OMX_StateInvalid);
        }
    }
    ReleaseComponent(p);
    p->outputSeen = false;
    return OMX_ErrorNone;
}

bool zupCALBody_OMX_CheckForOutput(VideoDecoderInfo* p) {
    // Looks at no more headers than were queued at entry, because a recycled buffer may come back
    // empty at once and keep the loop going. With two empty buffers ahead of a picture, both are
    // recycled and the third round returns true. The picture stays at the head, where GetOutput
    // and Drain expect it.
    for (uint32_t rounds = p->fbdq.count(); rounds > 0; --rounds) {
        OMX_BUFFERHEADERTYPE* h = p->fbdq.peek();
        if (h == nullptr) return false;
        if (h->nFilledLen > 0) return true;
        p->fbdq.pop();
        if (GiveToComponent(p, h, __func__) != OMX_ErrorNone) return false;
    }
    return false;
}

// --- the entry table -------------------------------------------------------------------

zupCALBodyTable* GetHandle(void) {
    return zupcalbody::NewEntryTable({zupCALBody_Video_HEVC_QZE_GetProperty, zupCALBody_Video_HEVC_QZE_SetProperty,
                                      zupCALBody_Video_HEVC_QZE_Init, zupCALBody_Video_HEVC_QZE_Close,
                                      zupCALBody_Video_HEVC_QZE_Dec, zupCALBody_Video_HEVC_QZE_GetOutput,
                                      zupCALBody_Video_HEVC_QZE_Reset, zupCALBody_Video_HEVC_QZE_GetInfo});
}

void CloseHandle(zupCALBodyTable* table) { std::free(table); }

uint32_t zupCALBody_Video_HEVC_QZE_GetProperty(uint32_t id, uint32_t* value, uint32_t instance) {
    uint32_t answer = 0;
    switch (id) {
        case 1: answer = 3; break;
        case 48: case 49: answer = 2; break;
        case 97: case 194: case 204: answer = 1; break;
        case 120: {
            Info* p = Lookup(instance);
            if (p != nullptr) {
                // Four fifths of the output buffers, rounded down and at most 4: 4 buffers give 3,
                // 5 give 4 and 20 still give 4. Without a live instance the answer is 0.
                const uint32_t spare = p->nOutputBuffers - p->m_MinUndequeuedBufs;
                answer = spare * 4 / 5 < 4 ? spare * 4 / 5 : 4;
            }
            break;
        }
        default:
            return zupCALBody_Video_GetProperty(id, value, instance);
    }
    if (value != nullptr) *value = answer;
    return 0;
}

uint32_t zupCALBody_Video_HEVC_QZE_SetProperty(uint32_t id, uint32_t value, uint32_t instance) {
    return zupCALBody_Video_Default_SetProperty(id, value, instance);
}

uint32_t zupCALBody_Video_HEVC_QZE_Init(uint32_t, uint8_t* config, int32_t config_length, uint8_t* enhanced,
                                        int32_t enhanced_length, int32_t, int32_t* width, int32_t* height,
                                        int32_t* pitch, void* user_data, uint32_t* instance) {
    void* memory = g_zupSALMemoryTable.Calloc(1, sizeof(Info), kSource, __LINE__);
    if (memory == nullptr) return kInitNoMemory;
    // The parentheses value-initialise the record. ReleaseComponent depends on that: after an
    // early failure it must find a null handle, a null master and counts of 0.
    Info* p = new (memory) Info();
    // The second argument is what an empty queue hands out. Loops over header queues end on the
    // null, and these queues must be ready before InitHandles installs the callbacks.
    p->ebdq.init("EmptyBDQ", nullptr);
    p->fbdq.init("FillBDQ", nullptr);
    p->fbdq2.init("FillBDQ2", nullptr);
    p->fbdq3.init("FillBDQ3", nullptr);
    p->dtsq.init("DTSQ", kNoTimeStamp);
    sem_init(&p->event, 0, 0);
    if (user_data != nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] Invalid UserData Type (%u)", kTag, __LINE__,
                        unsigned(uintptr_t(user_data)));
        FreeRecord(p);
        return kInitBadUserData;
    }
    // The instance variable works both ways: it brings the displayer's id in and takes the new
    // handle out, so it is read here and overwritten only at the very end.
    p->displayerId = instance != nullptr ? *instance : 0;
    p->byteFormat = zupCALTools_CheckByteFormat(enhanced, enhanced_length);
    // The engine's size goes into the port definitions; the component's comes back.
    p->out.width = width != nullptr && *width > 0 ? uint32_t(*width) : 0;
    p->out.height = height != nullptr && *height > 0 ? uint32_t(*height) : 0;
    if (!StoreConfig(p, config, config_length) || InitHandles(p) != OMX_ErrorNone) {
        ReleaseComponent(p);
        FreeRecord(p);
        return kInitFailed;
    }
    const int32_t number = zupcalbody::Instances<Info>().Add(p);
    if (number <= 0) {
        // The component is already executing at this point, so it has to be shut down in the
        // proper order; ReleaseComponent alone is meant for a set-up that failed.
        CloseHandles(p);
        FreeRecord(p);
        return kInitFailed;
    }
    p->instanceNumber = uint32_t(number);
    // These are the component's own values as AllocOMXOutputBuffers read them, and may differ from
    // the size the engine passed in.
    if (width != nullptr) *width = int32_t(p->out.width);
    if (height != nullptr) *height = int32_t(p->out.height);
    if (pitch != nullptr) *pitch = int32_t(p->out.stride);
    if (instance != nullptr) *instance = p->instanceNumber;
    return 0;
}

}  // extern "C"

namespace {

void DecSteps(Info* p, uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags, uint32_t* result);

}  // namespace

extern "C" {

uint32_t zupCALBody_Video_HEVC_QZE_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags,
                                       uint32_t* result, uint32_t instance) {
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] decode in uDTS=%u uPTS=%u, iLen=%d.\n", kTag, __LINE__, dts, pts,
                    int(length));
    // The steps below read and write the result bits freely, so a caller that passes no result
    // gets a local one.
    uint32_t scratch = 0;
    if (result == nullptr) result = &scratch;
    *result = 0;
    Info* p = Lookup(instance);
    if (p == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] Video Decoder Handle is NULL.\n", kTag, __LINE__);
        // The return value is 0 here as on the normal way; a failure shows only in the result
        // bits.
        zupcalbody::SetFailed(result);
        return 0;
    }
    DecSteps(p, frame, length, dts, pts, flags, result);
    // The component announces a crop just before the first picture in it: a picture
    // reported without the new size would be read with the old one.
    if ((*result & ZUPCAL_DEC_READY) && p->cropChanged && TakeCropChange(p)) *result |= ZUPCAL_VDEC_RET_SETTINGS_CHANGED;
    return 0;
}

}  // extern "C"

namespace {

void DecSteps(Info* p, uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags, uint32_t* result) {
    // One frame with differing stamps, such as a DTS of 40 and a PTS of 80, switches the instance
    // for good, because feeding order then no longer gives display order.
    if (dts != pts) p->reordering = true;

    bool changed = false;
    // Stays false while pictures are still to be fetched or given back; the change is then
    // reported by the call that carries it out.
    if (p->settingsChanged) changed = ReconfigureOutputWhenFetched(p);
    if (p->cropChanged) changed |= TakeCropChange(p);
    if (changed) {
        zupSAL_TraceCat(ZUPSAL_CAT_STATE, 0, "%d ZUPCAL_VDEC_RET_SETTINGS_CHANGED", __LINE__);
        *result |= ZUPCAL_VDEC_RET_SETTINGS_CHANGED;
    } else {
        *result &= ~ZUPCAL_VDEC_RET_SETTINGS_CHANGED;
    }
    if (zupCALBody_OMX_CheckForOutput(p)) *result |= ZUPCAL_DEC_READY;
    // With this flag the call just polls: size changes and waiting output are reported, the frame
    // is left alone and the consumed bit stays clear.
    if (flags & kHevcDecFlagNoDecode) {
        *result &= ~uint32_t{ZUPCAL_DEC_FAILED};
        return;
    }
    // With 5 buffers, 2 waiting in fbdq and 3 held by the engine, the component has none to decode
    // into, and feeding it would only fill its input. The call ends without the consumed bit.
    if ((*result & ZUPCAL_DEC_READY) && HeldOutputs(p) >= p->nOutputBuffers) {
        // The engine fetches output and calls again with the same frame.
        *result &= ~uint32_t{ZUPCAL_DEC_FAILED};
        return;
    }
    // Frames passed after the end of stream are not fed. A flushing reset clears eosSent and lets
    // decoding start again.
    if (p->eosSent) {
        Drain(p, pts, flags, result);
        return;
    }
    if (HandleError(p, result) == Outcome::kReturn) return;
    // This flag takes precedence over the frame argument: data passed along with it is not fed.
    if (flags & kHevcDecFlagEndOfStream) {
        if (SendEndOfStream(p, result) == Outcome::kReturn) return;
    } else if (frame != nullptr) {
        // A frame of length 0 still waits for a free input buffer, but nothing is copied. It
        // counts as consumed, as does a call without a frame.
        if (WaitForInput(p, result, false) == Outcome::kReturn) return;
        if (length != 0 && Feed(p, frame, length, pts, result) == Outcome::kReturn) return;
    }
    // Reached only when the input was accepted. Drain later compares the stamps of the remaining
    // pictures with this value.
    p->lastFedPts = pts;
    *result = (*result & ~uint32_t{ZUPCAL_DEC_FAILED}) | ZUPCAL_DEC_CONSUMED;
    // A picture may have arrived while the frame was being fed; reporting it now spares the engine
    // another call.
    if (zupCALBody_OMX_CheckForOutput(p)) *result |= ZUPCAL_DEC_READY;
    return;
}

}  // namespace

extern "C" {

uint32_t zupCALBody_Video_HEVC_QZE_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* time_stamp,
                                             uint32_t instance) {
    Info* p = Lookup(instance);
    if (p == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] Video Decoder Handle is NULL.\n", kTag, __LINE__);
        return 0;
    }
    OMX_BUFFERHEADERTYPE* h = p->fbdq.peek();
    if (h == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 1, "[%s %d] fbdq is empty.\n", kTag, __LINE__);
        return 0;
    }
    // An empty buffer is left at the head, for zupCALBody_OMX_CheckForOutput to recycle on a later
    // call.
    if (h->nFilledLen == 0) return 0;
    h = p->fbdq.pop();
    // The buffer is now the engine's, and the component cannot write to it until the display or
    // skip callback or a reset gives it back.
    p->fbdq2.push(h);
    uint8_t* planes[3];
    uint32_t values[3];
    // The output buffer starts with three plane pointers followed by three 32-bit values: 24 bytes
    // with 4-byte pointers, 36 with 8-byte ones. They are copied out because nOffset does not
    // promise suitable alignment. The three values go into the trace only.
    std::memcpy(planes, h->pBuffer + h->nOffset, sizeof(planes));
    std::memcpy(values, h->pBuffer + h->nOffset + sizeof(planes), sizeof(values));
    if (y != nullptr) *y = planes[0];
    if (u != nullptr) *u = planes[1];
    if (v != nullptr) *v = planes[2];
    uint32_t ts = uint32_t(h->nTimeStamp);
    const uint32_t last = p->lastReturnedTs;
    // Keeps returned stamps from running backwards. After 100, a picture stamped 80 is returned as
    // 116, and one stamped 90 after that as 132, since the corrected value is what is remembered.
    // An equal stamp passes unchanged.
    if (ts < last) {
        zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0, "[%s %d] currTimeStamp=%u last_timeStamp=%u consider using dtsq? \n",
                        kTag, __LINE__, ts, last);
        ts = last + kBehindStepMs;
    }
    p->lastReturnedTs = ts;
    if (time_stamp != nullptr) *time_stamp = ts;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] getoutput dts=%u %d, %d, %d\n", kTag, __LINE__, ts, int(values[0]),
                    int(values[1]), int(values[2]));
    return 0;
}

void zupCALBody_Video_HEVC_QZE_DisplayCallback(uint32_t instance) {
    Info* p = Lookup(instance);
    if (p == nullptr) return;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "DisplayCallback %d", int(p->fbdq2.count()));
    // Takes the picture that was handed out first, not a particular one, so the display and skip
    // callbacks must come in the order of the GetOutput calls, one for each picture.
    OMX_BUFFERHEADERTYPE* h = p->fbdq2.pop();
    if (h != nullptr) p->fbdq3.push(h);
    PrimeFillBuffersDisplay(p);
}

void zupCALBody_Video_HEVC_QZE_SkipCallback(uint32_t instance) {
    Info* p = Lookup(instance);
    if (p == nullptr) return;
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "SkipCallback %d", int(p->fbdq2.count()));
    OMX_BUFFERHEADERTYPE* h = p->fbdq2.pop();
    // A skipped picture was never on the display, so its buffer goes straight back to the
    // component without passing through fbdq3.
    if (h != nullptr) GiveToComponent(p, h, __func__);
}

uint32_t zupCALBody_Video_HEVC_QZE_Reset(uint32_t instance) {
    Info* p = Lookup(instance);
    if (p != nullptr) ResetBody(p);
    return 0;
}

uint32_t zupCALBody_Video_HEVC_QZE_Close(uint32_t instance) {
    // The handle is taken out of the registry first, so later calls with it find no instance and a
    // second Close ends at the null check.
    Info* p = zupcalbody::Remove<Info>(instance);
    if (p == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[%s %d] Video Decoder Handle is NULL.\n", kTag, __LINE__);
        return 0;
    }
    // The component has to be gone before the record is freed, because its threads use the record
    // until then.
    CloseHandles(p);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] close 1.\n", kTag, __LINE__);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[%s %d] deinit_struct", kTag, __LINE__);
    FreeRecord(p);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[%s %d] close fin.\n", kTag, __LINE__);
    return 0;
}

uint32_t zupCALBody_Video_HEVC_QZE_GetInfo(uint32_t id, uint32_t* value, uint32_t instance) {
    Info* p = Lookup(instance);
    // Here 1 means that there is no answer, for an unknown instance or id or a missing value
    // pointer; value is then left untouched.
    if (p == nullptr || value == nullptr) return 1;
    switch (id) {
        case 1: *value = p->out.width; return 0;
        case 2: *value = p->out.height; return 0;
        case 3: *value = p->out.stride; return 0;
        case 4: *value = p->out.sliceHeight; return 0;
        case 5: *value = p->nInputBuffers; return 0;
        case 6:
            // The size is read from the first input header, which exists only while input buffers
            // are allocated.
            if (p->nInputBuffers == 0) return 1;
            *value = p->pInputBufHdrs[0]->nAllocLen;
            return 0;
        case 7: *value = p->nOutputBuffers; return 0;
        case 8: *value = p->out.bufferSize; return 0;
        default: return 1;
    }
}

}  // extern "C"
