// Filter base and filter chain (see audio_effect_filter.h): the factory fills chains
// with filters, the engine runs them on 16-bit frames and forwards the zoom range.
#include "audio_effect_filter.h"

#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kxutil {

void FloatToShort(const float* __restrict in, short* __restrict out, int n, int lo_limit, int hi_limit) {
    const float hi = static_cast<float>(hi_limit), lo = static_cast<float>(lo_limit);
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time when the limits lie in 16 bits around 0: NaN taken to 0 first, then
    // the clamp, truncation and a pack that never saturates, as the loop below does it.
    if (lo_limit >= -32768 && lo_limit <= 0 && hi_limit >= 0 && hi_limit <= 32767) {
        const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
        auto clamp = [&](__m128 v) {
            v = _mm_and_ps(v, _mm_cmpeq_ps(v, v));
            return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, vlo), vhi));
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i a = clamp(_mm_loadu_ps(in + i)), b = clamp(_mm_loadu_ps(in + i + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
        }
    }
#endif
    for (; i < n; ++i) {
        // Clamping first keeps the conversion defined; NaN becomes 0. Selects rather than
        // branches, so that the loop is vectorised.
        float v = in[i];
        v = v > hi ? hi : v;
        v = v < lo ? lo : v;
        v = v != v ? 0.0f : v;
        out[i] = static_cast<short>(static_cast<int>(v));
    }
}

void ShortToFloat(const short* __restrict in, float* __restrict out, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]);
}

AudioEffectFilter::AudioEffectFilter() : store_(std::make_shared<DefaultParam>()) {}

AudioEffectFilter::AudioEffectFilter(std::shared_ptr<AudioEffectParam> store)
    : store_(store ? std::move(store) : std::make_shared<DefaultParam>()) {}

AudioFilterArray::AudioFilterArray(int frame_length)
    : frame_length_(frame_length),
      a_(static_cast<size_t>(frame_length > 0 ? frame_length : 0)),
      b_(a_.size()) {
    if (frame_length <= 0) throw std::invalid_argument("frame length must be positive");
}

void AudioFilterArray::Add(std::shared_ptr<AudioEffectFilter> filter) {
    if (filter) members_.push_back(std::move(filter));
}

void AudioFilterArray::Add(AudioEffectFilter* filter) {
    Add(std::shared_ptr<AudioEffectFilter>(filter));
}

void AudioFilterArray::Init() {
    for (auto& m : members_) m->Init();
}

void AudioFilterArray::Process(short* a, short* b) {
    ShortToFloat(a, a_.data(), frame_length_);
    ShortToFloat(b, b_.data(), frame_length_);
    Process(a_.data(), b_.data());
    FloatToShort(a_.data(), a, frame_length_, kChainMin, kShortMax);
    FloatToShort(b_.data(), b, frame_length_, kChainMin, kShortMax);
}

void AudioFilterArray::Process(float* a, float* b) {
    for (auto& m : members_) m->Process(a, b);
}

void AudioFilterArray::print() const {
    for (const auto& m : members_) m->print();
}

void AudioFilterArray::doSet(int id) {
    KxParams value;
    store_->Get(id, value);
    for (auto& m : members_) m->Set(id, value);
}

}  // namespace kxutil
