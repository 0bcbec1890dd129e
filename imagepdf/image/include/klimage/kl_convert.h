// The sizing step and the row converters: whole-number reduction factors from the image
// size and the target, then one output row of RGB565 (and one mask row) per call from
// blocks of fx x fy source pixels, with the transparency rules and the background blend.
// State lives in the pixel context of the decode's KlInputStream. Fed by the codecs;
// feeds their bitmaps and masks.
#pragma once

#include <cstdint>

class KlInputStream;
class KlImageEffects;

struct KlSize {
    int width;
    int height;
};

// Stores W and H in the stream, picks the factors (only above 8 bits per pixel) and
// returns the output size. percent 0 counts as 100; effects may be null.
KlSize KlComputeDecodeSize(KlInputStream* s, int source_width, int source_height, int target_width,
                           int target_height, int bits, int percent, const KlImageEffects* effects);

enum KlPaletteForm : int {
    kKlPaletteBgrBorrowed = 0,   // blue, green, red triples used in place
    kKlPaletteRgb = 1,           // red, green, blue triples, copied
    kKlPaletteBgrBorrowed2 = 2,
    kKlPaletteBgrQuads = 3,      // blue, green, red, reserved quads, copied
};
void KlSetPalette(KlInputStream* s, const uint8_t* entries, int count, int form);
void KlSetAlphaTable(KlInputStream* s, const uint8_t* alphas, int count);
// colours are 0x00BBGGRR, -1 none.
void KlSetTransparency(KlInputStream* s, int32_t transparent_index, int32_t key_colour,
                       int32_t background);

// Common arguments: mask row (null: none), output row, first source byte of the band,
// source row stride, output width, fx, fy. Each call adds one to the row counter.
void KlConvertRgbaRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy, int bytes_per_pixel);
void KlConvertCmykRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy);
void KlConvertBgrRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                     int stride, int width, int fx, int fy, int bytes_per_pixel);
void KlConvertRgbRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                     int stride, int width, int fx, int fy);
void KlConvert16Row(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                    int stride, int width, int fx, int fy, bool is555, bool swap);
void KlConvertIndexAlphaRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                            int stride, int width, int fx, int fy);
void KlConvert1BitRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy);
void KlConvert2BitRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy);
void KlConvert4BitRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy);
void KlConvert8BitRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                      int stride, int width, int fx, int fy);
// True when palette index v is transparent: alpha 0 in the alpha table, or (without a
// table) the transparent index or the key colour's index.
bool KlIndexTransparent(const KlInputStream* s, int v);
void KlExpand2To4(uint8_t* destination, const uint8_t* source, int count);
// One dithering step on blue, green, red (in place), carrying the dropped bits.
void KlDither565(KlInputStream* s, int* blue, int* green, int* red);
