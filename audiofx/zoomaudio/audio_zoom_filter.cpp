// Zoom beam filter and its range tables (see audio_zoom_filter.h); built by the factory
// from the zoom tables, driven by the zoom range the engine writes as id 47.
#include "audio_zoom_filter.h"

#include <cmath>

namespace kxutil {

AudioZoomFilter::AudioZoomFilter(std::shared_ptr<AudioEffectParam> store, int n, int d)
    : AudioGunFilter(std::move(store), n, d) {
    peq_mode_ = 0;
    // Id 120 comes first because applying id 47 tests peq_mode_; the other way round, mode 2 would
    // leave the equaliser off at range 0. The tables are still zero here, so amp_ and supp_ stay 0
    // until doSetup.
    for (int id : {120, 47, 44, 45, 46}) doSet(id);
    for (int id : {25, 26, 27}) AudioGunFilter::doSet(id);
}

AudioZoomFilter::AudioZoomFilter(int n, int d) : AudioGunFilter(n, d) {}

void AudioZoomFilter::doSet(int id) {
    switch (id) {
        case kZoomRange: {
            int z = TruncToInt(Read<float>(id));
            if (z < 0) z = 0;
            if (z > 88) z = 89;
            if (peq_mode_ == 2) peq_active_ = (z == 0);
            amp_ = amp_table_[z];
            supp_ = supp_table_[z];
            break;
        }
        case 44: smooth_ = Read<int>(id); break;
        case 45: smooth_high_ = Read<int>(id); break;
        case 46: oversub_high_ = Read<float>(id); break;
        case 120:
            peq_mode_ = Read<int>(id);
            // Mode 2 begins as off; the next id 47 decides, turning the equaliser on only at range
            // 0.
            peq_active_ = (peq_mode_ == 1);
            break;
        default: AudioGunFilter::doSet(id); break;
    }
}

void AudioZoomFilter::doSetup() {
    set_range_table();
    set_amp_table();
    doSet(kZoomRange);
}

void AudioZoomFilter::set_range_table() {
    const float g = Read<float>(48);
    const int s = Read<int>(49);
    const float maximum = Read<float>(42), minimum = Read<float>(43);
    const float t0 = std::tanh(g * static_cast<float>(-s));
    const float t89 = std::tanh(g * static_cast<float>(89 - s));
    // Chosen so the curve meets both ends: at i = 0 the tanh terms cancel and leave maximum, at 89
    // they take off maximum - minimum. This needs a non-zero g, which keeps t0 and t89 apart.
    const float scale = (maximum - minimum) / (t0 - t89);
    for (int i = 0; i < kRanges; ++i)
        supp_table_[i] =
            std::fabs(maximum - scale * t0 + scale * std::tanh(g * static_cast<float>(i - s)));
}

void AudioZoomFilter::set_amp_table() {
    const float high = Read<float>(41), low = Read<float>(40);
    float mid = Read<float>(50);
    // A mid of 0 selects half the difference instead, so 20 and 1 give 9.5.
    if (mid == 0.0f) mid = (high - low) * 0.5f;
    const float g = Read<float>(48);
    const int s = Read<int>(49);
    // A tanh curve from low (range 89) to mid (45), then a line from mid (44) to high (0).
    constexpr int kHalf = kRanges / 2;
    std::array<float, kRanges> rising{};
    const float t0 = std::tanh(g * static_cast<float>(-s));
    const float t44 = std::tanh(g * static_cast<float>(44 - s));
    const float scale = (mid - low) / (t44 - t0);
    for (int i = 0; i < kHalf; ++i) {
        rising[i] = std::fabs(mid - scale * t44 + scale * std::tanh(g * static_cast<float>(i - s)));
        rising[kHalf + i] = std::fabs(mid + ((high - mid) / 44.0f) * static_cast<float>(i));
    }
    // Both halves run from low to high, but range 0 needs high, so the order is reversed: range 0
    // takes rising[89], ranges 44 and 45 take rising[45] and rising[44], both mid, and 89 takes
    // rising[0], which is low.
    for (int j = 0; j < kRanges; ++j) amp_table_[j] = rising[kRanges - 1 - j];
}

}  // namespace kxutil
