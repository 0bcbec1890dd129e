// Image type detection: the magic test over the first bytes of a file or buffer and the
// extension test of a path, giving a KlImageType code. Fed by the image object (file
// heads of 256 bytes) and by memory and compound-document callers; feeds the choice of
// information reader, decoder and encoder.
#pragma once

#include <cstdint>

class KlInputStream;

enum KlImageType : int32_t {
    kKlTypeUnknown = 0,
    kKlTypeJpeg = 1,
    kKlTypeGif = 2,
    kKlTypePng = 3,
    kKlTypeBmp = 4,
    kKlTypePcx = 6,
    kKlTypeWbmp = 7,
    kKlTypeTiff = 9,
    kKlTypeWmf = 10,
    kKlTypeEmf = 11,
    kKlTypeDib = 12,
    kKlTypeZBmp = 14,
    kKlTypeZWmf = 15,
    kKlTypeZEmf = 16,
    kKlTypeZDib = 17,
};

// count: the bytes held at bytes; total: the size of the whole file or buffer.
int32_t KlImageTypeFromData(const uint8_t* bytes, int count, int64_t total);
int32_t KlImageTypeFromExtension(const char* path);
int32_t KlImageTypeFromPath(const char* path);
// The widest and tallest WBMP read. The format's own phones made 320 x 320 at most, but
// other writers (netpbm's pbmtowbmp, ImageMagick) make any size, and a one-bit picture
// of this side still takes only 2 MB.
constexpr int64_t kKlWbmpMaxSide = 4096;
bool KlWbmpDetect(const uint8_t* bytes, int count, int64_t total);
// One WBMP multi-byte integer; a stream without more bytes ends it.
uint32_t KlWbmpReadInt(KlInputStream* stream);
