// Turning and mirroring of bitmaps (see kl_rotate.h): destination pixels are mapped back
// onto the source and sampled by nearest neighbour; quarter turns and mirrors move whole
// pixels without conversion. Fed by the image object; writes into the bitmap model.
#include "klimage/kl_rotate.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The row is cast to 16-bit units before x is added, so x counts pixels and not bytes. Nothing is
// range-checked here; callers clip x and y first. The result is writable even for a const bitmap.
uint16_t* Pixel16(const KlBitmap* b, int x, int y) {
    return reinterpret_cast<uint16_t*>(KlBitmapRow(b, y)) + x;
}

int PixelBytes(const KlBitmap* b) { return b->bit_count / 8; }

// How one mapped source pixel lands on the destination.
struct Painter {
    // Null means every source pixel counts as opaque. Otherwise the mask is an 8-bit bitmap
    // indexed with source coordinates.
    const KlBitmap* mask;
    // Takes precedence over the mask, because Put tests it first and returns.
    bool half;

    void Put(uint16_t* d, const KlBitmap* src, int sx, int sy) const {
        uint16_t s = *Pixel16(src, sx, sy);
        // An even mix of both pixels without unpacking the channels. After the shift, 0x7BEF
        // clears bits 15, 10 and 4, where the low bit of one 5-6-5 channel would spill into its
        // neighbour. Each side loses its lowest bits: 0xFFFF over 0xFFFF gives 0x7BEF + 0x7BEF =
        // 0xF7DE.
        if (half) {
            *d = static_cast<uint16_t>(((*d >> 1) & 0x7BEF) + ((s >> 1) & 0x7BEF));
            return;
        }
        if (!mask) {
            *d = s;
            return;
        }
        // Read with the already mirrored source coordinates, so the mask is mirrored together with
        // the picture. A value of 0 leaves the destination as it was.
        int a = KlBitmapRow(mask, sy)[sx];
        if (a == 255) *d = s;
        else if (a) KlBlendPixelColour(d, s, a);
    }
};

// The common gate of the drawing entry points. They return void, so a refused combination simply
// draws nothing.
bool Drawable(const KlBitmap* dst, const KlBitmap* src, const KlBitmap* mask) {
    if (!dst || !src || src->bit_count <= 8 || dst->bit_count != 16) return false;
    // A mask that does not cover the source would be read out of bounds.
    return !mask || (mask->bit_count == 8 && mask->width >= src->width && KlBitmapRows(mask) >= KlBitmapRows(src));
}

// Finds the bounding box of the turned source, centres it on (cx, cy), then walks the box and maps
// each destination pixel back. Walking the destination leaves no holes, which pushing source
// pixels forward could do.
void DrawOneAngle(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int angle, const Painter& p,
                  bool mirror_tb, bool mirror_lr) {
    double rad = KlDegToRad(angle);
    double c = KlCos(rad), s = KlSin(rad);
    int w = src->width, h = KlBitmapRows(src);
    // The corners (0,0), (w,0), (w,h), (0,h) under x' = c x - s y, y' = s x + c y. With c = 0 and
    // s = 1, a 4 x 2 source gives x from -2 to 0 and y from 0 to 4, a box 2 wide and 4 high.
    int xs[4] = {0, static_cast<int>(c * w), static_cast<int>(c * w - s * h), static_cast<int>(-s * h)};
    int ys[4] = {0, static_cast<int>(s * w), static_cast<int>(s * w + c * h), static_cast<int>(c * h)};
    int min_x = *std::min_element(xs, xs + 4), max_x = *std::max_element(xs, xs + 4);
    int min_y = *std::min_element(ys, ys + 4), max_y = *std::max_element(ys, ys + 4);
    int box_w = max_x - min_x, box_h = max_y - min_y;
    int left = cx - box_w / 2, top = cy - box_h / 2;
    // Clipping the loop limits keeps Put inside the destination; a box that lies wholly outside
    // gives an empty loop.
    int x0 = std::max(left, 0), x1 = std::min(left + box_w, dst->width);
    int y0 = std::max(top, 0), y1 = std::min(top + box_h, KlBitmapRows(dst));
    for (int y = y0; y < y1; ++y) {
        // Steps from box position back to the plane in which the source's own corner (0,0) is the
        // origin, hence the added minimum.
        double row = y - top + min_y;
        for (int x = x0; x < x1; ++x) {
            double col = x - left + min_x;
            // The transpose of the forward turn, which is its inverse because a plain rotation is
            // orthogonal.
            int sx = static_cast<int>(s * row + c * col);
            int sy = static_cast<int>(c * row - s * col);
            // The box is larger than a slanted source, so its corners map outside. Those
            // destination pixels keep their old content.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            // Mirroring follows the range test and keeps the index in range: with w = 4, column 0
            // becomes 3 and column 3 becomes 0.
            if (mirror_lr) sx = w - 1 - sx;
            if (mirror_tb) sy = h - 1 - sy;
            p.Put(Pixel16(dst, x, y), src, sx, sy);
        }
    }
}

// The turn in space maps a source-plane point (x, y) to (m00 x + m01 y, m10 x + m11 y):
// a tilt about the vertical axis (first angle), one about the horizontal axis (second),
// then the in-plane turn (third), seen from the front.
struct Linear {
    double m00, m01, m10, m11;
};

// Multiplies the in-plane rotation by the tilt matrix {a, b; cc, d}. With angles 0, 0, 90 the
// result is {0, -1; 1, 0}, which sends (1, 0) to (0, 1).
Linear Forward(const KlRotation3& r) {
    // Tilts: x' = x cos1; y' = y cos2 + x sin1 sin2; then the in-plane turn.
    double a = r.cos1, b = 0, cc = r.sin1 * r.sin2, d = r.cos2;
    return {r.cos3 * a - r.sin3 * cc, r.cos3 * b - r.sin3 * d, r.sin3 * a + r.cos3 * cc,
            r.sin3 * b + r.cos3 * d};
}

// The inverse needs the projection's scale, cos1 x cos2; an edge-on turn has none.
bool Inverse(const KlRotation3& r, Linear* out) {
    Linear f = Forward(r);
    // The in-plane turn has determinant 1 and b is 0 in Forward, so the shear term sin1 x sin2
    // drops out and the product of the two cosines is the whole determinant.
    double det = r.cos1 * r.cos2;
    // The cosine of 90 degrees is rarely exactly 0 in floating point, hence a tolerance instead of
    // a comparison with 0. On false, out is left untouched.
    if (std::fabs(det) < 1e-9) return false;
    *out = {f.m11 / det, -f.m01 / det, -f.m10 / det, f.m00 / det};
    return true;
}

// Calls put(dx, dy, sx, sy) for every pixel of the turned source inside [0, dw) x [0, dh)
// when the source's centre lands on (cx, cy).
template <typename Put>
void MapThree(const KlRotation3& r, int w, int h, int cx, int cy, int dw, int dh, Put put) {
    Linear inv;
    if (!Inverse(r, &inv)) return;
    KlRect box;
    // These bounds are relative to the source's centre, so adding (cx, cy) places them on the
    // destination.
    KlRotatedBounds(&box, r, w, h);
    int x0 = std::max(box.left + cx, 0), x1 = std::min(box.right + cx, dw);
    int y0 = std::max(box.top + cy, 0), y1 = std::min(box.bottom + cy, dh);
    for (int y = y0; y < y1; ++y) {
        // The half pixel samples at pixel centres. Unturned, with w = 4 and cx = 2, x = 0 gives rx
        // = -1.5 and fx = 0.5, source column 0; x = 3 gives fx = 3.5, column 3.
        double ry = y - cy + 0.5;
        for (int x = x0; x < x1; ++x) {
            double rx = x - cx + 0.5;
            double fx = inv.m00 * rx + inv.m01 * ry + w / 2.0;
            double fy = inv.m10 * rx + inv.m11 * ry + h / 2.0;
            // Tested before the conversion to int, because the cast truncates towards zero and
            // would turn -0.5 into a valid-looking 0.
            if (fx < 0 || fy < 0 || fx >= w || fy >= h) continue;
            put(x, y, static_cast<int>(fx), static_cast<int>(fy));
        }
    }
}

void DrawThree(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int a1, int a2, int a3,
               const Painter& p, bool mirror_tb, bool mirror_lr) {
    KlRotation3 r(a1, a2, a3);
    int w = src->width, h = KlBitmapRows(src);
    MapThree(r, w, h, cx, cy, dst->width, KlBitmapRows(dst), [&](int x, int y, int sx, int sy) {
        if (mirror_lr) sx = w - 1 - sx;
        if (mirror_tb) sy = h - 1 - sy;
        p.Put(Pixel16(dst, x, y), src, sx, sy);
    });
}

}  // namespace

// Takes degrees and stores the sines and cosines once, so Forward and Inverse need no trigonometry
// of their own.
KlRotation3::KlRotation3(int first, int second, int third) {
    double r3 = KlDegToRad(third), r2 = KlDegToRad(second), r1 = KlDegToRad(first);
    cos3 = KlCos(r3);
    sin3 = KlSin(r3);
    cos2 = KlCos(r2);
    sin2 = KlSin(r2);
    cos1 = KlCos(r1);
    sin1 = KlSin(r1);
}

// Projects the four corners, measured from the centre, and takes their extremes. The box is
// therefore centre-relative, and callers add the position themselves.
void KlRotatedBounds(KlRect* out, const KlRotation3& r, int width, int height) {
    Linear f = Forward(r);
    // Corners in tenths of a pixel, so the rounding back is (value + 5) / 10.
    double hx = width * 5.0, hy = height * 5.0;
    const double corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    double lo_x = 1e300, hi_x = -1e300, lo_y = 1e300, hi_y = -1e300;
    for (const auto& c : corners) {
        double x = f.m00 * c[0] + f.m01 * c[1], y = f.m10 * c[0] + f.m11 * c[1];
        lo_x = std::min(lo_x, x);
        hi_x = std::max(hi_x, x);
        lo_y = std::min(lo_y, y);
        hi_y = std::max(hi_y, y);
    }
    // Rounding first absorbs floating-point noise, and floor keeps negative values consistent.
    // Width 5 unturned gives -25 and 25 tenths, which become -2 and 3, a box exactly 5 wide;
    // without the inner round, -25.0000001 would fall to -3.
    auto back = [](double v) { return static_cast<int>(std::floor((std::round(v) + 5) / 10)); };
    *out = {back(lo_x), back(lo_y), back(hi_x), back(hi_y)};
}

void KlRotationSquare(KlRect* out, int left, int top, int width, int height) {
    // The side is the diagonal, so the rectangle fits at any in-plane angle. A 3 x 4 rectangle at
    // (0, 0) has side 5 and centre (1, 2), giving left -1, top 0, right 4, bottom 5. Right and
    // bottom are built from left and top plus the side, so an odd side is not lost to the halving.
    int side = static_cast<int>(std::lround(std::sqrt(double(width) * width + double(height) * height)));
    int cx = left + width / 2, cy = top + height / 2;
    *out = {cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
}

// The point is relative to the centre of the turn, and so is the result. It is computed in doubles
// and rounded to the nearest whole pixel.
void KlRotatePoint(KlPoint* out, const KlRotation3& r, int x, int y) {
    Linear f = Forward(r);
    out->x = static_cast<int>(std::lround(f.m00 * x + f.m01 * y));
    out->y = static_cast<int>(std::lround(f.m10 * x + f.m11 * y));
}

void KlDrawRotatedMasked(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int angle,
                         const KlBitmap* mask, bool mirror_tb, bool mirror_lr) {
    if (!Drawable(dst, src, mask)) return;
    DrawOneAngle(dst, cx, cy, src, angle, Painter{mask, false}, mirror_tb, mirror_lr);
}

void KlDrawRotated(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int angle, bool half) {
    if (!Drawable(dst, src, nullptr)) return;
    DrawOneAngle(dst, cx, cy, src, angle, Painter{nullptr, half}, false, false);
}

void KlDrawRotated3(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int a1, int a2, int a3,
                    bool half) {
    if (!Drawable(dst, src, nullptr)) return;
    DrawThree(dst, cx, cy, src, a1, a2, a3, Painter{nullptr, half}, false, false);
}

void KlDrawRotated3Masked(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int a1, int a2,
                          int a3, const KlBitmap* mask, bool mirror_tb, bool mirror_lr) {
    if (!Drawable(dst, src, mask)) return;
    DrawThree(dst, cx, cy, src, a1, a2, a3, Painter{mask, false}, mirror_tb, mirror_lr);
}

// Returns 1 with a 16-bit bitmap and its coverage mask, both then owned by the caller. On 0
// neither output pointer has been written.
int KlRotateToNewBitmap(KlBitmap** out, KlBitmap** out_mask, const KlBitmap* src, int a1, int a2,
                        int a3, const KlBitmap* mask, bool mirror_tb, bool mirror_lr) {
    if (!out || !out_mask || !src || src->bit_count <= 8) return 0;
    if (mask && (mask->bit_count != 8 || mask->width < src->width || KlBitmapRows(mask) < KlBitmapRows(src))) return 0;
    KlRotation3 r(a1, a2, a3);
    KlRect box;
    KlRotatedBounds(&box, r, src->width, KlBitmapRows(src));
    // Widened before subtracting, so extreme box edges cannot overflow int; the limits are checked
    // before the narrowing casts below.
    int64_t w = int64_t{box.right} - box.left, h = int64_t{box.bottom} - box.top;
    if (w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return 0;
    KlBitmap* bitmap = KlBitmapCreateEngine(static_cast<int>(w), static_cast<int>(h), 16);
    KlBitmap* new_mask = bitmap ? KlMaskCreate(static_cast<int>(w), static_cast<int>(h), false) : nullptr;
    // The mask is attempted after the bitmap has succeeded, so this one test covers both failures.
    if (!new_mask) {
        KlHeapFree(bitmap);
        return 0;
    }
    // MapThree skips pixels outside the turned source, so the background has to be laid down
    // first.
    KlBitmapFill(bitmap, 0xFFFFFF, 255);
    int sw = src->width, sh = KlBitmapRows(src);
    // Using the negated box origin as centre puts the box's top left corner at (0, 0). For a box
    // from -2 to 3 the centre is column 2 and the loop runs over columns 0 to 4.
    MapThree(r, sw, sh, -box.left, -box.top, bitmap->width, bitmap->height,
             [&](int x, int y, int sx, int sy) {
                 if (mirror_lr) sx = sw - 1 - sx;
                 if (mirror_tb) sy = sh - 1 - sy;
                 *Pixel16(bitmap, x, y) = *Pixel16(src, sx, sy);
                 // Without a source mask, 255 marks the pixels that were painted; the others keep
                 // the value the new mask was created with.
                 KlBitmapRow(new_mask, y)[x] = mask ? KlBitmapRow(mask, sy)[sx] : 255;
             });
    *out = bitmap;
    *out_mask = new_mask;
    return 1;
}

// ---------------------------------------------------------------- quarter turns

namespace {

// Rejects any angle but the three quarter turns and leaves w and h unset then, so callers must
// test the result before using them.
bool TurnedSize(const KlBitmap* src, int angle, int* w, int* h) {
    if (angle != 90 && angle != 180 && angle != 270) return false;
    bool swap = angle != 180;
    *w = swap ? KlBitmapRows(src) : src->width;
    *h = swap ? src->width : KlBitmapRows(src);
    return true;
}

// Copies n-byte pixels one at a time, so the depth does not matter from one byte upwards. The
// destination must not overlap the source, because pixels are read after others have been written.
void Turn(uint8_t* dst, int dst_stride, const KlBitmap* src, int angle, int n) {
    int w = src->width, h = KlBitmapRows(src);
    int sstride = KlBitmapRowBytes(src, 8);
    const uint8_t* spix = KlBitmapPixels(src);
    int dw = angle == 180 ? w : h, dh = angle == 180 ? h : w;
    for (int i = 0; i < dh; ++i) {
        uint8_t* d = dst + static_cast<size_t>(i) * dst_stride;
        for (int j = 0; j < dw; ++j) {
            int sy, sx;
            // For a 3 x 2 source at 90, destination row 0, column 0 takes source row 1, column 0:
            // the last row's first pixel comes first.
            if (angle == 90) { sy = h - 1 - j; sx = i; }
            else if (angle == 270) { sy = j; sx = w - 1 - i; }
            else { sy = h - 1 - i; sx = w - 1 - j; }
            memcpy(d + static_cast<size_t>(j) * n, spix + static_cast<size_t>(sy) * sstride + static_cast<size_t>(sx) * n, n);
        }
    }
}

}  // namespace

// The caller supplies a bitmap of the turned size and the same depth; a mismatch returns 0 before
// anything is written.
int KlQuarterTurnInto(KlBitmap* dst, const KlBitmap* src, int angle) {
    int w, h;
    if (!dst || !src || src->bit_count < 8 || !TurnedSize(src, angle, &w, &h)) return 0;
    if (dst->bit_count != src->bit_count || dst->width != w || KlBitmapRows(dst) != h) return 0;
    Turn(KlBitmapPixels(dst), KlBitmapRowBytes(dst, 8), src, angle, PixelBytes(src));
    return 1;
}

KlBitmap* KlQuarterTurnNew(const KlBitmap* src, int angle) {
    int w, h;
    if (!src || src->bit_count < 8 || !TurnedSize(src, angle, &w, &h)) return nullptr;
    KlBitmap* out = KlBitmapCreateEngine(w, h, src->bit_count);
    if (!out) return nullptr;
    int header = KlBitmapHeaderBytes(src);
    // Equal header sizes are required because the copy would otherwise run into the pixels or
    // leave part of the palette behind.
    if (header == KlBitmapHeaderBytes(out)) {
        // Header and palette as the source's, with the turned size.
        memcpy(out, src, static_cast<size_t>(header));
        // The copy has just overwritten the size with the source's. It must be restored before the
        // row size is asked for below and before KlQuarterTurnInto compares dimensions.
        out->width = w;
        out->height = h;
        out->colours_important = KlBitmapExternalPixels(src) ? 0 : src->colours_important;
        out->image_size = static_cast<uint32_t>(KlBitmapRowBytes(out, 8)) * h;
    }
    if (!KlQuarterTurnInto(out, src, angle)) {
        KlHeapFree(out);
        return nullptr;
    }
    return out;
}

// Turns into a work bitmap and copies the pixels back. The work bitmap serves as raw storage, so
// its shape is irrelevant as long as it holds enough bytes. One passed in by the caller is never
// freed here.
int KlQuarterTurnInPlace(KlBitmap* bitmap, int angle, KlBitmap* work) {
    int w, h;
    if (!bitmap || bitmap->bit_count <= 8 || !TurnedSize(bitmap, angle, &w, &h)) return 0;
    int64_t bytes = int64_t{KlBitmapRowBytes(bitmap, 8)} * KlBitmapRows(bitmap);
    bool own = !work;
    if (own) work = KlBitmapCreateEngine(bitmap->width, KlBitmapRows(bitmap), bitmap->bit_count);
    if (!work) return 0;
    if (int64_t{KlBitmapRowBytes(work, 8)} * KlBitmapRows(work) < bytes) {
        if (own) KlHeapFree(work);
        return 0;
    }
    int n = PixelBytes(bitmap);
    Turn(KlBitmapPixels(work), w * n, bitmap, angle, n);
    memcpy(KlBitmapPixels(bitmap), KlBitmapPixels(work), static_cast<size_t>(bytes));
    // Bitmaps with external pixels carry their own row count and row size, which must change
    // together with the header fields.
    if (KlPixelDescriptor* d = KlBitmapExternalPixels(bitmap)) {
        d->rows = h;
        d->row_bytes = w * n;
    }
    bitmap->width = w;
    bitmap->height = h;
    if (own) KlHeapFree(work);
    return 1;
}

// ---------------------------------------------------------------- mirroring

int KlBitmapFlip(KlBitmap* bitmap, bool top_to_bottom, bool left_to_right) {
    // Asking for no mirroring at all counts as a refusal and returns 0, as does a depth below 8
    // bits.
    if (!bitmap || (!top_to_bottom && !left_to_right) || bitmap->bit_count < 8) return 0;
    int stride = KlBitmapRowBytes(bitmap, 8), h = KlBitmapRows(bitmap), w = bitmap->width;
    int n = PixelBytes(bitmap);
    // One row of scratch serves both the row swaps and the single-pixel swaps, which never run at
    // the same time.
    auto* buffer = static_cast<uint8_t*>(KlHeapAlloc(stride));
    if (!buffer) return 0;
    auto reverse = [&](uint8_t* row) {
        // Swaps from both ends inwards, so an odd middle pixel stays put: with w = 5 the pairs are
        // 0/4 and 1/3.
        for (int i = 0, j = w - 1; i < j; ++i, --j) {
            memcpy(buffer, row + static_cast<size_t>(i) * n, n);
            memcpy(row + static_cast<size_t>(i) * n, row + static_cast<size_t>(j) * n, n);
            memcpy(row + static_cast<size_t>(j) * n, buffer, n);
        }
    };
    if (top_to_bottom) {
        for (int i = 0, j = h - 1; i < j; ++i, --j) {
            memcpy(buffer, KlBitmapRow(bitmap, i), stride);
            memcpy(KlBitmapRow(bitmap, i), KlBitmapRow(bitmap, j), stride);
            memcpy(KlBitmapRow(bitmap, j), buffer, stride);
        }
    }
    // Both flags: the row swap above plus a reversal of every row, the point reflection.
    if (left_to_right)
        for (int y = 0; y < h; ++y) reverse(KlBitmapRow(bitmap, y));
    KlHeapFree(buffer);
    return 1;
}

// ---------------------------------------------------------------- stored orientations

KlBitmap* KlBitmapOrient(KlBitmap* bitmap, int orientation) {
    // The caller must continue with the returned pointer, since for 5 to 8 the original may have
    // been replaced and freed. Values outside 2 to 8 return the bitmap unchanged.
    if (!bitmap || bitmap->bit_count < 8 || orientation < 2 || orientation > 8) return bitmap;
    switch (orientation) {
    case 2: KlBitmapFlip(bitmap, false, true); return bitmap;
    case 3: KlBitmapFlip(bitmap, true, true); return bitmap;
    case 4: KlBitmapFlip(bitmap, true, false); return bitmap;
    default: break;
    }
    // 5 and 7 are the quarter turns 6 and 8 seen in a mirror.
    KlBitmap* turned = KlQuarterTurnNew(bitmap, orientation == 5 || orientation == 6 ? 90 : 270);
    // If the turn fails the original is returned unturned, still alive and still the caller's.
    if (!turned) return bitmap;
    // For 5, the 90 degree turn takes row h-1-j, column i for destination (i, j); mirroring
    // replaces j by h-1-j, which leaves row j, column i, a plain transpose.
    if (orientation == 5 || orientation == 7) KlBitmapFlip(turned, false, true);
    KlBitmapFree(bitmap, false);
    return turned;
}
