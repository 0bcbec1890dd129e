// Outside programs the content tests check against: Python's zlib for packed blocks and
// ImageMagick for sprite sheets and pictures.
#pragma once

#include <platform/test_support.h>

#include <string>

namespace contenttest {

using testsupport::Bytes;

// The zlib stream inflated by Python's zlib module; empty when Python refuses it.
Bytes PythonInflate(const Bytes& stream);

// An image file made by ImageMagick's convert from a command-line picture description
// (e.g. "-size 90x20 gradient:red-blue"); format is the output extension ("png", "jpg").
Bytes MagickImage(const std::string& description, const std::string& format);

// Little-endian fields of test bytes.
inline int Le32(const Bytes& b, size_t at) {
    return static_cast<int>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24);
}
inline int Le16(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }

}  // namespace contenttest
