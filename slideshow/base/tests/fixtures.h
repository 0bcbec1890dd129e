// Test fixtures for the slide-show base: small JPEG and PNG pictures written with libjpeg
// and libpng in the options the importer must handle, a scratch directory, and the
// outside programs (ImageMagick, djpeg, identify, ffprobe) the results are checked against.
#pragma once

#include <platform/test_support.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krvtest {

using Bytes = std::vector<uint8_t>;

// An asymmetric RGB picture (top row first): every pixel differs, so flips and row order
// show. Three bytes a pixel.
Bytes Pattern(int width, int height);

struct JpegOptions {
    bool grey = false;
    bool cmyk = false;
    bool progressive = false;
    int quality = 90;
};
Bytes MakeJpeg(int width, int height, const JpegOptions& options);

struct PngOptions {
    int colorType = 2;          // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // tRNS: palette alphas, or one transparent grey/RGB value
    double gamma = 0;           // gAMA when non-zero
    bool background = false;    // bKGD
};
Bytes MakePng(int width, int height, const PngOptions& options);

using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;
// Runs a shell command and returns its standard output; *status gets the exit status.
Bytes Run(const std::string& command, int* status = nullptr);

// ImageMagick's decode of a file as RGBA rows, top row first, at 8 or 16 bits a sample.
Bytes MagickRgba(const std::string& path, int depth = 8);

}  // namespace krvtest
