// Zoom beam filter: the directional filter whose amplification and side suppression
// follow a zoom range 0..89 (parameter 47, written by the engine before each zoom frame)
// through two tables built from the zoom parameters.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_ZOOM_FILTER_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_ZOOM_FILTER_H

#include "audio_gun_filter.h"

#include <array>
#include <memory>

namespace kxutil {

class AudioZoomFilter : public AudioGunFilter {
public:
    static constexpr int kZoomRange = 47;
    static constexpr int kRanges = 90;

    AudioZoomFilter(std::shared_ptr<AudioEffectParam> store, int n, int d);
    AudioZoomFilter(int n, int d);

    void doSet(int id) override;
    // Builds the tables, then applies the stored zoom range to them, so a zoom chain
    // run before its first range update works at range 0 rather than at amplification 0.
    void doSetup() override;

    void set_range_table();  // suppression by range: id 42 at 0 down to id 43 at 89
    void set_amp_table();    // amplification by range: id 41 at 0, id 50 at 44..45, id 40 at 89

    const std::array<float, kRanges>& amp_table() const { return amp_table_; }
    const std::array<float, kRanges>& supp_table() const { return supp_table_; }

private:
    std::array<float, kRanges> supp_table_{};  // indexed by zoom range
    std::array<float, kRanges> amp_table_{};   // indexed by zoom range
    int peq_mode_ = 0;                         // id 120: 1 on, 2 on at range 0 only
};

}  // namespace kxutil

#endif
