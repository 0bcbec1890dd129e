// Builds the filter chains of the audio-zoom engine from the default tables: the stereo
// filter, the three steering chains, the zoom chain and the directional chain of the
// "zoomg" tables, each directional chain being {delay filter, beam filter}.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_FACTORY_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_FACTORY_H

#include "audio_effect_filter.h"
#include "default_tables.h"

#include <memory>
#include <string>

namespace kxutil {

class AudioEffectFactory {
public:
    // path names a configuration that is carried along but never opened; value is kept
    // and otherwise unused.
    AudioEffectFactory(const std::string& path, int value);
    virtual ~AudioEffectFactory() = default;

    // mode 1 stereo, 4/5/6 left/centre/right steering, 7 zoom, anything else the
    // directional chain. Throws std::bad_alloc when memory runs out.
    std::shared_ptr<AudioEffectFilter> CreateAudioFilter(const std::string& path, int mode);
    std::shared_ptr<AudioEffectFilter> CreateStereoFilter(const std::string& path);
    std::shared_ptr<AudioEffectFilter> CreateSteerFilter(const std::string& path, int direction);
    std::shared_ptr<AudioEffectFilter> CreateZoomFilter(const std::string& path);
    std::shared_ptr<AudioEffectFilter> CreateGunFilter(const std::string& path);

    void SetNsEnable(bool) {}  // noise suppression is not part of these chains

private:
    const AEParams* common_;    // common_params1
    const AEParams* zoomg_;     // gun_params1
    const AEParams* zoom_;      // zoom_params1
    const AEParams* stereo_;    // stereo_params1
    const AEParams* steer_[3];  // left, centre, right steering tables
    int value_;                 // given at construction
};

}  // namespace kxutil

#endif
