// Allocation helpers exported by each codec body; see zupCalBody_utils.h.
#include "zupCalBody_utils.h"

#include <zupSAL.h>

#include <cstring>
#include <malloc.h>

namespace {
constexpr const char* kSource = "vendor/zupcasterine/zupCalBody/zupCalBody_utils.cpp";
}

extern "C" {

void* MALLOC(int32_t size) { return g_zupSALMemoryTable.Malloc(size, kSource, __LINE__); }

void* CALLOC(int32_t count, int32_t size) { return g_zupSALMemoryTable.Calloc(count, size, kSource, __LINE__); }

void FREE(void* block) { g_zupSALMemoryTable.Free(block, kSource, __LINE__); }

void* zup_calloc(int32_t count, int32_t size) {
    if (count < 0 || size < 0) return nullptr;
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
    void* p = memalign(64, bytes > 0 ? bytes : 1);
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
}

}
