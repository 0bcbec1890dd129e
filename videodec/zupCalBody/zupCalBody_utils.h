// Allocation helpers of the codec bodies: MALLOC/CALLOC/FREE go through the adaptation
// layer's memory table with this module's source tag; zup_calloc gives a zero-filled
// 64-byte aligned block (released with free), as the decoder libraries use.
#pragma once

#include <cstdint>

#define ZUPCALBODY_EXPORT __attribute__((visibility("default")))

extern "C" {
ZUPCALBODY_EXPORT void* MALLOC(int32_t size);
ZUPCALBODY_EXPORT void* CALLOC(int32_t count, int32_t size);
ZUPCALBODY_EXPORT void FREE(void* block);
ZUPCALBODY_EXPORT void* zup_calloc(int32_t count, int32_t size);
}
