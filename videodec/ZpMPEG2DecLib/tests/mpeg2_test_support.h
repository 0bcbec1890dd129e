// Shared by the decoder and body tests: elementary streams made by ffmpeg at test time,
// cut into access units, and plane comparison by PSNR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace mpeg2test {

using testsupport::Bytes;

// One access unit: a frame picture or both fields of a frame, with any headers before it.
std::vector<Bytes> SplitAccessUnits(const Bytes& stream);
// The sequence header with its extensions (everything before the first GOP or picture).
Bytes SequenceHeader(const Bytes& stream);

// Makes a testsrc2 clip of the given size and frame count with the encoder options.
bool MakeStream(const std::string& path, int width, int height, int frames, const std::string& options);

// Planar 4:2:0 pictures of ffmpeg's decode, in display order.
std::vector<Bytes> ReferenceFrames(const std::string& path, int width, int height);

// A picture taken from pitched planes into packed 4:2:0.
Bytes PackPicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, int pitch, int width, int height);

// PSNR of one plane (Y, U or V) between two packed 4:2:0 pictures.
double PlanePsnr(const Bytes& a, const Bytes& b, int width, int height, int plane);
// Smallest PSNR over the three planes.
double MinPsnr(const Bytes& a, const Bytes& b, int width, int height);

}  // namespace mpeg2test
