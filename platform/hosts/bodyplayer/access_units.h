// Cuts the elementary streams the codec bodies take into the access units a player hands
// to Dec, with their time stamps in milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bodyplayer {

struct AccessUnit {
    size_t offset;
    size_t length;
    uint32_t dts;   // decode order
    uint32_t pts;   // display order
};

enum class StreamKind { kUnknown, kMotionJpeg, kMpegVideo };

// By the stream's first bytes: a JPEG SOI or an MPEG sequence header start code.
StreamKind DetectStream(const std::vector<uint8_t>& data);

// Motion JPEG: one unit per complete picture (SOI ... EOI); a picture cut short by the
// next SOI is dropped. Time stamps are the picture's index.
std::vector<AccessUnit> SplitMotionJpeg(const std::vector<uint8_t>& data);

// MPEG-1/MPEG-2 video: one unit per frame picture, or per pair of field pictures, with
// the sequence and GOP headers before it. DTS counts units in frame periods of the
// sequence header's frame rate (25 fps when unknown); PTS places each picture by its
// temporal reference within its GOP.
std::vector<AccessUnit> SplitMpegVideo(const std::vector<uint8_t>& data);

// Length of the sequence header with its extensions: the bytes before the first GOP
// header or picture (the whole stream when there is none).
size_t MpegSequenceHeaderLength(const std::vector<uint8_t>& data);

}  // namespace bodyplayer
