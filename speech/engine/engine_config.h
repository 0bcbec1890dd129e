// What differs between the two builds of the engine (the plug-in build and the older
// service build, chosen by NVEN_SERVICE_BUILD): languages, ring size, play-start fill,
// timer room margins and decode budgets. Every engine module reads its limits here.
#pragma once

#include <cstdint>

namespace nven {

#ifdef NVEN_SERVICE_BUILD
inline constexpr int kLastLanguage = 12;
inline constexpr uint32_t kRingSize = 661500;         // used part of the Java array
inline constexpr uint32_t kPlayStart22k = 176400;
inline constexpr int kDecodeBudget16kMs = 70;
#else
inline constexpr int kLastLanguage = 13;
inline constexpr uint32_t kRingSize = 480000;
inline constexpr uint32_t kPlayStart22k = 352800;
inline constexpr int kDecodeBudget16kMs = 90;
#endif
inline constexpr uint32_t kPlayStart16k = 128000;
inline constexpr int kDecodeBudget22kMs = 120;
inline constexpr int kDecodeBudgetUnitMs = 10;        // unit-selection sentences

// The timer synthesises only while this much of the ring is free.
inline constexpr uint32_t kTickFreeRoom16k = 100000;
inline constexpr uint32_t kTickFreeRoom22k = 150000;
inline constexpr int kTimerPeriod16kMs = 100;
inline constexpr int kTimerPeriod22kMs = 140;
inline constexpr int kIdleLimit = 200;

// Chunk area sizes and the part of it cleared after each send.
inline constexpr int kPcmAreaOffset16k = 102000;
inline constexpr int kPcmAreaOffset22k = 86000;
inline constexpr int kChunkClear16k = 24000;
inline constexpr int kChunkClear22k = 32000;

// Text positions are 16-bit: a longer text cannot be addressed.
inline constexpr int32_t kMaxTextLen = 32767;

}  // namespace nven
