// Colour effects on a bare bitmap: invert, washout, black and white, greyscale, tint,
// contrast and brightness, Stack Blur, the level-driven Gaussian blur and sharpen, and
// the edge shadow. The image object's effects (KlImage::ApplyEffects and its single
// effects in kl_image.h) run through these. Palette bitmaps change their palette only,
// 16-bit bitmaps every pixel.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

// Grey level 30 r + 59 g + 11 b (0..25,500).
inline int KlGreyLevel(int r, int g, int b) { return 30 * r + 59 * g + 11 * b; }

void KlBitmapInvert(KlBitmap* bitmap);
void KlBitmapWashout(KlBitmap* bitmap);
void KlBitmapBlackAndWhite(KlBitmap* bitmap);
void KlBitmapGreyscale(KlBitmap* bitmap);
// A channel with tint t > 0 becomes t g / 255, one with t <= 0 g (t + 255) / 255 - t,
// g being the colour's grey level / 100.
void KlBitmapTint(KlBitmap* bitmap, int red, int green, int blue);
// The 256-entry table of the contrast and brightness effect (both -100..100).
void KlContrastBrightnessTable(int contrast, int brightness, uint8_t table[256]);
// The effect itself; the bitmap-level twin clamps both values to -100..100.
void KlBitmapContrastBrightness(KlBitmap* bitmap, int contrast, int brightness);
// Stack Blur of a 16-bit bitmap, radius limited to 254; 0 or a missing work buffer:
// nothing happens. True when the bitmap was blurred.
bool KlBitmapStackBlur(KlBitmap* bitmap, int radius);
// Gaussian blur and unsharp masking at a level of 0..100 (standard deviation 0..4);
// level 0 leaves the bitmap as it is. False when nothing could be done.
bool KlBitmapBlurLevel(KlBitmap* bitmap, int level);
bool KlBitmapSharpenLevel(KlBitmap* bitmap, int level);
// Darkens the edges of a picture of more than 8 bits as a shadow falling at angle
// degrees: two solid strips distance pixels wide and four soft bands of size pixels.
void KlBitmapShadow(KlBitmap* bitmap, int32_t colour, int transparency, int size, int angle,
                    int distance);
