// Image import from memory: JPEG and PNG bytes held by contents and sticker resources
// become 32-bit bottom-up 0xAARRGGBB pixel blocks for CKrvGrpBitmap, or raw planes for the
// 2D engine's image loaders. Every block handed out is the caller's, released with free().
#pragma once

#include <png.h>

// Raw import record. Fields an import does not make are null.
struct _ST_RAW_DATA {
    int width;
    int height;
    unsigned short* rgb565;  // width x height RGB565, rows top-down (PNG import)
    unsigned char* rgb888;   // width x height x 3, blue green red, rows bottom-up (JPEG import)
    unsigned char* alpha;    // width x height, rows top-down (PNG import; 255 when opaque)
};

// JPEG to 32-bit pixels. 0; -5002 no bytes or undecodable data, -5003 size <= 0,
// -7000 a picture too large to hold, -5011 four colour components (the block is then
// handed out cleared, at the picture's size). Grey pictures give equal channels.
int Krv_ImportJpgDecode(unsigned char* bytes, int size, unsigned int** pixels, int* length,
                        int* width, int* height, int* bitsPerPixel);

// PNG to 32-bit pixels, alpha kept. 0, or -5002 when the PNG cannot be decoded.
int Krv_ImportPngDecode(unsigned char* bytes, int size, unsigned int** pixels, int* length,
                        int* width, int* height, int* bitsPerPixel);

// Runs the JPEG or PNG raw import by mediaType (a prefix of "image/jpeg" or "image/png"
// over its own length); -5006 for any other type.
int Krv_ImageToRawData(unsigned char* bytes, int size, char* mediaType, _ST_RAW_DATA* raw);
// 0; -5002 no bytes or undecodable, -5003 size <= 0, -5011 four colour components.
int Krv_JpegReadImgToRawData(unsigned char* bytes, int size, _ST_RAW_DATA* raw);
// 0; -1 when the PNG cannot be decoded.
int Krv_PngReadImgToRawData(unsigned char* bytes, int size, _ST_RAW_DATA* raw);

// Decodes a PNG into *rows (height rows of the library's row size, back to back; release
// with free()), 3 or 4 channels, composited on its bKGD colour when it has one (returned in
// *background). 1 on success; 0 on failure with *rows null.
int _PngLoadImage_m(unsigned char* bytes, int size, unsigned char** rows, int* width, int* height,
                    int* channels, png_color_struct* background);

// The last PNG error message ("Read Error", "Visual PNG: out of memory", libpng's own).
extern char draso_msg[256];
