// The memory-map lines name whole 64-bit addresses: the library's own mapping, as the
// dynamic loader reports it, must appear unshortened.
#include "ffmpeg_bridge.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string g_log;

void Capture(void*, int, const char* format, va_list args) {
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    g_log += line;
}

TEST(FFmpegBridgeMaps, AddressesAreLoggedAtPointerWidth) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&ffmpeg_info_print_smaps), &info), 0);
    char base[32];
    snprintf(base, sizeof base, "%" PRIxPTR "-", reinterpret_cast<uintptr_t>(info.dli_fbase));
    ASSERT_GT(reinterpret_cast<uintptr_t>(info.dli_fbase), uintptr_t{0xFFFFFFFF}) << "a 64-bit address to cut";
    av_log_set_callback(Capture);
    ffmpeg_info_print_smaps("ffmpeg_bridge.so");
    av_log_set_callback(av_log_default_callback);
    EXPECT_NE(g_log.find(std::string("ffmpeg_bridge.so --> ") + base), std::string::npos) << g_log;
    // A suffix no mapping has logs nothing.
    g_log.clear();
    av_log_set_callback(Capture);
    ffmpeg_info_print_smaps("no-such-library.so");
    av_log_set_callback(av_log_default_callback);
    EXPECT_EQ(g_log, "");
}

}  // namespace
