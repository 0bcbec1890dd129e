// Test support for the raster operations: 16-bit bitmaps from test pictures and back,
// raw dumps for the numpy models in raster_models.py, and PSNR through them.
#pragma once

#include "image_support.h"

#include "klimage/kl_bitmap.h"

#include <string>
#include <vector>

namespace imgtest {

KlBitmap* Bitmap16(const Raster& r);
// Mask (8 bits) as grey, 16 bits as RGB through the unpacking of the bitmap model.
Raster ToRaster(const KlBitmap* b);
std::vector<uint16_t> Pixels16(const KlBitmap* b);
void Dump16(const KlBitmap* b, const std::string& path);
std::vector<uint16_t> Load16(const std::string& path);
// Runs a command of raster_models.py; its standard output.
std::string Model(const std::string& args);
double Psnr(const std::string& ppm_a, const std::string& ppm_b);
// A smooth picture: ImageMagick's plasma, seeded, of w x h.
Raster Plasma(const Engine& e, int w, int h);

}  // namespace imgtest
