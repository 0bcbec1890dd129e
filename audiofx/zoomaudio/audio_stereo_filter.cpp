// Stereo mixing filter of mode 1 (see audio_stereo_filter.h); configured from the
// stereo table, run by the engine on 16-bit frames.
#include "audio_stereo_filter.h"

namespace kxutil {

namespace {
// The bounds are tested before the cast because converting a float outside the int range is
// undefined. A NaN fails both tests and reaches v != v, which is true for NaN alone. Fractions
// drop toward zero, so -2.7 gives -2.
short Saturate(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    if (v != v) return 0;
    return static_cast<short>(static_cast<int>(v));
}
}  // namespace

AudioStereoFilter::AudioStereoFilter(std::shared_ptr<AudioEffectParam> store)
    : AudioEffectFilter(std::move(store)) {
    Init();
}

AudioStereoFilter::AudioStereoFilter() : AudioStereoFilter(1.5f, 0.5f) {}

AudioStereoFilter::AudioStereoFilter(float amp, float supp) {
    Set(kLeftAmp, amp);
    Set(kLeftSupp, supp);
    Set(kRightAmp, amp);
    Set(kRightSupp, supp);
}

float& AudioStereoFilter::Member(int id) {
    switch (id) {
        case kLeftAmp: return left_amp_;
        case kLeftSupp: return left_supp_;
        case kRightAmp: return right_amp_;
        // doSet admits only 80 to 83, so the default stands for 83 here; another id would end up
        // in right_supp_.
        default: return right_supp_;
    }
}

void AudioStereoFilter::Init() {
    for (int id = kLeftAmp; id <= kRightSupp; ++id) doSet(id);
}

void AudioStereoFilter::doSet(int id) {
    if (id >= kLeftAmp && id <= kRightSupp) Member(id) = Read<float>(id);
}

void AudioStereoFilter::ProcessOne(short& l, short& r) const {
    // Both inputs are copied first because l is overwritten before r is computed from the old
    // left. With 1.5 and 0.5, the pair (1000, 200) becomes (1400, -200).
    const float left = static_cast<float>(l), right = static_cast<float>(r);
    l = Saturate(left * left_amp_ - right * left_supp_);
    r = Saturate(right * right_amp_ - left * right_supp_);
}

void AudioStereoFilter::Process(short* first, short* second) {
    Process(first, second, kFrame);
}

void AudioStereoFilter::Process(short* first, short* second, int count) {
    for (int i = 0; i < count; ++i) ProcessOne(first[i], second[i]);
}

}  // namespace kxutil
