// Windowed overlapped FFT analysis and overlap-add synthesis (see overlap_fft.h), over
// the FFTReal stand-in; used by the beam filters and the gain equaliser.
#include "overlap_fft.h"

#include <cmath>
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

OverlapFft::OverlapFft(int n)
    : n_(n),
      window_(std::make_shared<HanningWindow>(Doubled(n))),
      ola_(std::make_shared<OverlapAdd>(n)),
      fft_(std::make_shared<fftreal::FFTReal>(Doubled(n))) {}

void OverlapFft::fft(float* spectrum, float* io) {
    ola_->Store(io);
    window_->Apply(io);
    fft_->do_fft(spectrum, io);
}

void OverlapFft::fft(float* spectrum, float* buffer, const float* in) {
    ola_->Store(in, buffer);
    window_->Apply(buffer);
    fft_->do_fft(spectrum, buffer);
}

void OverlapFft::fft(float* spectrum, float* buffer, const short* in) {
    ola_->Store(in, buffer);
    window_->Apply(buffer);
    fft_->do_fft(spectrum, buffer);
}

void OverlapFft::ifft(const float* spectrum, float* io) {
    fft_->do_ifft(spectrum, io);
    fft_->rescale(io);
    window_->Apply(io);
    ola_->Restore(io);
}

}  // namespace kxutil
