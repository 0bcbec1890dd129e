// Overlapped FFT front end of the beam filters: frames of N new samples are joined with
// the previous N, windowed and transformed with a 2N-point real FFT (packed layout of
// FFTReal.h); the inverse is windowed again and overlap-added, so an unchanged spectrum
// gives back the input one frame late.
#ifndef AUDIOFX_ZOOMAUDIO_OVERLAP_FFT_H
#define AUDIOFX_ZOOMAUDIO_OVERLAP_FFT_H

#include <fftreal/FFTReal.h>

#include <memory>
#include <vector>

namespace kxutil {

// w[i] = sin(i pi / n), in single precision. Applied at analysis and at synthesis, the
// product is a Hann window whose copies half a window apart sum to 1.
class HanningWindow {
public:
    explicit HanningWindow(int n);
    void Setup();
    void set_number_of_samples(int n);
    int number_of_samples() const { return n_; }
    void Apply(float* x) const;  // x[i] *= w[i], i < n
    float weight(int i) const { return w_[static_cast<size_t>(i)]; }
    const float* weights() const { return w_.data(); }

private:
    int n_;                // length
    std::vector<float> w_; // n weights
};

// History of one overlapped stream of hop N.
class OverlapAdd {
public:
    explicit OverlapAdd(int n);

    // io[0..N) holds N new samples; afterwards io = previous N followed by the new N.
    void Store(float* io);
    // out (2N) = previous N followed by the N new samples of in.
    void Store(const float* in, float* out);
    void Store(const short* in, float* out);
    // io[i] += overlap[i]; overlap[i] = io[N + i], i < N.
    void Restore(float* io);
    void Restore(const float* in, float* out);
    // As above; the sums truncate toward zero and saturate to 16 bits.
    void Restore(const float* in, short* out);

    // Store, then out[i] *= window[i] for the 2N values, in one pass.
    void StoreWindowed(const float* in, float* out, const float* window);
    void StoreWindowed(const short* in, float* out, const float* window);
    // io[i] *= scale then window[i] for the 2N values, then Restore(io), in one pass.
    void RestoreWindowed(float* io, float scale, const float* window);

private:
    int n_;                      // hop N
    std::vector<float> stored_;  // previous N input samples
    std::vector<float> overlap_; // second half of the previous synthesis
};

class OverlapFft {
public:
    explicit OverlapFft(int n);  // hop n; FFT of 2n points
    virtual ~OverlapFft() = default;

    // Store(io), window the 2N values of io in place, forward FFT into spectrum (2N).
    void fft(float* spectrum, float* io);
    // Store(in, buffer), window the buffer, forward FFT into spectrum.
    void fft(float* spectrum, float* buffer, const float* in);
    void fft(float* spectrum, float* buffer, const short* in);
    // Inverse FFT into io (2N), rescale by 1/2N, window, Restore(io): io[0..N) is the output.
    void ifft(const float* spectrum, float* io);

    int hop() const { return n_; }

private:
    int n_;                                 // hop N
    std::shared_ptr<HanningWindow> window_; // of 2N
    std::shared_ptr<OverlapAdd> ola_;       // of N
    std::shared_ptr<fftreal::FFTReal> fft_; // of 2N points
};

}  // namespace kxutil

#endif
