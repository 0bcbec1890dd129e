// Bitmap-level operations (see kl_bitmap_ops.h): in-place shrinking, masked copies, the
// stretch copy over the resamplers, header and size helpers and raw encoding. Fed by the
// image object's copying and drawing; writes into the bitmap model.
#include "klimage/kl_bitmap_ops.h"

#include "klimage/kl_jpeg.h"
#include "klimage/kl_png.h"
#include "klimage/kl_resample.h"

#include <klcommon/kl_heap.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The source pixel at (x, y) as RGB565; palette sources through their palette.
uint16_t SourcePixel(const KlBitmap* src, int x, int y) {
    const uint8_t* row = KlBitmapRow(src, y);
    if (src->bit_count == 16) {
        uint16_t p;
        memcpy(&p, row + 2 * static_cast<size_t>(x), 2);
        return p;
    }
    // An index past the palette's end falls back to entry 0. Entries are four bytes in the order
    // blue, green, red, so e[2] is passed as red.
    int v = KlBitmapIndexAt(row, x, src->bit_count);
    if (v >= KlBitmapPaletteCount(src)) v = 0;
    const uint8_t* e = KlBitmapPalette(src) + 4 * v;
    uint16_t p;
    KlPackRgb565(&p, e[2], e[1], e[0]);
    return p;
}

}  // namespace

// The handle is the address of a bitmap pointer, not of the bitmap. A null handle returns before
// Attach and keeps an earlier attachment, while a handle holding a null pointer clears the target.
bool KlBitmapTarget::AttachHandle(void* handle) {
    if (!handle) return false;
    KlBitmap* b;
    memcpy(&b, handle, sizeof b);
    return Attach(b);
}

bool KlBitmapTarget::Attach(KlBitmap* b) {
    Detach();
    if (!b) return false;
    bitmap = b;
    width = b->width;
    height = b->height;
    return true;
}

void KlBitmapTarget::Detach() {
    bitmap = nullptr;
    width = height = 0;
}

void KlBitmapHeaderInit(KlBitmap* block, int width, int height, int depth) {
    if (!block) return;
    // Zero, negative and 24-bit or deeper requests become 16, so code that needs the depth must
    // read bit_count back.
    if (depth <= 0 || depth > 23) depth = 16;
    *block = KlBitmap{};
    block->header_size = 40;
    block->width = width;
    block->height = height;
    block->planes = 1;
    block->bit_count = static_cast<uint16_t>(depth);
    block->compression = depth == 16 ? kKlCompressionBitFields : 0;
    // Rows are counted in whole bytes without further padding: 10 pixels at 1 bit take (10 + 7) /
    // 8 = 2 bytes. Negative sides count as 0, and a size beyond 32 bits is stored as 0.
    int64_t image = (int64_t{depth} * std::max(width, 0) + 7) / 8 * std::max(height, 0);
    block->image_size = image > UINT32_MAX ? 0 : static_cast<uint32_t>(image);
}

int KlBitmapSizes(int width, int height, int depth, int* header_bytes) {
    KlBitmap h;
    KlBitmapHeaderInit(&h, width, height, depth);
    int header = KlBitmapHeaderBytes(&h);
    if (header_bytes) *header_bytes = header;
    // The header's depth counts, not the requested one: 100 x 50 at 24 bits is sized at 16, giving
    // 200 * 50 = 10000 bytes plus the header. An empty or too large bitmap returns 0, but
    // header_bytes is already filled in by then.
    int64_t image = (int64_t{h.bit_count} * std::max(width, 0) + 7) / 8 * std::max(height, 0);
    int64_t total = image + header;
    return width <= 0 || height <= 0 || total > INT_MAX ? 0 : static_cast<int>(total);
}

int64_t KlDecodeMemoryEstimate(int width, int height, int depth) {
    int64_t bytes = int64_t{std::max(width, 0)} * std::max(height, 0) * (depth > 16 ? 3 : 2);
    return bytes * 3 / 2;
}

void KlCopyWords(void* dst, const void* src, size_t n) {
    auto d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    // Or-ing the addresses tests both alignments at once. For n = 10 the loop copies two words and
    // the tail the last 2 bytes; the areas must not overlap on either path.
    if (((d | s) & 3) == 0) {
        size_t words = n / 4;
        for (size_t i = 0; i < words; ++i) memcpy(static_cast<uint8_t*>(dst) + 4 * i, static_cast<const uint8_t*>(src) + 4 * i, 4);
        memcpy(static_cast<uint8_t*>(dst) + 4 * words, static_cast<const uint8_t*>(src) + 4 * words, n % 4);
        return;
    }
    memcpy(dst, src, n);
}

uint8_t* KlEncodeRaw(int width, int height, int bits, const uint8_t* pixels, int* size) {
    if (bits == 16 || bits == 24) return KlJpegEncodeRawToMemory(width, height, bits, pixels, size);
    return KlPngEncodeRawToMemory(width, height, bits, pixels, size);
}

bool KlBitmapShrink(KlBitmap* b, int width, int height) {
    if (!b || KlBitmapExternalPixels(b) || width <= 0 || height <= 0 || width > b->width || height > b->height)
        return false;
    // The row length follows from b->width, so it is taken once before and once after the width
    // changes. With strides of 200 and 120, row 1 moves from offset 200 to 120; the top left
    // corner is what remains.
    int old_stride = KlBitmapRowBytes(b, 8);
    uint8_t* pixels = KlBitmapPixels(b);
    b->width = width;
    int stride = KlBitmapRowBytes(b, 8);
    // Rows only move toward the start, so each row is read before it is overwritten.
    for (int y = 0; y < height; ++y) memmove(pixels + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * old_stride, stride);
    b->height = height;
    b->image_size = static_cast<uint32_t>(stride) * height;
    return true;
}

void KlMaskCopyRect(KlBitmap* mask, int x, int y, const KlBitmap* src) {
    if (!mask || !src || mask->bit_count != 8 || src->bit_count != 8) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(mask->width, x + src->width), y1 = std::min(KlBitmapRows(mask), y + KlBitmapRows(src));
    for (int yy = y0; yy < y1; ++yy)
        if (x1 > x0) memcpy(KlBitmapRow(mask, yy) + x0, KlBitmapRow(src, yy - y) + (x0 - x), static_cast<size_t>(x1 - x0));
}

void KlBitmapBlendMasked(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy, int w, int h,
                         const KlBitmap* mask, int opacity) {
    if (!dst || !src || dst->bit_count != 16 || (src->bit_count != 16 && src->bit_count > 8)) return;
    // The mask is read at source coordinates, not destination ones, so it has to cover the whole
    // source.
    if (mask && (mask->bit_count != 8 || mask->width < src->width || KlBitmapRows(mask) < KlBitmapRows(src))) return;
    // Clip against the source, then against the destination.
    if (sx < 0) { w += sx; x -= sx; sx = 0; }
    if (sy < 0) { h += sy; y -= sy; sy = 0; }
    // Cutting the destination side moves the source start by the same amount: x = -3 with w = 10
    // leaves w = 7, x = 0 and sx three further on. If nothing is left, w or h ends at zero or
    // below and the loops do not run.
    if (x < 0) { w += x; sx -= x; x = 0; }
    if (y < 0) { h += y; sy -= y; y = 0; }
    w = std::min({w, src->width - sx, dst->width - x});
    h = std::min({h, KlBitmapRows(src) - sy, KlBitmapRows(dst) - y});
    opacity = std::clamp(opacity, 0, 255);
    for (int r = 0; r < h; ++r) {
        auto* d = reinterpret_cast<uint16_t*>(KlBitmapRow(dst, y + r)) + x;
        const uint8_t* m = mask ? KlBitmapRow(mask, sy + r) + sx : nullptr;
        for (int c = 0; c < w; ++c) {
            // Mask and opacity multiply: 128 with an opacity of 128 gives 16384 / 255 = 64. The
            // ends 0 and 255 skip the blend, so fully covered pixels are copied exactly.
            int a = (m ? m[c] : 255) * opacity / 255;
            if (a == 0) continue;
            uint16_t s = SourcePixel(src, sx + c, sy + r);
            if (a == 255) d[c] = s;
            else KlBlendPixelColour(d + c, s, a);
        }
    }
}

void KlBitmapCopyMasked(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy, int w, int h,
                        const KlBitmap* mask) {
    KlBitmapBlendMasked(dst, x, y, src, sx, sy, w, h, mask, 255);
}

int KlBitmapStretchCopy(KlBitmap* dst, const KlRect& to, const KlBitmap* src, const KlRect& from,
                        const KlBitmap* mask) {
    if (!dst || !src || dst->bit_count != 16) return 0;
    KlNullBitmapTarget target;   // stays unattached: nothing accepts 16-bit sources
    if (target.Supports(16)) target.Attach(dst);
    int64_t tw = int64_t{to.right} - to.left, th = int64_t{to.bottom} - to.top;
    int fw = from.right - from.left, fh = from.bottom - from.top;
    if (tw <= 0 || th <= 0 || fw <= 0 || fh <= 0 || tw > 0x7FFF || th > 0x7FFF) return 0;
    // Scale the whole source rectangle, then draw the part that lies in the destination.
    KlBitmap* scaled = KlAreaScaleRegion(src, static_cast<int>(tw), static_cast<int>(th), from.left, from.top,
                                         from.right, from.bottom);
    KlBitmap* scaled_mask = scaled && mask ? KlScaleMaskRect(mask, static_cast<int>(tw), static_cast<int>(th), from.left,
                                                             from.top, from.right, from.bottom)
                                           : nullptr;
    // A mask that cannot be scaled fails the whole call, so the picture is not drawn unmasked. The
    // result reports the scaling only: a target rectangle wholly outside dst still gives 1.
    bool ok = scaled && (!mask || scaled_mask);
    if (ok) KlBitmapCopyMasked(dst, to.left, to.top, scaled, 0, 0, static_cast<int>(tw), static_cast<int>(th), scaled_mask);
    KlHeapFree(scaled);
    KlHeapFree(scaled_mask);
    return ok ? 1 : 0;
}

// Maps rect from frame's coordinates to target's, in proportion: with frame 0..200 and target
// 10..110, an edge at 50 becomes 10 + 50 * 100 / 200 = 35. An empty frame would divide by zero, so
// it yields the whole target. out may be rect itself, but not frame or target, whose left and top
// are read again after out is written.
void KlMapRect(const KlRect& frame, const KlRect& rect, const KlRect& target, KlRect* out) {
    int64_t fw = int64_t{frame.right} - frame.left, fh = int64_t{frame.bottom} - frame.top;
    int64_t tw = int64_t{target.right} - target.left, th = int64_t{target.bottom} - target.top;
    if (fw <= 0 || fh <= 0) {
        *out = target;
        return;
    }
    auto map = [](int64_t v, int64_t from0, int64_t from_size, int64_t to0, int64_t to_size) {
        return static_cast<int32_t>(to0 + (v - from0) * to_size / from_size);
    };
    out->left = map(rect.left, frame.left, fw, target.left, tw);
    out->right = map(rect.right, frame.left, fw, target.left, tw);
    out->top = map(rect.top, frame.top, fh, target.top, th);
    out->bottom = map(rect.bottom, frame.top, fh, target.top, th);
}
