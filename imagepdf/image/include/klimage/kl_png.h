// The glue over libpng: PNG information (size, depth, transparency key), decoding toward
// a target size into a new bitmap with a mask for transparency and alpha, and encoding
// a bitmap (and mask as alpha) as PNG with a "Software" text. All of libpng's memory is
// on the engine heap; its errors come back as failed results. Fed by the image object;
// feeds bitmaps, masks and encoded buffers.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlImageEffects;
class KlInputStream;
class KlOutputStream;
struct KlFile;
struct KlImageInfo;
struct png_info_def;
struct png_struct_def;

// Transparency keys of the information record.
constexpr int32_t kKlKeyIndexed = INT32_MIN;          // or-ed with a palette index or grey level
constexpr int32_t kKlKeyAlphaColour = 0x1000F7BE;     // colour image with an alpha channel

// 1 when the header was read; 0 on a libpng error (KlLastError -4).
int KlPngReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlPngInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlPngInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlPngInfoFromStorage(CompoundStream* stream, int length, int position, KlImageInfo* info);

// A new bitmap or null (KlLastError -4 for libpng errors, -1 for memory). Palette and grey
// images at their own size keep a palette bitmap; others become RGB565. The mask (alpha,
// tRNS, or the effects' transparent colour) goes to *mask, null when none; with the
// effects' background colour it is blended in and none is given. Engine exceptions at the
// row yields pass on after everything is released.
KlBitmap* KlPngDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                      int percent, KlBitmap** mask);

// Bytes written (> 0), or 0: a mask with a bitmap of 8 bits or fewer, a libpng error or a
// short write (KlLastError -1). key: -1 none, kKlKeyIndexed | index, or a 0x00BBGGRR colour
// of the palette.
int KlPngEncode(KlOutputStream* out, const KlBitmap* bitmap, const uint8_t* pixels, int32_t key,
                const KlBitmap* mask);
uint8_t* KlPngEncodeToMemory(const KlBitmap* bitmap, int32_t key, int* size, const KlBitmap* mask);
uint8_t* KlPngEncodeRawToMemory(int width, int height, int bits, const uint8_t* pixels, int* size);
int KlPngEncodeToFile(const char* path, const KlBitmap* bitmap, int32_t key, const KlBitmap* mask);

// After the header was read: 0x1000F7BE when the stream sub-samples (factors whose product
// exceeds 1); otherwise the transparency key, with the transparent palette entry of a
// bitmap of 8 bits or fewer painted (252, 252, 252).
int32_t KlPngMarkTransparentEntry(png_struct_def* png, png_info_def* info, const KlInputStream* stream,
                                  KlBitmap* bitmap);
