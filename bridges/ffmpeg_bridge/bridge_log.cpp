// The FFmpeg side reports through av_log at error level, each line led by the function.
#include "ffmpeg_bridge.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

void FFBridgeLog(const char* function, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    av_log(nullptr, AV_LOG_ERROR, "%s --> %s", function, text);
}
