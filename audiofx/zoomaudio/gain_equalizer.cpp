// Channel gain equaliser (see gain_equalizer.h): the beam filters run it on their two
// channel frames before comparing them.
#include "gain_equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kxutil {

// min(d, bins) is clamped to 0..n so that the imaginary slot n_ + i stays inside the 2n floats of
// a spectrum. Each channel needs its own OverlapFft, because that object carries the previous
// frame and the synthesis overlap.
GainEqualizer::GainEqualizer(int n, int d, int bins)
    : n_(n),
      equalised_(static_cast<float>(std::clamp(std::min(d, bins), 0, n > 0 ? n : 0))),
      fft_a_(std::make_shared<OverlapFft>(n)),
      fft_b_(std::make_shared<OverlapFft>(n)),
      frame_a_(2 * static_cast<size_t>(n)),
      frame_b_(frame_a_.size()),
      spectrum_a_(frame_a_.size()),
      spectrum_b_(frame_a_.size()) {}

void GainEqualizer::set_phase_table(float* pairs, int count) {
    phase_table_ = pairs;
    phase_count_ = pairs ? std::clamp(count, 0, n_) : 0;  // a bin index stays below N
}

void GainEqualizer::ProcessFreq(float* spectrum_a, float* spectrum_b) const {
    for (int i = 0; static_cast<float>(i) < equalised_; ++i) {
        float& ra = spectrum_a[i];
        float& ia = spectrum_a[n_ + i];
        float& rb = spectrum_b[i];
        float& ib = spectrum_b[n_ + i];
        // The added 1 keeps the ratio finite and above zero when a bin is silent. Squared
        // magnitudes 399 and 99 give r = 400 / 100 = 4 and d = 2, so A is halved and B doubled.
        const float r = (ra * ra + ia * ia + 1.0f) / (rb * rb + ib * ib + 1.0f);
        const float d = std::sqrt(r);
        ra /= d;
        ia /= d;
        rb *= d;
        ib *= d;
    }
}

void GainEqualizer::ModifyPhase(float* spectrum) const {
    for (int i = 0; i < phase_count_; ++i) {
        const float c = phase_table_[2 * i], s = phase_table_[2 * i + 1];
        const float re = spectrum[i], im = spectrum[n_ + i];
        spectrum[i] = re * c - im * s;
        spectrum[n_ + i] = im * c + re * s;
    }
}

void GainEqualizer::Process(float* a, float* b) {
    fft_a_->fft(spectrum_a_.data(), frame_a_.data(), a);
    fft_b_->fft(spectrum_b_.data(), frame_b_.data(), b);
    // Only B is turned, so the table acts as a phase offset between the channels.
    if (phase_mode_ && phase_table_ != nullptr) ModifyPhase(spectrum_b_.data());
    ProcessFreq(spectrum_a_.data(), spectrum_b_.data());
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    // The finished N samples are the first half of the frame; the tail stays inside fft_a_ for the
    // next call, hence the copy of n_ floats.
    fft_a_->ifft(spectrum_a_.data(), frame_a_.data());
    std::memcpy(a, frame_a_.data(), bytes);
    fft_b_->ifft(spectrum_b_.data(), frame_b_.data());
    std::memcpy(b, frame_b_.data(), bytes);
}

}  // namespace kxutil
