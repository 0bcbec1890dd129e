// For fuzz targets whose code logs about damaged input: one line per run adds up to
// hundreds of megabytes in a fuzzing session. The log stays off unless ANDROID_LOG_LEVEL
// asks for it, as when one input is followed by hand.
#pragma once

#include <android/log.h>
#include <android/log_capture.h>

#include <cstdlib>

inline void QuietLog() {
    static const bool done = [] {
        if (std::getenv("ANDROID_LOG_LEVEL") == nullptr) android_log_set_min_priority(ANDROID_LOG_SILENT);
        return true;
    }();
    (void)done;
}
