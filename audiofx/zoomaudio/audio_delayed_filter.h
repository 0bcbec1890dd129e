// Fractional-delay filter that leads every directional chain: a Thiran allpass delays
// one microphone channel (the second for a positive delay, the first for a negative
// one) so the beam points left, centre or right. Delay in samples from parameter 90.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_DELAYED_FILTER_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_DELAYED_FILTER_H

#include "audio_effect_filter.h"
#include "iir.h"

#include <memory>
#include <vector>

namespace kxutil {

class AudioDelayedFilter : public AudioEffectFilter {
public:
    static constexpr int kDelayId = 90;

    AudioDelayedFilter(std::shared_ptr<AudioEffectParam> store, int n);
    AudioDelayedFilter(float delay, int n);  // own store

    using AudioEffectFilter::Process;
    void Process(float* first, float* second) override;
    // Through float; results beyond 16 bits saturate.
    void Process(short* first, short* second) override;
    void doSet(int id) override;

    // Designs a new allpass for d samples; its history starts from zero.
    void set_delay(float d);
    float delay() const { return delay_; }

    // Denominator of the Thiran allpass of delay D >= 0 (order ceil(D), a[0] = 1).
    static std::vector<float> thiran(float D);
    static double fact(int n);         // n!, 1 for n <= 0
    static double NCR(int n, int k);   // binomial coefficient

private:
    int n_;                       // frame length
    float delay_ = 0.0f;          // samples; > 0 delays the second channel
    std::shared_ptr<Iir> iir_;    // none until the delay is set
    std::vector<float> a_, b_;    // float copies of a 16-bit frame
};

}  // namespace kxutil

#endif
