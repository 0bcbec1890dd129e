// Rectangle operations of the engine (see kl_rect.h), used by the image library for
// source and target areas. Every result keeps the -32767 empty marker meaningful.
#include "klcommon/kl_rect.h"

#include <algorithm>

namespace {
bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
}  // namespace

void KlRectInit(KlRect* r) { KlRectSetEmpty(r); }

void KlRectSetEmpty(KlRect* r) { *r = KlRect{0, 0, kKlRectEmpty, kKlRectEmpty}; }

void KlRectSet(KlRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    *r = KlRect{left, top, right, bottom};
}

// One marked edge is enough. Coordinates alone never count, so {0, 0, 0, 0} is not empty here.
bool KlRectIsEmpty(const KlRect* r) { return r->right == kKlRectEmpty || r->bottom == kKlRectEmpty; }

void KlRectOffset(KlRect* r, int32_t dx, int32_t dy) {
    r->left += dx;
    r->top += dy;
    // A marked edge stays put: shifting -32767 by 5 would give -32762 and the rectangle would stop
    // testing as empty.
    if (r->right != kKlRectEmpty) r->right += dx;
    if (r->bottom != kKlRectEmpty) r->bottom += dy;
}

bool KlRectIntersect(KlRect* out, const KlRect* a, const KlRect* b) {
    KlRect o{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
             std::min(a->bottom, b->bottom)};
    // Edges that merely touch still intersect: 0..10 and 10..20 give 10..10 and a true result.
    if (o.right >= o.left && o.bottom >= o.top) {
        *out = o;
        return !KlRectIsEmpty(&o);
    }
    KlRectSetEmpty(out);
    return false;
}

bool KlRectClip(KlRect* out, const KlRect* a, const KlRect* b) { return KlRectIntersect(out, a, b); }

bool KlRectIntersectStrict(KlRect* out, const KlRect* a, const KlRect* b) {
    KlRect o{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
             std::min(a->bottom, b->bottom)};
    // Here shared edges do not count: 0..10 against 10..20 fails and out becomes four zeros, which
    // KlRectIsEmpty does not report as empty, so go by the return value.
    if (o.left < o.right && o.top < o.bottom) {
        *out = o;
        return true;
    }
    *out = KlRect{0, 0, 0, 0};
    return false;
}

bool KlRectSubtract(KlRect* out, const KlRect* a_in, const KlRect* b_in) {
    const KlRect a = *a_in, b = *b_in;   // out may be a
    // Some of a lies beside b, so the cut is made along x; otherwise a's width lies inside b's and
    // the cut is made along y.
    if (a.left < b.left || b.right < a.right) {
        if (!(a.top >= b.top && b.bottom >= a.bottom)) return true;   // not a rectangle: untouched
        out->top = a.top;
        out->bottom = a.bottom;
        if (a.left >= b.left && Within(b.right, b.left, a.right)) {
            out->left = b.right;   // the part right of b
            out->right = a.right;
            return true;
        }
        if (b.left < a.left) return false;
        if (Within(a.right, b.left, b.right)) {
            out->left = a.left;    // the part left of b
            out->right = b.left;
            return true;
        }
        // Reached when b lies strictly inside a's width, or wholly to its right; out's top and
        // bottom have already been overwritten by then.
        return false;
    }
    out->left = a.left;
    out->right = a.right;
    if (a.top >= b.top && Within(b.bottom, b.top, a.bottom)) {
        out->top = b.bottom;       // the part below b
        out->bottom = a.bottom;
        return true;
    }
    if (b.top < a.top) return false;
    if (Within(a.bottom, b.top, b.bottom)) {
        out->top = a.top;          // the part above b
        out->bottom = b.top;
        return true;
    }
    return false;
}

// left and top are compared even on empty rectangles, so an empty one that was offset differs from
// a fresh one.
bool KlRectNotEqual(const KlRect* a, const KlRect* b) {
    return a->left != b->left || a->top != b->top || a->right != b->right || a->bottom != b->bottom;
}
