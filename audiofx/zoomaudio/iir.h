// Direct-form recursive filter with a[0] taken as 1; the delay filter runs its Thiran
// allpass on it.
#ifndef AUDIOFX_ZOOMAUDIO_IIR_H
#define AUDIOFX_ZOOMAUDIO_IIR_H

#include <vector>

namespace kxutil {

class Iir {
public:
    // b: numerator; a: denominator, a[0] ignored (taken as 1). Histories start at zero.
    Iir(const std::vector<float>& b, const std::vector<float>& a);
    virtual ~Iir() = default;

    // y = b0 x + sum b[k] x[-k] - sum a[k] y[-k], in place over n samples.
    void Process(unsigned n, float* x);

private:
    std::vector<float> b_, a_;
    std::vector<float> in_;   // size(b) - 1 past inputs, newest first
    std::vector<float> out_;  // size(a) - 1 past outputs, newest first
};

}  // namespace kxutil

#endif
