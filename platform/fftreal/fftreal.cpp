// FFTReal's contract over FFTW: a real-to-complex plan repacked into the split layout
// of FFTReal.h, and its inverse. Used by the audio-zoom overlapped FFT front end.
#include <fftreal/FFTReal.h>

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace fftreal {

namespace {
// FFTW's planner is not reentrant; execution on separate arrays is.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

struct FFTReal::Plans {
    float* real = nullptr;              // L samples
    fftwf_complex* bins = nullptr;      // L/2 + 1 bins
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    ~Plans() {
        std::lock_guard<std::mutex> hold(PlannerLock());
        if (forward) fftwf_destroy_plan(forward);
        if (inverse) fftwf_destroy_plan(inverse);
        fftwf_free(real);
        fftwf_free(bins);
    }
};

FFTReal::FFTReal(int length) : length_(length) {
    if (length < 2 || (length & (length - 1)) != 0)
        throw std::invalid_argument("FFTReal length must be a power of two");
    plans_ = std::make_unique<Plans>();
    Plans& p = *plans_;
    std::lock_guard<std::mutex> hold(PlannerLock());
    p.real = fftwf_alloc_real(static_cast<size_t>(length));
    p.bins = fftwf_alloc_complex(static_cast<size_t>(length / 2 + 1));
    if (p.real == nullptr || p.bins == nullptr) throw std::bad_alloc();
    // FFTW_ESTIMATE picks the same plan on every run, so results are reproducible.
    p.forward = fftwf_plan_dft_r2c_1d(length, p.real, p.bins, FFTW_ESTIMATE);
    p.inverse = fftwf_plan_dft_c2r_1d(length, p.bins, p.real, FFTW_ESTIMATE);
    if (p.forward == nullptr || p.inverse == nullptr) throw std::bad_alloc();
}

FFTReal::~FFTReal() = default;

// A plan runs on other arrays of the same alignment as its own with the same steps and
// results, so the caller's samples are read and written in place when they are aligned
// so (the forward plan leaves its input alone).
void FFTReal::do_fft(float* f, const float* x) {
    Plans& p = *plans_;
    const int half = length_ / 2;
    float* in = const_cast<float*>(x);
    if (fftwf_alignment_of(in) == fftwf_alignment_of(p.real)) {
        fftwf_execute_dft_r2c(p.forward, in, p.bins);
    } else {
        std::memcpy(p.real, x, sizeof(float) * static_cast<size_t>(length_));
        fftwf_execute(p.forward);
    }
    const float* bins = &p.bins[0][0];
    int k = 0;
#if defined(__SSE2__)
    // Four bins at a time: real parts to the front half, imaginary parts behind them.
    for (; k + 4 <= half; k += 4) {
        const __m128 lo = _mm_loadu_ps(bins + 2 * k), hi = _mm_loadu_ps(bins + 2 * k + 4);
        _mm_storeu_ps(f + k, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(f + half + k, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; k < half; ++k) {
        f[k] = bins[2 * k];
        f[half + k] = bins[2 * k + 1];
    }
    // The imaginary part of bin 0 (always 0) has no place: bin half's real part takes it.
    f[half] = bins[2 * half];
}

void FFTReal::do_ifft(const float* f, float* x) {
    Plans& p = *plans_;
    const int half = length_ / 2;
    float* bins = &p.bins[0][0];
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= half; k += 4) {
        const __m128 re = _mm_loadu_ps(f + k), im = _mm_loadu_ps(f + half + k);
        _mm_storeu_ps(bins + 2 * k, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(bins + 2 * k + 4, _mm_unpackhi_ps(re, im));
    }
#endif
    for (; k < half; ++k) {
        bins[2 * k] = f[k];
        bins[2 * k + 1] = f[half + k];
    }
    bins[2 * half] = f[half];
    p.bins[0][1] = 0.0f;
    p.bins[half][1] = 0.0f;
    // The complex-to-real plan overwrites its input, which is our own copy.
    if (fftwf_alignment_of(x) == fftwf_alignment_of(p.real)) {
        fftwf_execute_dft_c2r(p.inverse, p.bins, x);
    } else {
        fftwf_execute(p.inverse);
        std::memcpy(x, p.real, sizeof(float) * static_cast<size_t>(length_));
    }
}

void FFTReal::rescale(float* x) const {
    const float scale = 1.0f / static_cast<float>(length_);
    for (int i = 0; i < length_; ++i) x[i] *= scale;
}

}  // namespace fftreal
