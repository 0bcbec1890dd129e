// How the image library reports a cause: the engine's last-error code, followed each time
// by the engine's error hook. Used by every module of the library.
#pragma once

#include <cstdint>

constexpr int32_t kKlErrorMemory = -1;    // memory exhausted or a failed write
constexpr int32_t kKlErrorInvalid = -4;   // cannot be opened, unreadable or malformed data

// Sets KlLastError to code and calls KlErrorHook.
void KlSetLastError(int32_t code);
