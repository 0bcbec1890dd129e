// Real-input FFT with the packed spectrum layout the audio-zoom filters rely on.
// Fed by the overlapped FFT front end; runs on Debian's single-precision FFTW.
//
// Layout of a length-L spectrum f (L a power of two):
//   f[0 .. L/2]          real parts of bins 0 .. L/2
//   f[L/2 + k]           imaginary part of bin k, k = 1 .. L/2 - 1
// with X[k] = sum x[n] exp(-2 pi i k n / L). The inverse is not normalised: do_ifft
// returns L times the signal, and rescale multiplies by 1 / L.
#ifndef PLATFORM_FFTREAL_FFTREAL_H
#define PLATFORM_FFTREAL_FFTREAL_H

#include <memory>

namespace fftreal {

class FFTReal {
public:
    // Throws std::invalid_argument unless length is a power of two >= 2, and
    // std::bad_alloc when FFTW cannot allocate its plans.
    explicit FFTReal(int length);
    ~FFTReal();
    FFTReal(const FFTReal&) = delete;
    FFTReal& operator=(const FFTReal&) = delete;

    int get_length() const { return length_; }

    // x: length samples; f: length floats in the packed layout. x and f may not overlap.
    void do_fft(float* f, const float* x);
    // f: packed spectrum; x: length samples, scaled by length. f is left untouched.
    void do_ifft(const float* f, float* x);
    // x[i] *= 1 / length.
    void rescale(float* x) const;

private:
    struct Plans;             // FFTW plans and their aligned work arrays
    int length_;              // L, a power of two
    std::unique_ptr<Plans> plans_;
};

}  // namespace fftreal

#endif
