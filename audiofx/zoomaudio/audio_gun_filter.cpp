// Directional beam filter: sum/difference power ratio per bin, smoothed over bands,
// frequency and time, applied to the mid signal through an overlapped FFT.
#include "audio_gun_filter.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kxutil {

namespace {

// Running sums in double, so each window's mean is as exact as a direct sum would be.
void PrefixSums(const std::vector<float>& v, std::vector<double>& prefix) {
    const size_t n = v.size();
    prefix.resize(n + 1);
    const float* __restrict in = v.data();
    double* __restrict out = prefix.data();
    double sum = 0.0;
    out[0] = sum;
    for (size_t i = 0; i < n; ++i) out[i + 1] = sum = sum + in[i];
}

int SmoothHalfWidth(int w, int size) { return (std::min(w, size) - 1) / 2; }

// The mean of the window of half width h around i, cut at the ends.
inline float WindowMean(const std::vector<double>& prefix, int size, int h, int i) {
    const int lo = std::max(0, i - h), hi = std::min(size - 1, i + h);
    return static_cast<float>((prefix[hi + 1] - prefix[lo]) / (hi - lo + 1));
}
// Each bin on its own, the arrays told apart so that the loops are vectorised. Where the
// difference outweighs the sum the coefficient is 0: taken apart from the division, which
// is made in every bin, since a division under the condition keeps the loop scalar.
void BinCoefficients(const float* __restrict sum_spectrum, const float* __restrict diff_spectrum,
                     const float* __restrict deemphasis, float* __restrict sum_power,
                     float* __restrict smoothed_diff, float* __restrict diff_power,
                     float* __restrict coeffs, float supp, float alpha, int n) {
    for (int k = 0; k < n; ++k) {
        // Bin 0 pairs the DC term with the Nyquist term.
        const float sr = sum_spectrum[k], si = sum_spectrum[n + k];
        const float dr = diff_spectrum[k], di = diff_spectrum[n + k];
        const float power = sr * sr + si * si;
        const float diff = (dr * dr + di * di) * supp * deemphasis[k];
        const float smoothed = std::max(0.0f, (1.0f - alpha) * diff + alpha * smoothed_diff[k]);
        sum_power[k] = power;
        smoothed_diff[k] = smoothed;
        diff_power[k] = smoothed;
        coeffs[k] = 1.0f - smoothed / power;
    }
    for (int k = 0; k < n; ++k) coeffs[k] = sum_power[k] <= diff_power[k] ? 0.0f : coeffs[k];
}

constexpr int kEqualiserSelect = 0;   // 1: A against B, 2: B against A
constexpr int kDeemphasis = 3;
constexpr int kTimeSmoothLow = 4, kTimeSmoothHigh = 5;
constexpr int kBandLow = 8, kBandHigh = 9;
constexpr int kFloorLow = 10, kFloorHigh = 11;
constexpr int kUseLimiter = 12, kLimiterValue = 13;
constexpr int kLimiterKind = 15;      // 1 protect clip, 2 soft clipper
constexpr int kBandSmoothing = 5;     // band means averaged over five bands
constexpr float kClipperRelease = 1.01f;

int CheckedFrame(int n, int d) {
    if (n < 128 || n > (1 << 20) || (n & (n - 1)) != 0)
        throw std::invalid_argument("beam filter frame length must be a power of two >= 128");
    if (d < 1 || d > n) throw std::invalid_argument("beam filter low band out of range");
    return n;
}
}  // namespace

AudioGunFilter::AudioGunFilter(std::shared_ptr<AudioEffectParam> store, int n, int d)
    : AudioEffectFilter(std::move(store)),
      n_(CheckedFrame(n, d)), n2_(2 * n), d_(d), d2_(2 * d), high_bin_(2 * n / 32) {
    doInit();
    for (int id : {20, 21, 22, 23, 24, 27, 28}) doSet(id);
}

AudioGunFilter::AudioGunFilter(int n, int d)
    : n_(CheckedFrame(n, d)), n2_(2 * n), d_(d), d2_(2 * d), high_bin_(2 * n / 32) {
    doInit();
    // Without a store: unit amplification and over-subtraction, no smoothing.
    amp_ = 1.0f;
    supp_ = 1.0f;
}

void AudioGunFilter::doInit() {
    const size_t n = static_cast<size_t>(n_), n2 = static_cast<size_t>(n2_);
    sum_fft_ = std::make_shared<OverlapFft>(n_);
    diff_fft_ = std::make_shared<OverlapFft>(n_);
    out_fft_ = std::make_shared<OverlapFft>(n_);
    equalizer_ = std::make_shared<GainEqualizer>(n_, d_, n_);
    for (auto& v : channels_) v.assign(n2, 0.0f);
    for (auto& v : sum_diff_) v.assign(n2, 0.0f);
    sum_spectrum_.assign(n2, 0.0f);
    diff_spectrum_.assign(n2, 0.0f);
    out_spectrum_.assign(n2, 0.0f);
    mid_.assign(n2, 0.0f);
    for (auto* v : {&deemphasis_, &sum_power_, &diff_power_, &smoothed_diff_, &state_,
                    &coeffs_, &ext_, &gains_, &float_a_, &float_b_})
        v->assign(n, 0.0f);

    oversub_high_ = 1.0f;
    high_supp_ = 0.0f;
    peq_active_ = true;
    high_bin_ = n2_ / 32;

    PeqHandle handle = nullptr;
    if (Peq_Create(&handle) != 0) throw std::bad_alloc();
    peq_.reset(handle);
    Peq_Init(peq_.get(), *store_);

    clipper_ = std::make_shared<SoftClipper>(n_, kClipperRelease);

    // Overlapping bands of step bins, half a band apart: 50 bands for N = 256.
    const int step = n2_ / 48, half = step / 2;
    bands_.clear();
    for (int start = 0; start < n_ - step; start += half) bands_.emplace_back(start, start + step);
    band_means_.assign(bands_.size(), 0.0f);
    // Bands are ordered by start and by end, so those covering a bin are contiguous.
    band_first_.assign(n, 0);
    band_last_.assign(n, -1);
    for (int k = 0; k < n_; ++k) {
        for (int b = 0; b < static_cast<int>(bands_.size()); ++b) {
            if (bands_[b].first <= k && k <= bands_[b].second) {
                if (band_last_[k] < 0) band_first_[k] = b;
                band_last_[k] = b;
            }
        }
    }
}

void AudioGunFilter::doSet(int id) {
    switch (id) {
        case 20: amp_ = Read<float>(id); break;
        case 21: supp_ = Read<float>(id); break;
        case 22: smooth_ = Read<int>(id); break;
        case 23: smooth_high_ = Read<int>(id); break;
        case 24: oversub_high_ = static_cast<float>(Read<int>(id)); break;
        case 25: {
            const long long value = Read<int>(id);
            high_bin_ = static_cast<int>(std::clamp(value * n2_ / 48000, -(1LL << 30), 1LL << 30));
            break;
        }
        case 26: high_supp_ = Read<float>(id); break;
        case 27: post_amp_ = Read<float>(id); break;
        case 28: alpha_ = Read<float>(id); break;
        default: break;
    }
}

void AudioGunFilter::Init() {
    equalizer_->set_mode(false);
    CreateDeemphasisTable(Read<float>(kDeemphasis));
    doSetup();
}

void AudioGunFilter::CreateDeemphasisTable(float a) {
    const float step = static_cast<float>(3.14159265358979323846 / d_);
    for (int k = 0; k < d_; ++k) {
        const float w = static_cast<float>(k) * step;
        const float re = 1.0f - a * std::cos(w);
        const float im = -(a * std::sin(w));
        deemphasis_[k] = 1.0f / (std::sqrt(re * re + im * im) + 0.0001f);
    }
    // The upper bins repeat the lower table backwards, each entry q or q + 1 times.
    const int q = (n_ - d_) / d_, r = (n_ - d_) % d_;
    int pos = d_;
    for (int i = 0; i < d_; ++i) {
        const float value = deemphasis_[d_ - 1 - i] * oversub_high_;
        for (int j = 0; j < q + (i < r ? 1 : 0); ++j) deemphasis_[pos++] = value;
    }
}

float* AudioGunFilter::SetOuputSource(float* left, float* right) {
    // No source delay is ever set, so every sample comes from this frame.
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    std::memcpy(channels_[0].data(), left, bytes);
    std::memcpy(channels_[1].data(), right, bytes);
    for (int i = 0; i < n_; ++i) mid_[i] = (left[i] + right[i]) * 0.5f;
    return mid_.data();
}

void AudioGunFilter::SumAndDiff(const std::vector<float>* in, std::vector<float>* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[0][i] = (in[0][i] + in[1][i]) * 0.5f;
        out[1][i] = in[1][i] - in[0][i];
    }
}

void AudioGunFilter::CalculateFilterCoeffs() {
    SumAndDiff(channels_, sum_diff_, n_);
    sum_fft_->fft(sum_spectrum_.data(), sum_diff_[0].data());
    diff_fft_->fft(diff_spectrum_.data(), sum_diff_[1].data());
    BinCoefficients(sum_spectrum_.data(), diff_spectrum_.data(), deemphasis_.data(),
                    sum_power_.data(), smoothed_diff_.data(), diff_power_.data(), coeffs_.data(),
                    supp_, alpha_, n_);
    // High-band extension: bins from the high bin on borrow the coefficient of bin k / m,
    // m growing by one each time k passes another multiple of the high bin.
    std::fill(ext_.begin(), ext_.end(), 1.0f);
    long long m = 2;
    for (int k = std::max(high_bin_, 0); k < n_; ++k) {
        if (k >= static_cast<long long>(high_bin_) * m) ++m;
        ext_[k] = coeffs_[static_cast<size_t>(k / m)];
    }
    for (int k = 0; k < n_; ++k) coeffs_[k] *= (1.0f - high_supp_) + high_supp_ * ext_[k];
}

void AudioGunFilter::ExtendCoeffs(std::vector<float>& coeffs) {
    if (Read<int>(kUseLimiter) != 0) {
        const float threshold = Read<float>(kLimiterValue);
        for (int k = 0; k < std::min(d2_, n_); ++k) coeffs[k] = coeffs[k] > threshold ? 1.0f : 0.0f;
    }
    const float a_low = Read<float>(kTimeSmoothLow), a_high = Read<float>(kTimeSmoothHigh);
    const float floor_low = Read<float>(kFloorLow), floor_high = Read<float>(kFloorHigh);
    float* __restrict state = state_.data();
    const float* __restrict current = coeffs.data();
    const int d = std::min(d_, n_);
    for (int k = 0; k < d; ++k) state[k] = TimeSmooth(state[k], current[k], a_low, floor_low);
    for (int k = d; k < n_; ++k) state[k] = TimeSmooth(state[k], current[k], a_high, floor_high);
}

float AudioGunFilter::TimeSmooth(float previous, float current, float a, float floor) {
    return std::max(floor, (1.0f - a) * current + a * previous);
}

std::vector<float> AudioGunFilter::Smooth(const std::vector<float>& v, int w) {
    if (w < 1 || v.empty()) return v;
    std::vector<double> prefix;
    PrefixSums(v, prefix);
    const int size = static_cast<int>(v.size());
    const int h = SmoothHalfWidth(w, size);
    std::vector<float> out(v.size());
    for (int i = 0; i < size; ++i) out[i] = WindowMean(prefix, size, h, i);
    return out;
}

// gains_[k] for k in [from, to): the state, or its mean over the window of half width h
// when the smoothing width is 1 or more. Inside the state the window is whole.
void AudioGunFilter::SmoothedGains(int from, int to, int width, int h, int size) {
    float* __restrict gains = gains_.data();
    if (width < 1) {
        for (int k = from; k < to; ++k) gains[k] = state_[k];
        return;
    }
    const double* __restrict prefix = prefix_.data();
    const int inner_from = std::max(from, h), inner_to = std::min(to, size - h);
    int k = from;
    for (; k < std::min(inner_from, to); ++k) gains[k] = WindowMean(prefix_, size, h, k);
    const double count = h + h + 1;
    for (; k < inner_to; ++k)
        gains[k] = static_cast<float>((prefix[k + h + 1] - prefix[k - h]) / count);
    for (; k < to; ++k) gains[k] = WindowMean(prefix_, size, h, k);
}

void AudioGunFilter::ApplyGain(float* mid, const std::vector<float>& gains) {
    out_fft_->fft(out_spectrum_.data(), mid);
    for (int k = 0; k < n_; ++k) {
        out_spectrum_[k] *= gains[k];
        out_spectrum_[n_ + k] *= gains[k];
    }
    out_fft_->ifft(out_spectrum_.data(), mid);
}

void AudioGunFilter::ProtectClip(std::vector<float>& v) const {
    const int n = std::min(n_, static_cast<int>(v.size()));
    constexpr float kKnee = 16383.0f;
    auto compress = [&](int i, float f) {
        const float mag = std::fabs(v[i]);
        if (mag <= kKnee) return false;
        const float sign = v[i] >= 0.0f ? 1.0f : -1.0f;
        v[i] = sign * (kKnee + (mag - kKnee) * f);
        return true;
    };
    for (;;) {
        int peak_at = -1;
        float peak = 32767.0f;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(v[i]) > peak) {
                peak = std::fabs(v[i]);
                peak_at = i;
            }
        }
        if (peak_at < 0 || std::isinf(peak)) return;  // nothing above full scale
        // Maps the peak to 32766 and its neighbourhood above the knee proportionally.
        const float f = kKnee / (peak - kKnee);
        for (int i = peak_at; i < n && compress(i, f); ++i) {}
        for (int i = peak_at - 1; i >= 0 && compress(i, f); --i) {}
    }
}

void AudioGunFilter::Process(float* left, float* right) {
    float* mid = SetOuputSource(left, right);
    switch (TruncToInt(Read<float>(kEqualiserSelect))) {
        case 1: equalizer_->Process(channels_[0].data(), channels_[1].data()); break;
        case 2: equalizer_->Process(channels_[1].data(), channels_[0].data()); break;
        default: break;
    }
    CalculateFilterCoeffs();

    // Band smoothing: each bin scaled by how much smoothing across bands changes the
    // means of the bands that cover it.
    for (size_t b = 0; b < bands_.size(); ++b) {
        float sum = 0.0f;
        for (int k = bands_[b].first; k < bands_[b].second; ++k) sum += coeffs_[k];
        band_means_[b] = sum / static_cast<float>(bands_[b].second - bands_[b].first);
    }
    const std::vector<float> smoothed_means = Smooth(band_means_, kBandSmoothing);
    // Neighbouring bins mostly lie in the same bands: their ratio is worked out once.
    int first = -1, last = -2;
    float ratio = 0.0f;
    for (int k = 0; k < n_; ++k) {
        if (k == 0 || band_first_[k] != first || band_last_[k] != last) {
            first = band_first_[k];
            last = band_last_[k];
            float smoothed = 0.0f, plain = 0.0f;
            const int count = last - first + 1;
            for (int b = first; b <= last; ++b) {
                smoothed += smoothed_means[b];
                plain += band_means_[b];
            }
            ratio = 0.0f;
            if (count > 0 && plain / count != 0.0f)
                ratio = (smoothed / count) / (plain / count);
        }
        coeffs_[k] *= ratio;
    }

    ExtendCoeffs(coeffs_);
    // Smooth(state_, smooth_) below D and Smooth(state_, smooth_high_) from D up, each
    // mean taken only where it is used.
    PrefixSums(state_, prefix_);
    const int size = static_cast<int>(state_.size());
    const int h_low = SmoothHalfWidth(smooth_, size), h_high = SmoothHalfWidth(smooth_high_, size);
    const int d = std::min(d_, n_);
    SmoothedGains(0, d, smooth_, h_low, size);
    SmoothedGains(d, n_, smooth_high_, h_high, size);
    ApplyGain(mid, gains_);

    for (int k = 0; k < n_; ++k) mid[k] *= amp_;
    if (post_amp_ > 0.0f) {
        for (int k = 0; k < n_; ++k) mid[k] = std::tanh(post_amp_ * mid[k] / 32767.0f) * 32767.0f;
    }
    // The equaliser works on blocks of kPeqBlock samples, no more than the 2N buffer.
    if (peq_ && peq_active_) Peq_Process(peq_.get(), mid);
    switch (Read<int>(kLimiterKind)) {
        case 1: ProtectClip(mid_); break;
        case 2: clipper_->Process(mid); break;
        default: break;
    }
    const size_t bytes = sizeof(float) * static_cast<size_t>(n_);
    std::memcpy(left, mid, bytes);
    std::memcpy(right, mid, bytes);
}

void AudioGunFilter::Process(short* left, short* right) {
    ShortToFloat(left, float_a_.data(), n_);
    ShortToFloat(right, float_b_.data(), n_);
    Process(float_a_.data(), float_b_.data());  // virtual
    FloatToShort(float_a_.data(), left, n_, kChainMin, kShortMax);
    FloatToShort(float_b_.data(), right, n_, kChainMin, kShortMax);
}

float AudioGunFilter::CaculateHighbandGain(const std::vector<float>& c) const {
    const int limit = std::min(n_, static_cast<int>(c.size()));
    const int lo = std::clamp(TruncToInt(Read<float>(kBandLow)), 0, limit);
    const int hi = std::clamp(TruncToInt(Read<float>(kBandHigh)), 0, limit);
    float weighted = 0.0f, weights = 0.0f;
    for (int k = lo; k < hi; ++k) {
        weighted += c[k] * sum_power_[k];
        weights += sum_power_[k];
    }
    return weights == 0.0f ? 0.0f : weighted / weights;
}

int AudioGunFilter::set_parameter(int id, const std::string& text) {
    if (id == 20) getFloat(text, amp_);
    return 0;
}

// strtof and strtol read what "%f" and "%d" read, and are defined for values out of range.
int AudioGunFilter::getFloat(const std::string& text, float& out) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return -1;
    out = value;
    return 0;
}

int AudioGunFilter::getInt(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return -1;
    out = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
    return 0;
}

}  // namespace kxutil
