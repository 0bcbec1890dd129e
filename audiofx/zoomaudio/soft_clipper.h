// Look-ahead soft clipper, the limiter the beam filters can select: it delays by one
// frame, drops its gain at once to what the loudest coming half-wave needs and recovers
// by at most the release factor per half-wave.
#ifndef AUDIOFX_ZOOMAUDIO_SOFT_CLIPPER_H
#define AUDIOFX_ZOOMAUDIO_SOFT_CLIPPER_H

#include <vector>

namespace kxutil {

class SoftClipper {
public:
    SoftClipper(int n, float release);
    virtual ~SoftClipper() = default;

    // x: n new samples in; the previous frame, gain-adjusted, out.
    void Process(float* x);
    static int sgn(float v);  // 1, -1, or 0 for zero and NaN

    float gain() const { return gain_; }

private:
    int n_;                       // frame length N
    std::vector<float> history_;  // previous frame then current frame, 2N
    float gain_ = 1.0f;           // gain at the end of the last output frame
    int last_sign_ = 0;           // sign of the last output sample
    float release_;               // per-half-wave recovery factor
    std::vector<float> magnitude_, gains_;  // 2N work values
    std::vector<int> sign_;
};

}  // namespace kxutil

#endif
