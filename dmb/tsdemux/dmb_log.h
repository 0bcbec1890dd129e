// Log macros of the bitstream object and its parsers: every line goes to the Android log
// under the one tag of the demultiplexer.
#ifndef DMB_TSDEMUX_DMB_LOG_H
#define DMB_TSDEMUX_DMB_LOG_H

#include <android/log.h>

#define DMB_LOG_TAG "SimpleTSFileParser"
#define DMB_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, DMB_LOG_TAG, __VA_ARGS__)
#define DMB_LOGI(...) __android_log_print(ANDROID_LOG_INFO, DMB_LOG_TAG, __VA_ARGS__)
#define DMB_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, DMB_LOG_TAG, __VA_ARGS__)

#endif
