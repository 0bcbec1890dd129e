// Thiran fractional delay of one microphone channel (see audio_delayed_filter.h);
// configured from the steering tables' id 90, it runs first in every directional chain.
#include "audio_delayed_filter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kxutil {

namespace {
// An order this high is no delay a microphone pair needs, and its coefficients
// would no longer be representable.
constexpr float kMaxDelay = 64.0f;
}  // namespace

AudioDelayedFilter::AudioDelayedFilter(std::shared_ptr<AudioEffectParam> store, int n)
    : AudioEffectFilter(std::move(store)), n_(n) {
    if (n <= 0) throw std::invalid_argument("frame length must be positive");
    Set(kDelayId, Read<float>(kDelayId));
}

AudioDelayedFilter::AudioDelayedFilter(float delay, int n) : n_(n) {
    if (n <= 0) throw std::invalid_argument("frame length must be positive");
    set_delay(delay);
}

void AudioDelayedFilter::doSet(int id) {
    if (id == kDelayId) set_delay(Read<float>(kDelayId));
}

double AudioDelayedFilter::fact(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

double AudioDelayedFilter::NCR(int n, int k) {
    if (n == k || (k == 0 && n != 0)) return 1.0;
    // The quotient of factorials is an integer; rounding removes the float residue.
    return std::round(fact(n) / (fact(k) * fact(n - k)));
}

std::vector<float> AudioDelayedFilter::thiran(float D) {
    if (!(D >= 0.0f) || D > kMaxDelay) throw std::invalid_argument("delay out of range");
    const int M = static_cast<int>(std::ceil(D));
    std::vector<float> a(static_cast<size_t>(M) + 1);
    a[0] = 1.0f;
    const float frac = D - static_cast<float>(M);
    for (int k = 1; k <= M; ++k) {
        float p = 1.0f;
        for (int n = 0; n <= M; ++n)
            p = p * (frac + static_cast<float>(n)) / (frac + static_cast<float>(k + n));
        const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
        a[k] = sign * static_cast<float>(NCR(M, k)) * p;
    }
    return a;
}

void AudioDelayedFilter::set_delay(float d) {
    std::vector<float> a = thiran(std::fabs(d));
    std::vector<float> b(a.rbegin(), a.rend());
    iir_ = std::make_shared<Iir>(b, a);
    delay_ = d;
}

void AudioDelayedFilter::Process(float* first, float* second) {
    if (delay_ > 0.0f) iir_->Process(static_cast<unsigned>(n_), second);
    else if (delay_ < 0.0f) iir_->Process(static_cast<unsigned>(n_), first);
}

void AudioDelayedFilter::Process(short* first, short* second) {
    a_.resize(static_cast<size_t>(n_));
    b_.resize(static_cast<size_t>(n_));
    ShortToFloat(first, a_.data(), n_);
    ShortToFloat(second, b_.data(), n_);
    Process(a_.data(), b_.data());
    FloatToShort(a_.data(), first, n_, kShortMin, kShortMax);
    FloatToShort(b_.data(), second, n_, kShortMin, kShortMax);
}

}  // namespace kxutil
