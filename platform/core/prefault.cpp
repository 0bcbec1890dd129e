#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels answer EINVAL
#endif

// Read at every call, without a guarded static: the parametric engine may first get here
// from the synthesis timer's signal handler.
size_t PageSize() {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<size_t>(n) : size_t{4096};
}

}  // namespace

void WriteAhead::Extend(void* base, size_t size, size_t end) {
    if (base == nullptr) return;
    const size_t to = std::min(size, (end + kStep - 1) / kStep * kStep);
    // Whole pages inside the block only: the kernel is asked about nothing beyond it.
    const size_t page = PageSize();
    const auto start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t from = (start + ready_ + page - 1) / page * page;
    const uintptr_t stop = (start + to) / page * page;
    if (stop > from) madvise(reinterpret_cast<void*>(from), stop - from, MADV_POPULATE_WRITE);
    ready_ = to;
}

}  // namespace platform
