/* Personal data (utterances, contacts, numbers, message text, file contents) may be
 * logged only at debug priority, and never from a release build: this macro compiles
 * to nothing when NDEBUG is defined. */
#ifndef PLATFORM_ANDROID_LOG_PERSONAL_H
#define PLATFORM_ANDROID_LOG_PERSONAL_H

#include <android/log.h>

#ifdef NDEBUG
#define ALOG_PERSONAL(tag, ...) ((void)0)
#else
#define ALOG_PERSONAL(tag, ...) ((void)__android_log_print(ANDROID_LOG_DEBUG, (tag), __VA_ARGS__))
#endif

#endif
