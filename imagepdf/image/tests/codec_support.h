// Test support for the codecs: fixtures made by outside programs, the netpbm and
// libtiff-tools readers as references, and comparisons of decoded bitmaps with them
// (palette bitmaps through their palette, RGB565 within the conversion's error, reduced
// decodes against block means of the reference).
#pragma once

#include "image_support.h"

#include "klimage/kl_bitmap.h"
#include "klimage/kl_image.h"

#include <string>
#include <vector>

namespace imgtest {

// A netpbm picture of any maxval; samples as stored (1 or 3 a pixel).
struct Pnm {
    int width = 0, height = 0, channels = 0, maxval = 0;
    std::vector<int> samples;
    int At(int x, int y, int c) const { return samples[(static_cast<size_t>(y) * width + x) * channels + c]; }
    // The sample in 8 bits: 16-bit samples keep their high byte (libpng's strip).
    int At8(int x, int y, int c) const;
};

// The test pattern of w x h written by ImageMagick's convert with the options, which end
// with the output format prefix ("PNG24:", "bmp3:", ...); the new file's path.
std::string MagickFixture(const Engine& e, const std::string& name, const std::string& options, int w, int h,
                          const std::string& extension);
// Runs a shell command that writes a netpbm picture to standard output.
Pnm PeerPnm(const std::string& command);
std::string Quote(const std::string& path);

// The bitmap's colour at (x, y) as red, green, blue.
void PixelRgb(const KlBitmap* b, int x, int y, int rgb[3]);

// Every pixel of the bitmap against the reference, within tolerance on each channel.
void ExpectPixels(const KlBitmap* b, const Pnm& ref, int tolerance);
// The bitmap's palette indexes against the reference's raw samples.
void ExpectIndexes(const KlBitmap* b, const Pnm& ref);
// A reduced bitmap against the means of fx x fy blocks of the reference.
void ExpectBlockMeans(const KlBitmap* b, const Pnm& ref, int fx, int fy, int tolerance);
// The mask's bytes against a grey reference.
void ExpectMask(const KlBitmap* mask, const Pnm& ref);

// The RGB565 step's widest error (dither and dropped bits), as in the JPEG tests.
constexpr int kRgb565Tolerance = 17;

}  // namespace imgtest
