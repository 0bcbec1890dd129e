// Windowed overlapped FFT analysis and overlap-add synthesis (see overlap_fft.h), over
// the FFTReal stand-in; used by the beam filters and the gain equaliser.
#include "overlap_fft.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kxutil {

namespace {
void CheckLength(int n) {
    if (n < 1 || n > (1 << 24)) throw std::invalid_argument("length out of range");
}
int Doubled(int n) {
    CheckLength(n);
    return 2 * n;
}
}  // namespace

HanningWindow::HanningWindow(int n) : n_(n) {
    CheckLength(n);
    Setup();
}

void HanningWindow::Setup() {
    w_.resize(static_cast<size_t>(n_));
    const float n = static_cast<float>(n_);
    for (int i = 0; i < n_; ++i) w_[i] = std::sin(static_cast<float>(i) * 3.1415927f / n);
}

void HanningWindow::set_number_of_samples(int n) {
    CheckLength(n);
    n_ = n;
    Setup();
}

void HanningWindow::Apply(float* x) const {
    for (int i = 0; i < n_; ++i) x[i] *= w_[i];
}

OverlapAdd::OverlapAdd(int n)
    : n_(n), stored_(static_cast<size_t>(n > 0 ? n : 0)), overlap_(stored_.size()) {
    CheckLength(n);
}

void OverlapAdd::Store(float* io) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    std::memcpy(io + n_, io, bytes);
    std::memcpy(io, stored_.data(), bytes);
    std::memcpy(stored_.data(), io + n_, bytes);
}

void OverlapAdd::Store(const float* in, float* out) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    // memmove: in may be the start of out.
    std::memmove(out + n_, in, bytes);
    std::memcpy(out, stored_.data(), bytes);
    std::memcpy(stored_.data(), out + n_, bytes);
}

void OverlapAdd::Store(const short* in, float* out) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    std::memcpy(out, stored_.data(), bytes);
    for (int i = 0; i < n_; ++i) out[n_ + i] = static_cast<float>(in[i]);
    std::memcpy(stored_.data(), out + n_, bytes);
}

void OverlapAdd::Restore(float* io) {
    for (int i = 0; i < n_; ++i) {
        io[i] += overlap_[i];
        overlap_[i] = io[n_ + i];
    }
}

void OverlapAdd::Restore(const float* in, float* out) {
    for (int i = 0; i < n_; ++i) {
        const float next = in[n_ + i];  // read first: out may be in
        out[i] = in[i] + overlap_[i];
        overlap_[i] = next;
    }
}

void OverlapAdd::Restore(const float* in, short* out) {
    for (int i = 0; i < n_; ++i) {
        float v = in[i] + overlap_[i];
        overlap_[i] = in[n_ + i];
        if (v > 32767.0f) v = 32767.0f;
        else if (v < -32768.0f) v = -32768.0f;
        else if (v != v) v = 0.0f;
        out[i] = static_cast<short>(static_cast<int>(v));
    }
}

// The passes of Store, Apply, the rescale and Restore joined: each value goes through the
// same operations in the same order, so the results are those of the separate passes.
// The arrays are told apart (restrict) so that the loops are vectorised.
namespace {
template <typename T>
void StoreWindowedApart(const T* __restrict in, float* __restrict out, float* __restrict stored,
                        const float* __restrict window, int n) {
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(in[i]);
        out[i] = stored[i] * window[i];
        out[n + i] = x * window[n + i];
        stored[i] = x;
    }
}

// In place: each new sample is read before its slot takes the stored one.
void StoreWindowedInPlace(float* __restrict io, float* __restrict stored,
                          const float* __restrict window, int n) {
    for (int i = 0; i < n; ++i) {
        const float x = io[i];
        io[i] = stored[i] * window[i];
        io[n + i] = x * window[n + i];
        stored[i] = x;
    }
}

void RestoreWindowedRun(float* __restrict io, float* __restrict overlap, float scale,
                        const float* __restrict window, int n) {
    for (int i = 0; i < n; ++i) {
        const float head = io[i] * scale * window[i];
        const float tail = io[n + i] * scale * window[n + i];
        io[i] = head + overlap[i];
        io[n + i] = tail;
        overlap[i] = tail;
    }
}

bool Overlap(const void* a, size_t a_bytes, const void* b, size_t b_bytes) {
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + b_bytes && y < x + a_bytes;
}
}  // namespace

void OverlapAdd::StoreWindowed(const float* in, float* out, const float* window) {
    const size_t n = static_cast<size_t>(n_);
    if (in == out) {
        StoreWindowedInPlace(out, stored_.data(), window, n_);
    } else if (!Overlap(in, n * sizeof(float), out, 2 * n * sizeof(float))) {
        StoreWindowedApart(in, out, stored_.data(), window, n_);
    } else {
        Store(in, out);
        for (size_t i = 0; i < 2 * n; ++i) out[i] *= window[i];
    }
}

void OverlapAdd::StoreWindowed(const short* in, float* out, const float* window) {
    StoreWindowedApart(in, out, stored_.data(), window, n_);
}

void OverlapAdd::RestoreWindowed(float* io, float scale, const float* window) {
    RestoreWindowedRun(io, overlap_.data(), scale, window, n_);
}

OverlapFft::OverlapFft(int n)
    : n_(n),
      window_(std::make_shared<HanningWindow>(Doubled(n))),
      ola_(std::make_shared<OverlapAdd>(n)),
      fft_(std::make_shared<fftreal::FFTReal>(Doubled(n))) {}

void OverlapFft::fft(float* spectrum, float* io) {
    ola_->StoreWindowed(io, io, window_->weights());
    fft_->do_fft(spectrum, io);
}

void OverlapFft::fft(float* spectrum, float* buffer, const float* in) {
    ola_->StoreWindowed(in, buffer, window_->weights());
    fft_->do_fft(spectrum, buffer);
}

void OverlapFft::fft(float* spectrum, float* buffer, const short* in) {
    ola_->StoreWindowed(in, buffer, window_->weights());
    fft_->do_fft(spectrum, buffer);
}

// The rescale by 1/2N is FFTReal's: a power of two, exact, so it joins the window pass.
void OverlapFft::ifft(const float* spectrum, float* io) {
    fft_->do_ifft(spectrum, io);
    ola_->RestoreWindowed(io, 1.0f / static_cast<float>(2 * n_), window_->weights());
}

}  // namespace kxutil
