// Time functions of the porting layer: the engine's tick, elapsed time and local time.
// Ticks come from the replaceable platform clock (monotonic), so time slices can be
// driven by a test's manual clock; they feed the engine's scheduler and job reports.
#include "bmvinterface2/bmv_port.h"

#include <platform/clock.h>

extern "C" {

// A monotonic count in the engine's units. Taken modulo 2^32 and subtracted unsigned, it
// never jumps back, and an elapsed time across the wrap (every 71 minutes) stays right.
uint32_t BGetTickCount(void) {
    return static_cast<uint32_t>(static_cast<uint64_t>(platform::NowMillis()) * 1000u);
}

uint32_t BGetElapsedTime(uint32_t tick) { return (BGetTickCount() - tick) / 1000u; }

struct tm* BGetSystemTime(int* year, int* month, int* day, int* weekday, int* hour,
                          int* minute, int* second) {
    static struct tm broken_down;
    time_t now = time(nullptr);
    if (!localtime_r(&now, &broken_down)) return nullptr;
    if (year) *year = broken_down.tm_year + 1900;
    if (month) *month = broken_down.tm_mon;
    if (day) *day = broken_down.tm_mday;
    if (weekday) *weekday = broken_down.tm_wday;
    if (hour) *hour = broken_down.tm_hour;
    if (minute) *minute = broken_down.tm_min;
    if (second) *second = broken_down.tm_sec;
    return &broken_down;
}

}  // extern "C"
