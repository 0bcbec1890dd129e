// Chain assembly from the default tables (see audio_effect_factory.h); called by the
// engine's build, it hands back the six chains the engine routes frames to.
#include "audio_effect_factory.h"

#include "audio_delayed_filter.h"
#include "audio_gun_filter.h"
#include "audio_stereo_filter.h"
#include "audio_zoom_filter.h"

#include <initializer_list>
#include <stdexcept>

namespace kxutil {

namespace {
constexpr int kFrameLength = 6, kLowBand = 7;

// Later tables win: rows are applied in list order, so an id held by both common_ and a steering
// table ends with the steering value. Each call makes a new store, so no two chains share
// settings.
std::shared_ptr<DefaultParam> MakeStore(std::initializer_list<const AEParams*> tables,
                                        const std::string& path) {
    auto store = std::make_shared<DefaultParam>();
    for (const AEParams* t : tables) store->put_params(t);
    // put_params only lists the rows; this step copies their values into the map that Get reads.
    // Without it a lookup would leave the caller's preset in place.
    store->set_params(path);
    return store;
}

template <typename Beam>
std::shared_ptr<AudioEffectFilter> DirectionalChain(std::shared_ptr<DefaultParam> beam_store,
                                                    std::shared_ptr<DefaultParam> delay_store) {
    // Get leaves the variable alone when an id is absent, so a missing frame length stays 0 and
    // AudioDelayedFilter, at the latest, throws std::invalid_argument.
    int n = 0, d = 0;
    beam_store->Get(kFrameLength, n);
    beam_store->Get(kLowBand, d);
    auto beam = std::make_shared<Beam>(beam_store, n, d);
    auto delay = std::make_shared<AudioDelayedFilter>(delay_store, n);
    auto chain = std::make_shared<AudioFilterArray>(n);
    // The delay goes in first because it shifts one channel against the other, and
    // AudioGunFilter's sum and difference depend on that shift. Init reaches only members already
    // added, so it follows both Add calls.
    chain->Add(delay);
    chain->Add(beam);
    chain->Init();
    return chain;
}
}  // namespace

AudioEffectFactory::AudioEffectFactory(const std::string& /*path*/, int value)
    : common_(common_params1),
      zoomg_(gun_params1),
      zoom_(zoom_params1),
      stereo_(stereo_params1),
      steer_{left_steer_params1, center_steer_params1, right_steer_params1},
      value_(value) {}

std::shared_ptr<AudioEffectFilter> AudioEffectFactory::CreateAudioFilter(const std::string& path,
                                                                         int mode) {
    switch (mode) {
        case 1: return CreateStereoFilter(path);
        case 4: return CreateSteerFilter(path, 0);
        case 5: return CreateSteerFilter(path, 1);
        case 6: return CreateSteerFilter(path, 2);
        case 7: return CreateZoomFilter(path);
        default: return CreateGunFilter(path);
    }
}

std::shared_ptr<AudioEffectFilter> AudioEffectFactory::CreateStereoFilter(const std::string& path) {
    auto filter = std::make_shared<AudioStereoFilter>(MakeStore({stereo_}, path));
    filter->Init();
    return filter;
}

std::shared_ptr<AudioEffectFilter> AudioEffectFactory::CreateSteerFilter(const std::string& path,
                                                                         int direction) {
    // Checked before the lookup, since steer_ has just three entries.
    if (direction < 0 || direction > 2) throw std::invalid_argument("unknown steering direction");
    const AEParams* table = steer_[direction];
    // The steering table fills both stores: the beam reads its settings over the common ones, the
    // delay filter its id 90.
    return DirectionalChain<AudioGunFilter>(MakeStore({common_, table}, path),
                                            MakeStore({table}, path));
}

std::shared_ptr<AudioEffectFilter> AudioEffectFactory::CreateZoomFilter(const std::string& path) {
    return DirectionalChain<AudioZoomFilter>(MakeStore({common_, zoom_, peq_param}, path),
                                             MakeStore({zoom_}, path));
}

std::shared_ptr<AudioEffectFilter> AudioEffectFactory::CreateGunFilter(const std::string& path) {
    // Same beam type as the zoom chain but with the zoomg_ rows; the delay comes from the centre
    // steering table instead.
    return DirectionalChain<AudioZoomFilter>(MakeStore({common_, zoomg_, peq_param}, path),
                                             MakeStore({steer_[1]}, path));
}

}  // namespace kxutil
