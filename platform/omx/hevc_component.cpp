// The platform's HEVC video decoder component, over libavcodec's hevc decoder on one
// thread. The codec body feeds it coded frames with EmptyThisBuffer and gives it output
// buffers with FillThisBuffer; its own worker thread decodes, fills output buffers with
// three plane addresses and three 32-bit values (width, height, stride), the planes being
// the decoder's own picture when its rows match the port's stride and a copy after the
// header otherwise, and calls the body back. Port settings and crop changes, flushes, port disable
// and enable, state changes and end of stream follow the IL's rules.
#include "OMXMaster.h"
#include "omx_params.h"
#include "hevc_component_testing.h"

#include <OMX_IVCommon.h>
#include <OMX_Video.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kComponentName = "OMX.VisualOn.Video.Decoder.XXX";
constexpr const char* kRole = "video_decoder.hevc";
// The port numbers double as indices into ports_, so the range check "index > kOutputPort" is what
// keeps a client's port number inside that two-element array.
constexpr OMX_U32 kInputPort = 0, kOutputPort = 1;
// The component's own extension codes: HEVC compression, and its planar 4:2:0 layout.
constexpr OMX_U32 kCompressionHevc = 0x7F000006;
constexpr OMX_U32 kColorPlanar = 0x7F100001;
// Room at the start of an output buffer for the three plane addresses and three values;
// the planes start 64-byte aligned after it.
constexpr size_t kOutputHeader = 64;

// Values a test sets for components created afterwards. The constructor copies them once under
// g_settingsLock, so a change never reaches a component that already exists; g_holdOutput and
// g_foreignOnce, in contrast, are read live by the running workers.
struct Settings {
    uint32_t inputCount = 4, outputCount = 8, inputSize = 1 << 20;
    uint32_t errorAfter = 0;
    OMX_ERRORTYPE error = OMX_ErrorNone;
};
std::atomic<bool> g_holdOutput{false};
std::atomic<bool> g_foreignOnce{false};
std::mutex g_settingsLock;
Settings g_settings;
// Process-wide totals over every component instance, unlike framesHere_, which counts for one
// component.
std::atomic<uint32_t> g_frames{0}, g_deinits{0};


// Rounds v up to a multiple of a, which must not be zero: Align(176, 32) is 207 / 32 * 32 = 192,
// and a value that is already a multiple stays as it is.
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// One port's settings and buffers. A header in queued is also in headers; one that is in headers
// alone is with the client, being decoded, or waiting in pending_ for its callback. The two flags
// mark a disable or enable command whose completion event is still owed, which CompleteTransitions
// sends once the client has freed or supplied the buffers.
struct Port {
    OMX_PARAM_PORTDEFINITIONTYPE def;
    std::vector<OMX_BUFFERHEADERTYPE*> headers;  // every buffer of the port
    std::deque<OMX_BUFFERHEADERTYPE*> queued;    // given to us, not yet returned
    bool disabling = false, enabling = false;
};

// Client calls only change state under lock_ and wake the worker; everything slow or visible to
// the client happens in Run. An input buffer goes from its port's queue through DecodeInput into
// decoded_, and DeliverOutput pairs those pictures with queued output buffers. Results for the
// client are collected in pending_, in the order it must see them, and FlushCallbacks makes the
// calls with the lock released. A picture passed by reference belongs to its output header until
// the client queues or frees that header.
class HevcComponent {
public:
    HevcComponent(const OMX_CALLBACKTYPE* callbacks, OMX_PTR app) : callbacks_(*callbacks), app_(app) {
        Settings s;
        {
            std::lock_guard<std::mutex> l(g_settingsLock);
            s = g_settings;
        }
        errorAfter_ = s.errorAfter;
        error_ = s.error;
        InitOMXParams(&handle_);
        handle_.pComponentPrivate = this;
        handle_.pApplicationPrivate = app;
        FillEntries();
        for (OMX_U32 i = 0; i < 2; ++i) {
            OMX_PARAM_PORTDEFINITIONTYPE& d = ports_[i].def;
            InitOMXParams(&d);
            d.nPortIndex = i;
            d.eDir = i == kInputPort ? OMX_DirInput : OMX_DirOutput;
            d.nBufferCountMin = d.nBufferCountActual = i == kInputPort ? s.inputCount : s.outputCount;
            d.bEnabled = OMX_TRUE;
            d.eDomain = OMX_PortDomainVideo;
            d.format.video.nFrameWidth = 176;
            d.format.video.nFrameHeight = 144;
            d.format.video.eCompressionFormat =
                i == kInputPort ? static_cast<OMX_VIDEO_CODINGTYPE>(kCompressionHevc) : OMX_VIDEO_CodingUnused;
            d.format.video.eColorFormat =
                i == kInputPort ? OMX_COLOR_FormatUnused : static_cast<OMX_COLOR_FORMATTYPE>(kColorPlanar);
        }
        ports_[kInputPort].def.nBufferSize = s.inputSize;
        SetOutputGeometry(176, 144);
        InitOMXParams(&crop_);
        crop_.nPortIndex = kOutputPort;
        crop_.nWidth = 176;
        crop_.nHeight = 144;
        // Started last, when the ports, the crop and the handle are filled in, because Run may
        // read them at once.
        worker_ = std::thread([this] { Run(); });
    }

    // Joins the worker before freeing anything, so the headers and the decoder are released with
    // no other thread of this object running. It therefore must not run inside a callback:
    // callbacks are made on the worker, and a thread cannot join itself.
    ~HevcComponent() {
        {
            std::lock_guard<std::mutex> l(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
        for (Port& p : ports_) {
            for (OMX_BUFFERHEADERTYPE* h : p.headers) FreeHeader(p, h);
        }
        CloseDecoder();
    }

    OMX_COMPONENTTYPE* Handle() { return &handle_; }
    // Gets the object back from the pointer the constructor stored in the handle. A null handle
    // gives null, which OMX_FreeHandle relies on; the entries below use the result unchecked and
    // need a live handle.
    static HevcComponent* From(OMX_HANDLETYPE h) {
        return h == nullptr ? nullptr : static_cast<HevcComponent*>(static_cast<OMX_COMPONENTTYPE*>(h)->pComponentPrivate);
    }

private:
    // A decoded picture together with the size it had before cropping. The struct is copied freely
    // and does not own the frame by itself: whoever takes it out of decoded_ must free the frame
    // or attach it to an output header.
    struct Picture {
        AVFrame* frame;
        uint32_t codedWidth, codedHeight;  // before the conformance crop
    };
    // Selects the client function FlushCallbacks calls. Only kEvent uses event, data1 and data2;
    // for the two buffer kinds these hold fillers and buffer carries the header.
    enum class Kind { kEvent, kEmptyDone, kFillDone };
    struct Callback {
        Kind kind;
        OMX_EVENTTYPE event;
        OMX_U32 data1, data2;
        OMX_BUFFERHEADERTYPE* buffer;
    };
    struct Command {
        OMX_COMMANDTYPE cmd;
        OMX_U32 param;
    };

    void FillEntries() {
        // The IL's entries are plain C function pointers, so these lambdas capture nothing and
        // find their object through the handle.
        handle_.SendCommand = [](OMX_HANDLETYPE h, OMX_COMMANDTYPE c, OMX_U32 p, OMX_PTR) {
            return From(h)->SendCommand(c, p);
        };
        handle_.GetParameter = [](OMX_HANDLETYPE h, OMX_INDEXTYPE i, OMX_PTR p) { return From(h)->GetParameter(i, p); };
        handle_.SetParameter = [](OMX_HANDLETYPE h, OMX_INDEXTYPE i, OMX_PTR p) { return From(h)->SetParameter(i, p); };
        handle_.GetConfig = [](OMX_HANDLETYPE h, OMX_INDEXTYPE i, OMX_PTR p) { return From(h)->GetConfig(i, p); };
        handle_.SetConfig = [](OMX_HANDLETYPE, OMX_INDEXTYPE, OMX_PTR) { return OMX_ErrorUnsupportedIndex; };
        handle_.GetState = [](OMX_HANDLETYPE h, OMX_STATETYPE* s) {
            HevcComponent* c = From(h);
            if (s == nullptr) return OMX_ErrorBadParameter;
            std::lock_guard<std::mutex> l(c->lock_);
            *s = c->state_;
            return OMX_ErrorNone;
        };
        handle_.UseBuffer = [](OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE** out, OMX_U32 port, OMX_PTR app, OMX_U32 size,
                               OMX_U8* data) { return From(h)->AddBuffer(out, port, app, size, data); };
        handle_.AllocateBuffer = [](OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE** out, OMX_U32 port, OMX_PTR app,
                                    OMX_U32 size) { return From(h)->AddBuffer(out, port, app, size, nullptr); };
        handle_.FreeBuffer = [](OMX_HANDLETYPE h, OMX_U32 port, OMX_BUFFERHEADERTYPE* b) {
            return From(h)->RemoveBuffer(port, b);
        };
        handle_.EmptyThisBuffer = [](OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE* b) { return From(h)->Queue(kInputPort, b); };
        handle_.FillThisBuffer = [](OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE* b) { return From(h)->Queue(kOutputPort, b); };
        // Nothing is torn down here; the object, its worker and its decoder go in OMX_FreeHandle.
        handle_.ComponentDeInit = [](OMX_HANDLETYPE) { return OMX_ErrorNone; };
    }

    void SetOutputGeometry(uint32_t width, uint32_t height) {
        // Stride and slice height are derived here alone, so the layout Fill writes and the size
        // AddBuffer demands agree. For 176x144 the stride is 192 and the slice height 144, giving
        // 64 + 192 * 144 * 3 / 2 = 41536 bytes; for 1920x1080 they are 1920 and 1088, giving
        // 3133504.
        OMX_VIDEO_PORTDEFINITIONTYPE& v = ports_[kOutputPort].def.format.video;
        v.nFrameWidth = width;
        v.nFrameHeight = height;
        v.nStride = static_cast<OMX_S32>(Align(width, 32));
        v.nSliceHeight = Align(height, 16);
        ports_[kOutputPort].def.nBufferSize =
            static_cast<OMX_U32>(kOutputHeader + size_t(v.nStride) * v.nSliceHeight * 3 / 2);
    }

    // --- calls from the client's thread -------------------------------------------------

    OMX_ERRORTYPE SendCommand(OMX_COMMANDTYPE cmd, OMX_U32 param) {
        {
            std::lock_guard<std::mutex> l(lock_);
            // The command is only queued, and OMX_ErrorNone means no more than that. Its outcome
            // arrives later as an event from the worker, which runs commands in the order they
            // were sent.
            commands_.push_back({cmd, param});
        }
        wake_.notify_all();
        return OMX_ErrorNone;
    }

    OMX_ERRORTYPE GetParameter(OMX_INDEXTYPE index, OMX_PTR p) {
        if (p == nullptr) return OMX_ErrorBadParameter;
        std::lock_guard<std::mutex> l(lock_);
        switch (static_cast<int>(index)) {
            case OMX_IndexParamVideoInit: {
                auto* r = static_cast<OMX_PORT_PARAM_TYPE*>(p);
                r->nPorts = 2;
                r->nStartPortNumber = 0;
                return OMX_ErrorNone;
            }
            case OMX_IndexParamPortDefinition: {
                auto* d = static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(p);
                if (d->nPortIndex > kOutputPort) return OMX_ErrorBadPortIndex;
                *d = ports_[d->nPortIndex].def;
                return OMX_ErrorNone;
            }
            case OMX_IndexParamVideoPortFormat: {
                auto* f = static_cast<OMX_VIDEO_PARAM_PORTFORMATTYPE*>(p);
                if (f->nPortIndex > kOutputPort) return OMX_ErrorBadPortIndex;
                // Each port offers a single format, at index 0; the error for index 1 and up ends
                // a client's enumeration loop.
                if (f->nIndex != 0) return OMX_ErrorNoMore;
                f->eCompressionFormat = ports_[f->nPortIndex].def.format.video.eCompressionFormat;
                f->eColorFormat = ports_[f->nPortIndex].def.format.video.eColorFormat;
                return OMX_ErrorNone;
            }
            case OMX_IndexParamStandardComponentRole: {
                auto* r = static_cast<OMX_PARAM_COMPONENTROLETYPE*>(p);
                std::strncpy(reinterpret_cast<char*>(r->cRole), kRole, OMX_MAX_STRINGNAME_SIZE - 1);
                return OMX_ErrorNone;
            }
            default:
                return OMX_ErrorUnsupportedIndex;
        }
    }

    OMX_ERRORTYPE SetParameter(OMX_INDEXTYPE index, OMX_PTR p) {
        if (p == nullptr) return OMX_ErrorBadParameter;
        std::lock_guard<std::mutex> l(lock_);
        switch (static_cast<int>(index)) {
            case OMX_IndexParamPortDefinition: {
                auto* d = static_cast<OMX_PARAM_PORTDEFINITIONTYPE*>(p);
                if (d->nPortIndex > kOutputPort) return OMX_ErrorBadPortIndex;
                Port& port = ports_[d->nPortIndex];
                // Checked before anything is stored, so a refused call leaves the port as it was.
                if (d->nBufferCountActual < port.def.nBufferCountMin) return OMX_ErrorBadParameter;
                port.def.nBufferCountActual = d->nBufferCountActual;
                // The client's frame size stands until the stream gives its own.
                const auto& v = d->format.video;
                // The size is taken only while the output port has no buffers, since a new
                // geometry would no longer match the ones already registered. A size of zero or
                // above 8192 is passed over without an error. At the limit the buffer size is 64 +
                // 8192 * 8192 * 3 / 2 = 100663360, well within 32 bits. The client's own stride
                // and buffer size are not read, so it has to fetch the definition again to learn
                // them.
                if (d->nPortIndex == kOutputPort && port.headers.empty() && v.nFrameWidth > 0 && v.nFrameHeight > 0 &&
                    v.nFrameWidth <= 8192 && v.nFrameHeight <= 8192) {
                    SetOutputGeometry(v.nFrameWidth, v.nFrameHeight);
                    crop_.nWidth = v.nFrameWidth;
                    crop_.nHeight = v.nFrameHeight;
                }
                return OMX_ErrorNone;
            }
            case OMX_IndexParamVideoPortFormat: {
                auto* f = static_cast<OMX_VIDEO_PARAM_PORTFORMATTYPE*>(p);
                if (f->nPortIndex > kOutputPort) return OMX_ErrorBadPortIndex;
                const auto& v = ports_[f->nPortIndex].def.format.video;
                return f->eCompressionFormat == v.eCompressionFormat && f->eColorFormat == kColorPlanar
                           ? OMX_ErrorNone
                           : OMX_ErrorUnsupportedSetting;
            }
            case OMX_IndexParamStandardComponentRole: {
                auto* r = static_cast<OMX_PARAM_COMPONENTROLETYPE*>(p);
                return std::strncmp(reinterpret_cast<char*>(r->cRole), kRole, OMX_MAX_STRINGNAME_SIZE) == 0
                           ? OMX_ErrorNone
                           : OMX_ErrorBadParameter;
            }
            default:
                return OMX_ErrorUnsupportedIndex;
        }
    }

    OMX_ERRORTYPE GetConfig(OMX_INDEXTYPE index, OMX_PTR p) {
        if (p == nullptr) return OMX_ErrorBadParameter;
        if (index != OMX_IndexConfigCommonOutputCrop) return OMX_ErrorUnsupportedIndex;
        auto* r = static_cast<OMX_CONFIG_RECTTYPE*>(p);
        if (r->nPortIndex != kOutputPort) return OMX_ErrorBadPortIndex;
        std::lock_guard<std::mutex> l(lock_);
        *r = crop_;
        return OMX_ErrorNone;
    }

    // Serves both UseBuffer and AllocateBuffer: with data null the component allocates the memory
    // itself, otherwise it uses the client's and never frees it.
    OMX_ERRORTYPE AddBuffer(OMX_BUFFERHEADERTYPE** out, OMX_U32 index, OMX_PTR app, OMX_U32 size, OMX_U8* data) {
        if (out == nullptr || index > kOutputPort) return OMX_ErrorBadParameter;
        std::lock_guard<std::mutex> l(lock_);
        Port& port = ports_[index];
        // The size is compared with what the port asks for now, so after a geometry change the
        // client must read the port definition again before it supplies buffers.
        if (size < port.def.nBufferSize || port.headers.size() >= port.def.nBufferCountActual)
            return OMX_ErrorBadParameter;
        auto* h = new OMX_BUFFERHEADERTYPE;
        InitOMXParams(h);
        h->nAllocLen = size;
        h->pAppPrivate = app;
        h->pPlatformPrivate = data == nullptr ? h : nullptr;  // marks a buffer we allocated
        h->pBuffer = data != nullptr ? data : new OMX_U8[size];
        if (index == kInputPort) {
            h->nInputPortIndex = kInputPort;
        } else {
            h->nOutputPortIndex = kOutputPort;
        }
        port.headers.push_back(h);
        *out = h;
        // The new buffer may be the last one that a port enable or the move from Loaded to Idle is
        // waiting for, so the worker is told to check again.
        pendingCheck_ = true;
        wake_.notify_all();
        return OMX_ErrorNone;
    }

    OMX_ERRORTYPE RemoveBuffer(OMX_U32 index, OMX_BUFFERHEADERTYPE* h) {
        if (index > kOutputPort) return OMX_ErrorBadPortIndex;
        std::lock_guard<std::mutex> l(lock_);
        Port& port = ports_[index];
        for (size_t i = 0; i < port.headers.size(); ++i) {
            if (port.headers[i] != h) continue;
            port.headers.erase(port.headers.begin() + long(i));
            // The header also has to leave the queue, or the worker would later pick up a pointer
            // to freed memory.
            for (size_t k = 0; k < port.queued.size(); ++k) {
                if (port.queued[k] == h) {
                    port.queued.erase(port.queued.begin() + long(k));
                    break;
                }
            }
            FreeHeader(port, h);
            pendingCheck_ = true;
            wake_.notify_all();
            return OMX_ErrorNone;
        }
        return OMX_ErrorBadParameter;
    }

    // Drops the picture the header may still hold, then the memory if AddBuffer allocated it, then
    // the header itself. The caller must already have taken the header out of the port's lists, or
    // be destroying the component.
    void FreeHeader(Port&, OMX_BUFFERHEADERTYPE* h) {
        ReleasePicture(h);
        if (h->pPlatformPrivate == h) delete[] h->pBuffer;
        delete h;
    }

    OMX_ERRORTYPE Queue(OMX_U32 index, OMX_BUFFERHEADERTYPE* h) {
        if (h == nullptr) return OMX_ErrorBadParameter;
        std::lock_guard<std::mutex> l(lock_);
        // Buffers are accepted in Idle and Pause too, but Step leaves them queued until the state
        // is Executing.
        if (state_ != OMX_StateExecuting && state_ != OMX_StatePause && state_ != OMX_StateIdle)
            return OMX_ErrorIncorrectStateOperation;
        Port& port = ports_[index];
        bool known = false;
        // Only headers this port handed out are accepted, so a stray pointer is turned down by
        // comparing addresses, without reading through it.
        for (OMX_BUFFERHEADERTYPE* b : port.headers) known |= b == h;
        if (!known) return OMX_ErrorBadParameter;
        if (index == kInputPort && h->nFilledLen + h->nOffset > h->nAllocLen) return OMX_ErrorBadParameter;
        // Queueing an output buffer is the client's word that it has finished reading, so this is
        // where a picture passed by reference is given up. Until then its plane addresses stay
        // valid, even across a flush.
        if (index == kOutputPort) ReleasePicture(h);
        port.queued.push_back(h);
        wake_.notify_all();
        return OMX_ErrorNone;
    }

    // --- the worker thread ----------------------------------------------------------------

    void Run() {
        std::unique_lock<std::mutex> l(lock_);
        while (!quit_) {
            bool progress = Step(l);
            FlushCallbacks(l);
            // Waits only after a round that did nothing. Step and FlushCallbacks release the lock
            // while decoding and calling back, and a notification sent during that time finds
            // nobody waiting; the extra round picks up what the client queued meanwhile. A
            // spurious wakeup costs just one idle round.
            if (!progress && !quit_) wake_.wait(l);
        }
    }

    // One round of work under the lock; callbacks are gathered and made after it.
    bool Step(std::unique_lock<std::mutex>& l) {
        // A buffer added or removed counts as progress by itself, so Run makes another round after
        // the transitions it may complete.
        bool progress = pendingCheck_;
        pendingCheck_ = false;
        while (!commands_.empty()) {
            Command c = commands_.front();
            commands_.pop_front();
            RunCommand(c);
            progress = true;
        }
        CompleteTransitions();
        // Commands and transitions are handled in every state, decoding and output only while
        // executing.
        if (state_ != OMX_StateExecuting) return progress;
        if (DeliverOutput()) progress = true;
        // Decode while no picture waits for an output buffer and nothing holds output back.
        if (decoded_.empty() && !eosPending_ && !waitingForReconfig_ &&
            !ports_[kInputPort].queued.empty()) {
            // At most one input buffer is decoded per round, so a flush or state change waits for
            // one frame at most. Holding input back while decoded_ is not empty bounds the decoded
            // pictures in memory, and holding it back while eosPending_ is set keeps the next
            // stream's pictures from overtaking the end marker.
            OMX_BUFFERHEADERTYPE* in = ports_[kInputPort].queued.front();
            ports_[kInputPort].queued.pop_front();
            l.unlock();
            DecodeInput(in);
            l.lock();
            progress = true;
        }
        return progress;
    }

    void RunCommand(const Command& c) {
        switch (c.cmd) {
            case OMX_CommandStateSet:
                target_ = static_cast<OMX_STATETYPE>(c.param);
                // Leaving Executing gives the client all queued buffers back. Their callbacks
                // enter pending_ here, before CompleteTransitions adds the state event, so the
                // client has its buffers when it is told the component is idle.
                if (target_ == OMX_StateIdle && state_ == OMX_StateExecuting) {
                    ReturnAll(kInputPort);
                    ReturnAll(kOutputPort);
                    ResetDecoding();
                }
                break;
            case OMX_CommandFlush:
                for (OMX_U32 p = 0; p < 2; ++p) {
                    // With OMX_ALL both ports are flushed, input first, and each gets its own
                    // completion event. A flush of the output port alone returns its buffers but
                    // keeps the decoder's state and the pictures in decoded_.
                    if (c.param != OMX_ALL && c.param != p) continue;
                    ReturnAll(p);
                    if (p == kInputPort) ResetDecoding();
                    Event(OMX_EventCmdComplete, OMX_CommandFlush, p);
                }
                break;
            case OMX_CommandPortDisable:
                if (c.param == kOutputPort || c.param == OMX_ALL) {
                    ReturnAll(kOutputPort);
                    ports_[kOutputPort].disabling = true;
                    // Cleared at once, not when the disable completes: delivery stops immediately,
                    // and Populated stops counting this port.
                    ports_[kOutputPort].def.bEnabled = OMX_FALSE;
                }
                break;
            case OMX_CommandPortEnable:
                if (c.param == kOutputPort || c.param == OMX_ALL) {
                    ports_[kOutputPort].enabling = true;
                    ports_[kOutputPort].def.bEnabled = OMX_TRUE;
                }
                break;
            default:
                Event(OMX_EventError, static_cast<OMX_U32>(OMX_ErrorNotImplemented), 0);
                break;
        }
    }

    // A disabled port counts as populated, so the component can go from Loaded to Idle without
    // buffers on it.
    bool Populated(const Port& p) const {
        return !p.def.bEnabled || p.headers.size() == p.def.nBufferCountActual;
    }

    // Completes whatever the client's buffer calls have made possible since the last round. The
    // port checks come before the early return because a port can be disabled and enabled while
    // the state stays Executing.
    void CompleteTransitions() {
        Port& out = ports_[kOutputPort];
        if (out.disabling && out.headers.empty()) {
            out.disabling = false;
            Event(OMX_EventCmdComplete, OMX_CommandPortDisable, kOutputPort);
        }
        if (out.enabling && out.headers.size() == out.def.nBufferCountActual) {
            out.enabling = false;
            // With the new set of buffers in place, the picture that caused the geometry change,
            // still first in decoded_, can be delivered.
            waitingForReconfig_ = false;
            Event(OMX_EventCmdComplete, OMX_CommandPortEnable, kOutputPort);
        }
        if (target_ == state_) return;
        bool done = false;
        // Loaded to Idle waits until the enabled ports have all their buffers, and Idle to Loaded
        // until every buffer is freed. Other changes, such as Idle to Executing, need no buffers
        // to move and complete at once.
        if (target_ == OMX_StateIdle && state_ == OMX_StateLoaded) {
            done = Populated(ports_[kInputPort]) && Populated(out);
        } else if (target_ == OMX_StateLoaded && state_ == OMX_StateIdle) {
            done = ports_[kInputPort].headers.empty() && out.headers.empty();
        } else {
            done = true;
        }
        if (done) {
            state_ = target_;
            Event(OMX_EventCmdComplete, OMX_CommandStateSet, state_);
        }
    }

    // Hands back everything queued on a port as empty: the zero length tells the client that an
    // output buffer carries no picture. Only the callbacks are recorded here; FlushCallbacks makes
    // them.
    void ReturnAll(OMX_U32 index) {
        Port& port = ports_[index];
        while (!port.queued.empty()) {
            OMX_BUFFERHEADERTYPE* h = port.queued.front();
            port.queued.pop_front();
            if (index == kInputPort) {
                h->nFilledLen = 0;
                pending_.push_back({Kind::kEmptyDone, OMX_EventMax, 0, 0, h});
            } else {
                h->nFilledLen = 0;
                h->nFlags = 0;
                pending_.push_back({Kind::kFillDone, OMX_EventMax, 0, 0, h});
            }
        }
    }

    void Event(OMX_EVENTTYPE e, OMX_U32 d1, OMX_U32 d2) { pending_.push_back({Kind::kEvent, e, d1, d2, nullptr}); }

    // The lock is released around the calls because a client commonly answers from inside them,
    // for example with FillThisBuffer, and lock_ is not recursive. Swapping the vector out first
    // leaves pending_ free while the batch is walked. Since only the worker appends to pending_
    // and makes the calls, the client sees the results in the order they were recorded.
    void FlushCallbacks(std::unique_lock<std::mutex>& l) {
        while (!pending_.empty()) {
            std::vector<Callback> batch;
            batch.swap(pending_);
            l.unlock();
            for (const Callback& c : batch) {
                switch (c.kind) {
                    case Kind::kEvent:
                        callbacks_.EventHandler(&handle_, app_, c.event, c.data1, c.data2, nullptr);
                        break;
                    case Kind::kEmptyDone:
                        callbacks_.EmptyBufferDone(&handle_, app_, c.buffer);
                        break;
                    case Kind::kFillDone:
                        callbacks_.FillBufferDone(&handle_, app_, c.buffer);
                        break;
                }
            }
            l.lock();
        }
    }

    // Hands decoded pictures (and the end-of-stream marker) to free output buffers.
    bool DeliverOutput() {
        Port& out = ports_[kOutputPort];
        if (!out.def.bEnabled || out.disabling || waitingForReconfig_ || g_holdOutput) return false;
        bool progress = false;
        while (!decoded_.empty() && !out.queued.empty()) {
            AVFrame* f = decoded_.front().frame;
            const uint32_t codedW = decoded_.front().codedWidth;
            const uint32_t codedH = decoded_.front().codedHeight;
            OMX_VIDEO_PORTDEFINITIONTYPE& v = out.def.format.video;
            // Compares coded sizes, not cropped ones, because the buffers are laid out for the
            // coded picture. Say the client set 1920x1080 and the stream's pictures are coded as
            // 1920x1088: the port becomes 1920x1088 and the client is asked to reallocate. When
            // the port is enabled again the same picture comes through here, its cropped height of
            // 1080 differs from the crop's 1088, and the crop event below goes out before the
            // picture.
            if (codedW != v.nFrameWidth || codedH != v.nFrameHeight) {
                // New geometry: the client reallocates the output buffers first.
                SetOutputGeometry(codedW, codedH);
                crop_.nLeft = crop_.nTop = 0;
                crop_.nWidth = codedW;
                crop_.nHeight = codedH;
                // The picture stays at the front of decoded_, and both decoding and delivery stop
                // until CompleteTransitions sees the output port enabled with its full set of
                // buffers.
                waitingForReconfig_ = true;
                Event(OMX_EventPortSettingsChanged, kOutputPort, 0);
                return true;
            }
            // The changed index in the event marks a change of crop alone, for which no buffers
            // are reallocated. It is recorded ahead of the picture's own callback, so the client
            // can read the new crop first. The origin stays 0, 0 because cropping in Receive has
            // already moved the plane pointers to the visible corner.
            if (crop_.nWidth != OMX_U32(f->width) || crop_.nHeight != OMX_U32(f->height)) {
                crop_.nLeft = crop_.nTop = 0;
                crop_.nWidth = OMX_U32(f->width);
                crop_.nHeight = OMX_U32(f->height);
                Event(OMX_EventPortSettingsChanged, kOutputPort, OMX_IndexConfigCommonOutputCrop);
            }
            OMX_BUFFERHEADERTYPE* h = out.queued.front();
            out.queued.pop_front();
            decoded_.pop_front();
            if (!Fits(h, f, v)) {
                // A buffer the client made smaller than the port asks: the picture is dropped.
                av_frame_free(&f);
                h->nOffset = h->nFilledLen = 0;
                h->nFlags = 0;
                pending_.push_back({Kind::kFillDone, OMX_EventMax, 0, 0, h});
                Event(OMX_EventError, static_cast<OMX_U32>(OMX_ErrorInsufficientResources), 0);
                progress = true;
                continue;
            }
            // When Fill returns true the header owns the frame and ReleasePicture frees it later;
            // otherwise the pixels were copied and the frame is finished with here.
            if (!Fill(h, f, v)) av_frame_free(&f);
            pending_.push_back({Kind::kFillDone, OMX_EventMax, 0, 0, h});
            // The exchange lets only one delivery take the request, even with several components
            // running.
            if (g_foreignOnce.exchange(false)) {
                // A header the client never had, carrying what looks like a picture.
                InitOMXParams(&foreign_);
                // All three planes point at the same 4 MB of zeros, and the width, height and
                // stride words stay zero. The header is in no port's list, so Queue refuses it if
                // the client sends it back.
                foreignData_.assign(kOutputHeader + (4u << 20), 0);
                uint8_t* planes[3] = {foreignData_.data() + kOutputHeader, foreignData_.data() + kOutputHeader,
                                      foreignData_.data() + kOutputHeader};
                std::memcpy(foreignData_.data(), planes, sizeof(planes));
                foreign_.pBuffer = foreignData_.data();
                foreign_.nAllocLen = foreign_.nFilledLen = OMX_U32(foreignData_.size());
                pending_.push_back({Kind::kFillDone, OMX_EventMax, 0, 0, &foreign_});
            }
            progress = true;
        }
        // The end marker travels in an empty buffer of its own and only once decoded_ is drained,
        // so it follows the last picture. Without a free output buffer it stays pending until the
        // client queues one.
        if (decoded_.empty() && eosPending_ && !out.queued.empty()) {
            OMX_BUFFERHEADERTYPE* h = out.queued.front();
            out.queued.pop_front();
            h->nFilledLen = 0;
            h->nOffset = 0;
            h->nFlags = OMX_BUFFERFLAG_EOS;
            h->nTimeStamp = eosStamp_;
            eosPending_ = false;
            pending_.push_back({Kind::kFillDone, OMX_EventMax, 0, 0, h});
            Event(OMX_EventBufferFlag, kOutputPort, OMX_BUFFERFLAG_EOS);
            progress = true;
        }
        return progress;
    }

    // Whether the picture and the port's layout fit the buffer the client gave.
    static bool Fits(const OMX_BUFFERHEADERTYPE* h, const AVFrame* f, const OMX_VIDEO_PORTDEFINITIONTYPE& v) {
        // AddBuffer checked the size against the geometry of that moment; this checks against the
        // current one, before Fill writes anything. The sum is done in size_t so that large
        // strides do not wrap.
        const size_t stride = size_t(v.nStride), slice = v.nSliceHeight;
        return f->width > 0 && f->height > 0 && size_t(f->width) <= stride && size_t(f->height) <= slice &&
               kOutputHeader + stride * slice * 3 / 2 <= h->nAllocLen;
    }

    // True when the buffer points at the decoder's own picture, which it then keeps until
    // the buffer comes back; otherwise the picture is copied into the buffer.
    static bool Fill(OMX_BUFFERHEADERTYPE* h, AVFrame* f, const OMX_VIDEO_PORTDEFINITIONTYPE& v) {
        const size_t stride = size_t(v.nStride), slice = v.nSliceHeight;
        // Addresses for the copied layout. With stride 192 and slice height 144, Y starts at 64, U
        // at 64 + 27648 = 27712 and V at 27712 + 96 * 72 = 34624, which ends at 41536, the port's
        // buffer size.
        uint8_t* y = h->pBuffer + kOutputHeader;
        uint8_t* u = y + stride * slice;
        uint8_t* vv = u + (stride / 2) * (slice / 2);
        uint8_t* planes[3] = {y, u, vv};
        // Only the row lengths have to match: each plane has its own address in the header, so the
        // gaps between the decoder's planes do not matter, but the client is given one stride and
        // takes half of it for chroma.
        const bool byReference = size_t(f->linesize[0]) == stride && size_t(f->linesize[1]) == stride / 2 &&
                                 size_t(f->linesize[2]) == stride / 2;
        if (byReference) {
            for (int p = 0; p < 3; ++p) planes[p] = f->data[p];
            h->pOutputPortPrivate = f;
        }
        for (int p = 0; p < 3 && !byReference; ++p) {
            // Chroma sizes round up, so a picture 45 wide has 23 chroma samples a row and the last
            // odd column keeps its colour.
            const int w = p == 0 ? f->width : (f->width + 1) / 2;
            const int rows = p == 0 ? f->height : (f->height + 1) / 2;
            const size_t dstStride = p == 0 ? stride : stride / 2;
            for (int r = 0; r < rows; ++r)
                std::memcpy(planes[p] + size_t(r) * dstStride, f->data[p] + size_t(r) * size_t(f->linesize[p]),
                            size_t(w));
        }
        // The header holds three native pointers followed by three 32-bit values, so the values
        // start at byte 24 in a 64-bit process and at byte 12 in a 32-bit one. A reader must use
        // the same pointer size and run in this address space.
        std::memcpy(h->pBuffer, planes, sizeof(planes));
        const uint32_t values[3] = {uint32_t(f->width), uint32_t(f->height), uint32_t(stride)};
        std::memcpy(h->pBuffer + sizeof(planes), values, sizeof(values));
        h->nOffset = 0;
        // Reports the full layout size even for a picture passed by reference, although the pixels
        // then lie outside the buffer.
        h->nFilledLen = OMX_U32(kOutputHeader + stride * slice * 3 / 2);
        h->nFlags = OMX_BUFFERFLAG_ENDOFFRAME;
        h->nTimeStamp = f->pts;
        return byReference;
    }

    // The picture a returned buffer pointed at is the decoder's again.
    static void ReleasePicture(OMX_BUFFERHEADERTYPE* h) {
        // Does nothing for a header without a picture, since av_frame_free accepts a null frame.
        // Clearing the field first means a second call cannot free the same frame twice.
        auto* f = static_cast<AVFrame*>(h->pOutputPortPrivate);
        h->pOutputPortPrivate = nullptr;
        av_frame_free(&f);
    }

    bool OpenDecoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
        if (codec == nullptr) return false;
        ctx_ = avcodec_alloc_context3(codec);
        if (ctx_ == nullptr) return false;
        ctx_->thread_count = 1;
        ctx_->apply_cropping = 0;  // each picture's crop is applied in Receive, with its coded size known
        // The collected configuration must be in place before avcodec_open2, which reads it.
        // FFmpeg requires the zeroed padding after it because its bitstream readers may run past
        // the end, and the context frees the memory, which is why it comes from av_mallocz.
        if (!config_.empty()) {
            ctx_->extradata = static_cast<uint8_t*>(av_mallocz(config_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (ctx_->extradata == nullptr) return false;
            std::memcpy(ctx_->extradata, config_.data(), config_.size());
            ctx_->extradata_size = int(config_.size());
        }
        if (avcodec_open2(ctx_, codec, nullptr) < 0) return false;
        packet_ = av_packet_alloc();
        return packet_ != nullptr;
    }

    void CloseDecoder() {
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
        for (Picture& p : decoded_) av_frame_free(&p.frame);
        decoded_.clear();
    }

    // After a flush the decoder starts over; pictures of the old position are dropped.
    void ResetDecoding() {
        // Keeps the context and config_, so the decoder needs no reopening after a flush.
        // waitingForReconfig_ is left alone too: the port already has its new geometry and the
        // client still has to supply buffers for it.
        if (ctx_ != nullptr) avcodec_flush_buffers(ctx_);
        for (Picture& p : decoded_) av_frame_free(&p.frame);
        decoded_.clear();
        eosPending_ = false;
    }

    // Runs without the lock: only the worker touches the decoder.
    void DecodeInput(OMX_BUFFERHEADERTYPE* in) {
        // Results are gathered in locals and published in one go under the lock at the end, so
        // client calls are not held up while a frame decodes.
        std::vector<Picture> frames;
        bool error = false;
        OMX_ERRORTYPE reported = OMX_ErrorNone;
        const uint8_t* data = in->pBuffer + in->nOffset;
        if (in->nFlags & OMX_BUFFERFLAG_CODECCONFIG) {
            // Configuration is appended, so parameter sets sent in several buffers become one
            // block: 30 bytes and then 50 give an extradata of 80. The decoder is opened only at
            // the first buffer that is not configuration, when the block has been gathered.
            config_.insert(config_.end(), data, data + in->nFilledLen);
        } else {
            if (ctx_ == nullptr && !OpenDecoder()) error = true;
            if (!error && in->nFilledLen > 0) {
                ++g_frames;
                ++framesHere_;
                // The error a test asked for is raised once, in place of decoding. With
                // errorAfter_ at 2, the first two frames decode, the third is consumed and
                // reported, and the fourth decodes again.
                if (error_ != OMX_ErrorNone && framesHere_ > errorAfter_) {
                    reported = error_;
                    error_ = OMX_ErrorNone;
                } else if (av_new_packet(packet_, int(in->nFilledLen)) == 0) {
                    // The copy gives the decoder the padded input it requires, which av_new_packet
                    // allocates, and lets the client have its buffer back as soon as this call
                    // ends.
                    std::memcpy(packet_->data, data, in->nFilledLen);
                    packet_->pts = in->nTimeStamp;
                    if (avcodec_send_packet(ctx_, packet_) < 0) error = true;
                    av_packet_unref(packet_);
                }
            }
            if (!error && reported == OMX_ErrorNone && (in->nFlags & OMX_BUFFERFLAG_EOS)) {
                // A null packet starts draining: the decoder gives out the pictures it held back
                // for reordering, and Receive collects them with the rest.
                avcodec_send_packet(ctx_, nullptr);
            }
            if (ctx_ != nullptr && reported == OMX_ErrorNone) Receive(frames);
            // A drained decoder refuses further packets until it is flushed, so this makes it
            // ready for a stream that follows.
            if (ctx_ != nullptr && (in->nFlags & OMX_BUFFERFLAG_EOS)) avcodec_flush_buffers(ctx_);
        }
        std::lock_guard<std::mutex> l(lock_);
        for (const Picture& p : frames) decoded_.push_back(p);
        if (in->nFlags & OMX_BUFFERFLAG_EOS) {
            eosPending_ = true;
            eosStamp_ = in->nTimeStamp;
        }
        // Errors are recorded before the input buffer's callback, so the client hears of a failure
        // before that buffer returns to it. The buffer goes back in either case; a bad frame does
        // not cost the client a buffer.
        if (error) Event(OMX_EventError, static_cast<OMX_U32>(OMX_ErrorStreamCorrupt), 0);
        if (unsupported_) Event(OMX_EventError, static_cast<OMX_U32>(OMX_ErrorUnsupportedSetting), 0);
        // Reset after one event, so several unusable pictures from the same input buffer are
        // reported together.
        unsupported_ = false;
        if (reported != OMX_ErrorNone) Event(OMX_EventError, static_cast<OMX_U32>(reported), 0);
        in->nFilledLen = 0;
        pending_.push_back({Kind::kEmptyDone, OMX_EventMax, 0, 0, in});
    }

    void Receive(std::vector<Picture>& frames) {
        // Takes every picture that is ready after each packet, which leaves the decoder room to
        // accept the next one. The loop ends when the decoder wants more input, has reached its
        // end or reports an error, and av_frame_free also copes with a failed allocation.
        for (;;) {
            AVFrame* f = av_frame_alloc();
            if (f == nullptr || avcodec_receive_frame(ctx_, f) < 0) {
                av_frame_free(&f);
                return;
            }
            if (f->format != AV_PIX_FMT_YUV420P) {
                // The output layout has 8-bit 4:2:0 planes only.
                av_frame_free(&f);
                unsupported_ = true;
                continue;
            }
            f->pts = f->best_effort_timestamp;
            // A picture held back for reordering may come out after a new sequence has
            // changed the context's size: the size is the picture's own, before the crop.
            const uint32_t codedW = uint32_t(f->width), codedH = uint32_t(f->height);
            // Moves the plane pointers and shrinks width and height to the visible part, for
            // example from 1088 rows to 1080. The unaligned flag asks for the exact crop; without
            // it the left edge could be rounded to keep the pointers aligned.
            if (av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED) < 0) {
                av_frame_free(&f);
                continue;
            }
            frames.push_back({f, codedW, codedH});
        }
    }

    OMX_COMPONENTTYPE handle_;
    OMX_CALLBACKTYPE callbacks_;
    OMX_PTR app_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread worker_;
    bool quit_ = false;
    bool pendingCheck_ = false;
    std::deque<Command> commands_;
    std::vector<Callback> pending_;  // callbacks made once the lock is released
    OMX_STATETYPE state_ = OMX_StateLoaded, target_ = OMX_StateLoaded;
    Port ports_[2];
    OMX_CONFIG_RECTTYPE crop_;
    // Decoder state: only the worker touches it.
    AVCodecContext* ctx_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Only ever grows: it outlives flushes and is read when the decoder is opened.
    std::vector<uint8_t> config_;
    std::deque<Picture> decoded_;  // pictures waiting for an output buffer
    bool eosPending_ = false;       // the end-of-stream marker still has to go out
    OMX_TICKS eosStamp_ = 0;
    // Set when a picture's coded size differs from the port's, cleared when the output port has
    // been enabled with a full set of buffers.
    bool waitingForReconfig_ = false;
    bool unsupported_ = false;
    OMX_BUFFERHEADERTYPE foreign_;  // the test's stray header
    std::vector<OMX_U8> foreignData_;  // its planes: a blank picture      // a picture in a format the output cannot carry
    uint32_t errorAfter_ = 0, framesHere_ = 0;
    OMX_ERRORTYPE error_ = OMX_ErrorNone;
};

}  // namespace

namespace android {

OMXMaster::OMXMaster() = default;
OMXMaster::~OMXMaster() = default;

OMX_ERRORTYPE OMXMaster::makeComponentInstance(const char* name, const OMX_CALLBACKTYPE* callbacks, OMX_PTR appData,
                                               OMX_COMPONENTTYPE** component) {
    if (component == nullptr) return OMX_ErrorBadParameter;
    *component = nullptr;
    if (name == nullptr || std::strcmp(name, kComponentName) != 0) return OMX_ErrorInvalidComponentName;
    // All three functions are required, since FlushCallbacks calls them without a check. The
    // structure is copied into the component, so the caller need not keep it.
    if (callbacks == nullptr || callbacks->EventHandler == nullptr || callbacks->EmptyBufferDone == nullptr ||
        callbacks->FillBufferDone == nullptr)
        return OMX_ErrorBadParameter;
    *component = (new HevcComponent(callbacks, appData))->Handle();
    return OMX_ErrorNone;
}

}  // namespace android

extern "C" {

__attribute__((visibility("default"))) OMX_ERRORTYPE OMX_FreeHandle(OMX_HANDLETYPE handle) {
    HevcComponent* c = HevcComponent::From(handle);
    if (c == nullptr) return OMX_ErrorBadParameter;
    // Waits for a decode or callback in progress, because the destructor joins the worker, and
    // frees any buffers the client has left. The handle is a member of the object and is invalid
    // afterwards.
    delete c;
    return OMX_ErrorNone;
}

__attribute__((visibility("default"))) OMX_ERRORTYPE OMX_Deinit(void) {
    ++g_deinits;
    return OMX_ErrorNone;
}

// Restores the switches and settings but not the frame and deinit totals, which keep running, so a
// test has to compare them with an earlier reading.
void hevc_component_reset_for_testing(void) {
    g_holdOutput = false;
    g_foreignOnce = false;
    std::lock_guard<std::mutex> l(g_settingsLock);
    g_settings = Settings{};
}

void hevc_component_set_buffers_for_testing(uint32_t input_count, uint32_t output_count, uint32_t input_size) {
    std::lock_guard<std::mutex> l(g_settingsLock);
    g_settings.inputCount = input_count;
    g_settings.outputCount = output_count;
    g_settings.inputSize = input_size;
}

// Applies to components created after this call: each decodes after_frames frames and then reports
// the error once in place of the next frame.
void hevc_component_set_error_for_testing(uint32_t after_frames, OMX_ERRORTYPE error) {
    std::lock_guard<std::mutex> l(g_settingsLock);
    g_settings.errorAfter = after_frames;
    g_settings.error = error;
}

void hevc_component_hold_output_for_testing(int hold) { g_holdOutput = hold != 0; }

void hevc_component_fill_foreign_for_testing(void) { g_foreignOnce = true; }

uint32_t hevc_component_frames_for_testing(void) { return g_frames.load(); }
uint32_t hevc_component_deinits_for_testing(void) { return g_deinits.load(); }

}  // extern "C"
