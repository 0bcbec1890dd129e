// GIF87a and GIF89a: information (screen size, transparency) and the first image decoded
// into a new bitmap, at its own size into a palette bitmap (also interlaced), or reduced
// toward a target and blended onto a background into RGB565. Fed by the image object;
// feeds bitmaps and masks.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlImageEffects;
class KlInputStream;
struct KlFile;
struct KlImageInfo;

// 1, or 0 (KlLastError -4) when the header is not GIF.
int KlGifReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlGifInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlGifInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlGifInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info);

// A new bitmap or null (KlLastError -4 for data no GIF can hold, -1 for memory and for a
// file without an image). Data that ends early gives the rows decoded so far. The mask
// (file transparency or the effects' key colour) goes to *mask, null when none.
KlBitmap* KlGifDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                      int percent, KlBitmap** mask);

// Index bytes packed into bitmap bytes, first pixel in the high bits: the lowest bit of
// each (1) or its low nibble (4); a last partial byte is padded with zero bits.
void KlGifPack1(uint8_t* out, const uint8_t* indexes, int count);
void KlGifPack4(uint8_t* out, const uint8_t* indexes, int count);
// Decodes and drops one image's data (the code-size byte and its sub-blocks) from the
// stream's position: 1 when width x height values came, 0 when the data ended early or
// cannot be LZW.
int KlGifSkipImage(KlInputStream* stream, int width, int height);
