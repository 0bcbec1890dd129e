// PCX and WBMP: the two small decoders. Both read the image size and decode the whole
// picture at its own size (no reduction, no mask, no yield). Fed by the image object;
// feeds bitmaps.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstdint>

class CompoundStream;
class KlInputStream;
struct KlFile;
struct KlImageInfo;

// 1, or 0 when manufacturer, version or the size fields are wrong (KlLastError -4).
int KlPcxReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlPcxInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlPcxInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlPcxInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info);
// A new bitmap (1, 4 or 8 bits with a palette, or RGB565), or null.
KlBitmap* KlPcxDecode(KlInputStream* stream);

// 1, or 0 for a header that is not a valid WBMP of at most 320 x 320 pixels.
int KlWbmpReadInfo(KlInputStream* stream, KlImageInfo* info);
int KlWbmpInfoFromFile(KlFile* file, int length, KlImageInfo* info);
int KlWbmpInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info);
int KlWbmpInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info);
// A new 1-bit bitmap (0 black, 1 white), or null (KlLastError -4 invalid, -1 memory).
KlBitmap* KlWbmpDecode(KlInputStream* stream);
