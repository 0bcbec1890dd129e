// BMP and DIB: the Windows bitmap formats with and without their 14-byte file header,
// plain or wrapped in a zlib stream; information, decoding toward a target size (plain
// rows, RLE8, RLE4, bit fields) and three encoders (BMP file, BMP in memory, DIB in
// memory). Fed by the image object; feeds bitmaps, masks and encoded buffers.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlImageEffects;
class KlInputStream;
struct KlFile;
struct KlImageInfo;

// 1, or 0 with KlLastError -4 when the header is neither 40 nor 12 bytes or its sizes
// cannot be a picture. Type 4 with "BM", else 12.
int KlBmpReadInfo(KlInputStream* stream, KlImageInfo* info);
// The plain read first, then the same over a decompressing stream of the source.
int KlBmpInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlBmpInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlBmpInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info);

// A new bitmap or null (KlLastError -4 bad header, -1 memory). top_first: rows are
// stored top row first whatever the height says. The mask (32-bit bit fields' alpha, or
// the effects' transparent colour) goes to *mask, null when none.
KlBitmap* KlBmpDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                      int percent, bool top_first, KlBitmap** mask);
// Memory first, then a decompressing memory stream when that gives nothing.
KlBitmap* KlBmpDecodeMemory(const uint8_t* data, int length, int start, int width, int height,
                            const KlImageEffects* effects, int percent, bool top_first, KlBitmap** mask);

// Rows are written bottom row first, padded to 4 bytes; 16-bit bitmaps become 24 bits.
int KlBmpEncodeToFile(const char* path, const KlBitmap* bitmap);
uint8_t* KlBmpEncodeToMemory(const KlBitmap* bitmap, int* size);
uint8_t* KlDibEncodeToMemory(const KlBitmap* bitmap, int* size);
