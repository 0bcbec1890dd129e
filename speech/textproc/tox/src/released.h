// A count of the times any pooled object became free. A ring that found every object in
// use remembers the count; while it is unchanged the ring need not look at those objects
// again, so handing out stays cheap while a ring grows.
#pragma once

#include <atomic>
#include <cstdint>

namespace mvtp_tox {

inline std::atomic<uint32_t> g_released{0};

inline void NoteRelease() { g_released.fetch_add(1, std::memory_order_relaxed); }
inline uint32_t Released() { return g_released.load(std::memory_order_relaxed); }

}  // namespace mvtp_tox
