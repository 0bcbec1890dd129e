/*
 * Checks WriteAhead against the kernel's own account of memory: a fresh anonymous mapping is
 * reached into, and mincore then tells which pages are present. The expectations need a kernel
 * that accepts MADV_POPULATE_WRITE, since elsewhere Reach brings in no page.
 */
#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Which pages of [p, p + n) are present.
std::vector<bool> Present(const void* p, size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> v(n / page);
    EXPECT_EQ(mincore(const_cast<void*>(p), n, v.data()), 0);
    std::vector<bool> out;
    // Only the lowest bit of each mincore byte tells whether the page is resident.
    for (unsigned char c : v) out.push_back(c & 1);
    return out;
}

TEST(WriteAheadTest, MakesAStepPresentAheadAndChangesNothing) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = 4 * platform::WriteAhead::kStep;
    auto* map = static_cast<unsigned char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    map[0] = 7;  // the first page written by hand, the rest untouched
    platform::WriteAhead ahead;
    // An end of 100 rounds up to one 64 KiB step, a quarter of the block: 16 of 64 pages when
    // pages are 4 KiB.
    ahead.Reach(map, size, 100);
    std::vector<bool> present = Present(map, size);
    const size_t step_pages = platform::WriteAhead::kStep / page;
    for (size_t i = 0; i < present.size(); ++i) EXPECT_EQ(present[i], i < step_pages) << "page " << i;
    EXPECT_EQ(map[0], 7) << "what was written stays";
    for (size_t i = 1; i < platform::WriteAhead::kStep; ++i) ASSERT_EQ(map[i], 0) << i;
    // Past the block's end it stops at the end.
    ahead.Reach(map, size, size + 12345);
    // The end asked for rounds up to five steps, which Extend cuts to the block's four.
    present = Present(map, size);
    for (size_t i = 0; i < present.size(); ++i) EXPECT_TRUE(present[i]) << "page " << i;
    platform::WriteAhead other;
    other.Reach(nullptr, size, size);  // nothing to reach
    munmap(map, size);
}

}  // namespace
