// Bitmap-level operations beside the image object: shrinking in place, mask and masked
// copies, the stretch copy, header writing, decode and block size estimates, word
// copies, raw encoding, and the bitmap target the stretch copy sets up. Fed by the image
// object's drawing and copying (kl_image.h); works on the bitmaps of kl_bitmap.h.
#pragma once

#include "klimage/kl_bitmap.h"

#include <klcommon/kl_rect.h>

#include <cstddef>
#include <cstdint>

// A drawing target a bitmap can be attached to. Nothing sets flag bit 1, so nothing is
// ever attached; the stretch copy makes one all the same.
class KlBitmapTarget {
public:
    virtual ~KlBitmapTarget() = default;
    // The handle's first word is a bitmap; none gives false.
    virtual bool AttachHandle(void* handle);
    // Detaches first, then keeps the bitmap and its size; null gives false.
    virtual bool Attach(KlBitmap* bitmap);
    virtual bool SetPixel(int, int, uint32_t) { return false; }
    virtual bool GetPixel(int, int, uint32_t*) { return false; }
    virtual bool FillRect(const KlRect&, uint32_t) { return false; }
    virtual bool CopyRect(const KlRect&, const KlBitmap*) { return false; }
    virtual bool Blend(const KlRect&, uint32_t, int) { return false; }
    virtual void Detach();
    // True only for feature 16 with flag bit 1.
    bool Supports(int feature) const { return feature == 16 && (flags & 2); }

    uint32_t flags = 0;          // bit 1: accepts 16-bit sources
    int width = 0, height = 0;
    KlBitmap* bitmap = nullptr;  // attached, not owned
};

class KlNullBitmapTarget : public KlBitmapTarget {};

// Header only, as KlBitmapCreate writes it (depth 0 or above 23 becomes 16).
void KlBitmapHeaderInit(KlBitmap* block, int width, int height, int depth);
// The block size a bitmap of that shape takes, and its header-and-palette size; 0 when
// it would not fit an int.
int KlBitmapSizes(int width, int height, int depth, int* header_bytes);
// 3/2 of the bitmap a decode of that size would make (24 bits: 3 bytes a pixel, else 2).
int64_t KlDecodeMemoryEstimate(int width, int height, int depth);
// Copies n bytes, in 32-bit words when both ends are aligned.
void KlCopyWords(void* dst, const void* src, size_t n);
// JPEG (16 or 24 bits) or PNG (32 bits) of raw rows; an engine-heap buffer or null (a
// raw palette picture carries no palette to write).
uint8_t* KlEncodeRaw(int width, int height, int bits, const uint8_t* pixels, int* size);

// Keeps the top-left width x height part in place; false when it would grow.
bool KlBitmapShrink(KlBitmap* bitmap, int width, int height);
// Copies an 8-bit mask into another at (x, y), clipped.
void KlMaskCopyRect(KlBitmap* mask, int x, int y, const KlBitmap* source);
// The source rectangle (sx, sy, w, h) into a 16-bit destination at (x, y), clipped,
// mixed by the source mask (null: opaque) scaled by opacity; palette sources through
// their palette.
void KlBitmapBlendMasked(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy, int w,
                         int h, const KlBitmap* mask, int opacity);
void KlBitmapCopyMasked(KlBitmap* dst, int x, int y, const KlBitmap* src, int sx, int sy, int w,
                        int h, const KlBitmap* mask);
// The source rectangle scaled into the destination rectangle (left, top, right, bottom),
// clipped to the destination, mixed by the mask when there is one. 1 when drawn.
int KlBitmapStretchCopy(KlBitmap* dst, const KlRect& to, const KlBitmap* src, const KlRect& from,
                        const KlBitmap* mask);
// Maps rect from frame proportionally into target.
void KlMapRect(const KlRect& frame, const KlRect& rect, const KlRect& target, KlRect* out);
