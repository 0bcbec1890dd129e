// Channel gain equaliser of the beam filters: rescales the lowest bins of two channels
// against each other (each bin keeps its phase, the magnitudes move towards each other's)
// through two overlapped FFTs, so both outputs are one frame late.
#ifndef AUDIOFX_ZOOMAUDIO_GAIN_EQUALIZER_H
#define AUDIOFX_ZOOMAUDIO_GAIN_EQUALIZER_H

#include "overlap_fft.h"

#include <memory>
#include <vector>

namespace kxutil {

class GainEqualizer {
public:
    // n: frame length; d: bins equalised (from bin 0); bins: bins per spectrum (n in the
    // beam filters), which caps d.
    GainEqualizer(int n, int d, int bins);

    void set_mode(bool phase_mode) { phase_mode_ = phase_mode; }
    // pairs: count (cos, sin) factors for bins 0..count-1; not owned, must outlive use.
    void set_phase_table(float* pairs, int count);

    // a, b: n samples each, rewritten in place with the equalised channels one frame late.
    void Process(float* a, float* b);
    // Rescales bins 0..d-1 of two packed spectra of 2n floats.
    void ProcessFreq(float* spectrum_a, float* spectrum_b) const;
    // Multiplies bins of a packed spectrum by the phase table.
    void ModifyPhase(float* spectrum) const;

private:
    int n_;                              // frame length N
    float equalised_;                    // bins equalised, compared as float with the bin
    std::shared_ptr<OverlapFft> fft_a_;  // channel A
    std::shared_ptr<OverlapFft> fft_b_;  // channel B
    std::vector<float> frame_a_, frame_b_;        // 2N each
    std::vector<float> spectrum_a_, spectrum_b_;  // 2N each, packed
    bool phase_mode_ = false;            // phase correction on
    const float* phase_table_ = nullptr; // (cos, sin) pairs
    int phase_count_ = 0;                // pairs in the table
};

}  // namespace kxutil

#endif
