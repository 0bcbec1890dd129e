// Directional beam filter of the steering chains: per frequency bin it weighs the energy
// from the front (half-sum of the two microphones) against that from the sides (their
// difference), turns it into a smoothed spectral gain, applies the gain to the mid
// signal and writes the result, one frame late, to both channels.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_GUN_FILTER_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_GUN_FILTER_H

#include "audio_effect_filter.h"
#include "gain_equalizer.h"
#include "overlap_fft.h"
#include "peq.h"
#include "soft_clipper.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kxutil {

class AudioGunFilter : public AudioEffectFilter {
public:
    // n: frame length (a power of two of at least 128); d: low-band length, 1..n.
    AudioGunFilter(std::shared_ptr<AudioEffectParam> store, int n, int d);
    AudioGunFilter(int n, int d);  // own empty store, no parameters applied

    void Init() override;
    // Through float; results clamp to -32767..32767.
    void Process(short* left, short* right) override;
    void Process(float* left, float* right) override;
    void doSet(int id) override;

    // Copies the channels into the channel frames and returns the mid signal buffer
    // (2N floats, the first N being (left + right) / 2).
    virtual float* SetOuputSource(float* left, float* right);
    virtual void doSetup() {}
    // out[0][i] = (in[0][i] + in[1][i]) / 2, out[1][i] = in[1][i] - in[0][i], i < n.
    virtual void SumAndDiff(const std::vector<float>* in, std::vector<float>* out, int n);

    // Steps of one frame, public so their arithmetic can be checked on its own.
    static std::vector<float> Smooth(const std::vector<float>& v, int w);
    static float TimeSmooth(float previous, float current, float a, float floor);
    void ProtectClip(std::vector<float>& v) const;
    void CreateDeemphasisTable(float a);
    const std::vector<float>& deemphasis() const { return deemphasis_; }
    const std::vector<std::pair<int, int>>& bands() const { return bands_; }

    // Kept for callers outside the library; nothing here calls them.
    float CaculateHighbandGain(const std::vector<float>& c) const;
    int set_parameter(int id, const std::string& text);
    static int getFloat(const std::string& text, float& out);
    static int getInt(const std::string& text, int& out);

    float amp() const { return amp_; }
    float supp() const { return supp_; }

protected:
    void CalculateFilterCoeffs();
    void ExtendCoeffs(std::vector<float>& coeffs);
    void SmoothedGains(int from, int to, int width, int h, int size);
    void ApplyGain(float* mid, const std::vector<float>& gains);

    int n_, n2_;   // frame and analysis length (N, 2N)
    int d_, d2_;   // low-band and limiter length (D, 2D)

    float amp_ = 0.0f;           // id 20: output amplification
    float supp_ = 0.0f;          // id 21: over-subtraction of the difference power
    float oversub_high_ = 1.0f;  // id 24 / 46: factor of the upper de-emphasis entries
    int smooth_ = 0;             // id 22 / 44: smoothing width of bins below D
    int smooth_high_ = 0;        // id 23 / 45: smoothing width of bins from D up
    int high_bin_;               // id 25: start of the high-band extension
    float high_supp_ = 0.0f;     // id 26: weight of the high-band extension
    float post_amp_ = 0.0f;      // id 27: tanh drive, 0 off
    float alpha_ = 0.0f;         // id 28: time smoothing of the difference power
    bool peq_active_ = true;     // parametric equaliser runs in the output stage

private:
    void doInit();

    std::shared_ptr<OverlapFft> sum_fft_, diff_fft_, out_fft_;  // each of hop N
    std::shared_ptr<GainEqualizer> equalizer_;                  // channel equaliser
    std::shared_ptr<SoftClipper> clipper_;                      // release 1.01
    struct PeqFree {
        void operator()(PeqRecord* p) const { Peq_Free(p); }
    };
    std::unique_ptr<PeqRecord, PeqFree> peq_;                   // five-band equaliser
    std::vector<float> deemphasis_;             // N de-emphasis weights (Init)
    std::vector<float> channels_[2];            // channel frames A, B (2N)
    std::vector<float> sum_diff_[2];            // sum and difference frames (2N)
    std::vector<float> sum_spectrum_, diff_spectrum_, out_spectrum_;  // 2N, packed
    std::vector<float> sum_power_, diff_power_;  // N
    std::vector<float> smoothed_diff_;           // N, persists across frames
    std::vector<float> state_;                   // N coefficient state, persists
    std::vector<float> coeffs_, ext_, gains_;    // N work values
    std::vector<std::pair<int, int>> bands_;     // (start, end) bins
    std::vector<int> band_first_, band_last_;    // bands covering each bin
    std::vector<float> band_means_;
    std::vector<double> prefix_;                 // N + 1 running sums of the state
    std::vector<float> mid_;                     // 2N, mid signal and output
    std::vector<float> float_a_, float_b_;       // N, float copies of a 16-bit frame
};

}  // namespace kxutil

#endif
