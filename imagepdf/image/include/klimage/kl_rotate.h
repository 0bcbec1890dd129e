// Turning and mirroring of bitmaps: free rotation by one angle or by a turn in space of
// three angles (nearest neighbour, drawn into a destination or into a new bitmap), exact
// quarter turns and mirroring. Fed by the image object (rotation, flip, turned drawing);
// works on the bitmaps of kl_bitmap.h.
#pragma once

#include "klimage/kl_bitmap.h"

#include <klcommon/kl_rect.h>

// Cosine and sine of three angles in whole degrees, third angle first.
struct KlRotation3 {
    KlRotation3(int first, int second, int third);
    double cos3, sin3;   // in-plane turn
    double cos2, sin2;   // tilt about the horizontal axis
    double cos1, sin1;   // tilt about the vertical axis
};

struct KlPoint {
    int x, y;
};

// The rectangle enclosing the turned and projected w x h picture, centred on 0.
void KlRotatedBounds(KlRect* out, const KlRotation3& r, int width, int height);
// The square whose side is the rectangle's diagonal (nearest whole pixel), same centre.
void KlRotationSquare(KlRect* out, int left, int top, int width, int height);
void KlRotatePoint(KlPoint* out, const KlRotation3& r, int x, int y);

// Draw the source (more than 8 bits) turned by angle degrees, centred on (cx, cy);
// pixels outside either bitmap are skipped. A mask blends by opacity (255 copies).
void KlDrawRotatedMasked(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int angle,
                         const KlBitmap* mask, bool mirror_tb, bool mirror_lr);
// half: each drawn pixel becomes the mean of destination and source.
void KlDrawRotated(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int angle, bool half);
void KlDrawRotated3(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int a1, int a2, int a3,
                    bool half);
void KlDrawRotated3Masked(KlBitmap* dst, int cx, int cy, const KlBitmap* src, int a1, int a2,
                          int a3, const KlBitmap* mask, bool mirror_tb, bool mirror_lr);
// A new white 16-bit bitmap of the enclosing size holding the turned source, and a new
// mask (0 where nothing was mapped). 1 on success; on failure nothing is stored.
int KlRotateToNewBitmap(KlBitmap** out, KlBitmap** out_mask, const KlBitmap* src, int a1, int a2,
                        int a3, const KlBitmap* mask, bool mirror_tb, bool mirror_lr);

// Quarter turns, clockwise for 90: 8 bits and above. 1 on success.
int KlQuarterTurnInto(KlBitmap* dst, const KlBitmap* src, int angle);
KlBitmap* KlQuarterTurnNew(const KlBitmap* src, int angle);
// More than 8 bits; work may be null (one is made and freed) or hold at least as many
// pixel bytes as the bitmap.
int KlQuarterTurnInPlace(KlBitmap* bitmap, int angle, KlBitmap* work);

// Mirror top to bottom and/or left to right, 8 bits and above; 0 when both flags are
// off, for shallower bitmaps or when the row buffer cannot be had.
int KlBitmapFlip(KlBitmap* bitmap, bool top_to_bottom, bool left_to_right);
// The picture stored in one of the eight orientations of TIFF and EXIF (1: row 0 at the
// top, column 0 at the left; 5 to 8 transposed) as it is meant to be seen, 8 bits and
// above: flipped in place, or turned into a new bitmap and the old one freed. The bitmap
// to use; when the turned copy cannot be made the picture stays as it was stored.
KlBitmap* KlBitmapOrient(KlBitmap* bitmap, int orientation);
