// Small operations beside the image object: size fitting, the second set of type codes,
// the display scale by heap size, HSL conversion and rectangle fills. Fed by callers of
// the image library; the image object's own further operations are in kl_image.h.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

struct KlSizeFit {
    int width, height;
};
// When the box's area is below the picture's: the box width and the height scaled by
// box width / width; else unchanged.
void KlFitSize(KlSizeFit* out, int width, int height, int box_width, int box_height);
int32_t KlImageTypeToCode(int32_t type);
bool KlIsImageTypeCode(int32_t code);
// A factor at most 1 that brings the picture's larger side within the limit the engine
// heap size (megabytes) and the kind choose; mode 13 and empty sizes give 1.
double KlDisplayScale(int width, int height, int kind, int mode);
// Hue, saturation and lightness in 0..1 from bytes, and back.
void KlRgbToHsl(int red, int green, int blue, double* hue, double* saturation, double* lightness);
void KlHslToRgb(double hue, double saturation, double lightness, int* red, int* green, int* blue);
double KlHueToChannel(double p, double q, double t);
// Fills or blends a clipped rectangle: 16 bits by colour and opacity, 8 bits by bytes.
void KlBitmapFillRect(KlBitmap* bitmap, int x, int y, int width, int height, uint32_t colour, int opacity);
