// The adaptation layer stand-in: trace lines go to the Android log, memory comes from
// malloc with a count of live blocks and optional failure injection, the tick and sleep
// follow the replaceable platform clock. Called by the codec bodies.
#include "zupSAL.h"

#include <android/log.h>
#include <platform/clock.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Goes up only after an allocation has succeeded and down only for a non-null block, so refused
// requests and releases of null leave the count unchanged.
std::atomic<int32_t> g_live{0};
std::atomic<int32_t> g_allowed{-1};  // allocations left before failing; -1 = unlimited

// Takes one unit from the allowance. A failed exchange reloads left, so two threads cannot both
// take the last unit. With 2 set, two calls pass (2 to 1 to 0) and the third is refused; a
// negative value passes without being changed.
bool AllocationAllowed() {
    int32_t left = g_allowed.load();
    while (left >= 0) {
        if (left == 0) return false;
        if (g_allowed.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

// A negative size is refused before the allowance is touched, so it uses up none of it. Size 0
// asks for one byte, which leaves null to mean failure alone.
void* TaggedMalloc(int32_t size, const char*, int32_t) {
    if (size < 0 || !AllocationAllowed()) return nullptr;
    void* p = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (p != nullptr) ++g_live;
    return p;
}

void* TaggedCalloc(int32_t count, int32_t size, const char*, int32_t) {
    if (count < 0 || size < 0 || !AllocationAllowed()) return nullptr;
    // Zero counts and sizes are raised to 1 separately: count 0 with size 16 asks for 16 bytes.
    void* p = std::calloc(count > 0 ? static_cast<size_t>(count) : 1, size > 0 ? static_cast<size_t>(size) : 1);
    if (p != nullptr) ++g_live;
    return p;
}

void TaggedFree(void* block, const char*, int32_t) {
    if (block == nullptr) return;
    --g_live;
    std::free(block);
}

// The cast keeps the low 32 bits, so the unsigned difference of two ticks stays right across one
// wrap.
uint32_t TickMs() { return static_cast<uint32_t>(platform::NowMillis()); }

void SleepMs(uint32_t ms) { platform::SleepMillis(ms); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) zupSALMemoryTableType g_zupSALMemoryTable = {
    TaggedMalloc, TaggedCalloc, TaggedFree};
__attribute__((visibility("default"))) zupSALEtcTableType g_zupSALEtcTable = {TickMs};
// The initialiser is positional: the six nulls fill the reserved entries and put SleepMs in
// seventh place.
__attribute__((visibility("default"))) zupSALTaskTableType g_zupSALTaskTable = {
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, SleepMs};

__attribute__((visibility("default"))) int32_t zupSAL_TraceCat(int32_t category, int32_t level,
                                                               const char* fmt, ...) {
    // Debug is what remains when the category is neither error nor warning and the level is not 0.
    int prio = ANDROID_LOG_DEBUG;
    if (category == ZUPSAL_CAT_ERROR) {
        prio = ANDROID_LOG_ERROR;
    } else if (category == ZUPSAL_CAT_QUEUE || category == ZUPSAL_CAT_STATE) {
        prio = ANDROID_LOG_WARN;
    } else if (level == 0) {
        prio = ANDROID_LOG_INFO;
    }
    va_list ap;
    va_start(ap, fmt);
    int n = __android_log_vprint(prio, "zupSAL", fmt, ap);
    va_end(ap);
    return n;
}

__attribute__((visibility("default"))) uint32_t zupCALBody_Video_GetProperty(uint32_t, uint32_t* value,
                                                                             uint32_t) {
    if (value != nullptr) *value = 0;
    return 0;
}

__attribute__((visibility("default"))) uint32_t zupCALBody_Video_Default_SetProperty(uint32_t, uint32_t,
                                                                                     uint32_t) {
    return 0;
}

__attribute__((visibility("default"))) uint32_t zupCALTools_CheckByteFormat(const uint8_t* data,
                                                                            int32_t length) {
    // Each length test stands before the read it guards. 00 00 01 needs three bytes and 00 00 00
    // 01 needs four; null or shorter data counts as length-framed.
    if (data != nullptr && length >= 3 && data[0] == 0 && data[1] == 0 &&
        (data[2] == 1 || (length >= 4 && data[2] == 0 && data[3] == 1))) {
        return ZUPCAL_BYTE_FORMAT_START_CODE;
    }
    return ZUPCAL_BYTE_FORMAT_LENGTH;
}

__attribute__((visibility("default"))) void zupSAL_SetClockForTesting(void* platform_clock) {
    platform::SetClockForTesting(static_cast<platform::Clock*>(platform_clock));
}

__attribute__((visibility("default"))) int32_t zupSAL_LiveBlocksForTesting(void) { return g_live.load(); }

__attribute__((visibility("default"))) void zupSAL_FailAllocationsAfterForTesting(int32_t n) {
    // Every negative n is stored as -1, while 0 makes the very next allocation fail.
    g_allowed.store(n < 0 ? -1 : n);
}

}
