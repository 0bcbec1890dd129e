// KlBitmap, the image library's in-memory picture: one heap block holding a 40-byte
// bitmap information header, the palette and the pixel rows (top row first, rows not
// padded). Made by every codec, read by the encoders and the raster operations.
//
// Block layout (little-endian):
//   offset size field
//   0      4    header size, always 40
//   4      4    width (signed)
//   8      4    height (signed), rows stored top row first
//   12     2    planes, 1
//   14     2    bits per pixel: 1, 4, 8, 16 (up to 23 accepted)
//   16     4    compression: 3 for 16 bits (12 zero mask bytes follow the header), else 0
//   20     4    image size: row bytes x height
//   24, 28 4    resolution, pixels per metre (0)
//   32     4    colours used: 0 means 2^bpp for 8 bits or fewer
//   36     4    colours important: >256 an external pixel descriptor id; in a mask the
//               flag byte (bit 0 created, bit 1 graded opacities written); else 0
//   then the 12 mask bytes (compression 3), the palette (4 bytes each: blue, green, red,
//   0), then the pixel rows of (bpp x width + 7) / 8 bytes each.
//
// Colours are 32-bit 0x00BBGGRR (red in the low byte); bit 28 set means the low 16 bits
// already hold an RGB565 pixel (red in bits 15..11).
#pragma once

#include <cstdint>

struct KlBitmap {
    uint32_t header_size;        // 40
    int32_t width;               // pixels per row
    int32_t height;              // rows
    uint16_t planes;             // 1
    uint16_t bit_count;          // bits per pixel
    uint32_t compression;        // 3 for 16-bit bitmaps, else 0
    uint32_t image_size;         // row bytes x height
    int32_t x_pels_per_meter;    // horizontal resolution, 0 when unknown
    int32_t y_pels_per_meter;    // vertical resolution
    uint32_t colours_used;       // palette entries, 0: 2^bpp (8 bits or fewer)
    uint32_t colours_important;  // descriptor id, mask flags or 0
};
static_assert(sizeof(KlBitmap) == 40, "the bitmap header is 40 bytes");

constexpr uint32_t kKlColourIs565 = 0x10000000u;   // the low 16 bits are an RGB565 pixel
constexpr uint32_t kKlCompressionBitFields = 3;
constexpr uint32_t kKlMaskCreated = 1;             // mask flag byte: made by KlMaskCreate

// An external pixel store: rows, row bytes and first row are taken from here.
struct KlPixelDescriptor {
    int32_t rows;
    int32_t row_bytes;
    uint8_t* pixels;
};

// Row bytes for an alignment of 8, 16 or 32 bits; the descriptor's row bytes when the
// bitmap has one; 0 for null or another alignment.
int KlBitmapRowBytes(const KlBitmap* bitmap, int alignment);
int KlBitmapImageBytes(const KlBitmap* bitmap, int alignment);
// Header, palette and (compression 3) mask bytes in front of the rows.
int KlBitmapHeaderBytes(const KlBitmap* bitmap);
int KlBitmapTotalBytes(const KlBitmap* bitmap, int alignment);
KlPixelDescriptor* KlBitmapExternalPixels(const KlBitmap* bitmap);
// Binds a descriptor the caller keeps alive (the id goes into colours important); null
// detaches. Ids are process-wide and small, so they never collide with mask flags.
void KlBitmapSetExternalPixels(KlBitmap* bitmap, KlPixelDescriptor* descriptor);
// The first pixel row: the descriptor's, else behind header, masks and palette.
uint8_t* KlBitmapPixels(const KlBitmap* bitmap);
// Rows held: the descriptor's when there is one, else the height.
int KlBitmapRows(const KlBitmap* bitmap);
// Row y of the pixels (row bytes of alignment 8 apart).
uint8_t* KlBitmapRow(const KlBitmap* bitmap, int y);
// The palette index of pixel x of a 1-, 4- or 8-bit row (most significant bits first).
int KlBitmapIndexAt(const uint8_t* row, int x, int bits);
// The palette entries (blue, green, red, 0), null above 8 bits.
uint8_t* KlBitmapPalette(const KlBitmap* bitmap);
int KlBitmapPaletteCount(const KlBitmap* bitmap);

// Null for a width or height of 0 or less, when row bytes x height does not fit an int,
// or when the heap refuses. Depth 0 or above 23 becomes 16. Palette and pixels are left
// uninitialised. The block is freed with KlBitmapFree (system flag as at creation).
KlBitmap* KlBitmapCreate(int width, int height, int bits, bool system_heap);
KlBitmap* KlBitmapCreateSystem(int width, int height, int bits);
KlBitmap* KlBitmapCreateEngine(int width, int height, int bits);
void KlBitmapFree(KlBitmap* bitmap, bool system_heap);
// 8-bit mask on the engine heap, every pixel 255 with fill, else 0.
KlBitmap* KlMaskCreate(int width, int height, bool fill);

uint16_t KlColourTo565(uint32_t colour);
void KlPackRgb565(uint16_t* pixel, uint8_t r, uint8_t g, uint8_t b);
void KlPackBgr565(uint16_t* pixel, uint8_t b, uint8_t g, uint8_t r);
// Writes blue, green, red (and alpha); a field with all bits set gives 255.
void KlUnpackRgb565(uint8_t* out, uint16_t pixel);
void KlUnpackRgb565Alpha(uint8_t* out, uint16_t pixel, uint8_t alpha);
void KlBlendPixel565(uint16_t* pixel, uint32_t colour, int opacity);
void KlBlendPixelColour(uint16_t* pixel, uint16_t source, int opacity);
void KlPaletteToRgb565(uint16_t* out, const uint8_t* entries, int count);
// Fills or blends every pixel of a 16-bit bitmap.
void KlBitmapFill(KlBitmap* bitmap, uint32_t colour, int opacity);
// Copies a clipped rectangle into a destination of more than 8 bits per pixel; palette
// sources become RGB565.
void KlBitmapCopyRect(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy,
                      int w, int h);
KlBitmap* KlBitmapCrop(const KlBitmap* src, int x0, int y0, int x1, int y1);
// The source itself when nothing is cut or no bitmap can be made; fill -1 means white.
KlBitmap* KlBitmapCropFractions(KlBitmap* src, double left, double right, double top,
                                double bottom, int32_t fill);
