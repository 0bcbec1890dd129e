// Base of every audio-zoom filter and the chain that runs filters in order. A filter
// reads its settings from a shared parameter store; the factory builds chains of them
// and the engine runs one chain per 256-sample stereo frame.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_FILTER_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_FILTER_H

#include "audio_effect_param.h"

#include <memory>
#include <vector>

namespace kxutil {

class AudioEffectFilter {
public:
    AudioEffectFilter();  // its own empty store
    explicit AudioEffectFilter(std::shared_ptr<AudioEffectParam> store);
    virtual ~AudioEffectFilter() = default;

    virtual void Init() {}
    // One frame of both channels in place; the frame length is the filter's own.
    virtual void Process(short* /*a*/, short* /*b*/) {}
    virtual void Process(float* /*a*/, float* /*b*/) {}
    virtual void print() const { store_->print(); }
    // Re-reads the parameter id from the store.
    virtual void doSet(int /*id*/) {}

    // The store's entry for id becomes value; then doSet(id) applies it.
    template <typename T>
    void Set(int id, const T& value) {
        store_->Set(id, KxParams(value));
        doSet(id);
    }

    const std::shared_ptr<AudioEffectParam>& params() const { return store_; }

protected:
    // Reads id from the store, fallback when absent.
    template <typename T>
    T Read(int id, T fallback = T()) const {
        store_->Get(id, fallback);
        return fallback;
    }

    std::shared_ptr<AudioEffectParam> store_;  // never null
};

// A chain: members run in the order added, all on the same frame.
class AudioFilterArray : public AudioEffectFilter {
public:
    explicit AudioFilterArray(int frame_length);

    void Add(std::shared_ptr<AudioEffectFilter> filter);
    void Add(AudioEffectFilter* filter);  // takes ownership

    void Init() override;
    // Converts frame_length samples per channel to float, runs the members, converts
    // back truncating toward zero and clamping to -32767..32767.
    void Process(short* a, short* b) override;
    void Process(float* a, float* b) override;
    void print() const override;
    // Forwards the chain's own value of id to every member through Set.
    void doSet(int id) override;

    const std::vector<std::shared_ptr<AudioEffectFilter>>& members() const { return members_; }

private:
    int frame_length_;                                        // samples per channel
    std::vector<std::shared_ptr<AudioEffectFilter>> members_; // in processing order
    std::vector<float> a_, b_;                                // float copies of a frame
};

// Float frame to 16-bit samples, truncating toward zero and clamping to lo..hi (NaN to 0).
void FloatToShort(const float* in, short* out, int n, int lo, int hi);
constexpr int kChainMin = -32767;  // chains and beam filters clamp symmetrically
constexpr int kShortMin = -32768;
constexpr int kShortMax = 32767;
void ShortToFloat(const short* in, float* out, int n);

}  // namespace kxutil

#endif
