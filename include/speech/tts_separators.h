// The separator set of the engine's text rules: the bytes that do not count as letters
// in the user dictionary and that the fixed-phrase routing strips before it compares.
// All ASCII, so the bytes of multi-byte characters are never separators.
#pragma once

#include <cstring>

namespace tts {

// 37 bytes, the apostrophe twice, as the stored order has it.
inline constexpr char kSeparators[] = "\r\n\t ,!.?\"'#{^-)/\\(*_~<:>}|`'[]&$=;%+@";
static_assert(sizeof kSeparators == 38, "37 separator bytes and the terminator");

inline bool IsSeparator(unsigned char c) {
    return c != 0 && std::memchr(kSeparators, c, sizeof kSeparators - 1) != nullptr;
}

}  // namespace tts
