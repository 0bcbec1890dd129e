// Audio-zoom engine: first-call build of the chains, mode routing, the gain-only path,
// the reverse option, and chunking through the frame queue with its one-frame latency.
#include "kx_engine.h"

#include "audio_effect_factory.h"
#include "audio_queue.h"
#include "audio_zoom_filter.h"
#include "default_tables.h"

#include <android/log.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

namespace kxengine {

namespace {

constexpr const char* kTag = "libkx";
constexpr const char* kConfigPath = "/data/local/kxconfig2.txt";  // carried, never opened
constexpr int kSlots = 6;
// Slot -> mode; convert_mode searches it from slot 0 upward.
constexpr int kSlotMode[kSlots] = {0, 7, 4, 5, 6, 1};
constexpr int kZoomMode = 7, kSteerMode = 4;
constexpr int kReverseId = 2, kCommonGainId = 14;

// The steering index and zoom range are host settings that Build leaves alone, so they survive a
// rebuild; the remaining fields are replaced by it.
struct Engine {
    int steering = 0;                 // steering index, (region - 1) >> 1
    int zoom_range = 0;               // 0..89
    bool built = false;               // chains, queue and gain are current
    std::shared_ptr<kxutil::AudioEffectFactory> factory;
    std::shared_ptr<kxutil::AudioEffectFilter> slots[kSlots];
    std::shared_ptr<kxutil::AudioQueue> queue;
    int zoom_slot = 0;                // slot of mode 7
    float gain_db = 0.0f;             // common gain, >= 0
    int reverse = 0;                  // nonzero: right channel negated on filter paths
    float gain = 1.0f;                // 10^(gain_db / 20)
};

// Constructed on first use, so the setters work before anything has been built.
Engine& State() {
    static Engine engine;
    return engine;
}

void Build(Engine& e) {
    const std::string path = kConfigPath;
    e.factory = std::make_shared<kxutil::AudioEffectFactory>(path, 0);
    for (int j = 0; j < kSlots; ++j)
        e.slots[j] = e.factory->CreateAudioFilter(path, convert_mode(j, 0));
    e.zoom_slot = convert_mode(0, kZoomMode);
    e.queue = std::make_shared<kxutil::AudioQueue>(kFrame, 2);

    kxutil::DefaultParam common(kxutil::common_params1);
    common.set_params(path);
    float db = 0.0f;
    common.Get(kCommonGainId, db);
    // A negative setting counts as 0 dB, so gain never drops below 1; 6 dB gives 10^0.3, about
    // 1.995.
    e.gain_db = db < 0.0f ? 0.0f : db;
    e.gain = std::pow(10.0f, e.gain_db * 0.05f);
    int reverse = 0;
    common.Get(kReverseId, reverse);
    e.reverse = reverse;

    __android_log_print(ANDROID_LOG_VERBOSE, kTag, "Kestrindale Init Success.");
    __android_log_print(ANDROID_LOG_VERBOSE, kTag, "Kestrindal LIB Ver = %s", kBuildKind);
    // Set last: a throw in any earlier step leaves the flag false, and the next KxProcess starts
    // the build over.
    e.built = true;
}

// Builds when needed; false (with the failure logged) when building threw.
bool EnsureBuilt(Engine& e) {
    if (e.built) return true;
    try {
        Build(e);
        return true;
    } catch (const std::bad_alloc&) {
        __android_log_print(ANDROID_LOG_VERBOSE, kTag, "Kestrindale Init Failure. Not Enough Memory.");
    } catch (...) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Kestrindale Init Failure. Exception Error.");
    }
    e.built = false;
    return false;
}

// The range is checked while the value is still a float, because converting an out-of-range float
// to int is undefined. Values in between lose their fraction toward zero.
short Saturate(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<short>(static_cast<int>(v));
}

void process_mode(Engine& e, short* left, short* right, int mode) {
    if (mode < 1 || mode > 7) return;
    if (mode == kZoomMode) {
        auto& zoom = e.slots[e.zoom_slot];
        // Written before every zoom chunk, so a new KxSetZoomRange value reaches the chain without
        // a rebuild.
        zoom->params()->Set(kxutil::AudioZoomFilter::kZoomRange, kxutil::KxParams(e.zoom_range));
        zoom->doSet(kxutil::AudioZoomFilter::kZoomRange);
    }
    e.slots[convert_mode(0, mode)]->Process(left, right);
}

// One chunk of at most kFrame frames through the queue.
void buffer_process(Engine& e, short* pcm, int n, int mode) {
    // Full-size frames even when n is smaller, because process_mode receives no length; the slots
    // past n start at zero.
    short left[kFrame] = {}, right[kFrame] = {};
    for (int i = 0; i < n; ++i) {
        left[i] = pcm[2 * i];
        right[i] = pcm[2 * i + 1];
    }
    short* channels[2] = {left, right};
    // The chain runs only on a result of 1. Otherwise it is skipped, and whatever the two arrays
    // then hold is written back to pcm.
    if (e.queue->PushWaitedQueue(channels, n) == 1) {
        process_mode(e, left, right, mode);
        e.queue->PushProcessedQueue(channels, n);
    }
    for (int i = 0; i < n; ++i) {
        pcm[2 * i] = left[i];
        pcm[2 * i + 1] = right[i];
    }
}

}  // namespace

int KxSetZoomRange(int range) {
    State().zoom_range = std::clamp(range, 0, 89);
    return 0;
}

int KxSetSteerAngle(int region) {
    // In 64 bits, so region INT_MIN does not overflow.
    const int index = static_cast<int>((static_cast<long long>(region) - 1) >> 1);
    // Stored even when the result is 1. Halving keeps the index within about 2^30 either way, so
    // adding kSteerMode in convert_mode cannot overflow.
    State().steering = index;
    return (index >= 0 && index <= 2) ? 0 : 1;
}

int KxSetNsEffect(int enable) {
    Engine& e = State();
    if (!e.built) return 1;
    e.factory->SetNsEnable(enable != 0);
    return 0;
}

int KxParamPrint(int mode) {
    Engine& e = State();
    if (!e.built) return 1;
    e.slots[convert_mode(0, mode)]->print();
    return 0;
}

// The old chains stay allocated until Build replaces them.
void KxInvalidate() { State().built = false; }

void KxDestroy() {}

// Works in two directions: a positive slot returns its mode, while slot 0 looks up the slot for
// the given mode. Results of a lookup lie in 0..5, so callers index slots with them unchecked.
int convert_mode(int slot, int mode) {
    if (slot > 0) return slot < kSlots ? kSlotMode[slot] : 0;
    if (mode <= 0) return 0;
    // Steering picks among modes 4, 5 and 6: region 5 has index 2, giving mode 6 and slot 4. Index
    // -1 gives 3, which is not in the table, so slot 0 is returned.
    if (mode == kSteerMode) mode = kSteerMode + State().steering;
    for (int j = 0; j < kSlots; ++j)
        if (kSlotMode[j] == mode) return j;
    return 0;
}

int KxProcess(short* pcm, int frames, int mode) {
    Engine& e = State();
    if (pcm == nullptr && frames > 0) return kProcessFailed;
    if (!EnsureBuilt(e)) return kProcessFailed;
    // In 64 bits, since twice a large frame count does not fit an int.
    const long long samples = frames > 0 ? 2LL * frames : 0;
    const int slot = convert_mode(0, mode);
    // Slot 0 takes the gain-only path, which bypasses the queue and so adds no delay.
    if (slot == 0) {
        if (e.gain > 1.0f)
            for (long long i = 0; i < samples; ++i)
                pcm[i] = Saturate(static_cast<float>(pcm[i]) * e.gain);
        return 0;
    }
    try {
        if (e.reverse != 0)
            for (long long i = 1; i < samples; i += 2)
                pcm[i] = static_cast<short>(-static_cast<int>(pcm[i]) & 0xFFFF);
        for (long long done = 0; done < frames; done += kFrame) {
            // 600 frames run as chunks of 256, 256 and 88.
            const int n = static_cast<int>(std::min<long long>(frames - done, kFrame));
            buffer_process(e, pcm + 2 * done, n, mode);
        }
    } catch (...) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Kestrindale Process Error. Exception Error.");
        // Forces fresh chains and a fresh queue on the next call, since a throw may have left
        // their histories half updated. Chunks finished before the throw stay processed in pcm.
        e.built = false;
        return kProcessFailed;
    }
    return 0;
}

}  // namespace kxengine
