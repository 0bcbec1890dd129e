#include "rmsvolume.h"

#include <cmath>
#include <cstdint>

#define RMS_EXPORT __attribute__((visibility("default")))

namespace {

// The audio stack's volume steps run 0..15; any other scale has no curve here.
constexpr int kMaxVolume = 15;
constexpr int kUnity = 16384;  // weight 1.0 of the cross-fade, Q14

short Saturate(int32_t v) {
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<short>(v);
}

}  // namespace

extern "C" {

RMS_EXPORT int QZRMS_VOLCOMP_Check(short* pcm, int count, int volume, int maxVolume) {
    return pcm != nullptr && count >= 0 && volume >= 0 && maxVolume == kMaxVolume;
}

RMS_EXPORT int QZRMS_VOLCOMP_VolumeIndexMapper(int volume, int maxVolume, int curve) {
    if (curve < 0 || curve > 4 || volume == 0) return -1;
    if (curve == 0) return volume < QZRMS_VOLCOMP_TABLE_ROWS ? volume - 1 : -1;
    if (volume >= maxVolume) return -1;
    const int64_t row = static_cast<int64_t>(curve) * (static_cast<int64_t>(maxVolume) - volume) - 1;
    return row < QZRMS_VOLCOMP_TABLE_ROWS ? static_cast<int>(row) : -1;
}

RMS_EXPORT int QZRMS_VOLCOMP_Process(short* pcm, int count, int volume, int maxVolume, int curve) {
    if (!QZRMS_VOLCOMP_Check(pcm, count, volume, maxVolume)) return 0;
    const int row = QZRMS_VOLCOMP_VolumeIndexMapper(volume, maxVolume, curve);
    if (row < 0) return 0;
    const QZRMS_VOLCOMP_GAIN gain = QZRMS_VOLCOMP_LOOKUP_TABLE_PLUS[row];
    for (int i = 0; i < count; ++i) {
        // The product fits 32 bits (32768 x 65380 < 2^31); >> floors negative values.
        const int32_t product = static_cast<int32_t>(pcm[i]) * gain.multiplier;
        pcm[i] = Saturate(product >> gain.shift);
    }
    return 1;
}

RMS_EXPORT int QZRMS_VOLCOMP_Transition(short* out, short* from, short* to, int count, int channels) {
    if (count <= 0 || (channels != 1 && channels != 2) || !out || !from || !to) return kUnity;
    const int16_t step = static_cast<int16_t>(kUnity / count);
    int16_t g = kUnity;
    int16_t h = 0;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int k = i * channels + c;
            out[k] = static_cast<short>((from[k] * g + to[k] * h) >> 14);
        }
        g = static_cast<int16_t>(g - step);
        h = static_cast<int16_t>(h + step);
    }
    return g;
}

RMS_EXPORT int QZRMS_VOLCOMP_AntiRamp(short* pcm, int count, float fromGain, float toGain) {
    if (fromGain == toGain || !pcm || count < 2) return 0;
    const int frames = count >> 1;
    const float step = (toGain - fromGain) / static_cast<float>(frames);
    // Whole stereo frames only: a trailing lone sample has no frame gain of the ramp.
    for (int k = 1; k <= frames; ++k) {
        const float gk = static_cast<float>(k) * step + fromGain;
        const float c = static_cast<float>(frames - k) * step;
        if (gk == 0.0f) continue;  // a frame scaled by zero has nothing to rescale
        for (int j = 2 * (k - 1); j < 2 * k; ++j) {
            const float s = pcm[j];
            const float v = s + std::trunc((s / gk) * c);
            // Results beyond 16 bits clip rather than wrap into the opposite sign.
            if (!std::isfinite(v)) continue;
            pcm[j] = v >= 32767.0f ? INT16_MAX : v <= -32768.0f ? INT16_MIN : static_cast<short>(v);
        }
    }
    return 1;
}

RMS_EXPORT int QZRMS_VOLCOMP_Test(int, int) { return 0; }
RMS_EXPORT int qz_RmsVolume_test(int, int) { return 0; }

}  // extern "C"
