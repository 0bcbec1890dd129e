// Status codes of the binder stand-in, with the platform's values.
#pragma once

#include <cerrno>
#include <cstdint>

namespace android {

using status_t = int32_t;

enum {
    OK = 0,
    NO_ERROR = 0,
    UNKNOWN_ERROR = INT32_MIN,
    NO_MEMORY = -ENOMEM,
    BAD_VALUE = -EINVAL,
    NAME_NOT_FOUND = -ENOENT,
    NOT_ENOUGH_DATA = -ENODATA,
    DEAD_OBJECT = -EPIPE,
    BAD_TYPE = UNKNOWN_ERROR + 1,
    TIMED_OUT = -ETIMEDOUT,
};

}  // namespace android
