// Stereo mixing filter of mode 1: each output channel is its own input amplified minus
// the other input suppressed (ids 80..83). Works on 16-bit samples only.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_STEREO_FILTER_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_STEREO_FILTER_H

#include "audio_effect_filter.h"

#include <memory>

namespace kxutil {

class AudioStereoFilter : public AudioEffectFilter {
public:
    static constexpr int kLeftAmp = 80, kLeftSupp = 81, kRightAmp = 82, kRightSupp = 83;
    static constexpr int kFrame = 256;  // samples per channel of Process(short*, short*)

    explicit AudioStereoFilter(std::shared_ptr<AudioEffectParam> store);
    AudioStereoFilter();                      // 1.5, 0.5, 1.5, 0.5 in its own store
    AudioStereoFilter(float amp, float supp); // amp, supp, amp, supp in its own store

    void Init() override;
    void Process(short* first, short* second) override;  // kFrame sample pairs
    void Process(float*, float*) override {}
    void Process(short* first, short* second, int count);
    void doSet(int id) override;

    // l' = l left_amp - r left_supp, r' = r right_amp - l right_supp, truncated toward
    // zero; results beyond 16 bits saturate.
    void ProcessOne(short& l, short& r) const;

private:
    float& Member(int id);

    float left_amp_ = 0.0f;    // id 80
    float left_supp_ = 0.0f;   // id 81
    float right_amp_ = 0.0f;   // id 82
    float right_supp_ = 0.0f;  // id 83
};

}  // namespace kxutil

#endif
