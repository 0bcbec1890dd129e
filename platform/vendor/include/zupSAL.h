/* The codec vendor's adaptation layer as the codec bodies call it: trace, memory with
 * source tags, a millisecond tick, sleep and default property answers. A stand-in for
 * the player engine's libzupadaptation_layer; the bodies link it, the engine owns it. */
#ifndef PLATFORM_VENDOR_ZUPSAL_H
#define PLATFORM_VENDOR_ZUPSAL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Trace categories. */
enum {
    ZUPSAL_CAT_STATE = 0,   /* HEVC body state-change warnings */
    ZUPSAL_CAT_INFO = 4,    /* information, levels 0..3 */
    ZUPSAL_CAT_QUEUE = 10,  /* HEVC body time-stamp and queue warnings */
    ZUPSAL_CAT_ERROR = 11,
};

/* Prints one trace line to the Android log under "zupSAL"; the result means nothing. */
int32_t zupSAL_TraceCat(int32_t category, int32_t level, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* Entries 1..3: allocate, allocate zero-filled, release (null accepted). Every block
 * carries the source text and line of its allocation site. */
typedef struct zupSALMemoryTableType {
    void* (*Malloc)(int32_t size, const char* source, int32_t line);
    void* (*Calloc)(int32_t count, int32_t size, const char* source, int32_t line);
    void (*Free)(void* block, const char* source, int32_t line);
} zupSALMemoryTableType;
extern zupSALMemoryTableType g_zupSALMemoryTable;

/* Entry 1: the current time in milliseconds, wrapping as an unsigned 32-bit count. */
typedef struct zupSALEtcTableType {
    uint32_t (*GetTickMs)(void);
} zupSALEtcTableType;
extern zupSALEtcTableType g_zupSALEtcTable;

/* Entry 7: the calling thread sleeps that many milliseconds. */
typedef struct zupSALTaskTableType {
    void* reserved[6];
    void (*SleepMs)(uint32_t ms);
} zupSALTaskTableType;
extern zupSALTaskTableType g_zupSALTaskTable;

/* Default property handling for what a body does not answer itself: the value is 0 and
 * the status 0. */
uint32_t zupCALBody_Video_GetProperty(uint32_t id, uint32_t* value, uint32_t instance);
uint32_t zupCALBody_Video_Default_SetProperty(uint32_t id, uint32_t value, uint32_t instance);

/* How HEVC configuration data is framed. */
enum { ZUPCAL_BYTE_FORMAT_START_CODE = 0, ZUPCAL_BYTE_FORMAT_LENGTH = 1 };
uint32_t zupCALTools_CheckByteFormat(const uint8_t* data, int32_t length);

/* Test hooks of the stand-in. The tick follows platform::Clock; a test installs its own
 * clock here (null restores the real one). */
void zupSAL_SetClockForTesting(void* platform_clock);
/* Blocks handed out by the memory table and not yet released. */
int32_t zupSAL_LiveBlocksForTesting(void);
/* The next n allocations succeed, every later one fails; -1 makes all succeed again. */
void zupSAL_FailAllocationsAfterForTesting(int32_t n);

#ifdef __cplusplus
}
#endif

#endif
