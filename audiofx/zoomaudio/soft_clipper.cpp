// Look-ahead soft clipper (see soft_clipper.h): the beam filters' output stage runs it
// when parameter 15 selects it.
#include "soft_clipper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kxutil {

SoftClipper::SoftClipper(int n, float release)
    : n_(n),
      history_(2 * static_cast<size_t>(n > 0 ? n : 0), 0.0f),
      release_(release),
      magnitude_(history_.size()),
      gains_(history_.size()),
      sign_(history_.size()) {
    if (n <= 0) throw std::invalid_argument("frame length must be positive");
}

int SoftClipper::sgn(float v) {
    if (v > 0.0f) return 1;
    if (v < 0.0f) return -1;
    return 0;
}

void SoftClipper::Process(float* x) {
    const int total = 2 * n_;
    const size_t frame_bytes = sizeof(float) * static_cast<size_t>(n_);
    std::memcpy(&history_[n_], x, frame_bytes);
    for (int i = 0; i < total; ++i) {
        magnitude_[i] = std::fabs(history_[i]);
        sign_[i] = sgn(history_[i]);
        gains_[i] = 1.0f;
    }
    // Half-waves are runs of one sign. The first run continues the previous call's last
    // one and keeps its gain; the run still open at the end keeps 1.0 until next call.
    int previous = last_sign_;
    bool first = true;
    int start = 0;
    for (int i = 0; i < total; ++i) {
        if (sign_[i] == previous) continue;
        if (i > 0) {
            if (!first) {
                const float peak = *std::max_element(&magnitude_[start], &magnitude_[0] + i);
                const float needed = peak > 32767.0f ? 32767.0f / peak : 1.0f;
                const float recovered = gain_ * release_;
                gain_ = (needed > recovered && gain_ > 0.0f) ? recovered : needed;
            }
            std::fill(&gains_[start], &gains_[0] + i, gain_);
        }
        first = false;
        start = i;
        previous = sign_[i];
    }
    for (int k = 0; k < n_; ++k) x[k] = history_[k] * gains_[k];
    gain_ = gains_[n_ - 1];
    last_sign_ = sgn(history_[n_ - 1]);
    std::memcpy(&history_[0], &history_[n_], frame_bytes);
}

}  // namespace kxutil
