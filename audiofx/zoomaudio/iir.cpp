// Recursive filter (see iir.h): coefficients from the Thiran design of the delay
// filter, run over one channel of each frame.
#include "iir.h"

#include <stdexcept>

namespace kxutil {

Iir::Iir(const std::vector<float>& b, const std::vector<float>& a) : b_(b), a_(a) {
    if (b_.empty() || a_.empty()) throw std::invalid_argument("empty filter coefficients");
    in_.assign(b_.size() - 1, 0.0f);
    out_.assign(a_.size() - 1, 0.0f);
}

void Iir::Process(unsigned n, float* x) {
    for (unsigned i = 0; i < n; ++i) {
        const float input = x[i];
        // Summed in double, stored in float, as the equaliser bands do.
        double sum = double(b_[0]) * input;
        for (size_t k = 1; k < b_.size(); ++k) sum += double(b_[k]) * in_[k - 1];
        for (size_t k = 1; k < a_.size(); ++k) sum -= double(a_[k]) * out_[k - 1];
        const float y = static_cast<float>(sum);
        // Newest first: shift the histories by one and put the new values in front.
        for (size_t k = in_.size(); k > 1; --k) in_[k - 1] = in_[k - 2];
        if (!in_.empty()) in_[0] = input;
        for (size_t k = out_.size(); k > 1; --k) out_[k - 1] = out_[k - 2];
        if (!out_.empty()) out_[0] = y;
        x[i] = y;
    }
}

}  // namespace kxutil
