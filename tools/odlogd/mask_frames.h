// Mask files are HDLC frames, each ending with the flag byte '~'. A frame longer than
// the piece size goes to the device in pieces; bytes after the last '~' are no frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace odlogd {

constexpr uint8_t kFrameFlag = 0x7E;
constexpr size_t kMaskPiece = 8192;
constexpr size_t kErasePiece = 2048;

// The writes a mask file becomes, in order.
std::vector<std::string> MaskWrites(const std::string& file, size_t piece);

// True when the selection file names a mask file that may be opened: a plain file name
// whose path under the mask directory stays within 59 characters.
bool AcceptableMaskName(const std::string& name);

}  // namespace odlogd
