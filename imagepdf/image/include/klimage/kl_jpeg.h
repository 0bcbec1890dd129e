// The glue over libjpeg: JPEG information, decoding with DCT scaling toward a target
// size into a new bitmap, and baseline encoding of bitmaps. libjpeg errors never end the
// process: they come back as a failed result. Fed by the image object; feeds the PDF
// writer (JPEG pages) and the image object (bitmaps, masks).
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlImageEffects;
class KlInputStream;
class KlOutputStream;
struct KlFile;
struct KlImageInfo;

// 1 when the header was read, 0 on a libjpeg error (KlLastError untouched).
int KlJpegReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlJpegInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlJpegInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlJpegInfoFromStorage(CompoundStream* stream, int length, int position, KlImageInfo* info);

// The scale numerator N (of N/8) for the ratio of sub-sampled to stored size.
int KlJpegScaleNumerator(float ratio);
// A new bitmap (8 bits with a grey palette for greyscale output, else RGB565), or null
// with KlLastError -4 (not JPEG, libjpeg error) or -1 (memory). Engine exceptions raised
// at the progress yields pass on after the decoder has released everything. When mask is
// given it receives the mask made for a transparent colour (null when none).
KlBitmap* KlJpegDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                       int percent, KlBitmap** mask);
KlBitmap* KlJpegCreateBitmap(int width, int height, bool greyscale);

// Row conversions given to libjpeg, which takes red, green, blue:
//   16 bits  RGB565 widened, a full field giving 255;
//   24, 32   blue first (the bitmap model's order), reordered to red, green, blue;
//   1, 4, 8  each pixel through the palette (entries blue, green, red, 0); an index past
//            the palette reads as black.
// A mask of the bitmap's size (8 bits, 255 opaque) puts every pixel over white by its
// opacity first, as a viewer shows the picture; JPEG itself keeps no transparency.
// 1 on success, 0 on failure (KlLastError -1 for libjpeg errors and short writes).
int KlJpegEncode(KlOutputStream* out, const KlBitmap* bitmap, const uint8_t* pixels, int quality,
                 const KlBitmap* mask = nullptr);
int KlJpegEncodeBitmap(KlOutputStream* out, const KlBitmap* bitmap, int quality);
// Quality 80 into a new engine-heap buffer that belongs to the caller; null on failure.
uint8_t* KlJpegEncodeToMemory(const KlBitmap* bitmap, int* size, const KlBitmap* mask = nullptr);
int KlJpegEncodeToFile(const char* path, const KlBitmap* bitmap, const KlBitmap* mask = nullptr);
uint8_t* KlJpegEncodeRawToMemory(int width, int height, int bits, const uint8_t* pixels, int* size);
