// The bitmap model (see kl_bitmap.h): measuring, creating and filling bitmaps, RGB565
// packing and blending, rectangle copies and crops. Fed by the codecs and the image
// object; feeds the encoders and the raster operations.
#include "klimage/kl_bitmap.h"

#include <bmvinterface2/bmv_port.h>
#include <klcommon/kl_heap.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Addresses do not fit the 32-bit colours-important field on this host, so external
// descriptors are registered here and the field holds 257 + slot.
constexpr uint32_t kDescriptorBase = 257;
constexpr int kDescriptorSlots = 64;
// A slot holds a borrowed pointer and null marks it free. The table is shared by all bitmaps of
// the process, and nothing here frees a descriptor.
KlPixelDescriptor* g_descriptors[kDescriptorSlots];

// The alignment counts in bits: the row is rounded up to a multiple of it, then turned into bytes.
// Ten pixels of 1 bit at alignment 32 give (10 + 31) / 32 * 32 / 8 = 4 bytes. Working in 64 bits
// lets callers test the result against INT_MAX.
int64_t RowBytes64(int64_t bits, int64_t width, int alignment) {
    return (bits * width + alignment - 1) / alignment * alignment / 8;
}

// A zero colours_used stands for the full palette of the depth, so 4 bits give 16 entries; above 8
// bits there is none.
int PaletteEntries(const KlBitmap* b) {
    if (b->colours_used) return static_cast<int>(b->colours_used);
    return b->bit_count <= 8 ? 1 << b->bit_count : 0;
}

// A full field becomes 255 so that white stays white; other values are only shifted. Of 5 bits, 30
// gives 240 and 31 gives 255.
uint8_t Expand(int field, int bits) {
    int all = (1 << bits) - 1;
    return field == all ? 255 : static_cast<uint8_t>(field << (8 - bits));
}

}  // namespace

// Values below 257 are ordinary contents of the field and mean the pixels follow the header in the
// same block. A slot number past the table also gives null.
KlPixelDescriptor* KlBitmapExternalPixels(const KlBitmap* bitmap) {
    if (!bitmap || bitmap->colours_important < kDescriptorBase) return nullptr;
    uint32_t slot = bitmap->colours_important - kDescriptorBase;
    return slot < kDescriptorSlots ? g_descriptors[slot] : nullptr;
}

// Registering overwrites colours_important, so whatever the field held before is lost. Null only
// detaches. With all 64 slots taken nothing is registered, which a caller can see by asking
// KlBitmapExternalPixels.
void KlBitmapSetExternalPixels(KlBitmap* bitmap, KlPixelDescriptor* descriptor) {
    if (!bitmap) return;
    if (KlPixelDescriptor* old = KlBitmapExternalPixels(bitmap)) {
        (void)old;
        // The slot number comes from the field, so the table entry has to be cleared before the
        // field is.
        g_descriptors[bitmap->colours_important - kDescriptorBase] = nullptr;
        bitmap->colours_important = 0;
    }
    if (!descriptor) return;
    for (int i = 0; i < kDescriptorSlots; ++i) {
        if (!g_descriptors[i]) {
            g_descriptors[i] = descriptor;
            bitmap->colours_important = kDescriptorBase + i;
            return;
        }
    }
}

// With external pixels the descriptor's own row length wins and the alignment is not looked at.
// Otherwise 0 reports a null bitmap, an alignment other than 8, 16 or 32, or a length past
// INT_MAX.
int KlBitmapRowBytes(const KlBitmap* bitmap, int alignment) {
    if (!bitmap) return 0;
    if (KlPixelDescriptor* d = KlBitmapExternalPixels(bitmap)) return d->row_bytes;
    if (alignment != 8 && alignment != 16 && alignment != 32) return 0;
    int64_t n = RowBytes64(bitmap->bit_count, bitmap->width, alignment);
    return n > INT_MAX || n < 0 ? 0 : static_cast<int>(n);
}

int KlBitmapImageBytes(const KlBitmap* bitmap, int alignment) {
    if (!bitmap) return 0;
    int rows = bitmap->height;
    if (KlPixelDescriptor* d = KlBitmapExternalPixels(bitmap)) rows = d->rows;
    int64_t n = static_cast<int64_t>(KlBitmapRowBytes(bitmap, alignment)) * rows;
    return n > INT_MAX || n < 0 ? 0 : static_cast<int>(n);
}

// This is also the offset of the pixels inside the block: 40 + 1,024 = 1,064 for a full 8-bit
// palette, 40 + 12 = 52 for 16 bits with bit fields. Changing colours_used, bit_count or
// compression on a live bitmap therefore moves where its pixels are looked for.
int KlBitmapHeaderBytes(const KlBitmap* bitmap) {
    int palette = 0;
    if (bitmap->colours_used) palette = static_cast<int>(bitmap->colours_used) * 4;
    else if (bitmap->bit_count <= 8) palette = (1 << bitmap->bit_count) * 4;
    return 40 + palette + (bitmap->compression == kKlCompressionBitFields ? 12 : 0);
}

int KlBitmapTotalBytes(const KlBitmap* bitmap, int alignment) {
    return KlBitmapImageBytes(bitmap, alignment) + KlBitmapHeaderBytes(bitmap);
}

uint8_t* KlBitmapPixels(const KlBitmap* bitmap) {
    if (!bitmap) return nullptr;
    if (KlPixelDescriptor* d = KlBitmapExternalPixels(bitmap)) return d->pixels;
    return reinterpret_cast<uint8_t*>(const_cast<KlBitmap*>(bitmap)) + KlBitmapHeaderBytes(bitmap);
}

int KlBitmapRows(const KlBitmap* b) {
    KlPixelDescriptor* d = KlBitmapExternalPixels(b);
    return d ? d->rows : b->height;
}

uint8_t* KlBitmapRow(const KlBitmap* b, int y) {
    return KlBitmapPixels(b) + static_cast<size_t>(y) * KlBitmapRowBytes(b, 8);
}

// The leftmost pixel sits in the highest bits. At 4 bits x = 3 is the low half of byte 1; at 1 bit
// x = 10 is byte 1 shifted right by 5. Any depth other than 8 or 4 is read as 1 bit.
int KlBitmapIndexAt(const uint8_t* row, int x, int bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

uint8_t* KlBitmapPalette(const KlBitmap* bitmap) {
    if (!bitmap || bitmap->bit_count > 8) return nullptr;
    return reinterpret_cast<uint8_t*>(const_cast<KlBitmap*>(bitmap)) + 40;
}

int KlBitmapPaletteCount(const KlBitmap* bitmap) { return bitmap ? PaletteEntries(bitmap) : 0; }

// Rows are padded only to whole bytes, and the pixels and palette are left unset for the caller to
// fill. Null means an empty size, a total past INT_MAX or no memory.
KlBitmap* KlBitmapCreate(int width, int height, int bits, bool system_heap) {
    if (width <= 0 || height <= 0) return nullptr;
    // Depths outside 1..23 fall back to 16 bits, so callers should read bit_count back instead of
    // assuming the depth they asked for.
    if (bits <= 0 || bits > 23) bits = 16;
    // Sizes come from image headers: refuse what would overflow before allocating.
    int64_t image = RowBytes64(bits, width, 8) * height;
    // Room is kept for the full palette of the depth, so a later, smaller colours_used still
    // leaves the pixels inside the block.
    int64_t header = 40 + (bits <= 8 ? (int64_t{1} << bits) * 4 : 12);
    if (image + header > INT_MAX) return nullptr;
    KlBitmap h{};
    h.header_size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bit_count = static_cast<uint16_t>(bits);
    h.compression = bits == 16 ? kKlCompressionBitFields : 0;
    h.image_size = static_cast<uint32_t>(image);
    int total = static_cast<int>(image + header);
    void* block = system_heap ? BMalloc(total) : KlHeapAlloc(total);
    if (!block) return nullptr;
    memcpy(block, &h, sizeof h);
    if (h.compression == kKlCompressionBitFields) memset(static_cast<uint8_t*>(block) + 40, 0, 12);
    return static_cast<KlBitmap*>(block);
}

KlBitmap* KlBitmapCreateSystem(int width, int height, int bits) {
    return KlBitmapCreate(width, height, bits, true);
}
KlBitmap* KlBitmapCreateEngine(int width, int height, int bits) {
    return KlBitmapCreate(width, height, bits, false);
}

// system_heap must repeat the choice made at creation, since the two heaps have separate free
// calls. Detaching first gives the slot back for reuse; external pixels and their descriptor stay
// with their owner.
void KlBitmapFree(KlBitmap* bitmap, bool system_heap) {
    if (!bitmap) return;
    KlBitmapSetExternalPixels(bitmap, nullptr);
    if (system_heap) BFree(bitmap);
    else KlHeapFree(bitmap);
}

KlBitmap* KlMaskCreate(int width, int height, bool fill) {
    KlBitmap* mask = KlBitmapCreateEngine(width, height, 8);
    if (!mask) return nullptr;
    mask->colours_important = kKlMaskCreated;
    // At 8 bits a row is exactly width bytes, so one run covers the whole mask.
    memset(KlBitmapPixels(mask), fill ? 255 : 0, static_cast<size_t>(width) * height);
    return mask;
}

// Plain colours are 0x00BBGGRR; flagged ones already carry the pixel in their low 16 bits.
// 0x00FF8040 gives blue 0x1F, green 0x0400 and red 0x4000, together 0x441F.
uint16_t KlColourTo565(uint32_t c) {
    if (c & kKlColourIs565) return static_cast<uint16_t>(c);
    return static_cast<uint16_t>(((c >> 19) & 0x1F) | ((c & 0xFC00) >> 5) | ((c & 0xF8) << 8));
}

void KlPackRgb565(uint16_t* pixel, uint8_t r, uint8_t g, uint8_t b) {
    *pixel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

void KlPackBgr565(uint16_t* pixel, uint8_t b, uint8_t g, uint8_t r) { KlPackRgb565(pixel, r, g, b); }

// The bytes come out blue, green, red, the palette's order. Packing them again returns the same
// pixel.
void KlUnpackRgb565(uint8_t* out, uint16_t pixel) {
    out[0] = Expand(pixel & 0x1F, 5);
    out[1] = Expand((pixel >> 5) & 0x3F, 6);
    out[2] = Expand(pixel >> 11, 5);
}

void KlUnpackRgb565Alpha(uint8_t* out, uint16_t pixel, uint8_t alpha) {
    KlUnpackRgb565(out, pixel);
    out[3] = alpha;
}

namespace {
// Each channel sum is at most 65,025; the pixel takes its top bits (a division by 256).
uint16_t BlendSums(int r, int g, int b) {
    // Each sum holds its 8-bit result in bits 8 to 15, so the masks keep the top 5, 6 and 5 bits
    // and move them straight into their fields.
    return static_cast<uint16_t>((r & 0xF800) | ((g >> 5) & 0x07E0) | ((b >> 11) & 0x1F));
}
}  // namespace

// The opacity must lie in 0..255, or a weight turns negative. White at 128 over black gives sums
// of 255 * 128 = 32,640, fields 15, 31 and 15, and the pixel 0x7BEF.
void KlBlendPixel565(uint16_t* pixel, uint32_t colour, int opacity) {
    uint8_t old[3];
    KlUnpackRgb565(old, *pixel);
    int a = opacity, n = 255 - opacity;
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    *pixel = BlendSums(old[2] * n + r * a, old[1] * n + g * a, old[0] * n + b * a);
}

void KlBlendPixelColour(uint16_t* pixel, uint16_t source, int opacity) {
    uint8_t old[3], src[3];
    KlUnpackRgb565(old, *pixel);
    KlUnpackRgb565(src, source);
    int a = opacity, n = 255 - opacity;
    *pixel = BlendSums(src[2] * a + old[2] * n, src[1] * a + old[1] * n, src[0] * a + old[0] * n);
}

// count is the output size in bytes, two for each pixel, so passing 2 converts a single entry.
void KlPaletteToRgb565(uint16_t* out, const uint8_t* entries, int count) {
    for (int i = 0; i < count / 2; ++i) {
        const uint8_t* e = entries + 4 * i;
        KlPackRgb565(out + i, e[2], e[1], e[0]);
    }
}

void KlBitmapFill(KlBitmap* bitmap, uint32_t colour, int opacity) {
    if (!bitmap || bitmap->bit_count != 16) return;
    uint8_t* pixels = KlBitmapPixels(bitmap);
    int rows = bitmap->height;
    if (KlPixelDescriptor* d = KlBitmapExternalPixels(bitmap)) rows = d->rows;
    uint16_t p = KlColourTo565(colour);
    // Full opacity stores the packed colour itself, without the rounding down of a blend.
    if (opacity >= 255) {
        size_t bytes = static_cast<size_t>((bitmap->bit_count * bitmap->width + 15) / 16) * rows * 2;
        uint32_t twice = p | static_cast<uint32_t>(p) << 16;
        size_t i = 0;
        for (; i + 4 <= bytes; i += 4) memcpy(pixels + i, &twice, 4);
        // An odd number of pixels leaves one over: 3 x 3 is 18 bytes, four double writes and this
        // one.
        if (i < bytes) memcpy(pixels + i, &p, 2);
        return;
    }
    int stride = KlBitmapRowBytes(bitmap, 8);
    for (int y = 0; y < rows; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < bitmap->width; ++x) KlBlendPixel565(row + x, colour, opacity);
    }
}

namespace {
int Rows(const KlBitmap* b) { return KlBitmapRows(b); }
}  // namespace

// Both rectangles are clipped, so any position or size is accepted and an empty overlap draws
// nothing. Palette sources are converted to two-byte pixels, which needs a 16-bit destination;
// deeper ones are copied unconverted, which needs equal depths.
void KlBitmapCopyRect(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy, int w,
                      int h) {
    if (!dst || !src || dst->bit_count <= 8) return;
    // Clip the source rectangle to the source.
    if (sx < 0) { w += sx; x -= sx; sx = 0; }
    // Cutting the source moves the destination by the same amount: sy = -2, y = 5, h = 10 become
    // 0, 7 and 8. This comes before the destination clip, which must test the moved position.
    if (sy < 0) { h += sy; y -= sy; sy = 0; }
    int sw = std::min(w, src->width - sx), sh = std::min(h, Rows(src) - sy);
    // Clip the destination rectangle; a cut at its top or left moves the source start.
    if (x < 0) { sx -= x; sw += x; x = 0; }
    if (y < 0) { sy -= y; sh += y; y = 0; }
    int cols = std::min(sw, dst->width - x), rows = std::min(sh, Rows(dst) - y);
    if (cols <= 0 || rows <= 0) return;
    int dbpp = (dst->bit_count + 7) / 8;
    int sstride = KlBitmapRowBytes(src, 8), dstride = KlBitmapRowBytes(dst, 8);
    const uint8_t* palette = KlBitmapPalette(src);
    const uint8_t* spix = KlBitmapPixels(src);
    uint8_t* dpix = KlBitmapPixels(dst);
    int palette_count = KlBitmapPaletteCount(src);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = spix + static_cast<size_t>(sy + r) * sstride;
        uint8_t* d = dpix + static_cast<size_t>(y + r) * dstride + static_cast<size_t>(x) * dbpp;
        switch (src->bit_count) {
        case 1: case 4: case 8: {
            int bits = src->bit_count;
            for (int c = 0; c < cols; ++c) {
                int v = KlBitmapIndexAt(s, sx + c, bits);
                // An index past a short palette takes entry 0 instead of reading beyond the table.
                if (v >= palette_count) v = 0;
                KlPaletteToRgb565(reinterpret_cast<uint16_t*>(d) + c, palette + 4 * v, 2);
            }
            break;
        }
        case 16: case 24:
            // memcpy forbids overlap, so a bitmap cannot be copied onto an overlapping part of
            // itself here.
            memcpy(d, s + static_cast<size_t>(sx) * ((src->bit_count + 7) / 8),
                   static_cast<size_t>(cols) * dbpp);
            break;
        default:
            return;
        }
    }
}

// x1 and y1 lie just past the region. A region that is empty or reaches outside the source gives
// null; it is not clipped. The result keeps the source's depth and belongs to the caller.
KlBitmap* KlBitmapCrop(const KlBitmap* src, int x0, int y0, int x1, int y1) {
    if (!src) return nullptr;
    // Keep the region inside the source: a crop reads only source rows and bytes.
    if (x0 < 0 || y0 < 0 || x1 > src->width || y1 > Rows(src) || x1 <= x0 || y1 <= y0) return nullptr;
    KlBitmap* out = KlBitmapCreateEngine(x1 - x0, y1 - y0, src->bit_count);
    if (!out) return nullptr;
    if (src->bit_count > 8) {
        KlBitmapCopyRect(out, 0, 0, src, x0, y0, x1 - x0, y1 - y0);
        return out;
    }
    memcpy(KlBitmapPalette(out), KlBitmapPalette(src), static_cast<size_t>(PaletteEntries(src)) * 4);
    // This must precede the KlBitmapPixels call on the copy, because the palette size fixes where
    // its pixels start.
    out->colours_used = src->colours_used;
    int sstride = KlBitmapRowBytes(src, 8), ostride = KlBitmapRowBytes(out, 8);
    const uint8_t* spix = KlBitmapPixels(src);
    uint8_t* opix = KlBitmapPixels(out);
    int srow_end = sstride;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* s = spix + static_cast<size_t>(yy) * sstride;
        uint8_t* o = opix + static_cast<size_t>(yy - y0) * ostride;
        // With an unaligned start the last output byte may ask for one byte past the source row;
        // that reads as 0.
        auto at = [&](int i) -> int { return i < srow_end ? s[i] : 0; };
        if (src->bit_count == 8) {
            memcpy(o, s + x0, ostride);
        } else if (src->bit_count == 4) {
            // An odd start joins the low half of one byte with the high half of the next; an even
            // start copies whole bytes.
            int b = x0 / 2;
            for (int i = 0; i < ostride; ++i)
                o[i] = x0 % 2 ? static_cast<uint8_t>((at(b + i) & 0x0F) << 4 | at(b + i + 1) >> 4)
                              : static_cast<uint8_t>(at(b + i));
        } else {
            // x0 = 10 gives b = 1 and shift = 2, so the first output byte is byte 1 shifted left
            // by 2 joined with the top 2 bits of byte 2.
            int b = x0 / 8, shift = x0 % 8;
            for (int i = 0; i < ostride; ++i)
                o[i] = static_cast<uint8_t>(at(b + i) << shift | (shift ? at(b + i + 1) >> (8 - shift) : 0));
        }
    }
    return out;
}

// Returns either src itself or a new bitmap, so the caller must compare the pointers before
// freeing; src is not freed here. It comes back unchanged when nothing is left to show, nothing is
// cut or the new bitmap cannot be made.
KlBitmap* KlBitmapCropFractions(KlBitmap* src, double left, double right, double top,
                                double bottom, int32_t fill) {
    if (!src) return nullptr;
    double r = 1 - (left + right), t = 1 - (top + bottom);
    if (t <= 0 || r <= 0 || (r == 1 && t == 1)) return src;
    // Negative fractions add a margin: left and right of -0.25 on a width of 100 give r = 1.5, w =
    // 150 and x = -25. Only deeper bitmaps can grow so; for 8 bits or fewer KlBitmapCrop refuses
    // the region and src comes back.
    int w = static_cast<int>(r * src->width), h = static_cast<int>(t * src->height);
    int x = static_cast<int>(src->width * left), y = static_cast<int>(src->height * top);
    if (src->bit_count <= 8) {
        KlBitmap* out = KlBitmapCrop(src, x, y, x + w, y + h);
        return out ? out : src;
    }
    KlBitmap* out = KlBitmapCreateEngine(w, h, src->bit_count);
    if (!out) return src;
    // The fill comes before the copy because new pixels are unset and the margins get no picture;
    // -1 chooses white.
    KlBitmapFill(out, fill == -1 ? 0xFFFFFFu : static_cast<uint32_t>(fill), 255);
    // A negative offset becomes the picture's place in the result, a positive one the start in the
    // source. KlBitmapCopyRect trims whatever still reaches past either bitmap.
    KlBitmapCopyRect(out, std::max(-x, 0), std::max(-y, 0), src, std::max(x, 0), std::max(y, 0),
                     std::min(src->width, w), std::min(src->height, h));
    return out;
}
