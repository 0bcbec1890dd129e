// Resampling of bitmaps and masks to new sizes: a tent-filter resampler (16.16 weight
// tables) and an area resampler (12-bit coverage: averages when reducing, interpolates
// between neighbours when enlarging). Fed by the image object's resize, scaled copy and
// mask copy; results are new engine-heap bitmaps (16-bit) or masks (8-bit) the caller owns.
#pragma once

#include "klimage/kl_bitmap.h"

#include <cstddef>
#include <cstdint>

// One axis of the tent resampler, from n source to m destination positions.
struct KlTentWeights {
    int taps;          // 2 ceil(support) + 1
    int size;          // destination positions
    int entry_bytes;   // 4 + 4 taps
    uint8_t* entries;  // per position: first and last source index (16 bits each), then
                       // one weight x 65,535 per tap (32 bits)
};
// False when memory runs out or a size is not positive. Free with KlTentWeightsFree.
bool KlTentWeightsMake(KlTentWeights* t, int n, int m);
void KlTentWeightsFree(KlTentWeights* t);
inline const uint16_t* KlTentRun(const KlTentWeights& t, int i) {
    return reinterpret_cast<const uint16_t*>(t.entries + static_cast<std::size_t>(i) * t.entry_bytes);
}
inline const int32_t* KlTentTaps(const KlTentWeights& t, int i) {
    return reinterpret_cast<const int32_t*>(t.entries + static_cast<std::size_t>(i) * t.entry_bytes + 4);
}

// One axis of the area resampler: for each position its index on the other axis and
// the 12-bit shares (4,096 is 1) of it and of the next one.
struct KlAreaWeights {
    int32_t* index;
    int16_t* share;   // share of index
    int16_t* next;    // share of index + 1
    int count;
};
enum KlAreaMode { kKlAreaReduce = 0, kKlAreaEnlarge = 1 };
// Reduce: one entry per source position (the destination it falls in); enlarge: one
// entry per destination position (the source it reads).
bool KlAreaWeightsMake(KlAreaWeights* a, int n, int m, KlAreaMode mode);
void KlAreaWeightsFree(KlAreaWeights* a);

// One resampling run.
struct KlAreaScaler {
    const uint8_t* src;          // first row of the source bitmap
    int left, top, width, height;  // source rectangle
    int src_stride, src_bits;
    const uint8_t* palette;      // 1, 4 and 8 bits
    int palette_count;
    uint8_t* dst;                // first row of the destination (16 bits)
    int dst_x, dst_y, dst_width, dst_height, dst_stride;
    const uint8_t* src_alpha;    // optional 8-bit planes, one byte a pixel
    int src_alpha_width;
    uint8_t* dst_alpha;
    int dst_alpha_width;
    KlAreaMode mode;
};
// Tent passes: columns resample the height, rows the width. The mask forms work on the
// source as a 1- or 8-bit mask and write 8-bit values; 0 when memory runs out.
void KlTentColumns(KlAreaScaler* s);
void KlTentRows(KlAreaScaler* s);
int KlTentMaskColumns(KlAreaScaler* s);
int KlTentMaskRows(KlAreaScaler* s);
// Area pass over both axes in the scaler's mode; 0 when memory runs out.
int KlAreaPass(KlAreaScaler* s);

// Source rectangles are left, top, right, bottom; 0 for right or bottom means the edge.
// mask_out (may be null) receives the scaled mask when a source mask is given.
KlBitmap* KlScaleBitmapRegion(const KlBitmap* src, int width, int height, int left, int top,
                              int right, int bottom, const KlBitmap* mask, KlBitmap** mask_out);
KlBitmap* KlScaleMaskRegion(const KlBitmap* mask, int width, int height, int left, int top,
                            int right, int bottom);
KlBitmap* KlScaleMaskRect(const KlBitmap* mask, int width, int height, int left, int top,
                          int right, int bottom);
KlBitmap* KlScaleMask(const KlBitmap* mask, int width, int height);
KlBitmap* KlAreaScaleRegion(const KlBitmap* src, int width, int height, int left, int top,
                            int right, int bottom);
KlBitmap* KlAreaScale(const KlBitmap* src, int width, int height);
// Draws the source rectangle scaled into the destination rectangle (both 16 bits),
// mixed by the source alpha plane (may be null: opaque); 1 when drawn.
int KlStretchBlend(KlBitmap* dst, int dl, int dt, int dw, int dh, const KlBitmap* src, int sl,
                   int st, int sw, int sh, const uint8_t* alpha);
