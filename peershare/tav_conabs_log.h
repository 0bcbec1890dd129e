/* The connection layer logs under its own tag. */
#pragma once

#include <android/log.h>

#define CONAB_LOG(...) ((void)__android_log_print(ANDROID_LOG_DEBUG, "TAVRIN_CONAB", __VA_ARGS__))
#define CONAB_ERR(...) ((void)__android_log_print(ANDROID_LOG_ERROR, "TAVRIN_CONAB", __VA_ARGS__))
