// The error and warning counters every module keeps process-wide: a count and the last
// reason of each level (0 error, otherwise warning).
#pragma once

#include <stdint.h>

namespace alerr {

struct Counters {
    uint32_t& errResult;
    uint32_t& errReason;
    uint32_t& warResult;
    uint32_t& warReason;

    void Reset() const { errResult = errReason = warResult = warReason = 0; }
    void Set(uint32_t level, uint32_t code) const {
        if (level == 0) {
            ++errResult;
            errReason = code;
        } else {
            ++warResult;
            warReason = code;
        }
    }
};

}  // namespace alerr
