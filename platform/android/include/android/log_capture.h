/* Test hooks of the log stand-in: see what was logged, and override the filter. */
#ifndef PLATFORM_ANDROID_LOG_CAPTURE_H
#define PLATFORM_ANDROID_LOG_CAPTURE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called, under the log's lock, for every line that passes the filter. */
typedef void (*android_log_capture_fn)(int prio, const char* tag, const char* text, void* user);

/* Installs the hook (NULL removes it). */
void android_log_set_capture(android_log_capture_fn fn, void* user);

/* The lowest priority that is logged; setting it replaces what ANDROID_LOG_LEVEL said. */
int android_log_min_priority(void);
void android_log_set_min_priority(int prio);

#ifdef __cplusplus
}
#endif

#endif
