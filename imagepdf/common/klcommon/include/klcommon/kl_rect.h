// KlRect, the engine's rectangle, with an explicit empty state (-32767 in the right or
// bottom side) that every operation respects. Used by the image library's drawing and
// clipping code for source and target areas.
#pragma once

#include <cstdint>

constexpr int32_t kKlRectEmpty = -32767;   // not -32768

struct KlRect {
    int32_t left;
    int32_t top;
    int32_t right;    // kKlRectEmpty: empty
    int32_t bottom;   // kKlRectEmpty: empty
};

void KlRectInit(KlRect* r);        // empty: 0, 0, -32767, -32767
void KlRectSetEmpty(KlRect* r);
void KlRectSet(KlRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool KlRectIsEmpty(const KlRect* r);
// Moves the rectangle; a side holding the empty marker keeps it.
void KlRectOffset(KlRect* r, int32_t dx, int32_t dy);
// The overlap of a and b; a zero-width or zero-height overlap counts. Without overlap out
// becomes empty. An overlap whose right or bottom is the marker gives false, out kept.
bool KlRectIntersect(KlRect* out, const KlRect* a, const KlRect* b);
bool KlRectClip(KlRect* out, const KlRect* a, const KlRect* b);
// True only for an overlap of positive width and height; otherwise out is all zero.
bool KlRectIntersectStrict(KlRect* out, const KlRect* a, const KlRect* b);
// The part of a outside b when that part is a rectangle (usually out == a).
bool KlRectSubtract(KlRect* out, const KlRect* a, const KlRect* b);
bool KlRectNotEqual(const KlRect* a, const KlRect* b);
