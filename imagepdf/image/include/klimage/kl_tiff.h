// TIFF through libtiff over KlInputStream: the port layer (stream procedures, message
// handlers), the information record (size, depth, resolution, pages) and the first page
// decoded strip by strip toward a target size. Nothing here writes TIFF. Fed by the image
// object; feeds bitmaps.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlInputStream;
struct KlFile;
struct KlImageInfo;
struct tiff;

// libtiff's handle over the stream (mode "r"), or null after libtiff's message: not a
// TIFF, a BigTIFF (refused, as this system's libtiff always did), or no first directory.
tiff* KlTiffStreamOpen(KlInputStream* stream, const char* mode);

// 1, or 0 when the TIFF cannot be opened.
int KlTiffReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlTiffInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlTiffInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlTiffInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info);

// The first page as a new bitmap, or null with KlLastError -1, the one code a failed TIFF
// decode reports (data libtiff cannot read, sizes no bitmap can have, memory). Palette,
// grey and bilevel pages of 1, 4 or 8 bits in strips stored top row first keep a palette
// bitmap at their own size; every other kind (2 and 16-bit samples, separate planes,
// tiles, CMYK inks, alpha, YCbCr, the other seven orientations) becomes RGB565 as
// libtiff's RGBA reader shows it, composited on white, reduced toward the target and
// turned as its orientation says.
KlBitmap* KlTiffDecode(KlInputStream* stream, int width, int height, int percent);

// 16 when an entry of the colour map (count entries in each array) holds more than 8
// bits, else 8.
int KlTiffColormapDepth(int count, const uint16_t* red, const uint16_t* green, const uint16_t* blue);
